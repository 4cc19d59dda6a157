/*
 * Numerical kernels on arrays that are mostly indexed from 1: offset allocation, sorting with a
 * companion or an index, ranking, linear solving and inversion, and the symmetric eigenproblem.
 * Eigenvalues take three calls in order: tred2 reduces the matrix to tridiagonal form, tqli turns
 * its d, e and a into eigenvalues and eigenvectors, and eigsrt puts them in descending order.
 * Convertn_n1 and Convertn1_n carry 0-based matrices into and out of this indexing, while choldc
 * works on 0-based arrays directly. Singular or unsuitable matrices are reported to the caller or
 * on a stream, but failed allocations and missing convergence end the process through nrerror.
 */
#include "numeric/nr_kernels.h"

#include "numeric/helpers.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <utility>

namespace {

// Returns a zeroed vector valid for v[nl..nh] by shifting the block's address, so v[nl] is
// block[1]. For nl = 1 and nh = 5, six elements are allocated, the shift is 0 and block[0] stays
// unused.
template <class T>
T* AllocVector(long nl, long nh, const char* failure)
{
    const long count = nh - nl + 2;
    T* block = static_cast<T*>(std::calloc(count > 0 ? static_cast<size_t>(count) : 1, sizeof(T)));
    if (block == nullptr) nrerror(failure);
    return block + 1 - nl;
}

// Undoes the shift of AllocVector, so nl must be the lower bound used for the allocation.
template <class T>
void FreeVector(T* v, long nl)
{
    std::free(v + nl - 1);
}

// Builds a row-pointer table and one contiguous data block, both shifted to the requested lower
// bounds. For rows 1..3 and columns 1..4 there are 13 values: m[1] is block, m[2] is block + 4,
// and m[3][4] is block[12]. At least one row is required, because m[nrl] is set unconditionally.
template <class T>
T** AllocMatrix(long nrl, long nrh, long ncl, long nch)
{
    const long nrow = nrh - nrl + 1;
    const long ncol = nch - ncl + 1;
    T** m = static_cast<T**>(std::calloc(static_cast<size_t>(nrow + 1), sizeof(T*)));
    if (m == nullptr) nrerror("allocation failure 1 in matrix()");
    m = m + 1 - nrl;
    T* block = static_cast<T*>(std::calloc(static_cast<size_t>(nrow * ncol + 1), sizeof(T)));
    if (block == nullptr) nrerror("allocation failure 2 in matrix()");
    m[nrl] = block + 1 - ncl;
    for (long i = nrl + 1; i <= nrh; i++) m[i] = m[i - 1] + ncol;
    return m;
}

// The data block is located through m[nrl], so it must go before the pointer table, and that entry
// must still hold the pointer set by AllocMatrix. Exchanging rows by swapping pointers would break
// this.
template <class T>
void FreeMatrix(T** m, long nrl, long ncl)
{
    std::free(m[nrl] + ncl - 1);
    std::free(m + nrl - 1);
}

// The quicksort of the classic kernels on positions 1..n, seen through key(i) (the value at
// position i) and swap(i, j) (exchange two positions together with their companions): the
// partitioning element is the median of the first, middle and last elements, subarrays of at
// most 7 elements are sorted by straight insertion, and the larger subarray is pushed on a
// 50-entry stack while the smaller is done first. The order of equal keys is the one this
// procedure leaves, which the rank routines rely on.
template <class Key, class Swap>
void Quicksort(int n, Key key, Swap swap, const char* stackFailure)
{
    constexpr int kInsertion = 7;
    constexpr int kStack = 50;
    int stack[kStack + 1];
    int top = 0;
    int lo = 1;
    int hi = n;
    for (;;) {
        // Also ends the trivial cases: n of 0 or 1 runs no insertion step and returns at the empty
        // stack.
        if (hi - lo < kInsertion) {
            for (int j = lo + 1; j <= hi; j++) {
                // Copied before the shifting, because the swaps move the element away from
                // position j.
                const auto value = key(j);
                // Shift the element down past every larger one before it.
                for (int i = j - 1; i >= lo && !(key(i) <= value); i--) swap(i, i + 1);
            }
            if (top == 0) return;
            // The upper bound was stored on top, so it is popped first.
            hi = stack[top--];
            lo = stack[top--];
            continue;
        }
        swap((lo + hi) >> 1, lo + 1);
        // These three exchanges leave key(lo) <= key(lo + 1) <= key(hi). The end values then act
        // as sentinels, which is why the scans below need no bounds checks.
        if (key(lo) > key(hi)) swap(lo, hi);
        if (key(lo + 1) > key(hi)) swap(lo + 1, hi);
        if (key(lo) > key(lo + 1)) swap(lo, lo + 1);
        // The pivot stays at lo + 1 during the partition: the scans never reach it.
        const auto pivot = key(lo + 1);
        int i = lo + 1;
        int j = hi;
        for (;;) {
            // Both scans stop on keys equal to the pivot, so long runs of ties are still split
            // near the middle. The upward scan ends at hi at the latest, the downward one at lo +
            // 1.
            do i++;
            while (key(i) < pivot);
            do j--;
            while (key(j) > pivot);
            if (j < i) break;
            swap(i, j);
        }
        // Position j is the pivot's final place, leaving lo..j-1 and i..hi to be sorted.
        swap(lo + 1, j);
        top += 2;
        if (top > kStack) nrerror(stackFailure);
        // Continuing with the smaller part at least halves the working range for each postponed
        // one, which keeps the stack shallow: its 50 entries hold 25 pending ranges.
        if (hi - i + 1 >= j - lo) {
            stack[top] = hi;
            stack[top - 1] = i;
            hi = j - 1;
        } else {
            stack[top] = j - 1;
            stack[top - 1] = lo;
            lo = i;
        }
    }
}

template <class A, class B>
void SortWithCompanion(int n, A* arr, B* brr)
{
    Quicksort(
        n, [arr](int i) { return arr[i]; },
        [arr, brr](int i, int j) {
            std::swap(arr[i], arr[j]);
            std::swap(brr[i], brr[j]);
        },
        "NSTACK too small in sort2.");
}

// Sorts only the index: arr is read through indx and stays unchanged, and arr[indx[1]] ends up the
// smallest. For arr = 30, 10, 20 the result is indx = 2, 3, 1.
template <class A>
void Index(int n, const A* arr, int* indx)
{
    for (int j = 1; j <= n; j++) indx[j] = j;
    Quicksort(
        n, [arr, indx](int i) { return arr[indx[i]]; },
        [indx](int i, int j) { std::swap(indx[i], indx[j]); }, "NSTACK too small in indexx.");
}

// Gauss-Jordan elimination with full pivoting. A column chosen twice, or a pivot that is zero
// or not finite, means a singular matrix: with `report` the message is printed and the
// elimination goes on (its results then hold infinities or NaNs); without it the step is
// finished and 0 returned.
int GaussJordan(double** a, int n, double** b, int m, bool report)
{
    int* indxc = nr::ivector(1, n);
    int* indxr = nr::ivector(1, n);
    int* ipiv = nr::ivector(1, n);
    auto release = [&]() {
        nr::free_ivector(ipiv, 1);
        nr::free_ivector(indxr, 1);
        nr::free_ivector(indxc, 1);
    };
    // ipiv[k] becomes 1 once column k has supplied a pivot. One array serves rows and columns
    // alike, since each pivot is moved onto the diagonal.
    for (int j = 1; j <= n; j++) ipiv[j] = 0;
    for (int i = 1; i <= n; i++) {
        bool singular = false;
        int irow = 0;
        int icol = 0;
        double big = -1.0;
        for (int j = 1; j <= n; j++) {
            if (ipiv[j] == 1) continue;
            for (int k = 1; k <= n; k++) {
                if (ipiv[k] == 0) {
                    const double v = std::fabs(a[j][k]);
                    // A NaN is taken only as the first candidate, to be replaced by any number.
                    if (irow == 0 || (!std::isnan(v) && v >= big)) {
                        big = std::isnan(v) ? -1.0 : v;
                        irow = j;
                        icol = k;
                    }
                } else if (ipiv[k] > 1) {
                    if (report) std::fputs("gaussj: Singular Matrix-1", stderr);
                    singular = true;
                }
            }
        }
        ++ipiv[icol];
        // Brings the pivot to row icol. The right-hand sides follow, so their solutions come out
        // in the right order without later correction.
        if (irow != icol) {
            for (int l = 1; l <= n; l++) std::swap(a[irow][l], a[icol][l]);
            for (int l = 1; l <= m; l++) std::swap(b[irow][l], b[icol][l]);
        }
        indxr[i] = irow;
        indxc[i] = icol;
        const double pivot = a[icol][icol];
        if (pivot == 0.0 || !std::isfinite(pivot)) {
            if (report) std::fputs("gaussj: Singular Matrix-2", stderr);
            singular = true;
        }
        const double pivinv = 1.0 / pivot;
        // The inverse is built in place: the identity's column replaces the eliminated one. For a
        // 1 x 1 matrix holding 4, the entry is set to 1 and then scaled by 0.25, which is the
        // inverse.
        a[icol][icol] = 1.0;
        for (int l = 1; l <= n; l++) a[icol][l] *= pivinv;
        for (int l = 1; l <= m; l++) b[icol][l] *= pivinv;
        for (int ll = 1; ll <= n; ll++) {
            if (ll == icol) continue;
            // Saved before the entry is cleared, because the whole row update below depends on it.
            const double factor = a[ll][icol];
            a[ll][icol] = 0.0;
            for (int l = 1; l <= n; l++) a[ll][l] -= a[icol][l] * factor;
            for (int l = 1; l <= m; l++) b[ll][l] -= b[icol][l] * factor;
        }
        // By now a and b are partly eliminated, so a caller receiving 0 must not use either of
        // them.
        if (singular && !report) {
            release();
            return 0;
        }
    }
    // Undo the column exchanges implied by the row exchanges, last first.
    for (int l = n; l >= 1; l--) {
        // Exchanging rows of a matrix exchanges columns of its inverse. For rows (0, 2) and (4,
        // 0), the pivot 4 swaps the rows, elimination leaves the diagonal 0.25, 0.5, and swapping
        // the columns back gives rows (0, 0.25) and (0.5, 0).
        if (indxr[l] == indxc[l]) continue;
        for (int k = 1; k <= n; k++) std::swap(a[k][indxr[l]], a[k][indxc[l]]);
    }
    release();
    return 1;
}

} // namespace

