#include "numeric/standardization.h"
#include "numeric/group_counting.h"
#include "numeric/missing_value.h"
#include "numeric/statistics.h"
#include "numeric/work_arrays.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

namespace {

// A divisor of 0 is replaced by 1, so that a line of zeros stays zeros.
double NonZero(double divisor) { return divisor != 0 ? divisor : 1; }

// The lines of a matrix are its rows or its columns; the row and column twins of a routine
// share one body written over lines, with `at` reaching element pos of a line.
enum class Along { rows, cols };

template <Along D>
struct Lines {
    int rows, cols;
    int count() const { return D == Along::rows ? rows : cols; }
    int length() const { return D == Along::rows ? cols : rows; }
    template <class M>
    static auto& at(M A, int line, int pos)
    {
        if constexpr (D == Along::rows)
            return A[line][pos];
        else
            return A[pos][line];
    }
};

// Sum and count of the values of a line that are not -999 (or of all its entries).
struct LineSum {
    double sum = 0;
    int count = 0;
    double mean() const { return sum / count; }
};

template <Along D>
LineSum SumOfValues(Lines<D> L, const double* const* A, int line)
{
    LineSum s;
    for (int p = 0; p < L.length(); p++) {
        const double x = L.at(A, line, p);
        if (x != missingValue) {
            s.sum += x;
            s.count++;
        }
    }
    return s;
}

template <Along D>
LineSum SumOfAll(Lines<D> L, const double* const* A, int line)
{
    LineSum s;
    for (int p = 0; p < L.length(); p++) s.sum += L.at(A, line, p);
    s.count = L.length();
    return s;
}

// Σ(x − mean)² over the values of a line.
template <Along D>
double SumOfSquaredDeviations(Lines<D> L, const double* const* A, int line, double mean)
{
    double ss = 0;
    for (int p = 0; p < L.length(); p++) {
        const double x = L.at(A, line, p);
        if (x != missingValue) ss += (x - mean) * (x - mean);
    }
    return ss;
}

// Writes f(x) for every entry of a line (missing values counted as numbers).
template <Along D, class F>
void WriteAll(Lines<D> L, const double* const* A, double** B, int line, F f)
{
    for (int p = 0; p < L.length(); p++) L.at(B, line, p) = f(L.at(A, line, p));
}

// Writes f(x) for the values of a line; missing entries stay -999 in the result (kept).
template <Along D, class F>
void WriteValuesKeep(Lines<D> L, const double* const* A, double** B, int line, F f)
{
    for (int p = 0; p < L.length(); p++) {
        const double x = L.at(A, line, p);
        L.at(B, line, p) = x != missingValue ? f(x) : missingValue;
    }
}

// Writes f(x) for the values of a line; the result is not written at missing entries.
template <Along D, class F>
void WriteValuesOnly(Lines<D> L, const double* const* A, double** B, int line, F f)
{
    for (int p = 0; p < L.length(); p++) {
        const double x = L.at(A, line, p);
        if (x != missingValue) L.at(B, line, p) = f(x);
    }
}

template <Along D>
int Center(Lines<D> L, const double* const* A, double** B)
{
    for (int l = 0; l < L.count(); l++) {
        const double mean = SumOfAll(L, A, l).mean();
        WriteAll(L, A, B, l, [mean](double x) { return x - mean; });
    }
    return 1;
}

template <Along D>
int CenterMV(Lines<D> L, const double* const* A, double** B)
{
    for (int l = 0; l < L.count(); l++) {
        const double mean = SumOfValues(L, A, l).mean();
        WriteValuesKeep(L, A, B, l, [mean](double x) { return x - mean; });
    }
    return 1;
}

// root(k − 1) is the divisor of a line with k values; a single value gives 0, not 0/0.
template <Along D, class Root>
int CenterCovMV(Lines<D> L, const double* const* A, double** B, Root root)
{
    for (int l = 0; l < L.count(); l++) {
        const LineSum s = SumOfValues(L, A, l);
        const double mean = s.mean();
        if (s.count == 1)
            WriteValuesKeep(L, A, B, l, [](double) { return 0.0; });
        else {
            const double divisor = root(s.count - 1);
            WriteValuesKeep(L, A, B, l, [=](double x) { return (x - mean) / divisor; });
        }
    }
    return 1;
}

template <Along D>
int Normalize(Lines<D> L, const double* const* A, double** B)
{
    for (int l = 0; l < L.count(); l++) {
        double ss = 0;
        for (int p = 0; p < L.length(); p++) ss += L.at(A, l, p) * L.at(A, l, p);
        const double norm = NonZero(std::sqrt(ss));
        WriteAll(L, A, B, l, [norm](double x) { return x / norm; });
    }
    return 1;
}

template <Along D>
int NormalizeMV(Lines<D> L, const double* const* A, double** B)
{
    for (int l = 0; l < L.count(); l++) {
        const double norm = NonZero(std::sqrt(SumOfSquaredDeviations(L, A, l, 0.0)));
        WriteValuesKeep(L, A, B, l, [norm](double x) { return x / norm; });
    }
    return 1;
}

// z-scores over the values with the full line length N in the divisor √(SS / N) (0: 1).
// With flags, flagAt(pos) = 1 where the absolute z-score exceeds limit, else 0; a missing
// entry is never flagged.
template <Along D, class FlagAt>
void ZScoresOfLine(Lines<D> L, const double* const* A, double** B, int line, bool flag,
                   double limit, FlagAt flagAt)
{
    const double mean = SumOfValues(L, A, line).mean();
    const double ss = SumOfSquaredDeviations(L, A, line, mean);
    const double divisor = NonZero(std::sqrt(ss / L.length()));
    WriteValuesKeep(L, A, B, line, [=](double x) { return (x - mean) / divisor; });
    if (flag)
        for (int p = 0; p < L.length(); p++) {
            const double z = L.at(B, line, p);
            flagAt(p) = z != missingValue && std::fabs(z) > limit ? 1 : 0;
        }
}

template <Along D>
int ZGiven(Lines<D> L, const double* mean, const double* sd, const double* const* A, double** B)
{
    for (int l = 0; l < L.count(); l++) {
        const double m = mean[l], s = sd[l];
        WriteValuesOnly(L, A, B, l, [=](double x) { return (x - m) / s; });
    }
    return L.count();
}

template <Along D>
int UnitSum(Lines<D> L, const double* const* A, double** B)
{
    for (int l = 0; l < L.count(); l++) {
        const double total = NonZero(SumOfAll(L, A, l).sum);
        WriteAll(L, A, B, l, [total](double x) { return x / total; });
    }
    return 1;
}

template <Along D>
int UnitSumMV(Lines<D> L, const double* const* A, double** B)
{
    for (int l = 0; l < L.count(); l++) {
        const double total = NonZero(SumOfValues(L, A, l).sum);
        WriteValuesKeep(L, A, B, l, [total](double x) { return x / total; });
    }
    return 1;
}

template <Along D>
int HellingerMV(Lines<D> L, const double* const* A, double** B)
{
    for (int l = 0; l < L.count(); l++) {
        const double total = NonZero(SumOfValues(L, A, l).sum);
        WriteValuesKeep(L, A, B, l, [total](double x) { return std::sqrt(x / total); });
    }
    return 1;
}

// Largest and smallest value of a line (-DBL_MAX and DBL_MAX when it has none).
template <Along D>
void ExtremesOfValues(Lines<D> L, const double* const* A, int line, double* lo, double* hi)
{
    *lo = DBL_MAX;
    *hi = -DBL_MAX;
    for (int p = 0; p < L.length(); p++) {
        const double x = L.at(A, line, p);
        if (x == missingValue) continue;
        if (x < *lo) *lo = x;
        if (x > *hi) *hi = x;
    }
}

// A copy of X in a work matrix that the calling thread keeps: the permutation tests compute
// these covariances and correlations in every iteration. Valid until the next call.
double** WorkCopy(int rows, int cols, const double* const* X)
{
    thread_local WorkMatrix work;
    double** W = work.rows(rows, cols);
    for (int i = 0; i < rows; i++) std::copy(X[i], X[i] + cols, W[i]);
    return W;
}

} // namespace

