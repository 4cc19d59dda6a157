#include "numeric/standardization.h"

#include "numeric/arrays.h"
#include "numeric/matrix_fixture.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <vector>

namespace {

constexpr double MV = -999;

void ExpectValues(const std::vector<double>& got, const std::vector<double>& want, const char* what)
{
    ASSERT_EQ(got.size(), want.size()) << what;
    for (size_t i = 0; i < got.size(); i++) {
        if (want[i] == MV || want[i] == 0)
            EXPECT_EQ(got[i], want[i]) << what << " [" << i << "]";
        else
            EXPECT_NEAR(got[i], want[i], 1e-14 * std::fabs(want[i])) << what << " [" << i << "]";
    }
}

// A row routine applied to a 1 × n matrix and its column twin applied to an n × 1 matrix
// must give the same values; the results go to a separate matrix prefilled with 7.
using RoutineSR = int (*)(int, int, const double* const*, double**);
using RoutineRS = int (*)(int, int, double**, const double* const*);

struct Twins {
    const char* name;
    RoutineSR rows, cols;
    std::vector<double> in, out;
};

std::vector<double> ApplyToRow(RoutineSR f, const std::vector<double>& in)
{
    const int n = int(in.size());
    Matrix A(1, n, 0), B(1, n, 7);
    for (int j = 0; j < n; j++) A[0][j] = in[j];
    f(1, n, A.get(), B.get());
    for (int j = 0; j < n; j++) EXPECT_EQ(A[0][j], in[j]) << "source written";
    return B.row(0);
}

std::vector<double> ApplyToCol(RoutineSR f, const std::vector<double>& in)
{
    const int n = int(in.size());
    Matrix A(n, 1, 0), B(n, 1, 7);
    for (int i = 0; i < n; i++) A[i][0] = in[i];
    f(n, 1, A.get(), B.get());
    for (int i = 0; i < n; i++) EXPECT_EQ(A[i][0], in[i]) << "source written";
    return B.col(0);
}

// Wrappers putting the result-first adjustments into the (source, result) shape.
template <RoutineRS F>
int SourceFirst(int rows, int cols, const double* const* A, double** B)
{
    return F(rows, cols, B, A);
}

} // namespace

// ---- Row and column twins on one line of values ----

TEST(Standardization, RowAndColumnTwinsOnOneLine)
{
    const double mean3 = (1 - 999 + 3) / 3.0;
    const double n3 = std::sqrt(9 + 999.0 * 999 + 16);
    const Twins cases[] = {
        {"Center", CenterRows, CenterCols, {1, MV, 3}, {1 - mean3, MV - mean3, 3 - mean3}},
        {"CenterMV", CenterRowsMV, CenterColsMV, {1, MV, 3}, {-1, MV, 1}},
        {"CenterMV no value", CenterRowsMV, CenterColsMV, {MV, MV}, {MV, MV}},
        {"Normalize", NormalizeRows, NormalizeCols, {3, MV, 4}, {3 / n3, MV / n3, 4 / n3}},
        {"Normalize zeros", NormalizeRows, NormalizeCols, {0, 0}, {0, 0}},
        {"NormalizeMV", NormalizeRowsMV, NormalizeColsMV, {3, MV, 4}, {0.6, MV, 0.8}},
        {"NormalizeMV zeros", NormalizeRowsMV, NormalizeColsMV, {0, MV, 0}, {0, MV, 0}},
        // mean 2, SS 2, divisor √(2/3) with the full length 3
        {"Z", [](int r, int c, const double* const* A, double** B) { return ZStandardizationRowsMV(r, c, A, B); },
         ZStandardizationColsMV, {1, MV, 3}, {-1 / std::sqrt(2.0 / 3), MV, 1 / std::sqrt(2.0 / 3)}},
        {"Z constant", [](int r, int c, const double* const* A, double** B) { return ZStandardizationRowsMV(r, c, A, B); },
         ZStandardizationColsMV, {4, 4, MV}, {0, 0, MV}},
        {"UnitSum", SourceFirst<UnitSumRowsAdj>, SourceFirst<UnitSumColsAdj>, {1, MV, 1000}, {0.5, MV / 2, 500}},
        {"UnitSum zeros", SourceFirst<UnitSumRowsAdj>, SourceFirst<UnitSumColsAdj>, {0, 0}, {0, 0}},
        {"UnitSumMV", SourceFirst<UnitSumRowsAdjMV>, SourceFirst<UnitSumColsAdjMV>, {2, MV, 6}, {0.25, MV, 0.75}},
        {"UnitSumMV zeros", SourceFirst<UnitSumRowsAdjMV>, SourceFirst<UnitSumColsAdjMV>, {0, MV, 0}, {0, MV, 0}},
        {"Hellinger", SourceFirst<HellingerRowsAdjMV>, SourceFirst<HellingerColsAdjMV>, {1, MV, 3},
         {0.5, MV, std::sqrt(0.75)}},
        {"Hellinger zeros", SourceFirst<HellingerRowsAdjMV>, SourceFirst<HellingerColsAdjMV>, {0, 0}, {0, 0}},
    };
    for (const Twins& c : cases) {
        ExpectValues(ApplyToRow(c.rows, c.in), c.out, c.name);
        ExpectValues(ApplyToCol(c.cols, c.in), c.out, c.name);
    }
}

