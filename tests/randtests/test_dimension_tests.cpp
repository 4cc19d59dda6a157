#include "randtests/dimension_tests.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "common/temp_folder.h"
#include "numeric/helpers.h"
#include "numeric/matrix_fixture.h"
#include "numeric/random_lists.h"
#include "numeric/thread_count.h"

namespace {

std::string ReadFile(const std::string& name)
{
    std::ifstream in(name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

bool AtLeast(double a, double b)
{
    return AlmostEqual2sComplement(a, b, 1) || a > b;
}

// Eigenvalues of the 2 x 2 cross products of the columns of Y (n x 2), descending, and how many
// an ordination keeps (share of the positive sum above 1e-8).
struct Eigen2 {
    double e[2];
    int kept;
};

Eigen2 CrossProductEigen(const std::vector<std::vector<double>>& Y)
{
    double a = 0, b = 0, d = 0;
    for (const auto& row : Y) {
        a += row[0] * row[0];
        b += row[0] * row[1];
        d += row[1] * row[1];
    }
    const double half = (a + d) / 2, root = std::sqrt((a - d) * (a - d) / 4 + b * b);
    Eigen2 r{{half + root, half - root}, 0};
    const double positive = (r.e[0] > 0 ? r.e[0] : 0) + (r.e[1] > 0 ? r.e[1] : 0);
    while (r.kept < 2 && 100 * r.e[r.kept] / positive > 1e-6) r.kept++;
    return r;
}

// Column c of the result takes row list[r] of column c of A, a fresh RndList(n) per column.
std::vector<std::vector<double>> PermuteColumns(const std::vector<std::vector<double>>& A)
{
    const int n = int(A.size()), p = int(A[0].size());
    std::vector<std::vector<double>> Y(n, std::vector<double>(p));
    std::vector<int> list(n);
    for (int c = 0; c < p; c++) {
        RndList(n, list.data());
        for (int r = 0; r < n; r++) Y[r][c] = A[list[r] - 1][c];
    }
    return Y;
}

// Five units, two variables, two axes with orthogonal unit scores u1, u2 and loadings v1, v2:
// X = 3 u1 v1' + u2 v2', eigenvalues of the cross products 90 and 10.
struct TwoAxes {
    Matrix scores{{6, 3, 0, -3, -6}, {1, -2, 0, -2, 1}};
    Matrix loadings{{0.6, 0.8}, {0.8, -0.6}};
    double lambda[2] = {90, 10};
    std::vector<std::vector<double>> Layer(int a) const
    {
        std::vector<std::vector<double>> L(5, std::vector<double>(2));
        for (int u = 0; u < 5; u++)
            for (int v = 0; v < 2; v++) L[u][v] = scores[a][u] * loadings[a][v];
        return L;
    }
    Matrix X() const
    {
        Matrix x(5, 2);
        for (int u = 0; u < 5; u++)
            for (int v = 0; v < 2; v++) x[u][v] = Layer(0)[u][v] + Layer(1)[u][v];
        return x;
    }
};

TEST(RVDIMPermutation, StatisticAndPEqualTheBruteForceLoop)
{
    Threads one(1);
    TwoAxes d;
    Matrix X = d.X();
    const int nPermutations = 300;
    double obs[2], p[2];
    InitRndNumberGenerator(12);
    RVDIMPermutation_D(5, 2, 2, nPermutations, X.get(), d.loadings.get(), d.scores.get(), d.lambda, 2, 0, 0, 0, 2, 1,
                       nullptr, 0, 0, false, obs, p, 'n', 6);
    EXPECT_DOUBLE_EQ(obs[0], 90 / std::sqrt(90.0 * 90 + 10 * 10));
    EXPECT_DOUBLE_EQ(obs[1], 1.0);  // the last axis of a positive eigenvalue

    // Residuals: axis 1 the whole X, axis 2 its second layer.
    std::vector<std::vector<double>> residual[2] = {d.Layer(0), d.Layer(1)};
    for (int u = 0; u < 5; u++)
        for (int v = 0; v < 2; v++) residual[0][u][v] += d.Layer(1)[u][v];
    double count[2] = {1, 1}, effective[2] = {0, 0};
    InitRndNumberGenerator(12);
    for (int i = 2; i <= nPermutations; i++)
        for (int a = 0; a < 2; a++) {
            const Eigen2 e = CrossProductEigen(PermuteColumns(residual[a]));
            if (e.kept < 1) continue;
            const double rnd = e.kept == 2 ? e.e[0] / std::sqrt(e.e[0] * e.e[0] + e.e[1] * e.e[1]) : 1.0;
            if (AtLeast(rnd, obs[a])) count[a]++;
            effective[a]++;
        }
    EXPECT_DOUBLE_EQ(p[0], count[0] / (effective[0] + 1));
    EXPECT_DOUBLE_EQ(p[1], count[1] / (effective[1] + 1));
    EXPECT_GT(p[0], 0.05);
    EXPECT_LT(p[1], 0.9);
}

// Four units, three variables, three axes: the third axis is variable 1 alone, so its permuted
// residual keeps one axis, while the residuals of axes 1 and 2 keep two or three. Every axis
// counts every permutation, whatever the last ordination kept.
TEST(RVDIMPermutation, EachAxisCountsWhenItsOwnOrdinationKeptAnAxis)
{
    Threads one(1);
    TempFolder folder;
    const double r2 = std::sqrt(2.0);
    // Column 0 = 0.5 (1,-1,1,-1); columns 1, 2 = 2 (1,1,-1,-1) +- (1,-1,-1,1).
    Matrix X{{0.5, 3, 1}, {-0.5, 1, 3}, {0.5, -3, -1}, {-0.5, -1, -3}};
    Matrix scores{{2 * r2, 2 * r2, -2 * r2, -2 * r2}, {r2, -r2, -r2, r2}, {0.5, -0.5, 0.5, -0.5}};
    Matrix loadings{{0, 1 / r2, 1 / r2}, {0, 1 / r2, -1 / r2}, {1, 0, 0}};
    const double lambda[3] = {32, 8, 1};
    double obs[3], p[3];
    InitRndNumberGenerator(5);
    RVDIMPermutation_D(4, 3, 3, 10, X.get(), loadings.get(), scores.get(), lambda, 2, 0, 0, 0, 2, 1, nullptr, 0, 0,
                       false, obs, p, 'y', 6);
    const std::string trace = ReadFile("Zaraze.txt");
    EXPECT_NE(trace.find("Number of effective permutations for each axis (specified number = 10 permutations):\n"
                         "Axis 1:\t10\nAxis 2:\t10\nAxis 3:\t10\n"),
              std::string::npos)
        << trace.substr(trace.size() > 800 ? trace.size() - 800 : 0);
    EXPECT_DOUBLE_EQ(p[2], 1.0);  // one variable: every permuted RVDIM 1 is 1
    for (int a = 0; a < 2; a++) {
        EXPECT_GT(p[a], 0.0);
        EXPECT_LE(p[a], 1.0);
    }
    // The layers in the trace are the ordinated data's: axis 3's is column 0 alone.
    EXPECT_NE(trace.find("Data matrix layer corresponding to dimension 3:\n0.5\t0\t0\t\n"),
              std::string::npos);
    EXPECT_NE(trace.find("Test criterion: RVDIM (Dray 2008)\n"), std::string::npos);
}

TEST(RVDIMPermutation, WithoutPermutationsEveryPIsOne)
{
    Threads one(1);
    TwoAxes d;
    Matrix X = d.X();
    double obs[2], p[2] = {7, 7};
    RVDIMPermutation_D(5, 2, 2, 1, X.get(), d.loadings.get(), d.scores.get(), d.lambda, 2, 0, 0, 0, 2, 1, nullptr, 0, 0,
                       false, obs, p, 'n', 6);
    EXPECT_EQ(p[0], 1.0);
    EXPECT_EQ(p[1], 1.0);
}

// ---- Eigenvalues and pseudo-F ----

TEST(EigenPermutation, PEqualTheBruteForceLoop)
{
    Threads one(1);
    TwoAxes d;
    Matrix X = d.X();
    const int nPermutations = 400;
    double pEig[2], pF[2], above[2];
    InitRndNumberGenerator(31);
    EigenPermutation_D(5, 2, 2, 5, 2, nPermutations, X.get(), nullptr, d.lambda, 2, 0, 0, 0, 2, 1, nullptr, 0, 0, false,
                       pEig, pF, above, 'n', 6);

    std::vector<std::vector<double>> x;
    for (int u = 0; u < 5; u++) x.push_back(X.row(u));
    const double F = 90.0 / 10.0;
    double eig[2] = {1, 1}, pseudoF = 1, sums[2] = {0, 0};
    InitRndNumberGenerator(31);
    for (int i = 2; i <= nPermutations; i++) {
        const Eigen2 e = CrossProductEigen(PermuteColumns(x));
        for (int a = 0; a < e.kept; a++) {
            sums[a] += e.e[a];
            if (AtLeast(e.e[a], d.lambda[a])) eig[a]++;
        }
        const double G = e.kept == 2 ? e.e[0] / e.e[1] : std::numeric_limits<double>::infinity();
        if (e.kept >= 1 && AtLeast(G, F)) pseudoF++;
    }
    EXPECT_DOUBLE_EQ(pEig[0], eig[0] / nPermutations);
    EXPECT_DOUBLE_EQ(pEig[1], eig[1] / nPermutations);
    EXPECT_DOUBLE_EQ(pF[0], pseudoF / nPermutations);
    EXPECT_EQ(pF[1], 1.0);  // the last axis has no observed ratio
    for (int a = 0; a < 2; a++)
        EXPECT_EQ(above[a], d.lambda[a] > sums[a] / (nPermutations - 1) ? 0.0 : 1.0) << sums[a] / (nPermutations - 1);
    EXPECT_LT(pEig[0], 0.9);
    EXPECT_GT(pEig[0], 0.01);
}

// Indicator columns (1, 0, 0) and (0, 1, 0), centred: a permutation putting both 1s on one unit
// leaves one axis, whose pseudo-F has no later eigenvalue and is +infinity; the others reproduce
// the observed eigenvalues. Every permutation counts.
TEST(EigenPermutation, AnOrdinationKeepingFewerAxesCountsItsLastRatioAsInfinite)
{
    Threads one(1);
    const double lambda[2] = {1, 1.0 / 3};
    for (unsigned long seed = 1; seed <= 10; seed++) {
        Matrix X{{1, 0}, {0, 1}, {0, 0}};
        double pEig[2], pF[2], above[2];
        InitRndNumberGenerator(seed);
        EigenPermutation_D(3, 2, 2, 3, 2, 20, X.get(), nullptr, lambda, 2, 0, 3, 0, 2, 1, nullptr, 0, 0, false, pEig,
                           pF, above, 'n', 6);
        EXPECT_EQ(pF[0], 1.0) << seed;
    }
    // One axis tested on three independent columns: no observed ratio at all.
    Matrix X{{1, 0, 2}, {0, 3, 1}, {2, 1, 0}, {4, 0, 1}};
    const double lambda1[1] = {20};
    double pEig[1], pF[1], above[1];
    InitRndNumberGenerator(2);
    EigenPermutation_D(4, 3, 3, 4, 1, 30, X.get(), nullptr, lambda1, 2, 0, 0, 0, 2, 1, nullptr, 0, 0, false, pEig, pF,
                       above, 'n', 6);
    EXPECT_EQ(pF[0], 1.0);
    EXPECT_GT(pEig[0], 0.0);
}

// One variable: every permutation reproduces its eigenvalue e (its sum of squares, 14). An
// observed eigenvalue a little below e is not above the mean of the permuted ones.
TEST(EigenPermutation, MeanOfThePermutedEigenvaluesLeavesOutTheObservedDataSet)
{
    Threads one(1);
    Matrix X{{1}, {2}, {3}};
    const double lambda[1] = {0.995 * 14};
    double pEig[1], pF[1], above[1];
    InitRndNumberGenerator(3);
    EigenPermutation_D(3, 1, 1, 3, 1, 100, X.get(), nullptr, lambda, 2, 0, 0, 0, 2, 1, nullptr, 0, 0, false, pEig, pF,
                       above, 'n', 6);
    EXPECT_EQ(above[0], 1.0);
    EXPECT_DOUBLE_EQ(pEig[0], 1.0);
    const double higher[1] = {14.5};
    EigenPermutation_D(3, 1, 1, 3, 1, 100, X.get(), nullptr, higher, 2, 0, 0, 0, 2, 1, nullptr, 0, 0, false, pEig, pF,
                       above, 'n', 6);
    EXPECT_EQ(above[0], 0.0);
    EXPECT_DOUBLE_EQ(pEig[0], 0.01);
    // Without permutations nothing is above a mean.
    EigenPermutation_D(3, 1, 1, 3, 1, 1, X.get(), nullptr, higher, 2, 0, 0, 0, 2, 1, nullptr, 0, 0, false, pEig, pF,
                       above, 'n', 6);
    EXPECT_EQ(above[0], 1.0);
    EXPECT_EQ(pEig[0], 1.0);
    EXPECT_EQ(pF[0], 1.0);
}

// ---- The trace ----

TEST(DimensionTrace, IsAppendedOnlyWhenAskedAndSkippedWhenTheFileDoesNotOpen)
{
    Threads one(1);
    TempFolder folder;
    TwoAxes d;
    Matrix X = d.X();
    double pEig[2], pF[2], above[2];
    EigenPermutation_D(5, 2, 2, 5, 2, 5, X.get(), nullptr, d.lambda, 2, 0, 0, 0, 2, 1, nullptr, 0, 0, false, pEig, pF,
                       above, 'n', 6);
    EXPECT_FALSE(std::filesystem::exists("Zaraze.txt"));

    {
        std::ofstream("Zaraze.txt") << "earlier results\n";
    }
    InitRndNumberGenerator(4);
    EigenPermutation_D(5, 2, 2, 5, 2, 5, X.get(), nullptr, d.lambda, 2, 0, 0, 0, 2, 1, nullptr, 0, 0, false, pEig, pF,
                       above, 'y', 6);
    const std::string trace = ReadFile("Zaraze.txt");
    const std::string rule(79, '-');
    EXPECT_EQ(trace.rfind("earlier results\n\n" + rule + "\nRANDOMIZATION TEST: Data and results of each permutation\n" +
                              rule + "\n",
                          0),
              0u);
    EXPECT_NE(trace.find("Number of permutations: 5\nTest criterion: eigenvalue itself (ter Braak 1988), pseudo-F "
                         "ratio (ter Braak 1988)\n\n" +
                         rule + "\nPermutation 1:\n"),
              std::string::npos);
    EXPECT_NE(trace.find("\nObserved eigenvalue in the data (axes 1 to 2):\t9\t0\t"), std::string::npos);
    EXPECT_NE(trace.find("Iteration: 5\nRandom data:\n"), std::string::npos);
    EXPECT_NE(trace.find("Pseudo-F ratios and corresponding probabilities p(Pseudo-F_rnd >= Pseudo-F_obs) (ter Braak "
                         "1998)\nResults:\n9\t0\t\n"),
              std::string::npos);

    // A trace file that cannot be opened is reported; the test runs and gives its P-values.
    double again[2];
    InitRndNumberGenerator(4);
    testing::internal::CaptureStderr();
    EigenPermutation_D(5, 2, 2, 5, 2, 5, X.get(), nullptr, d.lambda, 2, 0, 0, 0, 2, 1, nullptr, 0, 0, false, again, pF,
                       above, 'y', 6, "no_such_folder/Zaraze.txt");
    EXPECT_NE(testing::internal::GetCapturedStderr().find("can't open no_such_folder/Zaraze.txt"), std::string::npos);
    EXPECT_EQ(again[0], pEig[0]);
    EXPECT_EQ(again[1], pEig[1]);
}

} // namespace
