// The randomization test of the sums of squares: the thread-safe constructor with its
// parallel loop over the permutations, and its serial twin.
//
// The parallel loop keeps the one-thread sequence of draws: a serial pre-pass makes every
// permutation's draws in order and records the generator where each thread's block of
// permutations starts (ThreadStreams); each block then replays its draws from its own copy,
// with its own working arrays, so that a seed gives the same lists, counts and P at any
// thread count.
#include "randtests/manova.h"

#include "numeric/console.h"
#include "numeric/helpers.h"
#include "numeric/progress.h"
#include "numeric/random_lists.h"
#include "numeric/thread_streams.h"

#include <omp.h>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

// A permutation's value counts when it is larger than the observed one or equal to it
// within one single-precision step.
inline bool AtLeast(double value, double observed)
{
    return AlmostEqual2sComplement(value, observed, 1) || value > observed;
}

// Builds row pointers into a flat vector that keeps the ownership, so the vector must not be
// resized while the rows are in use. At least one pointer is returned, null when there are no
// rows.
template <class T>
std::vector<T*> Rows(std::vector<T>& data, int rows, int cols)
{
    std::vector<T*> p(static_cast<size_t>(std::max(rows, 1)));
    for (int i = 0; i < rows; i++) p[i] = data.data() + static_cast<size_t>(i) * cols;
    return p;
}

// A stream that swallows what is written to it: the pre-pass makes the draws of the loop
// again, and the messages of those draws are printed by the loop alone.
FILE* OpenSink()
{
#ifdef _WIN32
    return std::fopen("NUL", "w");
#else
    return std::fopen("/dev/null", "w");
#endif
}

}  // namespace

// The arrays one thread of the loop owns, allocated once before its permutations.
struct RandomizationTestManova::ThreadWork {
    explicit ThreadWork(const RandomizationTestManova& t)
        : n(t.nUnits), nF(t.nFactors), nc(t.maxContrasts), list(n), scratch(n), sample(n), positions(n),
          selection(n), selected(new bool[n]()), qData((nF + 2) * (nF + 2)), countData((nF + 1) * (nF + 1)),
          contrastData(static_cast<size_t>(nF) * nc * 3), contrastCountData(static_cast<size_t>(nF) * nc),
          sampleData(new bool[t.optContrasts ? static_cast<size_t>(nF) * nc * n : 1]())
    {
        // Only a balanced draw changes this mask. Without balancing it stays all true, and every
        // unit takes part in each permutation.
        std::fill(selected.get(), selected.get() + n, true);
        Q = Rows(qData, nF + 2, nF + 2);
        counts = Rows(countData, nF + 1, nF + 1);
        contrastCounts = Rows(contrastCountData, nF, nc);
        crRows = Rows(contrastData, nF * nc, 3);
        sampleRows.resize(static_cast<size_t>(std::max(nF * nc, 1)));
        for (int j = 0; j < nF * nc; j++) sampleRows[j] = sampleData.get() + static_cast<size_t>(j) * n;
        cr.resize(static_cast<size_t>(std::max(nF, 1)));
        samples.resize(cr.size());
        for (int f = 0; f < nF; f++) {
            // Both views index contrast c of factor f as row f * nc + c of the flat data. With nc
            // = 3, factor 1 and contrast 2 use row 5, whose three values start at
            // contrastData[15].
            cr[f] = crRows.data() + f * nc;
            samples[f] = sampleRows.data() + f * nc;
        }
        // The permutation computes only slots 0 (Q) and 2 (within Q). Slot 1 holds the probability
        // count and starts from the object's value.
        if (t.optContrasts)
            for (int f = 0; f < nF; f++)
                for (int c = 0; c < t.nContrasts[f]; c++) cr[f][c][1] = t.contrastResults[f][c][1];
        // draw borrows the buffers of this object's own vectors, so they must keep their size from
        // here on. A null contrastSample marks a run without contrasts.
        draw = DrawWork{scratch.data(), sample.data(), positions.data(), selected.get(),
                        t.optContrasts ? samples.data() : nullptr, selection.data()};
    }

    // Members are initialized in the order they are declared, so these three must stay ahead of
    // the arrays sized from them.
    int n, nF, nc;
    std::vector<int> list, scratch, sample, positions;
    std::vector<char> selection;
    std::unique_ptr<bool[]> selected;
    std::vector<double> qData, countData, contrastData, contrastCountData;
    std::unique_ptr<bool[]> sampleData;
    std::vector<bool*> sampleRows;
    std::vector<bool**> samples;
    std::vector<double*> Q, counts, crRows, contrastCounts;
    std::vector<double**> cr;
    std::vector<int> units;
    std::vector<double> setQw;
    double qOtherRnd = 0, qWithinRnd = 0, otherCount = 0;
    DrawWork draw{};
};

