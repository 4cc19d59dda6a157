/*
 * Builds hierarchical classifications by repeated fusion and turns the recorded fusions into
 * partitions or Newick text. Each clustering routine picks the best pair of groups, has Groups
 * write one clusterReport record, then updates its working data for the kept group. In the linkage
 * and sum-of-squares routines the matrix, sizes and member lists are compacted together, so one
 * index means the same group in each of them. The partition routines replay the records until the
 * wanted number of groups is reached and renumber the labels. Member numbers in the records are
 * 1-based, matrix indices 0-based.
 */
#include "numeric/clustering.h"

#include "numeric/arrays.h"
#include "numeric/eigen.h"
#include "numeric/matrix_algebra.h"
#include "numeric/standardization.h"
#include "numeric/statistics.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

// Entry (a, b) of a matrix kept in its upper triangle.
template <class T>
T& Upper(T** W, int a, int b)
{
    // Callers may give a and b in either order; the smaller index is used as the row.
    return a < b ? W[a][b] : W[b][a];
}

// Removes row and column k from the upper triangle of a g x g working matrix: the groups
// after k move up by one. Entries are moved in row-major order, so none is overwritten
// before it is read.
template <class T>
void RemoveFromUpper(int g, int k, T** W)
{
    // With g = 4 and k = 1, entry (0,1) takes the old (0,2) and entry (1,2) the old (2,3). The
    // last row and column keep stale values, so the caller must count one group less afterwards.
    for (int a = 0; a < g - 1; a++) {
        const int oa = a + (a >= k);
        for (int b = a + 1; b < g - 1; b++) {
            const int ob = b + (b >= k);
            W[a][b] = W[oa][ob];
        }
    }
}

template <class T>
void RemoveAt(int g, int k, T* v)
{
    for (int a = k; a < g - 1; a++) v[a] = v[a + 1];
}

// The current groups of an agglomeration: members (1-based) and the level at which each
// group was formed.
struct Groups {
    std::vector<std::vector<int>> members;
    // Single objects start at level 0, so the branch of an object that has not yet been joined
    // equals the level of its first fusion.
    std::vector<double> level;
    explicit Groups(int n) : members(n), level(n, 0.0)
    {
        for (int i = 0; i < n; i++) members[i] = {i + 1};
    }
    // Writes the fusion of groups j < k into rec (level and criterion are the caller's) and
    // joins k into j.
    void Record(int j, int k, int node, double newLevel, clusterReport& rec)
    {
        // a and b refer to the live lists, so everything taken from them must be in rec before the
        // insert and erase below change those lists. rec.members needs room for both groups.
        const std::vector<int>& a = members[j];
        const std::vector<int>& b = members[k];
        rec.node = node;
        rec.nMembers = static_cast<int>(a.size() + b.size());
        std::copy(a.begin(), a.end(), rec.members);
        std::copy(b.begin(), b.end(), rec.members + a.size());
        // The member lists are simply concatenated, so this value is what later lets NewickFormat
        // find where the first group ends.
        rec.lastOfFirst = a.back();
        // Both branches use the old levels; level[j] is overwritten a few lines further down.
        rec.branch1 = newLevel - level[j];
        rec.branch2 = newLevel - level[k];
        members[j].insert(members[j].end(), b.begin(), b.end());
        level[j] = newLevel;
        // j < k, so erasing position k leaves the joined group at position j and moves later
        // groups down by one, just as the matrix compaction does.
        members.erase(members.begin() + k);
        level.erase(level.begin() + k);
    }
};

// Sum of squared dissimilarities between the members of two groups (each pair once).
double CrossSum(const std::vector<int>& a, const std::vector<int>& b, const double* const* sq)
{
    // Members are 1-based, and the squared matrix is filled only above its diagonal, hence the
    // shift by one and the smaller member as row.
    double s = 0;
    for (int x : a)
        for (int y : b) s += x < y ? sq[x - 1][y - 1] : sq[y - 1][x - 1];
    return s;
}

