#include "measures/beals.h"

#include "numeric/matrix_fixture.h"
#include "numeric/thread_count.h"
#include "numeric/random_lists.h"
#include "numeric/missing_value.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <functional>
#include <vector>

namespace {


// Six sampling units of four species (abundances).
Matrix Composition()
{
    return Matrix{{2, 1, 0, 0}, {1, 0, 3, 0}, {0, 2, 1, 1}, {3, 0, 0, 2}, {0, 1, 2, 0}, {1, 1, 1, 1}};
}

// Beals value written out from its definition, independently of the library's matrix route:
// the average over the species k of the unit (weights x_uk, the focal species j left out
// unless include) of the conditional value P(j | k) over the reference X.
//  type 0: units holding k and j / units holding k;
//  type 1: abundance of k in units holding j / abundance of k;
//  type 2: sum_u x_uk x_uj / sum over the species j' (j' != k when j is left out) of the same.
// P(k | k) is 1 for types 0 and 1.
double BruteBeals(const Matrix& X, int u, int j, int type, bool include)
{
    const int nU = X.rows, nSp = X.cols;
    auto present = [&](int v, int s) { return X[v][s] > 0; };
    double num = 0, den = 0;
    for (int k = 0; k < nSp; k++) {
        if (!include && k == j) continue;
        den += X[u][k];
        double p = 0;
        if (type == 2) {
            double cross = 0, rowTotal = 0;
            for (int s = 0; s < nSp; s++) {
                if (!include && s == k) continue;
                double c = 0;
                for (int v = 0; v < nU; v++) c += X[v][k] * X[v][s];
                rowTotal += c;
                if (s == j) cross = c;
            }
            p = rowTotal > 0 ? cross / rowTotal : 0;
        } else if (k == j) {
            p = 1;
        } else {
            double both = 0, given = 0;
            for (int v = 0; v < nU; v++) {
                const double w = type == 0 ? 1.0 : X[v][k];
                if (present(v, k)) given += w;
                if (present(v, k) && present(v, j)) both += w;
            }
            p = given > 0 ? both / given : 0;
        }
        num += X[u][k] * p;
    }
    return den > 0 ? num / den : 0;
}

}  // namespace

TEST(Beals, CooccurrenceOfThreeSpecies)
{
    // Units (1, 1, 0), (1, 0, 1), (0, 1, 1): each pair shares one of the two units of either.
    Matrix X{{1, 1, 0}, {1, 0, 1}, {0, 1, 1}};
    Matrix R(3, 3);
    ConditionalProb(3, 3, X.m, R.m, 0);
    EXPECT_DOUBLE_EQ(R[0][1], 0.5);
    EXPECT_EQ(R[0][0], 1.0);
    Matrix B(3, 3);
    BealsSmoothing(3, 3, X.m, X.m, B.m, false, 0, nullptr, true, 0);
    EXPECT_DOUBLE_EQ(B[0][2], 0.5);  // (1/2)(1/2) + (1/2)(1/2)
    // Abundance products: rows to unit sum; row 0 of the raw products is (2, 1, 1).
    ConditionalProb(3, 3, X.m, R.m, 2);
    EXPECT_DOUBLE_EQ(R[0][0], 0.5);
    EXPECT_DOUBLE_EQ(R[0][1], 0.25);
    ConditionalProb(3, 3, X.m, R.m, 2, false);
    EXPECT_DOUBLE_EQ(R[0][0], 2);  // left raw
    ConditionalProb(3, 3, X.m, R.m, 2, true);
    EXPECT_DOUBLE_EQ(R[0][1], 0.25);
}

