#include <gtest/gtest.h>
#include <gsl/gsl_randist.h>
#include <gsl/gsl_rng.h>
#include <unistd.h>

#include <cmath>
#include <vector>

#include "numeric/matrix_fixture.h"
#include "numeric/random_lists.h"
#include "numeric/thread_count.h"
#include "simulation/generators.h"

namespace {

// Pearson correlation of columns a and b of X (n rows), by the textbook formula.
double ColumnCorrelation(int n, double** X, int a, int b)
{
    double ma = 0, mb = 0;
    for (int i = 0; i < n; i++) ma += X[i][a], mb += X[i][b];
    ma /= n, mb /= n;
    double sab = 0, saa = 0, sbb = 0;
    for (int i = 0; i < n; i++) {
        sab += (X[i][a] - ma) * (X[i][b] - mb);
        saa += (X[i][a] - ma) * (X[i][a] - ma);
        sbb += (X[i][b] - mb) * (X[i][b] - mb);
    }
    return sab / std::sqrt(saa * sbb);
}

// The standard error of a sample correlation rho from n pairs, (1 - rho^2) / sqrt(n).
double CorrelationSE(double rho, int n) { return (1 - rho * rho) / std::sqrt(double(n)); }

} // namespace

TEST(CorrToData_New, IdentityReturnsTheDrawsUnchanged)
{
    InitRndNumberGenerator(3);
    gsl_rng* copy = gsl_rng_clone(r);
    TestMatrix<double> I{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, out(4, 3);
    CorrToData_New(4, 3, I.m, out.m, 2);
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 3; j++) EXPECT_DOUBLE_EQ(out.m[i][j], gsl_ran_gaussian(copy, 1)) << i << j;
    gsl_rng_free(copy);
}

// Sample correlations approach the requested ones: with n = 20000 rows the standard error
// of r is (1 - rho^2) / sqrt(n) (0.0025 for rho = 0.8); each is checked within 5 standard
// errors, which a correct generator misses with probability below 1e-6.
TEST(CorrToData_New, SampleCorrelationsApproachTheRequestedOnes)
{
    const int n = 20000;
    TestMatrix<double> C{{1, 0.8, -0.3}, {0.8, 1, 0}, {-0.3, 0, 1}};
    for (int type : {1, 2}) {
        InitRndNumberGenerator(17 + type);
        TestMatrix<double> out(n, 3);
        CorrToData_New(n, 3, C.m, out.m, type);
        for (int a = 0; a < 3; a++)
            for (int b = a + 1; b < 3; b++)
                EXPECT_NEAR(ColumnCorrelation(n, out.m, a, b), C.m[a][b], 5 * CorrelationSE(C.m[a][b], n))
                    << "type " << type << " pair " << a << b;
    }
}

TEST(CorrToDataDeathTest, NotPositiveDefiniteEndsTheRunWithStatusOne)
{
    TestMatrix<double> ones{{1, 1}, {1, 1}}, out(5, 2);
    EXPECT_EXIT(
        {
            dup2(2, 1);
            CorrToData_New(5, 2, ones.m, out.m, 2);
        },
        testing::ExitedWithCode(1), "^\ncholdc failed$");
    TestMatrix<double> bad{{1, 0.9, 0.9}, {0.9, 1, -0.9}, {0.9, -0.9, 1}}, out3(5, 3);
    EXPECT_EXIT(
        {
            dup2(2, 1);
            CorrToData(5, 3, bad.m, out3.m, 2);
        },
        testing::ExitedWithCode(1), "^\ncholdc failed$");
}