// Sends the identity list through the same sums routine as the permutations, so observed and
// permuted Q are computed alike. It must run before any permutation, since each one is compared
// with the values left here.
void RandomizationTestManova::ObservedStatistics()
{
    const int n = nUnits, nF = nFactors;
    for (int u = 0; u < n; u++) permutationList[u] = u + 1;
    std::vector<int> units;
    std::vector<double> setQw;
    PlannedSums(permutationList, sumSquares, &qOther, &qWithin, units, setQw);
    if (optContrasts)
        for (int f = 0; f < nF; f++)
            for (int c = 0; c < nContrasts[f]; c++)
                contrastResults[f][c][0] = GrContrastSS(n, input_->distances, contrastMasks[f][c], includedUnits,
                                                        &contrastResults[f][c][2]);
    // Each count starts at 1 for the observed data set, which makes 1/nPermutations the smallest
    // possible probability.
    for (int i = 0; i <= nF; i++)
        for (int j = i; j <= nF; j++) probabilities[i][j] = 1;
    pOther = 1;
    if (optContrasts)
        for (int f = 0; f < nF; f++)
            for (int c = 0; c < nContrasts[f]; c++) contrastResults[f][c][1] = 1;
    if (optF) {
        // All degrees of freedom are 1, so the divisions by them change nothing and F remains the
        // plain ratio Qb/Qw.
        for (int i = 0; i < nF + 2; i++) std::fill(degreesFreedom[i], degreesFreedom[i] + nF + 2, 1);
        dfOther = 1;
        qWithin /= degreesFreedom[nF + 1][nF + 1];
        DivideByWithin(sumSquares, &qOther, qWithin, true);
        // A contrast with no within variation keeps its undivided Q. The permutation code tests
        // this same observed within Q, so both sides of the comparison stay on one scale.
        if (optContrasts)
            for (int f = 0; f < nF; f++)
                for (int c = 0; c < nContrasts[f]; c++)
                    if (contrastResults[f][c][2] > 0) contrastResults[f][c][0] /= contrastResults[f][c][2];
    }
}

// Turns counts into probabilities, so it must run exactly once and after all counts are merged.
// With 1000 permutations, a count of 50 becomes 0.05.
void RandomizationTestManova::FinishCounts()
{
    const int nF = nFactors;
    // Under balancing the contrast hits were kept apart from the starting 1 in contrastResults;
    // they join it here, before the division.
    if (balancingActive && optContrasts)
        for (int f = 0; f < nF; f++)
            for (int c = 0; c < nContrasts[f]; c++) contrastResults[f][c][1] += balancedContrastCounts[f][c];
    for (int i = 0; i <= nF; i++) probabilities[i][i] /= nPermutations;
    if (optContrasts)
        for (int f = 0; f < nF; f++)
            for (int c = 0; c < nContrasts[f]; c++) contrastResults[f][c][1] /= nPermutations;
    for (int i = 0; i < nF; i++)
        for (int k = i + 1; k < nF; k++) probabilities[i][k] /= nPermutations;
    // Only three factors have a three-factor interaction to count.
    if (nF == 3) pOther /= nPermutations;
}

void RandomizationTestManova::ReportsBeforeLoop()
{
    if (reportEachPermutation)
        PrintManovaResults(report, unitNames, digits, permutedDataKind, removedFactors, false, true, 0);
    if (intermediateTable) PrintManovaIntermResults(report, digits, 0);
    // Reports must come out in permutation order, so the loop is limited to one thread and
    // RunParallelLoop then takes its direct path.
    if (reportEachPermutation || intermediateTable) omp_set_num_threads(1);
}

// The shared ending of the parallel and serial runs. The clock is read last so that the elapsed
// time includes the group means.
void RandomizationTestManova::FinishRun()
{
    FinishCounts();
    ComputeGroupMeans(nPartitions);
    RestoreDistances();
    elapsedTime = static_cast<float>(difftime_Clock(startTime));
}