// Ward's agglomeration shared by the free and the restrained forms; adjacency may be null.
void SumSqAgglomerate(int n, const double* const* D, const int* const* adjacency,
                      clusterReport* rep, bool squared)
{
    if (n < 2) return;
    // Squared dissimilarities: one copy stays as given, the other is the working matrix.
    double** sq = newMatrix<double>(n, n);
    // W is rewritten at each fusion into distances between group centroids, while sq must keep the
    // distances between objects because CrossSum reads them at every step.
    double** W = newMatrix<double>(n, n);
    for (int i = 0; i < n; i++)
        for (int j = i + 1; j < n; j++) {
            const double d = D[i][j];
            sq[i][j] = W[i][j] = squared ? d : d * d;
        }
    int** A = nullptr;
    if (adjacency) {
        // Works on a copy because TopologyFusion overwrites and shrinks the matrix; the caller's
        // adjacency stays as given.
        A = newMatrix<int>(n, n);
        for (int i = 0; i < n; i++)
            for (int j = i + 1; j < n; j++) A[i][j] = adjacency[i][j];
    }
    std::vector<int> sizes(n, 1);
    std::vector<double> within(n, 0.0);  // sum of squared dissimilarities inside each group
    Groups groups(n);
    int g = n;
    for (int s = 0; s < n - 1; s++, g--) {
        // The first admissible pair, replaced only by a strictly smaller criterion.
        int bj = -1, bk = -1;
        double best = 0;
        for (int j = 0; j < g; j++)
            for (int k = j + 1; k < g; k++) {
                if (A && A[j][k] == 0) continue;
                // This is the increase in the within-group sum of squares that the fusion would
                // cause. Two single objects at distance 4 have W = 16, giving 1 * 1 * 16 / 2 = 8.
                // One size is converted to double first so that the product of sizes cannot
                // overflow an int.
                const double c = sizes[j] * static_cast<double>(sizes[k]) * W[j][k] / (sizes[j] + sizes[k]);
                if (bj < 0 || c < best) {
                    bj = j;
                    bk = k;
                    best = c;
                }
            }
        if (bj < 0) {
            // Happens only with an adjacency matrix, when the remaining groups are not connected.
            // Only nMembers is set in the leftover records, so readers must test it before using
            // their other fields.
            for (int r = s; r < n - 1; r++) rep[r].nMembers = 0;
            break;
        }
        const int m = sizes[bj] + sizes[bk];
        // Pairs inside the new group are those inside each old group plus those across the two.
        // Dividing their squared dissimilarities by the group size gives its sum of squares: two
        // objects at distance 4 give 16 / 2 = 8.
        const double sum = within[bj] + within[bk] + CrossSum(groups.members[bj], groups.members[bk], sq);
        const double level = sum / m;
        clusterReport& rec = rep[s];
        rec.level = level;
        rec.criterion = best;
        // Branch lengths are measured from each joined group's own sum of squares.
        groups.level[bj] = within[bj] / sizes[bj];
        groups.level[bk] = within[bk] / sizes[bk];
        groups.Record(bj, bk, n + 1 + s, level, rec);
        within[bj] = sum;
        RemoveAt(g, bk, within.data());
        // Must run before FusionMatrix, which needs the old sizes and then merges and compacts
        // them itself. TopologyFusion leaves sizes alone; adding or removing a size here as well
        // would count the fusion twice.
        if (A) TopologyFusion(g, sizes.data(), bj, bk, A);
        FusionMatrix(g, sizes.data(), bj, bk, W, true);
    }
    if (A) free2D(A, n);
    free2D(W, n);
    free2D(sq, n);
}

// State of a partition being formed by applying fusion records in a given order.
struct Applied {
    int groups;     // number of groups reached
    int next;       // position (in the order) of the next record with members
    double level;   // level of the last record applied, 0 when none
};

Applied ApplyFusions(int n, int g, int* labels, const std::vector<const clusterReport*>& order)
{
    // Each object starts as its own group, labelled with its number. A fusion gives all its
    // members the number of the first one, so labels are object numbers with gaps until
    // RenamePartitionLabels closes them.
    for (int i = 0; i < n; i++) labels[i] = i + 1;
    Applied a{n, -1, 0.0};
    // A g outside 1 .. n sets no stopping point, so every filled record is applied.
    const bool bounded = g >= 1 && g <= n;
    size_t r = 0;
    for (; r < order.size(); r++) {
        const clusterReport* rec = order[r];
        if (rec->nMembers <= 0) continue;
        // Tested after empty records are skipped and before the fusion is applied, so r stops on
        // the first filled record that was not used. With n = 5 and g = 3, two fusions are applied
        // and r is at the third.
        if (bounded && a.groups <= g) break;
        for (int m = 0; m < rec->nMembers; m++) labels[rec->members[m] - 1] = rec->members[0];
        a.groups--;
        a.level = rec->level;
    }
    // Continues from where the first loop stopped; next stays -1 when no filled record is left.
    for (; r < order.size(); r++)
        if (order[r]->nMembers > 0) {
            a.next = static_cast<int>(r);
            break;
        }
    return a;
}

