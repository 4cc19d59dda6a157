/*
 * Turns a matrix of pairwise distances into sums of squares, so that groups can be compared
 * without coordinates. The membership-based sums go through SSOf, and contrasts are differences of
 * its results. Manova feeds cell labels from Cells to BetweenGrSqDissim to split the total into
 * main effects, interactions and a residual. Residuals works on coordinates instead, and the last
 * routines take plain means of distances.
 */
#include "numeric/sums_of_squares.h"

#include "numeric/arrays.h"
#include "numeric/group_counting.h"
#include "numeric/matrix_algebra.h"
#include "numeric/ordination.h"
#include "numeric/work_arrays.h"

#include <cfloat>
#include <vector>

namespace {

inline double Sq(const double* const* D, int j, int k, bool squared)
{
    const double d = j < k ? D[j][k] : D[k][j];
    return squared ? d : d * d;
}

inline bool IsMember(int v) { return v == 1; }
inline bool IsMember(bool v) { return v; }
inline bool Selected(const int* select, int i) { return select == nullptr || select[i] == 1; }

// SS of the units for which in(unit) holds: the pairs are summed in row-major order.
template <class In>
double SSOf(int n, const double* const* D, bool squared, In in)
{
    // Each unordered pair is met once because k starts after j. Three members at distances 1, 2
    // and 2 sum to 1 + 4 + 4 = 9 and give 9 / 3 = 3. A single member has no pairs and gives 0.
    int m = 0;
    double sum = 0;
    for (int j = 0; j < n; j++) {
        if (!in(j)) continue;
        m++;
        for (int k = j + 1; k < n; k++)
            if (in(k)) sum += Sq(D, j, k, squared);
    }
    return m ? sum / m : 0;
}

template <class T>
double MembersSS(int n, const double* const* D, const T* members, bool squared)
{
    return SSOf(n, D, squared, [&](int i) { return IsMember(members[i]); });
}

// Contrast from its three membership vectors: SS(A) - within, within = SS(B) + SS(N).
template <class T>
double ContrastFromSets(int n, const double* const* D, const T* const* sets, bool squared,
                        double* within)
{
    // The vectors are taken as given: the result is a between-side sum of squares only if sets[0]
    // marks exactly the units of sets[1] and sets[2] together and those two do not overlap.
    const double w = MembersSS(n, D, sets[1], squared) + MembersSS(n, D, sets[2], squared);
    if (within) *within = w;
    return MembersSS(n, D, sets[0], squared) - w;
}

double ContrastFromCoefficients(int n, const double* const* D, const int* labels,
                                const int* coefficients, bool squared, double* within)
{
    // Labels must run from 1 to the length of coefficients, as each is used as an index. Only the
    // sign counts: coefficients 1, 1, -2 pool groups 1 and 2 against group 3, and the -2 carries
    // no extra weight.
    auto coef = [&](int i) { return coefficients[labels[i] - 1]; };
    const double w = SSOf(n, D, squared, [&](int i) { return coef(i) > 0; }) +
                     SSOf(n, D, squared, [&](int i) { return coef(i) < 0; });
    if (within) *within = w;
    return SSOf(n, D, squared, [&](int i) { return coef(i) != 0; }) - w;
}

template <class T>
void GroupsAndContrasts(int n, const double* const* D, bool squared, int nGroups,
                        const T* const* groups, const T* const* const* contrasts, double* Qb,
                        double* Qt, int nContrasts, double** Qc, bool doContrasts)
{
    *Qt = SumSqDissim(n, D, squared);
    // Groups are separate vectors here, so a unit in none of them adds to Qt without having
    // anything taken off, and its share stays in Qb.
    double qb = *Qt;
    for (int g = 0; g < nGroups; g++) qb -= MembersSS(n, D, groups[g], squared);
    *Qb = qb;
    if (!doContrasts) return;
    for (int i = 0; i < nContrasts; i++) {
        double within = 0;
        Qc[i][0] = ContrastFromSets(n, D, contrasts[i], squared, &within);
        Qc[i][2] = within;
    }
}

// Cell label of each unit (1-based index of the first unit sharing its levels on the given
// factors) and the number of cells.
int Cells(int n, const int* const* labels, const std::vector<int>& factors, std::vector<int>& cell)
{
    cell.assign(n, 0);
    int count = 0;
    for (int u = 0; u < n; u++) {
        // A labelled unit already belongs to an earlier cell, so an unlabelled one opens a new
        // cell. Levels (1,1), (1,2), (1,1), (2,1) give labels 1, 2, 1, 4 and a count of 3. The
        // labels may have gaps, so use them only to test equality.
        if (cell[u]) continue;
        count++;
        for (int v = u; v < n; v++) {
            bool same = true;
            for (int f : factors)
                if (labels[f][v] != labels[f][u]) {
                    same = false;
                    break;
                }
            if (same && !cell[v]) cell[v] = u + 1;
        }
    }
    return count;
}

} // namespace

