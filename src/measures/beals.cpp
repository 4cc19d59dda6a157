#include "measures/beals.h"

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "numeric/arrays.h"
#include "numeric/helpers.h"
#include "numeric/matrix_algebra.h"
#include "numeric/missing_value.h"
#include "numeric/progress.h"
#include "numeric/random_lists.h"
#include "numeric/standardization.h"
#include "numeric/thread_streams.h"
#include "numeric/statistics.h"

namespace {

// How the rows of R are normalized after the raw co-occurrences.
enum class Normalization {
    Abundance,  // four-argument form: type 1, by the row's raw diagonal
    ByType,     // five-argument form: type 2 rows to unit sum, others by the raw diagonal
    UnitSum,    // six-argument form: types 0 and 1 by the raw diagonal, type 2 raw, then
                // rows to unit sum when asked
};

// Raw co-occurrence of species i and j over the units where neither value is missing.
double RawCooccurrence(int nUnits, double** X, int i, int j, int type)
{
    double v = 0.0;
    for (int u = 0; u < nUnits; u++) {
        const double a = X[u][i], b = X[u][j];
        if (isMissing(a) || isMissing(b)) continue;
        switch (type) {
        case 0:
            if (a > 0.0 && b > 0.0) v += 1.0;
            break;
        case 1:
            if (b > 0.0) v += a;
            break;
        case 2:
            v += a * b;
            break;
        default:
            break;
        }
    }
    return v;
}

void RowsToUnitSum(int nSp, double** R)
{
    for (int i = 0; i < nSp; i++) {
        double total = 0.0;
        for (int j = 0; j < nSp; j++) total += R[i][j];
        if (total != 0.0)
            for (int j = 0; j < nSp; j++) R[i][j] /= total;
    }
}

// Co-occurrence into R. target < 0: every entry; otherwise only the target's row and column
// and the diagonal are recomputed (and divided), the unit sums rescaling every row.
void Cooccurrence(int nUnits, int nSp, double** X, double** R, int type, Normalization norm,
                  bool unitSum, int target)
{
    if (norm == Normalization::Abundance) type = 1;
    auto recomputed = [&](int i, int j) { return target < 0 || i == target || j == target || i == j; };
    for (int i = 0; i < nSp; i++)
        for (int j = 0; j < nSp; j++)
            if (recomputed(i, j)) R[i][j] = RawCooccurrence(nUnits, X, i, j, type);

    const bool byDiagonal = norm == Normalization::Abundance || type != 2;
    if (byDiagonal) {
        for (int i = 0; i < nSp; i++) {
            const double diagonal = R[i][i];
            if (diagonal > 0.0)
                for (int j = 0; j < nSp; j++)
                    if (j != i && recomputed(i, j)) R[i][j] /= diagonal;
            R[i][i] = 1.0;
        }
    }
    const bool sumRows = (norm == Normalization::ByType && type == 2) ||
                         (norm == Normalization::UnitSum && unitSum);
    if (sumRows) RowsToUnitSum(nSp, R);
}

// The five smoothing forms.
enum class Form { Direct1, Direct2, Direct3, Product10, Product11 };

struct Settings {
    Form form;
    int type;
    bool unitSum;
    bool includeSelf;

