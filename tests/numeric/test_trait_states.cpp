/*
 * Checks the counting of distinct trait values, their ranges, and the counting of two-character
 * codes with frequencies, overall and within a group. The numeric tests run in double and float: a
 * helper builds a one-column matrix, calls the routine, frees the matrix and returns the scalar.
 * The code test passes the same buffers from call to call, so each expectation depends on what the
 * latest call overwrote.
 */
#include "numeric/trait_states.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "numeric/arrays.h"

namespace {

// One-trait matrix B of the given precision holding the values as its column.
template <class T>
T** Column(const std::vector<double>& values)
{
    // The caller owns the matrix and frees it with free2D and the same row count.
    T** B = newMatrix<T>(static_cast<int>(values.size()), 1);
    for (size_t i = 0; i < values.size(); ++i) B[i][0] = static_cast<T>(values[i]);
    return B;
}

template <class T>
int StatesOf(const std::vector<double>& values)
{
    T** B = Column<T>(values);
    // No count can be -1, so a call that stores nothing fails the test.
    int states = -1;
    CountStates(1, static_cast<int>(values.size()), &states, B);
    free2D(B, static_cast<int>(values.size()));
    return states;
}

template <class T>
T RangeOf(const std::vector<double>& values, int type)
{
    T** B = Column<T>(values);
    T range = 42;  // kept for a trait that is not quantitative
    RangeStates(1, static_cast<int>(values.size()), B, &type, &range);
    free2D(B, static_cast<int>(values.size()));
    return range;
}

TEST(StateCounters, DistinctValuesInBothPrecisions)
{
    // In float 99999999 rounds to 100000000, so only 5 is left to count; double keeps the two
    // apart and counts one of them.
    const struct {
        std::vector<double> values;
        int inDouble, inFloat;
    } cases[] = {
        {{1, 2, 2, -999}, 2, 3},          // -999 is a state only in single precision
        {{-999, -999}, 0, 1},
        {{5, 99999999, 100000000}, 2, 1},  // the empty-slot markers are never counted
        {{0.1, 0.1, 0.2, 3}, 3, 3},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StatesOf<double>(c.values), c.inDouble) << c.values[0];
        EXPECT_EQ(StatesOf<float>(c.values), c.inFloat) << c.values[0];
    }
}

TEST(StateCounters, RangesOfQuantitativeTraitsInBothPrecisions)
{
    // Here -999 is left out in both precisions: -5 and -3 give 2, and a column of nothing else
    // gives 0.
    const struct {
        std::vector<double> values;
        int type;
        double range;
    } cases[] = {
        {{-5, -3, -999}, 3, 2},
        {{0.5, 4, 2}, 3, 3.5},
        {{-999, -999}, 3, 0},
        {{-5, 10}, 2, 42},  // not quantitative: left as it was
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RangeOf<double>(c.values, c.type), c.range) << c.values[0];
        EXPECT_EQ(RangeOf<float>(c.values, c.type), static_cast<float>(c.range)) << c.values[0];
    }
}

TEST(StateCounters, TwoCharacterCodesWithFrequenciesAndGroups)
{
    // Four OTUs, two traits: trait 1 codes 01 01 02 01, trait 2 codes 02 03 02 02.
    char rows[4][5] = {"0102", "0103", "0202", "0102"};
    char* codes[4] = {rows[0], rows[1], rows[2], rows[3]};
    int states[2] = {0, 0};
    CountStates_OLD(2, 4, states, codes);
    EXPECT_EQ(states[0], 2);
    EXPECT_EQ(states[1], 2);

    char found[4][3] = {};
    char* foundRows[4] = {found[0], found[1], found[2], found[3]};
    int count = 0;
    // Traits are indexed from 0, so 1 selects trait 2.
    CountStatesChar(1, 4, &count, codes, foundRows);
    ASSERT_EQ(count, 2);
    EXPECT_STREQ(found[0], "02");
    EXPECT_STREQ(found[1], "03");

    // The 9s reveal which entries a call writes: here all four, with zeros after the two counts.
    int freq[4] = {9, 9, 9, 9};
    CountStatesFreqChar(0, 4, &count, codes, foundRows, freq);
    EXPECT_EQ(count, 2);
    EXPECT_STREQ(found[0], "01");
    EXPECT_EQ((std::vector<int>(freq, freq + 4)), (std::vector<int>{3, 1, 0, 0}));

    // Only the OTUs of group 1 (OTUs 1, 3 and 4): trait 2 holds one code.
    const int group[4] = {1, 2, 1, 1};
    std::fill(freq, freq + 4, 9);
    // OTU 2, the one holder of 03, is outside the group. Three entries are written and the fourth
    // keeps its 9.
    CountStatesFreqGroup(1, 4, &count, codes, foundRows, freq, 3, group, 1);
    EXPECT_EQ(count, 1);
    EXPECT_STREQ(found[0], "02");
    EXPECT_EQ((std::vector<int>(freq, freq + 4)), (std::vector<int>{3, 0, 0, 9}));
}
}  // namespace
