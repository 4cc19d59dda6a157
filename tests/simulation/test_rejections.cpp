/*
 * Checks how P-values become rejection proportions, using hand-made inputs whose right answers can
 * be worked out on paper. The first test fixes the threshold rule of IsRejection, and the second
 * the mapping from an engine record to results indexed by statistic. The rest drive
 * RejectionCounters in the order it needs: Reset gives the dimensions, a Count call adds the
 * rejections of one data set, DataSetAnalysed raises the divisor, and only then are proportions
 * read. Counting and raising the divisor are separate calls, so a data set can enter the divisor
 * without adding any rejection.
 */
#include "simulation/rejections.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

TEST(Rejection, AlphaItselfAndOneSinglePrecisionStepCountAsRejections)
{
    const double alpha = 0.05;
    // The steps are taken in float because the tolerance is one single-precision step. Near 0.05
    // that step is about 3.7e-9, so a step taken in double would be far too small to reach the
    // edge being tested.
    const double oneStepUp = std::nextafter(static_cast<float>(alpha), 1.0f);
    const double twoStepsUp = std::nextafter(static_cast<float>(oneStepUp), 1.0f);
    struct Case {
        double p;
        bool rejected;
    } const cases[] = {
        {0.01, true},  {alpha, true},   {oneStepUp, true}, {twoStepsUp, false},
        {0.051, false}, {1.0, false},   {0.0, true},
        {std::numeric_limits<double>::quiet_NaN(), false},
    };
    // The NaN case expects false: a P-value that could not be computed must not count as a
    // rejection.
    for (const Case& c : cases) EXPECT_EQ(IsRejection(c.p, alpha), c.rejected) << c.p;
    // alpha 1 rejects every P-value, as the power experiment with alpha 1 relies on.
    EXPECT_TRUE(IsRejection(1.0, 1.0));
}

// A record with the engine's field names, each order filled with a value that tells the
// block and position it was read from.
struct FakeRecord {
    // The blocks start 100 apart but hold 25 entries, so a value names its source without
    // ambiguity: 319 can only be sesValue[19].
    double obsStat[25], pValue[25], sesValue[25], expectedValue[25], lowerLimit[25],
        upperLimit[25], asymPValue[25];
    // The UM results are single fields outside the ordered blocks. Negative values keep them apart
    // from every block entry.
    double obsUM = -1, pValueUM = -2, sesUM = -3, expectedUM = -4, lowerLimitUM = -5,
           upperLimitUM = -6, asymPValueUM = -7;
    FakeRecord()
    {
        for (int i = 0; i < 25; ++i) {
            obsStat[i] = 100 + i;
            pValue[i] = 200 + i;
            sesValue[i] = 300 + i;
            expectedValue[i] = 400 + i;
            lowerLimit[i] = 500 + i;
            upperLimit[i] = 600 + i;
            asymPValue[i] = 700 + i;
        }
    }
};

TEST(Rejection, ResultsAreReadFromEachBlockByTheStatisticsName)
{
    const SimulatedResults r = ResultsFromRecord(FakeRecord());
    // r(TY) stands eighth in the observed values, ninth in the P-values and twentieth in
    // the effect-size order; r(VE) and r(XE.TR) swap between the orders.
    EXPECT_EQ(r[simTY].value, 107);
    EXPECT_EQ(r[simTY].p, 208);
    EXPECT_EQ(r[simTY].ses, 319);
    EXPECT_EQ(r[simTY].asymP, 719);
    EXPECT_EQ(r[simVE].value, 108);
    EXPECT_EQ(r[simVE].p, 207);
    // In the effect-size order VE is at index 6 and XE_TR at 7 (406 here, 507 below), while the
    // P-values have them at 7 and 6. Using one order for both blocks would exchange the two
    // statistics unnoticed.
    EXPECT_EQ(r[simVE].expected, 406);
    EXPECT_EQ(r[simXE_TR].value, 106);
    EXPECT_EQ(r[simXE_TR].p, 206);
    EXPECT_EQ(r[simXE_TR].lower, 507);
    EXPECT_EQ(r[simZY].value, 109);
    EXPECT_EQ(r[simZY].p, 213);
    EXPECT_EQ(r[simZY].upper, 624);
    EXPECT_EQ(r[simTE].value, 101);
    EXPECT_EQ(r[simTE].ses, 300);
    EXPECT_EQ(r[simXE].ses, 301);
    EXPECT_EQ(r[simUM].value, -1);
    EXPECT_EQ(r[simUM].asymP, -7);
    // Every statistic reads a distinct position of each block.
    for (int a = 0; a < nSimulatedStatistics; ++a)
        for (int b = a + 1; b < nSimulatedStatistics; ++b) {
            EXPECT_NE(r[a].value, r[b].value);
            EXPECT_NE(r[a].p, r[b].p);
            EXPECT_NE(r[a].ses, r[b].ses);
        }
}

