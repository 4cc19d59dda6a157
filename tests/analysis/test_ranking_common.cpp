#include "analysis/ranking_common.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "session/globals.h"

namespace {

std::vector<int> Traits(const RankedSubset& s) { return s.traits; }

}  // namespace

// Subset totals and the progress text stay exact beyond the int range: 34 traits in
// subsets of 17 are C(34, 17) = 2333606220 (R: choose(34, 17)).
TEST(RankingCounts, SubsetTotalsAndTheProgressTextKeep64Bits)
{
    EXPECT_EQ(RankingSubsetTotal(34, 17, 17), 2333606220LL);
    EXPECT_EQ(RankingSubsetTotal(12, 1, 12), 4095);
    EXPECT_EQ(RankingSubsetTotal(6, 2, 3), 15 + 20);
    EXPECT_EQ(RankingSubsetTotal(6, 4, 3), 0);
    EXPECT_EQ(RankingProgressText(2333606220LL, 2333606220LL, 17), "Iteration: 2333606220 of 2333606220, Traits: 17");
}

// The enumeration behind the search goes past the int range: the first two subsets of 17
// of 34 traits, out of 2333606220, are {1..17} and {1..16, 18}.
TEST(RankingSearch, EnumeratesSubsetCountsBeyondTheIntRange)
{
    std::vector<int> subsets(2 * 34);
    bool done = true;
    ASSERT_EQ(ranking_detail::NextSubsets(34, 17, 2, true, subsets.data(), &done), 2);
    EXPECT_FALSE(done);
    std::vector<int> first(subsets.begin(), subsets.begin() + 17), second(subsets.begin() + 34, subsets.begin() + 51);
    std::vector<int> expected(17);
    for (int i = 0; i < 17; i++) expected[size_t(i)] = i + 1;
    EXPECT_EQ(first, expected);
    expected[16] = 18;
    EXPECT_EQ(second, expected);
}

// The search hands out the subsets of each size in lexicographic order, in blocks, and
// takes every result in that order whatever the number of threads.
TEST(RankingSearch, SubsetsComeInEnumerationOrderOnAnyThreadCount)
{
    std::vector<std::vector<int>> expected;
    for (int a = 1; a <= 5; a++)
        for (int b = a + 1; b <= 5; b++)
            for (int c = b + 1; c <= 5; c++) expected.push_back({a, b, c});
    for (int threads : {1, 3, 8}) {
        SCOPED_TRACE(threads);
        std::vector<std::vector<int>> seen;
        std::vector<int> sizes;
        SubsetSearch<std::vector<int>> search;
        search.sizeStart = [&](int k) { sizes.push_back(k); };
        search.evaluate = [](const int* traits, int k, int thread, std::vector<int>& r) {
            (void)thread;
            r.assign(traits, traits + k);
        };
        search.apply = [&](const int* traits, int k, const std::vector<int>& r) {
            EXPECT_EQ(std::vector<int>(traits, traits + k), r);
            if (k == 3) seen.push_back(r);
        };
        search.Run(5, 2, 3, threads);
        EXPECT_EQ(sizes, (std::vector<int>{2, 3}));
        EXPECT_EQ(seen, expected);
    }
}

// The 100-best list: a value enters when it beats the entry slot (signed for plain
// criteria, so negative values never enter; by absolute value for partial ones); the best
// stand in slots 100 down, and of two equal values the earlier stays higher.
TEST(RankingBestList, KeepsTheHundredBestByAbsoluteValueWithEarlierTiesFirst)
{
    const int a[1] = {1}, b[1] = {2}, c[1] = {3}, d[1] = {4};
    BestList plain;
    EXPECT_TRUE(plain.Offer(0.5, false, 3, 1, a));
    EXPECT_FALSE(plain.Offer(-0.9, false, 3, 1, b));
    EXPECT_TRUE(plain.Offer(0.7, false, 3, 1, c));
    EXPECT_TRUE(plain.Offer(0.5, false, 4, 1, d));
    EXPECT_EQ(plain.Slot(100).value, 0.7);
    EXPECT_EQ(Traits(plain.Slot(99)), std::vector<int>{1});
    EXPECT_EQ(Traits(plain.Slot(98)), std::vector<int>{4});
    EXPECT_EQ(plain.Slot(98).types, 4);
    EXPECT_TRUE(plain.Slot(97).traits.empty());

    BestList partial;
    EXPECT_TRUE(partial.Offer(-0.9, true, 2, 1, b));
    EXPECT_TRUE(partial.Offer(0.3, true, 2, 1, a));
    EXPECT_EQ(partial.Slot(100).value, -0.9);
    EXPECT_EQ(partial.Slot(99).value, 0.3);

    // Once all 101 slots hold values, a value enters only above the smallest, which leaves.
    BestList full;
    for (int i = 1; i <= 100; i++) EXPECT_TRUE(full.Offer(i, false, 2, 1, a));
    EXPECT_TRUE(full.Offer(0.5, false, 2, 1, b));
    EXPECT_EQ(full.Slot(0).value, 0.5);
    EXPECT_FALSE(full.Offer(0.5, false, 2, 1, b));
    EXPECT_TRUE(full.Offer(1.5, false, 2, 1, c));
    EXPECT_EQ(full.Slot(1).value, 1.5);
    EXPECT_EQ(full.Slot(0).value, 1);
    EXPECT_EQ(full.Slot(100).value, 100);
}

// Criteria 21 to 24 are named by what they rank; the option table's texts serve the others,
// and no criterion gets a null text.
TEST(RankingCriterionText, NamesEveryCriterionByWhatItRanks)
{
    EXPECT_STREQ(RankingCriterionText(21), "21 (r(XY))");
    EXPECT_STREQ(RankingCriterionText(22), "22 (r(TY))");
    EXPECT_STREQ(RankingCriterionText(23), "23 (r(XY.T))");
    EXPECT_STREQ(RankingCriterionText(24), "24 (dark diversity: r(SE))");
    EXPECT_STREQ(RankingCriterionText(16), "16 (alpha divergence: ro(RE))");
    EXPECT_STREQ(RankingCriterionText(14), opt_structInfo[13]);
    for (int c = -1; c <= 30; c++) ASSERT_NE(RankingCriterionText(c), nullptr) << c;
    EXPECT_STREQ(RankingCriterionText(25), "");
}
