#include "numeric/fuzzy_belonging.h"

#include "numeric/clustering.h"
#include "numeric/group_counting.h"
#include "numeric/helpers.h"
#include "numeric/matrix_algebra.h"
#include "numeric/standardization.h"
#include "numeric/parallel_work.h"

#include <algorithm>
#include <vector>

namespace {

// The labels of the OTUs (1 .. n when none are given), the type of each OTU (position of its
// label in the ascending list of distinct labels) and the number of types.
struct Types {
    std::vector<int> labels;
    std::vector<int> of;
    int count = 0;
    Types(int n, const int* groups) : labels(n), of(n)
    {
        if (groups == nullptr) {
            // Each OTU its own type, in OTU order.
            for (int i = 0; i < n; i++) labels[i] = i + 1;
            for (int i = 0; i < n; i++) of[i] = i;
            count = n;
            return;
        }
        for (int i = 0; i < n; i++) labels[i] = groups[i];
        std::vector<int> distinct(n > 0 ? n : 1);
        CountGroupsNew(n, labels.data(), &count, distinct.data());
        distinct.resize(count);
        for (int i = 0; i < n; i++)
            of[i] = static_cast<int>(std::lower_bound(distinct.begin(), distinct.end(), labels[i]) -
                                     distinct.begin());
    }
};

void Fill(int rows, int cols, double** U, double v)
{
    for (int i = 0; i < rows; i++)
        for (int k = 0; k < cols; k++) U[i][k] = v;
}

} // namespace

bool FuzzyBelonging(int nOTU, int nTypes, double** S, const int* groups, double** U, bool dissim)
{
    const Types types(nOTU, groups);
    if (types.count != nTypes) {
        Fill(nOTU, nTypes, U, missingValue);
        return false;
    }
    const int* type = types.of.data();

    std::vector<int> size(nTypes, 0);
    for (int i = 0; i < nOTU; i++) size[type[i]]++;

    // Identical OTUs of one type, marked in serial order: the smallest unmarked i claims j.
    // Without a labelling every type has one OTU, and nothing can be marked.
    std::vector<char> marked(nOTU, 0);
    std::vector<int> dupOf(nOTU);
    for (int i = 0; i < nOTU; i++) dupOf[i] = i + 1;
    for (int i = 0; groups != nullptr && i < nOTU - 1; i++) {
        if (marked[i]) continue;
        for (int j = i + 1; j < nOTU; j++) {
            if (marked[j] || type[i] != type[j]) continue;
            const double s = dissim ? 1 - S[i][j] : S[i][j];
            if (AlmostEqual2sComplement(s, 1, 1)) {
                marked[j] = 1;
                dupOf[j] = i + 1;
                size[type[i]]--;
            }
        }
    }

    // The upper triangle of S is copied into its lower triangle by tiles of rows (reading a
    // few contiguous entries of each row above), then each thread works on the rows of its own
    // block: it sums over j in order and scales the row, so U does not depend on the number
    // of threads. No entry is written by two threads and none is read while it is written.
    constexpr int kTile = 8;
    const int nTiles = (nOTU + kTile - 1) / kTile;
#pragma omp parallel if (WorthThreads(static_cast<long long>(nOTU) * nOTU))
    {
#pragma omp for schedule(static)
        for (int t = 0; t < nTiles; t++) {
            const int i0 = t * kTile, i1 = i0 + kTile < nOTU ? i0 + kTile : nOTU;
            for (int j = 0; j < i1 - 1; j++) {
                const double* sj = S[j];
                for (int i = (i0 > j + 1 ? i0 : j + 1); i < i1; i++) S[i][j] = sj[i];
            }
        }
#pragma omp for schedule(static)
        for (int i = 0; i < nOTU; i++) {
            double* u = U[i];
            const double* s = S[i];
            for (int k = 0; k < nTypes; k++) u[k] = missingValue;
            for (int j = 0; j < nOTU; j++) {
                if (j != i && (marked[j] || dupOf[j] == dupOf[i])) continue;
                if (s[j] == missingValue) continue;
                const int k = type[j];
                if (u[k] == missingValue) u[k] = 0;
                u[k] += (dissim ? 1 - s[j] : s[j]) / size[k];
            }
            UnitSumRowsAdjMV(1, nTypes, U + i, U + i);
        }
    }
    return true;
}

bool CrispBelonging(int nOTU, int nTypes, const int* groups, double** U)
{
    Fill(nOTU, nTypes, U, 0);
    const Types types(nOTU, groups);
    if (types.count != nTypes) return false;
    for (int i = 0; i < nOTU; i++) U[i][types.of[i]] = 1;
    return true;
}

void ClusterIdenticals(int n, const double* const* R, int* labels, int* nGroups, bool dissim)
{
    const double identical = dissim ? 0 : 1;
    for (int i = 0; i < n; i++) labels[i] = i + 1;
    for (int i = 0; i < n - 1; i++)
        for (int j = i + 1; j < n; j++)
            if (R[i][j] == identical) labels[j] = labels[i];
    CountGroupsNew(n, labels, nGroups, nullptr);
    RenamePartitionLabels(n, *nGroups, labels);
}
