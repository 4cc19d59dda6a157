/*
 * Decomposes symmetric and rectangular matrices and derives axis statistics from the eigenvalues.
 * Symmetric matrices go through GSL, a threshold Jacobi iteration or the 1-based kernels tred2,
 * tqli and eigsrt, and all three routes deliver descending eigenvalues with eigenvectors in rows.
 * The decompositions that return a bool write their results first and then pass the spectrum to
 * one shared sign check. The work classes keep GSL storage between calls and are refitted by the
 * routine that uses them. Correspondence analysis builds a cross-product matrix and takes the
 * kernel route.
 */
#include "numeric/eigen.h"

#include <gsl/gsl_cdf.h>
#include <gsl/gsl_eigen.h>
#include <gsl/gsl_linalg.h>
#include <gsl/gsl_matrix.h>
#include <gsl/gsl_vector.h>

#include <cmath>
#include <cstdio>
#include <numeric>
#include <utility>
#include <vector>

#include "numeric/arrays.h"
#include "numeric/matrix_algebra.h"
#include "numeric/nr_kernels.h"
#include "numeric/progress.h"

namespace {

// False when some eigenvalue divided by the sum of all of them is below -0.001. Plain floating
// point: a spectrum of zeros gives 0/0 and passes; a zero sum with a negative eigenvalue fails.
bool noClearlyNegativeEigenvalue(int n, const double* lambda)
{
    // Eigenvalues 5, 3, -0.004 pass with a lowest ratio of about -0.0005; 5, 3, -0.01 fail with
    // about -0.00125.
    double sum = 0;
    for (int i = 0; i < n; i++) sum += lambda[i];
    for (int i = 0; i < n; i++)
        if (lambda[i] / sum < -0.001) return false;
    return true;
}

// GSL containers that release themselves.
struct GslMatrix {
    gsl_matrix* m;
    GslMatrix(size_t rows, size_t cols) : m(gsl_matrix_alloc(rows, cols)) {}
    ~GslMatrix() { gsl_matrix_free(m); }
    // A copy would free the same gsl_matrix twice.
    GslMatrix(const GslMatrix&) = delete;
    GslMatrix& operator=(const GslMatrix&) = delete;
};
struct GslVector {
    gsl_vector* v;
    explicit GslVector(size_t n) : v(gsl_vector_alloc(n)) {}
    ~GslVector() { gsl_vector_free(v); }
    GslVector(const GslVector&) = delete;
    GslVector& operator=(const GslVector&) = delete;
};

// One Jacobi rotation annihilating Q[j][i] (j < i), accumulated into R.
void jacobiRotate(int n, double** Q, double** R, int j, int i)
{
    // Q[j][i] must not be 0, or equal diagonal entries would give 0/0 below; Eigen calls this only
    // for entries at or above a positive threshold.
    const double f = Q[j][i];
    const double l = 0.5 * (Q[j][j] - Q[i][i]);
    const double m = l < 0 ? 1.0 : -1.0;
    const double w = m * f / std::sqrt(l * l + f * f);
    // Half-angle formulas: w is the sine of twice the rotation angle, so s and c follow without
    // trigonometric calls and the angle stays within 45 degrees. For diagonal entries 2, 2 and f =
    // 1, w = -1, s = -0.707 and c = 0.707, which gives a new diagonal of 3 and 1 with 0 beside it.
    const double s = w / std::sqrt(2.0 * (1.0 + std::sqrt(1.0 - w * w)));
    const double c = std::sqrt(1.0 - s * s);
    for (int k = 0; k < n; k++) {
        // The 2 x 2 block where i and j meet is set at the end from its old values, so it must
        // stay untouched here.
        if (k == i || k == j) continue;
        const double qki = Q[k][i], qkj = Q[k][j];
        Q[k][i] = Q[i][k] = s * qkj + c * qki;
        Q[k][j] = Q[j][k] = c * qkj - s * qki;
    }
    // Only columns turn here, so column k of R stays paired with Q[k][k] and ends as its
    // eigenvector.
    for (int k = 0; k < n; k++) {
        const double rki = R[k][i], rkj = R[k][j];
        R[k][i] = s * rkj + c * rki;
        R[k][j] = c * rkj - s * rki;
    }
    // Both old diagonal entries are saved because each new one needs the two of them.
    const double g = Q[j][j], h = Q[i][i];
    Q[j][j] = g * c * c + h * s * s - 2.0 * f * s * c;
    Q[i][i] = g * s * s + h * c * c + 2.0 * f * s * c;
    Q[j][i] = Q[i][j] = c * s * (g - h) + f * (c * c - s * s);
}

// Counts passes over all pairs, including those that rotate nothing and only lower the threshold.
constexpr int kMaxJacobiSweeps = 30;

// Householder-QL through the 1-based kernels into V ((n+1) x (n+1)) and lambda (n+1): on return
// lambda[0 .. n-1] holds the eigenvalues descending and row i of V (columns 0 .. n-1) the
// eigenvector of lambda[i].
void householderQL(int n, const double* const* A, double** V, double* lambda)
{
    for (int i = 0; i <= n; i++) lambda[i] = 0;
    if (n <= 0) return;
    for (int i = 0; i < n; i++)
        for (int j = 0; j < n; j++) V[i + 1][j + 1] = A[i][j];
    HandleEventInfoWhere("EigenHouseholderQL");
    std::vector<double> e(n + 1, 0.0);
    // The order is fixed: tred2 leaves the tridiagonal form in lambda and e and its transformation
    // in V, tqli turns these into eigenvalues and eigenvectors, and eigsrt sorts both together.
    tred2(V, n, lambda, e.data());
    tqli(lambda, e.data(), n, V);
    eigsrt(lambda, V, n);
    HandleEventInfoWhere("EigenHouseholderQL");
    // Rising order reads each entry before it is overwritten. lambda[n] keeps a second copy of the
    // smallest eigenvalue, so callers use only the first n.
    for (int i = 0; i < n; i++) lambda[i] = lambda[i + 1];
    // Eigenvectors were the columns 1 .. n: transpose, then shift rows and columns down by one.
    TransposeSqMatrix(n + 1, V, V);
    // The source is one row down and one column right of the target, so going up through the
    // columns never overwrites an entry still to be read.
    for (int i = 1; i <= n; i++)
        for (int k = 0; k < n; k++) V[k][i - 1] = V[k + 1][i];
}

}  // namespace

