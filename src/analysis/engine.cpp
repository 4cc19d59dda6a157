/*
 * Tests each catalogue statistic by permutation and writes observed values, P-values, effect sizes
 * and limits into the caller's record. The data are evaluated once, then niter - 1 null iterations
 * each draw permutation lists and form one null value per statistic, plus a row of regression or
 * analysis-of-variance values in those modes. Iterations run serially when bootstrapping or
 * tracing, otherwise in blocks on several threads that replay draws fixed beforehand. Null values
 * are stored by iteration and summed afterwards in that order, before sorting. The bootstrap
 * overwrites the caller's matrices while it runs and restores them at the end.
 */
#include "analysis/engine.h"

#include "analysis/null_statistics.h"
#include "analysis/observed_statistics.h"
#include "analysis/p_values.h"
#include "analysis/statistics_catalogue.h"
#include "numeric/arrays.h"
#include "numeric/helpers.h"
#include "numeric/matrix_algebra.h"
#include "numeric/missing_value.h"
#include "numeric/progress.h"
#include "numeric/random_lists.h"
#include "numeric/thread_streams.h"

#include <gsl/gsl_sort.h>
#include <gsl/gsl_statistics_double.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <vector>

// The summary entries start at index niter. With niter 999 the length is 1007: null values at
// 0..997, entry 998 unused, summary at 999..1006. A negative niter counts as 0.
size_t ValueArrayLength(int niter) { return size_t(niter < 0 ? 0 : niter) + 8; }

// Copies the rows of src named by the 1-based list into the first count rows of dst and leaves the
// other rows zero. The list {3, 3, 1} puts source row 2 into rows 0 and 1, and source row 0 into
// row 2. dst is cleared first, so it must not be src, and count must not exceed rows.
void GetData(int rows, int count, int cols, int*, double** src, double** dst, int* list, int)
{
    for (int i = 0; i < rows; i++)
        for (int j = 0; j < cols; j++) dst[i][j] = 0;
    for (int k = 0; k < count; k++)
        for (int j = 0; j < cols; j++) dst[k][j] = src[list[k] - 1][j];
}

