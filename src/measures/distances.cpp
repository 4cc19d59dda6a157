#include "measures/distances.h"

#include "numeric/arrays.h"
#include "numeric/matrix_algebra.h"
#include "numeric/missing_value.h"
#include "numeric/progress.h"
#include "numeric/ranks.h"
#include "numeric/standardization.h"
#include "numeric/statistics.h"
#include "numeric/work_arrays.h"
#include "numeric/parallel_work.h"

#include <cfloat>
#include <cmath>
#include <vector>

namespace {

// Sum of squared differences of two rows; Policy decides which variables take part.
struct AllVariables {
    bool operator()(int, double, double) const { return true; }
};
struct PresentVariables {
    bool operator()(int, double a, double b) const { return (a != missingValue) & (b != missingValue); }
};

// A variable left out adds +0, which leaves the sum bitwise as it was: the select keeps the
// loop free of branches.
template <class Use>
double SquaredDifferences(int p, const double* x, const double* y, Use use)
{
    double sum = 0;
    for (int k = 0; k < p; k++) {
        const double d = use(k, x[k], y[k]) ? x[k] - y[k] : 0.0;
        sum += d * d;
    }
    return sum;
}

// Squared distance of rows x and y over the q variables v[0..q-1] (ascending); a variable
// missing in either row is left out when skipMissing.
inline double PairSum(const double* x, const double* y, const int* v, int q, bool skipMissing)
{
    double sum = 0;
    for (int t = 0; t < q; t++) {
        const double a = x[v[t]], b = y[v[t]];
        if (skipMissing && (isMissing(a) || isMissing(b))) continue;
        const double d = a - b;
        sum += d * d;
    }
    return sum;
}

inline double RootOrZero(double sum) { return sum > 0 ? std::sqrt(sum) : 0; }

// Row i of the Euclidean forms: D[i][j] for j > i over the variables v[0..q-1] (ascending),
// leaving out a variable where either value is missing when skipMissing (full[r] says that
// row r holds no missing value). Pairs are taken four at a time: four independent sums, each
// in variable order, so every entry is the plain ordered sum.
void EuclideanRow(int i, int n, const double* const* X, double* di, const int* v, int q,
                  bool skipMissing, const char* full)
{
    const double* xi = X[i];
    int j = i + 1;
    for (; j + 3 < n; j += 4) {
        const double *a = X[j], *b = X[j + 1], *c = X[j + 2], *e = X[j + 3];
        double s0 = 0, s1 = 0, s2 = 0, s3 = 0;
        if (full[i] && full[j] && full[j + 1] && full[j + 2] && full[j + 3]) {
            for (int t = 0; t < q; t++) {
                const int k = v[t];
                const double x = xi[k];
                const double d0 = x - a[k], d1 = x - b[k], d2 = x - c[k], d3 = x - e[k];
                s0 += d0 * d0;
                s1 += d1 * d1;
                s2 += d2 * d2;
                s3 += d3 * d3;
            }
        } else {
            // A left-out variable adds +0, which leaves a sum bitwise as it was.
            for (int t = 0; t < q; t++) {
                const int k = v[t];
                const double x = xi[k];
                const bool ok = !isMissing(x);
                const double d0 = ok && !isMissing(a[k]) ? x - a[k] : 0.0;
                const double d1 = ok && !isMissing(b[k]) ? x - b[k] : 0.0;
                const double d2 = ok && !isMissing(c[k]) ? x - c[k] : 0.0;
                const double d3 = ok && !isMissing(e[k]) ? x - e[k] : 0.0;
                s0 += d0 * d0;
                s1 += d1 * d1;
                s2 += d2 * d2;
                s3 += d3 * d3;
            }
        }
        di[j] = RootOrZero(s0);
        di[j + 1] = RootOrZero(s1);
        di[j + 2] = RootOrZero(s2);
        di[j + 3] = RootOrZero(s3);
    }
    for (; j < n; j++) di[j] = RootOrZero(PairSum(xi, X[j], v, q, skipMissing));
}

constexpr int kTile = 8;

// Copies the upper triangle into the lower one for the rows of tile t (kTile rows), reading
// a few contiguous entries of each row above at a time.
void MirrorTile(int t, int n, double** D)
{
    const int i0 = t * kTile, i1 = i0 + kTile < n ? i0 + kTile : n;
    for (int j = 0; j < i1 - 1; j++) {
        const double* dj = D[j];
        for (int h = (i0 > j + 1 ? i0 : j + 1); h < i1; h++) D[h][j] = dj[h];
    }
}

// The Euclidean forms: diagonal 0, then every row i of a thread's static block forms D[i][j]
// for j > i, so the result does not depend on the number of threads; with mirror, after the
// barrier, the threads copy the finished upper triangle into the lower one (each entry below
// the diagonal written by one thread, only entries above it read).
void EuclideanUpper(int n, const double* const* X, double** D, const std::vector<int>& vars,
                    bool skipMissing, bool mirror)
{
    const int q = static_cast<int>(vars.size());
    const int* v = vars.data();
    // Kept by the calling thread: the permutation tests form these distances every iteration.
    thread_local std::vector<char> complete;
    complete.assign(n, 1);
    if (skipMissing)
        for (int i = 0; i < n; i++)
            for (int t = 0; t < q; t++)
                if (isMissing(X[i][v[t]])) {
                    complete[i] = 0;
                    break;
                }
    const char* full = complete.data();
    for (int i = 0; i < n; i++) D[i][i] = 0;
    const int nTiles = (n + kTile - 1) / kTile;
#pragma omp parallel if (WorthThreads(static_cast<long long>(n) * n * (q > 0 ? q : 1)))
    {
#pragma omp for schedule(static)
        for (int i = 0; i < n; i++) EuclideanRow(i, n, X, D[i], v, q, skipMissing, full);
        if (mirror) {
#pragma omp for schedule(static)
            for (int t = 0; t < nTiles; t++) MirrorTile(t, n, D);
        }
    }
}

// The variables that take part (all p, or those with sel[k] != 0), in a list kept by the
// calling thread.
const std::vector<int>& Variables(int p, const int* sel)
{
    thread_local std::vector<int> v;
    v.clear();
    for (int k = 0; k < p; k++)
        if (sel == nullptr || sel[k] != 0) v.push_back(k);
    return v;
}

// Smallest value of X other than -999, replaced by 0 when positive: Bray-Curtis data are
// shifted by it so that negative data start at 0.
double BrayCurtisShift(int n, int p, const double* const* X)
{
    double a = DBL_MAX;
    for (int i = 0; i < n; i++)
        for (int k = 0; k < p; k++)
            if (!isMissing(X[i][k]) && X[i][k] < a) a = X[i][k];
    return a > 0 ? 0 : a;
}

// Squared chord distance over the positions that use(k, x_k, y_k) admits; a vector whose
// norm there is 0 is scaled by 1 and stays the zero vector.
template <class Use>
double ChordSquared(int n, const double* x, const double* y, Use use)
{
    double sx = 0, sy = 0;
    for (int k = 0; k < n; k++)
        if (use(k, x[k], y[k])) {
            sx += x[k] * x[k];
            sy += y[k] * y[k];
        }
    const double nx = sx > 0 ? std::sqrt(sx) : 1, ny = sy > 0 ? std::sqrt(sy) : 1;
    double sum = 0;
    for (int k = 0; k < n; k++)
        if (use(k, x[k], y[k])) {
            const double d = x[k] / nx - y[k] / ny;
            sum += d * d;
        }
    return sum;
}

} // namespace

