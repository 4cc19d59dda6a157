#include "numeric/subsets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <vector>

#include "numeric/arrays.h"

namespace {

// All k-subsets of 1 .. N as ascending label lists, in lexicographic order, found by brute
// force over every bit mask and sorted.
std::vector<std::vector<int>> bruteForceSubsets(int N, int k)
{
    std::vector<std::vector<int>> subsets;
    for (uint32_t mask = 0; mask < (1u << N); mask++) {
        std::vector<int> s;
        for (int i = 0; i < N; i++)
            if (mask & (1u << i)) s.push_back(i + 1);
        if (static_cast<int>(s.size()) == k) subsets.push_back(s);
    }
    std::sort(subsets.begin(), subsets.end());
    return subsets;
}

// Pascal's triangle by additions in unsigned 64 bits: an independent route to C(n, k).
std::vector<std::vector<uint64_t>> pascal(int nMax)
{
    std::vector<std::vector<uint64_t>> c(nMax + 1);
    for (int n = 0; n <= nMax; n++) {
        c[n].assign(n + 1, 1);
        for (int k = 1; k < n; k++) c[n][k] = c[n - 1][k - 1] + c[n - 1][k];
    }
    return c;
}

}  // namespace

TEST(Subsets, BinomialCoefficientsAreExactUpToSixtySix)
{
    const auto c = pascal(66);  // C(66, 33) = 7219428434016265740 still fits in 64 bits
    for (int n = 0; n <= 66; n++)
        for (int k = 0; k <= n; k++)
            ASSERT_EQ(static_cast<uint64_t>(BinomialCoefficient(n, k)), c[n][k]) << "C(" << n << ", " << k << ")";
    EXPECT_EQ(BinomialCoefficient(60, 30), INT64_C(118264581564861424));
    EXPECT_EQ(BinomialCoefficient(5, -1), 0);
    EXPECT_EQ(BinomialCoefficient(5, 6), 0);
    EXPECT_EQ(BinomialCoefficient(67, 33), INT64_MAX);  // 14226520737620288370 does not fit
}

TEST(Subsets, NumberAllCombinationsSumsExactCounts)
{
    EXPECT_EQ(NumberAllCombinations(4), 15);
    EXPECT_EQ(NumberAllCombinations(2, 4), 10);
    EXPECT_EQ(NumberAllCombinations(0), 0);
    // 2^n - 1 in closed form; an int sum would have wrapped from n = 32 on.
    for (int n : {31, 32, 40, 60, 62}) EXPECT_EQ(NumberAllCombinations(n), (INT64_C(1) << n) - 1) << n;
    const auto c = pascal(60);
    int64_t upToTen = 0;
    for (int k = 1; k <= 10; k++) upToTen += static_cast<int64_t>(c[60][k]);
    EXPECT_EQ(NumberAllCombinations(10, 60), upToTen);
    EXPECT_EQ(NumberAllCombinations(9, 4), 15);  // sizes above n add nothing
}

TEST(Subsets, PermuteArrayEnumeratesEverySubsetInLexicographicOrder)
{
    struct Case { int N, k; };
    for (const Case tc : {Case{4, 2}, Case{5, 0}, Case{5, 5}, Case{6, 3}, Case{7, 1}, Case{8, 5}}) {
        SCOPED_TRACE(testing::Message() << "N=" << tc.N << " k=" << tc.k);
        const auto expected = bruteForceSubsets(tc.N, tc.k);
        std::vector<int> out(tc.N);
        for (size_t s = 0; s < expected.size(); s++) {
            ASSERT_EQ(PermuteArray(tc.N, tc.k, out.data(), s == 0), static_cast<int>(s + 1));
            // The subset's labels ascending, then the remaining labels ascending.
            std::vector<int> want = expected[s];
            for (int item = 1; item <= tc.N; item++)
                if (!std::binary_search(expected[s].begin(), expected[s].end(), item)) want.push_back(item);
            ASSERT_EQ(out, want) << "subset " << s + 1;
        }
        // The last subset ended the enumeration: a further call writes nothing.
        std::vector<int> untouched(tc.N, -7);
        EXPECT_EQ(PermuteArray(tc.N, tc.k, untouched.data(), false), 0);
        EXPECT_EQ(untouched, std::vector<int>(tc.N, -7));
    }
}

TEST(Subsets, PermuteArrayBinaryWritesTheIndicatorOfEachSubset)
{
    const int N = 6, k = 3;
    const auto expected = bruteForceSubsets(N, k);
    std::vector<int> out(N, 9);
    for (size_t s = 0; s < expected.size(); s++) {
        ASSERT_EQ(PermuteArrayBinary(N, k, out.data(), s == 0), static_cast<int>(s + 1));
        std::vector<int> want(N, 0);
        for (int item : expected[s]) want[item - 1] = 1;
        ASSERT_EQ(out, want) << "subset " << s + 1;
    }
    EXPECT_EQ(PermuteArrayBinary(N, k, out.data(), false), 0);
}

