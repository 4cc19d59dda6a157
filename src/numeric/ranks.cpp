#include "numeric/ranks.h"
#include "numeric/missing_value.h"
#include "numeric/nr_kernels.h"
#include "numeric/work_arrays.h"

#include <cfloat>
#include <cmath>
#include <vector>

namespace {

// Work vectors of the rank routines, which the permutation tests call in every iteration:
// per thread, and grown once. Each routine uses its own members, as some call others.
struct RankScratch {
    std::vector<double> sorted, place;  // SortWithPlaces
    std::vector<double> values;         // RankVectorAdjMV, RankReseAdj
    std::vector<int> where;             // RankVectorAdjMV
    std::vector<double> ranks;          // RankReseAdj
    std::vector<int> counts;            // RankVectorDAdj
};

// key(x[i]) and the 1-based place i + 1 put into the 1-based work vectors sorted and place,
// then sorted together (ascending, ties as the quicksort leaves them). n > 0.
template <class Key>
RankScratch& SortWithPlaces(int n, const double* x, Key key)
{
    RankScratch& s = perThread<RankScratch>();
    s.sorted.resize(n + 1);
    s.place.resize(n + 1);
    for (int i = 0; i < n; i++) {
        s.sorted[i + 1] = key(x[i]);
        s.place[i + 1] = i + 1;
    }
    sort2(n, s.sorted.data(), s.place.data());
    return s;
}

double Same(double v) { return v; }

// Adjusted ranks of values[0..k-1], written to out[where[t]] for each t (out[t] when where is
// null): the values are sorted with their places, replaced by their tie-averaged ranks, and
// each rank is sent back to its place.
void RankInto(int k, const double* values, const int* where, double* out)
{
    if (k <= 0) return;
    RankScratch& s = SortWithPlaces(k, values, Same);
    double ties = 0;
    crank(k, s.sorted.data(), &ties);
    for (int t = 1; t <= k; t++) {
        const int from = int(s.place[t]) - 1;
        out[where ? where[from] : from] = s.sorted[t];
    }
}

// The 1-based positions of x in ascending order of key(x), as the quicksort leaves ties.
template <class Key>
void OrderBy(int n, const double* x, double* out, Key key)
{
    if (n <= 0) return;
    const RankScratch& s = SortWithPlaces(n, x, key);
    for (int i = 0; i < n; i++) out[i] = s.place[i + 1];
}

} // namespace

int RankVectorAdj(int n, const double* x, double* ranks)
{
    RankInto(n, x, nullptr, ranks);
    return 1;
}

int RankRowsAdj(int rows, int cols, const double* const* A, double** R)
{
    for (int i = 0; i < rows; i++) RankInto(cols, A[i], nullptr, R[i]);
    return 1;
}

int RankVectorAdjMV(int n, const double* x, double* ranks)
{
    RankScratch& s = perThread<RankScratch>();
    s.values.clear();
    s.where.clear();
    for (int i = 0; i < n; i++)
        if (x[i] != missingValue) {
            s.values.push_back(x[i]);
            s.where.push_back(i);
        }
    for (int i = 0; i < n; i++)
        if (x[i] == missingValue) ranks[i] = missingValue;
    RankInto(int(s.values.size()), s.values.data(), s.where.data(), ranks);
    return 1;
}

int RankVectorDAdj(int n, const double* x, double* ranks)
{
    // The number of entries less than or equal to an entry is the highest rank of its tie
    // group; a group of t entries sharing the highest rank r spans the ranks r − t + 1 … r.
    std::vector<int>& atMost = perThread<RankScratch>().counts;
    atMost.resize(n > 0 ? n : 0);
    for (int i = 0; i < n; i++) {
        int c = 0;
        for (int j = 0; j < n; j++)
            if (x[j] <= x[i]) c++;
        atMost[i] = c;
    }
    for (int r = 1; r <= n; r++) {
        int t = 0;
        for (int i = 0; i < n; i++)
            if (atMost[i] == r) t++;
        if (t == 0) continue;
        const double rank = t == 1 ? r : (2.0 * r - t + 1) / 2;
        for (int i = 0; i < n; i++)
            if (atMost[i] == r) ranks[i] = rank;
    }
    return 1;
}

int RankRowsDAdj(int rows, int cols, const double* const* A, double** R)
{
    for (int i = 0; i < rows; i++) RankVectorDAdj(cols, A[i], R[i]);
    return 1;
}

int RankReseAdj(int n, const double* const* D, double** R)
{
    const int m = n > 1 ? n * (n - 1) / 2 : 0;
    RankScratch& s = perThread<RankScratch>();
    std::vector<double>& upper = s.values;
    std::vector<double>& ranks = s.ranks;
    upper.resize(m);
    ranks.resize(m);
    int t = 0;
    for (int i = 0; i < n; i++)
        for (int j = i + 1; j < n; j++) upper[t++] = D[i][j];
    RankVectorAdj(m, upper.data(), ranks.data());
    t = 0;
    for (int i = 0; i < n; i++)
        for (int j = i + 1; j < n; j++) R[i][j] = ranks[t++];
    return 1;
}

int RankVector(int n, const double* x, double* out)
{
    OrderBy(n, x, out, Same);
    return 1;
}

int RankVectorAbs(int n, const double* x, double* out)
{
    OrderBy(n, x, out, [](double v) { return std::fabs(v); });
    return 1;
}

int IndexVector(int n, const int* v, int* order)
{
    if (n <= 0) return 1;
    std::vector<int> w(n + 1), indx(n + 1);
    for (int i = 0; i < n; i++) w[i + 1] = v[i];
    indexx(n, w.data(), indx.data());
    for (int i = 0; i < n; i++) order[i] = indx[i + 1];
    return 1;
}

double MatrixPercentile(int rows, int cols, const double* const* A, double fraction)
{
    const int total = rows * cols;
    std::vector<double> values(total > 0 ? total : 0), ranks(values.size());
    int t = 0, k = 0;
    for (int i = 0; i < rows; i++)
        for (int j = 0; j < cols; j++) {
            values[t++] = A[i][j];
            if (A[i][j] != missingValue) k++;
        }
    RankVectorAdjMV(total, values.data(), ranks.data());
    // Ranks are taken among the k values that are not missing, so they are divided by k.
    bool found = false;
    double smallest = FLT_MAX; // 3.4028234663852886e38
    for (int i = 0; i < total; i++)
        if (ranks[i] != missingValue && ranks[i] / k > fraction && (!found || values[i] < smallest)) {
            smallest = values[i];
            found = true;
        }
    return smallest;
}
