#include "randtests/nearest_neighbour.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <numeric>
#include <string>
#include <vector>

#include "numeric/helpers.h"
#include "numeric/matrix_fixture.h"
#include "numeric/printed_text.h"
#include "numeric/random_lists.h"
#include "numeric/thread_count.h"

namespace {

TEST(PairingTriesLimit, IsAHundredTimesTheLogOfTheFactorial)
{
    struct Case {
        int n, limit;
    } cases[] = {
        {1, 0}, {2, 30}, {3, 77}, {4, 138}, {5, 207}, {10, 655}, {100, 15797},
        // 1755! overflows the long double: 100 lgamma(1756) / ln 10.
        {1755, 493354},
        // Beyond the int range.
        {20000000, INT_MAX},
    };
    for (const Case& c : cases) EXPECT_EQ(PairingTriesLimit(c.n), c.limit) << c.n;
}

// A 2n x 2n matrix whose first-set x second-set block is block; every other cell is a sentinel
// that would win any search reading it.
Matrix PairingMatrix(const std::vector<std::vector<double>>& block)
{
    const int n = int(block.size());
    Matrix D(2 * n, 2 * n, -1e9);
    for (int i = 0; i < n; i++)
        for (int k = 0; k < n; k++) D[i][n + k] = block[i][k];
    return D;
}

// The greedy pairing of one order of the first set: each unit takes its nearest free partner.
double Greedy(const std::vector<std::vector<double>>& block, const std::vector<int>& order, std::vector<int>* pairing)
{
    const int n = int(block.size());
    std::vector<bool> taken(n, false);
    double total = 0;
    for (int u : order) {
        int best = -1;
        for (int k = 0; k < n; k++)
            if (!taken[k] && (best < 0 || block[u][k] < block[u][best])) best = k;
        taken[best] = true;
        total += block[u][best];
        if (pairing) (*pairing)[u] = best;
    }
    return total;
}

// n = 4 has 24 orders and stops after 138 tries without improvement: the best greedy total over
// every order is found. The greedy totals depend on the order (unit 0's nearest partner is also
// unit 1's): 9.5, 10.5, 15, 15.5 or 16; the best is the optimal assignment's 9.5.
TEST(NearNeigSSq, FindsTheBestGreedyPairingOverAllOrders)
{
    const std::vector<std::vector<double>> block = {
        {1, 2, 9, 9}, {1, 8, 9, 3}, {9, 2.5, 4, 9}, {9, 9, 3, 3.5}};
    std::vector<int> order = {0, 1, 2, 3};
    double best = DBL_MAX;
    do best = std::min(best, Greedy(block, order, nullptr));
    while (std::next_permutation(order.begin(), order.end()));
    EXPECT_EQ(best, 9.5);
    const Matrix D = PairingMatrix(block);
    InitRndNumberGenerator(1);
    EXPECT_DOUBLE_EQ(NearNeigSSq(4, D.get()), best);
    std::vector<int> pairing(4);
    InitRndNumberGenerator(2);
    const double total = NearNeigSSqWhich(4, D.get(), pairing.data());
    EXPECT_DOUBLE_EQ(total, best);
    double sum = 0;
    for (int i = 0; i < 4; i++) sum += block[i][pairing[i]];
    EXPECT_DOUBLE_EQ(sum, total);
    std::vector<int> sorted = pairing;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<int>{0, 1, 2, 3}));
}

// Every pairing of a constant block totals the same: only the first try improves, and the search
// ends after 1 + 138 tries, each drawing one RndList(4).
TEST(NearNeigSSq, EqualTotalsNeitherReplaceThePairingNorResetTheCount)
{
    const Matrix D = PairingMatrix(std::vector<std::vector<double>>(4, std::vector<double>(4, 0.5)));
    InitRndNumberGenerator(9);
    std::vector<int> pairing(4, -1);
    EXPECT_DOUBLE_EQ(NearNeigSSqWhich(4, D.get(), pairing.data()), 2.0);
    std::vector<int> next(4), twin(4), first(4);
    RndList(4, next.data());
    InitRndNumberGenerator(9);
    RndList(4, first.data());
    for (int i = 1; i < 1 + 138; i++) RndList(4, twin.data());
    RndList(4, twin.data());
    EXPECT_EQ(next, twin);
    // The kept pairing is the first try's: its first unit took partner 0, the next 1, ...
    for (int t = 0; t < 4; t++) EXPECT_EQ(pairing[first[t] - 1], t);
}

