#include "numeric/matrix_algebra.h"

#include "numeric/arrays.h"
#include "numeric/missing_value.h"
#include "numeric/nr_kernels.h"
#include "numeric/work_arrays.h"
#include "numeric/parallel_work.h"

#include <cmath>
#include <vector>

namespace {

template <class T>
void TransposeSquare(int n, T** A, T** B)
{
    if (A == B) {
        for (int i = 0; i < n; i++)
            for (int j = 0; j < i; j++) {
                const T t = A[i][j];
                A[i][j] = A[j][i];
                A[j][i] = t;
            }
        return;
    }
    for (int i = 0; i < n; i++)
        for (int j = 0; j < n; j++) B[j][i] = A[i][j];
}

// Weight 1 of every term of the unweighted products (1 * a * b is a * b, bit for bit).
struct UnitWeight {
    double operator()(int /*k*/, int /*j*/) const { return 1.0; }
};

// Weight of the term (k, j) in the single-weight community product.
struct InnerWeight {
    const int* w;
    double operator()(int k, int /*j*/) const { return w[k]; }
};

// Weight of the term (k, j) in the pair-weighted community product.
struct PairWeight {
    const int* w;
    bool both;
    double operator()(int k, int j) const
    {
        if (both) return static_cast<double>(w[k]) * w[j];
        return (w[k] == 1 || w[j] == 1) ? 1.0 : 0.0;
    }
};

// C = A B over the pairs without a missing value, each term weight(k, j) A[i][k] B[k][j];
// `none` is written where no pair remains. Loops run i, k, j so that rows of A and B are read
// in order, while each C[i][j] still receives its terms in ascending k.
template <class Weight>
int PlainProduct(int m, int n, int n2, int p, const double* const* A, const double* const* B,
                 double** C, const int* selection, double none, Weight weight)
{
    if (n != n2) return 1;
    thread_local std::vector<int> pairs;  // per thread: the permutation tests call this every iteration
    pairs.assign(p > 0 ? p : 0, 0);
    for (int i = 0; i < m; i++) {
        double* c = C[i];
        for (int j = 0; j < p; j++) {
            c[j] = 0;
            pairs[j] = 0;
        }
        const double* a = A[i];
        for (int k = 0; k < n; k++) {
            const double aik = a[k];
            if (isMissing(aik)) continue;
            const double* b = B[k];
            for (int j = 0; j < p; j++) {
                if (selection != nullptr && selection[j] != 1) continue;
                if (isMissing(b[j])) continue;
                c[j] += weight(k, j) * aik * b[j];
                pairs[j]++;
            }
        }
        for (int j = 0; j < p; j++) {
            if (selection != nullptr && selection[j] != 1) continue;
            if (pairs[j] == 0) c[j] = none;
        }
    }
    return 0;
}

// True when every entry of B is finite (missing values included), so that a zero abundance
// contributes exactly nothing to a sum (see AdjustedProduct).
bool AllFinite(int rows, int cols, const double* const* B)
{
    for (int k = 0; k < rows; k++)
        for (int j = 0; j < cols; j++)
            if (!std::isfinite(B[k][j])) return false;
    return true;
}

// Community-weighted product, one row of C per community. Each thread takes one contiguous
// block of rows (static schedule) and writes only those rows; every C[i][j] is summed over
// ascending k on one thread, so the result does not depend on the number of threads.
//
// Composition matrices are mostly zeros. A zero abundance adds w * 0 * b = +-0 to the weighted
// sum and 0 to the partial sum and the total; those sums start at +0 and so are never -0, and
// adding +-0 leaves them bitwise unchanged. Such OTUs are therefore only remembered, to tell
// whether an element has any pair at all. With a non-finite B (0 * inf is NaN) every term is
// summed.
template <class Weight>
int AdjustedProduct(int m, int n, int n2, int p, const double* const* A, const double* const* B,
                    double** C, const int* selection, Weight weight)
{
    if (n != n2) return 1;
    const bool skipZeros = AllFinite(n, p, B);
#pragma omp parallel if (WorthThreads(static_cast<long long>(m) * n * p))
    {
        // Work arrays kept by each thread across calls: the permutation tests form these
        // products in every iteration.
        thread_local std::vector<double> partial;
        thread_local std::vector<int> pairs, zeros;
        partial.assign(p > 0 ? p : 0, 0.0);
        pairs.assign(p > 0 ? p : 0, 0);
        zeros.reserve(n > 0 ? n : 0);
#pragma omp for schedule(static)
        for (int i = 0; i < m; i++) {
            double* c = C[i];
            for (int j = 0; j < p; j++) {
                c[j] = 0;
                partial[j] = 0;
                pairs[j] = 0;
            }
            zeros.clear();
            const double* a = A[i];
            double total = 0;
            for (int k = 0; k < n; k++) {
                const double aik = a[k];
                if (isMissing(aik)) continue;
                if (skipZeros && aik == 0.0) {
                    zeros.push_back(k);
                    continue;
                }
                total += aik;
                const double* b = B[k];
                for (int j = 0; j < p; j++) {
                    if (selection != nullptr && selection[j] != 1) continue;
                    if (isMissing(b[j])) continue;
                    c[j] += weight(k, j) * aik * b[j];
                    partial[j] += aik;
                    pairs[j]++;
                }
            }
            for (int j = 0; j < p; j++) {
                if (selection != nullptr && selection[j] != 1) continue;
                if (pairs[j] == 0) {
                    // Only zero abundances may be left to form a pair: then the element is 0.
                    for (int k : zeros)
                        if (!isMissing(B[k][j])) {
                            pairs[j] = 1;
                            break;
                        }
                    if (pairs[j] == 0) {
                        c[j] = missingValue;
                        continue;
                    }
                }
                // The mean over the OTUs of known value, scaled back to the whole community.
                if (partial[j] > 0) c[j] /= partial[j] / total;
            }
        }
    }
    return 0;
}

// Row (byRow) or column totals, skipping missing values when asked.
void Totals(int rows, int cols, const double* const* A, double* t, bool byRow, bool skipMissing)
{
    const int len = byRow ? rows : cols;
    for (int x = 0; x < len; x++) t[x] = 0;
    for (int i = 0; i < rows; i++)
        for (int j = 0; j < cols; j++) {
            if (skipMissing && isMissing(A[i][j])) continue;
            t[byRow ? i : j] += A[i][j];
        }
}

double Total(int rows, int cols, const double* const* A, bool skipMissing)
{
    double s = 0;
    for (int i = 0; i < rows; i++)
        for (int j = 0; j < cols; j++) {
            if (skipMissing && isMissing(A[i][j])) continue;
            s += A[i][j];
        }
    return s;
}

} // namespace

