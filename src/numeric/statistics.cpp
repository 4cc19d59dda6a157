/*
 * Computes one-pass statistics, cross products, covariances and correlations over caller-owned
 * arrays, keeping no results between calls. The Pearson variants differ only in how a position is
 * read or selected; small accessors feed one shared template, and another template supplies the
 * squared deviations behind the variances. The matrix correlations instead take a finished
 * cross-product or covariance matrix, so that matrix has to be built first. Many pairwise routines
 * fill only the upper triangle, and some leave entries untouched, so the caller must prepare the
 * result array.
 */
#include "numeric/statistics.h"

#include "numeric/matrix_algebra.h"

#include <gsl/gsl_sort.h>
#include <gsl/gsl_statistics_double.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// Pearson correlation over the positions 0..n-1 where use(i) holds and neither x(i) nor y(i)
// is missing: r = Σ ((x − m_x)/s_x)((y − m_y)/s_y), s = √Σ(v − m)², all over those pairs.
template <class Use, class X, class Y>
double PearsonOverPairs(int n, Use use, X x, Y y)
{
    // Missing values are dropped pair by pair: a position missing in y is also left out of the
    // mean and length of x. All three passes must use this same test, or the deviations would no
    // longer sum to zero.
    auto pair = [&](int i) { return use(i) && x(i) != missingValue && y(i) != missingValue; };
    int k = 0;
    double sx = 0, sy = 0;
    for (int i = 0; i < n; i++)
        if (pair(i)) {
            sx += x(i);
            sy += y(i);
            k++;
        }
    // Without a single pair the means are 0/0, but no later pass uses them and the result is 0.
    // With exactly one pair both lengths are 0 and the result is not a number.
    const double mx = sx / k, my = sy / k;
    double ssx = 0, ssy = 0;
    for (int i = 0; i < n; i++)
        if (pair(i)) {
            ssx += (x(i) - mx) * (x(i) - mx);
            ssy += (y(i) - my) * (y(i) - my);
        }
    const double dx = std::sqrt(ssx), dy = std::sqrt(ssy);
    double r = 0;
    for (int i = 0; i < n; i++)
        if (pair(i)) r += ((x(i) - mx) / dx) * ((y(i) - my) / dy);
    return r;
}

// The filter for callers without a selection, so that only missing values exclude a position.
constexpr auto everyPosition = [](int) { return true; };

// Σ(v − mean)² over the values of v(0..n-1) that are not missing, and their count.
template <class V>
double SumOfSquaresDevOver(int n, V v, int* count)
{
    int k = 0;
    double s = 0;
    for (int i = 0; i < n; i++)
        if (v(i) != missingValue) {
            s += v(i);
            k++;
        }
    // When every value is missing the mean is not a number, yet the second pass adds nothing: the
    // sum returned is 0 and the count 0.
    const double mean = s / k;
    double ss = 0;
    for (int i = 0; i < n; i++)
        if (v(i) != missingValue) ss += (v(i) - mean) * (v(i) - mean);
    *count = k;
    return ss;
}

// Squares each value in the element type and adds in double: a float vector is squared in
// single precision.
template <class T>
double SumOfSquaresOf(int n, const T* v)
{
    double s = 0;
    for (int i = 0; i < n; i++)
        if (v[i] != missingValue) {
            // Storing the square in T forces the rounding to the element type before it is widened
            // for the sum.
            const T sq = v[i] * v[i];
            s += sq;
        }
    return s;
}

} // namespace

bool HoldsMissing(int rows, int cols, const double* const* X)
{
    for (int i = 0; i < rows; i++)
        for (int k = 0; k < cols; k++)
            if (X[i][k] == missingValue) return true;
    return false;
}

// ---- Vector and matrix statistics ----

double Mean(int n, const double* v)
{
    double s = 0;
    for (int i = 0; i < n; i++) s += v[i];
    return s / n;
}

int MeanVectorCols(int rows, int cols, const double* const* A, double* m)
{
    // m serves as the accumulator while the matrix is read row by row, so it must be cleared first
    // and must not overlap A.
    for (int j = 0; j < cols; j++) m[j] = 0;
    for (int i = 0; i < rows; i++)
        for (int j = 0; j < cols; j++) m[j] += A[i][j];
    for (int j = 0; j < cols; j++) m[j] /= rows;
    return 1;
}

int MeanVectorRows(int rows, int cols, const double* const* A, double* m)
{
    for (int i = 0; i < rows; i++) m[i] = Mean(cols, A[i]);
    return 1;
}

