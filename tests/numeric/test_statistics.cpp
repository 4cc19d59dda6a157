#include "numeric/statistics.h"

#include "numeric/arrays.h"
#include "numeric/matrix_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

constexpr double MV = -999;

} // namespace

// ---- Vector statistics ----

TEST(Statistics, SumOfSquaresDevAndVarianceSkipMissingAndDoNotCancel)
{
    struct Case {
        std::vector<double> v;
        double ssDev, variance;
    };
    const Case cases[] = {
        {{1, 2, MV, 3}, 2, 1},            // mean 2 over the three values: 1 + 0 + 1 = 2, /2 = 1
        {{1e8, 1e8 + 1, 1e8 + 2}, 2, 1},  // Σv² − (Σv)²/k would cancel to 0 here
        {{MV, 4, MV, 4}, 0, 0},           // constant over the values
    };
    for (const Case& c : cases) {
        const int n = int(c.v.size());
        EXPECT_DOUBLE_EQ(SumOfSquaresDev(n, c.v.data()), c.ssDev);
        EXPECT_DOUBLE_EQ(Variance(n, c.v.data()), c.variance);
    }
}

TEST(Statistics, MatrixVariancesSumTheVariancesOfRowsOrColumns)
{
    const Matrix A{{1, 2, 3}, {MV, 4, 8}};
    // rows: var(1,2,3) = 1; var(4,8) = 8 -> 9
    EXPECT_DOUBLE_EQ(MatrixVarianceRows(2, 3, A.get()), 9.0);
    const Matrix B{{1, 2}, {3, MV}, {5, 8}};
    // column 0: 1, 3, 5 -> 4; column 1: 2, 8 -> 18; sum 22
    EXPECT_DOUBLE_EQ(MatrixVarianceCols(3, 2, B.get()), 22.0);
}

TEST(Statistics, PlainStatisticsCountMissingAsANumber)
{
    const double two[] = {1, MV};
    EXPECT_DOUBLE_EQ(Mean(2, two), -499.0);
    EXPECT_DOUBLE_EQ(Range(2, two), 1000.0);  // 1 − (−999)

    // 2 4 4 4 5 5 7 9: mean 5, deviations −3 −1 −1 −1 0 0 2 4, Σd² = 32, Σd³ = 42
    const double v[] = {2, 4, 4, 4, 5, 5, 7, 9};
    double mean = 0, sd = 0;
    EXPECT_DOUBLE_EQ(MeanStDev(8, v, &mean, &sd), std::sqrt(32.0 / 7));
    EXPECT_DOUBLE_EQ(mean, 5.0);
    EXPECT_DOUBLE_EQ(sd, std::sqrt(32.0 / 7));
    EXPECT_DOUBLE_EQ(Moment(8, v, 2), 4.0);
    EXPECT_DOUBLE_EQ(Moment(8, v, 3), 42.0 / 8);
    MeanStDev(2, two, &mean, &sd);
    EXPECT_DOUBLE_EQ(mean, -499.0);
    EXPECT_DOUBLE_EQ(sd, std::sqrt(2 * 500.0 * 500.0));

    const Matrix A{{1, 2}, {3, 4}, {5, 6}};
    std::vector<double> m(3);
    MeanVectorCols(3, 2, A.get(), m.data());
    EXPECT_DOUBLE_EQ(m[0], 3.0);
    EXPECT_DOUBLE_EQ(m[1], 4.0);
    MeanVectorRows(3, 2, A.get(), m.data());
    EXPECT_DOUBLE_EQ(m[0], 1.5);
    EXPECT_DOUBLE_EQ(m[2], 5.5);
}

TEST(Statistics, RangeAndMaximumAreNeverTakenBelowZero)
{
    const double negative[] = {-5, -2};
    EXPECT_DOUBLE_EQ(Range(2, negative), 5.0);
    const double positive[] = {3, 1, 2};
    EXPECT_DOUBLE_EQ(Range(3, positive), 2.0);
    const Matrix N{{-3, -1}, {-2, -7}};
    EXPECT_DOUBLE_EQ(MatrixMax(2, 2, N.get()), 0.0);
    const Matrix P{{-3, 1.5}, {4, -7}};
    EXPECT_DOUBLE_EQ(MatrixMax(2, 2, P.get()), 4.0);
}