// The order is fixed: the loop compares against the observed statistics, report 0 must precede the
// others, and the counts can be divided only after the loop.
RandomizationTestManova::RandomizationTestManova(manovaInput* input)
{
    SetUpFull(input);
    ObservedStatistics();
    ReportsBeforeLoop();
    RunParallelLoop();
    FinishRun();
}

// One permutation of the parallel loop on thread work w: its draws (always, in the
// one-thread order) and, unless only drawing for the pre-pass, its statistics and counts.
void RandomizationTestManova::Permutation(ThreadWork& w, int64_t i, bool evaluate, int threads, int* counter)
{
    const int n = nUnits, nF = nFactors;
    // The same condition must govern the pre-pass and the replay, because balancing consumes draws
    // of its own.
    const bool balancing = balanceUnequal && balancingActive;
    if (evaluate && showProgress) {
        char text[128];
#pragma omp critical(kelbor_rng_and_progress)
        {
            // The counter is shared by the team and raised under the same lock that shows the
            // text, so the numbers appear in rising order even though permutations finish out of
            // order. It counts permutations started, not the index i.
            ++*counter;
            const bool english = language == 0;
            if (testNumber == 1)
                std::snprintf(text, sizeof text,
                              english ? "Permutation: %d %d   CPUs: %d" : "Permutacao: %d %d   CPUs: %d",
                              nPermutations, *counter, threads);
            else
                std::snprintf(text, sizeof text,
                              english ? "Test: %d %d Permutation: %d %d   CPUs: %d"
                                      : "Teste: %d %d Permutacao: %d %d   CPUs: %d",
                              testNumber, nTests, nPermutations, *counter, threads);
            HandleEventInfoWhere2(text);
        }
    }
    // The draws come in a fixed order: balanced sample, main list, contrast samples, then one list
    // per contrast. Making any of them depend on evaluate would shift the replayed sequence away
    // from the one-thread run.
    if (balancing) DrawBalancedSample(w.draw);
    DrawList(w.list.data(), w.draw.selectedUnits);
    if (evaluate) {
        // The factor sums must be taken now, because the contrasts below overwrite w.list with
        // their own lists.
        PlannedSums(w.list.data(), w.Q.data(), &w.qOtherRnd, &w.qWithinRnd, w.units, w.setQw);
        if (optF) {
            w.qWithinRnd /= degreesFreedom[nF + 1][nF + 1];
            DivideByWithin(w.Q.data(), &w.qOtherRnd, w.qWithinRnd, false);
        }
    }
    if (optContrasts) {
        if (balancing) DrawContrastSamples(w.draw);
        for (int f = 0; f < nF; f++)
            for (int c = 0; c < nContrasts[f]; c++) {
                DrawContrastList(f, c, w.list.data(), w.draw);
                // The pre-pass needs only the draw just made, which moves the generator on; the
                // sums would be wasted work.
                if (!evaluate) continue;
                double* rnd = w.cr[f][c];
                rnd[0] = GrContrastSS(n, input_->distances, contrastMasks[f][c], includedUnits, &rnd[2],
                                      w.list.data());
                // The observed within Q decides whether to divide, so a permuted value is an F
                // exactly when the observed one is.
                if (optF && contrastResults[f][c][2] > 0) rnd[0] /= rnd[2];
            }
    }
    if (!evaluate) return;

    double** Q = w.Q.data();
    for (int f = 0; f < nF; f++)
        if (AtLeast(Q[f][f], sumSquares[f][f])) w.counts[f][f] += 1;
    if (optContrasts)
        for (int f = 0; f < nF; f++)
            for (int c = 0; c < nContrasts[f]; c++) {
                if (!AtLeast(w.cr[f][c][0], contrastResults[f][c][0])) continue;
                // Balanced counts go straight to an array shared by the threads, hence the atomic
                // update. The others collect in the thread's own array and are added by
                // MergeCounts.
                if (balancingActive) {
#pragma omp atomic
                    balancedContrastCounts[f][c] += 1;
                } else {
                    w.contrastCounts[f][c] += 1;
                }
            }
    // Interactions and the all-factor partition are compared only with two or more factors, and
    // the three-factor term only with exactly three.
    if (nF > 1) {
        if (AtLeast(Q[nF][nF], sumSquares[nF][nF])) w.counts[nF][nF] += 1;
        for (int a = 0; a < nF; a++)
            for (int k = a + 1; k < nF; k++)
                if (AtLeast(Q[a][k], sumSquares[a][k])) w.counts[a][k] += 1;
        if (nF == 3 && AtLeast(w.qOtherRnd, qOther)) w.otherCount += 1;
    }

    if (reportEachPermutation || intermediateTable) {
#pragma omp critical(kelbor_rng_and_progress)
        {
            // The report routines read the object, so the thread's list is copied there. With
            // contrasts this is the list of the last contrast, since each one reuses w.list.
            std::copy(w.list.begin(), w.list.end(), permutationList);
            // The exchange swaps all three slots. Copying the probability count first leaves it
            // unchanged in the object while Q and within Q are replaced.
            if (optContrasts)
                for (int f = 0; f < nF; f++)
                    for (int c = 0; c < nContrasts[f]; c++) w.cr[f][c][1] = contrastResults[f][c][1];
            ExchangeWithThread(w);
            permutationInPlace_ = true;
            if (reportEachPermutation)
                PrintManovaResults(report, unitNames, digits, permutedDataKind, removedFactors, false, true,
                                   static_cast<int>(i));
            if (intermediateTable) PrintManovaIntermResults(report, digits, static_cast<int>(i));
            permutationInPlace_ = false;
            // The second exchange puts the observed statistics back. It must always follow the
            // first, or later permutations would be compared with permuted values.
            ExchangeWithThread(w);
        }
    }
}

