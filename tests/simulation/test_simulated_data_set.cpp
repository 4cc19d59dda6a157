#include "simulation/simulated_data_set.h"

#include "numeric/random_lists.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

SimulationSettings Sizes(int sites, int otus, int traits, int factors)
{
    SimulationSettings s;
    s.nSites = sites;
    s.nOTUs = otus;
    s.nTraits = traits;
    s.nFactors = s.nPredictors = factors;
    s.samplingMode = 'f';
    s.trimAnswer = 'n';
    return s;
}

TEST(AnalysedSet, PooledBlocksOfTwoOnGridsOfFourAndFive)
{
    struct Case {
        int side, blocksPerSide;
        std::vector<int> map;      // block of each site, row by row
        std::vector<int> sizes;    // sites per block
    } const cases[] = {
        {4, 2, {1, 1, 2, 2, 1, 1, 2, 2, 3, 3, 4, 4, 3, 3, 4, 4}, {4, 4, 4, 4}},
        {5, 3, {1, 1, 2, 2, 3, 1, 1, 2, 2, 3, 4, 4, 5, 5, 6, 4, 4, 5, 5, 6, 7, 7, 8, 8, 9},
         {4, 4, 2, 4, 4, 2, 2, 2, 1}},
    };
    for (const Case& c : cases) {
        SimulationSettings s = Sizes(c.side * c.side, 1, 1, 1);
        s.samplingMode = 'p';
        s.gridSide = c.side;
        s.pooledRows = 2;
        s.blocksPerSide = c.blocksPerSide;
        SimulatedDataSet x(s);
        // Site i holds i + 1 individuals, environment i and CWM 2i.
        for (int i = 0; i < s.nSites; ++i) {
            x.abundance[i][0] = i + 1;
            x.siteEnv[i][0] = i;
            x.cwmActual[0][i] = 2 * i;
        }
        SampleSites(x);
        ASSERT_EQ(x.nCommunities, c.blocksPerSide * c.blocksPerSide);
        EXPECT_EQ(x.poolingMap, c.map) << c.side;
        for (int b = 0; b < x.nCommunities; ++b) {
            double sum = 0, squares = 0;
            int n = 0;
            for (int i = 0; i < s.nSites; ++i)
                if (c.map[i] == b + 1) {
                    sum += i;
                    squares += double(i) * i;
                    ++n;
                }
            ASSERT_EQ(n, c.sizes[b]);
            EXPECT_DOUBLE_EQ(x.wa[b][0], sum / n + 1);
            EXPECT_DOUBLE_EQ(x.envA[b][0], sum / n);
            EXPECT_DOUBLE_EQ(x.cwmA[b][0], 2 * sum / n);
            if (n > 1)
                EXPECT_NEAR(x.envVar[b][0], (squares - sum * sum / n) / (n - 1), 1e-12);
            else
                EXPECT_TRUE(std::isnan(x.envVar[b][0]));  // one site: 0 / 0
        }
    }
}

TEST(AnalysedSet, EmptyCommunitiesLeaveAndTrimmedOTUsMoveToTheEnd)
{
    // 4 sites x 5 OTUs; site 2 is empty and OTU 3 is absent everywhere.
    SimulationSettings s = Sizes(4, 5, 2, 1);
    s.trimAnswer = 'y';
    SimulatedDataSet x(s);
    const double W[4][5] = {{1, 2, 0, 0, 1}, {0, 0, 0, 0, 0}, {0, 1, 0, 3, 0}, {2, 0, 0, 0, 2}};
    for (int i = 0; i < 4; ++i) {
        for (int o = 0; o < 5; ++o) x.abundance[i][o] = W[i][o];
        x.siteEnv[i][0] = 10 * (i + 1);
    }
    for (int o = 0; o < 5; ++o) x.B[o][0] = o + 1;
    SampleSites(x);
    RemoveEmptyCommunities(x);
    TrimOTUs(x);
    EXPECT_EQ(x.removed, 1);
    ASSERT_EQ(x.nCommunities, 3);
    ASSERT_EQ(x.nOTUs, 4);
    // The communities keep their order (sites 1, 3, 4), the OTUs too (1, 2, 4, 5).
    const double env[] = {10, 30, 40};
    for (int i = 0; i < 3; ++i) EXPECT_EQ(x.EA[0][i], env[i]);
    const int traitOrder[] = {1, 2, 4, 5, 3};
    for (int o = 0; o < 5; ++o) EXPECT_EQ(x.Ban[o][0], traitOrder[o]);
    const double rel[3][4] = {{0.25, 0.5, 0, 0.25}, {0, 0.25, 0.75, 0}, {0.5, 0, 0, 0.5}};
    for (int i = 0; i < 3; ++i)
        for (int o = 0; o < 4; ++o) EXPECT_DOUBLE_EQ(x.relA[i][o], rel[i][o]);
    EXPECT_EQ(x.waTrim[1][2], 3);
}