TEST(Standardization, TwinsThatDifferBetweenRowsAndColumns)
{
    // The range scaling of rows does not subtract the minimum; that of columns does.
    ExpectValues(ApplyToRow(RangeRowsAdjMV, {2, 4, MV, 6}), {0.5, 1, MV, 1.5}, "RangeRows");
    ExpectValues(ApplyToCol(RangeColsAdjMV, {2, 4, MV, 6}), {0, 0.5, MV, 1}, "RangeCols");
    ExpectValues(ApplyToRow(RangeRowsAdjMV, {5, 5}), {5, 5}, "RangeRows constant");
    ExpectValues(ApplyToCol(RangeColsAdjMV, {5, MV, 5}), {0, MV, 0}, "RangeCols constant");

    // Covariance centring: (x − 3) / √2 over the three values; the column form takes the
    // root in single precision.
    const std::vector<double> in{1, MV, 3, 5};
    const std::vector<double> rows = ApplyToRow(CenterRowsCovMV, in);
    const std::vector<double> cols = ApplyToCol(CenterColsCovMV, in);
    EXPECT_EQ(rows[0], -2 / std::sqrt(2.0));
    EXPECT_EQ(cols[0], -2 / double(sqrtf(2.0f)));
    EXPECT_NE(cols[0], rows[0]);
    EXPECT_EQ(rows[1], MV);
    EXPECT_EQ(cols[1], MV);
    EXPECT_EQ(rows[2], 0.0);
    EXPECT_EQ(cols[3], 2 / double(sqrtf(2.0f)));

    // A single value centres to 0 rather than 0/0.
    ExpectValues(ApplyToCol(CenterColsCovMV, {5, MV, MV}), {0, MV, MV}, "CenterColsCovMV one value");
    ExpectValues(ApplyToRow(CenterRowsCovMV, {MV, 5, MV}), {MV, 0, MV}, "CenterRowsCovMV one value");
}

TEST(Standardization, TwinsWorkInPlaceOnWholeMatrices)
{
    // Column centring in place on a 3 × 2 matrix: column means over the values 2 and 5.
    Matrix A{{1, 4}, {MV, 6}, {3, 5}};
    CenterColsMV(3, 2, A.get(), A.get());
    ExpectValues(A.col(0), {-1, MV, 1}, "col 0");
    ExpectValues(A.col(1), {-1, 1, 0}, "col 1");

    // Row unit sums in place, result first.
    Matrix W{{2, MV, 6}, {0, 0, 0}, {1, 1, 2}};
    UnitSumRowsAdjMV(3, 3, W.get(), W.get());
    ExpectValues(W.row(0), {0.25, MV, 0.75}, "row 0");
    ExpectValues(W.row(1), {0, 0, 0}, "row 1");
    ExpectValues(W.row(2), {0.25, 0.25, 0.5}, "row 2");

    // Result first: the second matrix argument is the one read.
    const Matrix S{{1, 3}};
    Matrix R(1, 2, 7);
    HellingerRowsAdjMV(1, 2, R.get(), S.get());
    ExpectValues(S.row(0), {1, 3}, "source");
    ExpectValues(R.row(0), {0.5, std::sqrt(0.75)}, "result");
}

TEST(Standardization, CenterVectorReturnsTheMean)
{
    const double x[] = {1, 2, 6};
    double y[3];
    EXPECT_DOUBLE_EQ(CenterVector(3, x, y), 3.0);
    ExpectValues({y, y + 3}, {-2, -1, 3}, "CenterVector");
}