double Median(int n, const double* v, const int* mask)
{
    // Excluded entries are replaced by the largest double, so they sort to the end and the
    // median is taken over the first k (kept) entries. The copy is kept per thread: the Beals
    // tests take two medians in every permutation.
    thread_local std::vector<double> work;
    // Sorting happens in this copy, so the order of v is preserved for the caller.
    work.assign(v, v + n);
    int k = 0;
    for (int i = 0; i < n; i++) {
        if (v[i] == missingValue || (mask && mask[i] != 1))
            work[i] = DBL_MAX;
        else
            k++;
    }
    if (k == 0) return 0;
    // For v = {4, -999, 1, 7} the sorted copy is 1, 4, 7, DBL_MAX with k = 3, giving 4. An even k
    // averages the two middle values.
    gsl_sort(work.data(), 1, n);
    return gsl_stats_median_from_sorted_data(work.data(), 1, k);
}

double SumOfSquares(int n, const double* v) { return SumOfSquaresOf(n, v); }
double SumOfSquares(int n, const float* v) { return SumOfSquaresOf(n, v); }

double SumOfSquaresDev(int n, const double* v)
{
    int k;
    return SumOfSquaresDevOver(n, [v](int i) { return v[i]; }, &k);
}

double Variance(int n, const double* v)
{
    int k;
    const double ss = SumOfSquaresDevOver(n, [v](int i) { return v[i]; }, &k);
    // A single value gives 0/0, which is not a number; the matrix variances add these results up,
    // so one such row or column spoils the whole total.
    return ss / (k - 1);
}

double MatrixVarianceRows(int rows, int cols, const double* const* A)
{
    double total = 0;
    for (int i = 0; i < rows; i++) total += Variance(cols, A[i]);
    return total;
}

double MatrixVarianceCols(int rows, int cols, const double* const* A)
{
    double total = 0;
    for (int j = 0; j < cols; j++) {
        int k;
        // The accessor walks down column j in place, so no column has to be copied.
        const double ss = SumOfSquaresDevOver(rows, [A, j](int i) { return A[i][j]; }, &k);
        total += ss / (k - 1);
    }
    return total;
}

double MeanStDev(int n, const double* v, double* mean, double* sd)
{
    const double m = Mean(n, v);
    double ss = 0;
    for (int i = 0; i < n; i++) ss += (v[i] - m) * (v[i] - m);
    *mean = m;
    *sd = std::sqrt(ss / (n - 1));
    return *sd;
}

double Moment(int n, const double* v, double power)
{
    const double m = Mean(n, v);
    double s = 0;
    // Odd powers keep the sign of the deviation. A fractional power of a negative deviation is not
    // a number. Power 2 divides by n, so it is smaller than the sample variance.
    for (int i = 0; i < n; i++) s += std::pow(v[i] - m, power);
    return s / n;
}

double Range(int n, const double* v)
{
    // The two starting values are not symmetric: {3, 8} gives 8 - 3 = 5, while {-5, -2} gives 0 -
    // (-5) = 5.
    double largest = 0, smallest = DBL_MAX;
    for (int i = 0; i < n; i++) {
        if (v[i] > largest) largest = v[i];
        if (v[i] < smallest) smallest = v[i];
    }
    return largest - smallest;
}

double MatrixMax(int rows, int cols, const double* const* A)
{
    double largest = 0;
    for (int i = 0; i < rows; i++)
        for (int j = 0; j < cols; j++)
            if (A[i][j] > largest) largest = A[i][j];
    return largest;
}

int MatrixUnitMaxTransf(int rows, int cols, const double* const* A, double** B)
{
    // The maximum is complete before the first write, so B may be the same matrix as A.
    const double largest = MatrixMax(rows, cols, A);
    if (!(largest > 0)) return 0;
    for (int i = 0; i < rows; i++)
        for (int j = 0; j < cols; j++) B[i][j] = A[i][j] / largest;
    return rows * cols;
}

double MatrixUnitMaxTransf3D(int n1, int n2, int n3, const double* const* const* A, double*** B,
                             double outerMax)
{
    double divisor = 0;
    for (int i = 0; i < n1; i++)
        for (int j = 0; j < n2; j++)
            for (int k = 0; k < n3; k++)
                if (A[i][j][k] > divisor) divisor = A[i][j][k];
    // outerMax can only raise the divisor: with a largest entry of 4, an outerMax of 10 divides by
    // 10, and an outerMax of 3 leaves 4. Arrays whose maxima do not exceed a common outerMax
    // therefore end up on one scale.
    if (outerMax > 0 && outerMax > divisor) divisor = outerMax;
    for (int i = 0; i < n1; i++)
        for (int j = 0; j < n2; j++)
            for (int k = 0; k < n3; k++)
                B[i][j][k] = divisor > 0 ? A[i][j][k] / divisor : A[i][j][k];
    return divisor;
}

