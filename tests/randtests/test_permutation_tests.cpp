#include "randtests/permutation_tests.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "numeric/helpers.h"
#include "numeric/matrix_fixture.h"
#include "numeric/printed_text.h"
#include "numeric/random_lists.h"
#include "numeric/thread_count.h"

namespace {

constexpr double kMissing = -999.0;

// Pearson correlation of the upper triangles of two n x n matrices, pairs holding -999 left
// out; 0 when a sum of squares is 0.
double UpperPearson(int n, const std::vector<std::vector<double>>& a, const std::vector<std::vector<double>>& b)
{
    std::vector<double> x, y;
    for (int i = 0; i < n; i++)
        for (int j = i + 1; j < n; j++)
            if (a[i][j] != kMissing && b[i][j] != kMissing) {
                x.push_back(a[i][j]);
                y.push_back(b[i][j]);
            }
    double mx = 0, my = 0;
    for (size_t k = 0; k < x.size(); k++) mx += x[k], my += y[k];
    mx /= x.size();
    my /= y.size();
    double sxy = 0, sxx = 0, syy = 0;
    for (size_t k = 0; k < x.size(); k++) {
        sxy += (x[k] - mx) * (y[k] - my);
        sxx += (x[k] - mx) * (x[k] - mx);
        syy += (y[k] - my) * (y[k] - my);
    }
    return sxx == 0 || syy == 0 ? 0.0 : sxy / std::sqrt(sxx * syy);
}

std::vector<std::vector<double>> Rows(const Matrix& m)
{
    std::vector<std::vector<double>> v;
    for (int i = 0; i < m.rows; i++) v.push_back(m.row(i));
    return v;
}

// Distances |x_i - x_j| in both triangles.
Matrix LineDistances(const std::vector<double>& x)
{
    const int n = int(x.size());
    Matrix d(n, n);
    for (int i = 0; i < n; i++)
        for (int j = 0; j < n; j++) d[i][j] = std::fabs(x[i] - x[j]);
    return d;
}

// The two-sided Mantel P rebuilt from the definition over the stream of lists that seed gives.
double BruteForceMantelP(int n, int nPermutations, const Matrix& D1, const Matrix& D2, unsigned long seed)
{
    const auto a = Rows(D1), b = Rows(D2);
    const double observed = UpperPearson(n, a, b);
    InitRndNumberGenerator(seed);
    std::vector<int> list(n);
    double count = 1;
    for (int i = 1; i < nPermutations; i++) {
        RndList(n, list.data());
        std::vector<std::vector<double>> p(n, std::vector<double>(n, 0.0));
        for (int j = 0; j < n; j++)
            for (int k = j + 1; k < n; k++) {
                const int u = list[j] - 1, v = list[k] - 1;
                p[j][k] = u < v ? a[u][v] : a[v][u];  // D1 read in its upper triangle
            }
        const double rnd = UpperPearson(n, p, b);
        if (AlmostEqual2sComplement(std::fabs(rnd), std::fabs(observed), 1) || std::fabs(rnd) > std::fabs(observed))
            count++;
    }
    return count / nPermutations;
}

// x = c(0,1,3,4,7,9); y = c(2,1,5,3,8,6)
const std::vector<double> kX = {0, 1, 3, 4, 7, 9};
const std::vector<double> kY = {2, 1, 5, 3, 8, 6};

TEST(ProbMantel, CorrelationMatchesVeganAndKeepsItsSign)
{
    const Matrix D1 = LineDistances(kX);
    Matrix D2 = LineDistances(kY), D3 = LineDistances(kY);
    for (int i = 0; i < 6; i++)
        for (int j = 0; j < 6; j++) D3[i][j] = i == j ? 0 : 10 - D2[i][j];
    struct Case {
        const Matrix* d2;
        double r;
    } cases[] = {
        // Rscript -e 'library(vegan); mantel(dist(x), dist(y))$statistic'
        {&D2, 0.50494040409557561},
        // Rscript -e 'library(vegan); mantel(dist(x), 10 - dist(y))$statistic'
        {&D3, -0.50494040409557561},
        {&D1, 1.0},
    };
    std::vector<double> ps;
    for (const Case& c : cases) {
        InitRndNumberGenerator(3);
        double r = 0;
        const double p = ProbMantel(6, 200, D1.get(), c.d2->get(), &r);
        EXPECT_NEAR(r, c.r, 1e-14);
        EXPECT_DOUBLE_EQ(p, BruteForceMantelP(6, 200, D1, *c.d2, 3));
        EXPECT_GT(p, 0.0);
        EXPECT_LE(p, 1.0);
        ps.push_back(p);
    }
    // 10 - D2 turns every permuted correlation into its opposite: a two-sided test gives the same P.
    EXPECT_EQ(ps[0], ps[1]);
    EXPECT_LT(ps[0], 0.5);
}

// Lower triangles hold values that a reader of the wrong triangle would see; the upper
// triangles alone decide r and P, at one thread as at eight.
TEST(ProbMantel, PEqualsTheBruteForceLoopAtAnyThreadCount)
{
    const int n = 9;
    Matrix D1(n, n), D2(n, n);
    for (int i = 0; i < n; i++)
        for (int j = i + 1; j < n; j++) {
            D1[i][j] = std::fabs(std::sin(1.0 + i * 3 + j));
            D2[i][j] = D1[i][j] + 0.8 * std::cos(2.0 * i + j);
            D1[j][i] = 50 + i;
            D2[j][i] = -7 * j;
        }
    Matrix withMissing(D2);
    withMissing[1][4] = withMissing[2][7] = kMissing;
    for (const Matrix* d2 : {&D2, &withMissing}) {
        const double expected = BruteForceMantelP(n, 999, D1, *d2, 11);
        EXPECT_GT(expected, 1.0 / 999);
        EXPECT_LT(expected, 1.0);
        for (int threads : {1, 8}) {
            Threads use(threads);
            InitRndNumberGenerator(11);
            double r = 0;
            EXPECT_DOUBLE_EQ(ProbMantel(n, 999, D1.get(), d2->get(), &r), expected) << threads << " threads";
            EXPECT_NEAR(r, UpperPearson(n, Rows(D1), Rows(*d2)), 1e-14);
        }
        // The generator stands where the one-thread run of 998 lists leaves it.
        std::vector<int> next(n), twin(n);
        RndList(n, next.data());
        InitRndNumberGenerator(11);
        for (int i = 0; i < 999; i++) RndList(n, twin.data());
        EXPECT_EQ(next, twin);
    }
}

// The Mantel P of a fixture whose P depends on the lists drawn, printed as "P=...".
double FreshProcessMantelP()
{
    const int n = 8;
    Matrix D1(n, n), D2(n, n);
    for (int i = 0; i < n; i++)
        for (int j = i + 1; j < n; j++) {
            D1[i][j] = std::fabs(std::cos(0.7 * i + 1.3 * j));
            D2[i][j] = D1[i][j] + std::sin(3.0 * i - j);
        }
    double r = 0;
    return ProbMantel(n, 199, D1.get(), D2.get(), &r);
}

// Run in a process of its own by the test below: the generator as the program starts it.
TEST(FreshProcess, DISABLED_MantelOnTheStartingGenerator)
{
    Threads one(1);
    std::printf("P=%.17g\n", FreshProcessMantelP());
}

// A test run before any seeding draws from the generator the program starts with, GSL's
// default seed, which is what seed 0 gives.
TEST(ProbMantel, BeforeAnySeedingDrawsAsAfterSeedZero)
{
    char self[4096] = {0};
    ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
    const std::string command = std::string(self) +
                                " --gtest_filter=FreshProcess.DISABLED_MantelOnTheStartingGenerator"
                                " --gtest_also_run_disabled_tests 2>/dev/null";
    FILE* child = popen(command.c_str(), "r");
    ASSERT_NE(child, nullptr);
    std::string output;
    for (int c; (c = std::fgetc(child)) != EOF;) output.push_back(static_cast<char>(c));
    pclose(child);
    const size_t at = output.find("P=");
    ASSERT_NE(at, std::string::npos) << output;
    Threads one(1);
    InitRndNumberGenerator(0);
    const double seeded = FreshProcessMantelP();
    EXPECT_EQ(std::strtod(output.c_str() + at + 2, nullptr), seeded);
    EXPECT_LT(seeded, 1.0);
}

TEST(ProbMantel, DataWithoutVarianceOrWithoutPermutationsGiveOne)
{
    const Matrix D1(5, 5, 0.1), D2 = LineDistances({0, 2, 3, 7, 8});
    InitRndNumberGenerator(5);
    double r = 7;
    EXPECT_DOUBLE_EQ(ProbMantel(5, 100, D1.get(), D2.get(), &r), 1.0);
    EXPECT_NEAR(r, 0.0, 1e-12);
    EXPECT_DOUBLE_EQ(ProbMantel(5, 100, D2.get(), D1.get(), &r), 1.0);
    EXPECT_DOUBLE_EQ(ProbMantel(5, 1, D2.get(), LineDistances({1, 0, 4, 2, 9}).get(), &r), 1.0);
}

// ---- Redundancy ----

// Rao's quadratic entropy sum_jk p_j p_k d_jk of one community, d = S (dissimilarities) or
// sqrt(1 - S) (similarities).
double Rao(const std::vector<double>& w, const std::vector<std::vector<double>>& S, bool dissim)
{
    double total = 0;
    for (double v : w) total += v;
    double q = 0;
    for (size_t j = 0; j < w.size(); j++)
        for (size_t k = 0; k < w.size(); k++)
            q += w[j] / total * w[k] / total * (dissim ? S[j][k] : std::sqrt(1 - S[j][k]));
    return q;
}

struct RedundancyData {
    Matrix S{{0, 0.2, 0.9, 0.5}, {-1, 0, 0.6, 0.3}, {-1, -1, 0, 0.8}, {-1, -1, -1, 0}};  // lower: not read
    Matrix W{{3, 1, 0, 2}, {0, 2, 2, 1}, {1, 0, 0, 4}};
    std::vector<double> diversity{0.7, 0.6, 0.5};
    std::vector<std::vector<double>> FullS() const
    {
        std::vector<std::vector<double>> s(4, std::vector<double>(4));
        for (int j = 0; j < 4; j++)
            for (int k = 0; k < 4; k++) s[j][k] = j <= k ? S[j][k] : S[k][j];
        return s;
    }
};

// The redundancy P of each community rebuilt over the stream: the list shuffled in place
// permutation after permutation, its first nOTU entries relabelling the OTUs.
std::vector<double> BruteForceRedundancyP(const RedundancyData& d, std::vector<int> list, int nPermutations,
                                          unsigned long seed, bool dissim)
{
    const auto S = d.FullS();
    std::vector<double> p(3, 1.0);
    InitRndNumberGenerator(seed);
    for (int i = 1; i < nPermutations; i++) {
        RndListSpecified(int(list.size()), list.data());
        std::vector<std::vector<double>> s(4, std::vector<double>(4));
        for (int j = 0; j < 4; j++)
            for (int k = 0; k < 4; k++) s[j][k] = S[list[j] - 1][list[k] - 1];
        for (int c = 0; c < 3; c++) {
            const double obs = d.diversity[c] - Rao(d.W.row(c), S, dissim);
            const double rnd = d.diversity[c] - Rao(d.W.row(c), s, dissim);
            if (AlmostEqual2sComplement(rnd, obs, 1) || rnd > obs) p[c]++;
        }
    }
    for (double& v : p) v /= nPermutations;
    return p;
}

TEST(ProbRedundancy, ObservedRedundancyAndPEqualTheBruteForceLoop)
{
    // The occurrence pool: community after community, the OTUs with W > 0.
    const std::vector<int> pool = {1, 2, 4, 2, 3, 4, 1, 4};
    for (bool occurrence : {false, true})
        for (bool dissim : {true, false}) {
            RedundancyData d;
            std::vector<double> p(3);
            InitRndNumberGenerator(21);
            const std::string trace = Printed([&](FILE* f) {
                EXPECT_TRUE(Prob_Redundancy(300, 4, 0, 3, d.diversity.data(), p.data(), d.S.get(), d.W.get(), dissim,
                                            true, f, occurrence));
            });
            const std::vector<int> list = occurrence ? pool : std::vector<int>{1, 2, 3, 4};
            const auto expected = BruteForceRedundancyP(RedundancyData{}, list, 300, 21, dissim);
            for (int c = 0; c < 3; c++) EXPECT_DOUBLE_EQ(p[c], expected[c]) << occurrence << dissim << c;
            // S is mirrored in place; the observed redundancy is reported in the trace.
            EXPECT_EQ(d.S[3][0], 0.5);
            char line[200];
            std::snprintf(line, sizeof line, "\nObserved redundancy in 3 communities\n%g\t%g\t%g\t\n",
                          0.7 - Rao(d.W.row(0), d.FullS(), dissim), 0.6 - Rao(d.W.row(1), d.FullS(), dissim),
                          0.5 - Rao(d.W.row(2), d.FullS(), dissim));
            EXPECT_NE(trace.find(line), std::string::npos) << trace.substr(0, 600);
            EXPECT_NE(trace.find("\nIteration 299\tRedundancy according to the null model in 3 communities:\n"),
                      std::string::npos);
        }
}

// Two occurrences cannot relabel four OTUs: the plain list 1 .. nOTU is shuffled instead,
// and nothing is read past the pool.
TEST(ProbRedundancy, APoolShorterThanTheOTUsShufflesThePlainList)
{
    RedundancyData d;
    Matrix W{{1, 0, 0, 0}, {0, 0, 0, 2}, {0, 0, 0, 0}};
    RedundancyData ref;
    for (int c = 0; c < 3; c++)
        for (int j = 0; j < 4; j++) ref.W[c][j] = W[c][j];
    std::vector<double> p(3);
    InitRndNumberGenerator(4);
    Prob_Redundancy(50, 4, 0, 2, d.diversity.data(), p.data(), d.S.get(), W.get(), true, false, nullptr, true);
    const auto expected = BruteForceRedundancyP(ref, {1, 2, 3, 4}, 50, 4, true);
    EXPECT_DOUBLE_EQ(p[0], expected[0]);
    EXPECT_DOUBLE_EQ(p[1], expected[1]);
}

// ---- r(XE) and r(XE.T) ----

// Euclidean distances between the rows of X = W U.
std::vector<std::vector<double>> DX(const Matrix& W, const std::vector<std::vector<double>>& U)
{
    const int nComm = W.rows, nTypes = int(U[0].size());
    std::vector<std::vector<double>> X(nComm, std::vector<double>(nTypes, 0.0));
    for (int c = 0; c < nComm; c++)
        for (int t = 0; t < nTypes; t++)
            for (int j = 0; j < W.cols; j++)
                if (W[c][j] != kMissing) X[c][t] += W[c][j] * U[j][t];
    std::vector<std::vector<double>> D(nComm, std::vector<double>(nComm, 0.0));
    for (int a = 0; a < nComm; a++)
        for (int b = 0; b < nComm; b++) {
            double s = 0;
            for (int t = 0; t < nTypes; t++) s += (X[a][t] - X[b][t]) * (X[a][t] - X[b][t]);
            D[a][b] = std::sqrt(s);
        }
    return D;
}

double Partial(double rxy, double rxz, double ryz)
{
    return (rxy - rxz * ryz) / std::sqrt((1 - rxz * rxz) * (1 - ryz * ryz));
}

struct XEData {
    Matrix U{{1, 0}, {0.7, 0.3}, {0.2, 0.8}, {0, 1}, {0.5, 0.5}};
    Matrix W{{4, 1, 0, 0, 2}, {1, 3, 1, 0, 0}, {0, 1, 3, 2, 1}, {0, 0, 1, 4, 3}};
    Matrix DT = LineDistances({0.1, 0.4, 0.5, 0.9});
    Matrix DE = LineDistances({1, 3, 2, 7});
    double rTE = UpperPearson(4, Rows(DT), Rows(DE));
};

struct XEResult {
    double pXE, pXET;
};

// Both P-values rebuilt over the stream: a fresh RndList per permutation (fresh) or the
// list 1 .. nOTU (or the pool) shuffled in place.
XEResult BruteForceXE(const XEData& d, bool fresh, std::vector<int> list, int nPermutations, unsigned long seed)
{
    std::vector<std::vector<double>> U;
    for (int j = 0; j < 5; j++) U.push_back(d.U.row(j));
    auto corr = [&](const std::vector<std::vector<double>>& u, double* xe) {
        const auto dx = DX(d.W, u);
        *xe = UpperPearson(4, Rows(d.DE), dx);
        return Partial(*xe, UpperPearson(4, dx, Rows(d.DT)), d.rTE);
    };
    double xe;
    const double xet = corr(U, &xe);
    XEResult p{1, 1};
    InitRndNumberGenerator(seed);
    for (int i = 1; i < nPermutations; i++) {
        if (fresh) RndList(5, list.data());
        else RndListSpecified(int(list.size()), list.data());
        std::vector<std::vector<double>> u;
        for (int j = 0; j < 5; j++) u.push_back(U[list[j] - 1]);
        double rxe;
        const double rxet = corr(u, &rxe);
        if (AlmostEqual2sComplement(rxe, xe, 1) || rxe > xe) p.pXE++;
        if (AlmostEqual2sComplement(rxet, xet, 1) || rxet > xet) p.pXET++;
    }
    p.pXE /= nPermutations;
    p.pXET /= nPermutations;
    return p;
}

TEST(ProbRoXET, StatisticsAndPEqualTheBruteForceLoopForEveryList)
{
    Threads one(1);  // the Euclidean distances need no team for four communities
    XEData d;
    {
        // The observed correlations in the trace come from the definition.
        std::vector<std::vector<double>> U;
        for (int j = 0; j < 5; j++) U.push_back(d.U.row(j));
        const auto dx = DX(d.W, U);
        const double xe = UpperPearson(4, Rows(d.DE), dx), xt = UpperPearson(4, dx, Rows(d.DT));
        double pXE, pXET;
        const std::string trace = Printed([&](FILE* f) {
            Prob_ro_XE_T(3, 5, 2, 4, d.U.get(), d.W.get(), d.rTE, d.DT.get(), d.DE.get(), &pXE, &pXET, 6, true, f);
        });
        char line[200];
        std::snprintf(line, sizeof line, "\nObserved ro(XT)=\t%g\nObserved ro(XE)=\t%g\nObserved ro(XE.T)=\t%g\n", xt,
                      xe, Partial(xe, xt, d.rTE));
        EXPECT_NE(trace.find(line), std::string::npos) << trace;
    }
    const std::vector<int> pool = {1, 2, 5, 1, 2, 3, 2, 3, 4, 5, 3, 4, 5};
    struct Case {
        int overload;  // 1 fresh list, 2 kept list, 3 kept occurrence pool
        std::vector<int> list;
    } cases[] = {{1, {0, 0, 0, 0, 0}}, {2, {1, 2, 3, 4, 5}}, {3, pool}};
    for (const Case& c : cases) {
        double pXE = 0, pXET = 0;
        InitRndNumberGenerator(8);
        if (c.overload == 1)
            EXPECT_TRUE(Prob_ro_XE_T(400, 5, 2, 4, d.U.get(), d.W.get(), d.rTE, d.DT.get(), d.DE.get(), &pXE, &pXET,
                                     6, false, nullptr));
        else
            EXPECT_TRUE(Prob_ro_XE_T(400, 5, 2, 4, d.U.get(), d.W.get(), d.rTE, d.DT.get(), d.DE.get(), &pXE, &pXET,
                                     6, false, nullptr, c.overload == 3));
        const XEResult expected = BruteForceXE(d, c.overload == 1, c.list, 400, 8);
        EXPECT_DOUBLE_EQ(pXE, expected.pXE) << c.overload;
        EXPECT_DOUBLE_EQ(pXET, expected.pXET) << c.overload;
        EXPECT_LT(pXE, 1.0);
    }
}

// Resemblance options 1, 2 and 4 have no measure: the test refuses them, writes nothing and
// marks both P-values missing; option 3 (cross products) runs.
TEST(ProbRoXET, ResemblanceOptionWithoutMeasureIsRefused)
{
    Threads one(1);  // the Euclidean distances need no team for four communities
    XEData d;
    for (int option : {1, 2, 4, 3}) {
        double pXE = 0, pXET = 0;
        bool ok = false;
        testing::internal::CaptureStderr();
        const std::string trace = Printed([&](FILE* f) {
            ok = Prob_ro_XE_T(20, 5, 2, 4, d.U.get(), d.W.get(), d.rTE, d.DT.get(), d.DE.get(), &pXE, &pXET, option,
                              true, f, false);
        });
        const std::string err = testing::internal::GetCapturedStderr();
        if (option == 3) {
            EXPECT_TRUE(ok);
            EXPECT_FALSE(trace.empty());
            EXPECT_GT(pXE, 0.0);
            EXPECT_LE(pXE, 1.0);
            EXPECT_EQ(err, "");
        } else {
            EXPECT_FALSE(ok) << option;
            EXPECT_EQ(trace, "");
            EXPECT_EQ(err, "Undefined resemblance option!\n");
            EXPECT_EQ(pXE, -999);
            EXPECT_EQ(pXET, -999);
        }
    }
}

// A community whose every value is missing has X = 0 in the observed data and in every
// permuted data set alike; with identical rows of U no permutation changes X, so every random
// correlation is the observed one.
TEST(ProbRoXET, NullDataAreFormedAsTheObservedData)
{
    Threads one(1);  // the Euclidean distances need no team for four communities
    const Matrix U{{0.6, 0.4}, {0.6, 0.4}, {0.6, 0.4}};
    const Matrix W{{1, 2, 0}, {kMissing, kMissing, kMissing}, {0, 1, 3}};
    const Matrix DT = LineDistances({0.2, 0.5, 0.1}), DE = LineDistances({3, 1, 2});
    const double rTE = UpperPearson(3, Rows(DT), Rows(DE));
    double pXE = 0, pXET = 0;
    InitRndNumberGenerator(2);
    const std::string trace = Printed([&](FILE* f) {
        Prob_ro_XE_T(30, 3, 2, 3, U.get(), W.get(), rTE, DT.get(), DE.get(), &pXE, &pXET, 6, true, f);
    });
    EXPECT_DOUBLE_EQ(pXE, 1.0);
    EXPECT_DOUBLE_EQ(pXET, 1.0);
    auto after = [&](const std::string& tag, size_t from) {
        const size_t at = trace.find(tag, from);
        if (at == std::string::npos) return std::string("?");
        const size_t begin = at + tag.size();
        return trace.substr(begin, trace.find_first_of("\t\n", begin) - begin);
    };
    const std::string xe = after("Observed ro(XE)=\t", 0), xet = after("Observed ro(XE.T)=\t", 0);
    int iterations = 0;
    for (size_t at = trace.find("Random ro(XE) =\t"); at != std::string::npos;
         at = trace.find("Random ro(XE) =\t", at + 1)) {
        EXPECT_EQ(after("Random ro(XE) =\t", at), xe);
        EXPECT_EQ(after("Random ro(XE.T) =\t", at), xet);
        iterations++;
    }
    EXPECT_EQ(iterations, 29);
}

// Two communities with equal X and no resemblance in DT and DE: each correlation is 0/0.
// The observed value is not a number, and every permuted data set counts.
TEST(ProbRoXET, CorrelationThatIsNotANumberGivesOne)
{
    Threads one(1);  // the Euclidean distances need no team for four communities
    const Matrix U{{1, 0}, {0, 1}, {0, 1}};
    const Matrix W{{1, 1, 0}, {1, 0, 1}};
    const Matrix DT(2, 2, 0.0), DE(2, 2, 0.0);
    for (bool kept : {false, true}) {
        double pXE = 0, pXET = 0;
        InitRndNumberGenerator(6);
        if (kept)
            Prob_ro_XE_T(60, 3, 2, 2, U.get(), W.get(), 0.0, DT.get(), DE.get(), &pXE, &pXET, 6, false, nullptr, false);
        else
            Prob_ro_XE_T(60, 3, 2, 2, U.get(), W.get(), 0.0, DT.get(), DE.get(), &pXE, &pXET, 6, false, nullptr);
        EXPECT_DOUBLE_EQ(pXE, 1.0);
        EXPECT_DOUBLE_EQ(pXET, 1.0);
    }
}

} // namespace