    Normalization normalization() const
    {
        switch (form) {
        case Form::Direct1: return Normalization::Abundance;
        case Form::Direct2:
        case Form::Product10: return Normalization::ByType;
        default: return Normalization::UnitSum;
        }
    }
    // Direct forms: odds R/(1 - R) without the focal species.
    bool odds() const
    {
        return (form == Form::Direct2 && type == 2) || (form == Form::Direct3 && unitSum);
    }
    // Product forms: R's rows re-summed after its diagonal is cleared.
    bool resum() const
    {
        return (form == Form::Product10 && type == 2) || (form == Form::Product11 && unitSum);
    }
};

// Work matrices of one smoothing (shares S, co-occurrence R), allocated once so that the
// permutation loops reuse them.
struct Workspace {
    const int nUnits, nSp;
    double** const S;
    double** const R;
    Workspace(int units, int species)
        : nUnits(units), nSp(species), S(newMatrix<double>(units, species)),
          R(newMatrix<double>(species, species))
    {
    }
    ~Workspace()
    {
        free2D(S, nUnits);
        free2D(R, nSp);
    }
    Workspace(const Workspace&) = delete;
    Workspace& operator=(const Workspace&) = delete;
};

// B[u][j] / (1 - s_uj) for every entry, 0 where s_uj = 1 and -999 where s_uj is missing.
void DivideByOwnComplement(int nUnits, int nSp, double** S, double** B)
{
    for (int u = 0; u < nUnits; u++)
        for (int j = 0; j < nSp; j++) {
            const double s = S[u][j];
            if (isMissing(s))
                B[u][j] = missingValue;
            else if (s == 1.0)
                B[u][j] = 0.0;
            else if (!isMissing(B[u][j]))
                B[u][j] /= (1.0 - s);
        }
}

void ClearDiagonal(int nSp, double** R)
{
    for (int i = 0; i < nSp; i++) R[i][i] = 0.0;
}

// Full smoothing of X against Xref into B.
void SmoothFull(int nUnits, int nSp, double** X, double** Xref, double** B, double** Rstore,
                const Settings& set, Workspace& w)
{
    // S and R are formed before B is written, since B may be X or Xref.
    UnitSumRowsAdjMV(nUnits, nSp, w.S, X);
    Cooccurrence(nUnits, nSp, Xref, w.R, set.type, set.normalization(), set.unitSum, -1);
    const bool product = set.form == Form::Product10 || set.form == Form::Product11;

    if (set.includeSelf) {
        MatrixProdMV(nUnits, nSp, nSp, nSp, w.S, w.R, B);
    } else if (product) {
        ClearDiagonal(nSp, w.R);
        if (set.resum()) RowsToUnitSum(nSp, w.R);
        MatrixProdMV(nUnits, nSp, nSp, nSp, w.S, w.R, B);
        DivideByOwnComplement(nUnits, nSp, w.S, B);
    } else {
        ClearDiagonal(nSp, w.R);
        const bool odds = set.odds();
        for (int u = 0; u < nUnits; u++)
            for (int j = 0; j < nSp; j++) {
                const double s = w.S[u][j];
                if (isMissing(s)) {
                    B[u][j] = missingValue;  // no own share to leave out
                    continue;
                }
                if (s == 1.0) {
                    B[u][j] = 0.0;
                    continue;
                }
                double sum = 0.0;
                for (int k = 0; k < nSp; k++) {
                    if (isMissing(w.S[u][k])) continue;
                    const double c = w.R[k][j];
                    sum += w.S[u][k] * (odds ? c / (1.0 - c) : c);
                }
                B[u][j] = sum / (1.0 - s);
            }
    }
    if (product && Rstore) CopyMatrix<double>(nSp, nSp, w.R, Rstore);
}

// Incremental smoothing after the values of species `target` changed: B holds the smoothing
// of the earlier data and Rstore its R.
void SmoothUpdate(int nUnits, int nSp, double** X, double** Xref, double** B, int target,
                  double** Rstore, const Settings& set, Workspace& w)
{
    // Re-summed rows change every entry of R, which the incremental terms do not cover:
    // recompute the whole smoothing instead, leaving Rstore as it is.
    if (set.resum()) {
        SmoothFull(nUnits, nSp, X, Xref, B, nullptr, set, w);
        return;
    }
    UnitSumRowsAdjMV(nUnits, nSp, w.S, X);
    CopyMatrix<double>(nSp, nSp, Rstore, w.R);
    Cooccurrence(nUnits, nSp, Xref, w.R, set.type, set.normalization(), set.unitSum, target);
    if (!set.includeSelf) {
        ClearDiagonal(nSp, w.R);
        for (int u = 0; u < nUnits; u++)
            for (int j = 0; j < nSp; j++)
                if (!isMissing(w.S[u][j]) && !isMissing(B[u][j])) B[u][j] *= (1.0 - w.S[u][j]);
    }
    // The terms that are not touched keep the earlier shares. Without the focal species the
    // target's column is still exact: s_uk / (1 - s_ut) = x_uk / (total_u - x_ut) does not
    // depend on the target's own value, so undoing and redoing the division by (1 - s_ut)
    // carries the earlier terms over unchanged.
    MatrixProdTargetMV(nUnits, nSp, nSp, nSp, target, Rstore, w.S, w.R, B);
    if (!set.includeSelf) DivideByOwnComplement(nUnits, nSp, w.S, B);
}

void Smooth(int nUnits, int nSp, double** X, double** Xref, double** B, bool update, int target,
            double** Rstore, const Settings& set)
{
    HandleEventInfoWhere("BealsSmoothing");
    Workspace w(nUnits, nSp);
    if (update)
        SmoothUpdate(nUnits, nSp, X, Xref, B, target, Rstore, set, w);
    else
        SmoothFull(nUnits, nSp, X, Xref, B, Rstore, set, w);
}

// ---- Permutation tests ----

enum class Statistic { MeanDifference, MedianDifference, Correlation };

struct TestSettings {
    Settings smoothing;   // product form of the test's family (includeSelf set per use)
    bool incremental;     // update a copy of Bwithout instead of recomputing
    Statistic statistic;
};

// Statistic of species i from column `col` of a smoothed matrix, with the presence and
// absence flags and the eligible units of the (possibly permuted) data.
double SpeciesStatistic(int nUnits, const std::vector<double>& col, const std::vector<double>& x,
                        const std::vector<int>& present, const std::vector<int>& absent, int nPres,
                        int nAbs, const std::vector<int>& eligible, Statistic statistic)
{
    switch (statistic) {
    case Statistic::MedianDifference:
        return Median(nUnits, col.data(), present.data()) - Median(nUnits, col.data(), absent.data());
    case Statistic::Correlation:
        return Correlation2VecSelectMV(nUnits, x.data(), col.data(), eligible.data());
    case Statistic::MeanDifference:
    default: {
        double sp = 0.0, sa = 0.0;
        for (int u = 0; u < nUnits; u++) {
            if (present[u]) sp += col[u];
            if (absent[u]) sa += col[u];
        }
        return sp / nPres - sa / nAbs;
    }
    }
}

void RunBealsTest(int nUnits, int nSp, int nPerm, double** X, double* stat, double* prob,
                  const TestSettings& test)
{
    Settings with = test.smoothing, without = test.smoothing;
    with.includeSelf = true;
    without.includeSelf = false;
    double** Bwith = newMatrix<double>(nUnits, nSp);
    double** Bwithout = newMatrix<double>(nUnits, nSp);
    double** Rstore = newMatrix<double>(nSp, nSp);
    {
        Workspace w(nUnits, nSp);
        SmoothFull(nUnits, nSp, X, X, Bwith, nullptr, with, w);
        SmoothFull(nUnits, nSp, X, X, Bwithout, test.incremental ? Rstore : nullptr, without, w);
    }

    // Units whose values of species i are permuted: those with a value and a Beals value.
    auto eligibleUnits = [&](int i, std::vector<int>& eligible) {
        for (int u = 0; u < nUnits; u++)
            eligible[u] = !isMissing(X[u][i]) && !AlmostEqual2sComplement(Bwith[u][i], 0.0, 1);
    };
    // The draws of species i: nPerm - 1 permutations of its eligible units. The serial pre-pass
    // makes them species after species, as one thread does, and the blocks of species replay
    // them from their own generators, so every thread count gives the one-thread lists.
    auto drawLists = [&](int i, std::vector<int>& list, std::vector<int>& eligible) {
        eligibleUnits(i, eligible);
        for (int k = 2; k <= nPerm; k++) {
            for (int u = 0; u < nUnits; u++) list[u] = u + 1;
            RndListSelect(nUnits, list.data(), eligible.data());
        }
    };
    std::vector<int> preList(nUnits), preEligible(nUnits);
    const ThreadStreams streams(nSp, omp_get_max_threads(),
                                [&](int64_t i) { drawLists(static_cast<int>(i), preList, preEligible); });

#pragma omp parallel
    {
        double** Xp = newMatrix<double>(nUnits, nSp);
        double** Bp = newMatrix<double>(nUnits, nSp);
        Workspace w(nUnits, nSp);
        CopyMatrix<double>(nUnits, nSp, X, Xp);
        std::vector<int> list(nUnits), present(nUnits), absent(nUnits), eligible(nUnits);
        std::vector<int> presentP(nUnits), absentP(nUnits);
        std::vector<double> col(nUnits), x(nUnits);
        char text[96];

#pragma omp for schedule(dynamic, 1)
        for (int b = 0; b < streams.Blocks(); b++) {
            DrawFrom use(streams.Generator(b));
            const IterationBlock block = streams.Block(b);
            for (int i = static_cast<int>(block.begin); i < static_cast<int>(block.end); i++) {
                int nPres = 0, nAbs = 0;
                eligibleUnits(i, eligible);
                for (int u = 0; u < nUnits; u++) {
                    const double v = X[u][i];
                    present[u] = v > 0.0;
                    absent[u] = v == 0.0;
                    nPres += present[u];
                    nAbs += absent[u];
                    col[u] = Bwithout[u][i];
                    x[u] = v;
                }
                const double observed = SpeciesStatistic(nUnits, col, x, present, absent, nPres, nAbs,
                                                          eligible, test.statistic);
                // A species present nowhere has no statistic, nor has one present everywhere for
                // a difference of means or medians (a correlation still has one when its
                // abundances and Beals values vary), nor any NaN statistic. Its draws are still
                // made so that the other species receive the same random numbers.
                const bool oneGroup =
                    nPres == 0 || (nAbs == 0 && test.statistic != Statistic::Correlation);
                const bool undefined = oneGroup || std::isnan(observed);

                double hits = 1.0;
                for (int k = 2; k <= nPerm; k++) {
                    for (int u = 0; u < nUnits; u++) list[u] = u + 1;
#pragma omp critical(kelbor_progress)
                    {
                        std::snprintf(text, sizeof text, "Taxon: %d %d Permutation: %d %d", nSp, i + 1,
                                      nPerm, k);
                        HandleEventInfoWhere2(text);
                    }
                    RndListSelect(nUnits, list.data(), eligible.data());
                    for (int u = 0; u < nUnits; u++) {
                        const int from = list[u] - 1;
                        Xp[u][i] = X[from][i];
                        presentP[u] = present[from];
                        absentP[u] = absent[from];
                        x[u] = X[from][i];
                    }
                    if (test.incremental) {
                        CopyMatrix<double>(nUnits, nSp, Bwithout, Bp);
                        SmoothUpdate(nUnits, nSp, Xp, Xp, Bp, i, Rstore, without, w);
                    } else {
                        SmoothFull(nUnits, nSp, Xp, Xp, Bp, nullptr, without, w);
                    }
                    for (int u = 0; u < nUnits; u++) col[u] = Bp[u][i];
                    const double value = SpeciesStatistic(nUnits, col, x, presentP, absentP, nPres,
                                                          nAbs, eligible, test.statistic);
                    if (IsLargerThanOrEqual(value, observed, 1, false)) hits += 1.0;
                }
                // Restore the species' own column for the next species of the block.
                for (int u = 0; u < nUnits; u++) Xp[u][i] = X[u][i];

                stat[i] = undefined ? missingValue : observed;
                prob[i] = undefined ? 1.0 : hits / nPerm;
            }
        }
        free2D(Xp, nUnits);
        free2D(Bp, nUnits);
    }

    free2D(Bwith, nUnits);
    free2D(Bwithout, nUnits);
    free2D(Rstore, nSp);
}

}  // namespace

