// Distance-based analysis of variance with one or more crossed factors, tested by
// randomization. n sampling units are described by a matrix D of distances between them and
// by their group on every factor (manovaInput); the constructor computes the observed sums of
// squares, runs the permutations and keeps everything in the object, which the caller reads
// with GetManovaResults or prints with PrintManovaResults.
//
// Sums of squares: for a set g of n_g units Qw(g) = (1/n_g) x (sum of d^2 over its pairs);
// for a partition Qt = Qw(all units) and Qb = Qt - (sum of Qw over the groups).
//
// The object works on nF factor partitions, the all-factor partition (units with the same
// level on every factor), then one partition per pair of factors (0,1), (0,2) ... (nF-2,nF-1).
// Q matrix: [i][i] Qb of factor i; [i][k] (i < k) the interaction Qb(i,k) - Qb(i) - Qb(k),
// kept when negative; [nF][nF] Qb of the all-factor partition; [nF+1][nF+1] Qt. The P matrix
// uses the cells 0 .. nF. With optF the Q cells hold F = Qb/Qw (no degrees of freedom).
//
// Lists are 1-based: position j of a permutation list holds the unit whose data stand at j.
// P = (1 + permutations at least as extreme) / nPermutations; a permutation's value counts
// when it is larger or equal within one single-precision step (for MRPP smaller or equal).
//
// The draws run, at any thread count, in the order of a one-thread run: the same seed gives
// the same probabilities on any number of threads.
#pragma once

#include "randtests/manova_input.h"

#include <cstdint>
#include <vector>

// The group-difference criteria of the statistic constructor. labels are 1 .. g without
// gaps, X is n x p with units in rows, D is n x n and only its upper triangle is read; -999
// is a number for all of them.
// Sum over the variables of the one-way ANOVA F (variables with no within variation add 0).
double F_SUM(int n, int p, const int* labels, const double* const* X);
// Sum over the variables of n ln(SSt/SSw), the likelihood ratio for independent variables.
double LR_IND(int n, int p, const int* labels, const double* const* X);
// MRPP delta: the mean within-group distance weighted by n_i/n (small means tight groups).
// squaredGiven: D holds squared distances; squaredVariant: average squared distances and
// weight by (n_i - 1)/(n - g).
double MRPP(int n, int g, const int* labels, const double* const* D, bool squaredGiven,
            bool squaredVariant);
// ANOSIM R = (mean between rank - mean within rank) / (M/2), M = n(n-1)/2 pairs; ranksGiven:
// D already holds the ranks. g is not used.
double ANOSIM(int n, int g, const int* labels, const double* const* D, bool ranksGiven);

class RandomizationTestManova {
public:
    // Holds no arrays and runs nothing: an object for RandomizationTestManova_NotThreadSafe.
    RandomizationTestManova();
    // The whole test, its permutations in a parallel loop.
    explicit RandomizationTestManova(manovaInput* input);
    // Each factor tested by the criterion 1 SUM-F, 2 LR-IND, 3 MRPP or 4 ANOSIM; any other
    // value computes nothing (every Q 0, every P 1).
    RandomizationTestManova(manovaInput* input, int statistic);
    ~RandomizationTestManova();
    RandomizationTestManova(const RandomizationTestManova&) = delete;
    RandomizationTestManova& operator=(const RandomizationTestManova&) = delete;

    // The same test as the thread-safe constructor, on the calling thread; frees any arrays
    // the object holds first. Returns the elapsed seconds.
    double RandomizationTestManova_NotThreadSafe(manovaInput* input);

    // Allocates the arrays from the counts. Returns true.
    bool DimensionArrays();

