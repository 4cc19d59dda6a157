// Distances between the rows of a data matrix X (n objects x p variables) and between
// two vectors: Euclidean, chord, absolute value (Manhattan), Mahalanobis, Bray-Curtis
// with its balanced-variation and gradient components, CYd, and Spearman's rho.
// Routines whose names carry MV leave out every variable (or position) that holds
// -999 in either compared object; the others use -999 as a number.
// Each matrix routine sets D's diagonal to 0. "full" routines write both triangles;
// the others write only the upper triangle (j > i) and leave the lower one untouched.
#pragma once

// Euclidean distances, full; rows in parallel.
void EucliDist(int n, int p, const double* const* X, double** D);
// Euclidean distances over the variables present in both objects, full; rows in parallel.
void EucliDistMV(int n, int p, const double* const* X, double** D);
// As EucliDistMV over the variables with sel[k] != 0; upper triangle only; rows in parallel.
void EucliDistMVSelect(int n, int p, const double* const* X, double** D, const int* sel);
// |x_ik - x_jk| for the 1-based variable var (0 when either is missing); upper triangle.
void EucliDistMVSelectOne(int n, int p, const double* const* X, double** D, int var);
// Squared Euclidean distances; upper triangle.
void EucliDistSq(int n, int p, const double* const* X, double** D);
double EucliDistSq2Vec(int n, const double* x, const double* y);
double EucliDistSq2VecMV(int n, const double* x, const double* y);
// Squared chord distance: sum of (x/|x| - y/|y|)^2, norms over all positions.
double ChordDistSq2Vec(int n, const double* x, const double* y);
// The same over the positions where neither value is -999 (norms included).
double ChordDistSq2VecMV(int n, const double* x, const double* y);
// Chord distances: full and parallel on complete data; with any -999 in X, pairwise over
// the shared positions into the diagonal and upper triangle only.
void ChordDistMV(int n, int p, const double* const* X, double** D);
// Sum of |x_k - y_k|.
double AbsValFunction2VecD(int n, const double* x, const double* y);
// Manhattan distances; upper triangle.
void AbsValFunction(int n, int p, const double* const* X, double** D);
// Manhattan distances, a term with -999 counting 0; full.
void AbsValFunctionMV(int n, int p, const double* const* X, double** D);
// |v_i - v_j| of a vector (0 when either is missing); upper triangle.
void AbsValFunctionMV(int n, const double* v, double** D);
// Mahalanobis distances over the variables' covariance matrix (a missing component
// counts 0); when that matrix cannot be inverted every pair gets -999. Upper triangle.
void Mahalanobis(int n, int p, const double* const* X, double** D);
// Bray-Curtis dissimilarities (data shifted to start at 0 when negative); 0 for a pair
// with nothing present. Upper triangle.
void BrayCurtisMV(int n, int p, const double* const* X, double** D);
// Balanced-variation (balanced true) or abundance-gradient component of Bray-Curtis.
void BrayCurtis_bal_gra_MV(int n, int p, const double* const* X, double** D, bool balanced);
// CYd index; upper triangle.
void CYD(int n, int p, const double* const* X, double** D);
// Spearman's rank correlation of two vectors (mean ranks for ties).
double Spearman2Vec(int n, const double* x, const double* y);
// b when b < a, else a.
double minValue(double a, double b);
