// Distance-based sums of squares of the test object: within-group Qw of masked positions,
// contrasts, partitions, the Q matrix, and the plan that sums each group of positions once
// per permutation.
#include "randtests/manova.h"

#include "numeric/progress.h"
#include "numeric/work_arrays.h"

#include <algorithm>

namespace {

// Keeps one buffer per thread for Within, so that its many calls in a permutation run reuse the
// same storage.
struct PositionScratch {
    std::vector<int> positions;
};

// The distance between the units at positions j and k: read in place from the upper
// triangle without a list, through the list from the lower triangle with one.
template <class T>
inline double Distance(const T* const* D, const int* list, int j, int k)
{
    if (!list) return D[j][k];
    const int a = list[j], b = list[k];
    // List entries are 1-based unit numbers, and a permutation can put the larger one first or
    // second. Making the larger one the row keeps the read below the diagonal: entries 2 and 5
    // read D[4][1] in either order.
    return a > b ? D[a - 1][b - 1] : D[b - 1][a - 1];
}

// Qw of the positions where both masks hold, over the pairs j < k in ascending order.
template <class T>
double Within(int n, const T* const* D, const bool* maskA, const bool* maskB, const int* list, bool squared)
{
    // Each call of Within on this thread gets this same vector, so it still holds the previous
    // group's positions until it is cleared.
    std::vector<int>& pos = perThread<PositionScratch>().positions;
    pos.clear();
    for (int i = 0; i < n; i++)
        if (maskA[i] && maskB[i]) pos.push_back(i);
    const int m = static_cast<int>(pos.size());
    // Without this return an empty group would end in 0/0. A single position has no pairs and
    // gives 0/1 = 0 by the normal path.
    if (m == 0) return 0;
    double sum = 0;
    for (int j = 0; j < m; j++)
        for (int k = j + 1; k < m; k++) {
            const double d = Distance(D, list, pos[j], pos[k]);
            // With squared set, the matrix already holds squared distances and they are summed as
            // they are.
            sum += squared ? d : d * d;
        }
    // The divisor is the number of positions, not of pairs, which for Euclidean distances gives
    // the sum of squares about the centroid. Three positions with squared distances 1, 4 and 4
    // give 9/3 = 3.
    return sum / m;
}

// The result is a between-group sum of squares if masks[0] is the union of the disjoint masks[1]
// and masks[2]. With two units in each group, squared distances of 1 within and 4 across, w0 = (1
// + 1 + 16)/4 = 4.5 and w1 = w2 = 0.5, so the contrast is 3.5 and qwOut receives 1.
template <class T>
double Contrast(int n, const T* const* D, const bool* const* masks, const bool* included, double* qwOut,
                const int* list, bool squared)
{
    const double w0 = Within(n, D, masks[0], included, list, squared);
    const double w1 = Within(n, D, masks[1], included, list, squared);
    const double w2 = Within(n, D, masks[2], included, list, squared);
    HandleEventInfoWhere("GrContrastSS");
    *qwOut = w1 + w2;
    return w0 - (w1 + w2);
}

}  // namespace

// The four overloads differ in element type and in whether a list redirects the positions. The
// caller says through squared what D holds; the member squaredDistances is not consulted here.
double RandomizationTestManova::WithinGrSqDissim(int n, const double* const* D, const bool* maskA,
                                                 const bool* maskB, bool squared) const
{
    return Within(n, D, maskA, maskB, nullptr, squared);
}
double RandomizationTestManova::WithinGrSqDissim(int n, const double* const* D, const bool* maskA,
                                                 const bool* maskB, const int* list, bool squared) const
{
    return Within(n, D, maskA, maskB, list, squared);
}
// Single-precision distances are widened before they are squared and added, so the sum itself is
// accumulated in double.
double RandomizationTestManova::WithinGrSqDissim(int n, const float* const* D, const bool* maskA,
                                                 const bool* maskB, bool squared) const
{
    return Within(n, D, maskA, maskB, nullptr, squared);
}
double RandomizationTestManova::WithinGrSqDissim(int n, const float* const* D, const bool* maskA,
                                                 const bool* maskB, const int* list, bool squared) const
{
    return Within(n, D, maskA, maskB, list, squared);
}

// Unlike WithinGrSqDissim, the contrast overloads take the meaning of D from the member
// squaredDistances, so that member must match the matrix passed in.
double RandomizationTestManova::GrContrastSS(int n, const double* const* D, const bool* const* masks,
                                             const bool* included, double* qwOut) const
{
    return Contrast(n, D, masks, included, qwOut, nullptr, squaredDistances);
}
double RandomizationTestManova::GrContrastSS(int n, const double* const* D, const bool* const* masks,
                                             const bool* included, double* qwOut, const int* list) const
{
    return Contrast(n, D, masks, included, qwOut, list, squaredDistances);
}
double RandomizationTestManova::GrContrastSS(int n, const float* const* D, const bool* const* masks,
                                             const bool* included, double* qwOut) const
{
    return Contrast(n, D, masks, included, qwOut, nullptr, squaredDistances);
}
double RandomizationTestManova::GrContrastSS(int n, const float* const* D, const bool* const* masks,
                                             const bool* included, double* qwOut, const int* list) const
{
    return Contrast(n, D, masks, included, qwOut, list, squaredDistances);
}

