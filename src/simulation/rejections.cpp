/*
 * Counts how often each test rejects its null hypothesis and turns the counts into proportions.
 * The counters are flat arrays in which Cell gives the block of one trait row and predictor row,
 * so a counting method and its reading method must compute the same offset. Reset has to come
 * first, since it fixes the sizes and strides. The caller reports each data set once through
 * DataSetAnalysed, whose count divides every proportion.
 */
#include "simulation/rejections.h"

#include "numeric/helpers.h"

#include <limits>

// Rows stand in the order of the SimulatedStatistic enumerators, which index them. The three
// orders differ, so a position cannot be carried from one to another: r(VE) is at 8, 7 and 6.
const SimulatedStatisticInfo simulatedStatistics[nSimulatedStatistics] = {
    {"r(XE)", 0, 0, 1},     {"r(TE)", 1, 1, 0},     {"r(XE.T)", 2, 2, 2},
    {"r(RE)", 3, 3, 3},     {"r(GE)", 4, 4, 4},     {"r(RE.G)", 5, 5, 5},
    {"r(VE)", 8, 7, 6},     {"r(XE.TR)", 6, 6, 7},  {"r(TY)", 7, 8, 19},
    {"r(XY)", 10, 9, 20},   {"r(XY.T)", 11, 10, 21}, {"r(XY.TR)", 12, 11, 22},
    {"r(RY)", 13, 12, 23},  {"r(ZY)", 9, 13, 24},   {"r(UM)", -1, -1, -1},
};

bool IsRejection(double p, double alpha)
{
    return AlmostEqual2sComplement(p, alpha, 1) || alpha > p;
}

void RejectionCounters::Reset(int64_t traitRows, int64_t predictorRows, int nTraits,
                              int nPredictors, int opt_ro)
{
    traitRows_ = traitRows;
    predictorRows_ = predictorRows;
    nTraits_ = nTraits;
    nPredictors_ = nPredictors;
    analysed_ = notAnalysed_ = 0;
    const int64_t cells = traitRows * predictorRows;
    statistics_.assign(cells * nSimulatedStatistics, 0);
    // Arrays for a measure not in use get length 0, so their counting and reading methods may be
    // called only under the opt_ro given here.
    regR2_.assign(opt_ro == 4 ? cells * (nTraits + 2) : 0, 0);
    regCoef_.assign(opt_ro == 4 ? cells * nPredictors * (nTraits + 2) : 0, 0);
    for (std::vector<int64_t>* v : {&anovaT_, &anovaX_, &anovaR_})
        v->assign(opt_ro == 5 ? cells * nPredictors : 0, 0);
    anovaTrait_.assign(opt_ro == 5 ? cells * nPredictors * nTraits : 0, 0);
}

int64_t RejectionCounters::Cell(int64_t traitRow, int64_t predictorRow) const
{
    return traitRow * predictorRows_ + predictorRow;
}

double RejectionCounters::Share(int64_t count) const
{
    // NaN, not 0, marks an experiment without analysed data sets.
    return analysed_ > 0 ? static_cast<double>(count) / static_cast<double>(analysed_)
                         : std::numeric_limits<double>::quiet_NaN();
}

void RejectionCounters::CountStatistics(int64_t traitRow, int64_t predictorRow,
                                        const SimulatedResults& results, double alpha)
{
    int64_t* cell = &statistics_[Cell(traitRow, predictorRow) * nSimulatedStatistics];
    for (int s = 0; s < nSimulatedStatistics; ++s)
        if (IsRejection(results[s].p, alpha)) ++cell[s];
}

void RejectionCounters::CountRegression(int64_t traitRow, int64_t predictorRow,
                                        const int* traitSelection, const int* predictorSelection,
                                        const RegressionResults& results,
                                        double alpha)
{
    const int responses = nTraits_ + 2;
    const int64_t cell = Cell(traitRow, predictorRow);
    for (int j = 0; j <= nTraits_; ++j) {
        // Index nTraits_ is the functional diversity, which has no selection flag, so the check
        // stops short of it.
        if (j < nTraits_ && !traitSelection[j]) continue;
        if (IsRejection(results.pR2[j], alpha)) ++regR2_[cell * responses + j];
        // v runs over all predictors and s over the selected ones: results are packed by s, counts
        // are kept by v. With the selection {0, 1, 1}, v = 2 reads s = 1.
        for (int v = 0, s = 0; v < nPredictors_; ++v) {
            if (!predictorSelection[v]) continue;
            // With 3 traits, 4 predictors, cell 2, v = 1 and j = 3 the index is (2 * 4 + 1) * 5 +
            // 3 = 48.
            if (IsRejection(results.pCoef[s][j], alpha))
                ++regCoef_[(cell * nPredictors_ + v) * responses + j];
            ++s;
        }
    }
}

void RejectionCounters::CountAnova(int64_t traitRow, int64_t predictorRow, int nSelectedPredictors,
                                   const AnovaResults& results, double alpha)
{
    const int64_t cell = Cell(traitRow, predictorRow);
    for (int s = 0; s < nSelectedPredictors; ++s) {
        // Unlike the regression counters, these are kept by s, so one slot can stand for different
        // predictors in different subsets, and the readers take s as well.
        const int64_t at = cell * nPredictors_ + s;
        if (IsRejection(results.T.p[s], alpha)) ++anovaT_[at];
        if (IsRejection(results.X.p[s], alpha)) ++anovaX_[at];
        if (IsRejection(results.R.p[s], alpha)) ++anovaR_[at];
        for (int j = 0; j < nTraits_; ++j)
            if (IsRejection(results.traitP[s][j], alpha)) ++anovaTrait_[at * nTraits_ + j];
    }
}

double RejectionCounters::Statistic(int64_t traitRow, int64_t predictorRow,
                                    SimulatedStatistic s) const
{
    return Share(statistics_[Cell(traitRow, predictorRow) * nSimulatedStatistics + s]);
}

double RejectionCounters::RegressionR2(int64_t traitRow, int64_t predictorRow, int response) const
{
    return Share(regR2_[Cell(traitRow, predictorRow) * (nTraits_ + 2) + response]);
}

double RejectionCounters::RegressionCoef(int64_t traitRow, int64_t predictorRow, int predictor,
                                         int response) const
{
    return Share(regCoef_[(Cell(traitRow, predictorRow) * nPredictors_ + predictor) *
                              (nTraits_ + 2) + response]);
}

double RejectionCounters::AnovaT(int64_t traitRow, int64_t predictorRow, int s) const
{
    return Share(anovaT_[Cell(traitRow, predictorRow) * nPredictors_ + s]);
}

double RejectionCounters::AnovaX(int64_t traitRow, int64_t predictorRow, int s) const
{
    return Share(anovaX_[Cell(traitRow, predictorRow) * nPredictors_ + s]);
}

double RejectionCounters::AnovaR(int64_t traitRow, int64_t predictorRow, int s) const
{
    return Share(anovaR_[Cell(traitRow, predictorRow) * nPredictors_ + s]);
}

double RejectionCounters::AnovaTrait(int64_t traitRow, int64_t predictorRow, int s, int trait) const
{
    return Share(anovaTrait_[(Cell(traitRow, predictorRow) * nPredictors_ + s) * nTraits_ + trait]);
}
