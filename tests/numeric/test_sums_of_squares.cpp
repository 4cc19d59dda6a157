#include "numeric/sums_of_squares.h"

#include "numeric/matrix_fixture.h"
#include "numeric/arrays.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <vector>

namespace {

constexpr double kSentinel = 555.0;

using Mat = TestMatrix<double>;

// Distances |x_i - x_j| in the upper triangle only (the lower one holds garbage that must
// not be read); squared when asked.
void LineUpper(const std::vector<double>& x, Mat& D, bool squared = false)
{
    const int n = static_cast<int>(x.size());
    for (int i = 0; i < n; i++)
        for (int j = 0; j < n; j++) {
            const double d = std::fabs(x[i] - x[j]);
            D[i][j] = j > i ? (squared ? d * d : d) : (i == j ? 0 : -1e9);
        }
}

// Between-group SS of 1-D data from the group means: sum of n_g (mean_g - mean)^2.
double ClassicBetween(const std::vector<double>& x, const std::vector<int>& labels)
{
    double m = 0;
    for (double v : x) m += v / x.size();
    double ss = 0;
    for (int g : std::vector<int>{1, 2, 3, 4}) {
        double s = 0;
        int k = 0;
        for (size_t i = 0; i < x.size(); i++)
            if (labels[i] == g) {
                s += x[i];
                k++;
            }
        if (k) ss += k * (s / k - m) * (s / k - m);
    }
    return ss;
}

} // namespace

TEST(DistanceSumsOfSquares, UnitSquare)
{
    // Corners (0,0), (1,0), (0,1), (1,1); groups of two adjacent corners.
    const double px[4] = {0, 1, 0, 1}, py[4] = {0, 0, 1, 1};
    Mat D(4, 4), D2(4, 4);
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++) {
            D[i][j] = std::hypot(px[i] - px[j], py[i] - py[j]);
            D2[i][j] = D[i][j] * D[i][j];
        }
    EXPECT_DOUBLE_EQ(SumSqDissim(4, D.m, false), 2);  // (4 x 1 + 2 x 2) / 4
    const int labels[4] = {1, 1, 2, 2};
    const int select[4] = {1, 1, 1, 1};
    double qb = 0, qt = 0;
    EXPECT_DOUBLE_EQ(BetweenGrSqDissim(4, D.m, labels, &qb, &qt, select, false), 1);
    EXPECT_DOUBLE_EQ(qb, 1);
    EXPECT_DOUBLE_EQ(qt, 2);
    EXPECT_DOUBLE_EQ(BetweenGrSqDissim(4, D2.m, labels, &qb, &qt, select, true), 1);
    EXPECT_DOUBLE_EQ(qt, 2);
    const int members[4] = {1, 1, 0, 2};  // only exactly 1 is a member
    EXPECT_DOUBLE_EQ(WithinGrSqDissim(4, D.m, members, false), 0.5);
    const bool bmembers[4] = {false, false, true, true};
    EXPECT_DOUBLE_EQ(WithinGrSqDissim(4, D.m, bmembers, false), 0.5);
}

TEST(DistanceSumsOfSquares, SelectionsAndSingletons)
{
    Mat D(5, 5);
    LineUpper({0, 2, 3, 7, 100}, D);
    const struct {
        std::vector<int> labels, select;
        double qt, qb;
    } cases[] = {
        // The fifth unit is not selected: groups {0, 2} and {3, 7}.
        {{1, 1, 9, 9, 4}, {1, 1, 1, 1, 0}, 104 / 4.0, 104 / 4.0 - 4 / 2.0 - 16 / 2.0},
        // Only an entry of exactly 1 selects; a single-member group has SS 0.
        {{1, 1, 9, 5, 4}, {1, 1, 1, 0, 2}, (4 + 9 + 1) / 3.0, (4 + 9 + 1) / 3.0 - 4 / 2.0},
        // No unit selected.
        {{1, 1, 2, 2, 3}, {0, 0, 0, 0, 2}, 0, 0},
    };
    for (const auto& c : cases) {
        double qb = -1, qt = -1;
        BetweenGrSqDissim(5, D.m, c.labels.data(), &qb, &qt, c.select.data(), false);
        EXPECT_DOUBLE_EQ(qt, c.qt);
        EXPECT_DOUBLE_EQ(qb, c.qb);
    }
}