namespace {

// Divides every value of A by √total, leaving A unchanged when the total is 0.
void DivideValuesByRoot(int rows, int cols, double** A, double total)
{
    if (total == 0) return;
    const double root = std::sqrt(total);
    for (int i = 0; i < rows; i++)
        for (int j = 0; j < cols; j++)
            if (A[i][j] != missingValue) A[i][j] /= root;
}

} // namespace

int GowerStandardizationRows(int rows, int cols, double** A)
{
    // A single column would give a divisor of 0, so 1 is used. The divisor depends on the matrix
    // width, not on how many values a row really holds. After the scaling, the same total computed
    // again is 1, apart from rounding.
    const double divisor = cols - 1 != 0 ? cols - 1 : 1;
    double total = 0;
    for (int i = 0; i < rows; i++) total += SumOfSquares(cols, A[i]) / divisor;
    DivideValuesByRoot(rows, cols, A, total);
    return 1;
}

int GowerStandardizationCols(int rows, int cols, double** A)
{
    const double divisor = rows - 1 != 0 ? rows - 1 : 1;
    // Column sums are gathered row by row. Added together they cover the same squares as the row
    // form, so the two standardizations differ only in dividing by rows - 1 instead of cols - 1.
    std::vector<double> ss(cols, 0.0);
    for (int i = 0; i < rows; i++)
        for (int j = 0; j < cols; j++)
            if (A[i][j] != missingValue) ss[j] += A[i][j] * A[i][j];
    double total = 0;
    for (int j = 0; j < cols; j++) total += ss[j] / divisor;
    DivideValuesByRoot(rows, cols, A, total);
    return 1;
}

// ---- Cross products ----

// The same sums as the vector products of the matrix algebra.
double CrossProduct2Vec(int n, const double* x, const double* y) { return VectorProd(n, x, y); }
double CrossProduct2VecMV(int n, const double* x, const double* y) { return VectorProdMV(n, x, y); }

int CrossProductMV(int rows, int cols, const double* const* X, double** C)
{
    // One scan decides for the whole matrix: a single -999 anywhere sends every pair through the
    // pairwise form.
    const bool missing = HoldsMissing(rows, cols, X);
    for (int i = 0; i < rows; i++)
        for (int j = i; j < rows; j++)
            C[i][j] = missing ? CrossProduct2VecMV(cols, X[i], X[j]) : CrossProduct2Vec(cols, X[i], X[j]);
    UpperToLowerMatrix(rows, C);
    return 1;
}

int CrossProductMVSelect(int n, int p, const double* const* X, double** C, const int* sel)
{
    // Only the column index j is checked against sel. With n = 3 and sel = {0, 1, 0}, C[0][1] and
    // C[1][1] are written, although row 0 is not selected.
    for (int i = 0; i < n; i++)
        for (int j = i; j < n; j++)
            if (sel[j] != 0) C[i][j] = CrossProduct2VecMV(p, X[i], X[j]);
    return 1;
}

int CrossProductMVPartial(int n, int p, const double* const* X, double*** P)
{
    // Where a factor is missing, P keeps what the caller put there. CrossProductMVSum adds up
    // everything but -999, so those entries must already hold -999 or 0 before the sums are taken.
    for (int i = 0; i < n; i++)
        for (int j = i; j < n; j++)
            for (int k = 0; k < p; k++)
                if (X[i][k] != missingValue && X[j][k] != missingValue) P[i][j][k] = X[i][k] * X[j][k];
    return 1;
}

int CrossProductMVSum(int n, int p, const double* const* const* P, double** C, const int* sel)
{
    for (int i = 0; i < n; i++)
        for (int j = i; j < n; j++) {
            // Here sel picks columns k, not rows, so one P can be summed again for different
            // column selections without repeating the multiplications. If nothing is selected,
            // C[i][j] becomes 0.
            double s = 0;
            for (int k = 0; k < p; k++)
                if (sel[k] == 1 && P[i][j][k] != missingValue) s += P[i][j][k];
            C[i][j] = s;
        }
    return 1;
}

int CrossProductNeighbours(int n, int p, const double* const* X, double** C, int lag)
{
    // With n = 5 and lag = 2 this writes C[0][2], C[1][3], C[2][4] and the diagonal entries 0 to
    // 2. CorrelationNeighbours also reads the last lag diagonal entries, which must be filled
    // separately; a call with lag 0 writes the whole diagonal.
    for (int i = 0; i < n - lag; i++) {
        C[i][i + lag] = CrossProduct2Vec(p, X[i], X[i + lag]);
        C[i][i] = CrossProduct2Vec(p, X[i], X[i]);
    }
    return n - lag;
}

