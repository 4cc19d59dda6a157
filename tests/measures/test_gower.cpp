#include "measures/gower.h"

#include "numeric/matrix_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace {

constexpr double kMissing = -999;
constexpr double kSentinel = 12345.0;

// Four OTUs with a binary, a nominal, a quantitative (all negative) and an ordinal trait;
// the fourth OTU lacks the nominal and the quantitative values.
Matrix MixedTraits()
{
    return Matrix{{1, 2, -5, 10}, {0, 2, -4, 20}, {0, 3, -3, 20}, {1, kMissing, kMissing, 40}};
}
const int kTypes[4] = {1, 2, 3, 4};

}  // namespace

TEST(Gower, MixedTypesAgainstHandValues)
{
    // Quantitative range -3 - (-5) = 2; ordinal ranks (1, 2.5, 2.5, 4), range 3. Each entry is
    // num/den over the comparable traits; a double zero of the binary trait counts only with
    // the option (pair 1-2). These are 1 - daisy's Gower dissimilarity with the binary trait
    // asymmetric ("asymm") for the option 0 and symmetric for the option 1, on the three
    // first traits; the ordinal trait is compared on its mean ranks.
    Matrix X = MixedTraits();
    Matrix S(4, 4, kSentinel);
    GowerMVOpt(4, 4, kTypes, X.m, S.m, nullptr, nullptr, 0);
    const double expected[4][4] = {{1, 2.0 / 4, 0.5 / 4, 1.0 / 2},
                                   {2.0 / 4, 1, 1.5 / 3, 0.5 / 2},
                                   {0.5 / 4, 1.5 / 3, 1, 0.5 / 2},
                                   {1.0 / 2, 0.5 / 2, 0.5 / 2, 1}};
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++) EXPECT_DOUBLE_EQ(S[i][j], expected[i][j]) << i << "," << j;
    // The caller's ordinal column now holds the ranks.
    const double ranks[4] = {1, 2.5, 2.5, 4};
    for (int i = 0; i < 4; i++) EXPECT_EQ(X[i][3], ranks[i]);

    Matrix Y = MixedTraits();
    GowerMVOpt(4, 4, kTypes, Y.m, S.m, nullptr, nullptr, 1);
    EXPECT_DOUBLE_EQ(S[1][2], 2.5 / 4);  // two absences now match
    EXPECT_DOUBLE_EQ(S[2][1], 2.5 / 4);
    EXPECT_DOUBLE_EQ(S[0][1], 0.5);
}

TEST(Gower, PlainFormIgnoresOrdinalAndTakesRangesAndWeights)
{
    Matrix X = MixedTraits();
    Matrix S(4, 4);
    GowerMV(4, 4, kTypes, X.m, S.m, nullptr, nullptr);
    EXPECT_DOUBLE_EQ(S[0][1], 1.5 / 3);  // binary mismatch, nominal match, quantitative 0.5
    EXPECT_DOUBLE_EQ(S[0][3], 1.0);      // only the shared presence remains
    EXPECT_EQ(X[1][3], 20);              // no ranks in the plain form

    const double range[4] = {0, 0, 4, 0};
    GowerMV(4, 4, kTypes, X.m, S.m, range, nullptr);
    EXPECT_DOUBLE_EQ(S[0][1], 1.75 / 3);
    const double weight[4] = {1, 2, 1, 1};
    GowerMV(4, 4, kTypes, X.m, S.m, nullptr, weight);
    EXPECT_DOUBLE_EQ(S[0][1], 2.5 / 4);

    // Binary values 1 and 2 are two different values: a mismatch, not a shared presence.
    Matrix B{{1}, {2}};
    const int binary[1] = {1};
    Matrix Sb(2, 2);
    GowerMV(2, 1, binary, B.m, Sb.m, nullptr, nullptr);
    EXPECT_EQ(Sb[0][1], 0.0);
}