namespace {

// Marks a result for which there is no test.
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

// Position in the evaluation's stat array of every catalogue statistic.
constexpr int evaluationIndex[statistic::count] = {
    evaluation::TE,    evaluation::XE,    evaluation::XE_T,  evaluation::XE_TR, evaluation::RE,
    evaluation::BF,    evaluation::FE,    evaluation::PE,    evaluation::PT,    evaluation::PX,
    evaluation::PX_T,  evaluation::TE_P,  evaluation::XE_P,  evaluation::XE_TP, evaluation::PE_T,
    evaluation::PE_X,  evaluation::TY,    evaluation::XY,    evaluation::XY_T,  evaluation::XY_TR,
    evaluation::VE,    evaluation::RY,    evaluation::ZY,    evaluation::UM,    evaluation::GE,
    evaluation::RE_G};

// One value array of a statistic: the null values, then the eight summary entries.
class ValueArray {
public:
    explicit ValueArray(size_t length)
        : v_(static_cast<double*>(dim1D(sizeof(double), int64_t(length))))
    {
    }
    ~ValueArray() { free1D(v_); }
    // The destructor frees the array, so a copy would free it twice.
    ValueArray(const ValueArray&) = delete;
    ValueArray& operator=(const ValueArray&) = delete;
    double* data() const { return v_; }
    double& operator[](size_t i) const { return v_[i]; }

private:
    double* v_;
};

// A copy of a caller's matrix, put back by Restore.
class SavedMatrix {
public:
    // A matrix without columns still gets one allocated column, while the copying uses the true
    // column count.
    SavedMatrix(int rows, int cols, double** m)
        : rows_(rows), cols_(cols), m_(m), copy_(newMatrix<double>(rows, cols > 0 ? cols : 1))
    {
        CopyMatrix<double>(rows, cols, m, copy_);
    }
    ~SavedMatrix() { free2D(copy_, rows_); }
    SavedMatrix(const SavedMatrix&) = delete;
    SavedMatrix& operator=(const SavedMatrix&) = delete;
    double** copy() const { return copy_; }
    void Restore() const { CopyMatrix<double>(rows_, cols_, copy_, m_); }

private:
    int rows_, cols_;
    // Borrowed from the caller and must still be valid when Restore writes through it; only copy_
    // is freed here.
    double** m_;
    double** copy_;
};

// The community-level matrices of the caller the bootstrap resamples.
struct BootstrapCopies {
    explicit BootstrapCopies(const PermTest_FunctionalPhyl_Correl_Input& r)
        : W_TDAP(r.ncsm, r.nOTU, r.W_TDAP), W_TCAP(r.ncsm, r.nOTU, r.W_TCAP),
          Y(r.ncsm, r.nOTU, r.Y), scoresY(r.ncsm, r.nAxesY, r.scoresY), E(r.ncsm, r.nEnv, r.E),
          DE(r.ncsm, r.ncsm, r.DE), DY(r.ncsm, r.ncsm, r.DY)
    {
    }
    // Puts sample `list` into the caller's matrices.
    void Resample(PermTest_FunctionalPhyl_Correl_Input& r, int* list) const
    {
        // Every sample is read from the saved copies and not from the previous sample, so
        // successive resamplings do not compound.
        const int n = r.ncsm;
        GetData(n, n, r.nOTU, nullptr, W_TDAP.copy(), r.W_TDAP, list, 0);
        GetData(n, n, r.nOTU, nullptr, W_TCAP.copy(), r.W_TCAP, list, 0);
        GetData(n, n, r.nOTU, nullptr, Y.copy(), r.Y, list, 0);
        GetData(n, n, r.nAxesY, nullptr, scoresY.copy(), r.scoresY, list, 0);
        GetData(n, n, r.nEnv, nullptr, E.copy(), r.E, list, 0);
        // Distances are resampled on rows and columns together. With the list {3, 3, 1}, entry
        // [0][1] is the saved [2][2], the diagonal value of a community drawn twice.
        for (int a = 0; a < n; a++)
            for (int b = 0; b < n; b++) {
                r.DE[a][b] = DE.copy()[list[a] - 1][list[b] - 1];
                r.DY[a][b] = DY.copy()[list[a] - 1][list[b] - 1];
            }
    }
    void Restore() const
    {
        for (const SavedMatrix* m : {&W_TDAP, &W_TCAP, &Y, &scoresY, &E, &DE, &DY}) m->Restore();
    }
    SavedMatrix W_TDAP, W_TCAP, Y, scoresY, E, DE, DY;
};

// Order statistics of the first n sorted entries (0 for no values).
double Median(const double* v, size_t n) { return n ? gsl_stats_median_from_sorted_data(v, 1, n) : 0.0; }
// GSL interpolates at position (n - 1) * f and needs ascending values: with 998 values and f =
// 0.025 it reads between entries 24 and 25.
double Quantile(const double* v, size_t n, double f)
{
    return n ? gsl_stats_quantile_from_sorted_data(v, 1, n, f) : 0.0;
}

// Sorts the n null values of a value array and writes its summary entries.
void Summarize(double* v, size_t n, size_t niter, double observed, int tail)
{
    // Sorting is in place and loses the iteration order, so anything that pairs null values with
    // their iteration must be computed before this call.
    gsl_sort(v, 1, n);
    v[niter] = Median(v, n);
    v[niter + 1] = Quantile(v, n, 0.15865);
    v[niter + 2] = Quantile(v, n, 0.84135);
    v[niter + 3] = observed;
    // Uses the median and the two quantiles just written, so those entries must come first.
    v[niter + 4] = SES_median(observed, v[niter], v[niter + 1], v[niter + 2]);
    v[niter + 5] = Quantile(v, n, 0.025);
    v[niter + 6] = Quantile(v, n, 0.975);
    v[niter + 7] = Pvalue(int(n), v, observed, v[niter], tail);
}

// The observed regression or analysis-of-variance values, in the layout of ModeValueCount.
void ModeValues(const PermTest_FunctionalPhyl_Correl_Input& r, int nResp, double* out)
{
    // R2 of each response comes first, then the coefficients variable by variable: with 3
    // responses, variable 1 and response 2 land at 3 + 3 + 2 = 8. Modes other than 4 and 5 write
    // nothing.
    if (r.opt_ro == 4) {
        for (int k = 0; k < nResp; k++) out[k] = r.regR2[k];
        for (int f = 0; f < r.nEnv; f++)
            for (int k = 0; k < nResp; k++) out[nResp + f * nResp + k] = r.regCoef[f][k];
    } else if (r.opt_ro == 5) {
        // Blocks follow each other for X, T, the traits, P, R and F. With 3 variables and 5 traits
        // they start at 0, 3, 6, 21, 24 and 27.
        const int e = r.nEnv, c = r.nch;
        for (int f = 0; f < e; f++) {
            out[f] = r.anovaF.X[f];
            out[e + f] = r.anovaF.T[f];
            for (int j = 0; j < c; j++) out[2 * e + f * c + j] = r.anovaF.traits[f][j];
            // Without phylogeny the slot holds 0 instead of being dropped, so the later offsets
            // stay the same.
            out[e * (2 + c) + f] = r.includePhylogeny ? r.anovaF.P[f] : 0;
            out[e * (3 + c) + f] = r.anovaF.R[f];
            out[e * (4 + c) + f] = r.includePhylogeny ? r.anovaF.F[f] : 0;
        }
    }
}

// Whether mode value m is counted on absolute values (the regression coefficients).
bool ModeAbsolute(const PermTest_FunctionalPhyl_Correl_Input& r, int nResp, int m)
{
    // Coefficients have a sign and are compared by size; the R2 values stored before them are
    // compared as they are.
    return r.opt_ro == 4 && m >= nResp;
}

// Writes P, SES and expected value of every regression or analysis-of-variance value.
void WriteModeResults(PermTest_FunctionalPhyl_Correl_Input& r, int nResp, const double* observed,
                      const double* counter, const double* sum, const double* sumSq, int n)
{
    // The counter starts at 1 for the observed data, so P cannot reach 0: 49 null values as
    // extreme in a test of niter 1000 give 50 / 1000 = 0.05. n is the number of null values, one
    // less than niter.
    auto result = [&](int m, double* p, double* ses, double* e) {
        *p = std::isnan(observed[m]) ? notANumber : counter[m] / r.niter;
        *ses = SES(observed[m], sumSq[m], sum[m], n);
        *e = sum[m] / n;
    };
    if (r.opt_ro == 4) {
        for (int k = 0; k < nResp; k++)
            result(k, &r.regPValueR2[k], &r.regSesR2[k], &r.regExpectedR2[k]);
        for (int f = 0; f < r.nEnv; f++)
            for (int k = 0; k < nResp; k++)
                result(nResp + f * nResp + k, &r.regPValueCoef[f][k], &r.regSesCoef[f][k],
                       &r.regExpectedCoef[f][k]);
    } else if (r.opt_ro == 5) {
        // The offsets must match those of ModeValues, or results would go to the wrong variable or
        // trait.
        const int e = r.nEnv, c = r.nch;
        const bool phyl = r.includePhylogeny;
        for (int f = 0; f < e; f++) {
            result(f, &r.anovaPValue.X[f], &r.anovaSes.X[f], &r.anovaExpected.X[f]);
            result(e + f, &r.anovaPValue.T[f], &r.anovaSes.T[f], &r.anovaExpected.T[f]);
            for (int j = 0; j < c; j++)
                result(2 * e + f * c + j, &r.anovaPValue.traits[f][j], &r.anovaSes.traits[f][j],
                       &r.anovaExpected.traits[f][j]);
            // Without phylogeny the P and F results of the caller are left untouched.
            if (phyl) result(e * (2 + c) + f, &r.anovaPValue.P[f], &r.anovaSes.P[f], &r.anovaExpected.P[f]);
            result(e * (3 + c) + f, &r.anovaPValue.R[f], &r.anovaSes.R[f], &r.anovaExpected.R[f]);
            if (phyl) result(e * (4 + c) + f, &r.anovaPValue.F[f], &r.anovaSes.F[f], &r.anovaExpected.F[f]);
        }
    }
}

// OTUs the taxa shuffle permutes: those with a known belonging to a type that holds a
// selected OTU. With one type per OTU, type j is OTU j; with coarser types, a type holds a
// selected OTU when one of them belongs to it.
std::vector<int> PermutableOTUs(const PermTest_FunctionalPhyl_Correl_Input& r)
{
    std::vector<char> typeSelected(size_t(r.nTypes > 0 ? r.nTypes : 0), 0);
    for (int j = 0; j < r.nTypes; j++) {
        if (r.nTypes == r.nOTU) {
            typeSelected[size_t(j)] = r.weight_OTUs[j] == 1;
            continue;
        }
        // Stops at the first selected OTU with a known, nonzero belonging, which is enough to
        // select the type.
        for (int i = 0; i < r.nOTU && !typeSelected[size_t(j)]; i++)
            typeSelected[size_t(j)] = r.weight_OTUs[i] == 1 && !isMissing(r.U[i][j]) && r.U[i][j] != 0;
    }
    std::vector<int> permutable(size_t(r.nOTU), 0);
    for (int i = 0; i < r.nOTU; i++)
        for (int j = 0; j < r.nTypes; j++)
            if (typeSelected[size_t(j)] && !isMissing(r.U[i][j])) {
                // Here a known belonging of 0 is enough, unlike in the type selection above, and
                // the OTU itself need not be selected.
                permutable[size_t(i)] = 1;
                break;
            }
    return permutable;
}

// OTUs present in each community (W_TCAP > 0), for the within-plot shuffle.
void Presence(const PermTest_FunctionalPhyl_Correl_Input& r, std::vector<std::vector<int>>& present)
{
    // Rebuilds the whole table, so it can be called again after a bootstrap sample has replaced
    // W_TCAP.
    present.assign(size_t(r.ncsm), std::vector<int>(size_t(r.nOTU), 0));
    for (int i = 0; i < r.ncsm; i++)
        for (int j = 0; j < r.nOTU; j++) present[size_t(i)][size_t(j)] = r.W_TCAP[i][j] > 0;
}

// Restores the OpenMP nesting limit when the parallel iterations end.
struct NoNestedParallelism {
    int saved = omp_get_max_active_levels();
    // One active level makes any parallel region opened inside an iteration run on a single
    // thread, so the team does not multiply its threads.
    NoNestedParallelism() { omp_set_max_active_levels(1); }
    ~NoNestedParallelism() { omp_set_max_active_levels(saved); }
};

// Memory the per-thread work of parallel iterations may take.
constexpr double kParallelWorkBytes = 4.0 * 1024 * 1024 * 1024;

// Blocks of iterations per thread of the parallel null iterations.
constexpr int kBlocksPerThread = 4;

void Progress(int64_t i, int niter)
{
    // i counts from 0 and is shown from 1. The total shown includes the observed data, so the last
    // null iteration of 999 reads 998.
    char text[64];
    snprintf(text, sizeof text, "Permutation test: %lld of %d", static_cast<long long>(i + 1), niter);
    HandleEventInfoWhere2(text);
}

}  // namespace