namespace nr {

float* vector(long nl, long nh) { return AllocVector<float>(nl, nh, "allocation failure in vector()"); }
int* ivector(long nl, long nh) { return AllocVector<int>(nl, nh, "allocation failure in ivector()"); }
uint32_t* lvector(long nl, long nh)
{
    return AllocVector<uint32_t>(nl, nh, "allocation failure in lvector()");
}
char* cvector(long nl, long nh) { return AllocVector<char>(nl, nh, "allocation failure in cvector()"); }
double* dvector(long nl, long nh)
{
    return AllocVector<double>(nl, nh, "allocation failure in dvector()");
}
// In the free functions only the lower bounds matter, since they alone determine where a block
// starts; the upper bounds are ignored.
void free_vector(float* v, long nl, long) { FreeVector(v, nl); }
void free_ivector(int* v, long nl, long) { FreeVector(v, nl); }
void free_lvector(uint32_t* v, long nl, long) { FreeVector(v, nl); }
void free_cvector(char* v, long nl, long) { FreeVector(v, nl); }
void free_dvector(double* v, long nl, long) { FreeVector(v, nl); }

double** dmatrix(long nrl, long nrh, long ncl, long nch) { return AllocMatrix<double>(nrl, nrh, ncl, nch); }
int** imatrix(long nrl, long nrh, long ncl, long nch) { return AllocMatrix<int>(nrl, nrh, ncl, nch); }
void free_matrix(float** m, long nrl, long, long ncl) { FreeMatrix(m, nrl, ncl); }
void free_dmatrix(double** m, long nrl, long, long ncl) { FreeMatrix(m, nrl, ncl); }
void free_imatrix(int** m, long nrl, long, long ncl) { FreeMatrix(m, nrl, ncl); }
// Frees the row-pointer table alone and leaves the data its rows point to untouched. The cast
// makes the offset count in pointers.
void free_submatrix(void* m, long nrl) { std::free(static_cast<char**>(m) + nrl - 1); }

} // namespace nr