void ConditionalProb(int nUnits, int nSp, double** X, double** R)
{
    Cooccurrence(nUnits, nSp, X, R, 1, Normalization::Abundance, false, -1);
}

void ConditionalProb(int nUnits, int nSp, double** X, double** R, int type)
{
    Cooccurrence(nUnits, nSp, X, R, type, Normalization::ByType, false, -1);
}

void ConditionalProb(int nUnits, int nSp, double** X, double** R, int type, bool unitSum)
{
    Cooccurrence(nUnits, nSp, X, R, type, Normalization::UnitSum, unitSum, -1);
}

void ConditionalProb(int target, int nUnits, int nSp, double** X, double** R, int type)
{
    Cooccurrence(nUnits, nSp, X, R, type, Normalization::ByType, false, target);
}

void ConditionalProb(int target, int nUnits, int nSp, double** X, double** R, int type,
                     bool unitSum)
{
    Cooccurrence(nUnits, nSp, X, R, type, Normalization::UnitSum, unitSum, target);
}

void BealsSmoothing(int nUnits, int nSp, double** X, double** Xref, double** B, bool includeSelf)
{
    Smooth(nUnits, nSp, X, Xref, B, false, 0, nullptr, {Form::Direct1, 1, false, includeSelf});
}

void BealsSmoothing(int nUnits, int nSp, double** X, double** Xref, double** B, bool includeSelf,
                    int type)
{
    Smooth(nUnits, nSp, X, Xref, B, false, 0, nullptr, {Form::Direct2, type, false, includeSelf});
}

