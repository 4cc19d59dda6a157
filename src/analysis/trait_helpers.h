// Helpers of the functional analysis and the trait ranking that work on traits: the
// per-trait Gower similarities between OTUs, computed once per analysis, from which the
// trait similarity Sb of any trait subset is taken; the resemblance between communities
// of DY, DX and DP; the reordering of paired result vectors; trait-type tests.
//
// Trait types are the codes of chtype: 1 binary, 2 nominal, 3 quantitative, 4 ordinal.
// -999 marks a missing value or a pair that cannot be compared.
#pragma once

#include <cstdint>
#include <vector>

// One-trait Gower similarities of every OTU pair (i <= j) for every trait, each scaled by
// the trait's weight and rounded to single precision, stored flat per trait over the upper
// triangle. A trait of weight 0 holds -999 for every pair.
class GowerCache {
public:
    GowerCache() = default;
    int Traits() const { return nTraits_; }
    int OTUs() const { return nOTUs_; }
    // The weighted similarity of OTUs i and j on trait k (order of i and j free).
    double At(int i, int j, int k) const;
    // The weight the similarities of trait k carry (weights below 0 count as 1).
    double Weight(int k) const { return weights_[k]; }

private:
    friend void gower_similarityPartial(int, double**, int, GowerCache&, const int*,
                                        const double*, const double*);
    friend void gower_similarityAverage(int, int, const GowerCache&, double**, const int*);
    int64_t Pair(int i, int j) const;  // i <= j
    int nTraits_ = 0;
    int nOTUs_ = 0;
    int64_t nPairs_ = 0;
    std::vector<float> values_;   // [trait][pair]
    std::vector<double> weights_;
};

// Fills the cache from B (nOTUs x nTraits, read only: ordinal traits are ranked in a copy),
// with the ranges of the quantitative traits, the trait weights and the preference on
// matching absences of binary traits (countDoubleAbsence).
void gower_similarityPartial(int nTraits, double** B, int nOTUs, GowerCache& cache,
                             const int* types, const double* ranges, const double* weights);

// The trait similarity of the subset select (select[k] == 1): for every pair i <= j, the
// weighted Gower similarity sum_k w_k s_k / sum_k w_k over the selected traits that can
// compare the pair, written to S[i][j]; -999 when none can. Only the upper triangle and the
// diagonal of S are written.
void gower_similarityAverage(int nTraits, int nOTUs, const GowerCache& cache, double** S,
                             const int* select);

// Resemblance D (nRows x nRows, both triangles, diagonal 0) between the rows of X by the
// community resemblance code: 10 chord distance, 6 and 7 Euclidean distance, 8 and 9
// Manhattan distance; -999 values are skipped. Any other code leaves D as it was.
void NominalReseNonHier(int nRows, int nCols, double** X, double** D, int code);

// Reorders the four vectors of n entries by the 1-based order: entry i becomes the entry
// at position order[i] before.
void ReorderVectors(int n, const int* order, int* a, int* b, double* c, double* d);
// The same, and also each of the nCodes strings of n two-character codes.
void Reorder(int n, int nCodes, const int* order, int* a, char** codes, int* b, double* c,
             double* d);

// Some of the n traits is nominal.
bool HasQualitTrait(int n, const int* types);
// Some selected (select == 1) trait is nominal.
bool HasQualitTraitSelect(int n, const int* types, const int* select);
// Some trait is quantitative (ordinal traits do not count).
bool HasQuantTrait(int n, const int* types);
