/*
 * Checks permutation p-values and standardized effect sizes against values worked by hand. The
 * table calls the functions while it is being initialised, and one loop then compares the results.
 * The later tests cover zero spread, a single value and a tail code that ends the process.
 */
#include "analysis/p_values.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(PValuesAndEffectSizes, TableOfWorkedCases)
{
    const double nulls[5] = {1, 2, 3, 4, 5};
    // C++ has no zero-length array, so the cases without null values pass this one with a count of
    // 0; p is then (1 + 0) / (0 + 1) = 1.
    const double nothing[1] = {0};
    const struct {
        double expected, actual;
        const char* what;
    } cases[] = {
        // obs = median = 3: 1 + 3 values >= 3 over 6; 1 + 3 values <= 3 over 6.
        {2.0 / 3, Pvalue(5, nulls, 3, 3, 1), "upper tail at the median"},
        {2.0 / 3, Pvalue(5, nulls, 3, 3, -1), "lower tail at the median"},
        // Twice 4/6 is more than one: a probability, it is 1.
        {1.0, Pvalue(5, nulls, 3, 3, 0), "two-sided at the median"},
        {2 * 2.0 / 6, Pvalue(5, nulls, 4.5, 3, 0), "two-sided above the median: 2 (1 + 1) / 6"},
        {2 * 2.0 / 6, Pvalue(5, nulls, 1.5, 3, 0), "two-sided below the median: 2 (1 + 1) / 6"},
        {1.0 / 6, Pvalue(5, nulls, 6, 3, 1), "nothing as large"},
        {1.0, Pvalue(0, nothing, 3, 0, 1), "no null value, upper"},
        {1.0, Pvalue(0, nothing, 3, 0, -1), "no null value, lower"},
        {1.0, Pvalue(0, nothing, 3, 0, 0), "no null value, two-sided"},
        // A null value one single-precision step from obs ties with it, on both sides.
        {2.0 / 2, Pvalue(1, nulls, 1 - 1e-9, 0, 1), "tie above within one float step"},
        {2.0 / 2, Pvalue(1, nulls, 1 + 1e-9, 0, -1), "tie below within one float step"},
        {1.0 / 2, Pvalue(1, nulls, 1 + 1e-6, 0, 1), "beyond one float step"},
        // Mean 2 and variance (14 - 36/3)/2 = 1 of 1, 2, 3 give SES(5) = 3.
        {3.0, SES(5, 14, 6, 3), "parametric SES"},
        {2.0, SES_median(4, 2, 1, 3), "non-parametric SES above the median"},
        {-2.0, SES_median(0, 2, 1, 3), "non-parametric SES below the median"},
        {0.0, SES_median(2, 2, 1, 3), "at the median"},
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(c.expected, c.actual) << c.what;
}

TEST(PValuesAndEffectSizes, DegenerateDistributionsAreNotGuarded)
{
    // Both sums are 0 over three values, so mean and variance are 0: an observed 1 gives 1 / 0,
    // and an observed 0 gives 0 / 0.
    EXPECT_TRUE(std::isinf(SES(1, 0, 0, 3)));
    EXPECT_TRUE(std::isnan(SES(0, 0, 0, 3)));
    EXPECT_TRUE(std::isnan(SES_median(2, 2, 2, 2)));
    EXPECT_TRUE(std::isinf(SES(1, 1, 1, 1)) || std::isnan(SES(1, 1, 1, 1)));
}

TEST(PValuesAndEffectSizesDeathTest, AnUndefinedTailEndsTheRun)
{
    const double v[1] = {0};
    // EXPECT_EXIT runs the call in a child process, so its exit does not end the test program, and
    // matches the message against the child's stderr.
    EXPECT_EXIT(Pvalue(1, v, 0, 0, 2), ::testing::ExitedWithCode(1),
                "Undefined one- or two-sided option in function P-value!\n");
}