TEST(Beals, EveryFormAgainstTheDefinition)
{
    const Matrix X = Composition();
    Matrix B(6, 4);
    struct Case {
        const char* name;
        int type;
        bool include;
        std::function<void(double**, bool)> run;
    };
    const Case cases[] = {
        {"direct, abundance", 1, false, [&](double** b, bool inc) { BealsSmoothing(6, 4, X.m, X.m, b, inc); }},
        {"direct, abundance, include", 1, true, [&](double** b, bool inc) { BealsSmoothing(6, 4, X.m, X.m, b, inc); }},
        {"direct type 0", 0, false, [&](double** b, bool inc) { BealsSmoothing(6, 4, X.m, X.m, b, inc, 0); }},
        {"direct type 1", 1, false, [&](double** b, bool inc) { BealsSmoothing(6, 4, X.m, X.m, b, inc, 1, false); }},
        {"product type 0", 0, false, [&](double** b, bool inc) { BealsSmoothing(6, 4, X.m, X.m, b, false, 0, nullptr, inc, 0); }},
        {"product type 0, include", 0, true, [&](double** b, bool inc) { BealsSmoothing(6, 4, X.m, X.m, b, false, 0, nullptr, inc, 0); }},
        {"product type 1", 1, false, [&](double** b, bool inc) { BealsSmoothing(6, 4, X.m, X.m, b, false, 0, nullptr, inc, 1); }},
        {"product type 2", 2, false, [&](double** b, bool inc) { BealsSmoothing(6, 4, X.m, X.m, b, false, 0, nullptr, inc, 2); }},
        {"product type 2, include", 2, true, [&](double** b, bool inc) { BealsSmoothing(6, 4, X.m, X.m, b, false, 0, nullptr, inc, 2); }},
        {"product 11, type 1", 1, false, [&](double** b, bool inc) { BealsSmoothing(6, 4, X.m, X.m, b, false, 0, nullptr, inc, 1, false); }},
        {"product 11, type 0, include", 0, true, [&](double** b, bool inc) { BealsSmoothing(6, 4, X.m, X.m, b, false, 0, nullptr, inc, 0, false); }},
    };
    for (const Case& c : cases) {
        c.run(B.m, c.include);
        for (int u = 0; u < 6; u++)
            for (int j = 0; j < 4; j++)
                EXPECT_NEAR(B[u][j], BruteBeals(X, u, j, c.type, c.include), 1e-12)
                    << c.name << " unit " << u << " species " << j;
    }
}

TEST(Beals, DirectAndProductFormsAgreeAndSmoothInPlace)
{
    // The trait ranking's direct form and the functional analysis's product form give the
    // same smoothing of complete data.
    const Matrix X = Composition();
    Matrix direct(6, 4), product(6, 4);
    BealsSmoothing(6, 4, X.m, X.m, direct.m, false, 0);
    BealsSmoothing(6, 4, X.m, X.m, product.m, false, 0, nullptr, false, 0, false);
    for (int u = 0; u < 6; u++)
        for (int j = 0; j < 4; j++) EXPECT_NEAR(direct[u][j], product[u][j], 1e-12) << u << j;

    // Row transformation in place: X, Xref and B one matrix.
    Matrix inPlace = Composition();
    BealsSmoothing(6, 4, inPlace.m, inPlace.m, inPlace.m, false, 0, nullptr, false, 0, false);
    for (int u = 0; u < 6; u++)
        for (int j = 0; j < 4; j++) EXPECT_EQ(inPlace[u][j], product[u][j]) << u << j;

    // Full mode keeps R, with its diagonal cleared when the focal species is left out.
    Matrix Rstore(4, 4, 7), R(4, 4);
    BealsSmoothing(6, 4, X.m, X.m, product.m, false, 0, Rstore.m, false, 0, false);
    ConditionalProb(6, 4, X.m, R.m, 0, false);
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++) EXPECT_EQ(Rstore[i][j], i == j ? 0.0 : R[i][j]) << i << j;
}