// Changes the record in place and returns true on every path. The input matrices and the result
// arrays of the chosen mode must be allocated by the caller.
bool PermTest_FunctionalPhyl_Correl(PermTest_FunctionalPhyl_Correl_Input* rec)
{
    namespace st = statistic;
    PermTest_FunctionalPhyl_Correl_Input& r = *rec;
    // These two modes fix the matrix correlation. It is set in the caller's record before the work
    // objects are built from it, and it stays changed after the call.
    if (r.opt_ro == 2) r.opt_MatrixCorr = 'p';
    if (r.opt_ro == 3) r.opt_MatrixCorr = 'v';
    const int niter = r.niter;
    // The observed data count as one of the niter, so 999 gives 998 null iterations, and 1 or less
    // gives none.
    const int64_t nNull = niter > 1 ? int64_t(niter) - 1 : 0;
    const size_t length = ValueArrayLength(niter);
    const bool bootstrap = r.doBootstrapOpt;
    const bool trace = r.printIntermPermResults && r.rndFile;
    const bool correlations = r.opt_ro != 4 && r.opt_ro != 5;

    const int threads = omp_get_max_threads();
    FunctionalPhyl_Stats_Lib_Input s(r);
    std::vector<std::unique_ptr<ValueArray>> values, bootValues;
    for (int k = 0; k < st::count; k++) values.emplace_back(new ValueArray(length));
    if (bootstrap)
        for (int k = 0; k < st::count; k++) bootValues.emplace_back(new ValueArray(length));
    // The copies are taken before the first evaluation and before any resampling touches the
    // caller's matrices.
    std::unique_ptr<BootstrapCopies> saved(bootstrap ? new BootstrapCopies(r) : nullptr);
    // Computed once, since it depends on U and the OTU weights, which the bootstrap does not
    // resample.
    const std::vector<int> permutable = PermutableOTUs(r);

    // The observed data.
    FunctionalPhyl_Stats_Lib(rec, &s);
    const int n = r.ncsm;
    // Handed to the caller now, because each bootstrap evaluation runs on s again.
    CopyMatrix<double>(n, r.nch, s.T, r.T);
    CopyMatrix<double>(n, r.nch, s.V, r.V);
    CopyMatrix<double>(n, r.nch, s.Z, r.Z);
    CopyMatrix<double>(n, r.nTypes, s.X, r.X);
    if (r.includePhylogeny) CopyMatrix<double>(n, r.nTaxa, s.P, r.P);
    for (int i = 0; i < n; i++) {
        r.R[i] = s.Rcol[i][0];
        r.G[i] = s.G[i];
        if (r.includePhylogeny) r.F[i] = s.Fcol[i][0];
    }
    double observed[st::count];
    for (int k = 0; k < st::count; k++) {
        // The evaluation stores its values in its own order; evaluationIndex translates from the
        // catalogue position k.
        observed[k] = s.stat[evaluationIndex[k]];
        (*values[size_t(k)])[size_t(niter) + 3] = observed[k];
        if (k == st::UM)
            r.obsUM = observed[k];
        else
            r.obsStat[statisticCatalogue[k].orderA] = observed[k];
    }
    const int nResp = r.nch + s.nDivResponses;
    const int nMode = ModeValueCount(r, nResp);
    std::vector<double> modeObserved(static_cast<size_t>(nMode));
    // One row of nMode values per iteration, allocated in advance so that threads can write
    // different rows without locking.
    std::vector<double> modeNulls(static_cast<size_t>(nMode) * static_cast<size_t>(nNull));
    std::vector<double> modeCurrent(bootstrap ? modeNulls.size() : 0);
    ModeValues(r, nResp, modeObserved.data());
    // The regression of the observed data, reported at the end also under the bootstrap.
    std::vector<double> savedIntercept;
    // The intercepts are not among the mode values, so they need a copy of their own.
    if (r.opt_ro == 4) savedIntercept.assign(r.regIntercept, r.regIntercept + nResp);

    std::vector<std::vector<int>> present;
    // The table stays empty when no within-plot lists are drawn, and the bootstrap loop uses that
    // to skip rebuilding it.
    if (DrawsWithinPlotLists(r)) Presence(r, present);

    // Each thread keeps its own null work matrices (about twenty community resemblances):
    // the iterations run on as many threads as fit in a few gigabytes of them.
    const double perThread = 20.0 * 8.0 * double(n) * double(n) + 16.0 * double(r.nOTU) * r.nOTU;
    // With 200 communities and 100 OTUs a thread needs about 6.6 MB, so the OpenMP thread count
    // decides. With 5000 communities and 1000 OTUs it needs about 4 GB, the ratio is 1.07, and the
    // team shrinks to one.
    const int team = int(std::max(1.0, std::min(double(threads), kParallelWorkBytes / perThread)));
    // The bootstrap rewrites matrices that all threads would share, and the trace reports running
    // counts in iteration order, so both need the serial loop.
    const bool parallel = !bootstrap && !trace && team > 1 && nNull >= 2;
    if (!parallel) {
        NullStatistics nullStats(r);
        nullStats.Prepare(r, s);
        NullLists lists(r);
        NullAuxiliary aux;
        double nulls[st::count];
        // Running counts for the trace only; the reported P-values are counted again after the
        // loop.
        double counters[st::count];
        std::fill(counters, counters + st::count, 1.0);
        for (int64_t i = 0; i < nNull; i++) {
            Progress(i, niter);
            const double* current = observed;
            double sample[st::count];
            if (bootstrap) {
                // The order matters: the sample must be in the caller's matrices before it is
                // evaluated, and presence and null work must be renewed from it before the
                // permutations are drawn.
                RndListBootstrap(n, lists.bootstrap.data());
                saved->Resample(r, lists.bootstrap.data());
                FunctionalPhyl_Stats_Lib(rec, &s);
                for (int k = 0; k < st::count; k++) {
                    sample[k] = s.stat[evaluationIndex[k]];
                    (*bootValues[size_t(k)])[size_t(i)] = sample[k];
                }
                // Under the bootstrap a null value is compared with the statistic of its own
                // sample, not with the observed one.
                current = sample;
                ModeValues(r, nResp, modeCurrent.data() + size_t(i) * nMode);
                if (!present.empty()) Presence(r, present);
                nullStats.Prepare(r, s);
            }
            DrawPermutations(r, permutable.data(), present, lists);
            nullStats.Form(r, s, lists, nulls, modeNulls.data() + size_t(i) * nMode, &aux);
            for (int k = 0; k < st::count; k++) (*values[size_t(k)])[size_t(i)] = nulls[k];
            if (trace) {
                for (int k = 0; k < st::count; k++)
                    if (IsLargerThanOrEqual(nulls[k], current[k], 1,
                                            statisticCatalogue[k].absolute && r.twoTailedTest))
                        counters[k] += 1;
                nullStats.Trace(r, lists, int(i + 1), nulls, aux, counters);
            }
        }
    } else {
        // The draws of every iteration are made first, in the one-thread order; the site list,
        // shuffled in place from one iteration to the next, is kept where each block starts.
        // Several blocks per thread, taken as threads come free, even out threads that run
        // slower than others (a shared core, a busy machine); the results do not depend on it.
        const int blocks = int(std::min<int64_t>(int64_t(team) * kBlocksPerThread, nNull));
        std::vector<std::vector<int>> siteAtBlock(static_cast<size_t>(blocks));
        NullLists drawn(r);
        int nextBlock = 0;
        // The callback draws each iteration's lists once to advance the generator. Only the site
        // lists at block starts are kept; the other lists are drawn again inside the blocks.
        ThreadStreams streams(nNull, blocks, [&](int64_t i) {
            // Block starts increase with the block number, so one counter finds them all. The copy
            // must precede the draw, which shuffles the list further.
            if (nextBlock < blocks && BlockOf(nNull, blocks, nextBlock).begin == i)
                siteAtBlock[size_t(nextBlock++)] = drawn.site;
            DrawPermutations(r, permutable.data(), present, drawn);
        });
        std::vector<std::unique_ptr<NullStatistics>> work(static_cast<size_t>(team));
        std::vector<std::unique_ptr<NullLists>> lists(static_cast<size_t>(team));
        for (int t = 0; t < team; t++) {
            work[size_t(t)].reset(new NullStatistics(r));
            // Each thread's work is prepared from the observed evaluation before the loop, which
            // then only reads r and s.
            work[size_t(t)]->Prepare(r, s);
            lists[size_t(t)].reset(new NullLists(r));
        }
        NoNestedParallelism oneLevel;
#pragma omp parallel for schedule(dynamic, 1) num_threads(team)
        for (int b = 0; b < streams.Blocks(); b++) {
            const int t = omp_get_thread_num();
            NullLists& l = *lists[size_t(t)];
            // Together with the block's generator this puts the lists in the state the serial loop
            // would have at the same iteration, whichever thread takes the block.
            l.site = siteAtBlock[size_t(b)];
            DrawFrom use(streams.Generator(b));
            NullAuxiliary aux;
            double nulls[st::count];
            for (int64_t i = streams.Block(b).begin; i < streams.Block(b).end; i++) {
                // Only thread 0 reports, so the displayed number can skip ahead between blocks.
                if (t == 0) Progress(i, niter);
                DrawPermutations(r, permutable.data(), present, l);
                // Iteration i writes only its own row of modeNulls and its own entry of each value
                // array, so threads do not overlap.
                work[size_t(t)]->Form(r, s, l, nulls, modeNulls.data() + size_t(i) * nMode, &aux);
                for (int k = 0; k < st::count; k++) (*values[size_t(k)])[size_t(i)] = nulls[k];
            }
        }
    }

    // Counts, sums and sums of squares in iteration order.
    const size_t nn = size_t(nNull);
    for (int k = 0; k < st::count; k++) {
        const StatisticInfo& info = statisticCatalogue[k];
        const bool absolute = info.absolute && r.twoTailedTest;
        double counter = 1.0, sum = 0.0, sumSq = 0.0;
        double* v = values[size_t(k)]->data();
        // Floating-point sums depend on the order of addition; adding by iteration gives the same
        // result for any number of threads.
        for (size_t i = 0; i < nn; i++) {
            const double current = bootstrap ? (*bootValues[size_t(k)])[i] : observed[k];
            if (IsLargerThanOrEqual(v[i], current, 1, absolute)) counter += 1;
            sum += v[i];
            sumSq += v[i] * v[i];
        }
        // Must follow the loop above, which pairs v[i] with the bootstrap value of the same
        // iteration.
        Summarize(v, nn, size_t(niter), observed[k], info.tail);
        double lower = v[niter + 5], upper = v[niter + 6];
        if (bootstrap) {
            double* b = bootValues[size_t(k)]->data();
            Summarize(b, nn, size_t(niter), observed[k], info.tail);
            // Under the bootstrap the limits describe the spread of the resampled statistic;
            // otherwise they are those of the null distribution.
            lower = b[niter + 5];
            upper = b[niter + 6];
        }
        double p = counter / niter, asym = v[niter + 7];
        // The nonparametric option takes the effect size and expected value from the median and
        // quantiles, the other from the mean and sums of squares.
        double ses = r.nonParametricSES_opt ? v[niter + 4] : SES(observed[k], sumSq, sum, int(nn));
        double expected = r.nonParametricSES_opt ? v[niter] : sum / double(nn);
        if (std::isnan(observed[k])) p = asym = notANumber;
        // The site shuffle does not permute the OTU-level statistics: they have no test.
        if (correlations && r.optTaxaSiteShuffle == 's' && (k == st::BF || k == st::UM) &&
            (k == st::UM || r.includePhylogeny))
            p = asym = ses = expected = lower = upper = notANumber;
        if (k == st::UM) {
            r.pValueUM = p, r.sesUM = ses, r.expectedUM = expected;
            r.lowerLimitUM = lower, r.upperLimitUM = upper, r.asymPValueUM = asym;
        } else {
            // The result arrays use different orders: P-values follow orderB, while effect sizes,
            // expected values, limits and asymptotic P-values follow orderC.
            r.pValue[info.orderB] = p;
            r.sesValue[info.orderC] = ses;
            r.expectedValue[info.orderC] = expected;
            r.lowerLimit[info.orderC] = lower;
            r.upperLimit[info.orderC] = upper;
            r.asymPValue[info.orderC] = asym;
        }
    }
    if (nMode > 0) {
        // Counters (start 1), sums and sums of squares of the null values, one block each.
        std::vector<double> sums(3 * static_cast<size_t>(nMode), 0.0);
        double* counter = sums.data();
        double* sum = counter + nMode;
        double* sumSq = sum + nMode;
        std::fill(counter, counter + nMode, 1.0);
        for (size_t i = 0; i < nn; i++)
            for (int m = 0; m < nMode; m++) {
                const double v = modeNulls[i * nMode + size_t(m)];
                const double current = bootstrap ? modeCurrent[i * nMode + size_t(m)] : modeObserved[size_t(m)];
                // Coefficients are compared on absolute values whatever twoTailedTest says, unlike
                // the catalogue statistics above.
                if (IsLargerThanOrEqual(v, current, 1, ModeAbsolute(r, nResp, m))) counter[m] += 1;
                sum[m] += v;
                sumSq[m] += v * v;
            }
        if (r.opt_ro == 4) {
            // The observed fit, which the bootstrap samples overwrote.
            for (int k = 0; k < nResp; k++) {
                r.regR2[k] = modeObserved[size_t(k)];
                r.regIntercept[k] = savedIntercept[size_t(k)];
            }
            for (int f = 0; f < r.nEnv; f++)
                for (int k = 0; k < nResp; k++) r.regCoef[f][k] = modeObserved[size_t(nResp + f * nResp + k)];
        }
        WriteModeResults(r, nResp, modeObserved.data(), counter, sum, sumSq, int(nn));
    }
    // Puts the caller's matrices back, which until now hold the last bootstrap sample.
    if (bootstrap) saved->Restore();
    return true;
}