// Uses the list stored in the object; the overload below takes the list from its caller instead.
void RandomizationTestManova::GroupSqDissim(const manovaInput* input, int nGroups, const bool* const* masks,
                                            const bool* included, double* qb, double* qt) const
{
    GroupSqDissim(input, nGroups, masks, included, qb, qt, permutationList);
}

// Qb is found by subtraction, as Qt less the Qw of each group, so the masks should split the
// included positions without overlap: a position in no group would leave its share in Qb.
void RandomizationTestManova::GroupSqDissim(const manovaInput* input, int nGroups, const bool* const* masks,
                                            const bool* included, double* qb, double* qt, const int* list) const
{
    const int n = input->nUnits;
    const double* const* D = input->distances;
    // Passing included as both masks keeps every included position, which makes this Within the
    // total.
    const double total = Within(n, D, included, included, list, squaredDistances);
    *qt = total;
    double between = total;
    for (int g = 0; g < nGroups; g++) {
        HandleEventInfoWhere("GroupSqDissim");
        between -= Within(n, D, masks[g], included, list, squaredDistances);
    }
    *qb = between;
}

double RandomizationTestManova::SumOfSquaresStats(const manovaInput* input, double** Q, double* qOtherOut,
                                                  double* qWithinOut, const bool* const* const* masks,
                                                  const bool* included) const
{
    return SumOfSquaresStats(input, Q, qOtherOut, qWithinOut, masks, included, permutationList);
}

// Q needs nFactors + 2 rows and columns. Cell (i, i) takes the Qb of factor i, (i, k) above the
// diagonal an interaction, (nF, nF) the Qb of partition nF, and (nF + 1, nF + 1) Qt. Cells below
// the diagonal are not written.
double RandomizationTestManova::SumOfSquaresStats(const manovaInput* input, double** Q, double* qOtherOut,
                                                  double* qWithinOut, const bool* const* const* masks,
                                                  const bool* included, const int* list) const
{
    const int nF = nFactors;
    for (int i = 0; i < nF; i++) {
        HandleEventInfoWhere("Randomization");
        // Qt is written again by each of these calls with the same value, because it depends on
        // included and list but not on the partition.
        GroupSqDissim(input, groupCount[i], masks[i], included, &Q[i][i], &Q[nF + 1][nF + 1], list);
    }
    GroupSqDissim(input, groupCount[nF], masks[nF], included, &Q[nF][nF], &Q[nF + 1][nF + 1], list);
    // The interactions come after the diagonal because each one subtracts two finished main
    // effects. A pair partition with Qb = 10 and main effects of 4 and 3 leaves an interaction of
    // 3.
    for (int i = 0; i < nF; i++)
        for (int k = i + 1; k < nF; k++) {
            HandleEventInfoWhere("Randomization");
            // The partition's own Qt goes to a local variable, as the cell for it is already
            // filled.
            const int part = PairPartition(i, k);
            double qt;
            GroupSqDissim(input, groupCount[part], masks[part], included, &Q[i][k], &qt, list);
            Q[i][k] = Q[i][k] - Q[i][i] - Q[k][k];
        }
    *qWithinOut = CombineSums(Q, qOtherOut);
    return *qWithinOut;
}

// Works only on the cells of Q, so SumOfSquaresStats and PlannedSums share it and must both fill
// the same layout first. qOtherOut is written only with three factors; otherwise the caller's
// value stays.
double RandomizationTestManova::CombineSums(double** Q, double* qOtherOut) const
{
    const int nF = nFactors;
    // What partition 3 explains beyond the three main effects and three pair interactions is the
    // remaining term. It must be known before the block step below, which may add it to the
    // residual.
    if (nF == 3) {
        double effects = 0;
        for (int j = 0; j < 3; j++)
            for (int k = j; k < 3; k++) effects += Q[j][k];
        *qOtherOut = Q[3][3] - effects;
    }
    double within = Q[nF + 1][nF + 1] - Q[nF][nF];
    // In a block design the interactions of factor 0 with the other factors count as residual.
    // With Qt = 20, Q[nF][nF] = 14 and Q[0][1] = 2 for two factors, within grows from 6 to 8.
    if (blockDesign) {
        for (int k = 1; k < nF; k++) within += Q[0][k];
        if (nF == 3) within += *qOtherOut;
    }
    return within;
}