// ---- Centring ----

int CenterRows(int rows, int cols, const double* const* A, double** B)
{
    return Center(Lines<Along::rows>{rows, cols}, A, B);
}

int CenterCols(int rows, int cols, const double* const* A, double** B)
{
    return Center(Lines<Along::cols>{rows, cols}, A, B);
}

int CenterRowsMV(int rows, int cols, const double* const* A, double** B)
{
    return CenterMV(Lines<Along::rows>{rows, cols}, A, B);
}

int CenterColsMV(int rows, int cols, const double* const* A, double** B)
{
    return CenterMV(Lines<Along::cols>{rows, cols}, A, B);
}

// The row form divides by a double-precision root.
int CenterRowsCovMV(int rows, int cols, const double* const* A, double** B)
{
    return CenterCovMV(Lines<Along::rows>{rows, cols}, A, B, [](int d) { return std::sqrt(double(d)); });
}

// The column form takes the root in single precision.
int CenterColsCovMV(int rows, int cols, const double* const* A, double** B)
{
    return CenterCovMV(Lines<Along::cols>{rows, cols}, A, B,
                       [](int d) { return double(sqrtf(float(d))); });
}

double CenterVector(int n, const double* x, double* y)
{
    const double mean = Mean(n, x);
    for (int i = 0; i < n; i++) y[i] = x[i] - mean;
    return mean;
}

