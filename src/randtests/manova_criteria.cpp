// The group-difference criteria SUM-F, LR-IND, MRPP and ANOSIM, and the constructor that
// tests each factor by one of them.
#include "randtests/manova.h"

#include "numeric/arrays.h"
#include "numeric/helpers.h"
#include "numeric/progress.h"
#include "numeric/random_lists.h"
#include "numeric/ranks.h"
#include "numeric/work_arrays.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Working arrays reused from call to call. Each function assigns the vectors it needs before
// reading them, so nothing carries over from an earlier variable, factor or permutation.
struct CriterionScratch {
    std::vector<int> sizes;
    std::vector<double> means, sums;
    std::vector<int> pairs;
};

// Group sizes by label (index = label) and g, the number of leading labels 1, 2, ... that
// occur.
int SizesAndLeading(int n, const int* labels, std::vector<int>& sizes)
{
    // Starting from 0 keeps sizes at one entry even when no label is positive. Units labelled 0 or
    // below are counted nowhere. Labels 1, 1, 2, 4 give sizes 0, 2, 1, 0, 1 and g = 2, because
    // label 3 does not occur.
    int top = 0;
    for (int u = 0; u < n; u++) top = std::max(top, labels[u]);
    sizes.assign(static_cast<size_t>(top) + 1, 0);
    for (int u = 0; u < n; u++)
        if (labels[u] > 0) sizes[labels[u]]++;
    int g = 0;
    while (g + 1 <= top && sizes[g + 1] > 0) g++;
    return g;
}

// For one variable: the overall mean, SSt and the group means (index = label).
double Moments(int n, int v, const int* labels, const double* const* X, const std::vector<int>& sizes,
               std::vector<double>& means, double* sst)
{
    // The mean and SSt run over all n units whatever their label, while the group means take
    // positive labels only. The two agree as a partition only when every unit has a label from 1
    // up.
    double m = 0;
    for (int u = 0; u < n; u++) m += X[u][v];
    m /= n;
    double t = 0;
    means.assign(sizes.size(), 0.0);
    for (int u = 0; u < n; u++) {
        t += (X[u][v] - m) * (X[u][v] - m);
        if (labels[u] > 0) means[labels[u]] += X[u][v];
    }
    for (size_t i = 1; i < sizes.size(); i++)
        if (sizes[i] > 0) means[i] /= sizes[i];
    *sst = t;
    return m;
}

// The values are the statistic codes the constructor receives, so they must not be renumbered.
enum Criterion { kSumF = 1, kLrInd = 2, kMrpp = 3, kAnosim = 4 };

// Rewrites the upper triangle of P through the list from the lower triangle of S:
// P[j][k] = S[max(a,b)-1][min(a,b)-1], a = list[j], b = list[k].
void PermuteUpper(int n, const double* const* S, const int* list, double** P)
{
    // S must have its lower triangle filled, and P must be a separate matrix. With the list 3, 1,
    // 2 the cell P[0][1] takes S[2][0], P[0][2] takes S[2][1] and P[1][2] takes S[1][0]. Only the
    // upper triangle of P is written, which is all the criteria read.
    for (int j = 0; j < n; j++)
        for (int k = j + 1; k < n; k++) {
            const int a = list[j], b = list[k];
            P[j][k] = a > b ? S[a - 1][b - 1] : S[b - 1][a - 1];
        }
}

}  // namespace

double F_SUM(int n, int p, const int* labels, const double* const* X)
{
    CriterionScratch& s = perThread<CriterionScratch>();
    const int g = SizesAndLeading(n, labels, s.sizes);
    double total = 0;
    for (int v = 0; v < p; v++) {
        double sst;
        const double m = Moments(n, v, labels, X, s.sizes, s.means, &sst);
        double ssb = 0;
        for (int i = 1; i <= g; i++) ssb += s.sizes[i] * (s.means[i] - m) * (s.means[i] - m);
        // The within sum comes by subtraction, without a second pass over the units. Values 1, 3,
        // 5, 7 in groups 1, 1, 2, 2 have mean 4, SSt 20 and group means 2 and 6, so SSb = 16, SSw
        // = 4 and F = (16/1)/(4/2) = 8.
        const double ssw = sst - ssb;
        if (ssw > 0) total += (ssb / (g - 1)) / (ssw / (n - g));
    }
    return total;
}

