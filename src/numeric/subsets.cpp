#include "numeric/subsets.h"

#include <algorithm>
#include <climits>
#include <vector>

namespace {

// State of one incremental enumeration of the k-subsets of N items.
struct Enumeration {
    bool active = false;
    int N = 0;
    int k = 0;
    int64_t counter = 0;        // subsets handed out since the start
    int64_t nPermutations = 0;  // C(N, k)
    std::vector<int> list;  // current subset: 0-based item indexes in the first k entries, ascending
    std::vector<int> isIn;  // 1 for the items of the current subset (PermuteArray only)
};

Enumeration labelState;
Enumeration binaryState;

// Moves the list to the next k-subset in lexicographic order; leaves it as it is after the last.
void advance(Enumeration& e)
{
    const int N = e.N, k = e.k;
    int* list = e.list.data();
    int i = k - 1;
    while (i >= 0 && list[i] >= N - k + i) i--;
    if (i < 0) return;
    list[i]++;
    for (int j = i + 1; j < k; j++) list[j] = list[j - 1] + 1;
}

// Shared driver of the two enumerators: start or advance, write the subset, count it and
// release the state after the last subset.
template <class Writer>
int64_t enumerate(Enumeration& e, int N, int k, int* out, bool init, Writer write)
{
    if (init) {
        e.active = false;
        if (N < 0 || k < 0 || k > N) return 0;
        const int64_t c = BinomialCoefficient(N, k);
        if (c == INT64_MAX) return 0;  // saturated: the true count does not fit
        e.N = N;
        e.k = k;
        e.counter = 0;
        e.nPermutations = c;
        e.list.resize(N);
        for (int i = 0; i < N; i++) e.list[i] = i;
        e.isIn.assign(N, 0);
        e.active = true;
    } else {
        // A call that does not belong to the enumeration under way writes nothing.
        if (!e.active || N != e.N || k != e.k) return 0;
        advance(e);
    }
    write(e, out);
    const int64_t number = ++e.counter;
    if (number >= e.nPermutations) {
        e.active = false;
        std::vector<int>().swap(e.list);
        std::vector<int>().swap(e.isIn);
    }
    return number;
}

// Recursive worker of AllCombinations: every subset of k items drawn from start .. n-1 that
// completes the depth items already marked becomes the next row of M.
void Combi(int** M, int& row, int rows, int k, int start, int depth, std::vector<char>& marks, int n)
{
    if (depth == k) {
        if (row < rows)
            for (int j = 0; j < n; j++)
                if (marks[j]) M[row][j] = 1;
        row++;
        return;
    }
    for (int item = start; item <= n - (k - depth); item++) {
        marks[item] = 1;
        Combi(M, row, rows, k, item + 1, depth + 1, marks, n);
        marks[item] = 0;
    }
}

int64_t saturatedSum(int64_t a, int64_t b)
{
    return a > INT64_MAX - b ? INT64_MAX : a + b;
}

}  // namespace

int64_t BinomialCoefficient(int n, int k)
{
    if (n < 0 || k < 0 || k > n) return 0;
    k = std::min(k, n - k);
    // c runs through C(n - k + i, i) for i = 1 .. k; each step divides exactly.
    unsigned __int128 c = 1;
    for (int i = 1; i <= k; i++) {
        c = c * static_cast<unsigned>(n - k + i) / static_cast<unsigned>(i);
        if (c > static_cast<unsigned __int128>(INT64_MAX)) return INT64_MAX;
    }
    return static_cast<int64_t>(c);
}

int64_t PermuteArray(int N, int k, int* out, bool init)
{
    return enumerate(labelState, N, k, out, init, [](Enumeration& e, int* o) {
        std::fill(e.isIn.begin(), e.isIn.end(), 0);
        for (int i = 0; i < e.k; i++) {
            o[i] = e.list[i] + 1;
            e.isIn[e.list[i]] = 1;
        }
        int next = e.k;
        for (int item = 0; item < e.N; item++)
            if (!e.isIn[item]) o[next++] = item + 1;
    });
}

int64_t PermuteArrayBinary(int N, int k, int* out, bool init)
{
    return enumerate(binaryState, N, k, out, init, [](Enumeration& e, int* o) {
        std::fill(o, o + e.N, 0);
        for (int i = 0; i < e.k; i++) o[e.list[i]] = 1;
    });
}

int64_t NumberAllCombinations(int n)
{
    return NumberAllCombinations(n, n);
}

int64_t NumberAllCombinations(int kMax, int n)
{
    int64_t total = 0;
    for (int i = 1; i <= std::min(kMax, n); i++) total = saturatedSum(total, BinomialCoefficient(n, i));
    return total;
}

void AllCombinations(int** M, int rows, int n)
{
    AllCombinations(M, rows, n, n);
}

void AllCombinations(int** M, int rows, int kMax, int n)
{
    for (int i = 0; i < rows; i++) std::fill(M[i], M[i] + n, 0);
    if (n <= 0) return;
    std::vector<char> marks(n, 0);
    int row = 0;  // the worker's own row counter, starting at the first row
    for (int k = 1; k <= std::min(kMax, n); k++) Combi(M, row, rows, k, 0, 0, marks, n);
}