int DeviationsGroupMeansMV(int rows, int cols, const double* const* X, double** Y,
                           const int* groups)
{
    // Groups are numbered by the position of their label in the ascending distinct list, so
    // any integer labels work.
    int nGroups = 0;
    std::vector<int> distinct(rows > 0 ? rows : 1);
    CountGroupsNew(rows, groups, &nGroups, distinct.data());
    std::vector<int> groupOf(rows);
    for (int i = 0; i < rows; i++)
        groupOf[i] = int(std::lower_bound(distinct.begin(), distinct.begin() + nGroups, groups[i]) -
                         distinct.begin());
    std::vector<double> sum(nGroups), mean(nGroups);
    std::vector<int> count(nGroups);
    for (int j = 0; j < cols; j++) {
        std::fill(sum.begin(), sum.end(), 0.0);
        std::fill(count.begin(), count.end(), 0);
        for (int i = 0; i < rows; i++)
            if (X[i][j] != missingValue) {
                sum[groupOf[i]] += X[i][j];
                count[groupOf[i]]++;
            }
        for (int g = 0; g < nGroups; g++)
            if (count[g] > 0) mean[g] = sum[g] / count[g];
        for (int i = 0; i < rows; i++)
            Y[i][j] = X[i][j] != missingValue ? X[i][j] - mean[groupOf[i]] : missingValue;
    }
    return 1;
}

int DataPartitionQualQuant(int rows, int cols, const double* const* A, double** B, int type)
{
    for (int i = 0; i < rows; i++) {
        double sum = 0;
        int k = 0;
        for (int j = 0; j < cols; j++)
            if (A[i][j] > 0) {
                sum += A[i][j];
                k++;
            }
        const double m = k > 0 ? sum / k : 0;
        for (int j = 0; j < cols; j++) {
            if (!(A[i][j] > 0))
                B[i][j] = 0;
            else if (type == 1)
                B[i][j] = A[i][j] - m;
            else if (type == 2)
                B[i][j] = m;
        }
    }
    return 1;
}

// ---- Unit length and z-scores ----

int NormalizeRows(int rows, int cols, const double* const* A, double** B)
{
    return Normalize(Lines<Along::rows>{rows, cols}, A, B);
}

int NormalizeMatrixRows(int rows, int cols, const double* const* A, double** B)
{
    return NormalizeRows(rows, cols, A, B);
}

int NormalizeCols(int rows, int cols, const double* const* A, double** B)
{
    return Normalize(Lines<Along::cols>{rows, cols}, A, B);
}

int NormalizeRowsMV(int rows, int cols, const double* const* A, double** B)
{
    return NormalizeMV(Lines<Along::rows>{rows, cols}, A, B);
}

int NormalizeColsMV(int rows, int cols, const double* const* A, double** B)
{
    return NormalizeMV(Lines<Along::cols>{rows, cols}, A, B);
}

int NormalizeColsSelectedRowsMV(int rows, int cols, const double* const* A, double** B,
                                const int* sel)
{
    for (int j = 0; j < cols; j++) {
        double ss = 0;
        for (int i = 0; i < rows; i++)
            if (sel[i] == 1 && A[i][j] != missingValue) ss += A[i][j] * A[i][j];
        const double norm = NonZero(std::sqrt(ss));
        for (int i = 0; i < rows; i++)
            B[i][j] = sel[i] == 1 && A[i][j] != missingValue ? A[i][j] / norm : missingValue;
    }
    return 1;
}

