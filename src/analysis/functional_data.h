// The working data of one functional analysis, shared by its preparation, its trait-subset
// loop and the report of each subset: everything formed once from the session's data (E and
// DE, the working copies of W, Y with its co-occurrences and ordination, the Gini-Simpson
// diversity, the phylogenetic matrices, B and the per-trait Gower cache) and the arrays each
// subset reuses. Every array is allocated once, zero-filled, and released with the record.
#pragma once

#include <cstdint>
#include <cstdio>
#include <utility>
#include <vector>

#include "analysis/trait_helpers.h"

// Row-pointer matrices released together when the owner ends.
class MatrixOwner {
public:
    MatrixOwner() = default;
    MatrixOwner(const MatrixOwner&) = delete;
    MatrixOwner& operator=(const MatrixOwner&) = delete;
    ~MatrixOwner();
    // A zero-filled rows x cols matrix (at least 1 x 1).
    double** Make(int rows, int cols);

private:
    std::vector<std::pair<double**, int>> matrices_;
};

struct FunctionalAnalysisData {
    MatrixOwner owner;

    // ---- the OTU selection ----
    bool otusExcluded = false;  // some weight_OTUs entry is 0 or less
    bool tcapWeighted = false;  // OTUs excluded and the scale kept (keepAdditivity 0)
    // Per-type (column of U) and per-taxon (column of Q) flags: 1 when the type has a
    // selected OTU.
    std::vector<int> typeSelected, taxonSelected;
    // Column j of U (of Q) is OTU j: one type per OTU with labels increasing along the OTUs.
    bool typesAreOTUs = false, taxaAreOTUs = false;

    // ---- environment ----
    int nE = 0;                  // selected variables
    std::vector<int> envIndex;   // their numbers in env
    std::vector<int> envTypes;   // their types
    double** E = nullptr;        // [ncsm][nE] as used for DE (standardized when DE is Euclidean on z-scores)
    double** Eraw = nullptr;     // [ncsm][nE] the selected variables as read (factor states of the analysis of variance)
    double** DE = nullptr;       // [ncsm][ncsm]

    // ---- composition ----
    double** W_TDAP = nullptr;   // [ncsm][tcst]
    double** W_TCAP = nullptr;   // [ncsm][tcst]
    double** W_Beals = nullptr;  // [ncsm][tcst]
    std::vector<int> richness;   // [ncsm]
    double** Y = nullptr;        // [ncsm][tcst]
    double** M = nullptr;        // [tcst][tcst]
    double** DY = nullptr;       // [ncsm][ncsm]
    int reseDY = 6;              // community resemblance code of DY and DP
    int nAxesY = 0;
    double** scoresY = nullptr;  // [ncsm][nAxesY]
    std::vector<double> D;       // Gini-Simpson diversity; after a test the engine's G

    // ---- phylogeny ----
    bool phylogeny = false;
    bool SfIsDissim = false;
    double** Q = nullptr;           // [tcst][nTaxa]
    double** P = nullptr;           // [ncsm][nTaxa]
    double** DP = nullptr;          // [ncsm][ncsm]
    int nAxesPhyl = 0;
    double** scoresPhyl = nullptr;  // [tcst][nAxesPhyl]
    std::vector<double> Rp;         // phylogenetic diversity; after a test the engine's F

    // ---- traits ----
    double** B = nullptr;   // [tcst][nch] log-transformed when asked
    double** Bw = nullptr;  // [tcst][nch] B with the columns of weight 0 set to 0
    GowerCache cache;
    double** Sb = nullptr;  // [tcst][tcst] the OTU work matrix

    // ---- per subset ----
    int nTypes = 0;
    int64_t nSubsets = 0;               // subsets the progress line counts
    std::vector<int> selection;         // [nch]
    int subsetSize = 0;
    std::vector<int> labels;            // [tcst]
    double** U = nullptr;               // [tcst][nTypes]
    double** crispU = nullptr;          // [tcst][nTypes]
    double** crispUWeighted = nullptr;  // [tcst][nTypes] crisp U weighted like U (OTUs excluded)
    double** crispX = nullptr;          // [ncsm][nTypes]
    std::vector<double> Rf, FR, PR;     // [ncsm]
    std::vector<int> distinctLabels;    // [nTypes]
    std::vector<int> typeSizes;         // [nTypes] OTUs of each crisp type
    double** T = nullptr;               // [ncsm][nch + 1]
    double** X = nullptr;               // [ncsm][tcst]
    std::vector<double> R;              // [ncsm]
    double** V = nullptr;               // [ncsm][nch]
    double** Z = nullptr;               // [ncsm][nch]

    // ---- the print file and the clock ----
    FILE* print = nullptr;
    double clockMark = 0;
};

// The working copies of W from the session's W: communities by OTUs, W_TCAP with unit
// rows, W_TDAP with unit rows when asked, both partitioned when asked and weighted by the
// OTU selection; W_Beals raw. Also the richness of each community.
void FormCompositionCopies(FunctionalAnalysisData& d);
// DE from the selected variables: Euclidean distances on E as it is (same units) or on its
// standardized columns, or 1 - Gower similarity when a selected variable is nominal (or E
// is qualitative).
void FormEnvironmentResemblance(FunctionalAnalysisData& d);
// Y by Beals smoothing of W_Beals (its co-occurrences into M) and DY from Y.
void FormBealsSmoothing(FunctionalAnalysisData& d);
// Column flags of a partition of the OTUs into nGroups groups (column k: the k-th smallest
// label): flag[k] = 1 when the group has an OTU with weight_OTUs above 0; perOTU: each OTU
// is its own group, in label order, so that column j is OTU j.
void PartitionColumnFlags(const int* groups, int nGroups, std::vector<int>& flag, bool& perOTU);