void EucliDist(int n, int p, const double* const* X, double** D)
{
    HandleEventInfoWhere("EucliDist");
    EuclideanUpper(n, X, D, Variables(p, nullptr), false, true);
}

void EucliDistMV(int n, int p, const double* const* X, double** D)
{
    HandleEventInfoWhere("EucliDistMV");
    EuclideanUpper(n, X, D, Variables(p, nullptr), true, true);
}

void EucliDistMVSelect(int n, int p, const double* const* X, double** D, const int* sel)
{
    HandleEventInfoWhere("EucliDistMVSelect");
    EuclideanUpper(n, X, D, Variables(p, sel), true, false);
}

void EucliDistMVSelectOne(int n, int /*p*/, const double* const* X, double** D, int var)
{
    HandleEventInfoWhere("EucliDistMVSelectOne");
    const int k = var - 1;
    for (int i = 0; i < n; i++) {
        D[i][i] = 0;
        for (int j = i + 1; j < n; j++) {
            const double a = X[i][k], b = X[j][k];
            D[i][j] = (isMissing(a) || isMissing(b)) ? 0 : std::fabs(a - b);
        }
    }
}

void EucliDistSq(int n, int p, const double* const* X, double** D)
{
    HandleEventInfoWhere("EucliDistSq");
    for (int i = 0; i < n; i++) {
        D[i][i] = 0;
        for (int j = i + 1; j < n; j++) D[i][j] = SquaredDifferences(p, X[i], X[j], AllVariables{});
    }
}