double SumSqDissim(int n, const double* const* D, bool squared)
{
    return SSOf(n, D, squared, [](int) { return true; });
}

double WithinGrSqDissim(int n, const double* const* D, const int* members, bool squared)
{
    return MembersSS(n, D, members, squared);
}

double WithinGrSqDissim(int n, const double* const* D, const bool* members, bool squared)
{
    return MembersSS(n, D, members, squared);
}

double BetweenGrSqDissim(int n, const double* const* D, const int* labels, double* Qb, double* Qt,
                         const int* select, bool squared)
{
    // Work arrays kept per thread: the engine calls this once per permutation.
    thread_local std::vector<int> group;
    thread_local std::vector<int> count;
    thread_local std::vector<double> sum;
    // -1 marks a unit that is not selected or not yet grouped. Groups are numbered from 0 by first
    // appearance, so the labels may be any integers, gaps included.
    group.assign(n, -1);
    int nGroups = 0;
    for (int i = 0; i < n; i++) {
        if (!Selected(select, i) || group[i] >= 0) continue;
        for (int l = i; l < n; l++)
            if (Selected(select, l) && labels[l] == labels[i]) group[l] = nGroups;
        nGroups++;
    }
    count.assign(nGroups, 0);
    sum.assign(nGroups, 0.0);
    int m = 0;
    double total = 0;
    for (int j = 0; j < n; j++) {
        if (group[j] < 0) continue;
        m++;
        count[group[j]]++;
        for (int k = j + 1; k < n; k++) {
            if (group[k] < 0) continue;
            const double d = Sq(D, j, k, squared);
            total += d;
            if (group[k] == group[j]) sum[group[j]] += d;
        }
    }
    *Qt = m ? total / m : 0;
    double qb = *Qt;
    // Each group was opened by a selected unit, so count[g] is at least 1. Three units at
    // distances 1 (first two), 2 and 2 with labels 1, 1, 2 give Qt = 3, a within part of 1 / 2 and
    // Qb = 2.5.
    for (int g = 0; g < nGroups; g++) qb -= sum[g] / count[g];
    *Qb = qb;
    return qb;
}

double GrContrastSqDissim(int n, const double* const* D, const int* labels,
                          const int* coefficients, bool squared)
{
    return ContrastFromCoefficients(n, D, labels, coefficients, squared, nullptr);
}

double GrContrastSS(int n, const double* const* D, const int* labels, const int* coefficients,
                    bool squared, double* within)
{
    return ContrastFromCoefficients(n, D, labels, coefficients, squared, within);
}

double GrContrastSS(int n, const double* const* D, const int* const* sets, bool squared,
                    double* within)
{
    return ContrastFromSets(n, D, sets, squared, within);
}

double GrContrastSS(int n, const double* const* D, const bool* const* sets, bool squared,
                    double* within)
{
    return ContrastFromSets(n, D, sets, squared, within);
}

void BetweenGrSSPairwise(int n, const double* const* D, double** Q, const int* labels, int g,
                         bool squared)
{
    // The first pass stores the sum of squares of groups i and j pooled, which for i = j is the
    // group's own. The subtraction waits for the second loop because it needs the diagonal entries
    // of both groups in place.
    for (int i = 1; i <= g; i++)
        for (int j = i; j <= g; j++)
            Q[i - 1][j - 1] =
                SSOf(n, D, squared, [&](int u) { return labels[u] == i || labels[u] == j; });
    for (int i = 0; i < g; i++)
        for (int j = i + 1; j < g; j++) Q[i][j] = Q[i][j] - Q[i][i] - Q[j][j];
}

