/*
 * Checks three group counters against hand-listed distinct labels: the first test runs two of them
 * on the same inputs and expects identical results, the second covers the variant that filters
 * entries through a parallel selection array.
 */
#include "numeric/group_counting.h"

#include <gtest/gtest.h>

#include <vector>

TEST(GroupCounting, DistinctLabelsInAscendingOrder)
{
    struct Case {
        std::vector<int> labels;
        std::vector<int> distinct;
    } cases[] = {
        {{5, 2, 5, 9}, {2, 5, 9}},
        {{1, 1, 1}, {1}},
        {{3, -999, 0, 3, -1, 0}, {-999, -1, 0, 3}}, // any integer forms a group
        {{7}, {7}},
        {{}, {}},
    };
    for (const Case& c : cases) {
        const int n = static_cast<int>(c.labels.size());
        // The extra slot keeps list[expected] in bounds when every label is distinct: {7} gives
        // one group and leaves list[1] to inspect.
        std::vector<int> list(n + 1, 77), listNew(n + 1, 77);
        // No case expects -1, so a count left unwritten fails even for the empty input.
        int g = -1, gNew = -1, gNull = -1;
        CountGroups(n, c.labels.data(), &g, list.data());
        CountGroupsNew(n, c.labels.data(), &gNew, listNew.data());
        CountGroupsNew(n, c.labels.data(), &gNull, nullptr);
        const int expected = static_cast<int>(c.distinct.size());
        EXPECT_EQ(g, expected);
        EXPECT_EQ(gNew, expected);
        EXPECT_EQ(gNull, expected);
        EXPECT_EQ(std::vector<int>(list.begin(), list.begin() + expected), c.distinct);
        EXPECT_EQ(std::vector<int>(listNew.begin(), listNew.begin() + expected), c.distinct);
        EXPECT_EQ(list[expected], 77); // nothing written past the groups
    }
}

TEST(GroupCounting, SelectCountsOnlyEntriesMarkedExactlyOne)
{
    const int labels[] = {4, 2, 4, 8, 2, 6};
    // Label 8 drops out because its mark is 2, while label 2 stays through its second occurrence,
    // leaving 2, 4, 6.
    const int select[] = {1, 0, 1, 2, 1, 1};
    int distinct[6] = {0, 0, 0, 0, 0, 0};
    int g = -1;
    CountGroupsSelect(6, labels, select, &g, distinct);
    EXPECT_EQ(g, 3);
    EXPECT_EQ(distinct[0], 2);
    EXPECT_EQ(distinct[1], 4);
    EXPECT_EQ(distinct[2], 6);
    CountGroupsSelect(6, labels, select, &g, nullptr);
    EXPECT_EQ(g, 3);

    const int none[] = {0, 0, 0, 0, 0, 0};
    // With nothing selected, g must fall from 3 to 0 and the array must keep its 9s.
    int untouched[6] = {9, 9, 9, 9, 9, 9};
    CountGroupsSelect(6, labels, none, &g, untouched);
    EXPECT_EQ(g, 0);
    for (int v : untouched) EXPECT_EQ(v, 9);
}