std::vector<const clusterReport*> FusionOrder(int n, const clusterReport* rep, int method)
{
    // Sorts pointers, so the caller's records keep their order. Sum-of-squares clustering picks
    // the smallest increase, not the smallest resulting level, so a later fusion of two tight
    // groups can have a lower level than an earlier one.
    std::vector<const clusterReport*> order;
    for (int r = 0; r < n - 1; r++) order.push_back(rep + r);
    // Sum-of-squares levels need not grow with the fusion order: an exchange sort by level.
    if (method == 3)
        for (size_t i = 0; i < order.size(); i++)
            for (size_t j = i + 1; j < order.size(); j++)
                if (order[j]->level < order[i]->level) std::swap(order[i], order[j]);
    return order;
}

std::string Length(double v)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, ":%g", v);
    return buf;
}

} // namespace

void LinkageFusion(int g, int* sizes, int j, int k, double** R, bool dissim, int method)
{
    // The sizes weight only method 4 and must be read before they are merged below. With sizes 2
    // and 1 and resemblances 3 and 6, method 4 gives (2 * 3 + 1 * 6) / 3 = 4, while method 5
    // ignores the sizes and gives 4.5.
    const double nj = sizes[j], nk = sizes[k];
    for (int h = 0; h < g; h++) {
        if (h == j || h == k) continue;
        const double rj = Upper(R, h, j), rk = Upper(R, h, k);
        double v = rj;
        // Single linkage keeps the closest resemblance and complete linkage the farthest. Closest
        // means smaller for dissimilarities but larger for similarities, so the two methods swap
        // rules with dissim.
        const bool takeSmaller = (method == 1 && dissim) || (method == 2 && !dissim);
        const bool takeLarger = (method == 1 && !dissim) || (method == 2 && dissim);
        if (takeSmaller)
            v = rk < rj ? rk : rj;
        else if (takeLarger)
            v = rk > rj ? rk : rj;
        else if (method == 4)
            v = (nj * rj + nk * rk) / (nj + nk);
        else if (method == 5)
            v = (rj + rk) / 2;
        Upper(R, h, j) = v;
    }
    // Row and column k may go only after the loop above has read them for every other group.
    RemoveFromUpper(g, k, R);
    sizes[j] += sizes[k];
    RemoveAt(g, k, sizes);
}

void LinkageCluster(int n, double** R, clusterReport* rep, bool dissim, bool sqrtLevel,
                    int method, bool copy)
{
    if (n < 2) return;
    double** W = R;
    if (copy) {
        W = newMatrix<double>(n, n);
        for (int i = 0; i < n; i++)
            for (int j = i + 1; j < n; j++) W[i][j] = R[i][j];
    }
    // With copy false, the roots are written into the caller's R. Clearing sqrtLevel afterwards
    // keeps the levels from being rooted a second time.
    if (dissim && (method == 4 || method == 5) && sqrtLevel) {
        // Averages of square-rooted dissimilarities: root once, then report levels as they are.
        for (int i = 0; i < n; i++)
            for (int j = i + 1; j < n; j++) W[i][j] = std::sqrt(W[i][j]);
        sqrtLevel = false;
    }
    std::vector<int> sizes(n, 1);
    Groups groups(n);
    int g = n;
    for (int s = 0; s < n - 1; s++, g--) {
        // At least two groups remain at every step, so pair (0, 1) is a valid start. On ties the
        // pair met first in row order is kept, because the comparison is strict.
        int bi = 0, bj = 1;
        double best = W[0][1];
        for (int i = 0; i < g; i++)
            for (int j = i + 1; j < g; j++) {
                const double v = W[i][j];
                if (dissim ? v < best : v > best) {
                    best = v;
                    bi = i;
                    bj = j;
                }
            }
        // For single and complete linkage the root can wait until here: it does not change the
        // order of non-negative values, so the same pairs are joined. A smallest dissimilarity of
        // 9 is reported as 3.
        const double level = (dissim && sqrtLevel) ? std::sqrt(best) : best;
        rep[s].level = level;
        // Record and LinkageFusion both drop index bj, which keeps the member lists in step with W
        // and sizes. The criterion field is not written by this method.
        groups.Record(bi, bj, n + 1 + s, level, rep[s]);
        LinkageFusion(g, sizes.data(), bi, bj, W, dissim, method);
    }
    if (copy) free2D(W, n);
}