double LR_IND(int n, int p, const int* labels, const double* const* X)
{
    CriterionScratch& s = perThread<CriterionScratch>();
    SizesAndLeading(n, labels, s.sizes);
    double total = 0;
    for (int v = 0; v < p; v++) {
        double sst;
        Moments(n, v, labels, X, s.sizes, s.means, &sst);
        double ssw = 0;
        // SSw is summed here from each unit's deviation from its group mean, so a label must be a
        // valid index into means. Values 1, 3, 5, 7 in groups 1, 1, 2, 2 give SSw = 4 and SSt =
        // 20, which adds 4 ln 5, about 6.44.
        for (int u = 0; u < n; u++) {
            const double e = X[u][v] - s.means[labels[u]];
            ssw += e * e;
        }
        if (ssw > 0) total += n * std::log(sst / ssw);
    }
    return total;
}

double MRPP(int n, int g, const int* labels, const double* const* D, bool squaredGiven, bool squaredVariant)
{
    CriterionScratch& s = perThread<CriterionScratch>();
    s.sums.assign(static_cast<size_t>(g) + 1, 0.0);
    s.pairs.assign(static_cast<size_t>(g) + 1, 0);
    s.sizes.assign(static_cast<size_t>(g) + 1, 0);
    for (int j = 0; j < n; j++) {
        const int lj = labels[j];
        // A unit with a label outside 1 .. g enters neither a size nor a pair, but it still counts
        // in n, which the weights divide by.
        if (lj < 1 || lj > g) continue;
        s.sizes[lj]++;
        for (int k = j + 1; k < n; k++) {
            if (labels[k] != lj) continue;
            const double d = D[j][k];
            // The distance is brought to the scale the variant averages: squared unless D already
            // is for the squared variant, and the square root of a squared D for the plain one.
            s.sums[lj] += squaredVariant ? (squaredGiven ? d : d * d) : (squaredGiven ? std::sqrt(d) : d);
            s.pairs[lj]++;
        }
    }
    double delta = 0;
    for (int i = 1; i <= g; i++) {
        // A group of one unit has no pairs and gets mean 0. Groups of 3 and 2 units weigh 3/5 and
        // 2/5 in the plain form, 2/3 and 1/3 in the squared one, where a single unit weighs 0.
        const double mean = s.pairs[i] > 0 ? s.sums[i] / s.pairs[i] : 0;
        const double weight = squaredVariant ? double(s.sizes[i] - 1) / (n - g) : double(s.sizes[i]) / n;
        delta += weight * mean;
    }
    return delta;
}

double ANOSIM(int n, int /*g*/, const int* labels, const double* const* D, bool ranksGiven)
{
    // Stays null when the caller passes ranks, so that the release below never touches the
    // caller's matrix.
    double** ranks = nullptr;
    if (!ranksGiven) {
        ranks = newMatrix<double>(n, n);
        RankReseAdj(n, D, ranks);
    }
    const double* const* R = ranksGiven ? D : ranks;
    double between = 0, within = 0;
    long long nBetween = 0, nWithin = 0;
    for (int j = 0; j < n; j++)
        for (int k = j + 1; k < n; k++)
            if (labels[j] == labels[k]) {
                within += R[j][k];
                nWithin++;
            } else {
                between += R[j][k];
                nBetween++;
            }
    if (ranks) free2D(ranks, n);
    const double rB = nBetween > 0 ? between / nBetween : 0;
    const double rW = nWithin > 0 ? within / nWithin : 0;
    // Dividing by M/2 bounds R. Four units in two groups of two have M = 6; if the two within
    // pairs hold ranks 1 and 2 and the four between pairs 3 to 6, R = (4.5 - 1.5)/3 = 1.
    const double M = n * (n - 1) / 2.0;
    return (rB - rW) / (M / 2);
}