EigenWork::~EigenWork() { Release(); }

void EigenWork::Release()
{
    if (a) gsl_matrix_free(a);
    if (evec) gsl_matrix_free(evec);
    if (eval) gsl_vector_free(eval);
    if (work) gsl_eigen_symmv_free(work);
    // Cleared pointers make a repeated release harmless and tell Fit that nothing is allocated.
    a = evec = nullptr;
    eval = nullptr;
    work = nullptr;
}

void EigenWork::Fit(int n)
{
    if (n == n_ && a) return;
    Release();
    a = gsl_matrix_alloc(size_t(n), size_t(n));
    evec = gsl_matrix_alloc(size_t(n), size_t(n));
    eval = gsl_vector_alloc(size_t(n));
    work = gsl_eigen_symmv_alloc(size_t(n));
    n_ = n;
}

bool EigenHouseholderQL_GSL_D(int n, const double* const* A, double** V, double* lambda,
                              EigenWork& w)
{
    if (n <= 0) return true;
    w.Fit(n);
    // gsl_eigen_symmv destroys its input, so it works on a copy and A keeps its values.
    for (int i = 0; i < n; i++)
        for (int j = 0; j < n; j++) gsl_matrix_set(w.a, i, j, A[i][j]);
    gsl_eigen_symmv(w.a, w.eval, w.evec, w.work);
    // GSL returns the eigenvalues unordered; this sorts them and moves the eigenvector columns
    // along.
    gsl_eigen_symmv_sort(w.eval, w.evec, GSL_EIGEN_SORT_VAL_DESC);
    for (int i = 0; i < n; i++) {
        lambda[i] = gsl_vector_get(w.eval, i);
        // The swapped indices turn GSL's eigenvector columns into rows of V.
        for (int j = 0; j < n; j++) V[i][j] = gsl_matrix_get(w.evec, j, i);
    }
    return noClearlyNegativeEigenvalue(n, lambda);
}