TEST(Standardization, DeviationsFromGroupMeansMatchGroupsByLabel)
{
    // Labels need not run from 1: (3, 1, 3) are two groups, 0 is a label like any other.
    const Matrix X{{2, MV}, {5, 7}, {4, 6}};
    Matrix Y(3, 2, 99);
    const int labels[] = {3, 1, 3};
    DeviationsGroupMeansMV(3, 2, X.get(), Y.get(), labels);
    ExpectValues(Y.col(0), {-1, 0, 1}, "col 0");
    ExpectValues(Y.col(1), {MV, 0, 0}, "col 1");  // group 3 has the single value 6

    const Matrix Z{{1}, {3}, {4}, {10}};
    Matrix D(4, 1, 99);
    const int withZero[] = {0, 0, 5, 5};
    DeviationsGroupMeansMV(4, 1, Z.get(), D.get(), withZero);
    ExpectValues(D.col(0), {-1, 1, -3, 3}, "labels 0 and 5");
}

TEST(Standardization, DataPartitionSplitsRowsIntoQuantitativeAndQualitativeParts)
{
    // m = mean of the positive entries; entries ≤ 0 become 0.
    const Matrix A{{0, 2, 4}, {-1, MV, 6}};
    Matrix B(2, 3, 99);
    DataPartitionQualQuant(2, 3, A.get(), B.get(), 1);
    ExpectValues(B.row(0), {0, -1, 1}, "type 1");
    ExpectValues(B.row(1), {0, 0, 0}, "type 1, second row");
    DataPartitionQualQuant(2, 3, A.get(), B.get(), 2);
    ExpectValues(B.row(0), {0, 3, 3}, "type 2");
    Matrix C(2, 3, 99);
    DataPartitionQualQuant(2, 3, A.get(), C.get(), 3);
    ExpectValues(C.row(0), {0, 99, 99}, "other type");
}

TEST(Standardization, NormalizeSelectedRowsAndVector)
{
    // Column scaled over the selected rows 0 and 2; unselected rows become -999.
    const Matrix A{{3, 1}, {100, 2}, {4, MV}, {MV, 0}};
    Matrix B(4, 2, 7);
    const int sel[] = {1, 0, 1, 1};
    NormalizeColsSelectedRowsMV(4, 2, A.get(), B.get(), sel);
    ExpectValues(B.col(0), {0.6, MV, 0.8, MV}, "col 0");
    ExpectValues(B.col(1), {1, MV, MV, 0}, "col 1");

    const double x[] = {3, MV, 4};
    double y[] = {7, 7, 7};
    EXPECT_EQ(NormalizeVector(3, x, y), 1);
    ExpectValues({y, y + 3}, {0.6, 7, 0.8}, "NormalizeVector leaves missing positions");

    const Matrix M{{3, 4}, {0, 0}};
    Matrix N(2, 2, 7);
    NormalizeMatrixRows(2, 2, M.get(), N.get());
    ExpectValues(N.row(0), {0.6, 0.8}, "NormalizeMatrixRows");
    ExpectValues(N.row(1), {0, 0}, "NormalizeMatrixRows zeros");
}

TEST(Standardization, ZScoresFlagOutliersButNeverMissingValues)
{
    const double z1 = 1 / std::sqrt(2.0 / 3);  // 1.2247…
    {
        const double x[] = {1, MV, 3};
        double z[3];
        int flags[] = {9, 9, 9};
        ZStandardizationVectorMV(3, x, z, true, 3, flags);
        ExpectValues({z, z + 3}, {-z1, MV, z1}, "vector");
        EXPECT_EQ(flags[0], 0);
        EXPECT_EQ(flags[1], 0);  // |-999| exceeds the limit, but it is missing
        EXPECT_EQ(flags[2], 0);
        ZStandardizationVectorMV(3, x, z, true, 1.2, flags);
        EXPECT_EQ(flags[0], 1);
        EXPECT_EQ(flags[1], 0);
        EXPECT_EQ(flags[2], 1);
    }
    {
        // In place, as the community model calls it, and without flags.
        double x[] = {2, 4, 6, MV};
        ZStandardizationVectorMV(4, x, x, false, 0, nullptr);
        // mean 4, SS 8, full length 4: divisor √2
        ExpectValues({x, x + 4}, {-std::sqrt(2.0), 0, std::sqrt(2.0), MV}, "vector in place");
    }
    {
        const Matrix A{{1, MV, 3}, {10, 10, 10}};
        Matrix B(2, 3, 7);
        int** flags = newMatrix<int>(2, 3);
        for (int i = 0; i < 2; i++)
            for (int j = 0; j < 3; j++) flags[i][j] = 9;
        ZStandardizationRowsMV(2, 3, A.get(), B.get(), true, 1.2, flags);
        ExpectValues(B.row(0), {-z1, MV, z1}, "rows");
        ExpectValues(B.row(1), {0, 0, 0}, "constant row");
        EXPECT_EQ(flags[0][0], 1);
        EXPECT_EQ(flags[0][1], 0);
        EXPECT_EQ(flags[0][2], 1);
        EXPECT_EQ(flags[1][0], 0);
        free2D(flags, 2);
    }
}