void BealsSmoothing(int nUnits, int nSp, double** X, double** Xref, double** B, bool includeSelf,
                    int type, bool unitSum)
{
    Smooth(nUnits, nSp, X, Xref, B, false, 0, nullptr, {Form::Direct3, type, unitSum, includeSelf});
}

void BealsSmoothing(int nUnits, int nSp, double** X, double** Xref, double** B, bool update,
                    int target, double** Rstore, bool includeSelf, int type)
{
    Smooth(nUnits, nSp, X, Xref, B, update, target, Rstore,
           {Form::Product10, type, false, includeSelf});
}

void BealsSmoothing(int nUnits, int nSp, double** X, double** Xref, double** B, bool update,
                    int target, double** Rstore, bool includeSelf, int type, bool unitSum)
{
    Smooth(nUnits, nSp, X, Xref, B, update, target, Rstore,
           {Form::Product11, type, unitSum, includeSelf});
}

void BealsTest(int nUnits, int nSp, int nPerm, double** X, double* stat, double* prob, int type)
{
    RunBealsTest(nUnits, nSp, nPerm, X, stat, prob,
                 {{Form::Product10, type, false, false}, false, Statistic::MeanDifference});
}

void BealsTest_Partial(int nUnits, int nSp, int nPerm, double** X, double* stat, double* prob,
                       int type)
{
    RunBealsTest(nUnits, nSp, nPerm, X, stat, prob,
                 {{Form::Product10, type, false, false}, true, Statistic::MeanDifference});
}

void BealsTest_Partial(int nUnits, int nSp, int nPerm, double** X, double* stat, double* prob,
                       int type, bool unitSum, int statistic)
{
    RunBealsTest(nUnits, nSp, nPerm, X, stat, prob,
                 {{Form::Product11, type, unitSum, false},
                  true,
                  statistic == 1 ? Statistic::MedianDifference : Statistic::MeanDifference});
}

void BealsTestBSA(int nUnits, int nSp, int nPerm, double** X, double* stat, double* prob, int type,
                  bool /*flag*/)
{
    RunBealsTest(nUnits, nSp, nPerm, X, stat, prob,
                 {{Form::Product10, type, false, false}, true, Statistic::Correlation});
}