// Allocates and frees its storage on each call; the overload with EigenWork avoids that in
// repeated use.
bool EigenHouseholderQL_GSL_D(int n, const double* const* A, double** V, double* lambda)
{
    if (n <= 0) return true;
    GslMatrix a(n, n), evec(n, n);
    GslVector eval(n);
    for (int i = 0; i < n; i++)
        for (int j = 0; j < n; j++) gsl_matrix_set(a.m, i, j, A[i][j]);
    gsl_eigen_symmv_workspace* work = gsl_eigen_symmv_alloc(n);
    gsl_eigen_symmv(a.m, eval.v, evec.m, work);
    gsl_eigen_symmv_free(work);
    gsl_eigen_symmv_sort(eval.v, evec.m, GSL_EIGEN_SORT_VAL_DESC);
    for (int i = 0; i < n; i++) {
        lambda[i] = gsl_vector_get(eval.v, i);
        for (int j = 0; j < n; j++) V[i][j] = gsl_matrix_get(evec.m, j, i);
    }
    return noClearlyNegativeEigenvalue(n, lambda);
}

// Sweeps over all pairs below the diagonal, rotating away entries at or above a threshold that
// falls only after a sweep without rotations. It works on copies, and R starts as the identity and
// collects the rotations.
bool Eigen(int n, const double* const* A, double** V, double* lambda)
{
    if (n <= 0) return true;
    double** Q = newMatrix<double>(n, n);
    double** R = newMatrix<double>(n, n);
    double lowerSquares = 0;
    for (int i = 0; i < n; i++) {
        R[i][i] = 1.0;
        for (int j = 0; j < n; j++) {
            Q[i][j] = A[i][j];
            if (j < i) lowerSquares += A[i][j] * A[i][j];
        }
    }
    // This is the root of the sum of squares off the diagonal, each pair counted twice. For n = 2
    // with 3 off the diagonal it is 4.24, so t starts at 2.12 and the loop ends near 2.12e-8. A
    // diagonal matrix gives 0 and skips the loop.
    const double v = std::sqrt(2.0 * lowerSquares);
    const double finalThreshold = v * 1e-8 / n;
    double t = v / n;
    int sweeps = 0;
    char text[64];
    while (t > finalThreshold) {
        // At the cap only a message is sent; the values reached so far are still sorted and
        // returned.
        if (sweeps == kMaxJacobiSweeps) {
            HandleEventInfoWhere("no solution");
            break;
        }
        sweeps++;
        snprintf(text, sizeof text, "Eigenanalysis Iteration: %d", sweeps);
        HandleEventInfoWhere(text);
        bool rotated = false;
        for (int i = 1; i < n; i++)
            for (int j = 0; j < i; j++)
                if (std::fabs(Q[j][i]) >= t) {
                    jacobiRotate(n, Q, R, j, i);
                    rotated = true;
                }
        if (!rotated) t /= n;
    }
    // Bubble sort into descending order; equal eigenvalues keep their order.
    std::vector<double> d(n);
    // Sorting positions along with the values spares moving the columns of R; index[j] names the
    // column that belongs to d[j].
    std::vector<int> index(n);
    for (int i = 0; i < n; i++) d[i] = Q[i][i];
    std::iota(index.begin(), index.end(), 0);
    for (bool exchanged = true; exchanged;) {
        exchanged = false;
        for (int j = 0; j + 1 < n; j++)
            if (d[j + 1] > d[j]) {
                std::swap(d[j], d[j + 1]);
                std::swap(index[j], index[j + 1]);
                exchanged = true;
            }
    }
    for (int j = 0; j < n; j++) {
        lambda[j] = d[j];
        for (int k = 0; k < n; k++) V[j][k] = R[k][index[j]];
    }
    free2D(Q, n);
    free2D(R, n);
    return noClearlyNegativeEigenvalue(n, lambda);
}

double EigenRank(int p, const double* lambda)
{
    double positive = 0;
    for (int i = 0; i < p; i++)
        if (lambda[i] > 0) positive += lambda[i];
    int count = 0;
    // Eigenvalues 5, 3, -1 have shares of 62.5, 37.5 and -12.5 per cent of 8, so the count is 2.
    // With no positive eigenvalue the ratio is NaN or minus infinity, and the count is 0.
    for (int i = 0; i < p; i++)
        if (100.0 * lambda[i] / positive > 1e-5) count++;
    return count;
}

