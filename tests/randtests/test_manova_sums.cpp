// Sums of squares of the randomization analysis of variance against vegan's adonis2 on the
// same Euclidean distances, and the reading rules of the sums-of-squares members.
#include "randtests/manova.h"

#include "randtests/manova_design.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr double kTol = 1e-10;

// The 16 units of a balanced 2 x 2 x 2 design with two units per cell.
ManovaDesign::Coordinates ThreeFactorPoints()
{
    return {{1, 2, 0}, {2, 3, 1}, {0, 1, 1}, {3, 3, 0}, {5, 1, 2}, {6, 4, 2}, {4, 2, 3}, {7, 3, 1},
            {2, 8, 0}, {3, 6, 0}, {1, 7, 4}, {4, 9, 1}, {8, 0, 2}, {5, 2, 3}, {6, 5, 1}, {9, 4, 0}};
}
const std::vector<int> kA3 = {1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2};
const std::vector<int> kB3 = {1, 1, 1, 1, 2, 2, 2, 2, 1, 1, 1, 1, 2, 2, 2, 2};
const std::vector<int> kC3 = {1, 1, 2, 2, 1, 1, 2, 2, 1, 1, 2, 2, 1, 1, 2, 2};

}  // namespace

TEST(ManovaSums, OneAndTwoFactorsMatchAdonis2)
{
    // R: X <- cbind(c(1,2,0,3,5,6,4,7,2,3,1,4), c(2,3,1,3,1,4,2,3,8,6,7,9));
    //    A <- factor(rep(1:3, each=4)); B <- factor(rep(1:2, 6)); d <- dist(X)
    //    adonis2(d ~ A*B, by="terms"): A 104.83333, B 16.08333, A:B 2.16667, Residual 9.5,
    //    Total 132.58333; adonis2(d ~ B): B 16.08333.
    {
        ManovaDesign two(ReferencePoints(), {ReferenceA(), ReferenceB()});
        two.in.nPermutations = 1;
        RandomizationTestManova t(&two.in);
        const manovaResults r = t.GetManovaResults();
        EXPECT_NEAR(r.sumSquares[0][0], 104.83333333333, 1e-9);
        EXPECT_NEAR(r.sumSquares[1][1], 16.08333333333, 1e-9);
        EXPECT_NEAR(r.sumSquares[0][1], 2.16666666667, 1e-9);
        EXPECT_NEAR(r.sumSquares[2][2], 104.83333333333 + 16.08333333333 + 2.16666666667, 1e-9);
        EXPECT_NEAR(r.sumSquares[3][3], 132.58333333333, 1e-9);
        EXPECT_NEAR(r.sumSquares[3][3] - r.sumSquares[2][2], 9.5, 1e-9);  // residual = qWithin
        EXPECT_TRUE(t.AllCombinations(0, 1));
    }
    {
        // One factor: the all-factor partition is the factor itself.
        ManovaDesign one(ReferencePoints(), {ReferenceA()});
        one.in.nPermutations = 1;
        RandomizationTestManova t(&one.in);
        const manovaResults r = t.GetManovaResults();
        EXPECT_NEAR(r.sumSquares[0][0], 104.83333333333, 1e-9);
        EXPECT_NEAR(r.sumSquares[1][1], 104.83333333333, 1e-9);
        EXPECT_NEAR(r.sumSquares[2][2], 132.58333333333, 1e-9);
        EXPECT_EQ(t.GroupCount(0), 3);
        EXPECT_EQ(t.GroupCount(1), 3);
    }
    {
        // F = Qb/Qw without degrees of freedom: 104.8333/27.75 for A alone, adonis2's
        // pseudo-F times 2/9 (R: adonis2(d ~ A): SS 104.83333, Residual 27.75, F 17).
        ManovaDesign one(ReferencePoints(), {ReferenceA()});
        one.in.nPermutations = 1;
        one.in.optF = true;
        RandomizationTestManova t(&one.in);
        EXPECT_NEAR(t.GetManovaResults().sumSquares[0][0], 104.83333333333 / 27.75, 1e-10);
        EXPECT_NEAR(t.GetManovaResults().sumSquares[0][0] * 9 / 2, 17, 1e-10);
    }
}

