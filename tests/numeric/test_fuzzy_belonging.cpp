#include "numeric/fuzzy_belonging.h"

#include "numeric/arrays.h"
#include "numeric/matrix_fixture.h"
#include "numeric/thread_count.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <cstring>
#include <vector>

namespace {

constexpr double kMissing = -999;

struct Mat : TestMatrix<double> {
    using TestMatrix<double>::TestMatrix;
    // Symmetric matrix from its upper triangle (diagonal included); the lower triangle gets
    // a value that must never be read.
    static Mat Upper(const std::vector<std::vector<double>>& up)
    {
        const int n = static_cast<int>(up.size());
        Mat s(n, n);
        for (int i = 0; i < n; i++)
            for (int j = 0; j < n; j++) s.m[i][j] = j >= i ? up[i][j - i] : 77.0;
        return s;
    }
};

void ExpectRow(const double* u, const std::vector<double>& expected)
{
    for (size_t k = 0; k < expected.size(); k++) EXPECT_NEAR(u[k], expected[k], 1e-14) << "column " << k;
}

} // namespace

TEST(FuzzyBelonging, EachOtuItsOwnTypeScalesRows)
{
    // Upper triangles, row by row from the diagonal.
    Mat S = Mat::Upper({{1, 0.5, 0.2}, {1, 0.4}, {1}});
    Mat U(3, 3);
    EXPECT_TRUE(FuzzyBelonging(3, 3, S.m, nullptr, U.m, false));
    ExpectRow(U[0], {1 / 1.7, 0.5 / 1.7, 0.2 / 1.7});
    ExpectRow(U[1], {0.5 / 1.9, 1 / 1.9, 0.4 / 1.9});
    ExpectRow(U[2], {0.2 / 1.6, 0.4 / 1.6, 1 / 1.6});
    EXPECT_EQ(S[2][0], 0.2);  // lower triangle overwritten with the upper one

    // The same resemblance as dissimilarities (diagonal 0).
    Mat D = Mat::Upper({{0, 0.5, 0.8}, {0, 0.6}, {0}});
    Mat V(3, 3);
    EXPECT_TRUE(FuzzyBelonging(3, 3, D.m, nullptr, V.m, true));
    for (int i = 0; i < 3; i++)
        for (int k = 0; k < 3; k++) EXPECT_NEAR(V[i][k], U[i][k], 1e-14);
}

TEST(FuzzyBelonging, IdenticalOtusOfOneTypeWeighOnce)
{
    // OTUs 0 and 1 are identical and of type 1 with OTU 2; OTU 3 is type 2.
    Mat S = Mat::Upper({{1, 1, 0.6, 0.2}, {1, 0.6, 0.2}, {1, 0.5}, {1}});
    const int labels[4] = {1, 1, 1, 2};
    Mat U(4, 2);
    EXPECT_TRUE(FuzzyBelonging(4, 2, S.m, labels, U.m, false));
    // Type 1 counts two distinct members: OTU 3 sees (0.2 + 0.5) / 2 and itself 1.
    ExpectRow(U[3], {0.35 / 1.35, 1 / 1.35});
    ExpectRow(U[0], {0.8, 0.2});
    ExpectRow(U[2], {0.8 / 1.3, 0.5 / 1.3});
    // The marked OTU stands in for its partner: the same row.
    ExpectRow(U[1], {U[0][0], U[0][1]});
}