int NormalizeVector(int n, const double* x, double* y)
{
    double ss = 0;
    for (int i = 0; i < n; i++)
        if (x[i] != missingValue) ss += x[i] * x[i];
    const double norm = NonZero(std::sqrt(ss));
    for (int i = 0; i < n; i++)
        if (x[i] != missingValue) y[i] = x[i] / norm;
    return 1;
}

int ZStandardizationRowsMV(int rows, int cols, const double* const* A, double** B, bool flag,
                           double limit, int** flags)
{
    const Lines<Along::rows> L{rows, cols};
    for (int i = 0; i < rows; i++)
        ZScoresOfLine(L, A, B, i, flag, limit, [=](int j) -> int& { return flags[i][j]; });
    return 1;
}

int ZStandardizationColsMV(int rows, int cols, const double* const* A, double** B)
{
    const Lines<Along::cols> L{rows, cols};
    int unused = 0;
    for (int j = 0; j < cols; j++)
        ZScoresOfLine(L, A, B, j, false, 0, [&unused](int) -> int& { return unused; });
    return 1;
}

int ZStandardizationVectorMV(int n, const double* x, double* z, bool flag, double limit, int* flags)
{
    // The vector is the single row of a 1 × n matrix.
    const Lines<Along::rows> L{1, n};
    ZScoresOfLine(L, &x, &z, 0, flag, limit, [flags](int i) -> int& { return flags[i]; });
    return 1;
}

int ZStandardizationRowsMV(int rows, int cols, const double* mean, const double* sd,
                           const double* const* A, double** B)
{
    return ZGiven(Lines<Along::rows>{rows, cols}, mean, sd, A, B);
}

int ZStandardizationColsMV(int rows, int cols, const double* mean, const double* sd,
                           const double* const* A, double** B)
{
    return ZGiven(Lines<Along::cols>{rows, cols}, mean, sd, A, B);
}

int CorrAdj(int rows, int cols, double** B, const double* const* A)
{
    const Lines<Along::cols> L{rows, cols};
    for (int j = 0; j < cols; j++) {
        const double mean = SumOfValues(L, A, j).mean();
        const double norm = NonZero(std::sqrt(SumOfSquaredDeviations(L, A, j, mean)));
        WriteValuesOnly(L, A, B, j, [=](double x) { return double(float((x - mean) / norm)); });
    }
    return 1;
}

// ---- Relative scalings ----

int UnitSumRowsAdj(int rows, int cols, double** B, const double* const* A)
{
    return UnitSum(Lines<Along::rows>{rows, cols}, A, B);
}

int UnitSumColsAdj(int rows, int cols, double** B, const double* const* A)
{
    return UnitSum(Lines<Along::cols>{rows, cols}, A, B);
}

int UnitSumRowsAdjMV(int rows, int cols, double** B, const double* const* A)
{
    return UnitSumMV(Lines<Along::rows>{rows, cols}, A, B);
}

int UnitSumColsAdjMV(int rows, int cols, double** B, const double* const* A)
{
    return UnitSumMV(Lines<Along::cols>{rows, cols}, A, B);
}

int UnitSumVectorAdjMV(int n, const double* x, double* y)
{
    UnitSumMV(Lines<Along::rows>{1, n}, &x, &y);
    return n;
}

int HellingerRowsAdjMV(int rows, int cols, double** B, const double* const* A)
{
    return HellingerMV(Lines<Along::rows>{rows, cols}, A, B);
}

int HellingerColsAdjMV(int rows, int cols, double** B, const double* const* A)
{
    return HellingerMV(Lines<Along::cols>{rows, cols}, A, B);
}

int MaxAdjMV(int n, const double* x, double* y)
{
    double largest = FLT_MIN; // 1.1754943508222875e-38
    for (int i = 0; i < n; i++)
        if (x[i] != missingValue && x[i] > largest) largest = x[i];
    for (int i = 0; i < n; i++) y[i] = x[i] != missingValue ? x[i] / largest : missingValue;
    return n;
}

// The row form divides by the range without subtracting the minimum.
int RangeRowsAdjMV(int rows, int cols, const double* const* A, double** B)
{
    const Lines<Along::rows> L{rows, cols};
    for (int i = 0; i < rows; i++) {
        double lo, hi;
        ExtremesOfValues(L, A, i, &lo, &hi);
        const double range = NonZero(hi - lo);
        WriteValuesKeep(L, A, B, i, [range](double x) { return x / range; });
    }
    return 1;
}

