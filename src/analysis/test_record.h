// The record of one functional-analysis test: what the caller (the functional-analysis
// driver once per trait subset, the simulation once per data set) hands to the
// permutation-test engine, and the results the engine writes back into it.
//
// Contract: the caller fills every input field, allocates every output array zero-filled
// at the shape given beside it (arrays of a mode not chosen, and the phylogeny's arrays
// without the phylogeny, may be null), calls PermTest_FunctionalPhyl_Correl once, reads
// the results and releases what it allocated. The engine keeps no pointer into the record
// after returning. Matrices are row-pointer arrays [rows][columns]; -999 marks a missing
// value in the input matrices.
#pragma once

#include <cstdio>

// The six pseudo-F blocks of the analysis of variance, one entry per factor (the per-trait
// block [nEnv][nch]). anovaF and anovaPValue list them X, T, traits, P, R, F;
// anovaSes and anovaExpected T, traits, X, P, R, F: here each block has its own name.
struct AnovaArrays {
    double* X = nullptr;        // [nEnv] fuzzy-weighted composition X
    double* T = nullptr;        // [nEnv] community-weighted traits T
    double** traits = nullptr;  // [nEnv][nch] each selected trait of T alone
    double* P = nullptr;        // [nEnv] phylogenetically weighted composition (phylogeny)
    double* R = nullptr;        // [nEnv] functional diversity
    double* F = nullptr;        // [nEnv] phylogenetic diversity (phylogeny)
};

// Number of values in each of the results blocks obsStat, pValue, sesValue, ...: the 26
// statistics of the catalogue but r(UM), which has fields of its own.
constexpr int nBlockStatistics = 25;

struct PermTest_FunctionalPhyl_Correl_Input {
    // ---- counts and selections ----
    int niter = 0;                  // evaluations: the observed one plus niter - 1 null ones
    int nch = 0;                    // traits (columns of B, T, V, Z)
    int* selectedTraits = nullptr;  // [nch] 1 = trait in the subset under test
    int nOTU = 0;
    int nAxesY = 0;                 // principal coordinates in scoresY
    int nTypes = 0;                 // OTU types (columns of U and X)
    int nTaxa = 0;                  // taxa (columns of Q and P)
    int nEnv = 0;                   // variables of E (factors under opt_ro 5)
    int ncsm = 0;                   // communities
    int* relSelect = nullptr;       // [ncsm] 1 = community used (see the engine)
    int nAxesPhyl = 0;              // columns of scoresPhyl

    // ---- input matrices ----
    double** B = nullptr;           // [nOTU][nch] traits
    double** Sb = nullptr;          // [nOTU][nOTU] trait similarity in 0..1
    double** scoresPhyl = nullptr;  // [nOTU][nAxesPhyl] phylogenetic ordination (phylogeny)
    double** Sf = nullptr;          // [nOTU][nOTU] phylogenetic resemblance in 0..1 (phylogeny)
    double** E = nullptr;           // [ncsm][nEnv] environment (integer factor states under opt_ro 5)
    double** U = nullptr;           // [nOTU][nTypes] belonging of OTUs to types
    double** Q = nullptr;           // [nOTU][nTaxa] belonging of OTUs to taxa (phylogeny)
    double** DE = nullptr;          // [ncsm][ncsm] resemblance from E
    double** DY = nullptr;          // [ncsm][ncsm] resemblance from Y
    double** W_TDAP = nullptr;      // [ncsm][nOTU] composition from which X and P are formed
    double** W_TCAP = nullptr;      // [ncsm][nOTU] composition for T and the diversities
    double** Y = nullptr;           // [ncsm][nOTU] Beals-smoothed composition
    double** scoresY = nullptr;     // [ncsm][nAxesY] principal coordinates of Y
    double** M = nullptr;           // [nOTU][nOTU] OTU co-occurrence of the Beals smoothing