double EucliDistSq2Vec(int n, const double* x, const double* y)
{
    return SquaredDifferences(n, x, y, AllVariables{});
}

double EucliDistSq2VecMV(int n, const double* x, const double* y)
{
    return SquaredDifferences(n, x, y, PresentVariables{});
}

double AbsValFunction2VecD(int n, const double* x, const double* y)
{
    double sum = 0;
    for (int k = 0; k < n; k++) sum += std::fabs(x[k] - y[k]);
    return sum;
}

void AbsValFunction(int n, int p, const double* const* X, double** D)
{
    HandleEventInfoWhere("AbsValFunction");
    for (int i = 0; i < n; i++) {
        D[i][i] = 0;
        for (int j = i + 1; j < n; j++) D[i][j] = AbsValFunction2VecD(p, X[i], X[j]);
    }
}

void AbsValFunctionMV(int n, int p, const double* const* X, double** D)
{
    HandleEventInfoWhere("AbsValFunctionMV");
    for (int i = 0; i < n; i++) {
        D[i][i] = 0;
        for (int j = i + 1; j < n; j++) {
            double sum = 0;
            for (int k = 0; k < p; k++)
                if (!isMissing(X[i][k]) && !isMissing(X[j][k])) sum += std::fabs(X[i][k] - X[j][k]);
            D[i][j] = D[j][i] = sum;
        }
    }
}

void AbsValFunctionMV(int n, const double* v, double** D)
{
    HandleEventInfoWhere("AbsValFunctionMV");
    for (int i = 0; i < n; i++) {
        D[i][i] = 0;
        for (int j = i + 1; j < n; j++)
            D[i][j] = (isMissing(v[i]) || isMissing(v[j])) ? 0 : std::fabs(v[i] - v[j]);
    }
}

void BrayCurtisMV(int n, int p, const double* const* X, double** D)
{
    HandleEventInfoWhere("BrayCurtisMV");
    const double a = BrayCurtisShift(n, p, X);
    for (int i = 0; i < n; i++) {
        D[i][i] = 0;
        for (int j = i + 1; j < n; j++) {
            double num = 0, den = 0;
            for (int k = 0; k < p; k++) {
                const double u = X[i][k], w = X[j][k];
                if (isMissing(u) || isMissing(w)) continue;
                num += std::fabs(u - w);
                den += u - a + w - a;
            }
            // A pair with nothing present gets 0, as a fresh matrix would hold, so that a
            // reused D keeps no value of an earlier call.
            D[i][j] = den > 0 ? num / den : 0;
        }
    }
}

void BrayCurtis_bal_gra_MV(int n, int p, const double* const* X, double** D, bool balanced)
{
    HandleEventInfoWhere("BrayCurtis_bal_gra_MV");
    const double a = BrayCurtisShift(n, p, X);
    for (int i = 0; i < n; i++) {
        D[i][i] = 0;
        for (int j = i + 1; j < n; j++) {
            double A = 0, B = 0, C = 0;
            for (int k = 0; k < p; k++) {
                if (isMissing(X[i][k]) || isMissing(X[j][k])) continue;
                const double u = X[i][k] - a, w = X[j][k] - a;
                const double shared = u < w ? u : w;
                A += shared;
                B += u - shared;
                C += w - shared;
            }
            const double minBC = B < C ? B : C;
            D[i][j] = balanced ? minBC / (A + minBC)
                               : (A / (A + minBC)) * (std::fabs(B - C) / (2 * A + B + C));
        }
    }
}

