// The group-difference criteria SUM-F, LR-IND, MRPP and ANOSIM against vegan and base R, the
// statistic constructor's counting, and the group mean vectors.
#include "randtests/manova.h"

#include "numeric/missing_value.h"
#include "numeric/thread_count.h"
#include "randtests/manova_design.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

// R for every value of this file:
//   X <- cbind(c(1,2,0,3,5,6,4,7,2,3,1,4), c(2,3,1,3,1,4,2,3,8,6,7,9))
//   A <- factor(rep(1:3, each=4)); B <- factor(rep(1:2, 6)); d <- dist(X)
TEST(ManovaCriteria, ValuesMatchR)
{
    ManovaDesign design(ReferencePoints(), {ReferenceA(), ReferenceB()});
    const std::vector<int> a = ReferenceA(), b = ReferenceB();
    double** X = design.in.rawData;
    double** D = design.D();
    std::vector<std::vector<double>> squared(12, std::vector<double>(12));
    std::vector<double*> rows;
    for (int i = 0; i < 12; i++) {
        for (int j = 0; j < 12; j++) squared[i][j] = D[i][j] * D[i][j];
        rows.push_back(squared[i].data());
    }
    // sum(sapply(1:2, function(j) anova(lm(X[,j] ~ A))$"F value"[1])) = 35.1647058823529
    EXPECT_NEAR(F_SUM(12, 2, a.data(), X), 35.1647058823529, 1e-10);
    // sum over columns of 12*log(sum((x-mean(x))^2) / sum(resid(lm(x ~ A))^2)) = 36.8350635832956
    EXPECT_NEAR(LR_IND(12, 2, a.data(), X), 36.8350635832956, 1e-10);
    // mrpp(d, A)$delta = 2.34436425708535; on the squared distances as given, the same
    EXPECT_NEAR(MRPP(12, 3, a.data(), D, false, false), 2.34436425708535, 1e-12);
    EXPECT_NEAR(MRPP(12, 3, a.data(), rows.data(), true, false), 2.34436425708535, 1e-12);
    // mrpp(d^2, A, weight.type=2)$delta = 6.16666666666667
    EXPECT_NEAR(MRPP(12, 3, a.data(), D, false, true), 6.16666666666667, 1e-12);
    EXPECT_NEAR(MRPP(12, 3, a.data(), rows.data(), true, true), 6.16666666666667, 1e-12);
    // anosim(d, A)$statistic = 0.884259259259259; anosim(d, B)$statistic = 0.00185185185185182
    EXPECT_NEAR(ANOSIM(12, 3, a.data(), D, false), 0.884259259259259, 1e-12);
    EXPECT_NEAR(ANOSIM(12, 2, b.data(), D, false), 0.00185185185185182, 1e-12);

    // Two perfectly separated groups of equal size: every between rank above every within.
    ManovaDesign apart({{0}, {1}, {2}, {100}, {101}, {102}}, {{1, 1, 1, 2, 2, 2}});
    const int two[6] = {1, 1, 1, 2, 2, 2};
    EXPECT_DOUBLE_EQ(ANOSIM(6, 2, two, apart.D(), false), 1.0);
}

TEST(ManovaCriteria, StatisticConstructorTestsEachFactor)
{
    // Factor A separates the units strongly, B not at all: A's P is small for every
    // criterion (MRPP counts the permutations with a delta as small or smaller), B's is not.
    const double observedA[4] = {35.1647058823529, 36.8350635832956, 2.34436425708535, 0.884259259259259};
    Threads two(2);
    for (int statistic = 1; statistic <= 4; statistic++) {
        ManovaDesign design(ReferencePoints(), {ReferenceA(), ReferenceB()});
        design.in.nPermutations = 500;
        RandomizationTestManova t(&design.in, statistic);
        const manovaResults res = t.GetManovaResults();
        EXPECT_NEAR(res.sumSquares[0][0], observedA[statistic - 1], 1e-10) << statistic;
        EXPECT_LT(res.probabilities[0][0], 0.01) << statistic;
        EXPECT_GT(res.probabilities[1][1], 0.2) << statistic;
        // The caller's distances are as they were given.
        for (int i = 0; i < 12; i++)
            for (int j = 0; j < 12; j++) ASSERT_EQ(design.D()[i][j], design.d(i, j));
    }
    // Another code computes nothing: Q 0 and P 1.
    ManovaDesign design(ReferencePoints(), {ReferenceA()});
    design.in.nPermutations = 50;
    RandomizationTestManova t(&design.in, 7);
    EXPECT_EQ(t.GetManovaResults().sumSquares[0][0], 0);
    EXPECT_EQ(t.GetManovaResults().probabilities[0][0], 1);
}

