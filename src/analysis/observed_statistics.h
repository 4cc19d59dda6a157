// One evaluation of every statistic of the catalogue on the data a test record holds:
// the community-level matrices T, V, Z, X, P, the diversities R, G, F, their resemblances
// between communities, the first- and second-order (partial) correlations, or the
// regression / analysis of variance of the other two modes; and the partial Procrustes
// (or RV) coefficient of two configurations with others held constant.
#pragma once

#include "analysis/test_record.h"
#include "numeric/eigen.h"
#include "numeric/work_arrays.h"

#include <initializer_list>
#include <memory>
#include <vector>

// Positions in FunctionalPhyl_Stats_Lib_Input::stat: the 26 statistics and the auxiliary
// correlations that only serve to form partials.
namespace evaluation {
enum : int {
    TE = 0, XE, XT, XE_T, RE, GE, RG, RE_G, XR, TR, XE_R, TE_R, XT_R, XE_TR, VE, TY, XY, XY_T,
    XY_R, TY_R, XY_TR, RY, ZY, UM, BF, FE, PE, PT, PX, PX_T, TE_P, XE_P, XE_TP, PE_T, PE_X, XT_P,
    count  // 36
};
}

// Work storage of the partial Procrustes coefficients (the joined covariates, the two residual
// matrices, the principal components), grown on first use and kept for the test.
struct ProcrustesWork {
    WorkMatrix covariates, residuals1, residuals2;
    // The principal components of the covariates.
    WorkMatrix standardized, cross, eigenvectors, axisScores, predictors;
    std::vector<double> eigenvalues;
    EigenWork eigen;
};

// Work storage of the regressions behind V and Z, kept for the test.
struct RegressionWork {
    WorkMatrix coefficients, fitted;
    std::vector<double> intercepts, r2;
};

// Out = the squared deviations of the nResp columns of Y from their regression on the nFact
// columns of F, as SqDevPredicted gives them; with the caller's work storage when no value
// is missing (SqDevPredicted itself otherwise).
void SquaredDeviations(int n, int nResp, int nFact, double** Y, double** F, double** Out,
                       RegressionWork& work);

// The work record of the evaluations of one test, allocated zero-filled for the record's
// counts once per test and released with it; each evaluation overwrites what its mode
// computes.
struct FunctionalPhyl_Stats_Lib_Input {
    explicit FunctionalPhyl_Stats_Lib_Input(const PermTest_FunctionalPhyl_Correl_Input& rec);
    ~FunctionalPhyl_Stats_Lib_Input();
    FunctionalPhyl_Stats_Lib_Input(const FunctionalPhyl_Stats_Lib_Input&) = delete;
    FunctionalPhyl_Stats_Lib_Input& operator=(const FunctionalPhyl_Stats_Lib_Input&) = delete;

    int reseCodeXP = 3;     // Euclidean distance for DX and DP
    int reseCodeTVZ = 3;    // Euclidean distance for DT, DV, DZ
    int nDivResponses = 1;  // diversity columns appended to T in the regression: 2 with the phylogeny
    double** Bnorm;         // [nOTU][nch] B with unit-length columns
    double** T;             // [ncsm][nch+2]
    double** X;             // [ncsm][nTypes]
    double** P;             // [ncsm][nTaxa] (phylogeny)
    double** Wlocal;        // [ncsm][nOTU]
    double* divVector;      // [ncsm]
    double** Rcol;          // [ncsm][1]
    double** Rrow;          // [1][ncsm]
    double** Fcol;          // [ncsm][1]
    double** Frow;          // [1][ncsm]
    double* G;              // [ncsm]
    double** Gcol;          // [ncsm][1]
    double** Grow;          // [1][ncsm]
    double** V;             // [ncsm][nch]
    double** Z;             // [ncsm][nch]
    double **DX, **DT, **DR, **DG, **DV, **DZ, **DRaoPhyl, **DP;  // [ncsm][ncsm] each
    double stat[evaluation::count] = {};
    int** anovaGroups;      // [nEnv][ncsm]
    double** regFitted;     // [ncsm][nch+2]
    double* regTotalSS;     // [nch+2]
    double totalSS = 0;
    std::unique_ptr<ProcrustesWork> procrustes;
    RegressionWork deviations;

    int ncsm, nOTU, nch, nEnv;  // extents the arrays were allocated with
};

// Evaluates every statistic of rec's mode on rec's current data into s. Writes nothing into
// rec except, under opt_ro 4 and 5, regR2, regIntercept, regCoef and anovaF, and the trace
// in rndFile when printIntermPermResults. Returns true.
bool FunctionalPhyl_Stats_Lib(PermTest_FunctionalPhyl_Correl_Input* rec,
                              FunctionalPhyl_Stats_Lib_Input* s);

// Whether the diversities come from X and P: asked for, and one type (and taxon) per OTU, so
// that column j of X is OTU j.
bool UsesFuzzyDiversity(const PermTest_FunctionalPhyl_Correl_Input& rec);
// Pseudo-F Qb / (Qt - Qb) of the communities with relSelect 1 grouped by groups, from the
// upper triangle of D; Qt into *totalSS unless null.
double PseudoF(const PermTest_FunctionalPhyl_Correl_Input& rec, double** D, const int* groups,
               double* totalSS);
// Rao entropy (or the Euclidean diversity coefficient) of the rows of C with the OTU
// resemblance D, the record's pair weights and form; rescale turns rows into shares first.
void FunctionalDiversity(const PermTest_FunctionalPhyl_Correl_Input& rec, double** C,
                         double** D, bool isDissim, bool sqrtD, bool rescale, double* out);

// Compares data A (a columns) and B (b columns) of the communities, or their resemblances
// DA and DB, by the test's matrix correlation opt_MatrixCorr.
double CompareData(const PermTest_FunctionalPhyl_Correl_Input& rec, int a, int b, double** A,
                   double** B, double** DA, double** DB);

// A covariate of PartialMatrixCorrelation: the columns k < nCols of M [n][nCols] that select
// admits (select[k] == 1; all columns when select is null).
struct MatrixCovariate {
    int nCols;
    const int* select;
    double** M;
};

// Partial Procrustes (method 2) or RV (method 3) coefficient of X1 [n][p1] and X2 [n][p2]
// holding the covariates constant: both are replaced by their residuals on the first
// principal components of the joined covariates (correlation scaling, at most (n - 2) /
// ratio components); without covariates the residuals stay zero. Other methods give 0.
// After count come count triples (int nCols, int* select, double** M).
double PartialMatrixCorrelation(int n, int p1, int p2, double** X1, double** X2, int method,
                                double ratio, int count, ...);
double PartialMatrixCorrelation(int n, int p1, int p2, double** X1, double** X2, int method,
                                double ratio, std::initializer_list<MatrixCovariate> covariates);
// The same with work storage kept by the caller across calls (no allocation once it has grown).
double PartialMatrixCorrelation(ProcrustesWork& work, int n, int p1, int p2, double** X1,
                                double** X2, int method, double ratio,
                                std::initializer_list<MatrixCovariate> covariates);