TEST(AnalysedSet, OTUWeightsAndNestingGroupsMoveWithTheirOTUs)
{
    // OTU 2 of 4 absent everywhere: the analysed copies drop its entry.
    SimulationSettings s = Sizes(3, 4, 1, 1);
    s.trimAnswer = 'y';
    SimulatedDataSet x(s);
    for (int i = 0; i < 3; ++i) {
        x.abundance[i][0] = 1;
        x.abundance[i][2] = 1;
        x.abundance[i][3] = 1;
    }
    SampleSites(x);
    RemoveEmptyCommunities(x);
    TrimOTUs(x);
    const int weights[] = {1, 1, 1, 0}, nesting[] = {1, 2, 3, 4};
    EXPECT_EQ(InAnalysedOrder(x, weights), (std::vector<int>{1, 1, 0}));
    EXPECT_EQ(InAnalysedOrder(x, nesting), (std::vector<int>{1, 3, 4}));
    EXPECT_EQ(InAnalysedOrder(x, nullptr), (std::vector<int>{1, 1, 1}));
}

TEST(AnalysedSet, AgeWeightedCompositionInEveryMode)
{
    // With age weighting the relative composition is abundance x mean age scaled to unit rows,
    // also after a sample reorders the sites.
    SimulationSettings s = Sizes(2, 2, 1, 1);
    s.ageWeightingOpt = true;
    s.samplingMode = 's';
    s.sampleSize = 2;
    SimulatedDataSet x(s);
    x.abundance[0][0] = 1;
    x.abundance[0][1] = 1;
    x.meanAge[0][0] = 3;
    x.meanAge[0][1] = 1;
    x.abundance[1][0] = 2;
    x.meanAge[1][0] = 5;
    SampleSites(x);
    RemoveEmptyCommunities(x);
    TrimOTUs(x);
    for (int i = 0; i < 2; ++i) {
        const bool first = x.wa[i][1] > 0;  // site 1 is the one holding OTU 2
        EXPECT_DOUBLE_EQ(x.relA[i][0], first ? 0.75 : 1.0);
        EXPECT_DOUBLE_EQ(x.relA[i][1], first ? 0.25 : 0.0);
    }
}

TEST(AnalysedSet, CommunitySelectionFollowsTheAnalysedRows)
{
    // A random sample of all 5 sites, site 3 empty: the selection of each analysed row is
    // that of the site it came from.
    InitRndNumberGenerator(7);
    SimulationSettings s = Sizes(5, 1, 1, 1);
    s.samplingMode = 's';
    s.sampleSize = 5;
    SimulatedDataSet x(s);
    for (int i = 0; i < 5; ++i) {
        x.abundance[i][0] = i == 2 ? 0 : 1;
        x.siteEnv[i][0] = i;
    }
    SampleSites(x);
    RemoveEmptyCommunities(x);
    ASSERT_EQ(x.nCommunities, 4);
    const int sites[] = {1, 0, 1, 0, 1};
    const std::vector<int> selection = SelectionOfAnalysedRows(x, sites);
    for (int i = 0; i < 4; ++i) {
        const int site = static_cast<int>(x.envA[i][0]);
        EXPECT_NE(site, 2);
        EXPECT_EQ(selection[i], sites[site]) << i;
    }

    // Pooled blocks of 2 x 2 on a grid of 4: a block is selected when all its sites are.
    SimulationSettings p = Sizes(16, 1, 1, 1);
    p.samplingMode = 'p';
    p.gridSide = 4;
    p.pooledRows = 2;
    p.blocksPerSide = 2;
    SimulatedDataSet y(p);
    for (int i = 0; i < 16; ++i) y.abundance[i][0] = 1;
    SampleSites(y);
    RemoveEmptyCommunities(y);
    std::vector<int> all(16, 1);
    all[5] = 0;  // site 6 lies in the first block
    EXPECT_EQ(SelectionOfAnalysedRows(y, all.data()), (std::vector<int>{0, 1, 1, 1}));
    EXPECT_EQ(SelectionOfAnalysedRows(y, nullptr), (std::vector<int>{1, 1, 1, 1}));
}

} // namespace
