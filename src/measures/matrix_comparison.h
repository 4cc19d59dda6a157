// Congruence between two resemblance matrices or two configurations of the same objects:
// matrix correlation (standardized Mantel statistic), correlation of Gower-centred matrices,
// RV coefficient, symmetric Procrustes coefficient, and partial, rank, cosine and
// double-zero-adjusted matrix correlations, stress, distances between matrices and the
// Procrustes fit of one configuration to another.
//
// Resemblance matrices are n x n and read in their upper triangle (j > i) unless said
// otherwise; -999 marks an unknown resemblance, skipped only where a routine says so.
// Configurations hold the objects in rows (n x p), except in the _T forms.
#pragma once

// method 'm' MatrixCorr(D1, D2), 'p' ProcrustesCoeff(X1, X2), 'r' RdMatrixCorr(D1, D2,
// rdSquare), 'v' RVcoeff(X1, X2); any other letter 0.
double MatrixCorrelationLib(int n, int p1, int p2, double** X1, double** X2, double** D1,
                            double** D2, bool rdSquare, char method);
// The same after turning a matrix whose flag is false (a similarity s) into 1 - s in a work
// copy (-999 stays -999); the caller's matrices are not changed.
double MatrixCorrelationLib(int n, int p1, int p2, double** X1, double** X2, double** D1,
                            double** D2, bool d1IsDissim, bool d2IsDissim, bool rdSquare,
                            char method);

// Pearson correlation of the upper triangles, pairs holding -999 left out; 0 when a sum of
// squares is 0.
double MatrixCorr(int n, double** D1, double** D2);
// Pearson correlation over all n^2 cells of the Gower-centred matrices (squared first when
// rdSquare); cells where either matrix holds -999 are left out of the centring means and of
// the correlation.
double RdMatrixCorr(int n, double** D1, double** D2, bool rdSquare);
// Partial correlation of A and B given C (upper triangles, -999 used as numbers).
double PartialMatrixCorr(int n, double** A, double** B, double** C);
// Pearson correlation leaving out the pairs where both values are within 1e-6 of 0.
double MatrixCorrAdj(int n, double** D1, double** D2);
// Sum of cross products of deviations over the cells of MatrixCorrAdj; the two sums of
// squares go to ssA and ssB.
double MatrixProdMomentAdj(int n, double* ssA, double* ssB, double** A, double** B);
// Spearman correlation of the upper triangles (mean ranks for ties): 1 - 6 sum d^2/(m^3 - m).
double MatrixRankCorr(int n, double** D1, double** D2);
// sum ab / sqrt(sum a^2 sum b^2); 0 when a sum is 0.
double MatrixCos(int n, double** D1, double** D2);
// Covariance of the upper triangles (divisor m - 1).
double MatrixCov(int n, double** D1, double** D2);
// 1 - MatrixCorr^2.
double MatrixStress(int n, double** D1, double** D2);
// sqrt(sum (a - b)^2 / sum ((a + b)/2)^2); -1 when the denominator is 0.
double MatrixStressKruskal(int n, double** D1, double** D2);
double MatrixAbsValDist(int n, double** D1, double** D2);  // sum |a - b|
double MatrixEudDist(int n, double** D1, double** D2);     // sqrt sum (a - b)^2
// Euclidean distance between the two upper triangles, each rounded to single precision and
// scaled to unit length.
double MatrixDist(int n, double** D1, double** D2);
// 1 - sum (a - b)^2 / (2 rows) over all cells.
double SQMatrixDeviations(int rows, int cols, double** A, double** B);
// 1 - sum |a - b| / (2 rows) over all cells.
double SumAbsMatrixDeviations(int rows, int cols, double** A, double** B);
// Sum over all n^2 cells of A B.
double vecProd(int n, double** A, double** B);

// RV coefficient of two configurations (columns centred over their known values); the inner
// products of the two cross-product matrices run over the cells known in both.
double RVcoeff(int n, int p1, int p2, double** X1, double** X2);
// The same with the plain product (a cell whose terms are all missing is 0).
double RVcoeff_OLD(int n, int p1, int p2, double** X1, double** X2);
// Symmetric Procrustes coefficient (sum of the singular values of the cross product of the
// standardized configurations); 0 when the decomposition fails.
double ProcrustesCoeff(int n, int p1, int p2, double** X1, double** X2);
// The coefficient, with X2 fitted to X1 into R (n x max(p1, p2)).
double ProcrustesCoeff(int n, int p1, int p2, double** X1, double** X2, double** R);
// The same with X1 (p1 x n) and X2 (p2 x n) stored as variables x objects; R is objects x axes.
double ProcrustesCoeff_T(int p1, int p2, int n, double** X1, double** X2, double** R);
// Least-squares fit of Y (n x p) to the first p columns of X (n x pX) by translation,
// rotation and one scaling; F receives the fitted Y placed on X's centroid, rss (or NULL)
// the residual sum of squares per axis. Returns sqrt(1 - sum rss / sum ss).
double ProcrustesAdj(int n, int pX, int p, double** X, double** Y, double** F, double* rss);
// The same with X, Y and F stored as p axes x n objects.
double ProcrustesAdjT(int pX, int p, int n, double** X, double** Y, double** F, double* rss);
// 2 (1 - sqrt(1 - tr((X - F)'(X - F)) / tr(X'X))) with F the Procrustes fit of Y to X.
double ProcrustesCoeff_OLD(int n, int p, double** X, double** Y);