    // Sums of squares. The forms without a list read D's upper triangle in place; the forms
    // with a list read the lower triangle, D[max(a,b)-1][min(a,b)-1] for the units a = list[j]
    // and b = list[k] at positions j < k. D's entries are squared unless the input says they
    // are squared already.
    // Qw of the positions where both masks hold (0 when none does).
    double WithinGrSqDissim(int n, const double* const* D, const bool* maskA, const bool* maskB,
                            bool squared) const;
    double WithinGrSqDissim(int n, const double* const* D, const bool* maskA, const bool* maskB,
                            const int* list, bool squared) const;
    double WithinGrSqDissim(int n, const float* const* D, const bool* maskA, const bool* maskB,
                            bool squared) const;
    double WithinGrSqDissim(int n, const float* const* D, const bool* maskA, const bool* maskB,
                            const int* list, bool squared) const;
    // Q between the positive (masks[1]) and negative (masks[2]) sides of a contrast, whose
    // units are masks[0]: W(0) - (W(1) + W(2)); *qwOut = W(1) + W(2).
    double GrContrastSS(int n, const double* const* D, const bool* const* masks,
                        const bool* included, double* qwOut) const;
    double GrContrastSS(int n, const double* const* D, const bool* const* masks,
                        const bool* included, double* qwOut, const int* list) const;
    double GrContrastSS(int n, const float* const* D, const bool* const* masks,
                        const bool* included, double* qwOut) const;
    double GrContrastSS(int n, const float* const* D, const bool* const* masks,
                        const bool* included, double* qwOut, const int* list) const;
    // Qb and Qt of one partition (its nGroups group masks) over the included units; without
    // a list the object's permutation list is used.
    void GroupSqDissim(const manovaInput* input, int nGroups, const bool* const* masks,
                       const bool* included, double* qb, double* qt) const;
    void GroupSqDissim(const manovaInput* input, int nGroups, const bool* const* masks,
                       const bool* included, double* qb, double* qt, const int* list) const;
    // Fills the Q matrix, qOther (three factors) and qWithin from the partitions' group masks
    // masks[partition][group]; returns qWithin. Without a list the object's permutation list
    // is used.
    double SumOfSquaresStats(const manovaInput* input, double** Q, double* qOther, double* qWithin,
                             const bool* const* const* masks, const bool* included) const;
    double SumOfSquaresStats(const manovaInput* input, double** Q, double* qOther, double* qWithin,
                             const bool* const* const* masks, const bool* included,
                             const int* list) const;

    // list = 1 .. n with the masked positions randomly permuted among themselves.
    void RndListSelect_(int n, int* list, const bool* mask);
    // The same over the positions where both masks hold.
    void RndListTwoSelect_(int n, int* list, const bool* maskA, const bool* maskB);
    // Draws the balanced sub-sample of the all-factor groups into the selected units.
    void SampleObjSelect();
    // Draws the balanced sub-sample of every contrast's two sides.
    void SampleObjSelect_Contrasts();

    void SetElapsedTime(float seconds);
    // Fills the results record and returns it.
    manovaResults GetManovaResults();
    // Overwrites the P matrix (cells i <= j <= nF) and, with contrasts, the contrasts' P.
    bool ReplaceProbabilities(const double* const* P, const double* const* contrastP);

    // Analysis-of-variance report. kind and removed: the permuted data (0 raw data, 1 and 2
    // residuals after removing the 1-based factors removed[0], removed[1]); mixed: the
    // probabilities come from different permutation schemes per effect; intermediate: the
    // report of permutation permutationNo (0 = observed) with frequencies.
    int PrintManovaResults(FILE* f, char** unitNames, int digits, int kind, const int* removed,
                           bool mixed, bool intermediate, int permutationNo);
    int PrintManovaResults(FILE* f, char** unitNames, int digits, int kind, const int* removed,
                           bool mixed);
    int PrintManovaResults(FILE* f, int digits, int kind, const int* removed, char** unitNames);
    int PrintManovaResults(FILE* f, char** unitNames, int digits);
    // The report of the statistic constructor.
    int PrintManovaResults(FILE* f, char** unitNames, int digits, bool intermediate,
                           int permutationNo);
    // The heading (permutation 0) and one row of the intermediate table.
    int PrintManovaIntermResults(FILE* f, int digits, int permutationNo);

    // Read access to the working state, for callers that inspect a run.
    const bool* SelectedUnits() const { return selectedUnits; }
    const bool* ContrastSample(int factor, int contrast) const
    {
        return contrastSample[factor][contrast];
    }
    const int* PermutationList() const { return permutationList; }
    int GroupCount(int partition) const { return groupCount[partition]; }
    bool AllCombinations(int i, int k) const { return allCombinations[i][k] != 0; }
    bool BalancingActive() const { return balancingActive; }
    int MeanCount(int partition, int group, int variable) const
    {
        return meanCounts[partition][group][variable];
    }
    int GroupSize(int partition, int group) const { return groupSizes[partition][group]; }

private:
    // The object's or one thread's working arrays of the samplers and list routines.
    struct DrawWork {
        int* scratchList;
        int* sampleList;
        int* selectedPositions;
        bool* selectedUnits;
        bool*** contrastSample;  // null without contrasts
        char* selection;         // a char copy of a selection for the nested list routines
    };
    // Every group of every partition as the ascending positions it holds, groups with the
    // same positions sharing one entry, so that a permutation sums each set once.
    struct SumsPlan {
        std::vector<std::vector<int>> sets;  // distinct position sets
        std::vector<std::vector<int>> groupSet;  // [partition][group] -> index into sets
        double total = 0;  // Qt of the included units, the same for every permutation
    };
    struct ThreadWork;

