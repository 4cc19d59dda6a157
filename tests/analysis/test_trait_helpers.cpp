#include "analysis/trait_helpers.h"

#include "measures/gower.h"
#include "numeric/matrix_fixture.h"
#include "session/globals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

constexpr double kMissing = -999;

// Restores the preference on matching absences of binary traits.
struct DoubleAbsence {
    int saved = countDoubleAbsence;
    explicit DoubleAbsence(int v) { countDoubleAbsence = v; }
    ~DoubleAbsence() { countDoubleAbsence = saved; }
};

// Sb of the traits selected in sel, from a cache built on B.
Matrix SubsetSimilarity(const Matrix& B, const std::vector<int>& types, std::vector<double> ranges,
                        const std::vector<double>& weights, const std::vector<int>& sel)
{
    GowerCache cache;
    gower_similarityPartial(B.cols, B.m, B.rows, cache, types.data(), ranges.data(), weights.data());
    Matrix S(B.rows, B.rows, 12345.0);
    gower_similarityAverage(B.cols, B.rows, cache, S.m, sel.data());
    return S;
}

}  // namespace

TEST(TraitSubsetSimilarity, TraitGroupWeightsGiveTheWeightedGowerIndex)
{
    // Height (quantitative, range 4), growth form (nominal), clonal (binary) with the weights
    // of a trait group of two and a trait alone: 0.5, 0.5, 1. OTUs 1 and 2 are identical.
    // R: library(cluster); x <- data.frame(h=c(1,1,2,5), g=factor(c(1,1,2,1)), b=c(1,1,1,0))
    //    1 - as.matrix(daisy(x, metric="gower", type=list(asymm=3), weights=c(.5,.5,1)))
    // gives 1, 0.6875, 0.25 in row 1 and 0.0625 for (3, 4).
    DoubleAbsence keep(0);
    const Matrix B{{1, 1, 1}, {1, 1, 1}, {2, 2, 1}, {5, 1, 0}};
    const std::vector<int> types{3, 2, 1};
    const std::vector<double> weights{0.5, 0.5, 1};
    const Matrix S = SubsetSimilarity(B, types, {4, 0, 0}, weights, {1, 1, 1});
    EXPECT_DOUBLE_EQ(S[0][1], 1.0);
    EXPECT_DOUBLE_EQ(S[0][0], 1.0);
    EXPECT_DOUBLE_EQ(S[0][2], 0.6875);
    EXPECT_DOUBLE_EQ(S[0][3], 0.25);
    EXPECT_DOUBLE_EQ(S[2][3], 0.0625);

    // The same pairs by the library's whole-matrix weighted Gower index.
    Matrix copy(B);
    Matrix G(4, 4);
    const double range[3] = {4, 0, 0};
    GowerMV(4, 3, types.data(), copy.m, G.m, range, weights.data());
    for (int i = 0; i < 4; i++)
        for (int j = i; j < 4; j++) EXPECT_FLOAT_EQ(float(S[i][j]), float(G[i][j])) << i << "," << j;
    // Only the upper triangle is written.
    EXPECT_EQ(S[1][0], 12345.0);
}

TEST(TraitSubsetSimilarity, PairsThatNoSelectedTraitComparesAreMissing)
{
    // Trait 1 quantitative with a missing value for OTU 3; trait 2 binary where OTUs 1 and 2
    // are both absent.
    const Matrix B{{2, 0}, {4, 0}, {kMissing, 1}};
    const std::vector<int> types{3, 1};
    const std::vector<double> ones{1, 1};
    {
        DoubleAbsence keep(0);
        const Matrix onlyBinary = SubsetSimilarity(B, types, {2, 0}, ones, {0, 1});
        EXPECT_EQ(onlyBinary[0][1], kMissing);  // a double absence compares nothing
        EXPECT_EQ(onlyBinary[0][2], 0.0);
        const Matrix both = SubsetSimilarity(B, types, {2, 0}, ones, {1, 1});
        EXPECT_DOUBLE_EQ(both[0][1], 0.0);  // the height alone: 1 - 2/2
        EXPECT_DOUBLE_EQ(both[0][2], 0.0);  // the clonal trait alone
        const Matrix onlyHeight = SubsetSimilarity(B, types, {2, 0}, ones, {1, 0});
        EXPECT_EQ(onlyHeight[0][2], kMissing);
        EXPECT_EQ(onlyHeight[2][2], kMissing);
        const Matrix none = SubsetSimilarity(B, types, {2, 0}, ones, {0, 0});
        for (int i = 0; i < 3; i++)
            for (int j = i; j < 3; j++) EXPECT_EQ(none[i][j], kMissing);
    }
    DoubleAbsence keep(1);
    const Matrix counted = SubsetSimilarity(B, types, {2, 0}, ones, {1, 1});
    EXPECT_DOUBLE_EQ(counted[0][1], 0.5);  // (0 + 1) / 2
}