TEST(ManovaSums, ThreeFactorsAndBlockDesign)
{
    // R: X <- cbind(c(1,2,0,3,5,6,4,7,2,3,1,4,8,5,6,9), c(2,3,1,3,1,4,2,3,8,6,7,9,0,2,5,4),
    //    c(0,1,1,0,2,2,3,1,0,0,4,1,2,3,1,0)); A <- factor(rep(1:2, each=8));
    //    B <- factor(rep(rep(1:2, each=4),2)); C <- factor(rep(rep(1:2, each=2),4))
    //    adonis2(dist(X) ~ A*B*C, by="terms"): A 36.5625, B 95.5625, C 4.3125, A:B 26.8125,
    //    A:C 6.5625, B:C 7.5625, A:B:C 6.3125, Residual 46.5, Total 230.1875
    ManovaDesign design(ThreeFactorPoints(), {kA3, kB3, kC3});
    design.in.nPermutations = 1;
    {
        RandomizationTestManova t(&design.in);
        const manovaResults r = t.GetManovaResults();
        const double expected[3][3] = {{36.5625, 26.8125, 6.5625}, {0, 95.5625, 7.5625}, {0, 0, 4.3125}};
        for (int i = 0; i < 3; i++)
            for (int k = i; k < 3; k++) EXPECT_NEAR(r.sumSquares[i][k], expected[i][k], kTol) << i << k;
        EXPECT_NEAR(r.qOther, 6.3125, kTol);
        EXPECT_NEAR(r.sumSquares[4][4], 230.1875, kTol);
        EXPECT_NEAR(r.sumSquares[4][4] - r.sumSquares[3][3], 46.5, kTol);
    }
    {
        // The block's interactions and the three-factor interaction join the within Q:
        // 46.5 + 26.8125 + 6.5625 + 6.3125; as F the factor B is 95.5625 / that.
        design.in.blockDesign = true;
        design.in.optF = true;
        RandomizationTestManova t(&design.in);
        const double within = 46.5 + 26.8125 + 6.5625 + 6.3125;
        EXPECT_NEAR(t.GetManovaResults().sumSquares[1][1], 95.5625 / within, kTol);
        EXPECT_NEAR(t.GetManovaResults().qOther, 6.3125 / within, kTol);
    }
}

TEST(ManovaSums, MissingLevelCombination)
{
    // Cells (1,1), (1,2), (2,1) only: 3 of the 4 combinations of A and B.
    ManovaDesign design({{0}, {1}, {3}, {4}, {7}, {9}}, {{1, 1, 1, 1, 2, 2}, {1, 1, 2, 2, 1, 1}});
    design.in.nPermutations = 1;
    RandomizationTestManova t(&design.in);
    EXPECT_FALSE(t.AllCombinations(0, 1));
    EXPECT_EQ(t.GroupCount(2), 3);  // all-factor partition
}

TEST(ManovaSums, TrianglesMasksAndSquaredEntries)
{
    // The members read the upper triangle in place and, through a list, the lower one; the
    // two triangles hold different numbers here to tell them apart.
    ManovaDesign design({{0}, {1}, {2}, {3}}, {{1, 1, 2, 2}});
    design.in.nPermutations = 1;
    RandomizationTestManova t(&design.in);
    double upper[4][4] = {{0, 1, 2, 3}, {0, 0, 4, 5}, {0, 0, 0, 6}, {0, 0, 0, 0}};
    double lower[4][4] = {{0, 0, 0, 0}, {10, 0, 0, 0}, {20, 40, 0, 0}, {30, 50, 60, 0}};
    double m[4][4];
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++) m[i][j] = upper[i][j] + lower[i][j];
    const double* rows[4] = {m[0], m[1], m[2], m[3]};
    const bool all[4] = {true, true, true, true};
    const bool first3[4] = {true, true, true, false};
    const bool none[4] = {false, false, false, false};
    const bool single[4] = {false, true, false, false};
    const int identity[4] = {1, 2, 3, 4};
    const int reversed[4] = {4, 3, 2, 1};

    // Upper: (1 + 4 + 16) / 3 over units 1..3; squared entries summed as they stand.
    EXPECT_DOUBLE_EQ(t.WithinGrSqDissim(4, rows, first3, all, false), 21.0 / 3);
    EXPECT_DOUBLE_EQ(t.WithinGrSqDissim(4, rows, first3, all, true), 7.0 / 3);
    // Lower through the identity: 10, 20, 40.
    EXPECT_DOUBLE_EQ(t.WithinGrSqDissim(4, rows, first3, all, identity, true), 70.0 / 3);
    // Positions 0..2 hold units 4, 3, 2: pairs (4,3) 60, (4,2) 50, (3,2) 40.
    EXPECT_DOUBLE_EQ(t.WithinGrSqDissim(4, rows, first3, all, reversed, true), 150.0 / 3);
    // Both masks must hold.
    EXPECT_DOUBLE_EQ(t.WithinGrSqDissim(4, rows, all, first3, true), 7.0 / 3);
    EXPECT_EQ(t.WithinGrSqDissim(4, rows, none, all, true), 0.0);
    EXPECT_EQ(t.WithinGrSqDissim(4, rows, single, all, identity, false), 0.0);

    // Single precision gives the same sums on these integers.
    float fm[4][4];
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++) fm[i][j] = static_cast<float>(m[i][j]);
    const float* frows[4] = {fm[0], fm[1], fm[2], fm[3]};
    EXPECT_DOUBLE_EQ(t.WithinGrSqDissim(4, frows, first3, all, reversed, true), 150.0 / 3);

    // A contrast whose coefficients all have one sign: the negative side is empty, W(2) = 0.
    // Units 1, 2 on the positive side, 1..3 in the contrast; the object squares the entries.
    const bool side1[4] = {true, true, false, false};
    const bool* masks[3] = {first3, side1, none};
    double qw = -1;
    EXPECT_DOUBLE_EQ(t.GrContrastSS(4, rows, masks, all, &qw), 21.0 / 3 - 1.0 / 2);
    EXPECT_DOUBLE_EQ(qw, 1.0 / 2);
}