// The column form subtracts the minimum before dividing by the range.
int RangeColsAdjMV(int rows, int cols, const double* const* A, double** B)
{
    const Lines<Along::cols> L{rows, cols};
    for (int j = 0; j < cols; j++) {
        double lo, hi;
        ExtremesOfValues(L, A, j, &lo, &hi);
        const double range = NonZero(hi - lo);
        WriteValuesKeep(L, A, B, j, [=](double x) { return (x - lo) / range; });
    }
    return 1;
}

int DeviationsExpectationsMV(int rows, int cols, const double* const* A, double** B)
{
    std::vector<double> r(rows, 0.0), c(cols, 0.0);
    double total = 0;
    for (int i = 0; i < rows; i++)
        for (int j = 0; j < cols; j++)
            if (A[i][j] != missingValue) {
                r[i] += A[i][j];
                c[j] += A[i][j];
                total += A[i][j];
            }
    for (int i = 0; i < rows; i++)
        for (int j = 0; j < cols; j++) {
            const double x = A[i][j];
            if (x == missingValue)
                B[i][j] = missingValue;
            else if (r[i] > 0 && c[j] > 0)
                B[i][j] = (x * total - r[i] * c[j]) / (std::sqrt(r[i] * c[j]) * total);
            else
                B[i][j] = x;
        }
    return 1;
}

// ---- Correlations and covariances between rows ----

double CenteredCrossProduct2Vec(int n, const double* x, const double* y)
{
    const double mx = Mean(n, x), my = Mean(n, y);
    double s = 0;
    for (int i = 0; i < n; i++) s += (x[i] - mx) * (y[i] - my);
    return s;
}

double Correlation2Vec(int n, const double* x, const double* y)
{
    // Both vectors centred around their plain means and scaled to unit length (-999 counted
    // as a number, a zero length taken as 1), then multiplied over the pairs in which neither
    // scaled value is -999: the steps CenterRows, NormalizeRows and CrossProductMV take on the
    // two vectors as the rows of one matrix, without forming that matrix.
    const double mx = Mean(n, x), my = Mean(n, y);
    double ssx = 0, ssy = 0;
    for (int i = 0; i < n; i++) {
        ssx += (x[i] - mx) * (x[i] - mx);
        ssy += (y[i] - my) * (y[i] - my);
    }
    const double nx = NonZero(std::sqrt(ssx)), ny = NonZero(std::sqrt(ssy));
    double r = 0;
    for (int i = 0; i < n; i++) {
        const double a = (x[i] - mx) / nx, b = (y[i] - my) / ny;
        if (a != missingValue && b != missingValue) r += a * b;
    }
    return r;
}

int CovarianceMV(int rows, int cols, const double* const* X, double** C)
{
    if (!HoldsMissing(rows, cols, X)) {
        double** W = WorkCopy(rows, cols, X);
        CenterRowsCovMV(rows, cols, W, W);
        CrossProductMV(rows, cols, W, C);
        return 1;
    }
    for (int i = 0; i < rows; i++)
        for (int j = i; j < rows; j++) C[i][j] = C[j][i] = Covariance2VecMV(cols, X[i], X[j]);
    return 1;
}

int CorrelationMV(int rows, int cols, const double* const* X, double** R)
{
    if (!HoldsMissing(rows, cols, X)) {
        double** W = WorkCopy(rows, cols, X);
        CenterRowsMV(rows, cols, W, W);
        NormalizeRowsMV(rows, cols, W, W);
        CrossProductMV(rows, cols, W, R);
        return 1;
    }
    for (int i = 0; i < rows; i++)
        for (int j = i; j < rows; j++) R[i][j] = Correlation2VecMV(cols, X[i], X[j]);
    return 1;
}

int CorrelationPartition(int n1, int n2, int p, const double* const* X, double** R)
{
    double** Y = WorkCopy(n1 + n2, p, X);
    CenterRowsMV(n1 + n2, p, Y, Y);
    NormalizeRowsMV(n1 + n2, p, Y, Y);
    for (int j = 0; j < n2; j++)
        for (int i = 0; i < n1; i++) R[j][i] = CrossProduct2VecMV(p, Y[i], Y[n1 + j]);
    return 1;
}