TEST(TraitSubsetSimilarity, OrdinalTraitsEnterAsRanksAndBStays)
{
    // Flowering months 3, 4, 9: ranks 1, 2, 3 and range 2, so OTUs 1 and 2 get 0.5 and
    // not 1 - 1/6.
    const Matrix B{{3}, {4}, {9}};
    Matrix copy(B);
    GowerCache cache;
    const int types[1] = {4};
    const double ranges[1] = {0}, weights[1] = {1};
    gower_similarityPartial(1, copy.m, 3, cache, types, ranges, weights);
    EXPECT_DOUBLE_EQ(cache.At(0, 1, 0), 0.5);
    EXPECT_DOUBLE_EQ(cache.At(1, 0, 0), 0.5);
    EXPECT_DOUBLE_EQ(cache.At(0, 2, 0), 0.0);
    EXPECT_EQ(copy[2][0], 9.0);
}

TEST(TraitSubsetSimilarity, ZeroWeightTraitsAndSinglePrecisionStore)
{
    // A trait of weight 0 gives nothing; the stored values are the single-precision ones.
    const Matrix B{{0, 1}, {1, 2}, {3, 2}};
    GowerCache cache;
    const int types[2] = {3, 2};
    const double ranges[2] = {3, 0}, weights[2] = {1, 0};
    Matrix copy(B);
    gower_similarityPartial(2, copy.m, 3, cache, types, ranges, weights);
    EXPECT_EQ(cache.At(0, 1, 0), double(float(1.0 - 1.0 / 3)));
    EXPECT_EQ(cache.At(1, 2, 1), kMissing);
}

TEST(CommunityResemblance, CodesOfTheCommunityResemblanceOption)
{
    // Rows (3, 4), (6, 8), (0, 1): the first two are proportional.
    const Matrix X{{3, 4}, {6, 8}, {0, 1}};
    struct Case {
        int code;
        int i, j;
        double expected;
    };
    const Case cases[] = {
        {6, 0, 1, 5.0},
        {7, 0, 1, 5.0},
        {6, 0, 2, std::sqrt(9.0 + 9.0)},
        {8, 0, 1, 7.0},
        {9, 1, 2, 13.0},
        {10, 0, 1, 0.0},                                           // proportional rows
        {10, 0, 2, std::sqrt(0.36 + 0.04)},                        // (0.6, 0.8) against (0, 1)
    };
    for (const Case& c : cases) {
        Matrix D(3, 3, 77.0);
        NominalReseNonHier(3, 2, X.m, D.m, c.code);
        EXPECT_NEAR(D[c.i][c.j], c.expected, 1e-12) << "code " << c.code;
        EXPECT_NEAR(D[c.j][c.i], c.expected, 1e-12) << "code " << c.code;
        EXPECT_EQ(D[c.i][c.i], 0.0) << "code " << c.code;
    }
    Matrix D(3, 3, 77.0);
    NominalReseNonHier(3, 2, X.m, D.m, 3);  // not a community resemblance code
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++) EXPECT_EQ(D[i][j], 77.0);
}

TEST(TraitHelpers, ReorderingAndTraitTypeTests)
{
    const int order[3] = {3, 1, 2};
    int a[3] = {1, 2, 3}, b[3] = {10, 20, 30};
    double c[3] = {0.1, 0.2, 0.3}, d[3] = {-1, -2, -3};
    char codes[] = "aabbcc";
    char* strings[1] = {codes};
    Reorder(3, 1, order, a, strings, b, c, d);
    EXPECT_EQ(std::vector<int>(a, a + 3), (std::vector<int>{3, 1, 2}));
    EXPECT_EQ(std::vector<int>(b, b + 3), (std::vector<int>{30, 10, 20}));
    EXPECT_EQ(std::vector<double>(c, c + 3), (std::vector<double>{0.3, 0.1, 0.2}));
    EXPECT_EQ(std::vector<double>(d, d + 3), (std::vector<double>{-3, -1, -2}));
    EXPECT_STREQ(codes, "ccaabb");

    const int ordinalAndBinary[3] = {1, 4, 4};
    const int mixed[3] = {1, 2, 3};
    const int select[3] = {1, 0, 1};
    EXPECT_FALSE(HasQuantTrait(3, ordinalAndBinary));
    EXPECT_TRUE(HasQuantTrait(3, mixed));
    EXPECT_FALSE(HasQualitTrait(3, ordinalAndBinary));
    EXPECT_TRUE(HasQualitTrait(3, mixed));
    EXPECT_FALSE(HasQualitTraitSelect(3, mixed, select));
}