TEST(Standardization, ZScoresWithGivenMeansAndDeviations)
{
    const Matrix A{{1, MV}, {5, 9}};
    const double mean[] = {1, 3};
    const double sd[] = {2, 4};
    Matrix B(2, 2, 7);
    EXPECT_EQ(ZStandardizationRowsMV(2, 2, mean, sd, A.get(), B.get()), 2);
    ExpectValues(B.row(0), {0, 7}, "row 0");  // the missing entry is not written
    ExpectValues(B.row(1), {0.5, 1.5}, "row 1");

    const Matrix C{{1, MV, 5}};
    const double cmean[] = {0, 0, 1};
    const double csd[] = {2, 1, 4};
    Matrix D(1, 3, 7);
    EXPECT_EQ(ZStandardizationColsMV(1, 3, cmean, csd, C.get(), D.get()), 3);
    ExpectValues(D.row(0), {0.5, 7, 1}, "cols");
}

TEST(Standardization, CorrAdjColumnsMultiplyToCorrelations)
{
    // Columns (1, -999, 2, 6) and (2, -999, 4, 7), missing in the same row.
    const Matrix A{{1, 2}, {MV, MV}, {2, 4}, {6, 7}};
    Matrix B(4, 2, 7);
    CorrAdj(4, 2, B.get(), A.get());
    // column 0: mean 3, deviations −2, −1, 3, Σd² = 14
    EXPECT_EQ(B[0][0], double(float(-2 / std::sqrt(14.0))));
    EXPECT_EQ(B[3][0], double(float(3 / std::sqrt(14.0))));
    EXPECT_EQ(B[1][0], 7.0);  // missing position untouched
    EXPECT_EQ(B[1][1], 7.0);
    // column 1: mean 13/3, deviations −7/3, −1/3, 8/3, Σd² = 114/9; Σd0·d1 = 14/3 + 1/3 + 8 = 13
    double cross = 0;
    for (int i : {0, 2, 3}) cross += B[i][0] * B[i][1];
    EXPECT_NEAR(cross, 13 / std::sqrt(14 * 114.0 / 9), 1e-6);

    Matrix Z(2, 1, 7);
    const Matrix constant{{4}, {4}};
    CorrAdj(2, 1, Z.get(), constant.get());
    ExpectValues(Z.col(0), {0, 0}, "constant column");
}

TEST(Standardization, UnitSumVectorAndMaximumScaling)
{
    const double x[] = {2, MV, 6};
    double y[3];
    EXPECT_EQ(UnitSumVectorAdjMV(3, x, y), 3);
    ExpectValues({y, y + 3}, {0.25, MV, 0.75}, "UnitSumVectorAdjMV");

    EXPECT_EQ(MaxAdjMV(3, x, y), 3);
    ExpectValues({y, y + 3}, {1.0 / 3, MV, 1}, "MaxAdjMV");
    // Without a value above the smallest normal float the divisor is that number.
    const double low[] = {-2, 0, MV};
    MaxAdjMV(3, low, y);
    EXPECT_EQ(y[0], -2 / 1.1754943508222875e-38);
    EXPECT_EQ(y[1], 0.0);
    EXPECT_EQ(y[2], MV);
}