TEST(Gower, PairWithNothingToCompareGetsZeroInAReusedMatrix)
{
    const int nominal[1] = {2};
    Matrix S(2, 2);
    Matrix first{{2}, {2}}, second{{2}, {kMissing}};
    for (bool opt : {false, true}) {
        if (opt)
            GowerMVOpt(2, 1, nominal, first.m, S.m, nullptr, nullptr, 0);
        else
            GowerMV(2, 1, nominal, first.m, S.m, nullptr, nullptr);
        ASSERT_EQ(S[0][1], 1.0);
        if (opt)
            GowerMVOpt(2, 1, nominal, second.m, S.m, nullptr, nullptr, 0);
        else
            GowerMV(2, 1, nominal, second.m, S.m, nullptr, nullptr);
        EXPECT_EQ(S[0][1], 0.0) << opt;
        EXPECT_EQ(S[1][0], 0.0) << opt;
        EXPECT_EQ(S[0][0], 1.0);
    }

    Matrix equal{{3, 1}, {3, 1}}, doubleZero{{0, kMissing}, {0, 2}};
    LegendreChodorowski(2, 2, equal.m, S.m, nullptr, 1.0);
    ASSERT_EQ(S[0][1], 1.0);
    LegendreChodorowski(2, 2, doubleZero.m, S.m, nullptr, 1.0);
    EXPECT_EQ(S[0][1], 0.0);
    EXPECT_EQ(S[1][0], 0.0);
}

TEST(Gower, OneVariableForm)
{
    Matrix S(4, 4, kSentinel);
    struct Case {
        const char* name;
        int type;
        std::vector<double> x;
        double range, weight;
        int countDoubleAbsence;
        std::vector<std::vector<double>> expected;  // upper triangle rows, diagonal first
    };
    const double M = kMissing;
    const Case cases[] = {
        // Binary without double absences: two zeros (the diagonal of a zero too) and any
        // missing value are not comparable.
        {"binary", 1, {1, 0, 0, M}, 0, 1, 0, {{1, 0, 0, M}, {M, M, M}, {M, M}, {M}}},
        {"binary, double absences", 1, {1, 0, 0, M}, 0, 1, 1, {{1, 0, 0, M}, {1, 1, M}, {1, M}, {M}}},
        {"binary, other option", 1, {1, 0, 0, M}, 0, 1, 2, {{M, M, M, M}, {M, M, M}, {M, M}, {M}}},
        {"nominal, weight 0.5", 2, {2, 2, 3, M}, 0, 0.5, 0, {{0.5, 0.5, 0, M}, {0.5, 0, M}, {0.5, M}, {M}}},
        {"weight 0", 2, {2, 2, 3, 1}, 0, 0, 0, {{M, M, M, M}, {M, M, M}, {M, M}, {M}}},
        {"negative weight is 1", 2, {2, 2, 3, 1}, 0, -3, 0, {{1, 1, 0, 0}, {1, 0, 0}, {1, 0}, {1}}},
        // Range 0: computed, 4 - 1 = 3, rounded to single precision.
        {"quantitative, range computed", 3, {1, 2, 4, M},
         0, 1, 0, {{1, float(1 - 1.0 / 3), 0, M}, {1, float(1 - 2.0 / 3), M}, {1, M}, {M}}},
        {"quantitative, range given", 3, {1, 2, 4, M}, 6, 1, 0, {{1, float(1 - 1.0 / 6), 0.5, M}, {1, float(1 - 2.0 / 6), M}, {1, M}, {M}}},
        // Ordinal: ranks (1, 2.5, 2.5, 4), range 3 whatever range is given.
        {"ordinal", 4, {10, 20, 20, 40}, 100, 1, 0, {{1, 0.5, 0.5, 0}, {1, 1, 0.5}, {1, 0.5}, {1}}},
        {"unknown type", 7, {1, 1, 1, 1}, 0, 1, 0, {{M, M, M, M}, {M, M, M}, {M, M}, {M}}},
    };
    for (const Case& c : cases) {
        std::vector<double> x = c.x;
        const double last = GowerMVPartial_dAbsences(4, c.type, x.data(), S.m, c.range, c.weight,
                                                     c.countDoubleAbsence);
        for (int i = 0; i < 4; i++)
            for (int j = i; j < 4; j++) {
                EXPECT_EQ(S[i][j], c.expected[i][j - i]) << c.name << " " << i << "," << j;
                EXPECT_EQ(S[j][i], S[i][j]) << c.name;
            }
        EXPECT_EQ(last, S[3][3]) << c.name;
    }
    // The ordinal values were replaced by their ranks.
    std::vector<double> ord = {10, 20, 20, 40};
    GowerMVPartial_dAbsences(4, 4, ord.data(), S.m, 0, 1, 0);
    EXPECT_EQ(ord[1], 2.5);
}