TEST(ManovaCriteria, LabelsNeedNotBeConsecutive)
{
    // Labels 2, 4, 7 are groups 1, 2, 3 for the criteria: the same statistics and, with one
    // seed, the same probabilities as labels 1, 2, 3.
    std::vector<int> gapped = ReferenceA();
    for (int& l : gapped) l = l == 1 ? 2 : l == 2 ? 4 : 7;
    for (int statistic = 1; statistic <= 4; statistic++) {
        ManovaDesign plain(ReferencePoints(), {ReferenceA()}), spread(ReferencePoints(), {gapped});
        plain.in.nPermutations = spread.in.nPermutations = 300;
        RandomizationTestManova p(&plain.in, statistic), s(&spread.in, statistic);
        EXPECT_EQ(p.GetManovaResults().sumSquares[0][0], s.GetManovaResults().sumSquares[0][0]) << statistic;
        EXPECT_EQ(p.GetManovaResults().probabilities[0][0], s.GetManovaResults().probabilities[0][0]) << statistic;
    }
}

TEST(ManovaCriteria, GroupMeanVectors)
{
    // Group 1 of A: x = 1, 2, 0, 3; y = 2, 3, 1, 3 with the first y missing; in a second run
    // every y of the group is missing and the group has no y mean.
    for (bool statisticForm : {false, true}) {
        for (bool allMissing : {false, true}) {
            ManovaDesign design(ReferencePoints(), {ReferenceA(), ReferenceB()});
            design.in.nPermutations = 3;
            design.in.optGroupMeans = true;
            for (int u = 0; u < (allMissing ? 4 : 1); u++) design.in.rawData[u][1] = missingValue;
            auto t = statisticForm ? std::make_unique<RandomizationTestManova>(&design.in, 1)
                                   : std::make_unique<RandomizationTestManova>(&design.in);
            const manovaResults res = t->GetManovaResults();
            EXPECT_DOUBLE_EQ(res.meanVectors[0][0][0], 1.5);
            EXPECT_EQ(t->GroupSize(0, 0), 4);
            EXPECT_DOUBLE_EQ(res.meanVectors[0][2][1], 7.5);  // group 3: y = 8, 6, 7, 9
            if (allMissing) {
                EXPECT_EQ(res.meanVectors[0][0][1], missingValue);
                EXPECT_EQ(t->MeanCount(0, 0, 1), 0);
            } else {
                EXPECT_DOUBLE_EQ(res.meanVectors[0][0][1], 7.0 / 3);
                EXPECT_EQ(t->MeanCount(0, 0, 1), 3);
            }
            if (statisticForm) continue;
            // The first cell of A x B (partition 3): units 1 and 3, x = 1 and 0.
            EXPECT_DOUBLE_EQ(res.meanVectors[3][0][0], 0.5);
            EXPECT_EQ(t->GroupSize(3, 0), 2);
        }
    }
}

TEST(ManovaCriteria, ReportOfEachPermutationShowsItsDelta)
{
    // x = 0, 1, 5, 7 in two pairs: the splits {0,1 | 5,7}, {0,5 | 1,7}, {0,7 | 1,5} have the
    // MRPP deltas 1.5, 5.5 and 5.5. Each permutation's report shows its own delta with the
    // count so far; only the deltas of 1.5 (as small as the observed one) count.
    ManovaDesign design({{0}, {1}, {5}, {7}}, {{1, 1, 2, 2}});
    design.in.nPermutations = 40;
    design.in.reportEachPermutation = true;
    std::FILE* f = std::tmpfile();
    design.in.report = f;
    RandomizationTestManova t(&design.in, 3);
    std::rewind(f);
    std::string text;
    for (int ch; (ch = std::fgetc(f)) != EOF;) text.push_back(static_cast<char>(ch));
    std::fclose(f);
    std::vector<double> deltas, counts;
    for (size_t at = 0; (at = text.find("MRPP:\t", at)) != std::string::npos; at++) {
        double delta, count;
        ASSERT_EQ(std::sscanf(text.c_str() + at, "MRPP:\t%lf\tFreq(MRPP_Rnd<=MRPP):\t%lf", &delta, &count), 2);
        deltas.push_back(delta);
        counts.push_back(count);
    }
    ASSERT_EQ(deltas.size(), 40u);
    EXPECT_EQ(deltas[0], 1.5);
    double expected = 1;
    for (size_t i = 1; i < deltas.size(); i++) {
        EXPECT_TRUE(deltas[i] == 1.5 || deltas[i] == 5.5) << deltas[i];
        if (deltas[i] == 1.5) expected += 1;
        EXPECT_EQ(counts[i], expected);
    }
    EXPECT_LT(expected, 40);  // some permutations did not count
    EXPECT_EQ(t.GetManovaResults().sumSquares[0][0], 1.5);
    EXPECT_DOUBLE_EQ(t.GetManovaResults().probabilities[0][0], expected / 40);
}
