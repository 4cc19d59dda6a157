#include "numeric/ranks.h"

#include "numeric/arrays.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <vector>

namespace {

constexpr double MV = -999;

// Adjusted rank by definition: the entries below it, plus the mean of the places 1 … t
// that its t equal entries (itself included) share.
std::vector<double> RanksByDefinition(const std::vector<double>& x)
{
    std::vector<double> r(x.size());
    for (size_t i = 0; i < x.size(); i++) {
        int less = 0, equal = 0;
        for (double v : x) {
            if (v < x[i]) less++;
            if (v == x[i]) equal++;
        }
        r[i] = less + (equal + 1) / 2.0;
    }
    return r;
}

// Small integers with many ties, from a fixed linear congruential sequence.
std::vector<double> TiedValues(int n, unsigned seed)
{
    std::vector<double> v(n);
    for (int i = 0; i < n; i++) {
        seed = seed * 1103515245u + 12345u;
        v[i] = double((seed >> 16) % 9) - 4;
    }
    return v;
}

} // namespace

TEST(Ranks, AdjustedRanksAgreeWithTheDefinitionByBothMethods)
{
    const std::vector<std::vector<double>> cases = {
        {3, 1, 3, 2},           // (3.5, 1, 3.5, 2)
        {7},                    // a single entry has rank 1
        {2, 2, 2},              // all tied: 2, 2, 2
        {5, MV, 1, 5},          // the plain forms rank -999 as a number
        {0.1, -0.1, 1e300, -1e300, 0.1},
        TiedValues(60, 1),      // long enough for the partitioning steps of the sort
        TiedValues(200, 7),
    };
    for (const std::vector<double>& x : cases) {
        const int n = int(x.size());
        const std::vector<double> want = RanksByDefinition(x);
        std::vector<double> sorted(n, -1), counted(n, -1);
        RankVectorAdj(n, x.data(), sorted.data());
        RankVectorDAdj(n, x.data(), counted.data());
        for (int i = 0; i < n; i++) {
            EXPECT_EQ(sorted[i], want[i]) << "n " << n << " at " << i;
            EXPECT_EQ(counted[i], want[i]) << "n " << n << " at " << i;
        }
    }
    const std::vector<double> first = RanksByDefinition({3, 1, 3, 2});
    EXPECT_EQ(first, (std::vector<double>{3.5, 1, 3.5, 2}));

    // In place.
    double x[] = {3, 1, 3, 2};
    RankVectorAdj(4, x, x);
    EXPECT_EQ(std::vector<double>(x, x + 4), (std::vector<double>{3.5, 1, 3.5, 2}));
}

TEST(Ranks, RowRanksRankEachRowOnItsOwn)
{
    double** A = newMatrix<double>(2, 3);
    double** R = newMatrix<double>(2, 3);
    double** D = newMatrix<double>(2, 3);
    const double rows[2][3] = {{3, 1, 2}, {5, 5, -1}};
    for (int i = 0; i < 2; i++)
        for (int j = 0; j < 3; j++) A[i][j] = rows[i][j];
    RankRowsAdj(2, 3, A, R);
    RankRowsDAdj(2, 3, A, D);
    const double want[2][3] = {{3, 1, 2}, {2.5, 2.5, 1}};
    for (int i = 0; i < 2; i++)
        for (int j = 0; j < 3; j++) {
            EXPECT_EQ(R[i][j], want[i][j]);
            EXPECT_EQ(D[i][j], want[i][j]);
        }
    free2D(A, 2);
    free2D(R, 2);
    free2D(D, 2);
}

TEST(Ranks, MissingValuesAreNotRanked)
{
    struct Case {
        std::vector<double> x, ranks;
    };
    const Case cases[] = {
        {{5, MV, 1, 5}, {2.5, MV, 1, 2.5}},
        {{MV, MV}, {MV, MV}},
        {{-1500, MV, 0}, {1, MV, 2}},  // a value below -999 is a value
        {{MV, 4}, {MV, 1}},
    };
    for (const Case& c : cases) {
        const int n = int(c.x.size());
        std::vector<double> r(n, 7);
        RankVectorAdjMV(n, c.x.data(), r.data());
        EXPECT_EQ(r, c.ranks);
    }
}