void GroupSqDissimWZ3(int n, const double* const* D, bool squared, int nGroups,
                      const int* const* groups, const int* const* const* contrasts, double* Qb,
                      double* Qt, int nContrasts, double** Qc, bool doContrasts)
{
    GroupsAndContrasts(n, D, squared, nGroups, groups, contrasts, Qb, Qt, nContrasts, Qc, doContrasts);
}

void GroupSqDissimWZ3(int n, const double* const* D, bool squared, int nGroups,
                      const bool* const* groups, const bool* const* const* contrasts, double* Qb,
                      double* Qt, int nContrasts, double** Qc, bool doContrasts)
{
    GroupsAndContrasts(n, D, squared, nGroups, groups, contrasts, Qb, Qt, nContrasts, Qc, doContrasts);
}

void Manova(int n, const double* const* D, int nFactors, const int* const* labels,
            const int* select, double* Qcells, double** Q, double* Qres, double* Qt,
            const int* nContrasts, const int* const* const* contrasts, double** Qc, bool squared,
            bool* saturated, bool* incomplete)
{
    // Work arrays kept per thread: the engine calls this once per permutation.
    thread_local WorkMatrix squares;
    thread_local std::vector<int> all, cell, pair(2), pairCell;
    // Squared distances: given, or formed from cross products.
    double** D2 = squares.zeroed(n, n);
    if (squared) {
        for (int i = 0; i < n; i++)
            for (int j = i + 1; j < n; j++) D2[i][j] = D2[j][i] = D[i][j];
    } else {
        ProdToSqDist(n, D, D2);
        UpperToLowerMatrix(n, D2);
    }

    // qb and qt are scratch for the calls below. The total depends on the selection and not on the
    // labels, so each call leaves the same qt and the last one can serve as Qt.
    double qb = 0, qt = 0;
    for (int i = 0; i < nFactors; i++) {
        Q[i][i] = BetweenGrSqDissim(n, D2, labels[i], &qb, &qt, select, true);
        const int nc = nContrasts ? nContrasts[i] : 0;
        for (int j = 0; j < nc; j++)
            Qc[i][j] = GrContrastSqDissim(n, D2, labels[i], contrasts[i][j], true);
    }

    all.resize(nFactors);
    for (int f = 0; f < nFactors; f++) all[f] = f;
    const int nCells = Cells(n, labels, all, cell);
    *saturated = nCells == n;
    // A double, so that the product of many level counts does not overflow an int. With 2 and 3
    // levels it is 6: 5 cells over 10 units are incomplete, while 5 cells over 5 units are
    // saturated instead.
    double combinations = 1;
    for (int f = 0; f < nFactors; f++) {
        int levels = 0;
        CountGroupsNew(n, labels[f], &levels, nullptr);
        combinations *= levels;
    }
    *incomplete = nCells < combinations && nCells < n;

    // The main effects on the diagonal must be filled before this loop, since each interaction is
    // the sum of squares between the cells of two factors minus both main effects.
    for (int j = 0; j < nFactors; j++)
        for (int k = j + 1; k < nFactors; k++) {
            pair[0] = j;
            pair[1] = k;
            Cells(n, labels, pair, pairCell);
            const double q = BetweenGrSqDissim(n, D2, pairCell.data(), &qb, &qt, select, true) -
                             Q[j][j] - Q[k][k];
            // A negative interaction cannot be estimated: marked with the largest double.
            Q[j][k] = q < 0 ? DBL_MAX : q;
        }

    *Qcells = BetweenGrSqDissim(n, D2, cell.data(), &qb, &qt, select, true);
    *Qt = qt;
    *Qres = qt - *Qcells;
}

