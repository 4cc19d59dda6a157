// Matrix algebra on row-pointer matrices with the extents passed separately (rows first) and
// every output allocated by the caller: transposes and copies, sums and traces, vector products,
// the matrix products with their missing-value rules, the weighted community products
// (T = W x B, X = W x U, P = W x Q), the incremental product update, totals, the mirroring of
// symmetric matrices and the inverse.
//
// In every product a term pair (A[i][k], B[k][j]) holding a missing value is skipped. Products
// and MatrixSum return 0 when done and 1 (computing nothing, C untouched) when the extents do not
// match. In the products C must be a matrix distinct from A and B.
#pragma once

#include "numeric/missing_value.h"

// B[j][i] = A[i][j]; B is cols x rows and must not be A.
template <class T>
void TransposeMatrix(int rows, int cols, const T* const* A, T** B)
{
    for (int i = 0; i < rows; i++)
        for (int j = 0; j < cols; j++) B[j][i] = A[i][j];
}

// B = A (B may be A).
template <class T>
void CopyMatrix(int rows, int cols, const T* const* A, T** B)
{
    for (int i = 0; i < rows; i++)
        for (int j = 0; j < cols; j++) B[i][j] = A[i][j];
}

// B = transpose of the square A; A and B may be the same matrix (transposed in place).
void TransposeSqMatrix(int n, double** A, double** B);
void TransposeSqMatrix(int n, int** A, int** B);

// Mirrors a symmetric matrix: A[j][i] = A[i][j] for j > i (upper triangle to the lower).
template <class T>
void UpperToLowerMatrix(int n, T** A)
{
    for (int i = 0; i < n; i++)
        for (int j = i + 1; j < n; j++) A[j][i] = A[i][j];
}

// A[i][j] = A[j][i] for j > i (lower triangle to the upper).
template <class T>
void LowerToUpperMatrix(int n, T** A)
{
    for (int i = 0; i < n; i++)
        for (int j = i + 1; j < n; j++) A[i][j] = A[j][i];
}

double MatrixTrace(int n, const double* const* A);
// C = A + k B; 1 when the two matrices differ in either extent. C may be A or B.
int MatrixSum(int rows1, int cols1, int rows2, int cols2, const double* const* A,
              const double* const* B, double** C, int k);

double VectorProd(int n, const double* x, const double* y);
// Sum over the positions where neither value is missing; 0 when none.
double VectorProdMV(int n, const double* x, const double* y);
// C[i][j] = a[i] b[j]; returns 1.
int VectorOuterProd(int m, int n, const double* a, const double* b, double** C);
// B = s A, missing entries stay missing (B may be A); returns 0.
int ScalarMatrixProd(int rows, int cols, double s, const double* const* A, double** B);

// C (m x p) = A (m x n) B (n2 x p), missing pairs skipped; 0 where no pair remains.
int MatrixProd(int m, int n, int n2, int p, const double* const* A, const double* const* B, double** C);
// The same, writing the missing value where every pair was skipped.
int MatrixProdMV(int m, int n, int n2, int p, const double* const* A, const double* const* B, double** C);
// As MatrixProd for the columns j with selection[j] == 1; the other columns get 0.
int MatrixProdSelect(int m, int n, int n2, int p, const double* const* A, const double* const* B,
                     double** C, const int* selection);
// Another name of MatrixProdSelect.
int MatrixProdSelectMV(int m, int n, int n2, int p, const double* const* A, const double* const* B,
                       double** C, const int* selection);
// C[i][j] = sum_k weight[k] A[i][k] B[k][j] over the pairs without a missing value, for the
// selected columns; 0 elsewhere and where no pair remains.
int MatrixProdSelectMV_Weight(int m, int n, int n2, int p, const double* const* A,
                              const double* const* B, double** C, const int* selection,
                              const int* weight);
// Community-weighted product (A = composition, communities x OTUs; B = a variable per OTU):
// the weighted sum over the OTUs whose value is known, divided by their share (partial sum /
// total) of the community's abundance; missing where every pair was skipped. selection may be
// null (all columns). Rows of C are computed in parallel, bitwise equal for any thread count.
int MatrixProdSelectMV_Adjust_Weight(int m, int n, int n2, int p, const double* const* A,
                                     const double* const* B, double** C, const int* selection,
                                     const int* weight);
// The same with pair weights from the one weight vector at the inner index k and the column j:
// both true: weight[k] * weight[j]; otherwise 1 when weight[k] or weight[j] is 1, else 0
// (weight[k] itself when it is 1).
int MatrixProdSelectMV_Adjust_Weight(int m, int n, int n2, int p, const double* const* A,
                                     const double* const* B, double** C, const int* selection,
                                     const int* weight, bool both);
// Updates C = P V (P m x n, V n2 x p) after row t, column t and the diagonal of V changed from
// Vold to Vnew, missing values on either side included. 1 (nothing done) when t >= p or n != n2.
int MatrixProdTargetMV(int m, int n, int n2, int p, int t, const double* const* Vold,
                       const double* const* P, const double* const* Vnew, double** C);
// Kept for compatibility: the same as MatrixProd.
int MatrixProdMV_TO_BE_IMPLEMENTED(int m, int n, int n2, int p, const double* const* A,
                                   const double* const* B, double** C);

void RowTotals(int rows, int cols, const double* const* A, double* t);
void ColTotals(int rows, int cols, const double* const* A, double* t);
// Totals skipping missing values; 0 for a row or column with none left.
void RowTotalsMV(int rows, int cols, const double* const* A, double* t);
void ColTotalsMV(int rows, int cols, const double* const* A, double* t);
double MatrixTotal(int rows, int cols, const double* const* A);
double MatrixTotalMV(int rows, int cols, const double* const* A);

// Inverse of the n x n matrix A by Gauss-Jordan elimination (m spare right-hand sides); false
// for a singular matrix, and then Ainv is not written.
bool MatrixInverse(int n, int m, const double* const* A, double** Ainv);