// Does not return, so callers use their pointers after a failed check without another branch.
void nrerror(const char* message)
{
    std::fprintf(stderr, "%s\n", message);
    std::fputs("Sorry, you have to quit and restart the program.\n", stderr);
    std::exit(1);
}

// B needs rows + 1 by cols + 1 entries; its row 0 and column 0 are not written.
void Convertn_n1(int rows, int cols, const double* const* A, double** B)
{
    for (int i = 0; i < rows; i++)
        for (int j = 0; j < cols; j++) B[i + 1][j + 1] = A[i][j];
}

void Convertn1_n(int rows, int cols, const double* const* A, double** B)
{
    for (int i = 0; i < rows; i++)
        for (int j = 0; j < cols; j++) B[i][j] = A[i + 1][j + 1];
}

// Computes sqrt(a*a + b*b) by factoring out the larger magnitude, so that no square of a large
// value is formed. For 3 and 4 the ratio is 0.75, the root of 1.5625 is 1.25, and the result is 5.
double pythag(double a, double b)
{
    const double absa = std::fabs(a);
    const double absb = std::fabs(b);
    constexpr double kFloatMax = std::numeric_limits<float>::max();
    if (absa > kFloatMax || absb > kFloatMax) {
        // Beyond single precision the ratio is formed in double, so nothing overflows.
        if (absa > absb) return absa * std::sqrt(1.0 + (absb / absa) * (absb / absa));
        if (absb == 0.0) return 0.0;
        return absb * std::sqrt(1.0 + (absa / absb) * (absa / absb));
    }
    // Operands and ratio are rounded to single precision here, so the result carries about seven
    // digits, and magnitudes below the float range become 0.
    const float fa = static_cast<float>(absa);
    const float fb = static_cast<float>(absb);
    if (fa > fb) {
        const float ratio = fb / fa;
        const float square = ratio * ratio;
        return fa * std::sqrt(1.0 + square);
    }
    if (fb == 0.0f) return 0.0;
    const float ratio = fa / fb;
    const float square = ratio * ratio;
    return fb * std::sqrt(1.0 + square);
}