// With every grain 0 the spatial generator returns exactly the factor-correlated part.
TEST(CorrToData_SpatialAutocorrRows, GrainZeroGivesTheCorrelatedPartAlone)
{
    TestMatrix<double> C{{1, 0.5}, {0.5, 1}}, coords{{0, 0}, {1, 0}, {0, 1}, {3, 4}};
    std::vector<double> grain{0, 0};
    InitRndNumberGenerator(9);
    TestMatrix<double> expected(4, 2), out(4, 2);
    CorrToData_New(4, 2, C.m, expected.m, 2);
    InitRndNumberGenerator(9);
    CorrToData_SpatialAutocorrRows(4, 2, C.m, coords.m, grain.data(), out.m, 2);
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 2; j++) EXPECT_EQ(out.m[i][j], expected.m[i][j]);
}

// The defining property of the spatial part: over many fields, the values at two sites d
// apart correlate as exp(-(1 - grain) d). Sites on a line at 0, 1, 3; grain 0.5, so the
// targets are exp(-0.5), exp(-1), exp(-1.5). With the factor-correlated part (variance 1)
// added, the correlation halves. 10000 fields: each within 5 standard errors.
TEST(CorrToData_SpatialAutocorrRows, SiteCorrelationsDecayWithDistance)
{
    const int reps = 10000;
    Threads serial(1);  // the distances of three sites gain nothing from threads
    TestMatrix<double> coords{{0, 0}, {1, 0}, {3, 0}}, C{{1}};
    std::vector<double> grain{0.5};
    TestMatrix<double> spatialOnly(reps, 3), combined(reps, 3), one(3, 1);
    InitRndNumberGenerator(21);
    for (int k = 0; k < reps; k++) {
        Data_SpatialAutocorrRows(3, 1, coords.m, grain.data(), one.m, 2);
        for (int s = 0; s < 3; s++) spatialOnly.m[k][s] = one.m[s][0];
        CorrToData_SpatialAutocorrRows(3, 1, C.m, coords.m, grain.data(), one.m, 2);
        for (int s = 0; s < 3; s++) combined.m[k][s] = one.m[s][0];
    }
    const struct {
        int a, b;
        double distance;
    } pairs[] = {{0, 1, 1}, {1, 2, 2}, {0, 2, 3}};
    for (const auto& p : pairs) {
        const double rho = std::exp(-0.5 * p.distance);
        EXPECT_NEAR(ColumnCorrelation(reps, spatialOnly.m, p.a, p.b), rho, 5 * CorrelationSE(rho, reps));
        EXPECT_NEAR(ColumnCorrelation(reps, combined.m, p.a, p.b), rho / 2, 5 * CorrelationSE(rho / 2, reps));
    }
}

// The spatial factor kept for a grain belongs to the coordinates it was formed from: after
// other coordinates the draws are those of a first call with them.
TEST(CorrToData_SpatialAutocorrRows, KeptFactorsFollowTheCoordinates)
{
    TestMatrix<double> C{{1}}, line{{0, 0}, {1, 0}, {2, 0}}, triangle{{0, 0}, {4, 0}, {0, 1}};
    std::vector<double> grain{0.7};
    TestMatrix<double> afterLine(3, 1), fresh(3, 1), again(3, 1);
    InitRndNumberGenerator(2);
    CorrToData_SpatialAutocorrRows(3, 1, C.m, line.m, grain.data(), afterLine.m, 2);
    InitRndNumberGenerator(5);
    CorrToData_SpatialAutocorrRows(3, 1, C.m, triangle.m, grain.data(), afterLine.m, 2);
    ReleaseSpatialFactors();
    InitRndNumberGenerator(5);
    CorrToData_SpatialAutocorrRows(3, 1, C.m, triangle.m, grain.data(), fresh.m, 2);
    InitRndNumberGenerator(5);
    CorrToData_SpatialAutocorrRows(3, 1, C.m, triangle.m, grain.data(), again.m, 2);
    for (int j = 0; j < 3; j++) {
        EXPECT_EQ(afterLine.m[j][0], fresh.m[j][0]);
        EXPECT_EQ(again.m[j][0], fresh.m[j][0]);
    }
    ReleaseSpatialFactors();
}

