/*
 * Checks the table of statistics and the orders in which result blocks store them.
 * StatisticAtPosition turns an order letter and a position into a statistic number, that number
 * indexes the table, and ResultsOf uses the orders to gather one statistic's results from a
 * record. A change to an order or to the numbering therefore affects both label lookup and the
 * reading of results.
 */
#include "analysis/statistics_catalogue.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

TEST(StatisticsCatalogue, EveryBlockOrderHoldsEachStatisticOnce)
{
    for (char order : {'A', 'B', 'C'}) {
        std::set<int> seen;
        for (int pos = 0; pos < nBlockStatistics; pos++) {
            const int k = StatisticAtPosition(order, pos);
            ASSERT_GE(k, 0) << order << pos;
            // UM has no place in the blocks; the record keeps its results in fields of their own,
            // such as obsUM.
            EXPECT_NE(k, statistic::UM);
            seen.insert(k);
        }
        // A set drops duplicates, so equal sizes mean that no statistic fills two positions of the
        // order.
        EXPECT_EQ(size_t(nBlockStatistics), seen.size()) << order;
    }
    // Each entry must stand at the index equal to its number, because lookups use the number
    // directly as the index.
    for (int k = 0; k < statistic::count; k++) EXPECT_EQ(k, statisticCatalogue[k].number);
}

TEST(StatisticsCatalogue, PositionsOfTheBlockOrders)
{
    // The first entries of each order and a few that are easy to mix up.
    const struct {
        char order;
        int pos;
        const char* label;
    } cases[] = {
        {'A', 7, "r(TY)"},   {'B', 8, "r(TY)"},    {'C', 19, "r(TY)"},  {'A', 0, "r(XE)"},
        {'C', 0, "r(TE)"},   {'A', 8, "r(VE)"},    {'B', 7, "r(VE)"},   {'C', 6, "r(VE)"},
        {'A', 9, "r(ZY)"},   {'B', 13, "r(ZY)"},   {'C', 24, "r(ZY)"},  {'C', 8, "ro(BF)"},
        {'A', 14, "ro(BF)"}, {'B', 24, "ro(PE.X)"}, {'C', 7, "r(XE.TR)"}, {'A', 5, "r(RE.G)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(std::string(c.label), statisticCatalogue[StatisticAtPosition(c.order, c.pos)].label)
            << c.order << c.pos;
}

TEST(StatisticsCatalogue, TailsLabelsAndFlags)
{
    int partials = 0, phylogeny = 0;
    for (const StatisticInfo& s : statisticCatalogue) {
        // Partial statistics are two-sided and follow twoTailedTest; the others upper-tailed.
        const bool partial = std::string(s.heldConstant) != "-";
        EXPECT_EQ(partial, s.absolute) << s.label;
        // The codes are those Pvalue takes: 0 for two-sided, 1 for the upper tail.
        EXPECT_EQ(partial ? 0 : 1, statisticTail(s.number)) << s.label;
        partials += partial;
        phylogeny += s.needsPhylogeny;
    }
    EXPECT_EQ(11, partials);
    EXPECT_EQ(11, phylogeny);
    EXPECT_STREQ("r(RE_G)", statisticCatalogue[statistic::RE_G].reportLabel);
    EXPECT_STREQ("ro(BM)", statisticCatalogue[statistic::UM].traceLabel);
}

TEST(StatisticsCatalogue, ResultsOfReadsEachBlockAtItsPosition)
{
    PermTest_FunctionalPhyl_Correl_Input rec;
    for (int i = 0; i < nBlockStatistics; i++) {
        // The hundreds identify the array and the remainder the position, so a value read from the
        // wrong place shows where it came from.
        rec.obsStat[i] = 100 + i, rec.pValue[i] = 200 + i, rec.sesValue[i] = 300 + i;
        rec.expectedValue[i] = 400 + i, rec.lowerLimit[i] = 500 + i, rec.upperLimit[i] = 600 + i;
        rec.asymPValue[i] = 700 + i;
    }
    rec.obsUM = 1, rec.pValueUM = 2, rec.asymPValueUM = 7;
    const StatisticResults ty = ResultsOf(rec, statistic::TY);
    // The arrays do not share one order: r(TY) is at 7 in order A, used for the observed values,
    // at 8 in B, used for p, and at 19 in C, used for the others.
    EXPECT_EQ(107, ty.observed);
    EXPECT_EQ(208, ty.p);
    EXPECT_EQ(319, ty.ses);
    EXPECT_EQ(419, ty.expected);
    EXPECT_EQ(519, ty.lower);
    EXPECT_EQ(619, ty.upper);
    EXPECT_EQ(719, ty.asymP);
    const StatisticResults um = ResultsOf(rec, statistic::UM);
    EXPECT_EQ(1, um.observed);
    EXPECT_EQ(2, um.p);
    EXPECT_EQ(7, um.asymP);
}

TEST(StatisticsCatalogue, SimulationOrders)
{
    // The 15 rejection counters and the 15 lines of Summary.txt.
    const char* counters[15] = {"r(XE)", "r(TE)", "r(XE.T)", "r(RE)", "r(GE)", "r(RE.G)", "r(VE)", "r(XE.TR)",
                                "r(TY)", "r(XY)", "r(XY.T)", "r(XY.TR)", "r(RY)", "r(ZY)", "r(UM)"};
    const char* summary[15] = {"r(TE)", "r(XE)", "r(XE.T)", "r(RE)", "r(VE)", "r(XE.TR)", "r(TY)", "r(XY)",
                               "r(XY.T)", "r(XY.TR)", "r(RY)", "r(ZY)", "r(UM)", "r(GE)", "r(RE.G)"};
    for (const StatisticInfo& s : statisticCatalogue) {
        if (s.simulationCounter >= 0) {
            EXPECT_STREQ(counters[s.simulationCounter], s.label);
        }
        if (s.simulationSummary >= 0) {
            EXPECT_STREQ(summary[s.simulationSummary], s.label);
        }
        // A statistic is in both lists or in neither.
        EXPECT_EQ(s.simulationCounter >= 0, s.simulationSummary >= 0) << s.label;
    }
}