TEST(Beals, OddsSingleSpeciesUnitsAndMissingValues)
{
    // Units (1, 1, 0), (1, 0, 1), (0, 1, 1): type 0 gives R = 1/2 off the diagonal; with rows
    // to unit sum (abundance products, or the unit-sum option) R = 1/4 off the diagonal.
    // Unit 2, species 0 left out, shares (0, 1/2, 1/2): plain 1/2 (1/2) + 1/2 (1/2) = 1/2;
    // the odds forms use (1/4)/(3/4) = 1/3 for each term: 1/3.
    Matrix X{{1, 1, 0}, {1, 0, 1}, {0, 1, 1}};
    Matrix B(3, 3);
    BealsSmoothing(3, 3, X.m, X.m, B.m, false, 0);
    EXPECT_DOUBLE_EQ(B[2][0], 0.5);
    BealsSmoothing(3, 3, X.m, X.m, B.m, false, 2);
    EXPECT_DOUBLE_EQ(B[2][0], 1.0 / 3);
    BealsSmoothing(3, 3, X.m, X.m, B.m, false, 0, true);
    EXPECT_DOUBLE_EQ(B[2][0], 1.0 / 3);
    // Two species always together, abundance products: R = 1/2, whose odds count as 1.
    Matrix T{{1, 1}, {2, 2}};
    Matrix Bt(2, 2);
    BealsSmoothing(2, 2, T.m, T.m, Bt.m, false, 2);
    EXPECT_DOUBLE_EQ(Bt[0][0], 1.0);  // (1/2)(1) / (1 - 1/2)

    // A unit holding one species: 0 for it in every form that leaves it out.
    Matrix Y{{1, 1, 0}, {1, 0, 1}, {0, 1, 1}, {1, 0, 0}};
    Matrix By(4, 3);
    const std::function<void()> forms[] = {
        [&] { BealsSmoothing(4, 3, Y.m, Y.m, By.m, false); },
        [&] { BealsSmoothing(4, 3, Y.m, Y.m, By.m, false, 2); },
        [&] { BealsSmoothing(4, 3, Y.m, Y.m, By.m, false, 0, true); },
        [&] { BealsSmoothing(4, 3, Y.m, Y.m, By.m, false, 0, nullptr, false, 2); },
        [&] { BealsSmoothing(4, 3, Y.m, Y.m, By.m, false, 0, nullptr, false, 1, true); },
    };
    for (const auto& form : forms) {
        By[3][0] = 9;
        form();
        EXPECT_EQ(By[3][0], 0.0);
    }

    // A missing own value has no share to leave out: -999 in direct and product forms; the
    // unit's other species are smoothed from the known values.
    Matrix M{{1, 1, missingValue}, {1, 0, 1}, {0, 1, 1}};
    Matrix Bd(3, 3), Bp(3, 3);
    BealsSmoothing(3, 3, M.m, M.m, Bd.m, false, 0);
    BealsSmoothing(3, 3, M.m, M.m, Bp.m, false, 0, nullptr, false, 0);
    EXPECT_EQ(Bd[0][2], missingValue);
    EXPECT_EQ(Bp[0][2], missingValue);
    EXPECT_NEAR(Bd[0][0], Bp[0][0], 1e-15);
    EXPECT_TRUE(std::isfinite(Bd[0][1]));
}

TEST(Beals, UpdateAfterOnePermutedSpeciesMatchesFullSmoothing)
{
    // For every product form, type and unit-sum option, focal species left out: permute the
    // values of one species, update the earlier smoothing, and compare the target's column
    // with a full smoothing of the permuted data. The rows of R change their totals here, so
    // the forms with re-summed rows are the hard case.
    const Matrix X = Composition();
    struct Case {
        bool eleven;
        int type;
        bool unitSum;
    };
    std::vector<Case> cases;
    for (int type = 0; type <= 2; type++) {
        cases.push_back({false, type, false});
        cases.push_back({true, type, false});
        cases.push_back({true, type, true});
    }
    const int permutation[6] = {3, 0, 5, 1, 2, 4};  // unit u takes the values of unit perm[u]
    for (const Case& c : cases)
        for (int target = 0; target < 4; target++) {
            auto smooth = [&](double** x, double** b, bool update, double** Rstore) {
                if (c.eleven)
                    BealsSmoothing(6, 4, x, x, b, update, target, Rstore, false, c.type, c.unitSum);
                else
                    BealsSmoothing(6, 4, x, x, b, update, target, Rstore, false, c.type);
            };
            Matrix B(6, 4), Rstore(4, 4);
            smooth(X.m, B.m, false, Rstore.m);
            const Matrix Rkept = Rstore;
            Matrix Xp = X;
            for (int u = 0; u < 6; u++) Xp[u][target] = X[permutation[u]][target];
            smooth(Xp.m, B.m, true, Rstore.m);
            Matrix full(6, 4);
            smooth(Xp.m, full.m, false, nullptr);
            for (int u = 0; u < 6; u++)
                EXPECT_NEAR(B[u][target], full[u][target], 1e-12)
                    << (c.eleven ? "eleven" : "ten") << " type " << c.type << " unitSum " << c.unitSum
                    << " target " << target << " unit " << u;
            for (int i = 0; i < 4; i++)
                for (int j = 0; j < 4; j++) EXPECT_EQ(Rstore[i][j], Rkept[i][j]);  // never written
        }
}

