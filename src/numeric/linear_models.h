// Least-squares regression of several responses on one set of predictors (Y: nObs x nResp,
// X: nObs x nFact, objects in rows), with an optional English or Portuguese report;
// residuals and predictions of simple regressions between resemblance matrices; residuals on
// chosen predictors or on leading principal components; redundancy analysis. Outputs are
// allocated by the caller: B (nFact x nResp), b0 (nResp), Yhat (nObs x nResp), r2 (nResp),
// SSy (nResp). The regressions are for complete data: the intercepts use plain means.
// Selections count an entry of exactly 1.
#pragma once

#include <cstdio>

// The full regression; with print, a report to f (Portuguese when portuguese is non-zero),
// with the data, predictions and residuals when printMatrices. SSy receives the responses'
// total sums of squares unless null. Returns 1.
int regression(int nObs, int nResp, int nFact, const double* const* Y, const double* const* X,
               double** B, double* b0, double** Yhat, double* r2, double* SSy, bool print,
               FILE* f, int portuguese, bool printMatrices);
int regression(int nObs, int nResp, int nFact, const double* const* Y, const double* const* X,
               double** B, double* b0, double** Yhat, double* r2, bool print, FILE* f,
               int portuguese, bool printMatrices);
int regression(int nObs, int nResp, int nFact, const double* const* Y, const double* const* X,
               double** B, double* b0, double** Yhat, double* r2, bool print, FILE* f,
               int portuguese);
// Silent regression.
int regression(int nObs, int nResp, int nFact, const double* const* Y, const double* const* X,
               double** B, double* b0, double** Yhat, double* r2);
// Regression of the responses with sel = 1 only: their columns of B, b0 and Yhat are
// written (the others untouched) and r2 holds their values in its first entries. Returns 1.
int regressionSelect(int nObs, int nResp, int nFact, const double* const* Y,
                     const double* const* X, double** B, double* b0, double** Yhat, double* r2,
                     const int* sel);
// Simple regression of B's upper-triangle entries on A's; R[i][j] (j > i) = the residual.
// R may be B. Returns 1.
int ResidualsMatrixRegression(int n, const double* const* A, const double* const* B, double** R);
// The same on single-precision copies of A and B; R[i][j] (j > i) = the prediction. Returns 1.
int PredictedMatrixRegression(int n, const double* const* A, const double* const* B, double** R);
// Res = Y - its silent regression on the columns of X with sel = 1 (all when sel is null).
int Regression_ResidualsSelect(int nObs, int nResp, int nFact, const double* const* Y,
                               const double* const* X, double** Res, const int* sel);
// Residuals of Y regressed on the leading principal components of the selected columns of
// X (type 1: covariances, type 2: correlations), at most (nObs - 2) / ratio of them.
int PCA_Regression_ResidualsSelect(int nObs, int nResp, int nVar, const double* const* Y,
                                   const double* const* X, double** Res, const int* sel, int type,
                                   double ratio);
// Redundancy analysis: eig (nResp, descending) and V (nResp x nResp, eigenvectors in
// COLUMNS) of the covariance matrix of the fitted responses, *nAxes axes kept, *totalVar
// the responses' total variance, lcScores and waScores (axes x objects), corr[a] the
// correlation of the two scores of axis a and biplot[a][f] that of lcScores[a] with
// predictor f.
void RDA(int nObs, int nResp, int nFact, const double* const* Y, const double* const* X,
         double* eig, double** V, int* nAxes, double* totalVar, double** lcScores,
         double** waScores, double* corr, double** biplot);
