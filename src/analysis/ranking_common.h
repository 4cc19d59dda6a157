// What the two trait rankings share: the exhaustive enumeration of trait subsets (in the
// order of PermuteArray, evaluated in parallel blocks and taken in enumeration order), the
// list of the 100 best evaluations, the community-level matrices formed once before the
// search, the criterion texts and the top of the ranking file's heading.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "analysis/trait_helpers.h"
#include "numeric/progress.h"

// Slots of a best list: slot 0 is the entry slot, slots 1 .. 100 hold the best.
constexpr int kRankingSlots = 101;

// Number of subsets of nTraits items with kMin to kMax items (exact, 64 bits).
int64_t RankingSubsetTotal(int nTraits, int kMin, int kMax);
// The progress-line text "Iteration: <counter> of <total>, Traits: <k>".
std::string RankingProgressText(int64_t counter, int64_t total, int k);

// The text of a ranking criterion (opt_struct) for the ranking file's heading: the option
// table's entry for 1 to 20, and "21 (r(XY))", "22 (r(TY))", "23 (r(XY.T))" and "24 (dark
// diversity: r(SE))"; never null, empty for an unknown criterion.
const char* RankingCriterionText(int criterion);

// One ranked evaluation: value, number of OTU types, and the subset (1-based trait numbers).
struct RankedSubset {
    double value = 0.0;
    int types = 0;
    std::vector<int> traits;  // empty in a slot that holds nothing
};

// The list of the 100 best evaluations. A value enters when it beats the entry slot's value
// (by absolute value when absolute, else signed, always strictly); it then takes the entry
// slot and the 101 slots are ordered by ascending absolute value, so slot 0 holds the
// smallest and slots 1 .. 100 the best; of equal values the one entered earlier stands
// higher.
class BestList {
public:
    BestList();
    // True when the evaluation entered the list.
    bool Offer(double value, bool absolute, int types, int size, const int* traits);
    const RankedSubset& Slot(int i) const { return slots_[i]; }

private:
    std::vector<RankedSubset> slots_, other_;
    std::vector<int> order_;
};