TEST(Standardization, DeviationsFromExpectationsAreChiSquareContributions)
{
    // Table (1 3 / 2 4), total 10: expectations 1.2 2.8 / 1.8 4.2, every |x − E| = 0.2,
    // chi-square 0.04 (1/1.2 + 1/2.8 + 1/1.8 + 1/4.2); the sum of squared results is χ² / T.
    // The -999 column and the zero row add nothing to the totals and are left as they are.
    const Matrix A{{1, 3, MV}, {2, 4, 0}, {0, 0, 0}};
    Matrix B(3, 3, 7);
    DeviationsExpectationsMV(3, 3, A.get(), B.get());
    EXPECT_NEAR(B[0][0], (10 - 12) / (std::sqrt(12.0) * 10), 1e-15);
    const double chi2 = 0.04 * (1 / 1.2 + 1 / 2.8 + 1 / 1.8 + 1 / 4.2);
    double ss = 0;
    for (int i = 0; i < 2; i++)
        for (int j = 0; j < 2; j++) ss += B[i][j] * B[i][j];
    EXPECT_NEAR(ss, chi2 / 10, 1e-15);
    EXPECT_EQ(B[0][2], MV);
    EXPECT_EQ(B[1][2], 0.0);
    ExpectValues(B.row(2), {0, 0, 0}, "zero row");
}

// ---- Correlations and covariances between rows ----

TEST(Standardization, CorrelationOfTwoPlainVectors)
{
    // (1, 2, 3) and (2, 4, 7): Σdxdy = 5, Σdx² = 2, Σdy² = 114/9.
    const double x[] = {1, 2, 3};
    const double y[] = {2, 4, 7};
    EXPECT_DOUBLE_EQ(CenteredCrossProduct2Vec(3, x, y), 5.0);
    EXPECT_NEAR(Correlation2Vec(3, x, y), 5 / std::sqrt(2 * 114.0 / 9), 1e-15);
    const double constant[] = {4, 4, 4};
    EXPECT_EQ(Correlation2Vec(3, constant, y), 0.0);
}

TEST(Standardization, CovarianceAndCorrelationMatricesBetweenRows)
{
    // Without -999: the full matrices; the caller's X is not changed.
    const Matrix X{{1, 2, 3}, {2, 4, 7}, {3, 2, 1}};
    Matrix C(3, 3, 99), R(3, 3, 99);
    CovarianceMV(3, 3, X.get(), C.get());
    CorrelationMV(3, 3, X.get(), R.get());
    ExpectValues(X.row(0), {1, 2, 3}, "X");
    EXPECT_NEAR(C[0][1], 2.5, 1e-14);
    EXPECT_NEAR(C[1][0], 2.5, 1e-14);
    EXPECT_NEAR(C[1][1], 114.0 / 18, 1e-14);
    EXPECT_NEAR(C[2][0], -1, 1e-14);
    const double r = 5 / std::sqrt(2 * 114.0 / 9);
    EXPECT_NEAR(R[0][1], r, 1e-14);
    EXPECT_NEAR(R[1][0], r, 1e-14);
    EXPECT_NEAR(R[0][2], -1, 1e-14);
    EXPECT_NEAR(R[2][2], 1, 1e-14);

    // With -999: pairwise, covariances in both triangles, correlations in the upper one.
    const Matrix Y{{1, 2, MV, 3, 50}, {2, 4, 100, 7, MV}};
    Matrix D(2, 2, 99), S(2, 2, 99);
    CovarianceMV(2, 5, Y.get(), D.get());
    CorrelationMV(2, 5, Y.get(), S.get());
    EXPECT_NEAR(D[0][1], 2.5, 1e-14);
    EXPECT_NEAR(D[1][0], 2.5, 1e-14);
    // row 0 with itself: values 1, 2, 3, 50, mean 14, Σd² = 169 + 144 + 121 + 1296 = 1730
    EXPECT_NEAR(D[0][0], 1730.0 / 3, 1e-12);
    EXPECT_NEAR(S[0][1], r, 1e-14);
    EXPECT_NEAR(S[0][0], 1, 1e-14);
    EXPECT_EQ(S[1][0], 99.0);
    EXPECT_EQ(Y[0][2], MV);
}

TEST(Standardization, CorrelationPartitionBetweenTwoBlocksOfRows)
{
    // First block: row 0; second block: rows 1 and 2. R[j][i] pairs row i with row 1 + j.
    const Matrix X{{1, 2, 3}, {2, 4, 7}, {3, 2, 1}};
    Matrix R(2, 1, 99);
    CorrelationPartition(1, 2, 3, X.get(), R.get());
    EXPECT_NEAR(R[0][0], 5 / std::sqrt(2 * 114.0 / 9), 1e-15);
    EXPECT_NEAR(R[1][0], -1, 1e-15);
    ExpectValues(X.row(0), {1, 2, 3}, "X");
}
