/*
 * Pairs the units of two sets by repeated random greedy search, and tests whether OTUs living
 * together resemble their nearest neighbour less than chance would give. The pairing functions
 * share one search and differ in what they return from it: the total, the partners, or a
 * size-weighted mean. The similarity test mirrors S, computes the observed statistic, then
 * shuffles the OTUs and calls the same statistic function again for each null data set. Both parts
 * take their random orders from RndList, so results depend on the generator's state.
 */
#include "randtests/nearest_neighbour.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <vector>

#include "numeric/arrays.h"
#include "numeric/helpers.h"
#include "numeric/matrix_algebra.h"
#include "numeric/printers.h"
#include "numeric/progress.h"
#include "numeric/random_lists.h"
#include "numeric/work_arrays.h"

namespace {

// The search of NearNeigSSq; pairing (n entries) receives the best pairing found.
double BestGreedyPairing(int n, double** D, int* pairing)
{
    const int limit = PairingTriesLimit(n);
    std::vector<int> order(static_cast<size_t>(n)), trial(static_cast<size_t>(n));
    std::vector<char> taken(static_cast<size_t>(n));
    // With finite distances the first try beats this start value, so pairing is filled even when
    // the limit is 0, as for n = 1.
    double best = DBL_MAX;
    int unimproved = 0;
    do {
        // The greedy total depends on who chooses first. With distances {1, 2} for unit 0 and {1,
        // 5} for unit 1, order 0, 1 gives 1 + 5 = 6, but order 1, 0 gives 1 + 2 = 3.
        RndList(n, order.data());
        std::fill(taken.begin(), taken.end(), 0);
        double total = 0.0;
        for (int t = 0; t < n; t++) {
            const int u = order[t] - 1;
            // Skips the n first-set columns, so that k counts second-set units from 0.
            const double* row = D[u] + n;
            int nearest = -1;
            // Testing nearest < 0 first avoids reading row[-1]. Only t units are taken at this
            // point, so a free one is always found.
            for (int k = 0; k < n; k++)
                if (!taken[k] && (nearest < 0 || row[k] < row[nearest])) nearest = k;
            taken[nearest] = 1;
            total += row[nearest];
            trial[u] = nearest;
        }
        // A tie counts as no improvement; otherwise equal totals could keep resetting the counter
        // and prolong the search.
        if (total < best) {
            best = total;
            std::copy(trial.begin(), trial.end(), pairing);
            unimproved = 0;
        } else {
            unimproved++;
        }
    } while (unimproved < limit);
    return best;
}

// Zero, negative and NaN weights all count as absent.
bool Present(double w)
{
    return w > 0.0;
}

} // namespace

int PairingTriesLimit(int n)
{
    // No long double holds 1755! (the widest ones overflow past 1754!): beyond, the product
    // would only be run to infinity.
    if (n <= 1754) {
        const long double factorial = Factorial(n);
        // For n = 3 this is 100 log10(6) = 77.8, cut to 77. Where long double is no wider than
        // double, 171! is already infinite and the log-gamma path takes over.
        if (std::isfinite(factorial)) return static_cast<int>(100.0L * std::log10(factorial));
    }
    // n! beyond the long double range: log10(n!) = lgamma(n + 1) / ln 10.
    const double limit = std::floor(100.0 * std::lgamma(double(n) + 1.0) / std::log(10.0));
    // Compared before the cast, because converting a double outside the int range is undefined.
    return limit >= double(INT_MAX) ? INT_MAX : static_cast<int>(limit);
}

double NearNeigSSq(int n, double** D)
{
    std::vector<int> pairing(static_cast<size_t>(n));
    return BestGreedyPairing(n, D, pairing.data());
}

double NearNeigSSqWhich(int n, double** D, int* pairing)
{
    return BestGreedyPairing(n, D, pairing);
}

// Sizes play no part in choosing the pairs; they only weight the distances afterwards, and must
// not be 0.
double NearNeigAvgCentroid(int n, double** D, const int* sizes)
{
    std::vector<int> pairing(static_cast<size_t>(n));
    BestGreedyPairing(n, D, pairing.data());
    double sum = 0.0;
    for (int i = 0; i < n; i++) {
        const int k = pairing[i];
        const double s = sizes[i], t = sizes[n + k];
        // The factor equals 1/s + 1/t: sizes 2 and 3 at distance 6 give 5 * 6 / 6 = 5.
        sum += (s + t) * D[i][n + k] / (s * t);
    }
    return sum / n;
}