RandomizationTestManova::RandomizationTestManova(manovaInput* input, int statisticCode)
{
    SetUpFactors(input);
    DimensionArrays();
    SeedAndStartClock();
    statistic = statisticCode;
    const int n = nUnits, p = nVariables, nF = nFactors;
    permutedData = newMatrix<double>(n, p);
    double** D = input->distances;

    // The criteria need groups numbered 1 .. g: each unit gets its group's position + 1.
    std::vector<std::vector<int>> labels(nF, std::vector<int>(n));
    // The search relies on groupLabels being in ascending order. With group labels 2, 5, 9 a unit
    // labelled 5 gets 2.
    for (int f = 0; f < nF; f++)
        for (int u = 0; u < n; u++)
            labels[f][u] = static_cast<int>(std::lower_bound(groupLabels[f], groupLabels[f] + groupCount[f],
                                                             partitionLabels[f][u]) -
                                            groupLabels[f]) +
                           1;

    // ANOSIM ranks the distances once: the ranks of a permuted matrix are the permuted ranks.
    const bool onDistances = statistic == kMrpp || statistic == kAnosim;
    double** source = nullptr;
    double** permuted = onDistances ? newMatrix<double>(n, n) : nullptr;
    if (statistic == kAnosim) {
        source = newMatrix<double>(n, n);
        RankReseAdj(n, D, source);
        // PermuteUpper reads its source from the lower triangle, so the ranks are mirrored there
        // once before the loop.
        for (int j = 0; j < n; j++)
            for (int k = j + 1; k < n; k++) source[k][j] = source[j][k];
    }

    // The first two criteria ignore DD and the last two ignore X. ranked matters to ANOSIM alone:
    // false for the observed D, which it must rank itself, and true for the permuted matrix, which
    // already holds ranks.
    const auto evaluate = [&](int f, const double* const* X, const double* const* DD, bool ranked) {
        switch (statistic) {
            case kSumF: return F_SUM(n, p, labels[f].data(), X);
            case kLrInd: return LR_IND(n, p, labels[f].data(), X);
            case kMrpp: return MRPP(n, groupCount[f], labels[f].data(), DD, squaredDistances, mrppSquared);
            case kAnosim: return ANOSIM(n, groupCount[f], labels[f].data(), DD, ranked);
            default: return 0.0;
        }
    };
    for (int f = 0; f < nF; f++) sumSquares[f][f] = evaluate(f, rawData, D, false);
    // The observed data set counts as one of the nPermutations, so each count starts at 1 and the
    // loop below makes one draw fewer.
    for (int f = 0; f <= nF; f++) probabilities[f][f] = 1;

    if (reportEachPermutation) PrintManovaResults(report, unitNames, digits, true, 0);
    for (int i = 1; i < nPermutations; i++) {
        if (showProgress) {
            char text[64];
            std::snprintf(text, sizeof text, language == 0 ? "Permutation: %d %d" : "Permutacao: %d %d",
                          nPermutations, i + 1);
            HandleEventInfoWhere2(text);
        }
        if (permuteWithinNesting || permuteBundles)
            RndListNestedNew(n, permuteWithinNesting, nestingLabels, permuteBundles, bundleLabels,
                             bundlesWithinNesting, permutationList);
        else
            RndList(n, permutationList);
        // The data move and the labels stay: row j receives the data of unit permutationList[j].
        // rawData itself is left unchanged, so each permutation starts from the observed rows.
        if (rawData)
            for (int j = 0; j < n; j++) std::copy(rawData[permutationList[j] - 1], rawData[permutationList[j] - 1] + p, permutedData[j]);
        if (statistic == kMrpp) PermuteUpper(n, D, permutationList, permuted);
        if (statistic == kAnosim) PermuteUpper(n, source, permutationList, permuted);
        // One permutation serves all factors, so their probabilities come from the same set of
        // lists.
        for (int f = 0; f < nF; f++) {
            sumSquaresRnd[f][f] = evaluate(f, permutedData, permuted, true);
            const double value = sumSquaresRnd[f][f], observed = sumSquares[f][f];
            // MRPP is extreme when small, because tight groups have short distances; the other
            // criteria are extreme when large.
            const bool counts = statistic == kMrpp ? AlmostEqual2sComplement(value, observed, 1) || value < observed
                                                   : AlmostEqual2sComplement(value, observed, 1) || value > observed;
            if (counts) probabilities[f][f] += 1;
        }
        if (reportEachPermutation) PrintManovaResults(report, unitNames, digits, true, i);
    }
    // With nPermutations = 1000 and 24 draws at least as extreme, P = (1 + 24)/1000 = 0.025. It
    // cannot fall below 1/nPermutations.
    for (int f = 0; f < nF; f++) probabilities[f][f] /= nPermutations;
    ComputeGroupMeans(nF);
    if (onDistances) RestoreDistances();
    elapsedTime = static_cast<float>(difftime_Clock(startTime));
    if (permuted) free2D(permuted, n);
    if (source) free2D(source, n);
    free2D(permutedData, n);
    // The matrix belongs to this run only; clearing the member keeps it from pointing at freed
    // memory.
    permutedData = nullptr;
}