// Rows correlated by one matrix and columns by another at once: over many draws, entries in
// one row correlate as colCorr and entries in one column as rowCorr (for unit-variance
// draws the covariance of x[i][j] and x[k][l] is rowCorr[i][k] colCorr[j][l]).
TEST(CorrToData_BothRowsColumns, RowsAndColumnsCarryTheirCorrelations)
{
    const int reps = 10000;
    TestMatrix<double> colCorr{{1, 0.6}, {0.6, 1}}, rowCorr{{1, -0.5}, {-0.5, 1}};
    TestMatrix<double> one(2, 2), x(reps, 4);
    InitRndNumberGenerator(4);
    for (int k = 0; k < reps; k++) {
        CorrToData_BothRowsColumns(2, 2, colCorr.m, rowCorr.m, one.m, 2);
        x.m[k][0] = one.m[0][0], x.m[k][1] = one.m[0][1], x.m[k][2] = one.m[1][0], x.m[k][3] = one.m[1][1];
    }
    EXPECT_NEAR(ColumnCorrelation(reps, x.m, 0, 1), 0.6, 5 * CorrelationSE(0.6, reps));
    EXPECT_NEAR(ColumnCorrelation(reps, x.m, 0, 2), -0.5, 5 * CorrelationSE(0.5, reps));
    EXPECT_NEAR(ColumnCorrelation(reps, x.m, 0, 3), -0.3, 5 * CorrelationSE(0.3, reps));
}

// The sample correlation matrix of CorrToData's output equals C to rounding.
TEST(CorrToData, SampleCorrelationEqualsTheTarget)
{
    TestMatrix<double> C{{1, 0.7, 0.2}, {0.7, 1, -0.4}, {0.2, -0.4, 1}}, out(50, 3);
    for (int type : {1, 2}) {
        InitRndNumberGenerator(8);
        CorrToData(50, 3, C.m, out.m, type);
        for (int a = 0; a < 3; a++)
            for (int b = a + 1; b < 3; b++) EXPECT_NEAR(ColumnCorrelation(50, out.m, a, b), C.m[a][b], 1e-12);
    }
}

// The defining property of the eigenvalue generator: the correlation matrix of the objects
// it returns (computed here from outAll) has the target eigenvalues. The trace check and the
// 2 x 2 case (eigenvalues 1 +- |r|) tie the two outputs together by hand.
TEST(EigenToData_D, ObjectsHaveTheTargetEigenvalues)
{
    InitRndNumberGenerator(12);
    const int count = 200, p = 3;
    std::vector<double> target{1.8, 0.9, 0.3}, achieved(p);
    TestMatrix<double> out(10, p), all(count, p), corr(p, p);
    EigenToData_D(count, 10, p, 0, target.data(), out.m, achieved.data(), 1, all.m, corr.m);
    double bias = 0;
    for (int k = 0; k < p; k++) bias += std::fabs(achieved[k] - target[k]);
    EXPECT_LT(bias, 1e-3);
    for (int a = 0; a < p; a++)
        for (int b = 0; b < p; b++)
            EXPECT_NEAR(corr.m[a][b], a == b ? 1.0 : ColumnCorrelation(count, all.m, a, b), 1e-9);
    for (int i = 0; i < 10; i++)
        for (int j = 0; j < p; j++) EXPECT_EQ(out.m[i][j], all.m[i][j]);

    std::vector<double> two{1.6, 0.4}, got(2);
    TestMatrix<double> out2(5, 2), all2(100, 2), corr2(2, 2), vectors(2, 2);
    EigenToData_D_Noise(100, 5, 2, 0, two.data(), out2.m, got.data(), vectors.m, 2, all2.m, corr2.m, 0);
    EXPECT_NEAR(std::fabs(ColumnCorrelation(100, all2.m, 0, 1)), 0.6, 1e-4);
    EXPECT_NEAR(std::fabs(vectors.m[0][0]), std::sqrt(0.5), 1e-6);
}