void FusionMatrix(int g, int* sizes, int j, int k, double** D, bool dissim)
{
    const double nj = sizes[j], nk = sizes[k], m = nj + nk;
    const double djk = Upper(D, j, k);
    // The term that turns the weighted mean of squared distances into the squared distance to the
    // joint centroid. Points at 0 and 2 joined, seen from 4: (16 + 4) / 2 - 4 / 4 = 9, the square
    // of the distance 3 to their centroid at 1. For similarities, 1 - djk takes the place of the
    // distance and the sign is reversed.
    const double last = dissim ? -nj * nk * djk / (m * m) : nj * nk * (1 - djk) / (m * m);
    for (int h = 0; h < g; h++) {
        if (h == j || h == k) continue;
        Upper(D, h, j) = (nj * Upper(D, h, j) + nk * Upper(D, h, k)) / m + last;
    }
    RemoveFromUpper(g, k, D);
    sizes[j] += sizes[k];
    RemoveAt(g, k, sizes);
}

void SumSqCluster(int n, const double* const* D, clusterReport* rep, bool squared)
{
    SumSqAgglomerate(n, D, nullptr, rep, squared);
}

void SumSqClusterRestrained(int n, const double* const* D, const int* const* adjacency,
                            clusterReport* rep, bool squared)
{
    SumSqAgglomerate(n, D, adjacency, rep, squared);
}

void TopologyFusion(int g, int* /*sizes*/, int j, int k, int** adjacency)
{
    // A group adjacent to either of the joined groups thus becomes adjacent to the new one.
    for (int h = 0; h < g; h++) {
        if (h == j || h == k) continue;
        int& a = Upper(adjacency, h, j);
        const int b = Upper(adjacency, h, k);
        if (b > a) a = b;
    }
    RemoveFromUpper(g, k, adjacency);
}

void HierFactorialEigen(int m, const double* x, const double* y, double* l1, double* l2,
                        double* e1, double* e2)
{
    double a[2][2], v[2][2], lambda[2];
    a[0][0] = CrossProduct2VecMV(m, x, x);
    a[0][1] = a[1][0] = CrossProduct2VecMV(m, x, y);
    a[1][1] = CrossProduct2VecMV(m, y, y);
    const double* A[2] = {a[0], a[1]};
    double* V[2] = {v[0], v[1]};
    EigenHouseholderQL_GSL_D(2, A, V, lambda);
    if (l1) *l1 = lambda[0];
    *l2 = lambda[1];
    for (int c = 0; c < 2; c++) {
        // Eigenvectors are taken from the rows of v, the first row belonging to lambda[0]. Unlike
        // the other results, l2 is written without a null test, so the caller must always supply
        // it.
        if (e1) e1[c] = v[0][c];
        if (e2) e2[c] = v[1][c];
    }
}