void TransposeSqMatrix(int n, double** A, double** B) { TransposeSquare(n, A, B); }
void TransposeSqMatrix(int n, int** A, int** B) { TransposeSquare(n, A, B); }

double MatrixTrace(int n, const double* const* A)
{
    double s = 0;
    for (int i = 0; i < n; i++) s += A[i][i];
    return s;
}

int MatrixSum(int rows1, int cols1, int rows2, int cols2, const double* const* A,
              const double* const* B, double** C, int k)
{
    if (rows1 != rows2 || cols1 != cols2) return 1;
    for (int i = 0; i < rows1; i++)
        for (int j = 0; j < cols1; j++) C[i][j] = A[i][j] + k * B[i][j];
    return 0;
}

double VectorProd(int n, const double* x, const double* y)
{
    double s = 0;
    for (int i = 0; i < n; i++) s += x[i] * y[i];
    return s;
}

double VectorProdMV(int n, const double* x, const double* y)
{
    double s = 0;
    for (int i = 0; i < n; i++)
        if (!isMissing(x[i]) && !isMissing(y[i])) s += x[i] * y[i];
    return s;
}

int VectorOuterProd(int m, int n, const double* a, const double* b, double** C)
{
    for (int i = 0; i < m; i++)
        for (int j = 0; j < n; j++) C[i][j] = a[i] * b[j];
    return 1;
}

int ScalarMatrixProd(int rows, int cols, double s, const double* const* A, double** B)
{
    for (int i = 0; i < rows; i++)
        for (int j = 0; j < cols; j++) B[i][j] = isMissing(A[i][j]) ? missingValue : s * A[i][j];
    return 0;
}

int MatrixProd(int m, int n, int n2, int p, const double* const* A, const double* const* B, double** C)
{
    return PlainProduct(m, n, n2, p, A, B, C, nullptr, 0.0, UnitWeight{});
}

