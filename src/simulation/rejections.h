// The statistics that the simulation experiment counts, and its rejection counters: for
// every combination of a trait subset and a predictor subset, how many analysed data sets
// rejected the null hypothesis of each test at the experiment's alpha. At the end of a
// power experiment the counts divided by the data sets analysed are the type I error or
// the power of each test.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

// The fifteen statistics of the experiment, in the order of its rejection counters.
enum SimulatedStatistic {
    simXE, simTE, simXE_T, simRE, simGE, simRE_G, simVE, simXE_TR,
    simTY, simXY, simXY_T, simXY_TR, simRY, simZY, simUM,
    nSimulatedStatistics
};

// Where a statistic's values stand in the test record: its label and its position in the
// record's three 25-value orders (A: observed values, B: P-values, C: effect sizes,
// expected values, limits and asymmetry P-values). r(UM) has fields of its own (-1).
struct SimulatedStatisticInfo {
    const char* label;
    int orderA, orderB, orderC;
};
extern const SimulatedStatisticInfo simulatedStatistics[nSimulatedStatistics];

// The seven results of one statistic in one test.
struct StatisticResult {
    double value = 0, p = 0, ses = 0, expected = 0, lower = 0, upper = 0, asymP = 0;
};
using SimulatedResults = std::array<StatisticResult, nSimulatedStatistics>;

// The results of the fifteen statistics read from a filled test record, each from the
// block and position that its orders give.
template <class Record>
SimulatedResults ResultsFromRecord(const Record& record)
{
    SimulatedResults results;
    for (int s = 0; s < nSimulatedStatistics; ++s) {
        const SimulatedStatisticInfo& info = simulatedStatistics[s];
        StatisticResult& out = results[s];
        if (info.orderA < 0) {
            out = {record.obsUM, record.pValueUM, record.sesUM, record.expectedUM,
                   record.lowerLimitUM, record.upperLimitUM, record.asymPValueUM};
        } else {
            out = {record.obsStat[info.orderA], record.pValue[info.orderB],
                   record.sesValue[info.orderC], record.expectedValue[info.orderC],
                   record.lowerLimit[info.orderC], record.upperLimit[info.orderC],
                   record.asymPValue[info.orderC]};
        }
    }
    return results;
}

// A P-value rejects the null hypothesis when it is below alpha or equal to it within one
// single-precision step.
bool IsRejection(double p, double alpha);

// The results of one regression-mode test (the engine's arrays): [nch + 2] per response
// (index nch is the functional diversity) and [s][nch + 2] for the coefficients of the
// s-th selected predictor.
struct RegressionResults {
    const double *r2, *pR2, *sesR2, *expectedR2, *intercept;
    const double *const *coef, *const *pCoef, *const *sesCoef, *const *expectedCoef;
};
// One response of an analysis-of-variance test, by the s-th selected predictor.
struct AnovaResponse {
    const double *F, *p, *ses, *expected;
};
// The results of one analysis-of-variance test: T, X and R [s], each trait [s][j].
struct AnovaResults {
    AnovaResponse T, X, R;
    const double *const *traitF, *const *traitP, *const *traitSes, *const *traitExpected;
};

// Rejection counts of one experiment, by trait subset row and predictor subset row
// (one row each outside the combination mode). Counts are 64-bit.
class RejectionCounters {
public:
    // Sizes the counters, all zero, for traitRows x predictorRows combinations of
    // nTraits traits and nPredictors predictors; the regression counters only for the
    // congruence measure 4, those of the analysis of variance only for 5.
    void Reset(int64_t traitRows, int64_t predictorRows, int nTraits, int nPredictors, int opt_ro);

    // One analysed data set more, or one that could not be analysed.
    void DataSetAnalysed() { ++analysed_; }
    void DataSetNotAnalysed() { ++notAnalysed_; }
    int64_t Analysed() const { return analysed_; }
    int64_t NotAnalysed() const { return notAnalysed_; }

    // Counts the fifteen statistics of one test of combination (traitRow, predictorRow).
    void CountStatistics(int64_t traitRow, int64_t predictorRow, const SimulatedResults& results,
                         double alpha);
    // Regression mode: counts the r square of each selected trait and of the functional
    // diversity, and each coefficient, the s-th selected predictor v counted at v.
    void CountRegression(int64_t traitRow, int64_t predictorRow, const int* traitSelection,
                         const int* predictorSelection, const RegressionResults& results,
                         double alpha);
    // Analysis-of-variance mode: the s-th selected predictor counted at s, every trait.
    void CountAnova(int64_t traitRow, int64_t predictorRow, int nSelectedPredictors,
                    const AnovaResults& results, double alpha);

    // Proportions of rejection among the data sets analysed.
    double Statistic(int64_t traitRow, int64_t predictorRow, SimulatedStatistic s) const;
    double RegressionR2(int64_t traitRow, int64_t predictorRow, int response) const;
    double RegressionCoef(int64_t traitRow, int64_t predictorRow, int predictor, int response) const;
    double AnovaT(int64_t traitRow, int64_t predictorRow, int s) const;
    double AnovaX(int64_t traitRow, int64_t predictorRow, int s) const;
    double AnovaR(int64_t traitRow, int64_t predictorRow, int s) const;
    double AnovaTrait(int64_t traitRow, int64_t predictorRow, int s, int trait) const;

private:
    int64_t Cell(int64_t traitRow, int64_t predictorRow) const;
    double Share(int64_t count) const;

    int64_t traitRows_ = 0, predictorRows_ = 0;
    int nTraits_ = 0, nPredictors_ = 0;
    int64_t analysed_ = 0, notAnalysed_ = 0;
    std::vector<int64_t> statistics_;   // [cell][statistic]
    std::vector<int64_t> regR2_;        // [cell][nTraits + 2]
    std::vector<int64_t> regCoef_;      // [cell][nPredictors][nTraits + 2]
    std::vector<int64_t> anovaT_, anovaX_, anovaR_; // [cell][nPredictors]
    std::vector<int64_t> anovaTrait_;   // [cell][nPredictors][nTraits]
};