// ---- Covariance and correlation ----

int Covariance(int rows, int cols, const double* const* X, double** C)
{
    std::vector<double> m(rows);
    MeanVectorRows(rows, cols, X, m.data());
    for (int i = 0; i < rows; i++)
        for (int j = i; j < rows; j++) {
            double s = 0;
            for (int k = 0; k < cols; k++) s += (X[i][k] - m[i]) * (X[j][k] - m[j]);
            C[i][j] = s / (cols - 1);
            C[j][i] = C[i][j];
        }
    return 1;
}

double Covariance2VecMV(int n, const double* x, const double* y)
{
    // For x = {1, -999, 3} and y = {2, 5, 6} the pairs are positions 0 and 2, the means 2 and 4,
    // and the covariance (2 + 2) / 1 = 4. The unpaired 5 does not shift the mean of y.
    auto pair = [x, y](int i) { return x[i] != missingValue && y[i] != missingValue; };
    int k = 0;
    double sx = 0, sy = 0;
    for (int i = 0; i < n; i++)
        if (pair(i)) {
            sx += x[i];
            sy += y[i];
            k++;
        }
    const double mx = sx / k, my = sy / k;
    double s = 0;
    for (int i = 0; i < n; i++)
        if (pair(i)) s += (x[i] - mx) * (y[i] - my);
    return s / (k - 1);
}

double Correlation2VecMV(int n, const double* x, const double* y)
{
    return PearsonOverPairs(n, everyPosition, [x](int i) { return x[i]; }, [y](int i) { return y[i]; });
}

double Correlation2VecMV(int n, const int* x, const int* y)
{
    // Converting to double lets the integer form share the missing-value test and the real-valued
    // arithmetic.
    return PearsonOverPairs(n, everyPosition, [x](int i) { return double(x[i]); },
                            [y](int i) { return double(y[i]); });
}

double Correlation2VecSelectMV(int n, const double* x, const double* y, const int* sel)
{
    return PearsonOverPairs(n, [sel](int i) { return sel[i] == 1; }, [x](int i) { return x[i]; },
                            [y](int i) { return y[i]; });
}

double Correlation2SelectedVecMV(int n, bool isRow1, int index1, const double* const* M1,
                                 bool isRow2, int index2, const double* const* M2)
{
    // The flag decides whether i runs along a row or down a column, so a row of one matrix can be
    // paired with a column of another.
    auto x = [=](int i) { return isRow1 ? M1[index1][i] : M1[i][index1]; };
    auto y = [=](int i) { return isRow2 ? M2[index2][i] : M2[i][index2]; };
    return PearsonOverPairs(n, everyPosition, x, y);
}

double Correlation2Matrices(int rows1, int cols1, int rows2, int cols2, const double* const* A,
                            const double* const* B)
{
    if (rows1 != rows2 || cols1 != cols2) {
        fprintf(stderr, "Matrix dimensions do not match.\n");
        exit(1);
    }
    // Cells are numbered row by row: with 3 columns, c = 4 is row 1, column 1. Both matrices use
    // cols1, which is valid only because the extents were compared first.
    auto a = [=](int c) { return A[c / cols1][c % cols1]; };
    auto b = [=](int c) { return B[c / cols1][c % cols1]; };
    return PearsonOverPairs(rows1 * cols1, everyPosition, a, b);
}

namespace {

// The correlation of entry (i, j) of a cross-product or covariance matrix.
double CorrelationEntry(const double* const* C, int i, int j)
{
    double r = 0;
    // A common divisor such as cols - 1 cancels in this ratio, which is why cross products of
    // centred rows and covariances give the same result: 3 / √(4 · 9) = 0.5. The clamps below
    // absorb rounding just past ±1.
    if (C[i][i] > 0 && C[j][j] > 0) r = C[i][j] / std::sqrt(C[i][i] * C[j][j]);
    if (r > 1) r = 1;
    if (r < -1) r = -1;
    return r;
}

} // namespace

int Correlation(int n, const double* const* C, double** R)
{
    for (int i = 0; i < n; i++)
        for (int j = i + 1; j < n; j++) R[i][j] = CorrelationEntry(C, i, j);
    // The diagonal is set last because the entries above need the diagonal of C; in this order R
    // may be C itself. The lower triangle is not written.
    for (int j = 0; j < n; j++) R[j][j] = 1;
    return 1;
}

int CorrelationNeighbours(int n, const double* const* C, double** R, int lag)
{
    for (int j = 0; j < n - lag; j++) R[j][j + lag] = CorrelationEntry(C, j, j + lag);
    for (int j = 0; j < n; j++) R[j][j] = 1;
    return 1;
}