    // ---- results of the 25 block statistics and of the regression / analysis of variance ----
    double obsStat[nBlockStatistics] = {};  // observed values, order A of the catalogue
    double pValue[nBlockStatistics] = {};   // permutation P, order B
    double* regR2 = nullptr;                // [nch+2] regression: r square per response
    double* regIntercept = nullptr;         // [nch+2]
    double* regPValueR2 = nullptr;          // [nch+2]
    double** regCoef = nullptr;             // [nEnv][nch+2]
    double** regPValueCoef = nullptr;       // [nEnv][nch+2]
    AnovaArrays anovaF;                     // pseudo-F per factor
    AnovaArrays anovaPValue;
    double sesValue[nBlockStatistics] = {};  // standardized effect sizes, order C
    double* regSesR2 = nullptr;              // [nch+2]
    double** regSesCoef = nullptr;           // [nEnv][nch+2]
    AnovaArrays anovaSes;
    double expectedValue[nBlockStatistics] = {};  // expected value under H0, order C
    double* regExpectedR2 = nullptr;              // [nch+2]
    double** regExpectedCoef = nullptr;           // [nEnv][nch+2]
    AnovaArrays anovaExpected;
    double lowerLimit[nBlockStatistics] = {};  // 2.5% quantile of the null (bootstrap) values, order C
    double upperLimit[nBlockStatistics] = {};  // 97.5% quantile, order C
    double asymPValue[nBlockStatistics] = {};  // asymmetry-based P, order C
    double obsUM = 0;                          // r(UM), the 26th statistic
    double pValueUM = 0;
    double sesUM = 0;
    double expectedUM = 0;
    double lowerLimitUM = 0;
    double upperLimitUM = 0;
    double asymPValueUM = 0;

    // ---- options ----
    int opt_ro = 1;                // 1 matrix correlation, 2 Procrustes, 3 RV, 4 regression, 5 analysis of variance
    char opt_MatrixCorr = 'm';     // 'm' Mantel, 'r' Rd; the engine stores 'p' (opt_ro 2) or 'v' (opt_ro 3)
    bool squareDistMatrixOpt = false;   // Rd on squared distances
    double overfitFactorPCARegr = 0;    // at most (n - 2) / factor components in the partial Procrustes
    bool printIntermPermResults = false;  // write every evaluation's intermediate results to rndFile
    bool includePhylogeny = false;
    bool SfIsDissim = false;              // Sf holds dissimilarities
    bool sqrtDissimOpt_RaoTraits = false;
    bool sqrtDissimOpt_RaoPhyl = false;
    int optRestrictPermutNullModel = 0;    // taxa shuffle: 0 unrestricted, 1 within nesting groups
    int* nestingMembershipOTUs = nullptr;  // [nOTU] nesting group of each OTU
    int optTaxaSiteShuffle = 't';          // 't' taxa shuffle, 's' site shuffle
    bool twoTailedTest = false;            // partial statistics counted on absolute values
    bool oneMatrixPermPartialCorr = false;  // partial statistics permute one matrix only
    bool nonParametricSES_opt = false;      // SES and E from the null median and quantiles

    // ---- observed community-level results (caller allocates, engine fills) ----
    double** T = nullptr;  // [ncsm][nch] community-weighted traits, columns of unit length
    double** X = nullptr;  // [ncsm][nTypes]
    double** P = nullptr;  // [ncsm][nTaxa] (phylogeny)
    double* R = nullptr;   // [ncsm] functional diversity
    double* G = nullptr;   // [ncsm] Gini-Simpson diversity
    double* F = nullptr;   // [ncsm] phylogenetic diversity (phylogeny)
    double** V = nullptr;  // [ncsm][nch] squared deviations of T from its regression on E
    double** Z = nullptr;  // [ncsm][nch] squared deviations of T from its regression on scoresY

    int* weight_OTUs = nullptr;            // [nOTU] 1 = OTU takes part
    bool restrictRaoWithinOpt = false;     // diversities over pairs of selected OTUs only
    bool doBootstrapOpt = false;           // resample the communities in every iteration
    bool useFDFuzzyWeightedOpt = false;    // diversities from X (and P) instead of W
    bool withinPlotPermDiversityOpt = false;  // diversity null: shuffle among locally present OTUs
    bool functionalDiversityRaoOpt = true;    // Rao entropy (true) or Euclidean diversity coefficient
    FILE* rndFile = nullptr;                  // random-results file, written when printIntermPermResults
};
