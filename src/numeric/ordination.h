// Conversions between resemblance matrices (cross products, similarities, correlations,
// probabilities, squared and plain distances) and the library's three ordinations through
// one entry point: principal coordinates (PCoA) of a resemblance matrix, principal
// components (PCA) and correspondence analysis (CA).
// Every conversion may be called in place (output = input). Ordination scores hold one ROW
// PER AXIS: scores[a][k] is the score of object or unit k on axis a.
#pragma once

// Gower's double centring from the upper triangle of D (squared first unless alreadySquared)
// into the upper triangle of G; the lower triangle of G is not written.
void DissToCenterProdMatrix(int n, const double* const* D, double** G, bool alreadySquared);
// The same centring over the full matrix, from D's upper triangle; note the opposite sense of
// the flag: squareFirst true squares the entries.
void GowerMatrixCentering(int n, const double* const* D, double** G, bool squareFirst);
// Squared distances S_ii + S_jj - 2 S_ij from cross products or similarities; upper
// triangle and a zero diagonal.
void ProdToSqDist(int n, const double* const* S, double** D);
// Squared distances 2 (1 - r) from correlations, both triangles.
void CorrToSqDist(int n, const double* const* R, double** D);
// Dissimilarities 1 - p, both triangles (the diagonal becomes 1 - P[i][i]).
void ProbToDissim(int n, const double* const* P, double** D);
// Squares of the upper triangle, both triangles.
void SquareSqMatrix(int n, const double* const* A, double** B);
// Square roots of the upper triangle, both triangles.
void SquareRootSqMatrix(int n, const double* const* A, double** B);
// out[j][a] = correlation of ordination axis a (the first min(nAxes, maxAxes) rows of scores,
// nUnits each) with variable j of X: X[j] when orientation is non-zero (p x nUnits), column j
// when it is 0 (nUnits x p).
void ScoreCorrComp(int nAxes, int nUnits, const double* const* scores, const double* const* X,
                   int p, int orientation, int maxAxes, double** out);
// Ordination of the n x n resemblance matrix R. method 1 PCoA (reseKind: the resemblance
// code of R, deciding between the similarity and the dissimilarity route; X unused), 2 PCA
// and 3 CA (R the n x n cross-product, covariance or correlation matrix of the n variables
// of X, which holds them in rows when orientation is 1, in columns otherwise; m units); any
// other method only runs the eigenanalysis. V (n x n) receives one eigenvector per row (for
// CA the row scores), lambda the eigenvalues descending, *ok the negative-eigenvalue check,
// *nAxes the axes kept and scores one row per kept axis. Returns 1.
int OrdinationLib_D(int n, int m, const double* const* X, const double* const* R, double** V,
                    double** scores, int* nAxes, double* lambda, bool* ok, int method,
                    int reseKind, int orientation);
// OrdinationLib_D with private eigenvectors and eigenvalues; returns the number of axes kept.
int OrdinationLib_Scores(int n, int m, const double* const* X, const double* const* R,
                         double** scores, int method, int reseKind, int orientation);