// Must run before PlannedSums, and again if masks, included units or distances change, since the
// plan stores position sets and Qt.
void RandomizationTestManova::BuildSumsPlan()
{
    const int n = nUnits;
    plan_ = SumsPlan();
    plan_.groupSet.resize(nPartitions);
    std::vector<int> positions;
    for (int part = 0; part < nPartitions; part++)
        for (int g = 0; g < groupCount[part]; g++) {
            positions.clear();
            for (int u = 0; u < n; u++)
                if (groupMasks[part][g][u] && includedUnits[u]) positions.push_back(u);
            // Positions are collected in ascending order, so equal groups give equal vectors and a
            // plain comparison finds them, even across partitions.
            const auto same = std::find(plan_.sets.begin(), plan_.sets.end(), positions);
            // For a new set, same is end() and the difference is the index the set is about to
            // get. It has to be taken before push_back, which can invalidate the iterator.
            plan_.groupSet[part].push_back(static_cast<int>(same - plan_.sets.begin()));
            if (same == plan_.sets.end()) plan_.sets.push_back(positions);
        }
    // Every unit is included and a list is a permutation of them, so Qt is the same for every
    // data set: it is summed once, in the order of the observed data set.
    std::vector<int> identity(n);
    // Lists hold 1-based unit numbers, hence u + 1.
    for (int u = 0; u < n; u++) identity[u] = u + 1;
    plan_.total = Within(n, input_->distances, includedUnits, includedUnits, identity.data(), squaredDistances);
}

// Gives the sums of SumOfSquaresStats for one list from the stored plan. The working vectors
// belong to the caller and plan_ is only read, so concurrent calls need separate units, setQw and
// outputs.
double RandomizationTestManova::PlannedSums(const int* list, double** Q, double* qOtherOut, double* qWithinOut,
                                            std::vector<int>& units, std::vector<double>& setQw) const
{
    const double* const* D = input_->distances;
    const bool squared = squaredDistances;
    setQw.resize(plan_.sets.size());
    for (size_t s = 0; s < plan_.sets.size(); s++) {
        const std::vector<int>& pos = plan_.sets[s];
        const int m = static_cast<int>(pos.size());
        units.resize(pos.size());
        // Translating the list once per set leaves the pair loops with direct 0-based indices.
        for (int j = 0; j < m; j++) units[j] = list[pos[j]] - 1;
        // D is symmetric, so row a holds at b the lower-triangle entry of the pair: the
        // pairs are read along rows, in the order of the positions.
        double sum = 0;
        for (int j = 0; j < m; j++) {
            const double* row = D[units[j]];
            if (squared)
                for (int k = j + 1; k < m; k++) sum += row[units[k]];
            else
                for (int k = j + 1; k < m; k++) sum += row[units[k]] * row[units[k]];
        }
        // An empty set gets 0, as in Within.
        setQw[s] = m > 0 ? sum / m : 0;
    }
    const int nF = nFactors;
    // Subtracts the groups in the same order as GroupSqDissim, but looks up each Qw, so a set
    // shared by several partitions is summed once.
    const auto between = [&](int part) {
        double qb = plan_.total;
        for (int set : plan_.groupSet[part]) qb -= setQw[set];
        return qb;
    };
    // Runs through nF inclusive, since partition nF fills its own diagonal cell; the interactions
    // below need the cells before it.
    for (int i = 0; i <= nF; i++) Q[i][i] = between(i);
    Q[nF + 1][nF + 1] = plan_.total;
    for (int i = 0; i < nF; i++)
        for (int k = i + 1; k < nF; k++) Q[i][k] = between(PairPartition(i, k)) - Q[i][i] - Q[k][k];
    *qWithinOut = CombineSums(Q, qOtherOut);
    return *qWithinOut;
}

// Overwrites the sums in place, so it must run once per data set, after CombineSums has used them.
// The Qt cell is left as a sum.
void RandomizationTestManova::DivideByWithin(double** Q, double* qOtherOut, double qw, bool observed) const
{
    // F = Qb/Qw without degrees of freedom (every divisor is 1). Whether the cells are divided
    // is decided by the observed Qw for the whole run.
    const int nF = nFactors;
    // qWithin is the observed value held by the object, while qw belongs to the data set being
    // scaled.
    const bool divide = qWithin > 0;
    const auto scale = [&](double& cell, int df) {
        cell /= df;
        if (divide) cell /= qw;
    };
    for (int i = 0; i < nF; i++)
        for (int k = i; k < nF; k++) scale(Q[i][k], degreesFreedom[i][k]);
    scale(Q[nF][nF], degreesFreedom[nF][nF]);
    if (nF == 3) {
        if (!observed) *qOtherOut /= dfOther;
        if (divide) *qOtherOut /= qw;
    }
}