void HierFactorialClustering(int n, int m, const double* const* X, clusterReport* rep)
{
    if (n < 2) return;
    double** W = newMatrix<double>(n, m);
    // Centring writes to W and the scaling then works in place there, so X is left unchanged.
    CenterRowsMV(n, m, X, W);
    NormalizeRowsMV(n, m, W, W);
    // Eigen results of every pair of active rows (upper triangle).
    double** L1 = newMatrix<double>(n, n);
    double** L2 = newMatrix<double>(n, n);
    double*** E1 = newArray3D<double>(n, n, 2);
    double*** E2 = newArray3D<double>(n, n, 2);
    // Results are stored at [i][j] and the search reads only the upper triangle, so callers must
    // pass i < j.
    auto pair = [&](int i, int j) { HierFactorialEigen(m, W[i], W[j], &L1[i][j], &L2[i][j], E1[i][j], E2[i][j]); };
    for (int i = 0; i < n; i++)
        for (int j = i + 1; j < n; j++) pair(i, j);
    // Rows of W and the eigen tables are never compacted here: a joined row is only marked
    // inactive. Groups does compact its lists, so slot has to translate between the two
    // numberings.
    std::vector<char> active(n, 1);
    Groups groups(n);                // compacted over the active rows, in index order
    std::vector<int> slot(n);        // position of each active row among the groups
    std::vector<double> first(m), second(m);
    for (int s = 0; s < n - 1; s++) {
        int bi = -1, bj = -1;
        for (int i = 0; i < n; i++) {
            if (!active[i]) continue;
            for (int j = i + 1; j < n; j++)
                if (active[j] && (bi < 0 || L2[i][j] < L2[bi][bj])) {
                    bi = i;
                    bj = j;
                }
        }
        // Recomputed at each step because every fusion shifts the groups. With rows 0, 2 and 3
        // active, their slots are 0, 1 and 2.
        int pos = 0;
        for (int i = 0; i < n; i++)
            if (active[i]) slot[i] = pos++;
        clusterReport& rec = rep[s];
        rec.level = L2[bi][bj];
        rec.criterion = L1[bi][bj];
        // These point into the eigen tables, whose entries for row bi are recomputed at the end of
        // the step, so the record must be filled before that.
        const double* e1 = E1[bi][bj];
        const double* e2 = E2[bi][bj];
        for (int k = 0; k < m; k++) {
            const double x = W[bi][k], y = W[bj][k];
            // A position missing in either row scores 0 on both components. That 0 is stored in
            // the merged row and counts as an ordinary value in later cross products.
            const bool missing = x == missingValue || y == missingValue;
            first[k] = missing ? 0 : e1[0] * x + e1[1] * y;
            second[k] = missing ? 0 : e2[0] * x + e2[1] * y;
        }
        // Record also writes node and the branch lengths, here from placeholder arguments, so the
        // caller's values are saved and put back. What is wanted from it is the member list, its
        // size, lastOfFirst and the joining of the groups.
        const int node = rec.node;
        const double b1 = rec.branch1, b2 = rec.branch2;
        groups.Record(slot[bi], slot[bj], 0, 0, rec);
        rec.node = node;  // not part of a factorial record
        rec.branch1 = b1;
        rec.branch2 = b2;
        for (int c = 0; c < 2; c++) {
            if (rec.firstAxis) rec.firstAxis[c] = e1[c];
            if (rec.secondAxis) rec.secondAxis[c] = e2[c];
        }
        for (int k = 0; k < m; k++) {
            if (rec.firstScores) rec.firstScores[k] = first[k];
            if (rec.secondScores) rec.secondScores[k] = second[k];
            // The first-component scores stand for the whole new group from now on, in the row of
            // its first part.
            W[bi][k] = first[k];
        }
        active[bj] = 0;
        // Only row bi has changed, so only its pairs need new eigenvalues; the argument order
        // keeps the smaller row first.
        for (int h = 0; h < n; h++) {
            if (!active[h] || h == bi) continue;
            if (h < bi)
                pair(h, bi);
            else
                pair(bi, h);
        }
    }
    free3D(E2, n, n);
    free3D(E1, n, n);
    free2D(L2, n);
    free2D(L1, n);
    free2D(W, n);
}

int RenamePartitionLabels(int n, int g, int* labels)
{
    // Labels 4, 2, 7 with g = 3 become 3, 1, 6, then 2, 1, 5, and finally 2, 1, 3.
    for (int v = 1; v <= g; v++) {
        // The smallest label at or above v; the gap below it is closed in one step.
        int w = INT_MAX;
        bool any = false;
        for (int i = 0; i < n; i++)
            if (labels[i] >= v && labels[i] <= w) {
                w = labels[i];
                any = true;
            }
        if (!any) break;
        if (w > v) {
            const int shift = w - v;
            // When w > v no label equals v, so every label above v is at least w and none falls
            // below v by the shift.
            for (int i = 0; i < n; i++)
                if (labels[i] > v) labels[i] -= shift;
        }
    }
    return g;
}

int GetClusterPartition(int n, int g, int* labels, const clusterReport* rep)
{
    const Applied a = ApplyFusions(n, g, labels, FusionOrder(n, rep, 0));
    // Uses the number of groups reached, not g: unfilled records can end the replay with more
    // groups than asked for.
    RenamePartitionLabels(n, a.groups, labels);
    return a.groups;
}