TEST(Statistics, MedianSkipsMissingAndMaskedEntries)
{
    const double v[] = {5, MV, 1, 3};
    const int lastOut[] = {1, 1, 1, 0};
    const int noneKept[] = {0, 0, 2, 0};
    EXPECT_DOUBLE_EQ(Median(4, v), 3.0);             // of 1, 3, 5
    EXPECT_DOUBLE_EQ(Median(4, v, lastOut), 3.0);    // of 1, 5
    EXPECT_DOUBLE_EQ(Median(4, v, noneKept), 0.0);   // mask entries must be exactly 1
    const double even[] = {4, 1, 2, 3};
    EXPECT_DOUBLE_EQ(Median(4, even), 2.5);
    const double allMissing[] = {MV, MV};
    EXPECT_DOUBLE_EQ(Median(2, allMissing), 0.0);
}

TEST(Statistics, SumOfSquaresSkipsMissingAndSquaresFloatsInSinglePrecision)
{
    const double d[] = {1, MV, 2, -3};
    EXPECT_DOUBLE_EQ(SumOfSquares(4, d), 14.0);
    // 4097² = 16785409 needs 25 bits; in single precision it rounds to 16785408.
    const float f[] = {4097.0f, -999.0f};
    EXPECT_EQ(SumOfSquares(2, f), 16785408.0);
    const double d4097[] = {4097.0};
    EXPECT_EQ(SumOfSquares(1, d4097), 16785409.0);
}

// ---- Matrix-wide scalings ----

TEST(Statistics, MatrixUnitMaxTransfDividesByTheLargestOrLeavesBUnwritten)
{
    const Matrix A{{1, -2}, {4, 2}};
    Matrix B(2, 2, 7);
    EXPECT_NE(MatrixUnitMaxTransf(2, 2, A.get(), B.get()), 0);
    EXPECT_DOUBLE_EQ(B[0][0], 0.25);
    EXPECT_DOUBLE_EQ(B[0][1], -0.5);
    EXPECT_DOUBLE_EQ(B[1][0], 1.0);

    const Matrix N{{-1, -2}, {-4, 0}};
    Matrix C(2, 2, 7);
    EXPECT_EQ(MatrixUnitMaxTransf(2, 2, N.get(), C.get()), 0);
    for (int i = 0; i < 2; i++)
        for (int j = 0; j < 2; j++) EXPECT_EQ(C[i][j], 7.0);
}

TEST(Statistics, MatrixUnitMaxTransf3DUsesTheLargerOfMaximumAndOuterMaximum)
{
    double*** A = newArray3D<double>(2, 1, 2);
    double*** B = newArray3D<double>(2, 1, 2);
    A[0][0][0] = 1;
    A[0][0][1] = 2;
    A[1][0][0] = 4;
    A[1][0][1] = -1;
    struct Case {
        double outer, divisor;
    };
    for (const Case c : {Case{0, 4}, Case{3, 4}, Case{8, 8}, Case{-5, 4}}) {
        EXPECT_DOUBLE_EQ(MatrixUnitMaxTransf3D(2, 1, 2, A, B, c.outer), c.divisor);
        EXPECT_DOUBLE_EQ(B[0][0][1], 2 / c.divisor);
        EXPECT_DOUBLE_EQ(B[1][0][1], -1 / c.divisor);
    }
    // A divisor of 0 copies A.
    double*** Z = newArray3D<double>(1, 1, 2);
    Z[0][0][0] = -3;
    EXPECT_DOUBLE_EQ(MatrixUnitMaxTransf3D(1, 1, 2, Z, B, 0), 0.0);
    EXPECT_DOUBLE_EQ(B[0][0][0], -3.0);
    EXPECT_DOUBLE_EQ(B[0][0][1], 0.0);
    free3D(A, 2, 1);
    free3D(B, 2, 1);
    free3D(Z, 1, 1);
}