TEST(DistanceSumsOfSquares, ContrastsAndPairwiseAgainstGroupMeans)
{
    // Three groups on a line; the contrast (+1, -1, 0) is the between-sides SS of groups 1
    // and 2, n1 n2 / (n1 + n2) (m1 - m2)^2.
    const std::vector<double> x = {1, 2, 6, 7, 8, 20};
    const std::vector<int> labels = {1, 1, 2, 2, 2, 3};
    Mat D(6, 6);
    LineUpper(x, D);
    const int coef[3] = {1, -1, 0};
    const double m1 = 1.5, m2 = 7, between12 = 2.0 * 3 / 5 * (m1 - m2) * (m1 - m2);
    double within = -1;
    EXPECT_NEAR(GrContrastSqDissim(6, D.m, labels.data(), coef, false), between12, 1e-12);
    EXPECT_NEAR(GrContrastSS(6, D.m, labels.data(), coef, false, &within), between12, 1e-12);
    EXPECT_NEAR(within, 0.5 + 2, 1e-12);  // SS of {1, 2} and of {6, 7, 8}

    // The same contrast from membership vectors, int and bool.
    int a[6] = {1, 1, 1, 1, 1, 0}, b[6] = {1, 1, 0, 0, 0, 0}, nn[6] = {0, 0, 1, 1, 1, 0};
    const int* sets[3] = {a, b, nn};
    EXPECT_NEAR(GrContrastSS(6, D.m, sets, false, &within), between12, 1e-12);
    bool ba[6], bb[6], bn[6];
    for (int i = 0; i < 6; i++) {
        ba[i] = a[i];
        bb[i] = b[i];
        bn[i] = nn[i];
    }
    const bool* bsets[3] = {ba, bb, bn};
    EXPECT_NEAR(GrContrastSS(6, D.m, bsets, false, &within), between12, 1e-12);

    Mat Q(3, 3, kSentinel);
    BetweenGrSSPairwise(6, D.m, Q.m, labels.data(), 3, false);
    EXPECT_NEAR(Q[0][0], 0.5, 1e-12);
    EXPECT_NEAR(Q[1][1], 2, 1e-12);
    EXPECT_NEAR(Q[2][2], 0, 1e-12);
    EXPECT_NEAR(Q[0][1], between12, 1e-12);
    EXPECT_NEAR(Q[0][2], 2.0 / 3 * (20 - m1) * (20 - m1), 1e-12);
    EXPECT_NEAR(Q[1][2], 3.0 / 4 * (20 - m2) * (20 - m2), 1e-12);
    EXPECT_EQ(Q[1][0], kSentinel);

    // Group and contrast sums from membership vectors.
    int g1[6] = {1, 1, 0, 0, 0, 0}, g2[6] = {0, 0, 1, 1, 1, 0}, g3[6] = {0, 0, 0, 0, 0, 1};
    const int* groups[3] = {g1, g2, g3};
    const int* const* contrasts[1] = {sets};
    Mat Qc(1, 3, kSentinel);
    double qb = 0, qt = 0;
    GroupSqDissimWZ3(6, D.m, false, 3, groups, contrasts, &qb, &qt, 1, Qc.m, true);
    EXPECT_NEAR(qb, ClassicBetween(x, labels), 1e-10);
    EXPECT_NEAR(Qc[0][0], between12, 1e-12);
    EXPECT_NEAR(Qc[0][2], 2.5, 1e-12);
    EXPECT_EQ(Qc[0][1], kSentinel);
}

