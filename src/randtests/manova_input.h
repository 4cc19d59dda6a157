// The input record of the distance-based analysis of variance by randomization and the
// record of its results. The caller fills and owns manovaInput and every array it points
// to; the test object copies the scalars and pointers and reads the arrays in place.
#pragma once

#include <cstdint>
#include <cstdio>

struct manovaInput {
    int nUnits = 0;         // n, the number of sampling units
    int nVariables = 0;     // p, the columns of rawData (0 when there is none)
    int nPermutations = 1;  // data sets evaluated, the observed one included
    // D, n x n, both triangles filled with the same values; the diagonal is not read.
    double** distances = nullptr;
    // [factor][contrast][group position in ascending label order]; only the sign matters.
    double*** contrastCoefficients = nullptr;
    double** rawData = nullptr;  // n x p data of the units, -999 missing
    bool squaredDistances = false;  // D already holds squared distances
    bool optContrasts = false;
    bool seedInConstructor = false;  // the constructor seeds the program-wide generator
    bool permuteWithinNesting = false;
    bool permuteBundles = false;  // units move in bundles
    bool bundlesWithinNesting = false;  // bundles move only within nesting groups
    bool blockDesign = false;  // the first factor is the block
    bool synchronizedPermutations = false;  // one permutation reused by the nesting groups
    bool optGroupMeans = false;  // compute the group mean vectors of rawData
    bool optF = false;  // criterion F = Qb/Qw instead of Qb
    int nFactors = 1;
    int** factorLabels = nullptr;  // [factor][unit] positive group labels
    int* nContrasts = nullptr;  // [factor]
    int blockFactor = 1;  // 1-based number of the block factor (reports)
    int* nestingLabels = nullptr;  // [unit]
    int* bundleLabels = nullptr;   // [unit]
    char** factorNames = nullptr;  // [factor]
    char** unitNames = nullptr;    // [unit]
    uint32_t seed = 0;  // generator seed; 0 takes the clock
    int language = 0;   // reports in English when 0, in Portuguese otherwise
    int digits = 6;     // significant digits of the reports
    bool reportEachPermutation = false;  // a report for the observed data and every permutation
    // Report text: 0 raw data, 1 residuals after removing one factor, 2 after removing two.
    int permutedDataKind = 0;
    int* removedFactors = nullptr;  // 1-based numbers of the removed factors
    bool intermediateTable = false;  // one table row per permutation
    bool balanceUnequal = false;  // balance by sub-sampling when group sizes differ
    bool balanceAlways = false;   // balance even when all group sizes are equal
    int testNumber = 1;  // number of this test within a series (progress text)
    int nTests = 1;      // tests in the series (progress text)
    bool showProgress = false;
    bool mrppSquared = false;  // MRPP on squared distances with (n_i - 1)/(n - g) weights
    FILE* report = nullptr;  // open file that receives the reports
};

// Pointers lead into the test object's arrays and stay valid while it lives.
struct manovaResults {
    double** sumSquares = nullptr;     // the Q matrix
    double** probabilities = nullptr;  // the P matrix
    double qOther = 0;  // three-factor interaction (three factors only)
    double pOther = 1;
    double*** contrastResults = nullptr;  // [factor][contrast]: Q, P, within Q
    double*** meanVectors = nullptr;      // [partition][group][variable]
    double elapsedTime = 0;
};