void CYD(int n, int p, const double* const* X, double** D)
{
    HandleEventInfoWhere("CYD");
    for (int i = 0; i < n; i++) {
        D[i][i] = 0;
        for (int j = i + 1; j < n; j++) {
            double S = 0;
            int N = 0;
            for (int k = 0; k < p; k++) {
                const double a = X[i][k], b = X[j][k];
                S += ((a + b) * std::log10((a + b) / 2) - a * std::log10(b) - b * std::log10(a)) / (a + b);
                if (a >= 1 || b >= 1) N++;
            }
            D[i][j] = S / N;
        }
    }
}

double ChordDistSq2Vec(int n, const double* x, const double* y)
{
    return ChordSquared(n, x, y, AllVariables{});
}

double ChordDistSq2VecMV(int n, const double* x, const double* y)
{
    return ChordSquared(n, x, y, PresentVariables{});
}

void ChordDistMV(int n, int p, const double* const* X, double** D)
{
    HandleEventInfoWhere("ChordDistMV");
    if (!HoldsMissing(n, p, X)) {
        // Complete data: Euclidean distances between the rows scaled to unit length.
        thread_local WorkMatrix unitWork;  // kept by the thread, as the distances above
        double** unit = unitWork.zeroed(n, p);
        NormalizeRowsMV(n, p, X, unit);
        EucliDistMV(n, p, unit, D);
        return;
    }
    for (int i = 0; i < n; i++)
        for (int j = i; j < n; j++) D[i][j] = std::sqrt(ChordDistSq2VecMV(p, X[i], X[j]));
}

void Mahalanobis(int n, int p, const double* const* X, double** D)
{
    HandleEventInfoWhere("Mahalanobis");
    // Covariance matrix of the variables over the objects, and its inverse.
    // Work arrays kept by the calling thread, as the distances above.
    thread_local WorkMatrix xtWork, sWork, sinvWork;
    thread_local std::vector<double> d, t;
    double** Xt = xtWork.zeroed(p, n);
    double** S = sWork.zeroed(p, p);
    double** Sinv = sinvWork.zeroed(p, p);
    TransposeMatrix(n, p, X, Xt);
    CovarianceMV(p, n, Xt, S);
    const bool inverted = MatrixInverse(p, p, S, Sinv);
    d.assign(p, 0.0);
    t.assign(p, 0.0);
    double* dRow[1] = {d.data()};
    double* tRow[1] = {t.data()};
    for (int i = 0; i < n; i++) {
        D[i][i] = 0;
        for (int j = i + 1; j < n; j++) {
            if (!inverted) {
                // No inverse, no distance: marked missing rather than reported as 0.
                D[i][j] = missingValue;
                continue;
            }
            for (int k = 0; k < p; k++)
                d[k] = (isMissing(X[i][k]) || isMissing(X[j][k])) ? 0 : X[i][k] - X[j][k];
            MatrixProdMV(1, p, p, p, dRow, Sinv, tRow);
            D[i][j] = std::sqrt(VectorProdMV(p, t.data(), d.data()));
        }
    }
}

double Spearman2Vec(int n, const double* x, const double* y)
{
    HandleEventInfoWhere("Spearman2Vec");
    // Kept by the calling thread: the permutation tests correlate in every iteration.
    thread_local WorkMatrix valuesWork, ranksWork;
    double** values = valuesWork.zeroed(2, n);
    double** ranks = ranksWork.zeroed(2, n);
    for (int k = 0; k < n; k++) {
        values[0][k] = x[k];
        values[1][k] = y[k];
    }
    RankRowsAdj(2, n, values, ranks);
    const double d2 = EucliDistSq2Vec(n, ranks[0], ranks[1]);
    // n^3 - n is formed in single precision, the quotient in double.
    const float cube = std::pow(static_cast<float>(n), 3.0f) - n;
    return 1 - 6 * d2 / static_cast<double>(cube);
}

double minValue(double a, double b)
{
    return b < a ? b : a;
}