TEST(DistanceManova, TwoFactorsAgainstClassicAnova)
{
    // python3, classic two-way ANOVA from cell and marginal means:
    // x = 3 5 8 10 4 4 12 16, A = 1 1 1 1 2 2 2 2, B = 1 1 2 2 1 1 2 2:
    // total 149.5, A 12.5, B 112.5, AB 12.5, cells 137.5, residual 12.
    const std::vector<double> x = {3, 5, 8, 10, 4, 4, 12, 16};
    std::vector<int> A = {1, 1, 1, 1, 2, 2, 2, 2}, B = {1, 1, 2, 2, 1, 1, 2, 2};
    const int* labels[2] = {A.data(), B.data()};
    const int select[8] = {1, 1, 1, 1, 1, 1, 1, 1};
    Mat D2(8, 8), P(8, 8);
    LineUpper(x, D2, true);
    for (int i = 0; i < 8; i++)
        for (int j = 0; j < 8; j++) P[i][j] = x[i] * x[j];
    for (bool squared : {true, false}) {
        SCOPED_TRACE(squared);
        Mat Q(2, 2, kSentinel);
        double qcells = 0, qres = 0, qt = 0;
        bool saturated = true, incomplete = true;
        Manova(8, squared ? D2.m : P.m, 2, labels, select, &qcells, Q.m, &qres, &qt, nullptr, nullptr, nullptr,
               squared, &saturated, &incomplete);
        EXPECT_NEAR(qt, 149.5, 1e-10);
        EXPECT_NEAR(Q[0][0], 12.5, 1e-10);
        EXPECT_NEAR(Q[1][1], 112.5, 1e-10);
        EXPECT_NEAR(Q[0][1], 12.5, 1e-10);
        EXPECT_NEAR(qcells, 137.5, 1e-10);
        EXPECT_NEAR(qres, 12, 1e-10);
        EXPECT_FALSE(saturated);
        EXPECT_FALSE(incomplete);
    }
}

TEST(DistanceManova, OneFactorSaturatedAndIncompleteDesigns)
{
    const int select[4] = {1, 1, 1, 1};
    // One factor: the main effect is Qb and the residual Qt - Qb. Contrast (1, -1) too.
    {
        Mat D2(4, 4);
        LineUpper({1, 3, 4, 10}, D2, true);
        int A[4] = {1, 1, 2, 2};
        const int* labels[1] = {A};
        int coef[2] = {1, -1};
        const int* c0[1] = {coef};
        const int* const* contrasts[1] = {c0};
        const int nContrasts[1] = {1};
        Mat Q(1, 1), Qc(1, 1);
        double qcells = 0, qres = 0, qt = 0;
        bool saturated = true, incomplete = true;
        Manova(4, D2.m, 1, labels, select, &qcells, Q.m, &qres, &qt, nContrasts, contrasts, Qc.m, true,
               &saturated, &incomplete);
        EXPECT_NEAR(Q[0][0], 25, 1e-12);
        EXPECT_NEAR(Qc[0][0], 25, 1e-12);
        EXPECT_NEAR(qres, 45 - 25, 1e-12);
        EXPECT_FALSE(saturated);
    }
    // Every unit its own cell: main effects and the interaction as usual, no residual.
    {
        Mat D2(4, 4);
        LineUpper({1, 3, 4, 10}, D2, true);
        int A[4] = {1, 1, 2, 2}, B[4] = {1, 2, 1, 2};
        const int* labels[2] = {A, B};
        Mat Q(2, 2);
        double qcells = 0, qres = -1, qt = 0;
        bool saturated = false, incomplete = true;
        Manova(4, D2.m, 2, labels, select, &qcells, Q.m, &qres, &qt, nullptr, nullptr, nullptr, true,
               &saturated, &incomplete);
        EXPECT_TRUE(saturated);
        EXPECT_FALSE(incomplete);
        EXPECT_NEAR(Q[0][0], 25, 1e-12);
        EXPECT_NEAR(Q[1][1], 16, 1e-12);
        EXPECT_NEAR(Q[0][1], 4, 1e-12);
        EXPECT_NEAR(qcells, qt, 1e-12);
        EXPECT_NEAR(qres, 0, 1e-12);
    }
    // Two factors that coincide: only the cells (1,1) and (2,2), each of two units, so the
    // design is incomplete, and A + B exceed the cells' SS: the negative interaction is
    // marked with the largest double.
    {
        Mat D2(4, 4);
        LineUpper({0, 0, 10, 10}, D2, true);
        int A[4] = {1, 1, 2, 2}, B[4] = {1, 1, 2, 2};
        const int* labels[2] = {A, B};
        Mat Q(2, 2);
        double qcells = 0, qres = 0, qt = 0;
        bool saturated = true, incomplete = false;
        Manova(4, D2.m, 2, labels, select, &qcells, Q.m, &qres, &qt, nullptr, nullptr, nullptr, true,
               &saturated, &incomplete);
        EXPECT_FALSE(saturated);
        EXPECT_TRUE(incomplete);
        EXPECT_EQ(Q[0][1], DBL_MAX);
    }
}