TEST(Gower, LegendreChodorowski)
{
    // k = 1: variable 1 differs by 1: 2(1 + 1 - 1)/(2 + 2 + 1) = 0.4; variable 2 is a double
    // zero and left out; variable 3 differs by 2 > k and adds 0 to num, 1 to den: 0.2.
    // k = 2: 2(3 - 1)/(4 + 2 + 2) = 0.5 and 2(3 - 2)/(4 + 2 + 4) = 0.2: 0.35.
    Matrix X{{1, 0, 3}, {2, 0, 5}};
    Matrix S(2, 2, kSentinel);
    LegendreChodorowski(2, 3, X.m, S.m, nullptr, 1.0);
    EXPECT_EQ(S[0][1], double(float(0.2)));
    EXPECT_EQ(S[1][0], S[0][1]);
    EXPECT_EQ(S[0][0], 1.0);
    LegendreChodorowski(2, 3, X.m, S.m, nullptr, 2.0);
    EXPECT_EQ(S[0][1], double(float(0.35)));
    // A variable without a positive weight takes no part: only variable 1 is left.
    const double w[3] = {1, 1, 0};
    LegendreChodorowski(2, 3, X.m, S.m, w, 1.0);
    EXPECT_EQ(S[0][1], double(float(0.4)));
    // One value present and one zero: compared (sum > 0) but never similar (product 0).
    Matrix Z{{0, 4}, {3, 4}};
    LegendreChodorowski(2, 2, Z.m, S.m, nullptr, 5.0);
    EXPECT_EQ(S[0][1], double(float(0.5)));

    Matrix C(2, 2, 3);
    Cleanup(2, C.m);
    EXPECT_EQ(C[0][0], 1);
    EXPECT_EQ(C[1][0], 0);
    EXPECT_EQ(C[0][1], 3);
}

TEST(BinaryCoefficients, CountsAndCoefficientsOfOnePair)
{
    int a, b, c, d;
    // Abundances and missing values count in none of the four.
    const double x[6] = {1, 1, 0, 0, 2, kMissing}, y[6] = {1, 0, 1, 0, 1, 1};
    JointFreq(6, x, y, &a, &b, &c, &d);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 1);
    EXPECT_EQ(c, 1);
    EXPECT_EQ(d, 1);

    Matrix X{{1, 1, 0, 0}, {1, 0, 1, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}};
    Matrix D(4, 4, kSentinel);
    struct Case {
        const char* name;
        void (*run)(int, int, double**, double**);
        double pair, diagonal, empty, emptyPair;  // D[0][1], D[0][0], D[2][2], D[2][3]
    };
    const double M = kMissing;
    const Case cases[] = {
        {"Jaccard", Jaccard, 1.0 / 3, 1, 0, 0},
        {"Jaccard dissimilarity", JaccardDissimilarity, 2.0 / 3, 0, 1, 1},
        {"Jaccard turnover", JaccardTurnover, 2.0 / 3, 0, M, M},
        {"Jaccard nestedness", JaccardNestedness, 0, 0, M, M},
        {"Sorensen", Sorensen, 0.5, 1, 0, 0},
        {"Sorensen dissimilarity", SorensenDissimilarity, 0.5, 0, 1, 1},
        {"Sorensen turnover", SorensenTurnover, 0.5, 0, M, M},
        {"Sorensen nestedness", SorensenNestedness, 0, 0, M, M},
        {"a/(a+b+c+d)", SokalMichener, 0.25, 0.5, 0, 0},
        {"Ochiai", Ochiai, 0.5, 1, 0, 0},
        {"phi squared", MeanSquareContingency, 0, 1, 0, 0},
        {"simple matching", SimpleMatching, 0.5, 1, 1, 1},
    };
    for (const Case& c : cases) {
        for (int i = 0; i < 4; i++)
            for (int j = 0; j < 4; j++) D[i][j] = kSentinel;
        c.run(4, 4, X.m, D.m);
        EXPECT_DOUBLE_EQ(D[0][1], c.pair) << c.name;
        EXPECT_DOUBLE_EQ(D[0][0], c.diagonal) << c.name;
        EXPECT_DOUBLE_EQ(D[2][2], c.empty) << c.name;
        EXPECT_DOUBLE_EQ(D[2][3], c.emptyPair) << c.name;
        EXPECT_EQ(D[1][0], kSentinel) << c.name;  // lower triangle untouched
    }
}