TEST(Statistics, GowerStandardizationScalesTheValuesToUnitTotalVariance)
{
    {
        // Row sums of squares over the values 5, 0, 13, divided by cols − 1 = 1: total 18.
        Matrix A{{1, 2}, {MV, 0}, {3, -2}};
        GowerStandardizationRows(3, 2, A.get());
        EXPECT_DOUBLE_EQ(A[0][0], 1 / std::sqrt(18.0));
        EXPECT_DOUBLE_EQ(A[2][1], -2 / std::sqrt(18.0));
        EXPECT_EQ(A[1][0], MV);
    }
    {
        // Column sums of squares 10 and 8, each divided by rows − 1 = 2: total 9.
        Matrix A{{1, 2}, {MV, 0}, {3, -2}};
        GowerStandardizationCols(3, 2, A.get());
        EXPECT_DOUBLE_EQ(A[0][0], 1 / 3.0);
        EXPECT_DOUBLE_EQ(A[0][1], 2 / 3.0);
        EXPECT_EQ(A[1][0], MV);
    }
    {
        // A single column: the divisor cols − 1 = 0 counts as 1; total 9 + 16 = 25.
        Matrix A{{3}, {4}};
        GowerStandardizationRows(2, 1, A.get());
        EXPECT_DOUBLE_EQ(A[0][0], 0.6);
        EXPECT_DOUBLE_EQ(A[1][0], 0.8);
    }
    {
        // A zero total leaves the matrix as it was, in both forms and with one row.
        Matrix Z(3, 2, 0);
        GowerStandardizationCols(3, 2, Z.get());
        GowerStandardizationRows(3, 2, Z.get());
        for (int i = 0; i < 3; i++)
            for (int j = 0; j < 2; j++) EXPECT_EQ(Z[i][j], 0.0);
        Matrix one{{2, MV}};
        GowerStandardizationCols(1, 2, one.get());  // rows − 1 = 0 counts as 1: total 4
        EXPECT_DOUBLE_EQ(one[0][0], 1.0);
        EXPECT_EQ(one[0][1], MV);
    }
}

// ---- Cross products ----

TEST(Statistics, CrossProductsBetweenRowsSkipMissingPairs)
{
    const double x[] = {1, 2, MV, 4};
    const double y[] = {3, MV, 5, 6};
    EXPECT_DOUBLE_EQ(CrossProduct2Vec(4, x, x), 1 + 4 + 999.0 * 999 + 16);
    EXPECT_DOUBLE_EQ(CrossProduct2VecMV(4, x, y), 3 + 24.0);
    const double onlyX[] = {1, MV};
    const double onlyY[] = {MV, 2};
    EXPECT_EQ(CrossProduct2VecMV(2, onlyX, onlyY), 0.0);

    // Without -999 the result is X Xᵀ (brute force below), symmetric.
    const Matrix X{{1, 2, 3}, {-1, 0.5, 2}, {4, -3, 1}};
    Matrix C(3, 3, 99);
    CrossProductMV(3, 3, X.get(), C.get());
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++) {
            double s = 0;
            for (int k = 0; k < 3; k++) s += X[i][k] * X[j][k];
            EXPECT_DOUBLE_EQ(C[i][j], s) << i << "," << j;
        }

    // With -999, every pair is taken over the columns where both rows hold a value.
    const Matrix W{{1, MV, 3}, {2, 4, MV}};
    Matrix D(2, 2, 99);
    CrossProductMV(2, 3, W.get(), D.get());
    EXPECT_DOUBLE_EQ(D[0][0], 10.0);
    EXPECT_DOUBLE_EQ(D[1][1], 20.0);
    EXPECT_DOUBLE_EQ(D[0][1], 2.0);
    EXPECT_DOUBLE_EQ(D[1][0], 2.0);
}

TEST(Statistics, CrossProductMVSelectWritesOnlySelectedColumnsOfTheUpperTriangle)
{
    const Matrix X{{1, MV}, {2, 3}, {4, 5}};
    Matrix C(3, 3, 99);
    const int sel[] = {1, 0, 2};
    CrossProductMVSelect(3, 2, X.get(), C.get(), sel);
    EXPECT_DOUBLE_EQ(C[0][0], 1.0);
    EXPECT_DOUBLE_EQ(C[0][2], 4.0);
    EXPECT_DOUBLE_EQ(C[1][2], 8 + 15.0);
    EXPECT_DOUBLE_EQ(C[2][2], 16 + 25.0);
    EXPECT_EQ(C[0][1], 99.0);  // sel[1] = 0
    EXPECT_EQ(C[1][1], 99.0);
    EXPECT_EQ(C[2][0], 99.0);  // not mirrored
}