int MatrixProdMV(int m, int n, int n2, int p, const double* const* A, const double* const* B, double** C)
{
    return PlainProduct(m, n, n2, p, A, B, C, nullptr, missingValue, UnitWeight{});
}

int MatrixProdSelect(int m, int n, int n2, int p, const double* const* A, const double* const* B,
                     double** C, const int* selection)
{
    return PlainProduct(m, n, n2, p, A, B, C, selection, 0.0, UnitWeight{});
}

int MatrixProdSelectMV(int m, int n, int n2, int p, const double* const* A, const double* const* B,
                       double** C, const int* selection)
{
    return MatrixProdSelect(m, n, n2, p, A, B, C, selection);
}

int MatrixProdSelectMV_Weight(int m, int n, int n2, int p, const double* const* A,
                              const double* const* B, double** C, const int* selection,
                              const int* weight)
{
    return PlainProduct(m, n, n2, p, A, B, C, selection, 0.0, InnerWeight{weight});
}

int MatrixProdSelectMV_Adjust_Weight(int m, int n, int n2, int p, const double* const* A,
                                     const double* const* B, double** C, const int* selection,
                                     const int* weight)
{
    return AdjustedProduct(m, n, n2, p, A, B, C, selection, InnerWeight{weight});
}

int MatrixProdSelectMV_Adjust_Weight(int m, int n, int n2, int p, const double* const* A,
                                     const double* const* B, double** C, const int* selection,
                                     const int* weight, bool both)
{
    return AdjustedProduct(m, n, n2, p, A, B, C, selection, PairWeight{weight, both});
}

int MatrixProdTargetMV(int m, int n, int n2, int p, int t, const double* const* Vold,
                       const double* const* P, const double* const* Vnew, double** C)
{
    if (t >= p || n != n2) return 1;
    // Change of one term P[i][k] V[k][j]; a missing value on either side counts as no term.
    auto update = [&](int i, int k, int j) {
        const double pik = P[i][k];
        if (isMissing(pik)) return;
        const double vo = Vold[k][j];
        const double vn = Vnew[k][j];
        if (!isMissing(vo) && !isMissing(vn))
            C[i][j] += pik * (vn - vo);
        else if (!isMissing(vn))
            C[i][j] += pik * vn;
        else if (!isMissing(vo))
            C[i][j] -= pik * vo;
    };
    for (int i = 0; i < m; i++)
        for (int j = 0; j < p; j++) {
            if (j == t) {
                for (int k = 0; k < n; k++) update(i, k, j);
                continue;
            }
            // Row t and the diagonal entry of column j, in ascending k.
            const int k1 = t < j ? t : j;
            const int k2 = t < j ? j : t;
            if (k1 < n) update(i, k1, j);
            if (k2 < n) update(i, k2, j);
        }
    return 0;
}

int MatrixProdMV_TO_BE_IMPLEMENTED(int m, int n, int n2, int p, const double* const* A,
                                   const double* const* B, double** C)
{
    return MatrixProd(m, n, n2, p, A, B, C);
}

void RowTotals(int rows, int cols, const double* const* A, double* t)
{
    Totals(rows, cols, A, t, true, false);
}
void ColTotals(int rows, int cols, const double* const* A, double* t)
{
    Totals(rows, cols, A, t, false, false);
}
void RowTotalsMV(int rows, int cols, const double* const* A, double* t)
{
    Totals(rows, cols, A, t, true, true);
}
void ColTotalsMV(int rows, int cols, const double* const* A, double* t)
{
    Totals(rows, cols, A, t, false, true);
}
double MatrixTotal(int rows, int cols, const double* const* A) { return Total(rows, cols, A, false); }
double MatrixTotalMV(int rows, int cols, const double* const* A) { return Total(rows, cols, A, true); }

bool MatrixInverse(int n, int m, const double* const* A, double** Ainv)
{
    // 1-based work copies kept per thread: partial correlations invert in every permutation.
    thread_local WorkMatrix aw, bw;
    double** a = aw.zeroed(n + 1, n + 1);
    double** b = bw.zeroed(n + 1, m + 1);
    Convertn_n1(n, n, A, a);
    const bool ok = gaussj_WZ(a, n, b, m) == 1;
    if (ok) Convertn1_n(n, n, a, Ainv);
    return ok;
}