TEST(FuzzyBelongingCases, TypesDuplicatesAndMissingValues)
{
    const struct Case {
        const char* name;
        std::vector<std::vector<double>> upper;
        std::vector<int> labels;
        bool dissim;
        int row;
        std::vector<double> expected;
    } cases[] = {
        // Similarity 1 across types: both OTUs count.
        {"identical across types", {{1, 1}, {1}}, {1, 2}, false, 0, {0.5, 0.5}},
        // Dissimilarity 0 within a type is a duplicate: type 1 has one distinct member.
        {"dissimilarity 0", {{0, 0, 0.5}, {0, 0.3}, {0}}, {1, 1, 2}, true, 2, {1.0 / 3, 2.0 / 3}},
        // Dissimilarity 1 is no duplicate: (0.5 + 0.7) / 2 against 1.
        {"dissimilarity 1", {{0, 1, 0.5}, {0, 0.3}, {0}}, {1, 1, 2}, true, 2, {0.375, 0.625}},
        // Every similarity to type 1 missing: that column stays missing, the row sums to 1.
        {"type all missing", {{1, 0.5, kMissing}, {1, kMissing}, {1}}, {1, 1, 2}, false, 2, {kMissing, 1}},
        // One member missing: it still counts in the type's size, 0.4 / 2.
        {"member missing", {{1, 0.4, kMissing}, {1, 0.1}, {1}}, {1, 2, 2}, false, 0, {1 / 1.2, 0.2 / 1.2}},
        // Labels are taken in ascending order: label 3 is column 0.
        {"label order", {{1, 0.25}, {1}}, {7, 3}, false, 0, {0.2, 0.8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int n = static_cast<int>(c.upper.size());
        Mat S = Mat::Upper(c.upper);
        const int nTypes = static_cast<int>(c.expected.size());
        Mat U(n, nTypes);
        EXPECT_TRUE(FuzzyBelonging(n, nTypes, S.m, c.labels.data(), U.m, c.dissim));
        ExpectRow(U[c.row], c.expected);
    }
}

TEST(FuzzyBelonging, WrongNumberOfTypesIsRefused)
{
    Mat S = Mat::Upper({{1, 0.5, 0.2}, {1, 0.4}, {1}});
    const int labels[3] = {1, 2, 3};
    Mat U(3, 2);
    EXPECT_FALSE(FuzzyBelonging(3, 2, S.m, labels, U.m, false));
    for (int i = 0; i < 3; i++)
        for (int k = 0; k < 2; k++) EXPECT_EQ(U[i][k], kMissing);
    EXPECT_EQ(S[1][0], 77.0);  // S left as it was

    Mat C(3, 2);
    C[0][0] = 5;
    EXPECT_FALSE(CrispBelonging(3, 2, labels, C.m));
    EXPECT_EQ(C[0][0], 0);
}

TEST(FuzzyBelonging, BitwiseSameResultWithOneAndEightThreads)
{
    // 301 OTUs in 7 types, some identical pairs and some missing similarities.
    const int n = 301, nTypes = 7;
    std::vector<int> labels(n);
    for (int i = 0; i < n; i++) labels[i] = 1 + (i * 5) % nTypes;
    Mat base(n, n);
    unsigned state = 2024u;
    for (int i = 0; i < n; i++) {
        base[i][i] = 1;
        for (int j = i + 1; j < n; j++) {
            state = state * 1664525u + 1013904223u;
            const unsigned r = state >> 9;
            base[i][j] = r % 41 == 0 ? 1.0 : r % 37 == 0 ? kMissing : (r % 10007) / 10007.0;
        }
    }
    const Threads restore;
    Mat U1(n, nTypes), U8(n, nTypes);
    for (int threads : {1, 8}) {
        Mat S(n, n);
        for (int i = 0; i < n; i++) std::memcpy(S[i], base[i], sizeof(double) * n);
        omp_set_num_threads(threads);
        EXPECT_TRUE(FuzzyBelonging(n, nTypes, S.m, labels.data(), (threads == 1 ? U1 : U8).m, false));
    }
    for (int i = 0; i < n; i++) ASSERT_EQ(std::memcmp(U1[i], U8[i], sizeof(double) * nTypes), 0) << "row " << i;
}

TEST(CrispBelonging, OneForTheOwnType)
{
    const int labels[3] = {5, 2, 5};
    Mat U(3, 2);
    EXPECT_TRUE(CrispBelonging(3, 2, labels, U.m));
    ExpectRow(U[0], {0, 1});
    ExpectRow(U[1], {1, 0});
    ExpectRow(U[2], {0, 1});
    Mat V(2, 2);
    EXPECT_TRUE(CrispBelonging(2, 2, nullptr, V.m));
    ExpectRow(V[1], {0, 1});
}

TEST(ClusterIdenticals, ExactMatchesGroupObjects)
{
    // Objects 1, 3 and 4 (1-based) identical, 2 alone; 0.9999999 is not identical.
    Mat S = Mat::Upper({{1, 0.3, 1, 1}, {1, 0.9999999, 0.2}, {1, 1}, {1}});
    int labels[4], nGroups = 0;
    ClusterIdenticals(4, S.m, labels, &nGroups, false);
    EXPECT_EQ(nGroups, 2);
    EXPECT_EQ(std::vector<int>(labels, labels + 4), (std::vector<int>{1, 2, 1, 1}));

    // Dissimilarities: 0 is identical. Objects 2 and 3 match, 1 alone, 4 matches 1.
    Mat D = Mat::Upper({{0, 0.5, 0.5, 0}, {0, 0, 0.5}, {0, 0.5}, {0}});
    ClusterIdenticals(4, D.m, labels, &nGroups, true);
    EXPECT_EQ(nGroups, 2);
    EXPECT_EQ(std::vector<int>(labels, labels + 4), (std::vector<int>{1, 2, 2, 1}));
}
