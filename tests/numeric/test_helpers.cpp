/*
 * Checks the numeric helpers against literal inputs and expected results: comparisons by float
 * steps, rounding, extremes of arrays, qsort callbacks, state counting and in-place text edits.
 * Larger tests walk a table of cases in one loop, and adding a case means adding a row. FloatSteps
 * supplies the neighbours of a float, so the expectations for the step comparisons do not come
 * from the functions under test. The tests share no mutable state and can run in any order.
 */
#include "numeric/helpers.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

namespace {

// The float one single-precision step above (steps > 0) or below x, taken independently
// of the code under test with nextafterf.
double FloatSteps(float x, int steps)
{
    // The sign of steps picks the direction and its size the number of moves; 0 returns x itself.
    // From 1.0f one step up is 2^-23, about 1.19e-7.
    for (int i = 0; i < std::abs(steps); i++)
        x = std::nextafterf(x, steps > 0 ? std::numeric_limits<float>::infinity()
                                         : -std::numeric_limits<float>::infinity());
    // Widening a float to double is exact, so the caller gets precisely the neighbouring float.
    return x;
}

} // namespace

TEST(AlmostEqual2sComplement, EqualWithinSingleSteps)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The doubles are compared as floats: 1.0 + 1e-9 lies far below half a float step from 1.0 and
    // rounds back to it, while 1.0001 is hundreds of steps away. Pairs at exactly maxUlps steps
    // and one step beyond fix the limit as inclusive.
    struct Case {
        double a, b;
        int maxUlps;
        bool equal;
    } cases[] = {
        {1.0, 1.0 + 1e-9, 1, true},
        {1.0, 1.0001, 1, false},
        {0.0, -0.0, 1, true},
        {-0.0, 0.0, 1, true},
        {1.0, FloatSteps(1.0f, 1), 1, true},
        {1.0, FloatSteps(1.0f, 2), 1, false},
        {1.0, FloatSteps(1.0f, 2), 2, true},
        {-1.0, FloatSteps(-1.0f, -1), 1, true},
        {-1.0, FloatSteps(-1.0f, -2), 1, false},
        // Across zero: the smallest positive and negative subnormals are two steps apart.
        {FloatSteps(0.0f, 1), FloatSteps(0.0f, -1), 1, false},
        {FloatSteps(0.0f, 1), FloatSteps(0.0f, -1), 2, true},
        {FloatSteps(0.0f, 1), -0.0, 1, true},
        // Far apart with opposite signs: the key difference does not overflow.
        {3e38, -3e38, 1, false},
        {FLT_MAX, -FLT_MAX, 4 * 1024 * 1024 - 1, false},
        // Identical NaNs compare equal, so an always-NaN statistic counts as extreme.
        {nan, nan, 1, true},
        {nan, 1.0, 1, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AlmostEqual2sComplement(c.a, c.b, c.maxUlps), c.equal) << c.a << " " << c.b << " " << c.maxUlps;
}

TEST(AlmostEqual2sComplementDeathTest, StepCountOutOfRangeEndsTheRun)
{
    // The pattern is a regular expression matched against the error output of the dying child
    // process, hence the escaped asterisks. 0 and 4194304 are the nearest values outside the
    // allowed range; 4194303 is accepted in the table of the test above.
    EXPECT_DEATH(AlmostEqual2sComplement(1, 1, 0), "maxUlps > 0 && maxUlps < 4 \\* 1024 \\* 1024");
    EXPECT_DEATH(AlmostEqual2sComplement(1, 1, 4 * 1024 * 1024), "maxUlps > 0");
}