TEST(Beals, UpdateWithTheFocalSpeciesKeepsTheEarlierShares)
{
    // With the focal species included, the update adds s_new(R_new - R_old) over the target's
    // row and column of R to the earlier S R, so a unit whose total changed keeps its earlier
    // shares in the untouched terms. Units (1, 1, 0), (1, 0, 1), (0, 1, 1); species 0 moves
    // from unit 0 to unit 2. Expected values from the definition: shares x / total, type 0
    // R[k][j] = units holding k and j / units holding k.
    const Matrix X{{1, 1, 0}, {1, 0, 1}, {0, 1, 1}};
    Matrix Xp = X;
    Xp[0][0] = 0;
    Xp[2][0] = 1;
    auto shares = [](const Matrix& M, int u, int k) {
        return M[u][k] / (M[u][0] + M[u][1] + M[u][2]);
    };
    auto cond = [](const Matrix& M, int k, int j) {
        double both = 0, given = 0;
        for (int u = 0; u < 3; u++) {
            given += M[u][k] > 0;
            both += M[u][k] > 0 && M[u][j] > 0;
        }
        return both / given;
    };
    Matrix B(3, 3), Rstore(3, 3);
    BealsSmoothing(3, 3, X.m, X.m, B.m, false, 0, Rstore.m, true, 0);
    BealsSmoothing(3, 3, Xp.m, Xp.m, B.m, true, 0, Rstore.m, true, 0);
    for (int u = 0; u < 3; u++)
        for (int j = 0; j < 3; j++) {
            double expected = 0;
            for (int k = 0; k < 3; k++) {
                expected += shares(X, u, k) * cond(X, k, j);
                if (k == 0 || j == 0 || k == j)
                    expected += shares(Xp, u, k) * (cond(Xp, k, j) - cond(X, k, j));
            }
            EXPECT_NEAR(B[u][j], expected, 1e-12) << u << "," << j;
        }
    // Unit 0 went from shares (1/2, 1/2, 0) to (0, 1, 0): its target value lies
    // sum_k (s_old - s_new) R_old[k][0] = (1/2)(1) - (1/2)(1/2) = 1/4 above the full smoothing.
    Matrix full(3, 3);
    BealsSmoothing(3, 3, Xp.m, Xp.m, full.m, false, 0, nullptr, true, 0);
    EXPECT_NEAR(B[0][0] - full[0][0], 0.25, 1e-12);
}

TEST(Beals, TargetCooccurrenceRecomputesRowColumnAndDiagonal)
{
    // Without row rescaling, the target forms write the target's row and column and the
    // diagonal as the full form does, and nothing else.
    const Matrix X = Composition();
    const std::function<void(double**, int)> pairs[][2] = {
        {[&](double** R, int) { ConditionalProb(6, 4, X.m, R, 0); },
         [&](double** R, int t) { ConditionalProb(t, 6, 4, X.m, R, 0); }},
        {[&](double** R, int) { ConditionalProb(6, 4, X.m, R, 1); },
         [&](double** R, int t) { ConditionalProb(t, 6, 4, X.m, R, 1); }},
        {[&](double** R, int) { ConditionalProb(6, 4, X.m, R, 1, false); },
         [&](double** R, int t) { ConditionalProb(t, 6, 4, X.m, R, 1, false); }},
        {[&](double** R, int) { ConditionalProb(6, 4, X.m, R, 2, false); },
         [&](double** R, int t) { ConditionalProb(t, 6, 4, X.m, R, 2, false); }},
    };
    for (const auto& pair : pairs)
        for (int t = 0; t < 4; t++) {
            Matrix full(4, 4), part(4, 4, 77);
            pair[0](full.m, t);
            pair[1](part.m, t);
            for (int i = 0; i < 4; i++)
                for (int j = 0; j < 4; j++)
                    EXPECT_EQ(part[i][j], (i == t || j == t || i == j) ? full[i][j] : 77.0)
                        << t << " " << i << "," << j;
        }
}

namespace {

// Composition for the tests: species 0-2 vary, species 3 is present in every unit and
// species 4 in none.
Matrix TestComposition()
{
    return Matrix{{2, 1, 0, 1, 0}, {1, 0, 3, 2, 0}, {0, 2, 1, 1, 0}, {3, 0, 0, 1, 0},
                  {0, 1, 2, 4, 0}, {1, 1, 0, 1, 0}, {4, 0, 0, 2, 0}, {0, 3, 1, 1, 0}};
}

using TestRoutine = std::function<void(double**, double*, double*, int)>;

const struct {
    const char* name;
    TestRoutine run;
    bool correlation = false;
} kTests[] = {
    {"full", [](double** X, double* s, double* p, int nPerm) { BealsTest(8, 5, nPerm, X, s, p, 0); }},
    {"partial", [](double** X, double* s, double* p, int nPerm) { BealsTest_Partial(8, 5, nPerm, X, s, p, 1); }},
    {"partial, medians", [](double** X, double* s, double* p, int nPerm) { BealsTest_Partial(8, 5, nPerm, X, s, p, 0, false, 1); }},
    {"partial, unit sums", [](double** X, double* s, double* p, int nPerm) { BealsTest_Partial(8, 5, nPerm, X, s, p, 2, true, 2); }},
    {"correlation", [](double** X, double* s, double* p, int nPerm) { BealsTestBSA(8, 5, nPerm, X, s, p, 0, false); }, true},
};

}  // namespace