TEST(Statistics, PartialCrossProductsAndTheirSelectedSums)
{
    const Matrix X{{1, 2, MV}, {3, MV, 4}};
    double*** P = newArray3D<double>(2, 2, 3);
    for (int i = 0; i < 2; i++)
        for (int j = 0; j < 2; j++)
            for (int k = 0; k < 3; k++) P[i][j][k] = MV;
    CrossProductMVPartial(2, 3, X.get(), P);
    EXPECT_DOUBLE_EQ(P[0][1][0], 3.0);
    EXPECT_EQ(P[0][1][1], MV);  // pair holds -999: untouched
    EXPECT_EQ(P[0][1][2], MV);
    EXPECT_DOUBLE_EQ(P[1][1][2], 16.0);
    EXPECT_EQ(P[1][0][0], MV);  // lower triangle untouched

    Matrix C(2, 2, 99);
    const int all[] = {1, 1, 1};
    CrossProductMVSum(2, 3, P, C.get(), all);
    EXPECT_DOUBLE_EQ(C[0][0], 5.0);
    EXPECT_DOUBLE_EQ(C[0][1], 3.0);
    EXPECT_DOUBLE_EQ(C[1][1], 25.0);
    EXPECT_EQ(C[1][0], 99.0);
    const int lastTwo[] = {0, 1, 1};
    CrossProductMVSum(2, 3, P, C.get(), lastTwo);
    EXPECT_DOUBLE_EQ(C[0][0], 4.0);
    EXPECT_EQ(C[0][1], 0.0);  // every selected term is -999
    EXPECT_DOUBLE_EQ(C[1][1], 16.0);
    free3D(P, 2, 2);
}

TEST(Statistics, CrossProductNeighboursWritesTheLaggedDiagonal)
{
    const Matrix X{{1, 2}, {3, 4}, {5, 6}};
    Matrix C(3, 3, 99);
    EXPECT_EQ(CrossProductNeighbours(3, 2, X.get(), C.get(), 1), 2);
    EXPECT_DOUBLE_EQ(C[0][1], 11.0);
    EXPECT_DOUBLE_EQ(C[1][2], 39.0);
    EXPECT_DOUBLE_EQ(C[0][0], 5.0);
    EXPECT_DOUBLE_EQ(C[1][1], 25.0);
    EXPECT_EQ(C[2][2], 99.0);  // i runs to n − lag − 1 only
    EXPECT_EQ(C[0][2], 99.0);
}

// ---- Covariance and correlation ----

TEST(Statistics, CovarianceBetweenRowsAndOverPairs)
{
    // Rows (1, 2, 3) and (2, 4, 7): means 2 and 13/3, Σdxdy = 5, Σdy² = 114/9, divisor 2.
    const Matrix X{{1, 2, 3}, {2, 4, 7}};
    Matrix C(2, 2, 0);
    Covariance(2, 3, X.get(), C.get());
    EXPECT_DOUBLE_EQ(C[0][0], 1.0);
    EXPECT_DOUBLE_EQ(C[0][1], 2.5);
    EXPECT_DOUBLE_EQ(C[1][0], 2.5);
    EXPECT_DOUBLE_EQ(C[1][1], 114.0 / 18);

    // The same pairs with a missing position in each vector: means over the pairs only.
    const double x[] = {1, 2, MV, 3, 50};
    const double y[] = {2, 4, 100, 7, MV};
    EXPECT_DOUBLE_EQ(Covariance2VecMV(5, x, y), 2.5);
}

TEST(Statistics, PearsonCorrelationOverPairs)
{
    const double a[] = {1, 2, 3, MV};
    const double b[] = {2, 4, 6, 100};
    EXPECT_DOUBLE_EQ(Correlation2VecMV(4, a, b), 1.0);

    // Closed form over the pairs (1,2), (2,4), (3,7): 5 / √(2 × 114/9).
    const double r = 5 / std::sqrt(2 * 114.0 / 9);
    const double x[] = {1, 2, MV, 3, 50};
    const double y[] = {2, 4, 100, 7, MV};
    EXPECT_NEAR(Correlation2VecMV(5, x, y), r, 1e-15);
    const int xi[] = {1, 2, -999, 3, 50};
    const int yi[] = {2, 4, 100, 7, -999};
    EXPECT_NEAR(Correlation2VecMV(5, xi, yi), r, 1e-15);

    // Selection: position 4 (otherwise a valid pair) is left out.
    const double xs[] = {1, 2, MV, 3, 10};
    const double ys[] = {2, 4, 9, 7, -20};
    const int sel[] = {1, 1, 1, 1, 0};
    EXPECT_NEAR(Correlation2VecSelectMV(5, xs, ys, sel), r, 1e-15);

    const double constant[] = {4, 4, MV};
    EXPECT_TRUE(std::isnan(Correlation2VecMV(3, constant, b)));
}