TEST(RejectionCounters, ProportionsAreSharesOfTheDataSetsAnalysed)
{
    RejectionCounters c;
    c.Reset(1, 1, 2, 2, 1);
    const double alpha = 0.05;
    // At alpha 0.05 the first, second and fourth values reject and 0.06 does not, giving 3 / 4 =
    // 0.75 for simTE.
    const double pTE[] = {0.05, std::nextafter(0.05f, 1.0f), 0.06, 0.01};
    for (double p : pTE) {
        SimulatedResults r;
        for (StatisticResult& s : r) s.p = 0.5;
        r[simTE].p = p;
        r[simUM].p = 0.02;
        c.CountStatistics(0, 0, r, alpha);
        c.DataSetAnalysed();
    }
    // A data set that was not analysed stays out of the divisor: simTE remains 3 / 4 rather than 3
    // / 5.
    c.DataSetNotAnalysed();
    EXPECT_EQ(c.Analysed(), 4);
    EXPECT_EQ(c.NotAnalysed(), 1);
    EXPECT_DOUBLE_EQ(c.Statistic(0, 0, simTE), 0.75);
    EXPECT_DOUBLE_EQ(c.Statistic(0, 0, simUM), 1.0);
    EXPECT_DOUBLE_EQ(c.Statistic(0, 0, simXE), 0.0);
    RejectionCounters none;
    none.Reset(1, 1, 2, 2, 1);
    // With no data set analysed the proportion is NaN, which keeps "no data" distinct from "no
    // rejections".
    EXPECT_TRUE(std::isnan(none.Statistic(0, 0, simTE)));
}

TEST(RejectionCounters, RegressionCountsEachCoefficientAtItsPredictorAndAlwaysTheDiversity)
{
    // 2 traits, 3 predictors; trait 2 and predictors 2 and 3 selected.
    const int traits[] = {0, 1}, predictors[] = {0, 1, 1};
    // Indexed by trait, with the functional diversity after the last trait, here at 2. Trait 1 has
    // a significant 0.01 on purpose, so that counting it despite its zero in traits would show.
    const double pR2[] = {0.01, 0.9, 0.02, 0};
    // Rows follow the selected predictors and not all predictors: c0 belongs to predictor index 1
    // and c1 to index 2. The counter has to translate the row back to the predictor's own index.
    const double c0[] = {0.01, 0.01, 0.9, 0}, c1[] = {0.01, 0.04, 0.03, 0};
    const double* pCoef[] = {c0, c1};
    RegressionResults reg{};
    reg.pR2 = pR2;
    reg.pCoef = pCoef;
    RejectionCounters c;
    c.Reset(2, 3, 2, 3, 4);
    c.CountRegression(1, 2, traits, predictors, reg, 0.05);
    // One data set makes the divisor 1, so the proportions below are plain 0 or 1.
    c.DataSetAnalysed();
    EXPECT_EQ(c.RegressionR2(1, 2, 0), 0);   // trait 1 not selected
    EXPECT_EQ(c.RegressionR2(1, 2, 1), 0);   // 0.9
    EXPECT_EQ(c.RegressionR2(1, 2, 2), 1);   // the functional diversity
    EXPECT_EQ(c.RegressionCoef(1, 2, 0, 1), 0);
    EXPECT_EQ(c.RegressionCoef(1, 2, 1, 1), 1);  // first selected predictor (2) at 1
    EXPECT_EQ(c.RegressionCoef(1, 2, 2, 1), 1);  // second (3) at 2
    EXPECT_EQ(c.RegressionCoef(1, 2, 1, 2), 0);  // 0.9
    EXPECT_EQ(c.RegressionCoef(1, 2, 2, 2), 1);
    EXPECT_EQ(c.RegressionCoef(1, 2, 1, 0), 0);  // unselected trait
    EXPECT_EQ(c.RegressionCoef(0, 2, 1, 1), 0);  // other cells untouched
    EXPECT_EQ(c.RegressionCoef(1, 1, 1, 1), 0);
}

TEST(RejectionCounters, AnovaCountsTheSthSelectedFactorAtS)
{
    const double T[] = {0.01, 0.2}, X[] = {0.3, 0.04}, R[] = {0.05, 0.06};
    const double t0[] = {0.01, 0.5}, t1[] = {0.5, 0.02};
    const double* trait[] = {t0, t1};
    AnovaResults a{};
    a.T.p = T;
    a.X.p = X;
    a.R.p = R;
    a.traitP = trait;
    RejectionCounters c;
    c.Reset(1, 1, 2, 3, 5);
    // Two of the three factors given to Reset are selected. Unlike the regression, no selection
    // array is passed, so results are stored by rank among the selected factors.
    c.CountAnova(0, 0, 2, a, 0.05);
    c.CountAnova(0, 0, 2, a, 0.05);
    c.DataSetAnalysed();
    c.DataSetAnalysed();
    c.DataSetAnalysed();
    c.DataSetAnalysed();
    // Two counted calls over four analysed data sets give 2 / 4 = 0.5 wherever the P-value
    // rejects, including R's first, which equals alpha.
    EXPECT_DOUBLE_EQ(c.AnovaT(0, 0, 0), 0.5);
    EXPECT_DOUBLE_EQ(c.AnovaT(0, 0, 1), 0);
    EXPECT_DOUBLE_EQ(c.AnovaX(0, 0, 1), 0.5);
    EXPECT_DOUBLE_EQ(c.AnovaR(0, 0, 0), 0.5);
    EXPECT_DOUBLE_EQ(c.AnovaR(0, 0, 1), 0);
    EXPECT_DOUBLE_EQ(c.AnovaTrait(0, 0, 0, 0), 0.5);
    EXPECT_DOUBLE_EQ(c.AnovaTrait(0, 0, 1, 1), 0.5);
    EXPECT_DOUBLE_EQ(c.AnovaTrait(0, 0, 0, 1), 0);
    // The third factor has no P-value in the arrays, and its count stays 0.
    EXPECT_DOUBLE_EQ(c.AnovaT(0, 0, 2), 0);
}

} // namespace
