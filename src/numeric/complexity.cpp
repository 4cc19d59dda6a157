/*
 * Measures the spread of abundances as a mean Huffman code length, and resamples a series of
 * sampling units linearly onto a new scale. The complexity functions share one body, which turns
 * positive entries into integer frequencies, has hufmak build the code on a heap ordered by
 * hufapp, and averages the lengths. The regular-step Interpolate only lays out scale points for
 * the general overload, which fills the rows and writes them out. Huffman arrays are 1-based,
 * callers' data 0-based.
 */
#include "numeric/complexity.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "numeric/checked_input.h"
#include "numeric/nr_kernels.h"
#include "numeric/printers.h"
#include "numeric/missing_value.h"

namespace {

// Frequencies are expressed out of this many parts.
constexpr double frequencyScale = 1000000.0;
// Interpolated values below this become 0.
constexpr double interpolationFloor = 0.00001;

// The 32 powers of two: bit l of a code.
constexpr uint32_t setbit(int l) { return uint32_t{1} << l; }

// A code table of 4N - 1 entries per array, released with it.
class CodeTable {
public:
    // The size is kept because free_lvector must be given the same bounds as lvector.
    explicit CodeTable(uint32_t n) : size_(4 * static_cast<long>(n) - 1)
    {
        code_.codeBits = nr::lvector(1, size_);
        code_.codeLengths = nr::lvector(1, size_);
        code_.left = nr::lvector(1, size_);
        code_.right = nr::lvector(1, size_);
    }
    ~CodeTable()
    {
        nr::free_lvector(code_.codeBits, 1, size_);
        nr::free_lvector(code_.codeLengths, 1, size_);
        nr::free_lvector(code_.left, 1, size_);
        nr::free_lvector(code_.right, 1, size_);
    }
    CodeTable(const CodeTable&) = delete;
    CodeTable& operator=(const CodeTable&) = delete;
    huffcode* get() { return &code_; }

private:
    long size_;
    huffcode code_{};
};

// Shared body of the complexity measures: lengths, when given, receives n code lengths.
double Complexity(int n, const double* v, int* lengths)
{
    // Cleared before the early return below, so the caller reads zeros when too few entries are
    // positive.
    if (lengths)
        for (int i = 0; i < n; ++i) lengths[i] = 0;
    int positive = 0;
    double total = 0;
    for (int i = 0; i < n; ++i) {
        if (v[i] > 0) {
            ++positive;
            total += v[i];
        }
    }
    if (positive < 3) return 0;
    if (total == 0) total = 1;

    std::vector<uint32_t> freq(n + 1, 0);  // 1-based
    // Truncation turns a share below one in a million into 0, and such an entry gets no code.
    // Entries 5, 3, 2 become 500000, 300000, 200000; their code lengths 1, 2, 2 give 0.5 + 0.6 +
    // 0.4 = 1.5 bits.
    for (int i = 0; i < n; ++i)
        if (v[i] > 0) freq[i + 1] = static_cast<uint32_t>(v[i] * frequencyScale / total);
    CodeTable table(static_cast<uint32_t>(n));
    uint32_t longest = 0, maxLength = 0;
    hufmak(freq.data(), static_cast<uint32_t>(n), &longest, &maxLength, table.get());

    double bits = 0;
    for (int i = 0; i < n; ++i) {
        const uint32_t length = table.get()->codeLengths[i + 1];
        bits += (freq[i + 1] / frequencyScale) * length;
        if (lengths) lengths[i] = static_cast<int>(length);
    }
    return bits;
}

}  // namespace

// The moving node is held aside while smaller children rise into the gap, then written once where
// it comes to rest. The subtrees below i must already be in heap order.
void hufapp(uint32_t* heap, const uint32_t* freq, uint32_t n, uint32_t i)
{
    const uint32_t moving = heap[i];
    while (i <= n / 2) {
        uint32_t j = 2 * i;
        // The last parent may have only a left child, so j < n guards the read of the right one.
        if (j < n && freq[heap[j + 1]] < freq[heap[j]]) ++j;
        if (!(freq[heap[j]] < freq[moving])) break;
        heap[i] = heap[j];
        i = j;
    }
    heap[i] = moving;
}