TEST(Statistics, CorrelationBetweenRowsAndColumnsOfTwoMatrices)
{
    // Row 1 of M1 holds x; column 0 of M2 holds y, column 1 of M2 holds −y.
    const Matrix M1{{0, 0, 0, 0, 0}, {1, 2, MV, 3, 50}};
    const Matrix M2{{2, -2}, {4, -4}, {100, -100}, {7, -7}, {MV, MV}};
    const double r = 5 / std::sqrt(2 * 114.0 / 9);
    EXPECT_NEAR(Correlation2SelectedVecMV(5, true, 1, M1.get(), false, 0, M2.get()), r, 1e-15);
    EXPECT_NEAR(Correlation2SelectedVecMV(5, true, 1, M1.get(), false, 1, M2.get()), -r, 1e-15);
    // A column against a row: column 0 of M2 (5 entries) and row 1 of M1.
    EXPECT_NEAR(Correlation2SelectedVecMV(5, false, 0, M2.get(), true, 1, M1.get()), r, 1e-15);

    // Over all cells of two matrices.
    const Matrix A{{1, 2, MV}, {3, 50, 0}};
    const Matrix B{{2, 4, 100}, {7, MV, 0}};
    // pairs (1,2) (2,4) (3,7) (0,0): means 1.5 and 3.25
    // Σdxdy = (−.5)(−1.25) + (.5)(.75) + (1.5)(3.75) + (−1.5)(−3.25) = 11.5
    // Σdx² = .25 + .25 + 2.25 + 2.25 = 5; Σdy² = 1.5625 + .5625 + 14.0625 + 10.5625 = 26.75
    EXPECT_NEAR(Correlation2Matrices(2, 3, 2, 3, A.get(), B.get()), 11.5 / std::sqrt(5 * 26.75), 1e-15);
}

TEST(StatisticsDeathTest, Correlation2MatricesWithDifferentExtentsEndsTheRun)
{
    const Matrix A{{1, 2}, {3, 4}};
    const Matrix B{{1, 2, 3}, {4, 5, 6}};
    EXPECT_EXIT(Correlation2Matrices(2, 2, 2, 3, A.get(), B.get()), ::testing::ExitedWithCode(1),
                "^Matrix dimensions do not match.\n$");
}

TEST(Statistics, CorrelationFromCrossProductsWritesUpperTriangleAndDiagonal)
{
    // Diagonal 4, 9, 0 and 1: covariance 3 gives 0.5, a zero variance gives 0, and
    // a cross product beyond the bound is clamped.
    const Matrix C{{4, 3, 5, 7}, {3, 9, 1, -6}, {5, 1, 0, 1}, {7, -6, 1, 1}};
    Matrix R(4, 4, 99);
    Correlation(4, C.get(), R.get());
    EXPECT_DOUBLE_EQ(R[0][1], 0.5);
    EXPECT_EQ(R[0][2], 0.0);
    EXPECT_EQ(R[1][2], 0.0);
    EXPECT_EQ(R[2][3], 0.0);
    EXPECT_EQ(R[0][3], 1.0);   // 7 / √4 = 3.5
    EXPECT_EQ(R[1][3], -1.0);  // −6 / √9 = −2
    for (int j = 0; j < 4; j++) EXPECT_EQ(R[j][j], 1.0);
    EXPECT_EQ(R[1][0], 99.0);
    EXPECT_EQ(R[3][2], 99.0);

    // In place, as the cross-product matrix is often overwritten by its correlations.
    Matrix S{{4, 3}, {3, 9}};
    Correlation(2, S.get(), S.get());
    EXPECT_DOUBLE_EQ(S[0][1], 0.5);
    EXPECT_EQ(S[1][0], 3.0);
    EXPECT_EQ(S[1][1], 1.0);

    Matrix N(3, 3, 99);
    const Matrix D{{4, 3, 2}, {3, 9, 1.5}, {2, 1.5, 1}};
    CorrelationNeighbours(3, D.get(), N.get(), 1);
    EXPECT_DOUBLE_EQ(N[0][1], 0.5);
    EXPECT_DOUBLE_EQ(N[1][2], 0.5);
    EXPECT_EQ(N[0][2], 99.0);
    for (int j = 0; j < 3; j++) EXPECT_EQ(N[j][j], 1.0);
}