void Residuals(int n, int p, int nFactors, const int* const* levels, const int* nLevels,
               const int* const* levelCodes, const double* const* X, double** R, int model,
               const int* factors)
{
    // Level index of every unit for every factor, and the mean of X at each level.
    std::vector<std::vector<int>> index(nFactors, std::vector<int>(n, -1));
    std::vector<std::vector<std::vector<double>>> mean(nFactors);
    for (int f = 0; f < nFactors; f++) {
        mean[f].assign(nLevels[f], std::vector<double>(p, 0.0));
        std::vector<int> count(nLevels[f], 0);
        for (int u = 0; u < n; u++) {
            // The first matching code wins. A unit whose level matches no code keeps index -1 and
            // is left out of the level means, though it still counts in the grand mean.
            for (int l = 0; l < nLevels[f]; l++)
                if (levels[f][u] == levelCodes[f][l]) {
                    index[f][u] = l;
                    break;
                }
            const int l = index[f][u];
            if (l < 0) continue;
            count[l]++;
            for (int v = 0; v < p; v++) mean[f][l][v] += X[u][v];
        }
        for (int l = 0; l < nLevels[f]; l++)
            if (count[l] > 0)
                for (int v = 0; v < p; v++) mean[f][l][v] /= count[l];
    }
    std::vector<double> grand(p, 0.0);
    for (int u = 0; u < n; u++)
        for (int v = 0; v < p; v++) grand[v] += X[u][v];
    for (int v = 0; v < p; v++) grand[v] /= n;

    // With another model value R is left unwritten.
    if (model < 1 || model > 3) return;
    // factors holds 1-based factor numbers, hence the - 1; a unit without a level for that factor
    // has 0 subtracted.
    auto levelMean = [&](int which, int u, int v) {
        const int f = factors[which] - 1;
        const int l = index[f][u];
        return l < 0 ? 0.0 : mean[f][l][v];
    };
    for (int u = 0; u < n; u++)
        for (int v = 0; v < p; v++) {
            // With two factors, a value of 10, level means 8 and 7 and a grand mean of 6 give 10 -
            // 8 - 7 + 6 = 1. With one factor the grand mean drops out.
            double r = X[u][v];
            for (int w = 0; w < model; w++) r -= levelMean(w, u, v);
            // An additive fit of k factors adds the grand mean back k - 1 times.
            r += (model - 1) * grand[v];
            R[u][v] = r;
        }
}

void CompareLambda(const double* a, const double* b, double* count)
{
    // A tie counts; a NaN on either side does not, as the comparison is then false.
    if (*a >= *b) *count += 1;
}

void CentroidDist(int n, const double* const* D, const int* labels, int g, double** out)
{
    // Every pair of units from the two groups, whatever their order in D.
    for (int i = 1; i <= g; i++)
        for (int k = i + 1; k <= g; k++) {
            double sum = 0;
            int count = 0;
            // l runs over group i and m over group k, so each cross pair is met once. Both groups
            // need a unit: with none in either, the mean is 0 / 0.
            for (int l = 0; l < n; l++) {
                if (labels[l] != i) continue;
                for (int m = 0; m < n; m++) {
                    if (labels[m] != k) continue;
                    sum += l < m ? D[l][m] : D[m][l];
                    count++;
                }
            }
            out[i - 1][k - 1] = sum / count;
        }
}

double AverageDissim(int n, const double* const* D, const int* labels, const int* select)
{
    double sum = 0;
    int count = 0;
    for (int i = 0; i < n; i++) {
        if (!Selected(select, i)) continue;
        for (int j = i + 1; j < n; j++)
            if (Selected(select, j) && labels[i] != labels[j]) {
                sum += D[i][j];
                count++;
            }
    }
    return sum / count;
}

double AverageResemblance(int n, const double* const* R)
{
    double sum = 0;
    int count = 0;
    for (int i = 0; i < n; i++)
        for (int j = i + 1; j < n; j++) {
            sum += R[i][j];
            count++;
        }
    return sum / count;
}

double NearNeighDist(int n, const double* const* D, const int* labels, const int* select)
{
    // Labels carried by at least one selected unit, in order of first appearance, so the search
    // below has a candidate neighbour in b.
    std::vector<int> distinct;
    for (int i = 0; i < n; i++) {
        if (!Selected(select, i)) continue;
        bool seen = false;
        for (int d : distinct) seen = seen || d == labels[i];
        if (!seen) distinct.push_back(labels[i]);
    }
    double sum = 0;
    int count = 0;
    // Both (a, b) and (b, a) are visited because nearest distances are not symmetric. If a has two
    // units lying 2 and 5 from the single unit of b, a gives 2 and 5, b gives 2, and the mean is 9
    // / 3 = 3.
    for (int a : distinct)
        for (int b : distinct) {
            if (a == b) continue;
            for (int u = 0; u < n; u++) {
                if (!Selected(select, u) || labels[u] != a) continue;
                double nearest = DBL_MAX;
                for (int v = 0; v < n; v++) {
                    if (!Selected(select, v) || labels[v] != b) continue;
                    const double d = u < v ? D[u][v] : D[v][u];
                    if (d < nearest) nearest = d;
                }
                sum += nearest;
                count++;
            }
        }
    return sum / count;
}