TEST(BinaryCoefficients, NestedAssemblagesAndSimpleMatching)
{
    // (1, 1, 1, 0) holds (1, 0, 0, 0): a = 1, b = 2, c = 0. All dissimilarity is nestedness.
    Matrix X{{1, 1, 1, 0}, {1, 0, 0, 0}};
    Matrix D(2, 2);
    JaccardTurnover(2, 4, X.m, D.m);
    EXPECT_EQ(D[0][1], 0.0);
    JaccardNestedness(2, 4, X.m, D.m);
    EXPECT_DOUBLE_EQ(D[0][1], 2.0 / 3);  // (2/3)(1/1)
    SorensenNestedness(2, 4, X.m, D.m);
    EXPECT_DOUBLE_EQ(D[0][1], 0.5);      // (2/4)(1/1)

    // Any values count in simple matching; missing ones are left out.
    Matrix Y{{2, 5, kMissing}, {2, 4, 3}};
    SimpleMatching(2, 3, Y.m, D.m);
    EXPECT_DOUBLE_EQ(D[0][1], 0.5);
    Matrix none{{kMissing}, {1}};
    SimpleMatching(2, 1, none.m, D.m);
    EXPECT_EQ(D[0][1], 0.0);
    EXPECT_EQ(D[0][0], 0.0);
}

TEST(BinaryCoefficients, TurnoverPlusNestednessIsTheDissimilarity)
{
    // Eight rows of six presence-absence values: every pair's two components add up.
    const int n = 8, p = 6;
    Matrix X(n, p);
    unsigned seed = 7;
    for (int i = 0; i < n; i++)
        for (int k = 0; k < p; k++) {
            seed = seed * 1103515245u + 12345u;
            X[i][k] = (seed >> 16) % 3 == 0 ? 1 : 0;
        }
    X[0][0] = X[1][0] = 1;  // at least one shared presence somewhere
    Matrix dis(n, n), turn(n, n), nest(n, n);
    const struct {
        void (*dissimilarity)(int, int, double**, double**);
        void (*turnover)(int, int, double**, double**);
        void (*nestedness)(int, int, double**, double**);
    } families[] = {{JaccardDissimilarity, JaccardTurnover, JaccardNestedness},
                    {SorensenDissimilarity, SorensenTurnover, SorensenNestedness}};
    for (const auto& f : families) {
        f.dissimilarity(n, p, X.m, dis.m);
        f.turnover(n, p, X.m, turn.m);
        f.nestedness(n, p, X.m, nest.m);
        int checked = 0;
        for (int i = 0; i < n; i++)
            for (int j = i + 1; j < n; j++) {
                if (turn[i][j] == kMissing) continue;
                EXPECT_NEAR(turn[i][j] + nest[i][j], dis[i][j], 1e-15) << i << "," << j;
                checked++;
            }
        EXPECT_GT(checked, 10);
    }
}

TEST(BinaryCoefficients, CountProductsDoNotOverflow)
{
    // a = 3000, b = c = d = 1000: the product of the four margins, 6.4e13, is beyond 32 bits;
    // (ad - bc)^2 / (4000 * 2000 * 4000 * 2000) = 4e12 / 6.4e13 = 0.0625, as with 3, 1, 1, 1.
    for (int scale : {1, 100, 1000}) {
        const int p = 6 * scale;
        Matrix X(2, p);
        for (int k = 0; k < p; k++) {
            const int block = k / scale;  // 0-2: (1, 1); 3: (1, 0); 4: (0, 1); 5: (0, 0)
            X[0][k] = block <= 3 ? 1 : 0;
            X[1][k] = (block <= 2 || block == 4) ? 1 : 0;
        }
        Matrix D(2, 2);
        MeanSquareContingency(2, p, X.m, D.m);
        EXPECT_DOUBLE_EQ(D[0][1], 0.0625) << scale;
        Ochiai(2, p, X.m, D.m);
        EXPECT_DOUBLE_EQ(D[0][1], 0.75) << scale;  // 3/sqrt(4 * 4)
    }
}

TEST(BinaryCoefficients, MultipleSiteSorensen)
{
    // Three sites, each pair sharing one species: sum min = sum max = 3, S = 6, ST = 3:
    // 6 / (2 (6 - 3) + 6) = 0.5.
    Matrix X{{1, 1, 0}, {0, 1, 1}, {1, 0, 1}};
    EXPECT_DOUBLE_EQ(BetaSOR(3, 3, X.m, nullptr, nullptr), 0.5);
    Matrix one{{1, 0, 1}};
    EXPECT_TRUE(std::isnan(BetaSOR(1, 3, one.m, nullptr, nullptr)));

    // Groups by label: label 1 holds two identical sites (0), label 2 two disjoint ones (1);
    // out follows the ascending labels.
    Matrix G{{1, 0}, {1, 1}, {0, 1}, {1, 1}};
    const int groups[4] = {2, 1, 2, 1};
    double out[2] = {-1, -1};
    EXPECT_EQ(BetaSOR(4, 2, G.m, groups, out), 0.0);
    EXPECT_DOUBLE_EQ(out[0], 0.0);
    EXPECT_DOUBLE_EQ(out[1], 1.0);
}