// Swaps contents and not row pointers, so pointers into the object's arrays stay valid. Calling it
// twice restores both sides. Probabilities and counts other than the contrasts' slot 1 are left
// alone.
void RandomizationTestManova::ExchangeWithThread(ThreadWork& w)
{
    const int nF = nFactors;
    for (int a = 0; a < nF + 2; a++) std::swap_ranges(sumSquares[a], sumSquares[a] + nF + 2, w.Q[a]);
    if (optContrasts)
        for (int f = 0; f < nF; f++)
            for (int c = 0; c < nContrasts[f]; c++) std::swap_ranges(contrastResults[f][c], contrastResults[f][c] + 3, w.cr[f][c]);
    std::swap(qOther, w.qOtherRnd);
    std::swap(qWithin, w.qWithinRnd);
}

void RandomizationTestManova::RunParallelLoop()
{
    const int64_t N = nPermutations - 1;
    // With nPermutations = 1 there is nothing to draw, and each count of 1 divided by 1 gives P =
    // 1.
    if (N <= 0) return;

    int team = 1;
#pragma omp parallel
    {
#pragma omp single
        // The team size is measured inside a parallel region because the runtime may grant fewer
        // threads than requested. One thread writes it for all.
        team = omp_get_num_threads();
    }

    int counter = 0;
    if (team == 1) {
        // One thread draws straight from the generator: no replay is needed.
        ThreadWork w(*this);
        // Index i runs from 0, while permutation 0 is the observed data set, hence i + 1.
        for (int64_t i = 0; i < N; i++) Permutation(w, i + 1, true, 1, &counter);
        MergeCounts(w);
        return;
    }

    // The pre-pass: every permutation's draws in the one-thread order. Its messages (an
    // unbalanced bundle design) are left to the loop, which makes the same draws.
    ThreadWork prepass(*this);
    FILE* sink = OpenSink();
    FILE* console = out;
    // Messages go to out, so it is redirected only during the pre-pass and restored before the
    // threads start. If the sink cannot be opened, out is left as it is.
    if (sink) out = sink;
    // The null counter is allowed because Permutation touches it only when evaluating.
    ThreadStreams streams(N, team, [&](int64_t i) { Permutation(prepass, i + 1, false, 1, nullptr); });
    out = console;
    if (sink) std::fclose(sink);

#pragma omp parallel
    {
        ThreadWork w(*this);
        const int threads = omp_get_num_threads();
#pragma omp for schedule(dynamic, 1)
        // Any thread may take any block: the draws depend on the block's recorded generator and
        // not on the thread that runs it, so dynamic scheduling does not change the lists.
        for (int b = 0; b < streams.Blocks(); b++) {
            // Must be in place before the first draw of the block and last until its final one, as
            // all permutations of a block continue one sequence.
            DrawFrom use(streams.Generator(b));
            const IterationBlock block = streams.Block(b);
            for (int64_t i = block.begin; i < block.end; i++) Permutation(w, i + 1, true, threads, &counter);
        }
#pragma omp critical(kelbor_rng_and_progress)
        // The loop's implied barrier means every block is finished before any thread merges. The
        // counts are whole numbers, so the order in which threads add them does not affect the
        // totals.
        MergeCounts(w);
    }
}