int GetClusterPartitionNew(int n, int g, int* labels, const clusterReport* rep, int method)
{
    const Applied a = ApplyFusions(n, g, labels, FusionOrder(n, rep, method));
    RenamePartitionLabels(n, a.groups, labels);
    return a.groups;
}

int GetClusterPartitionLevel(int n, int g, int* labels, double* level, const clusterReport* rep,
                             int method)
{
    const Applied a = ApplyFusions(n, g, labels, FusionOrder(n, rep, method));
    RenamePartitionLabels(n, a.groups, labels);
    *level = a.level;
    return a.groups;
}

int GetClusterPartitionWhich(int n, int g, int* labels, int* which, const clusterReport* rep)
{
    // The order is kept in a variable because a.next is a position in it.
    const std::vector<const clusterReport*> order = FusionOrder(n, rep, 0);
    const Applied a = ApplyFusions(n, g, labels, order);
    if (a.next >= 0) {
        // Copied before any renumbering, since the next fusion is applied in terms of object
        // numbers. Groups {1}, {2, 4}, {3} are labelled 1, 2, 3, 2; joining {1} and {3} gives 1,
        // 2, 1, 2. Object 3 is the first to differ, so which receives 1 and 3. With no fusion
        // left, which is not written.
        std::vector<int> coarser(labels, labels + n);
        const clusterReport* rec = order[a.next];
        for (int m = 0; m < rec->nMembers; m++) coarser[rec->members[m] - 1] = rec->members[0];
        RenamePartitionLabels(n, a.groups - 1, coarser.data());
        RenamePartitionLabels(n, a.groups, labels);
        for (int i = 0; i < n; i++)
            if (coarser[i] != labels[i]) {
                which[0] = coarser[i];
                which[1] = labels[i];
                break;
            }
    } else {
        RenamePartitionLabels(n, a.groups, labels);
    }
    return a.groups;
}

void TrimRese(int n, int g, const int* labels, const double* const* R, double** Rg)
{
    // A group that no label mentions keeps index 0 and so is represented by the first object.
    std::vector<int> first(g, 0);
    for (int j = 0; j < g; j++)
        for (int i = 0; i < n; i++)
            if (labels[i] == j + 1) {
                first[j] = i;
                break;
            }
    for (int j = 0; j < g; j++)
        for (int k = j; k < g; k++) Rg[j][k] = R[first[j]][first[k]];
}

void NewickFormat(int n, const clusterReport* rep, int, const char* const* names, bool,
                  std::string& text, bool withLengths)
{
    if (n < 2) return;
    std::vector<std::string> node(n - 1);
    int root = -1;
    // Records must be in the order of fusion, because a group's text is taken from an earlier
    // entry of node.
    for (int s = 0; s < n - 1; s++) {
        const clusterReport& r = rep[s];
        if (r.nMembers <= 0) continue;
        const int* begin = r.members;
        const int* end = r.members + r.nMembers;
        const int* split = std::find(begin, end, r.lastOfFirst);
        // Members 1, 3, 2 with lastOfFirst 3 split into (1, 3) and (2). If the value is not among
        // the members, the first member alone forms the first branch.
        split = split == end ? begin + 1 : split + 1;
        auto child = [&](const int* b, const int* e, double length) {
            std::string t;
            if (e - b == 1) {
                t = names[*b - 1];
            } else {
                // A joined group's members appear in the new record in the same order as in its
                // own, so an exact match of the lists finds the fusion that formed it.
                for (int u = 0; u < s; u++)
                    if (rep[u].nMembers == e - b && std::equal(b, e, rep[u].members)) {
                        t = node[u];
                        break;
                    }
            }
            if (withLengths) t += Length(length);
            return t;
        };
        node[s] = "(" + child(begin, split, r.branch1) + "," + child(split, end, r.branch2) + ")";
        root = s;
    }
    if (root >= 0) text += node[root];
}

std::unique_ptr<TreeNode> NewNode(int id)
{
    // The pointer owns this one node only; the links are raw pointers, so destroying a node does
    // not free those it links to.
    return std::make_unique<TreeNode>(TreeNode{id, nullptr, nullptr, nullptr});
}
