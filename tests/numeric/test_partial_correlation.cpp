#include "numeric/partial_correlation.h"

#include "numeric/arrays.h"
#include "numeric/matrix_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

constexpr double kMissing = -999;

} // namespace

TEST(PartialCorrelation, FirstOrder)
{
    const struct {
        double rxy, rxz, ryz, expected;
    } cases[] = {
        {0.5, 1, 0.3, 0},
        {0.5, 0, 0, 0.5},
        {0.5, 0.5, 0.5, 0.25 / 0.75},
        // A controlling correlation of -1 also leaves nothing to correlate (no division by 0).
        {0.5, -1, 0.3, 0},
        {0.5, 0.3, -1, 0},
        {0.5, 0.3, -1 + 5e-10, 0},
        // Outside the 1e-9 tolerance nothing is clamped: python3 (0.2-r*0.1)/(sqrt(1-r*r)*sqrt(1-0.01))
        {0.2, 0.999999998, 0.1, 1589.1042969524942},
    };
    for (const auto& c : cases) {
        const double r = PartialCorrelation(c.rxy, c.rxz, c.ryz);
        EXPECT_NEAR(r, c.expected, 1e-9 * (1 + std::fabs(c.expected))) << c.rxy << " " << c.rxz << " " << c.ryz;
        EXPECT_TRUE(std::isfinite(r));
    }
}

TEST(PartialCorrelation, AnyOrderFromACorrelationMatrix)
{
    const Matrix R{{1, 0.6, 0.4, 0.3}, {0.6, 1, 0.5, 0.2}, {0.4, 0.5, 1, 0.1}, {0.3, 0.2, 0.1, 1}};
    const int one[1] = {2};
    EXPECT_NEAR(PartialCorrelation_GeneralProc(0, R.m, 0, 1, 1, one), PartialCorrelation(0.6, 0.4, 0.5), 1e-12);
    // Second order: python3, the first-order recursion
    // pc(pc(r01,r03,r13), pc(r02,r03,r23), pc(r12,r13,r23)).
    const int two[2] = {2, 3};
    EXPECT_NEAR(PartialCorrelation_GeneralProc(0, R.m, 0, 1, 2, two), 0.4813436962573641, 1e-12);
    // The same control twice: a singular R22.
    const int same[2] = {2, 2};
    const double inf = PartialCorrelation_GeneralProc(0, R.m, 0, 1, 2, same);
    EXPECT_TRUE(std::isinf(inf) && inf > 0);
}

TEST(Communality, CollinearVariableWithFewestPositivesIsDropped)
{
    // n = 5 so that the covariance scaling divides by sqrt(4) = 2 exactly, and centred data
    // whose cross products (2, 0, 2; 2, 2; 4) keep the elimination exact, so that the
    // collinearity is an exact zero pivot: v3 = v1 + v2, and v2 has the fewest positives.
    const Matrix X{{1, 3, 3, 3, 5}, {1, -1, 1, 3, 1}, {2, 2, 4, 6, 6}};
    double h[3];
    int kept = -1;
    EXPECT_TRUE(Communality(3, 5, X.m, h, &kept));
    EXPECT_EQ(kept, 2);
    EXPECT_EQ(h[1], kMissing);
    // v1 and v3: cross products 2, 2 and 4: r^2 = 2^2 / (2 * 4).
    EXPECT_NEAR(h[0], 0.5, 1e-12);
    EXPECT_NEAR(h[2], 0.5, 1e-12);

    // Three variables that are not collinear: all kept. python3 with exact fractions,
    // h_i = 1 - 1 / (C[i][i] * inverse(C)[i][i]) on the centred cross products C:
    // v1 is uncorrelated with both others (h 0), v2 and v3 get 49/64.
    const Matrix Y{{1, 2, 3, 4, 5}, {2, 0, 1, 0, 2}, {1, 3, 1, 5, 0}};
    EXPECT_TRUE(Communality(3, 5, Y.m, h, &kept));
    EXPECT_EQ(kept, 3);
    EXPECT_NEAR(h[0], 0, 1e-12);
    EXPECT_NEAR(h[1], 49.0 / 64, 1e-12);
    EXPECT_NEAR(h[2], 49.0 / 64, 1e-12);
}

TEST(Binarize, IndicatorColumnsThenCopies)
{
    // One categorical variable (states 1, 2, 3; a missing, a negative and a NaN code hold
    // no state) and one quantitative variable.
    const double nan = std::nan("");
    const Matrix X{{1, 0.5}, {3, 1.5}, {kMissing, 2.5}, {2, kMissing}, {-3, 4}, {nan, 5}, {3, 6}};
    const bool categorical[2] = {true, false};
    double** Y = newMatrix<double>(7, 4);
    int** states = newMatrix<int>(2, 7);
    int nStates[2], nCols = 0;
    EXPECT_TRUE(Binarize(7, 2, categorical, X.m, Y, &nCols, states, nStates));
    EXPECT_EQ(nCols, 4);
    EXPECT_EQ(nStates[0], 3);
    EXPECT_EQ(nStates[1], 1);
    EXPECT_EQ(std::vector<int>(states[0], states[0] + 3), (std::vector<int>{1, 2, 3}));
    const double expected[7][4] = {{1, 0, 0, 0.5}, {0, 0, 1, 1.5}, {0, 0, 0, 2.5}, {0, 1, 0, kMissing},
                                   {0, 0, 0, 4},   {0, 0, 0, 5},   {0, 0, 1, 6}};
    for (int r = 0; r < 7; r++)
        for (int c = 0; c < 4; c++) EXPECT_EQ(Y[r][c], expected[r][c]) << r << "," << c;
    free2D(states, 2);
    free2D(Y, 7);
}