TEST(NearNeigSSq, OneUnitMakesOneTry)
{
    Matrix D{{-5, 2.5}, {-5, -5}};
    InitRndNumberGenerator(4);
    EXPECT_DOUBLE_EQ(NearNeigSSq(1, D.get()), 2.5);
    const int sizes[] = {2, 3};
    EXPECT_DOUBLE_EQ(NearNeigAvgCentroid(1, D.get(), sizes), 5.0 * 2.5 / 6.0);
    std::vector<int> next(3), twin(3);
    RndList(3, next.data());
    InitRndNumberGenerator(4);
    RndList(1, twin.data());
    RndList(1, twin.data());
    RndList(3, twin.data());
    EXPECT_EQ(next, twin);
}

// A block whose best pairing is plainly 0-1, 1-0 (every order finds it).
TEST(NearNeigAvgCentroid, WeightsEachPairBySizes)
{
    const Matrix D = PairingMatrix({{5, 1}, {2, 6}});
    const int sizes[] = {1, 4, 2, 5};  // first set 1, 4; second set 2, 5
    InitRndNumberGenerator(3);
    // Pairs (0, 1): (1 + 5) 1 / 5; (1, 0): (4 + 2) 2 / 8.
    EXPECT_DOUBLE_EQ(NearNeigAvgCentroid(2, D.get(), sizes), (6.0 / 5.0 + 12.0 / 8.0) / 2);
}

// ---- TS1 ----

// Communities x OTUs with the resemblance S of four OTUs (upper triangle given).
const Matrix kDissim{{0, 0.2, 0.7, 0.4}, {0, 0, 0.5, 0.9}, {0, 0, 0, 0.3}, {0, 0, 0, 0}};

TEST(NearNeigTS1, MeanNearestNeighbourResemblanceWithinCommunities)
{
    // Presence data: community 0 holds OTUs 0, 1, 3: nearest 0.2, 0.2, 0.4 (mean 0.8/3);
    // community 1 holds 1, 2, 3: 0.5, 0.3, 0.3 (mean 1.1/3); community 2 holds OTU 2 alone.
    Matrix W{{1, 1, 0, 1}, {0, 1, 1, 1}, {0, 0, 1, 0}};
    Matrix S(kDissim);
    EXPECT_DOUBLE_EQ(NearNeigAvgTraitResemblance_WithinCommunity(4, 3, W.get(), S.get(), true, true, nullptr),
                     (0.8 / 3 + 1.1 / 3) / 2);
    EXPECT_EQ(S[3][1], 0.9);  // mirrored in place
    // Abundances weight the dissimilarities by W_j W_k: community 0 with (2, 1, 0, 3):
    // 0.2 * 2 + 0.2 * 2 + 0.4 * 6 = 3.2 over 3 OTUs.
    Matrix A{{2, 1, 0, 3}};
    EXPECT_DOUBLE_EQ(NearNeigAvgTraitResemblance_WithinCommunity(4, 1, A.get(), S.get(), true, false, nullptr), 3.2 / 3);
    // Similarities 1 - d: the largest similarity, divided by W_j W_k: 0.8 / 2, 0.8 / 2, 0.6 / 6.
    Matrix Sim(4, 4);
    for (int j = 0; j < 4; j++)
        for (int k = 0; k < 4; k++) Sim[j][k] = j == k ? 1 : 1 - S[j][k];
    EXPECT_DOUBLE_EQ(NearNeigAvgTraitResemblance_WithinCommunity(4, 1, A.get(), Sim.get(), false, false, nullptr),
                     (0.4 + 0.4 + 0.1) / 3);
    // Without mirror the lower triangle is read as it stands.
    Matrix L(kDissim);
    L[1][0] = 0.05;
    Matrix P{{1, 1, 0, 0}};
    EXPECT_DOUBLE_EQ(NearNeigAvgTraitResemblance_WithinCommunity(4, 1, P.get(), L.get(), true, false, nullptr),
                     (0.2 + 0.05) / 2);
}

// A missing value in W is not a presence: the row (1, -999, 1, 0) is the row (1, 0, 1, 0).
TEST(NearNeigTS1, MissingPerformanceIsAbsence)
{
    for (bool dissim : {true, false}) {
        Matrix S(kDissim), T(kDissim);
        Matrix withMissing{{1, -999, 1, 0}, {1, 1, 0, 1}}, plain{{1, 0, 1, 0}, {1, 1, 0, 1}};
        const double a =
            NearNeigAvgTraitResemblance_WithinCommunity(4, 2, withMissing.get(), S.get(), dissim, true, nullptr);
        const double b = NearNeigAvgTraitResemblance_WithinCommunity(4, 2, plain.get(), T.get(), dissim, true, nullptr);
        EXPECT_DOUBLE_EQ(a, b) << dissim;
    }
}