SvdWork::~SvdWork() { Release(); }

void SvdWork::Release()
{
    if (a) gsl_matrix_free(a);
    if (v) gsl_matrix_free(v);
    if (s) gsl_vector_free(s);
    if (work) gsl_vector_free(work);
    a = v = nullptr;
    s = work = nullptr;
}

void SvdWork::Fit(int m, int n)
{
    // Both dimensions must match, since a depends on m and n while the others depend on n alone.
    if (m == m_ && n == n_ && a) return;
    Release();
    a = gsl_matrix_alloc(size_t(m), size_t(n));
    v = gsl_matrix_alloc(size_t(n), size_t(n));
    s = gsl_vector_alloc(size_t(n));
    work = gsl_vector_alloc(size_t(n));
    m_ = m;
    n_ = n;
}

bool SingValueDecomp(int m, int n, const double* const* A, double** U, double* s, double** V,
                     SvdWork& w)
{
    // GSL's routine needs at least as many rows as columns, so a wide matrix has to be transposed
    // by the caller.
    if (m < n || n <= 0) return false;
    HandleEventInfoWhere("SingValueDecomp");
    w.Fit(m, n);
    for (int i = 0; i < m; i++)
        for (int j = 0; j < n; j++) gsl_matrix_set(w.a, i, j, A[i][j]);
    if (gsl_linalg_SV_decomp(w.a, w.v, w.s, w.work) != 0) return false;
    // The decomposition has replaced the copy of A in w.a by the left singular vectors.
    for (int i = 0; i < m; i++)
        for (int j = 0; j < n; j++) U[i][j] = gsl_matrix_get(w.a, i, j);
    for (int j = 0; j < n; j++) {
        s[j] = gsl_vector_get(w.s, j);
        for (int k = 0; k < n; k++) V[j][k] = gsl_matrix_get(w.v, j, k);
    }
    return noClearlyNegativeEigenvalue(n, s);
}

bool SingValueDecomp(int m, int n, const double* const* A, double** U, double* s, double** V)
{
    SvdWork work;
    return SingValueDecomp(m, n, A, U, s, V, work);
}

// For p = 3 the expectations are 0.611, 0.278 and 0.111, which add up to 1; axis 2 is (1/2 + 1/3)
// / 3.
double BrokenStick(int k, int p)
{
    double sum = 0;
    for (int i = k; i <= p; i++) sum += 1.0 / i;
    return sum / p;
}

// Compares the log of the mean with the mean of the logs over the last q eigenvalues: equal ones
// give 0, unequal ones a larger value. Eigenvalues 4, 2, 1 with k = 2 and n = 20 give 17.17 * (2
// ln 1.5 - ln 2), about 2.02.
double Bartlett_u(int /*unused*/, int k, const double* lambda, int n, int p)
{
    const int q = p - k + 1;
    double sum = 0, sumLog = 0;
    for (int i = k - 1; i < p; i++) {
        if (lambda[i] > 0) {
            sum += lambda[i];
            sumLog += std::log(lambda[i]);
        } else {
            // The logarithm is undefined here, so 1e-10 stands in for the eigenvalue.
            sum += lambda[i] + 1e-10;
            sumLog += std::log(1e-10);
        }
    }
    const double mean = sum / q;
    const double logMean = mean > 0 ? std::log(mean) : 0.0;
    return (n - (2.0 * p + 11.0) / 6.0) * (q * logMean - sumLog);
}

double Bartlett_uProb(int unused, int k, const double* lambda, int n, int p)
{
    // One of p - k and p - k + 3 is even, so the halving is exact; p = 3 and k = 2 give 2 degrees
    // of freedom.
    const int df = ((p - k) * (p - k + 3)) / 2;
    return gsl_cdf_chisq_Q(Bartlett_u(unused, k, lambda, n, p), df);
}

