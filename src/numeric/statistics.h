// Descriptive statistics of vectors and matrices, cross products between the rows of a
// data matrix, and Pearson covariances and correlations.
// The objects of a matrix are its rows: cross products, covariances and correlations are
// taken between rows, over the columns. -999 marks a missing value (compared exactly);
// "over the pairs" means over the positions where neither value is -999.
#pragma once

// True when some entry of the rows × cols matrix X is -999.
bool HoldsMissing(int rows, int cols, const double* const* X);

// ---- Vector and matrix statistics ----

// Σv / n; -999 counted as a number.
double Mean(int n, const double* v);
// m[j] = mean of column j (-999 counted); returns 1.
int MeanVectorCols(int rows, int cols, const double* const* A, double* m);
// m[i] = mean of row i (-999 counted); returns 1.
int MeanVectorRows(int rows, int cols, const double* const* A, double* m);
// Median of the entries that are not -999 and, with a mask, whose mask entry is 1; 0 when none.
double Median(int n, const double* v, const int* mask = nullptr);
// Σv² over the values; the float form squares in single precision and adds in double.
double SumOfSquares(int n, const double* v);
double SumOfSquares(int n, const float* v);
// Σ(v − mean)² over the values (-999 skipped).
double SumOfSquaresDev(int n, const double* v);
// SumOfSquaresDev / (k − 1), k the number of values.
double Variance(int n, const double* v);
// Sum over the rows of the Variance of each row.
double MatrixVarianceRows(int rows, int cols, const double* const* A);
// Sum over the columns of the Variance of each column.
double MatrixVarianceCols(int rows, int cols, const double* const* A);
// Mean and sample standard deviation (divisor n − 1, -999 counted); returns the deviation.
double MeanStDev(int n, const double* v, double* mean, double* sd);
// Σ(v − mean)^power / n, -999 counted.
double Moment(int n, const double* v, double power);
// The largest value, but at least 0, minus the smallest (-999 counted).
double Range(int n, const double* v);
// The largest entry, but at least 0.
double MatrixMax(int rows, int cols, const double* const* A);
// B = A / its largest entry when that is above 0, returning rows × cols;
// otherwise returns 0 and leaves B unwritten.
int MatrixUnitMaxTransf(int rows, int cols, const double* const* A, double** B);
// Divisor = the largest entry of A (at least 0), raised to outerMax when that is larger;
// B = A / divisor when the divisor is above 0, else B = A. Returns the divisor.
double MatrixUnitMaxTransf3D(int n1, int n2, int n3, const double* const* const* A, double*** B,
                             double outerMax);
// Divide every value by √(Σ over rows of the row's sum of squares / (cols − 1));
// A is left unchanged when that total is 0. Returns 1.
int GowerStandardizationRows(int rows, int cols, double** A);
// The same with the columns' sums of squares, each divided by (rows − 1). Returns 1.
int GowerStandardizationCols(int rows, int cols, double** A);

// ---- Cross products ----

double CrossProduct2Vec(int n, const double* x, const double* y);
// Σ x_i y_i over the pairs (0 when there is none).
double CrossProduct2VecMV(int n, const double* x, const double* y);
// C (rows × rows) = cross products between rows over the pairs, mirrored. Returns 1.
int CrossProductMV(int rows, int cols, const double* const* X, double** C);
// C[i][j] over the pairs for j ≥ i with sel[j] non-zero; nothing else written, not mirrored.
int CrossProductMVSelect(int n, int p, const double* const* X, double** C, const int* sel);
// P[i][j][k] = X_ik X_jk for j ≥ i where neither is -999; other entries untouched.
int CrossProductMVPartial(int n, int p, const double* const* X, double*** P);
// C[i][j] = Σ over k with sel[k] = 1 of P[i][j][k], -999 entries skipped, for j ≥ i.
int CrossProductMVSum(int n, int p, const double* const* const* P, double** C, const int* sel);
// For i < n − lag: C[i][i + lag] and C[i][i] (plain sums). Returns n − lag.
int CrossProductNeighbours(int n, int p, const double* const* X, double** C, int lag);

// ---- Covariance and correlation ----

// Covariances between rows around the plain row means, divisor cols − 1, mirrored.
int Covariance(int rows, int cols, const double* const* X, double** C);
// Covariance over the k pairs, means over the same pairs, divisor k − 1.
double Covariance2VecMV(int n, const double* x, const double* y);
// Pearson correlation over the pairs (-999 missing in both forms); not a number when a
// vector is constant over the pairs.
double Correlation2VecMV(int n, const double* x, const double* y);
double Correlation2VecMV(int n, const int* x, const int* y);
// Pearson correlation over the pairs at the positions with sel = 1.
double Correlation2VecSelectMV(int n, const double* x, const double* y, const int* sel);
// Pearson correlation over the pairs between a row (flag true) or a column (flag false)
// of M1 and a row or column of M2, each of n entries.
double Correlation2SelectedVecMV(int n, bool isRow1, int index1, const double* const* M1,
                                 bool isRow2, int index2, const double* const* M2);
// Pearson correlation over the pairs of all cells of two matrices; different extents print
// "Matrix dimensions do not match.\n" on standard error and end the process with status 1.
double Correlation2Matrices(int rows1, int cols1, int rows2, int cols2, const double* const* A,
                            const double* const* B);
// Correlations from a cross-product or covariance matrix C: upper triangle clamped to
// [−1, 1] (0 where a diagonal entry is not above 0) and a diagonal of 1. Returns 1.
int Correlation(int n, const double* const* C, double** R);
// The same for the entries (j, j + lag) only; the whole diagonal is set to 1. Returns 1.
int CorrelationNeighbours(int n, const double* const* C, double** R, int lag);