TEST(IsLargerThanOrEqual, LargerOrWithinOneStep)
{
    // With absolute set, sizes are compared without their signs: -0.5 against 0.4 becomes 0.5
    // against 0.4 and passes, but fails when signs count. The step limit is fixed at 1 in the
    // loop, so a value one float step too small still passes and two steps do not.
    struct Case {
        double a, b;
        bool absolute, expected;
    } cases[] = {
        {-0.5, 0.4, true, true},
        {-0.5, 0.4, false, false},
        {0.4, -0.5, true, false},
        {0.4, -0.5, false, true},
        {2.0, 1.0, false, true},
        {1.0, 2.0, false, false},
        {1.0, 1.0 + 1e-9, false, true},  // the observed value rounds to the same float
        {1.0, FloatSteps(1.0f, 1), false, true},
        {1.0, FloatSteps(1.0f, 2), false, false},
        {-3.0, -3.0, true, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsLargerThanOrEqual(c.a, c.b, 1, c.absolute), c.expected) << c.a << " " << c.b << " " << c.absolute;
}

TEST(AlmostEqual_Tolerance, StrictlyBelowTheTolerance)
{
    EXPECT_TRUE(AlmostEqual_Tolerance(1.0, 1.05, 0.1));
    EXPECT_FALSE(AlmostEqual_Tolerance(1.0, 1.5, 0.5));  // 0.5 exactly is not below 0.5
    // Equal values differ by 0, which is below even a tiny positive tolerance.
    EXPECT_TRUE(AlmostEqual_Tolerance(-2.0, -2.0, 1e-300));
}

TEST(RoundDigit, SignificantDigits)
{
    // Exact equality is intended: the result must be the same double as the literal. Digits count
    // from the first nonzero one, so -0.0012345 to two digits keeps 12, and 123456 loses digits
    // before the decimal point.
    EXPECT_EQ(RoundDigit(3.14159, 3), 3.14);
    EXPECT_EQ(RoundDigit(-0.0012345, 2), -0.0012);
    EXPECT_EQ(RoundDigit(123456, 2), 120000);
    EXPECT_EQ(RoundDigit(0.1, 17), 0.1);
    // Huge precisions give the exact value back (and quickly).
    EXPECT_EQ(RoundDigit(5e-324, INT_MAX), 5e-324);
    EXPECT_EQ(RoundDigit(-DBL_MAX, INT_MAX), -DBL_MAX);
}

TEST(FmaxFmin, LargerAndSmaller)
{
    EXPECT_EQ(Fmax(2, 3), 3);
    EXPECT_EQ(Fmin(2, 3), 2);
    EXPECT_EQ(Fmax(-1.5, -2.5), -1.5);
    EXPECT_EQ(Fmin(-1.5, -2.5), -2.5);
    // An int mixed with a double must not cut the result down to 2.
    EXPECT_EQ(Fmax(1, 2.5), 2.5);
}

TEST(Factorial, SmallValues)
{
    // 20! = 2432902008176640000 fits a long double exactly.
    const long double table[][2] = {{0, 1}, {1, 1}, {2, 2}, {5, 120}, {10, 3628800}, {20, 2432902008176640000.0L}};
    for (const auto& row : table) EXPECT_EQ(Factorial(static_cast<int>(row[0])), row[1]);
    // A negative argument comes back unchanged instead of ending in an error.
    EXPECT_EQ(Factorial(-3), -3);
}

TEST(ExtremesOfVectors, FirstExtremeWinsAndEmptyGivesTheStartValue)
{
    const int iv[] = {3, -999, 7, 7, -4};
    const double dv[] = {2.5, -999, 9.0, 9.0, -1};
    EXPECT_EQ(maxVector(5, iv), 7);
    EXPECT_EQ(minVector(5, iv), -999);  // -999 is an ordinary number here
    EXPECT_EQ(maxVectorInt(5, iv), 7);
    EXPECT_EQ(minVectorInt(5, iv), -999);
    EXPECT_EQ(maxVector(5, dv), 9.0);
    EXPECT_EQ(minVector(5, dv), -999);
    EXPECT_EQ(MaxVectorWhich(5, dv), 2);  // first of the two 9s
    EXPECT_EQ(MinVectorWhich(5, dv), 1);
    const double ties[] = {4, 4, 4};
    EXPECT_EQ(MaxVectorWhich(3, ties), 0);
    EXPECT_EQ(MinVectorWhich(3, ties), 0);

    // An empty array yields the start value of the search, and for the int maximum the two
    // functions start one apart.
    EXPECT_EQ(maxVector(0, iv), INT_MIN + 1);
    EXPECT_EQ(maxVectorInt(0, iv), INT_MIN);
    EXPECT_EQ(minVector(0, iv), INT_MAX);
    EXPECT_EQ(minVectorInt(0, iv), INT_MAX);
    EXPECT_EQ(maxVector(0, dv), -1.7976931348623157e308);
    EXPECT_EQ(minVector(0, dv), 1.7976931348623157e308);
    // Index 0 is also the answer when the first entry wins, so a caller has to check the length
    // itself to recognise an empty array.
    EXPECT_EQ(MaxVectorWhich(0, dv), 0);
    // The start values differ where the smallest int is an entry.
    const int smallest[] = {INT_MIN};
    EXPECT_EQ(maxVectorInt(1, smallest), INT_MIN);
    // INT_MIN is not larger than the start value INT_MIN + 1, so the result is a number that does
    // not occur in the array.
    EXPECT_EQ(maxVector(1, smallest), INT_MIN + 1);
}

TEST(Comparisons, SortWithQsort)
{
    int iv[] = {5, INT_MIN, 0, INT_MAX, -3};  // extremes that overflow a subtraction
    std::qsort(iv, 5, sizeof(int), compareInt);
    EXPECT_EQ(std::vector<int>(iv, iv + 5), (std::vector<int>{INT_MIN, -3, 0, 5, INT_MAX}));
    std::qsort(iv, 5, sizeof(int), compareIntDecreasing);
    EXPECT_EQ(std::vector<int>(iv, iv + 5), (std::vector<int>{INT_MAX, 5, 0, -3, INT_MIN}));

    double dv[] = {0.5, -2, 1e300, -0.25};
    std::qsort(dv, 4, sizeof(double), compareDouble);
    EXPECT_EQ(std::vector<double>(dv, dv + 4), (std::vector<double>{-2, -0.25, 0.5, 1e300}));
    std::qsort(dv, 4, sizeof(double), compareDoubleDecreasing);
    EXPECT_EQ(std::vector<double>(dv, dv + 4), (std::vector<double>{1e300, 0.5, -0.25, -2}));

    const double a = 0.1, b = 0.2, nan = std::nan("");
    EXPECT_EQ(compareDouble(&a, &b), -1);
    EXPECT_EQ(compareDouble(&b, &a), 1);
    EXPECT_EQ(compareDouble(&a, &a), 0);
    // NaN ties with 0.1 because it is neither smaller nor larger.
    EXPECT_EQ(compareDouble(&nan, &a), 0);
    EXPECT_EQ(compareDoubleDecreasing(&a, &b), 1);

    const char* labels[] = {"pine", "Oak", "ash"};
    // The callback receives pointers to the array's elements, thus pointers to char pointers.
    // Capitals sort before small letters, which puts "Oak" ahead of "ash".
    std::qsort(labels, 3, sizeof(char*), compareStr);
    EXPECT_STREQ(labels[0], "Oak");
    EXPECT_STREQ(labels[1], "ash");
    EXPECT_STREQ(labels[2], "pine");
}

TEST(Swap, ExchangesRowPointers)
{
    double r0[] = {1, 2}, r1[] = {3, 4}, r2[] = {5, 6};
    double* rows[] = {r0, r1, r2};
    swap(rows, 0, 2);
    // Comparing addresses shows that the row pointers moved and the numbers stayed where they
    // were.
    EXPECT_EQ(rows[0], r2);
    EXPECT_EQ(rows[1], r1);
    EXPECT_EQ(rows[2], r0);
    swap(rows, 1, 1);
    EXPECT_EQ(rows[1], r1);
}

TEST(CountStates, DistinctStatesSkippingEntriesWithoutAState)
{
    const double nan = std::nan(""), inf = std::numeric_limits<double>::infinity();
    struct Case {
        std::vector<double> v;
        std::vector<int> states;
    } cases[] = {
        {{0, 2, 2, -999}, {0, 2}},
        {{-999, -999}, {}},
        {{}, {}},
        {{0, -3, 2, -999}, {0, 2}},
        {{-0.5}, {}},  // truncation would make it state 0
        {{nan, 1}, {1}},
        {{inf, -inf, 3e9, 2147483647.0, 4}, {4}},
        {{1.7, 1.2, 3, 0.99}, {0, 1, 3}},  // truncated
        {{5, 4, 3, 2, 1, 0}, {0, 1, 2, 3, 4, 5}},
    };
    for (const Case& c : cases) {
        const int n = static_cast<int>(c.v.size());
        EXPECT_EQ(CountStates(n, c.v.data()), static_cast<int>(c.states.size()));
        // The extra slot keeps found[k] inside the vector even when every entry is a distinct
        // state, as in the last case. The filler -1 cannot be mistaken for a state, since negative
        // entries are skipped.
        std::vector<int> found(c.v.size() + 1, -1);
        const int k = CountStates(n, c.v.data(), found.data());
        // Stops here on a wrong count, because k is used as an offset into found next.
        ASSERT_EQ(k, static_cast<int>(c.states.size()));
        EXPECT_EQ(std::vector<int>(found.begin(), found.begin() + k), c.states);
        EXPECT_EQ(found[k], -1);  // nothing written past the states
    }
}

TEST(TrimString, CollapsesRunsOfBlanks)
{
    const char* table[][2] = {
        {"a  b   c", "a b c"}, {"trailing   ", "trailing"}, {" lead", " lead"},
        {"   ", ""},           {"", ""},                    {"one", "one"},
        {"tab\t\tstays", "tab\t\tstays"},
    };
    for (const auto& row : table) {
        // The edit happens in place, so each row needs its own writable copy. The string object
        // keeps its old length afterwards; the result is therefore read as C text up to the
        // terminator.
        std::string s = row[0];
        trimString(s.data());
        EXPECT_STREQ(s.c_str(), row[1]) << '"' << row[0] << '"';
    }
}

TEST(IntToAlpha, TwoBase62Digits)
{
    // The number is 62 * first + second, with digits ordered 0-9, A-Z, a-z: 63 gives "11" and 3843
    // = 61 * 62 + 61 gives "zz", the largest two-digit value.
    struct Case {
        int n;
        char first, second;
    } cases[] = {{0, '0', '0'}, {9, '0', '9'}, {10, '0', 'A'}, {35, '0', 'Z'}, {36, '0', 'a'},
                 {61, '0', 'z'}, {62, '1', '0'}, {63, '1', '1'}, {3843, 'z', 'z'}};
    for (const Case& c : cases) {
        char out[3] = {'#', '#', '#'};
        EXPECT_EQ(IntToAlpha(c.n, out), out);
        EXPECT_EQ(out[0], c.first) << c.n;
        EXPECT_EQ(out[1], c.second) << c.n;
        EXPECT_EQ(out[2], '#');  // no terminator written
    }
}