// ---- Limiting similarity ----

double TS1(const Matrix& W, const std::vector<std::vector<double>>& S, bool dissim)
{
    double sum = 0;
    int communities = 0;
    for (int c = 0; c < W.rows; c++) {
        std::vector<int> present;
        for (int j = 0; j < W.cols; j++)
            if (W[c][j] > 0) present.push_back(j);
        if (present.size() < 2) continue;
        double total = 0;
        for (int j : present) {
            double best = dissim ? DBL_MAX : -DBL_MAX;
            int which = -1;
            for (int k : present)
                if (k != j && (dissim ? S[j][k] < best : S[j][k] > best)) best = S[j][k], which = k;
            total += dissim ? best * W[c][j] * W[c][which] : best / (W[c][j] * W[c][which]);
        }
        sum += total / present.size();
        communities++;
    }
    return sum / communities;
}

// P rebuilt over the stream: one RndList(nOTU) per permutation relabels the OTUs' resemblances.
double BruteForceLimitingP(const Matrix& W, const Matrix& S, bool dissim, int nPermutations, unsigned long seed)
{
    const int n = S.rows;
    std::vector<std::vector<double>> full(n, std::vector<double>(n));
    for (int j = 0; j < n; j++)
        for (int k = 0; k < n; k++) full[j][k] = j <= k ? S[j][k] : S[k][j];
    const double observed = TS1(W, full, dissim);
    InitRndNumberGenerator(seed);
    std::vector<int> list(n);
    double count = 1;
    for (int i = 1; i < nPermutations; i++) {
        RndList(n, list.data());
        std::vector<std::vector<double>> p(n, std::vector<double>(n));
        for (int j = 0; j < n; j++)
            for (int k = 0; k < n; k++) p[j][k] = full[list[j] - 1][list[k] - 1];
        const double rnd = TS1(W, p, dissim);
        if (AlmostEqual2sComplement(rnd, observed, 1) || (dissim ? rnd > observed : rnd < observed)) count++;
    }
    return count / nPermutations;
}

TEST(ProbLimitingSimilarity, PEqualsTheBruteForceLoopInBothDirections)
{
    const Matrix W{{2, 1, 0, 3, 0}, {0, 1, 1, 1, 2}, {1, 0, 2, 0, 1}, {0, 0, 0, 1, 0}};
    Matrix S{{0, 0.2, 0.7, 0.4, 0.6}, {-1, 0, 0.5, 0.9, 0.1}, {-1, -1, 0, 0.3, 0.8}, {-1, -1, -1, 0, 0.45},
             {-1, -1, -1, -1, 0}};
    for (bool dissim : {true, false}) {
        Matrix s(S);
        if (!dissim)
            for (int j = 0; j < 5; j++)
                for (int k = j + 1; k < 5; k++) s[j][k] = 1 - S[j][k];
        const double expected = BruteForceLimitingP(W, s, dissim, 500, 17);
        EXPECT_GT(expected, 0.01);
        EXPECT_LT(expected, 0.99);
        Matrix work(s);
        InitRndNumberGenerator(17);
        const std::string trace =
            Printed([&](FILE* f) { EXPECT_DOUBLE_EQ(Prob_LimitingSimilarity(500, 5, 4, W.get(), work.get(), dissim, true, f), expected); });
        EXPECT_EQ(work[4][0], s[0][4]);
        EXPECT_NE(trace.find(dissim ? "\nObserved dissimilarity matrix of 5 OTUs:\n" : "\nObserved similarity matrix of 5 OTUs:\n"),
                  std::string::npos);
        char last[80];
        std::snprintf(last, sizeof last, "Cummulative frequency=%g\n", expected * 500);
        EXPECT_NE(trace.find("\nIteration 499\tRandom test statistic=\t"), std::string::npos);
        EXPECT_EQ(trace.substr(trace.size() - std::string(last).size()), last);
    }
}

// No community holds two OTUs: every statistic is 0/0 and, being the same NaN, every data set
// counts.
TEST(ProbLimitingSimilarity, NoCommunityWithTwoOTUsGivesOne)
{
    const Matrix W{{1, 0, 0}, {0, 0, 2}};
    Matrix S{{0, 0.3, 0.6}, {0, 0, 0.2}, {0, 0, 0}};
    InitRndNumberGenerator(1);
    EXPECT_DOUBLE_EQ(Prob_LimitingSimilarity(40, 3, 2, W.get(), S.get(), true, false, nullptr), 1.0);
}

} // namespace