TEST(BealsTests, ObservedStatisticsAgainstTheDefinition)
{
    // Mean Beals value (focal species left out) over the units holding the species minus the
    // mean over the units without it.
    Threads one(1);
    Matrix X = TestComposition();
    std::vector<double> stat(5), prob(5);
    InitRndNumberGenerator(11);
    BealsTest(8, 5, 1, X.m, stat.data(), prob.data(), 0);
    for (int i = 0; i < 3; i++) {
        double sp = 0, sa = 0;
        int np = 0, na = 0;
        for (int u = 0; u < 8; u++) {
            const double b = BruteBeals(X, u, i, 0, false);
            if (X[u][i] > 0) sp += b, np++;
            else sa += b, na++;
        }
        EXPECT_NEAR(stat[i], sp / np - sa / na, 1e-12) << i;
        EXPECT_EQ(prob[i], 1.0);  // one data set: the observed one
    }
}

TEST(BealsTests, ProbabilitiesReplayTheDraws)
{
    // At any thread count the draws are those of one thread: species in order, nPerm - 1 draws
    // each from the program-wide generator over the eligible units. The replay uses the
    // definition of the smoothing and the same generator, serially; a permuted value at least
    // as large (within one single-precision step) counts.
    for (int threads : {1, 3, 8}) {
        SCOPED_TRACE(testing::Message() << threads << " threads");
        Threads team(threads);
        Matrix X = TestComposition();
        const int nPerm = 40;
        std::vector<double> stat(5), prob(5);
        InitRndNumberGenerator(2024);
        BealsTest(8, 5, nPerm, X.m, stat.data(), prob.data(), 0);
        const unsigned long after = gsl_rng_get(r);

        InitRndNumberGenerator(2024);
        for (int i = 0; i < 5; i++) {
            std::vector<int> eligible(8), list(8);
            for (int u = 0; u < 8; u++) eligible[u] = X[u][i] != missingValue && BruteBeals(X, u, i, 0, true) != 0;
            auto statistic = [&](const Matrix& Xp) {
                double sp = 0, sa = 0;
                int np = 0, na = 0;
                for (int u = 0; u < 8; u++) {
                    const double b = BruteBeals(Xp, u, i, 0, false);
                    if (Xp[u][i] > 0) sp += b, np++;
                    if (Xp[u][i] == 0) sa += b, na++;
                }
                return sp / np - sa / na;
            };
            const double observed = statistic(X);
            double count = 1;
            for (int k = 2; k <= nPerm; k++) {
                for (int u = 0; u < 8; u++) list[u] = u + 1;
                RndListSelect(8, list.data(), eligible.data());
                Matrix Xp = X;
                for (int u = 0; u < 8; u++) Xp[u][i] = X[list[u] - 1][i];
                const double v = statistic(Xp);
                if (v > observed || std::fabs(v - observed) <= 1e-7 * std::fabs(observed)) count++;
            }
            if (i < 3) {
                EXPECT_NEAR(stat[i], observed, 1e-12) << i;
                EXPECT_DOUBLE_EQ(prob[i], count / nPerm) << i;
            }
        }
        // The test left the generator where the serial draws leave it.
        EXPECT_EQ(after, gsl_rng_get(r));
        // The incremental test of the same family draws the same lists and forms the target's
        // column exactly, so it reaches the same probabilities.
        std::vector<double> stat2(5), prob2(5);
        InitRndNumberGenerator(2024);
        BealsTest_Partial(8, 5, nPerm, X.m, stat2.data(), prob2.data(), 0);
        for (int i = 0; i < 5; i++) {
            EXPECT_NEAR(stat2[i], stat[i], 1e-12);
            EXPECT_EQ(prob2[i], prob[i]) << i;
        }
    }
}

