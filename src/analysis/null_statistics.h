// The null values of one iteration of a functional-analysis test: the data the null model
// permutes are permuted, only what depends on them is recomputed and combined with what
// the design keeps fixed; and the lines each iteration writes to the random-results file.
#pragma once

#include "analysis/observed_statistics.h"
#include "analysis/statistics_catalogue.h"
#include "analysis/test_record.h"

#include <memory>
#include <vector>

// The lists one iteration draws, in the order it draws them: the bootstrap sample, the OTU
// list (taxa shuffle), the site list (shuffled in place from iteration to iteration) and,
// for the within-plot shuffle of diversity, one OTU list per community.
struct NullLists {
    explicit NullLists(const PermTest_FunctionalPhyl_Correl_Input& rec);
    std::vector<int> bootstrap;           // [ncsm]
    std::vector<int> otu;                 // [nOTU], starts 1..nOTU
    std::vector<int> site;                // [ncsm], starts 1..ncsm
    std::vector<std::vector<int>> within; // [ncsm][nOTU] when the within-plot shuffle draws
};

// Whether an iteration draws a within-plot list per community (the within-plot shuffle on
// the composition W, taxa shuffle).
bool DrawsWithinPlotLists(const PermTest_FunctionalPhyl_Correl_Input& rec);
// Draws the permutations of one iteration after its bootstrap sample: the OTU list, the site
// list, the within-plot lists over the OTUs that present[i] marks present in community i.
void DrawPermutations(const PermTest_FunctionalPhyl_Correl_Input& rec, const int* permutable,
                      const std::vector<std::vector<int>>& present, NullLists& lists);

// The regression and analysis-of-variance null values of one iteration, laid out as the
// engine counts them: regression r squares [nResp] then coefficients [nEnv][nResp]; analysis
// of variance F_X, F_T, F_trait[0..nch), F_P, F_R, F_F per factor.
int ModeValueCount(const PermTest_FunctionalPhyl_Correl_Input& rec, int nResp);

struct NullWork;  // the work matrices of one test (one set per thread)

// Values of one iteration that the trace shows besides the 26 null statistics.
struct NullAuxiliary {
    double XT = 0, XR = 0, TR = 0, XE_R = 0, TE_R = 0, XT_R = 0;
};

class NullStatistics {
public:
    NullStatistics(const PermTest_FunctionalPhyl_Correl_Input& rec);
    ~NullStatistics();
    NullStatistics(const NullStatistics&) = delete;
    NullStatistics& operator=(const NullStatistics&) = delete;

    // Takes what no permutation changes from the current evaluation cur (after each
    // evaluation: once, or once per bootstrap sample); Form needs it first.
    void Prepare(const PermTest_FunctionalPhyl_Correl_Input& rec,
                 const FunctionalPhyl_Stats_Lib_Input& cur);
    // The 26 null values of the iteration whose lists are given (catalogue order) against the
    // current evaluation cur; modeValues receives the regression or analysis-of-variance null
    // values (ModeValueCount of them).
    void Form(const PermTest_FunctionalPhyl_Correl_Input& rec,
              const FunctionalPhyl_Stats_Lib_Input& cur, const NullLists& lists, double* nulls,
              double* modeValues, NullAuxiliary* aux);
    // Writes iteration k (1-based) to rec.rndFile, with the counters after its counting.
    void Trace(const PermTest_FunctionalPhyl_Correl_Input& rec, const NullLists& lists, int k,
               const double* nulls, const NullAuxiliary& aux, const double* counters) const;

private:
    std::unique_ptr<NullWork> w_;
};
