/*
 * Checks that numeric values are coded into k equal-width classes numbered 1 to k, and that values
 * per class are counted. Most tests pass small literal arrays through one coding function and
 * compare the whole output exactly, which works because codes are whole numbers. The cases
 * separate forms that find the bounds in the data from forms that are given them, and forms that
 * keep -999 from those that count it as a number.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "numeric/class_coding.h"

namespace {

constexpr double M = -999;

struct ClassCase {
    const char* name;
    std::vector<double> x;
    int k;
    std::vector<double> codes;
};

TEST(ClassCoding, ClassesMVCodesEqualWidthClassesBetweenTheKnownExtremes)
{
    const std::vector<ClassCase> cases = {
        // 2.5 lies on the first inner boundary (width 2.5) and stays in class 1.
        {"inner boundary to the lower class", {0, 2.5, 5, 10}, 4, {1, 1, 2, 4}},
        {"all values equal, no division", {7, 7, 7}, 3, {1, 1, 1}},
        // Extremes over 3 and 9 only: 3 -> 1, 9 -> 3.
        {"missing value kept and left out of the bounds", {3, M, 9}, 3, {1, M, 3}},
        // (6 - 3) * 3 / 6 = 1.5 -> 2; (4 - 3) * 3 / 6 = 0.5 -> 1.
        {"ceiling of the scaled distance", {3, 6, 4, 9}, 3, {1, 2, 1, 3}},
        {"only missing values", {M, M}, 2, {M, M}},
    };
    for (const auto& c : cases) {
        // No case expects -1, so an element left unwritten fails the comparison.
        std::vector<double> out(c.x.size(), -1);
        EXPECT_EQ(ClassesMV(static_cast<int>(c.x.size()), c.x.data(), out.data(), c.k), 1);
        EXPECT_EQ(out, c.codes) << c.name;
    }
}

TEST(ClassCoding, InPlaceCodingTakesTheBoundsBeforeWriting)
{
    std::vector<double> x = {10, 0, 5, 2.5};
    // Input and output share one array. The first write turns 10 into 4; a maximum taken after
    // that would be 5, and the third value would be coded 4 instead of 2.
    Classes(4, x.data(), x.data(), 4);
    EXPECT_EQ(x, (std::vector<double>{4, 1, 2, 1}));
}

TEST(ClassCoding, PlainFormsCountMissingAsANumberAndGivenBoundsClamp)
{
    // Classes treats -999 as the minimum: 0 then lies at 999 / 1009 * 2 -> ceil = 2.
    std::vector<double> x = {M, 0, 10}, out(3);
    Classes(3, x.data(), out.data(), 2);
    EXPECT_EQ(out, (std::vector<double>{1, 2, 2}));
    // Values outside given bounds are kept inside 1 .. k.
    std::vector<double> y = {-5, 0, 4, 20}, codes(4);
    // With width 2, 4 gives 4 * 4 / 8 = 2, while 20 gives 10 and is cut to 4.
    ClassesDefinition(4, y.data(), codes.data(), 4, 0, 8);
    EXPECT_EQ(codes, (std::vector<double>{1, 1, 2, 4}));
    // The MV form keeps -999 unless it is a bound.
    std::vector<double> z = {M, 5}, zc(2);
    ClassesDefinitionMV(2, z.data(), zc.data(), 2, 0, 10);
    EXPECT_EQ(zc, (std::vector<double>{M, 1}));
    // Now 5 lies at 1004 / 1009 * 2, just under 2, so its code rises from 1 to 2.
    ClassesDefinitionMV(2, z.data(), zc.data(), 2, M, 10);
    EXPECT_EQ(zc, (std::vector<double>{1, 2}));
}

TEST(ClassCoding, FrequencyDistributionCountsAndUpperLimits)
{
    std::vector<double> x = {0, 1, 2, 3};
    int counts[2];
    double limits[2];
    FreqDistribution(4, x.data(), counts, 2, limits);
    EXPECT_EQ(counts[0], 2);
    EXPECT_EQ(counts[1], 2);
    EXPECT_DOUBLE_EQ(limits[0], 1.5);
    EXPECT_DOUBLE_EQ(limits[1], 3);
}

TEST(ClassCoding, NaNIsSkippedAndAClassCountBelowOneIsRefused)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::vector<double> x = {0, nan, 3};
    // Starting at 9 shows that the counts are reset, not added to.
    int counts[2] = {9, 9};
    EXPECT_EQ(FreqDistribution(3, x.data(), counts, 2), 1);
    EXPECT_EQ(counts[0], 1);
    EXPECT_EQ(counts[1], 1);

    std::vector<double> out = {5, 5, 5};
    EXPECT_EQ(ClassesMV(3, x.data(), out.data(), 0), 0);
    EXPECT_EQ(out, (std::vector<double>{5, 5, 5}));
    int none[1] = {9};
    EXPECT_EQ(FreqDistribution(3, x.data(), none, 0), 0);
    EXPECT_EQ(none[0], 9);

    ClassesMV(3, x.data(), out.data(), 2);
    EXPECT_EQ(out[0], 1);
    // NaN never equals itself, so the elements are checked singly.
    EXPECT_TRUE(std::isnan(out[1]));
    EXPECT_EQ(out[2], 2);
}

}  // namespace