double NearNeigAvgTraitResemblance_WithinCommunity(int nOTU, int nComm, double** W, double** S, bool dissim,
                                                  bool mirror, const int* richness)
{
    // Must outlive the loops below, as richness may point into it.
    std::vector<int> counted;
    if (richness == nullptr) {
        counted.assign(static_cast<size_t>(nComm), 0);
        for (int c = 0; c < nComm; c++)
            for (int j = 0; j < nOTU; j++)
                if (Present(W[c][j])) counted[c]++;
        richness = counted.data();
    }
    if (mirror) UpperToLowerMatrix(nOTU, S);
    double sum = 0.0;
    int communities = 0;
    for (int c = 0; c < nComm; c++) {
        const double* w = W[c];
        double total = 0.0;
        for (int j = 0; j < nOTU; j++) {
            if (!Present(w[j])) continue;
            // For similarities the search starts at 0, so an OTU with no similarity above 0 to
            // another present OTU keeps which = -1 and adds nothing, though it still counts in the
            // divisor.
            double nearest = dissim ? FLT_MAX : 0.0;
            int which = -1;
            for (int k = 0; k < nOTU; k++) {
                if (k == j || !Present(w[k])) continue;
                const double s = S[j][k];
                if (dissim ? s < nearest : s > nearest) {
                    nearest = s;
                    which = k;
                }
            }
            if (which >= 0 && richness[c] > 1)
                total += dissim ? nearest * w[j] * w[which] : nearest / (w[j] * w[which]);
        }
        // A lone OTU has no neighbour, so its community is left out of both the sum and the count.
        // Three OTUs of weight 1 with nearest dissimilarities 0.2, 0.2 and 0.5 contribute 0.3.
        if (richness[c] >= 2) {
            sum += total / richness[c];
            communities++;
        }
    }
    return sum / communities;
}

double Prob_LimitingSimilarity(int nPermutations, int nOTU, int nComm, double** W, double** S, bool dissim,
                               bool trace, FILE* f)
{
    // Done once here, so the statistic is called with mirror false from now on.
    UpperToLowerMatrix(nOTU, S);
    const double observed = NearNeigAvgTraitResemblance_WithinCommunity(nOTU, nComm, W, S, dissim, false, nullptr);
    if (trace) {
        std::fprintf(f, "\nPERMUTATION TEST for the \n");
        std::fprintf(f, "\nTest statistic: Mean nearest-neighbour resemblance within communities (it is the 'TS1 Mean "
                        "NN ED' in Stubbs & Wilson 2004 if the resemblance is Euclidean distance)\n");
        std::fprintf(f, "INTERMEDIATE RESULTS\n");
        std::fprintf(f, dissim ? "\nObserved dissimilarity matrix of %d OTUs:\n" : "\nObserved similarity matrix of %d OTUs:\n",
                     nOTU);
        PrintMatrixTab(f, nOTU, nOTU, S, 6);
        std::fprintf(f, "\nCommunity data matrix (%d communities by %d OTUs):\n", nComm, nOTU);
        PrintMatrixTab(f, nComm, nOTU, W, 6);
        std::fprintf(f, "\n\nObserved test statistic=\t%g\n", observed);
    }
    // W never changes during the test, so the OTU counts are made once and passed to each call.
    std::vector<int> richness(static_cast<size_t>(nComm), 0), list(static_cast<size_t>(nOTU));
    for (int c = 0; c < nComm; c++)
        for (int j = 0; j < nOTU; j++)
            if (Present(W[c][j])) richness[c]++;
    ScopedMatrix permuted(nOTU, nOTU);  // its diagonal stays 0: no OTU is its own neighbour
    // The observed data set counts as one of the nPermutations, hence the loop from 1. P cannot
    // fall below 1/nPermutations: 1000 permutations with no extreme value give 0.001.
    double count = 1.0;
    char text[64];
    for (int i = 1; i < nPermutations; i++) {
        std::snprintf(text, sizeof text, "Permutation test: %d of %d", i, nPermutations);
        HandleEventInfoWhere2(text);
        RndList(nOTU, list.data());
        // Rows and columns move together, and both halves are filled because the statistic reads
        // whole rows.
        for (int j = 0; j < nOTU; j++)
            for (int k = j + 1; k < nOTU; k++) permuted[j][k] = permuted[k][j] = S[list[j] - 1][list[k] - 1];
        const double rnd =
            NearNeigAvgTraitResemblance_WithinCommunity(nOTU, nComm, W, permuted, dissim, false, richness.data());
        // A shuffle can reproduce the observed value with its terms added in another order, so
        // near-equal results count as ties.
        if (AlmostEqual2sComplement(rnd, observed, 1) || (dissim ? rnd > observed : rnd < observed)) count += 1.0;
        if (trace) {
            std::fprintf(f, "\n\nPermuted distance matrix:\n");
            PrintMatrixTab(f, nOTU, nOTU, permuted, 6);
            std::fprintf(f, "\n\nOrder of original OTUs in permuted matrix:\t");
            PrintVectorTab(f, nOTU, list.data());
            std::fprintf(f, "\nIteration %d\tRandom test statistic=\t%g\tCummulative frequency=%g\n", i, rnd, count);
        }
    }
    return count / nPermutations;
}