// Joins the two rarest nodes until one remains, then reads each code by climbing from symbol to
// root. Symbols of frequency 0 never enter the heap.
void hufmak(const uint32_t* freq, uint32_t N, uint32_t* longest, uint32_t* maxLength,
            huffcode* code)
{
    const uint32_t nodes = 2 * N;  // symbols and internal nodes, 1-based
    std::vector<uint32_t> f(nodes + 1, 0), heap(N + 1, 0);
    // Parent of each node; negative for a right branch, 0 for the root.
    std::vector<long> parent(nodes + 1, 0);
    for (uint32_t j = 1; j <= N; ++j) {
        f[j] = freq[j];
        code->codeBits[j] = 0;
        code->codeLengths[j] = 0;
    }
    uint32_t used = 0;
    for (uint32_t j = 1; j <= N; ++j)
        if (f[j]) heap[++used] = j;
    for (uint32_t i = used / 2; i >= 1; --i) hufapp(heap.data(), f.data(), used, i);

    uint32_t k = N;
    while (used > 1) {
        const uint32_t first = heap[1];
        // The last entry fills the top and sinks, which brings up the second smallest; the joined
        // node then overwrites that one, so each round leaves one node fewer.
        heap[1] = heap[used--];
        hufapp(heap.data(), f.data(), used, 1);
        const uint32_t second = heap[1];
        ++k;
        f[k] = f[first] + f[second];
        code->left[k - N] = first;
        code->right[k - N] = second;
        parent[first] = static_cast<long>(k);
        // The sign carries the branch. Internal numbers start at N + 1, so 0 is free to mark the
        // root.
        parent[second] = -static_cast<long>(k);
        heap[1] = k;
        hufapp(heap.data(), f.data(), used, 1);
    }
    code->nSymbols = N;
    code->root = k;

    *maxLength = 0;
    *longest = 0;
    for (uint32_t j = 1; j <= N; ++j) {
        if (!f[j]) continue;
        uint32_t length = 0, bits = 0;
        for (long node = parent[j]; node != 0; ++length) {
            if (node < 0) {
                bits |= setbit(static_cast<int>(length));
                node = -node;
            }
            node = parent[static_cast<size_t>(node)];
        }
        code->codeBits[j] = bits;
        code->codeLengths[j] = length;
        if (length > *maxLength) {
            *maxLength = length;
            *longest = j - 1;
        }
    }
}

double ComplexityVector(int n, const double* v) { return Complexity(n, v, nullptr); }

double ComplexityVectorHuffCode(int n, const double* v, int* codeLengths)
{
    return Complexity(n, v, codeLengths);
}

double ComplexityRows(int rows, int cols, const double* const* A)
{
    // A row with nothing but missing entries totals 0 and so has no frequency.
    std::vector<double> totals(rows, 0.0);
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < cols; ++j)
            if (A[i][j] != missingValue) totals[i] += A[i][j];
    return ComplexityVector(rows, totals.data());
}

int Interpolate(int n, int p, const double* const* X, const double* t, int m, const double* s,
                int digits)
{
    if (n < 1 || p < 0 || m < 1) return 0;
    // Strictly rising times keep the divisor of the interpolation above zero; the negated test
    // also rejects NaN.
    for (int j = 0; j + 1 < n; ++j)
        if (!(t[j + 1] > t[j])) return 0;
    const double first = std::floor(t[0]), last = std::floor(t[n - 1]);

    std::vector<double> cells(static_cast<size_t>(m) * p, 0.0);
    std::vector<double*> rows(m);
    for (int k = 0; k < m; ++k) rows[k] = cells.data() + static_cast<size_t>(k) * p;
    for (int k = 0; k < m; ++k) {
        const double point = s[k];
        if (point != std::floor(point) || point < first || point > last) continue;
        // With t running from 1.5 to 4.2, point 1 passes the whole-number bounds but lies before
        // the data, so its row stays 0.
        if (point < t[0] || point > t[n - 1]) continue;  // a scale point before a fractional start
        int j = 0;  // the interval [t_j, t_j+1] that holds the point
        while (j + 1 < n - 1 && point > t[j + 1]) ++j;
        for (int c = 0; c < p; ++c) {
            double value = X[j][c];
            // Times 1 and 4 with values 10 and 16 give 10 + 1 * 6 / 3 = 12 at point 2. A single
            // sampling unit has no interval and is copied.
            if (n > 1) value += (point - t[j]) * (X[j + 1][c] - X[j][c]) / (t[j + 1] - t[j]);
            rows[k][c] = value < interpolationFloor ? 0 : value;
        }
    }

    FILE* f = fopenck("Interpolated.txt", "", "w");
    if (!f) return 0;
    PrintMatrixTab(f, m, p, rows.data(), digits);
    std::fprintf(f,
                 "\nAbove matrix (Rows= %d sampling units, columns= %d variables)\ncontains "
                 "interpolated data obtained from data originally with %d sampling units.\n",
                 m, p, n);
    std::fprintf(f, "New time (or spatial) scale of interpolated data:\n");
    PrintVectorTab(f, m, s, digits);
    std::fprintf(f, "\nSpecified time (or spatial) scale of original data:\n");
    PrintVectorTab(f, n, t, digits);
    std::fclose(f);
    return 1;
}

int Interpolate(int n, int p, const double* const* X, const double* t, double step, int digits)
{
    if (n < 1 || !(step > 0)) return 0;
    const double span = std::floor((t[n - 1] - t[0]) / step) + 1;
    // Rejects NaN and a last time well before the first, and keeps the conversion to int in range.
    if (!(span >= 1) || span > 1e8) return 0;
    const int m = static_cast<int>(span);
    // Rounding up keeps the points whole, as the general overload requires: a step of 1.5 from
    // time 1 gives 1, 3, 5.
    const double stride = std::ceil(step);
    std::vector<double> s(m);
    for (int i = 0; i < m; ++i) s[i] = std::floor(t[0]) + i * stride;
    return Interpolate(n, p, X, t, m, s.data(), digits);
}