TEST(Subsets, TheTwoEnumeratorsKeepSeparateStates)
{
    int labels[4], flags[4];
    EXPECT_EQ(PermuteArray(4, 2, labels, true), 1);
    EXPECT_EQ(PermuteArrayBinary(4, 2, flags, true), 1);
    EXPECT_EQ(PermuteArrayBinary(4, 2, flags, false), 2);
    EXPECT_EQ(std::vector<int>(flags, flags + 4), (std::vector<int>{1, 0, 1, 0}));
    EXPECT_EQ(PermuteArray(4, 2, labels, false), 2);
    EXPECT_EQ(std::vector<int>(labels, labels + 4), (std::vector<int>{1, 3, 2, 4}));
    // A new start abandons the enumeration under way.
    EXPECT_EQ(PermuteArray(4, 2, labels, true), 1);
    EXPECT_EQ(std::vector<int>(labels, labels + 4), (std::vector<int>{1, 2, 3, 4}));
}

TEST(Subsets, RequestsThatCannotBeEnumeratedWriteNothing)
{
    struct Case { int N, k; bool init; const char* why; };
    // Start from a finished state: the full enumeration of (3, 3) is one call.
    int scratch[4];
    ASSERT_EQ(PermuteArray(3, 3, scratch, true), 1);
    ASSERT_EQ(PermuteArrayBinary(3, 3, scratch, true), 1);
    for (const Case tc : {Case{3, 4, true, "k > N"}, Case{3, -1, true, "k < 0"},
                          Case{68, 34, true, "C(68, 34) does not fit in 63 bits"},
                          Case{3, 3, false, "no enumeration under way"}}) {
        SCOPED_TRACE(tc.why);
        std::vector<int> out(70, -5);
        EXPECT_EQ(PermuteArray(tc.N, tc.k, out.data(), tc.init), 0);
        EXPECT_EQ(PermuteArrayBinary(tc.N, tc.k, out.data(), tc.init), 0);
        EXPECT_EQ(out, std::vector<int>(70, -5));
    }
    // A refused start also abandons the enumeration that was under way.
    ASSERT_EQ(PermuteArray(4, 2, scratch, true), 1);
    std::vector<int> out(4, -5);
    EXPECT_EQ(PermuteArray(4, 5, out.data(), true), 0);
    EXPECT_EQ(PermuteArray(4, 2, out.data(), false), 0);
    EXPECT_EQ(out, std::vector<int>(4, -5));
}

TEST(Subsets, EnumerationsBeyondTheIntRangeStartAndAdvance)
{
    // 17 of 34 traits: C(34, 17) = 2333606220 subsets, more than INT_MAX.
    EXPECT_EQ(BinomialCoefficient(34, 17), INT64_C(2333606220));
    std::vector<int> first17(34), firstTwo16And18(34);
    for (int i = 0; i < 34; i++) first17[i] = i + 1;  // {1..17}, then 18..34
    firstTwo16And18 = first17;                       // {1..16, 18}, then 17, 19..34
    firstTwo16And18[16] = 18;
    firstTwo16And18[17] = 17;
    std::vector<int> labels(34), flags(34);
    ASSERT_EQ(PermuteArray(34, 17, labels.data(), true), 1);
    EXPECT_EQ(labels, first17);
    ASSERT_EQ(PermuteArray(34, 17, labels.data(), false), 2);
    EXPECT_EQ(labels, firstTwo16And18);

    ASSERT_EQ(PermuteArrayBinary(34, 17, flags.data(), true), 1);
    ASSERT_EQ(PermuteArrayBinary(34, 17, flags.data(), false), 2);
    std::vector<int> want(34, 0);
    for (int i = 0; i < 16; i++) want[i] = 1;
    want[17] = 1;
    EXPECT_EQ(flags, want);
}

TEST(Subsets, AllCombinationsListsSubsetsBySizeThenLexicographically)
{
    // n = 3: {1}, {2}, {3}, {1,2}, {1,3}, {2,3}, {1,2,3}
    int** M = newMatrix<int>(8, 3);
    for (int j = 0; j < 3; j++) M[7][j] = 5;  // beyond the subsets: cleared, then left 0
    AllCombinations(M, 8, 3);
    const int full[8][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0}, {1, 0, 1}, {0, 1, 1}, {1, 1, 1}, {0, 0, 0}};
    for (int i = 0; i < 8; i++)
        for (int j = 0; j < 3; j++) EXPECT_EQ(M[i][j], full[i][j]) << i << "," << j;

    AllCombinations(M, 8, 2, 3);  // sizes 1 and 2 only: six rows
    for (int i = 0; i < 8; i++)
        for (int j = 0; j < 3; j++) EXPECT_EQ(M[i][j], i < 6 ? full[i][j] : 0) << i << "," << j;
    free2D(M, 8);

    // n = 6 with sizes up to 4 against the brute-force order, size by size.
    const int n = 6, kMax = 4;
    const int rows = static_cast<int>(NumberAllCombinations(kMax, n));
    int** L = newMatrix<int>(rows, n);
    AllCombinations(L, rows, kMax, n);
    int row = 0;
    for (int k = 1; k <= kMax; k++)
        for (const auto& s : bruteForceSubsets(n, k)) {
            std::vector<int> want(n, 0);
            for (int item : s) want[item - 1] = 1;
            ASSERT_EQ(std::vector<int>(L[row], L[row] + n), want) << "row " << row;
            row++;
        }
    EXPECT_EQ(row, rows);
    free2D(L, rows);
}

TEST(Subsets, AllCombinationsStaysInsideTheRowsItIsGiven)
{
    // Three rows for the seven subsets of 3 items: only the first three are written.
    int** M = newMatrix<int>(3, 3);
    AllCombinations(M, 3, 3);
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++) EXPECT_EQ(M[i][j], i == j ? 1 : 0);
    free2D(M, 3);
}