// Householder reduction of a symmetric matrix, reading only its diagonal and lower triangle. On
// return d holds the diagonal, e[2..n] the subdiagonal with e[1] = 0, and a is overwritten by the
// orthogonal transformation that tqli takes as z.
void tred2(double** a, int n, double* d, double* e)
{
    for (int i = n; i >= 2; i--) {
        const int l = i - 1;
        double h = 0.0;
        if (l > 1) {
            double scale = 0.0;
            // Dividing the row by this sum keeps the squares in h from overflowing or
            // underflowing.
            for (int k = 1; k <= l; k++) scale += std::fabs(a[i][k]);
            if (scale == 0.0) {
                e[i] = a[i][l]; // nothing to annihilate
            } else {
                for (int k = 1; k <= l; k++) {
                    a[i][k] /= scale;
                    h += a[i][k] * a[i][k];
                }
                double f = a[i][l];
                // g takes the sign opposite to f, so f - g adds magnitudes and cannot cancel. For
                // the row part (3, 4) the scale is 7, g is -5/7, and e[i] becomes -5, the negated
                // length of that row part.
                double g = f >= 0.0 ? -std::sqrt(h) : std::sqrt(h);
                e[i] = scale * g;
                h -= f * g;
                a[i][l] = f - g; // row i now holds the Householder vector u
                f = 0.0;
                for (int j = 1; j <= l; j++) {
                    a[j][i] = a[i][j] / h; // u / H kept in column i for the accumulation
                    g = 0.0;
                    for (int k = 1; k <= j; k++) g += a[j][k] * a[i][k];
                    // Entries right of the diagonal are read from their mirror in column j,
                    // because only the lower triangle is kept up to date.
                    for (int k = j + 1; k <= l; k++) g += a[k][j] * a[i][k];
                    e[j] = g / h; // p = A u / H, in the unused part of e
                    f += e[j] * a[i][j];
                }
                const double hh = f / (h + h);
                for (int j = 1; j <= l; j++) {
                    f = a[i][j];
                    g = e[j] - hh * f; // q = p - K u
                    // Stored before the update of row j, which needs e[1..j] already converted to
                    // q.
                    e[j] = g;
                    for (int k = 1; k <= j; k++) a[j][k] -= f * e[k] + g * a[i][k];
                }
            }
        } else {
            e[i] = a[i][l];
        }
        // d temporarily keeps H; a zero tells the accumulation below that this row had no
        // transformation.
        d[i] = h;
    }
    d[1] = 0.0;
    e[1] = 0.0;
    // Accumulate the transformations into a.
    for (int i = 1; i <= n; i++) {
        const int l = i - 1;
        if (d[i] != 0.0) {
            for (int j = 1; j <= l; j++) {
                double g = 0.0;
                for (int k = 1; k <= l; k++) g += a[i][k] * a[k][j];
                for (int k = 1; k <= l; k++) a[k][j] -= g * a[k][i];
            }
        }
        // The tridiagonal's diagonal must be read before the entry is overwritten. Row and column
        // i then become those of the identity, ready for the next transformation.
        d[i] = a[i][i];
        a[i][i] = 1.0;
        for (int j = 1; j <= l; j++) {
            a[j][i] = 0.0;
            a[i][j] = 0.0;
        }
    }
}