TEST(Ranks, RankReseAdjRanksTheUpperTriangleTogether)
{
    double** D = newMatrix<double>(3, 3);
    double** R = newMatrix<double>(3, 3);
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++) {
            D[i][j] = 9;  // diagonal and lower triangle must not take part
            R[i][j] = 7;
        }
    D[0][1] = 0.5;
    D[0][2] = 0.2;
    D[1][2] = 0.5;
    RankReseAdj(3, D, R);
    EXPECT_EQ(R[0][1], 2.5);
    EXPECT_EQ(R[0][2], 1.0);
    EXPECT_EQ(R[1][2], 2.5);
    for (int i = 0; i < 3; i++)
        for (int j = 0; j <= i; j++) EXPECT_EQ(R[i][j], 7.0) << i << "," << j;
    free2D(D, 3);
    free2D(R, 3);
}

TEST(Ranks, OrderingsGiveOneBasedPositionsInAscendingOrder)
{
    const double x[] = {-3, 1, 2};
    double byAbs[3], byValue[3];
    RankVectorAbs(3, x, byAbs);
    RankVector(3, x, byValue);
    EXPECT_EQ(std::vector<double>(byAbs, byAbs + 3), (std::vector<double>{2, 3, 1}));
    EXPECT_EQ(std::vector<double>(byValue, byValue + 3), (std::vector<double>{1, 2, 3}));

    const int v[] = {5, 1, 4};
    int order[3];
    IndexVector(3, v, order);
    EXPECT_EQ(std::vector<int>(order, order + 3), (std::vector<int>{2, 3, 1}));

    // A longer vector: the ordering must visit the values in non-decreasing order and be a
    // permutation of 1 … n.
    const std::vector<double> t = TiedValues(40, 3);
    std::vector<double> out(40);
    RankVectorAbs(40, t.data(), out.data());
    std::vector<int> seen(41, 0);
    for (int i = 0; i < 40; i++) {
        const int p = int(out[i]);
        ASSERT_GE(p, 1);
        ASSERT_LE(p, 40);
        seen[p]++;
        if (i > 0) {
            EXPECT_LE(std::fabs(t[int(out[i - 1]) - 1]), std::fabs(t[p - 1]));
        }
    }
    for (int p = 1; p <= 40; p++) EXPECT_EQ(seen[p], 1);
}

TEST(Ranks, MatrixPercentileIgnoresMissingValues)
{
    // 1 … 10 in a 2 × 5 matrix, then the same values among ten -999 in a 4 × 5 matrix:
    // the smallest value whose rank / 10 exceeds the fraction.
    double** A = newMatrix<double>(2, 5);
    double** B = newMatrix<double>(4, 5);
    for (int k = 0; k < 10; k++) A[k / 5][k % 5] = 10 - k;
    for (int k = 0; k < 20; k++) B[k / 5][k % 5] = k % 2 ? MV : 1 + k / 2;
    struct Case {
        double fraction, value;
    };
    for (const Case c : {Case{0.5, 6}, Case{0, 1}, Case{0.95, 10}, Case{0.55, 6}, Case{0.65, 7}}) {
        EXPECT_EQ(MatrixPercentile(2, 5, A, c.fraction), c.value) << c.fraction;
        EXPECT_EQ(MatrixPercentile(4, 5, B, c.fraction), c.value) << c.fraction;
    }
    EXPECT_EQ(MatrixPercentile(2, 5, A, 1), 3.4028234663852886e38);
    EXPECT_EQ(MatrixPercentile(4, 5, B, 1), 3.4028234663852886e38);
    free2D(A, 2);
    free2D(B, 4);
}