// Adds one thread's hits to totals that already hold the 1 of the observed data. Two threads with
// 12 and 8 hits bring a cell to 21. Callers running in parallel must hold the lock.
void RandomizationTestManova::MergeCounts(const ThreadWork& w)
{
    const int nF = nFactors;
    for (int a = 0; a <= nF; a++)
        for (int k = a; k <= nF; k++) probabilities[a][k] += w.counts[a][k];
    if (optContrasts)
        for (int f = 0; f < nF; f++)
            for (int c = 0; c < nContrasts[f]; c++) contrastResults[f][c][1] += w.contrastCounts[f][c];
    if (nF == 3) pOther += w.otherCount;
}

// Works directly on the object's arrays: lists are drawn into permutationList, permuted statistics
// go to the Rnd members and hits are added at once to the probabilities. Arrays of an earlier run
// are released first, so one object can run several tests.
double RandomizationTestManova::RandomizationTestManova_NotThreadSafe(manovaInput* input)
{
    FreeArrays();
    SetUpFull(input);
    ObservedStatistics();
    ReportsBeforeLoop();

    const int n = nUnits, nF = nFactors;
    const bool balancing = balanceUnequal && balancingActive;
    DrawWork w = ObjectWork();
    std::vector<int> units;
    std::vector<double> setQw;
    for (int i = 1; i < nPermutations; i++) {
        if (showProgress) {
            char text[128];
            const bool english = language == 0;
            if (testNumber == 1)
                std::snprintf(text, sizeof text, english ? "Permutation: %d %d" : "Permutacao: %d %d", nPermutations,
                              i + 1);
            else
                std::snprintf(text, sizeof text,
                              english ? "Test: %d %d Permutation: %d %d" : "Teste: %d %d Permutacao: %d %d",
                              testNumber, nTests, nPermutations, i + 1);
            HandleEventInfoWhere2(text);
        }
        if (balancing) SampleObjSelect();
        DrawList(permutationList, selectedUnits);
        // Must come before the contrasts, which draw their lists into the same permutationList.
        PlannedSums(permutationList, sumSquaresRnd, &qOtherRnd, &qWithinRnd, units, setQw);
        if (optF) {
            qWithinRnd /= degreesFreedom[nF + 1][nF + 1];
            DivideByWithin(sumSquaresRnd, &qOtherRnd, qWithinRnd, false);
        }
        for (int f = 0; f < nF; f++)
            if (AtLeast(sumSquaresRnd[f][f], sumSquares[f][f])) probabilities[f][f] += 1;
        if (optContrasts) {
            // The contrast samples are drawn after the main list, in the same order as in
            // Permutation; moving this call would change the results for a given seed.
            if (balancing) SampleObjSelect_Contrasts();
            for (int f = 0; f < nF; f++)
                for (int c = 0; c < nContrasts[f]; c++) {
                    DrawContrastList(f, c, permutationList, w);
                    // Reading the distances through the list equals reading them from an
                    // upper triangle rewritten through it.
                    double* rnd = contrastResultsRnd[f][c];
                    rnd[0] = GrContrastSS(n, input_->distances, contrastMasks[f][c], includedUnits, &rnd[2],
                                          permutationList);
                    if (optF && contrastResults[f][c][2] > 0) rnd[0] /= rnd[2];
                    if (AtLeast(rnd[0], contrastResults[f][c][0])) {
                        // Kept apart as in the parallel loop, because FinishCounts adds the
                        // balanced counts for both.
                        if (balancingActive)
                            balancedContrastCounts[f][c] += 1;
                        else
                            contrastResults[f][c][1] += 1;
                    }
                }
        }
        if (nF > 1) {
            if (AtLeast(sumSquaresRnd[nF][nF], sumSquares[nF][nF])) probabilities[nF][nF] += 1;
            for (int a = 0; a < nF; a++)
                for (int k = a + 1; k < nF; k++)
                    if (AtLeast(sumSquaresRnd[a][k], sumSquares[a][k])) probabilities[a][k] += 1;
            if (nF == 3 && AtLeast(qOtherRnd, qOther)) pOther += 1;
        }
        // Reports follow the comparisons, so the frequencies they can show already include
        // permutation i.
        if (reportEachPermutation)
            PrintManovaResults(report, unitNames, digits, permutedDataKind, removedFactors, false, true, i);
        if (intermediateTable) PrintManovaIntermResults(report, digits, i);
    }
    FinishRun();
    return elapsedTime;
}