// QL iteration with implicit shifts on the tridiagonal matrix from tred2. d ends as the unsorted
// eigenvalues, column k of z as the eigenvector for d[k], and e is destroyed. Passing the identity
// as z gives the eigenvectors of the tridiagonal matrix itself.
void tqli(double* d, double* e, int n, double** z)
{
    // After this shift e[i] couples d[i] and d[i + 1].
    for (int i = 2; i <= n; i++) e[i - 1] = e[i];
    if (n >= 1) e[n] = 0.0;
    for (int l = 1; l <= n; l++) {
        int iterations = 0;
        int m;
        do {
            // Look for a negligible off-diagonal element to split the matrix.
            for (m = l; m <= n - 1; m++) {
                const double dd = std::fabs(d[m]) + std::fabs(d[m + 1]);
                if (AlmostEqual2sComplement(std::fabs(e[m]) + dd, dd, 1)) break;
            }
            if (m == l) break;
            // Thirty sweeps are allowed for each l; needing another ends the program.
            if (iterations++ == 30) nrerror("Too many iterations in tqli");
            // Shift from the trailing 2 x 2 block.
            double g = (d[l + 1] - d[l]) / (2.0 * e[l]);
            double r = pythag(g, 1.0);
            // Giving r the sign of g keeps the denominator at a magnitude of at least about 1, so
            // the shift never divides by a cancelled sum.
            g = d[m] - d[l] + e[l] / (g + (g >= 0.0 ? std::fabs(r) : -std::fabs(r)));
            double s = 1.0;
            double c = 1.0;
            double p = 0.0;
            int i;
            for (i = m - 1; i >= l; i--) {
                // A plane rotation, then a Givens rotation to restore the tridiagonal form.
                double f = s * e[i];
                const double b = c * e[i];
                r = pythag(f, g);
                e[i + 1] = r;
                if (r == 0.0) {
                    // Recover from underflow.
                    d[i + 1] -= p;
                    e[m] = 0.0;
                    break;
                }
                s = f / r;
                c = g / r;
                g = d[i + 1] - p;
                r = (d[i] - g) * s + 2.0 * c * b;
                p = s * r;
                d[i + 1] = g + p;
                g = c * r - b;
                for (int k = 1; k <= n; k++) {
                    f = z[k][i + 1];
                    z[k][i + 1] = s * z[k][i] + c * f;
                    z[k][i] = c * z[k][i] - s * f;
                }
            }
            // Reached after the underflow exit. In a do-while loop, continue goes to the
            // condition, and m != l still holds, so the search for a split starts again for the
            // same l.
            if (r == 0.0 && i >= l) continue;
            d[l] -= p;
            e[l] = g;
            e[m] = 0.0;
        } while (m != l);
    }
}