TEST(BealsTests, SpeciesEverywhereOrNowhereHasNoStatistic)
{
    Matrix X = TestComposition();
    for (int threads : {1, 4}) {
        Threads t(threads);
        for (const auto& test : kTests) {
            std::vector<double> stat(5, 5), prob(5, 5);
            InitRndNumberGenerator(3);
            test.run(X.m, stat.data(), prob.data(), 20);
            for (int i : {3, 4}) {
                if (i == 3 && test.correlation) continue;  // defined for a correlation
                EXPECT_EQ(stat[i], missingValue) << test.name << " threads " << threads;
                EXPECT_EQ(prob[i], 1.0) << test.name << " threads " << threads;
            }
            for (int i = 0; i < 3; i++) {
                EXPECT_TRUE(std::isfinite(stat[i])) << test.name;
                EXPECT_GE(prob[i], 1.0 / 20) << test.name;
                EXPECT_LE(prob[i], 1.0) << test.name;
            }
        }
    }
}

TEST(BealsTests, CorrelationOfASpeciesPresentEverywhere)
{
    // Species 3 is present in every unit with varying abundances: with abundance products its
    // Beals values vary too (with types 0 and 1 they are all 1), so its correlation is
    // defined and is tested; only the mean and median differences lack a group to compare.
    // Reference: Pearson correlation over the eligible units (all of them here, every Beals
    // value with the species included being positive) of column 3 with its smoothing without
    // the species, written out from the definition.
    Threads one(1);
    Matrix X = TestComposition();
    std::vector<double> stat(5), prob(5);
    InitRndNumberGenerator(8);
    BealsTestBSA(8, 5, 10, X.m, stat.data(), prob.data(), 2, false);
    double mx = 0, mb = 0;
    std::vector<double> b(8);
    for (int u = 0; u < 8; u++) {
        b[u] = BruteBeals(X, u, 3, 2, false);
        mx += X[u][3] / 8;
        mb += b[u] / 8;
    }
    double sxy = 0, sxx = 0, syy = 0;
    for (int u = 0; u < 8; u++) {
        sxy += (X[u][3] - mx) * (b[u] - mb);
        sxx += (X[u][3] - mx) * (X[u][3] - mx);
        syy += (b[u] - mb) * (b[u] - mb);
    }
    EXPECT_NEAR(stat[3], sxy / std::sqrt(sxx * syy), 1e-12);
    EXPECT_GE(prob[3], 0.1);
    // Species 4, absent everywhere, has a constant column: no correlation.
    EXPECT_EQ(stat[4], missingValue);
    EXPECT_EQ(prob[4], 1.0);
}

TEST(BealsTests, ThreadCountChangesNeitherStatisticsNorProbabilities)
{
    // For a seed, statistics and probabilities are bitwise those of one thread on 3 and 8
    // threads (more threads than species included), and the generator is left where the
    // one-thread run leaves it.
    Matrix X = TestComposition();
    const int nPerm = 25;
    for (const auto& test : kTests) {
        std::vector<double> s1(5), p1(5);
        unsigned long next1 = 0;
        {
            Threads t(1);
            InitRndNumberGenerator(99);
            test.run(X.m, s1.data(), p1.data(), nPerm);
            next1 = gsl_rng_get(r);
        }
        for (int threads : {3, 8}) {
            Threads t(threads);
            std::vector<double> s(5), p(5);
            InitRndNumberGenerator(99);
            test.run(X.m, s.data(), p.data(), nPerm);
            EXPECT_EQ(gsl_rng_get(r), next1) << test.name << " threads " << threads;
            for (int i = 0; i < 5; i++) {
                EXPECT_EQ(s[i], s1[i]) << test.name << " threads " << threads << " species " << i;
                EXPECT_EQ(p[i], p1[i]) << test.name << " threads " << threads << " species " << i;
            }
        }
    }
}

TEST(BealsTests, SingleDataSetDrawsNothing)
{
    Threads t(2);
    Matrix X = TestComposition();
    std::vector<double> stat(5), prob(5);
    InitRndNumberGenerator(5);
    BealsTest_Partial(8, 5, 1, X.m, stat.data(), prob.data(), 0);
    const unsigned long next = gsl_rng_get(r);
    InitRndNumberGenerator(5);
    EXPECT_EQ(next, gsl_rng_get(r));
    for (double p : prob) EXPECT_EQ(p, 1.0);
}