    void SetUpFactors(manovaInput* input);
    void SetUpFull(manovaInput* input);
    void SeedAndStartClock();
    void FreeArrays();
    void BuildSumsPlan();
    int PairPartition(int i, int k) const;
    // The Q matrix, qOther and qWithin of the data set whose list is given, from the plan.
    double PlannedSums(const int* list, double** Q, double* qOther, double* qWithin,
                       std::vector<int>& units, std::vector<double>& setQw) const;
    // qOther (three factors) and the returned qWithin of a Q matrix whose effects are in place.
    double CombineSums(double** Q, double* qOther) const;
    void DivideByWithin(double** Q, double* qOther, double qw, bool observed) const;
    void ObservedStatistics();
    void ComputeGroupMeans(int nParts);
    void RestoreDistances();
    void FinishCounts();
    void RunParallelLoop();
    void ReportsBeforeLoop();
    void FinishRun();
    void Permutation(ThreadWork& w, int64_t i, bool evaluate, int threads, int* counter);
    void ExchangeWithThread(ThreadWork& w);
    void MergeCounts(const ThreadWork& w);

    void SelectPositions(int n, int* list, const bool* maskA, const bool* maskB, DrawWork& w) const;
    void DrawBalancedSample(DrawWork& w) const;
    void DrawContrastSamples(DrawWork& w) const;
    void DrawList(int* list, const bool* selected) const;
    void DrawContrastList(int f, int c, int* list, DrawWork& w) const;
    DrawWork ObjectWork();

    void PrintHeading(FILE* f, char** names, bool statisticReport) const;
    void PrintRestrictions(FILE* f, bool english, bool synchronizedLine) const;
    void PrintNotes(FILE* f, int kind, const int* removed, bool mixed) const;
    void PrintQbTable(FILE* f, int digits, bool mixed, bool intermediate) const;
    void PrintFTable(FILE* f, int digits, bool intermediate) const;
    void PrintMeans(FILE* f, int precision, bool statisticReport) const;
    void ExchangeWithPermutation();

    // Copies of the input record.
    manovaInput* input_ = nullptr;
    int nUnits = 0, nVariables = 0, nPermutations = 1, nFactors = 0, nPartitions = 0;
    double** rawData = nullptr;
    double*** contrastCoefficients = nullptr;
    bool squaredDistances = false, optContrasts = false, seedInConstructor = false;
    bool permuteWithinNesting = false, permuteBundles = false, bundlesWithinNesting = false;
    bool blockDesign = false, synchronizedPermutations = false, optGroupMeans = false, optF = false;
    int** factorLabels = nullptr;
    int* nContrasts = nullptr;
    int blockFactor = 1;
    int* nestingLabels = nullptr;
    int* bundleLabels = nullptr;
    char** factorNames = nullptr;
    char** unitNames = nullptr;
    uint32_t seed = 0;
    int language = 0, digits = 6;
    bool reportEachPermutation = false;
    int permutedDataKind = 0;
    int* removedFactors = nullptr;
    bool intermediateTable = false, balanceUnequal = false, balanceAlways = false;
    int testNumber = 1, nTests = 1;
    bool showProgress = false, mrppSquared = false;
    FILE* report = nullptr;

    // The partitions and their groups.
    int** partitionLabels = nullptr;
    int* groupCount = nullptr;
    int** groupLabels = nullptr;
    int** groupSizes = nullptr;
    bool*** groupMasks = nullptr;
    int maxGroups = 0;
    int**** pairLevels = nullptr;
    int** allCombinations = nullptr;
    double*** meanVectors = nullptr;
    int*** meanCounts = nullptr;
    bool* includedUnits = nullptr;
    bool* selectedUnits = nullptr;

    // Statistics and counts.
    double** sumSquares = nullptr;
    double** probabilities = nullptr;
    double** sumSquaresRnd = nullptr;
    double qOther = 0, qOtherRnd = 0, pOther = 1;
    double qWithin = 0, qWithinRnd = 0;
    int** degreesFreedom = nullptr;
    int dfOther = 1;

    // Contrasts and balancing.
    int maxContrasts = 1;
    bool**** contrastMasks = nullptr;
    double*** contrastResults = nullptr;
    double*** contrastResultsRnd = nullptr;
    double** balancedContrastCounts = nullptr;
    bool balancingActive = false;
    int** balanceGroupSizes = nullptr;
    int* minGroupSize = nullptr;
    int*** contrastSideSizes = nullptr;
    int** contrastMinSize = nullptr;
    bool*** contrastSample = nullptr;

    // Lists.
    int* permutationList = nullptr;
    int* scratchList = nullptr;
    int* sampleList = nullptr;
    int* selectedPositions = nullptr;
    char* selectionChars = nullptr;
    int* syncIndex = nullptr;

    int statistic = 0;
    double** permutedData = nullptr;
    double startTime = 0;
    double elapsedTime = 0;
    manovaResults* results = nullptr;

    SumsPlan plan_;
    // The object holds a permutation's statistics put in place by the parallel loop.
    bool permutationInPlace_ = false;
};