// Writes "%s\t" for the label of each trait of the subset (1-based numbers).
void PrintSubsetLabels(FILE* f, int k, const int* traits);
// The same appended to text.
void AppendSubsetLabels(std::string& text, int k, const int* traits);
// printf-style append to a string.
void AppendFormat(std::string& text, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Matrices formed once before a ranking's search, from the global session state. Every
// matrix is allocated here and released with the object.
struct RankingInputs {
    // selectedVariablesOnly: use the variables with eVarSelect 1, else all; logTraits: B' takes
    // log_e of the quantitative traits when logTraitOpt is set; phylogeny: form F, Q, P, DP;
    // beals: form Y and DY.
    RankingInputs(bool selectedVariablesOnly, bool logTraits, bool phylogeny, bool beals);
    ~RankingInputs();
    RankingInputs(const RankingInputs&) = delete;
    RankingInputs& operator=(const RankingInputs&) = delete;

    int nE = 0;
    std::vector<int> eVars;        // column of env behind each used variable
    std::vector<int> eTypes;       // their types
    double** E = nullptr;          // ncsm x nE (standardised when DE was formed from it)
    double** Eraw = nullptr;       // ncsm x nE as in the data
    double** DE = nullptr;         // ncsm x ncsm
    double** W0 = nullptr;         // ncsm x tcst, unit totals by optUnitTotalAdjust2
    double** W1 = nullptr;         // ncsm x tcst, unit totals by optUnitTotalAdjust1
    double** Bp = nullptr;         // B': tcst x nch
    GowerCache cache;              // per-trait Gower similarities (untransformed B)
    double** F = nullptr;          // tcst x tcst phylogenetic resemblance (phylogeny)
    double** Fvars = nullptr;      // work copy of the phylogenetic variables (form 2)
    double** Q = nullptr;          // tcst x nTaxa
    double** P = nullptr;          // ncsm x nTaxa
    double** DP = nullptr;         // ncsm x ncsm
    double** Y = nullptr;          // ncsm x tcst
    double** DY = nullptr;         // ncsm x ncsm
    int g = 0;                     // number of OTU types
    bool phylogeny = false, beals = false;
};

// ---- Blocks of the structures file (matrices with sDigits digits). ----
// The community-level traits of a subset: raw (with the "Traits:" line before) or normalised.
void PrintTraitAverages(FILE* st, int k, const int* traits, double** T, bool normalised);
// A resemblance matrix between communities under its heading, as a lower half.
void PrintCommunityResemblance(FILE* st, const char* heading, double** D);
// The similarity between OTUs of a subset (both triangles filled).
void PrintSubsetSimilarity(FILE* st, int k, const int* traits, double** S);
// The partition of the OTUs into g types, their belonging U and the crisp belonging.
void PrintBelonging(FILE* st, int g, double** U);
// The phylogeny, the taxa partition, Q, P and DP.
void PrintPhylogenyStructures(FILE* st, const RankingInputs& in);
// The opening of the structures file: DE between the sampling units (named units, e.g.
// "communities"), the phylogeny structures when asked, and the trait matrix B'.
void PrintStructuresSetUp(FILE* st, const RankingInputs& in, const char* units, bool phylogeny);

// Marks the subset's traits in sel (1 selected, 0 not). False, leaving sel as it was, when a
// trait of the subset has weight 0 or there are fewer than two OTU types: such a subset is
// not evaluated.
bool SelectSubsetTraits(int k, const int* traits, int g, std::vector<int>& sel);
// The similarity S between OTUs over the selected traits (Gower average, both triangles
// filled; written to st unless st is null) and the belonging U of the OTUs to the g types:
// fuzzy from S when fuzzy is 3, crisp otherwise.
void FormSubsetBelonging(const RankingInputs& in, int k, const int* traits, const int* sel, int g, double** S,
                         double** U, FILE* st);

// Community resemblance option for the D matrices that the dialogue may not have asked
// (DY, DP): the stored option when it is 6 to 10, else 6 (Euclidean distance).
int CommunityReseOption();

// The first lines of a ranking file: banner, rule, "TRAIT SUBSET OPTIMIZATION", rule, time
// stamp, session and formatted-data lines.
void WriteRankingHeadingTop(FILE* f);
// "Correlation measure: ..." and, for matrix correlations, the Mantel or Rd line and whether
// the distances were squared.
void WriteCorrelationMeasure(FILE* f);
// "Fuzzy transformation: ..." and, for matrix correlations, the resemblance option between
// communities: how the composition of types X is formed and compared.
void WriteTypesCompositionOptions(FILE* f);
// Some trait has weight 0 (is left out of the analysis).
bool SomeTraitUnused();
// "Gower ... binary traits? yes" for countDoubleAbsence 1, "not" for any other value.
const char* DoubleAbsenceText();

// Opens a ranking or structures file for writing; a file that cannot be created ends the
// run with code 4.
FILE* CreateRankingFile(const char* name);
// Creates the empty random-results file when the preferences ask for it (null otherwise);
// one that cannot be created ends the run with status 1.
FILE* CreateRandomResultsFile();

// The threads a ranking evaluates on: one when the structures file is written (its blocks
// follow the enumeration), else every thread available.
int RankingThreads(bool structures);
// One set of work arrays per thread of the search, each built as Workspace(max(g, 1)).
template <class Workspace>
std::vector<std::unique_ptr<Workspace>> RankingWorkspaces(int threads, int g)
{
    std::vector<std::unique_ptr<Workspace>> work;
    for (int t = 0; t < threads; t++) work.push_back(std::make_unique<Workspace>(std::max(g, 1)));
    return work;
}

// Runs the search over every subset of nTraits items with kMin .. kMax items, in the
// order of PermuteArray (sizes ascending). evaluate(traits, k, thread, result) computes
// one subset's result (in parallel on `threads` threads, each with its own work arrays:
// thread is 0 .. threads - 1); apply(traits, k, result) then takes the results one by
// one in enumeration order, on the calling thread, after the progress line has shown the
// subset. sizeStart and sizeEnd run before the first and after the last subset of a size.
// With threads 1 the evaluations run on the calling thread, which keeps the library's
// own parallel loops. The results, and so the files, do not depend on threads.
template <class Result>
struct SubsetSearch {
    std::function<void(int k)> sizeStart, sizeEnd;
    std::function<void(const int* traits, int k, int thread, Result& result)> evaluate;
    std::function<void(const int* traits, int k, const Result& result)> apply;
    void Run(int nTraits, int kMin, int kMax, int threads) const;
};

namespace ranking_detail {
// Fills up to max subsets (k labels each, stride nTraits) of the enumeration under way;
// first starts it. Returns how many were written; *done is set after the last one.
int NextSubsets(int nTraits, int k, int max, bool first, int* out, bool* done);
// Runs body(i) for i in 0 .. n-1 on `threads` threads, each nested library region on
// one thread; body receives the thread number too.
void ParallelFor(int n, int threads, const std::function<void(int i, int thread)>& body);
}  // namespace ranking_detail

template <class Result>
void SubsetSearch<Result>::Run(int nTraits, int kMin, int kMax, int threads) const
{
    const int64_t total = RankingSubsetTotal(nTraits, kMin, kMax);
    const int block = threads > 1 ? 64 * threads : 1;
    std::vector<int> subsets(size_t(block) * size_t(nTraits > 0 ? nTraits : 1));
    std::vector<Result> results(block);
    int64_t counter = 0;
    for (int k = std::max(kMin, 1); k <= kMax; k++) {
        if (sizeStart) sizeStart(k);
        bool first = true, done = false;
        while (!done) {
            const int n = ranking_detail::NextSubsets(nTraits, k, block, first, subsets.data(), &done);
            first = false;
            ranking_detail::ParallelFor(n, threads, [&](int i, int thread) {
                evaluate(subsets.data() + size_t(i) * nTraits, k, thread, results[i]);
            });
            for (int i = 0; i < n; i++) {
                counter++;
                HandleEventInfoWhere2(RankingProgressText(counter, total, k).c_str());
                apply(subsets.data() + size_t(i) * nTraits, k, results[i]);
            }
        }
        if (sizeEnd) sizeEnd(k);
    }
}