TEST(DistanceSumsOfSquares, AdditiveModelResiduals)
{
    // X = a_i + b_j + c_k exactly: the additive model of the right order leaves 0.
    const int n = 8;
    int f1[n], f2[n], f3[n];
    Mat X(n, 1), R(n, 1, kSentinel);
    const double a[2] = {0, 4}, b[2] = {1, -2}, c[2] = {10, 30};
    for (int u = 0; u < n; u++) {
        f1[u] = 1 + (u & 1);
        f2[u] = 1 + ((u >> 1) & 1);
        f3[u] = 5 + 2 * ((u >> 2) & 1);  // level codes 5 and 7
        X[u][0] = a[f1[u] - 1] + b[f2[u] - 1] + c[(f3[u] - 5) / 2];
    }
    const int* levels[3] = {f1, f2, f3};
    const int nLevels[3] = {2, 2, 2};
    int codes1[2] = {1, 2}, codes3[2] = {5, 7};
    const int* codes[3] = {codes1, codes1, codes3};
    const int three[3] = {1, 2, 3};
    Residuals(n, 1, 3, levels, nLevels, codes, X.m, R.m, 3, three);
    for (int u = 0; u < n; u++) EXPECT_NEAR(R[u][0], 0, 1e-12) << u;
    // Model 1 on factor 3: X minus its level mean, which leaves a_i + b_j - their means.
    const int third[1] = {3};
    Residuals(n, 1, 3, levels, nLevels, codes, X.m, R.m, 1, third);
    for (int u = 0; u < n; u++) EXPECT_NEAR(R[u][0], a[f1[u] - 1] - 2 + b[f2[u] - 1] + 0.5, 1e-12) << u;
    // Model 2 on factors 1 and 2: c_k - its mean remains.
    const int two[2] = {1, 2};
    Residuals(n, 1, 3, levels, nLevels, codes, X.m, R.m, 2, two);
    for (int u = 0; u < n; u++) EXPECT_NEAR(R[u][0], c[(f3[u] - 5) / 2] - 20, 1e-12) << u;
}

TEST(DistanceAverages, CentroidsNeighboursAndMeans)
{
    // Unsorted units: labels 1, 2, 1, 2 at 0, 10, 1, 12; every cross pair counts:
    // (10 + 12 + 9 + 11) / 4.
    Mat D(4, 4);
    LineUpper({0, 10, 1, 12}, D);
    const int labels[4] = {1, 2, 1, 2};
    Mat out(2, 2, kSentinel);
    CentroidDist(4, D.m, labels, 2, out.m);
    EXPECT_DOUBLE_EQ(out[0][1], 10.5);
    EXPECT_EQ(out[0][0], kSentinel);
    EXPECT_EQ(out[1][0], kSentinel);

    EXPECT_DOUBLE_EQ(AverageDissim(4, D.m, labels, nullptr), 10.5);
    const int select[4] = {1, 1, 1, 0};
    EXPECT_DOUBLE_EQ(AverageDissim(4, D.m, labels, select), 9.5);  // (10 + 9) / 2
    const int same[4] = {3, 3, 3, 3};
    EXPECT_TRUE(std::isnan(AverageDissim(4, D.m, same, nullptr)));

    EXPECT_DOUBLE_EQ(AverageResemblance(4, D.m), (10 + 1 + 12 + 9 + 2 + 11) / 6.0);

    // Nearest neighbours: 0, 1, 5, 7 in groups 1, 1, 2, 2: 0->5, 1->5, 5->1, 7->1.
    Mat E(4, 4);
    LineUpper({0, 1, 5, 7}, E);
    const int g[4] = {1, 1, 2, 2};
    EXPECT_DOUBLE_EQ(NearNeighDist(4, E.m, g, nullptr), (5 + 4 + 4 + 6) / 4.0);

    double count = 0;
    const double big = 2, small = 1;
    CompareLambda(&big, &small, &count);
    CompareLambda(&small, &small, &count);
    CompareLambda(&small, &big, &count);
    EXPECT_EQ(count, 2);
}