// Eigenvalues 4 and 3 give 4 / 5 = 0.8 for the first axis; the last axis gives 1 when its
// eigenvalue is positive.
double RVDIM(int p, int k, const double* lambda)
{
    double squares = 0;
    for (int i = k - 1; i < p; i++) squares += lambda[i] * lambda[i];
    return lambda[k - 1] / std::sqrt(squares);
}

double PseudoF_eig(int p, int k, const double* lambda)
{
    // The sum is empty for the last axis, so a positive eigenvalue there gives infinity.
    double later = 0;
    for (int i = k; i < p; i++) later += lambda[i];
    return lambda[k - 1] / later;
}

bool EigenHouseholderQL(int n, const double* const* A, double** V, double* lambda)
{
    householderQL(n, A, V, lambda);
    return noClearlyNegativeEigenvalue(n, lambda);
}

// Eigenvalues 6, 5, -1 sum to 10 and give 0.1. The eigenvectors are computed only because the
// kernels need the matrix, and are dropped at once.
double EigenHouseholderQL_NegEigen(int n, const double* const* A)
{
    double** V = newMatrix<double>(n + 1, n + 1);
    std::vector<double> lambda(n + 1);
    householderQL(n, A, V, lambda.data());
    free2D(V, n + 1);
    double sum = 0;
    for (int i = 0; i < n; i++) sum += lambda[i];
    double negative = 0;
    for (int i = 0; i < n; i++) {
        const double ratio = lambda[i] / sum;
        if (ratio < -0.001) negative -= ratio;
    }
    return negative;
}

void AOC(int r, int c, const double* const* X, double* lambda, double* chi, double** rowScores, double** colScores)
{
    std::vector<double> rowTotal(r, 0.0), colTotal(c, 0.0);
    double N = 0;
    for (int i = 0; i < r; i++)
        for (int j = 0; j < c; j++) {
            rowTotal[i] += X[i][j];
            colTotal[j] += X[i][j];
            N += X[i][j];
        }
    // Chi-square contributions with the trivial solution removed, and their cross products.
    double** S = newMatrix<double>(r, c);
    for (int i = 0; i < r; i++)
        for (int j = 0; j < c; j++) {
            // Row and column totals must be positive, as they become divisors. In the table 8, 2 /
            // 2, 8 the first cell gives 8/10 - 10/20 = 0.3; the squares of all four cells sum to
            // 0.36, and times N = 20 that is the chi-square 7.2.
            const double e = std::sqrt(rowTotal[i] * colTotal[j]);
            S[i][j] = X[i][j] / e - e / N;
        }
    double** B = newMatrix<double>(r, r);
    for (int a = 0; a < r; a++)
        for (int b = 0; b < r; b++) {
            double sum = 0;
            for (int j = 0; j < c; j++) sum += S[a][j] * S[b][j];
            B[a][b] = sum;
        }
    double** V = newMatrix<double>(r + 1, r + 1);
    EigenHouseholderQL(r, B, V, lambda);
    // The scaling gives each axis a mean square of 1 when rows are weighted by their totals. These
    // scores must be complete before the column scores, which are averages of them.
    for (int a = 0; a < r; a++)
        for (int i = 0; i < r; i++) rowScores[a][i] = V[a][i] * std::sqrt(N / rowTotal[i]);
    // Transition formula. An axis without a positive eigenvalue has no column scores. The
    // removed trivial solution leaves an eigenvalue that is zero only up to the kernels'
    // single-precision convergence test (about 1e-7 of the largest); it counts as none, as it
    // would otherwise divide by the root of a rounding error.
    const double zeroEigenvalue = r > 0 ? 1e-6 * std::fabs(lambda[0]) : 0.0;
    for (int a = 0; a < r; a++)
        for (int j = 0; j < c; j++) {
            if (lambda[a] <= zeroEigenvalue) {
                colScores[a][j] = 0;
                continue;
            }
            double sum = 0;
            for (int k = 0; k < r; k++) sum += rowScores[a][k] * X[k][j];
            colScores[a][j] = sum / (colTotal[j] * std::sqrt(lambda[a]));
        }
    for (int a = 0; a < r; a++) chi[a] = lambda[a] * N;
    free2D(V, r + 1);
    free2D(B, r);
    free2D(S, r);
}