// Selection sort into descending order that moves the columns of v along with d, keeping each
// eigenvector with its eigenvalue. For d = 1, 3, 2 the steps give 3, 1, 2 and then 3, 2, 1.
void eigsrt(double* d, double** v, int n)
{
    for (int i = 1; i < n; i++) {
        int best = i;
        double largest = d[i];
        for (int j = i + 1; j <= n; j++)
            if (d[j] >= largest) { // ties go to the later index
                largest = d[j];
                best = j;
            }
        if (best == i) continue;
        d[best] = d[i];
        d[i] = largest;
        for (int row = 1; row <= n; row++) std::swap(v[row][i], v[row][best]);
    }
}

// The status is dropped, so a singular matrix shows only in the message and in non-finite results.
void gaussj(double** a, int n, double** b, int m) { GaussJordan(a, n, b, m, true); }

// Silent variant returning 1 or 0; MatrixInverse checks it before copying the result out.
int gaussj_WZ(double** a, int n, double** b, int m) { return GaussJordan(a, n, b, m, false); }

// Cholesky factorization A = L L^T of a 0-based matrix, read from the upper triangle. L goes below
// the diagonal of a and its diagonal into p, so the original diagonal and upper triangle survive.
// For rows (4, 2) and (2, 5): p[0] = 2, a[1][0] = 1 and p[1] = sqrt(5 - 1) = 2.
int choldc(double** a, int n, double* p)
{
    for (int i = 0; i < n; i++)
        for (int j = i; j < n; j++) {
            double sum = a[i][j];
            for (int k = i - 1; k >= 0; k--) sum -= a[i][k] * a[j][k];
            if (j == i) {
                // The matrix is not positive definite. Columns of L before i have already been
                // written when 0 is returned.
                if (sum <= 0.0) {
                    std::fputs("\ncholdc failed", stdout);
                    return 0;
                }
                p[i] = std::sqrt(sum);
            } else {
                a[j][i] = sum / p[i];
            }
        }
    return 1;
}

void sort2(int n, double* arr, double* brr) { SortWithCompanion(n, arr, brr); }
void sort2(int n, double* arr, int* brr) { SortWithCompanion(n, arr, brr); }
void sort2(int n, int* arr, int* brr) { SortWithCompanion(n, arr, brr); }
void sort2(int n, int* arr, double* brr) { SortWithCompanion(n, arr, brr); }

void indexx(int n, const double* arr, int* indx) { Index(n, arr, indx); }
void indexx(int n, const int* arr, int* indx) { Index(n, arr, indx); }

// Replaces the ascending values w[1..n] by their ranks, giving ties their mean rank, and sums t^3
// - t over tie groups of size t into s. The input must be sorted, since only neighbours are
// compared. For 5, 7, 7, 9 the ranks are 1, 2.5, 2.5, 4 and s is 6.
void crank(int n, double* w, double* s)
{
    *s = 0.0;
    int j = 1;
    while (j < n) {
        if (w[j + 1] != w[j]) {
            w[j] = j;
            ++j;
            continue;
        }
        int jt = j + 1;
        while (jt <= n && w[jt] == w[j]) jt++;
        // The run covers positions j to jt - 1, so this is the mean of its first and last rank.
        const double rank = 0.5 * (j + jt - 1);
        for (int ji = j; ji <= jt - 1; ji++) w[ji] = rank;
        const double t = jt - j;
        *s += t * t * t - t;
        j = jt;
    }
    // Holds only when the last value is not part of a tie; a run reaching the end leaves j at n +
    // 1.
    if (j == n) w[n] = n;
}
