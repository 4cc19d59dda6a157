/*
 * Forms, for one permutation at a time, the values that the statistics of a functional and
 * phylogenetic analysis take under the null model. DrawPermutations fills the lists of a
 * NullLists, and Form applies them to OTUs or to communities, rebuilds the trait, type, phylogeny
 * and diversity sides and derives correlations, F values or regression results as opt_ro asks. The
 * constructor decides once which quick kernels the unchanging data allow. Prepare must run before
 * Form, and again whenever the current data change, because it sets the composition flags and the
 * centred triangles Form relies on. Trace prints what the latest Form left in the work matrices,
 * so it must follow that call directly. Data with missing values or unequal weights go through the
 * library routines instead.
 */
#include "analysis/null_statistics.h"

#include "measures/deviations.h"
#include "measures/distances.h"
#include "measures/matrix_comparison.h"
#include "measures/rao.h"
#include "numeric/arrays.h"
#include "numeric/linear_models.h"
#include "numeric/matrix_algebra.h"
#include "numeric/partial_correlation.h"
#include "numeric/printers.h"
#include "numeric/random_lists.h"
#include "numeric/standardization.h"

#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>

// The OTU and site lists hold numbers from 1 and start as the identity. The per-community lists
// are allocated just when they are drawn, and DrawPermutations takes their being empty as the sign
// to skip them.
NullLists::NullLists(const PermTest_FunctionalPhyl_Correl_Input& rec)
    : bootstrap(size_t(rec.ncsm), 0), otu(size_t(rec.nOTU)), site(size_t(rec.ncsm))
{
    std::iota(otu.begin(), otu.end(), 1);
    std::iota(site.begin(), site.end(), 1);
    if (DrawsWithinPlotLists(rec)) within.assign(size_t(rec.ncsm), std::vector<int>(size_t(rec.nOTU)));
}

// Fuzzy diversity is excluded because its within-plot form in Form masks the permuted type
// composition by presence and reads no list per community.
bool DrawsWithinPlotLists(const PermTest_FunctionalPhyl_Correl_Input& rec)
{
    return rec.optTaxaSiteShuffle == 't' && rec.withinPlotPermDiversityOpt &&
           !UsesFuzzyDiversity(rec);
}

// Draws the OTU list, then the site list, then one list per community. All take numbers from the
// same generator, so another order would change the results of a given seed. The lists are
// permuted in place and must not be shared by concurrent draws.
void DrawPermutations(const PermTest_FunctionalPhyl_Correl_Input& rec, const int* permutable,
                      const std::vector<std::vector<int>>& present, NullLists& lists)
{
    if (rec.optTaxaSiteShuffle == 't') {
        if (rec.optRestrictPermutNullModel == 0)
            RndListSelect(rec.nOTU, lists.otu.data(), permutable);
        else
            RndListNestedNew(rec.nOTU, rec.nestingMembershipOTUs, 1, lists.otu.data());
        // Needed even when OTUs are permuted, because Form shuffles the Gini-Simpson diversity by
        // communities in both modes.
        RndListSpecified(rec.ncsm, lists.site.data());
        if (!lists.within.empty())
            for (int i = 0; i < rec.ncsm; i++) {
                std::vector<int>& l = lists.within[size_t(i)];
                // Restarts from the identity, so that nothing of the previous permutation remains;
                // the OTUs present come with each call and may differ from those of the last one.
                std::iota(l.begin(), l.end(), 1);
                RndListSelect(rec.nOTU, l.data(), present[size_t(i)].data());
            }
    } else if (rec.opt_ro == 5) {
        RndListSelect(rec.ncsm, lists.site.data(), rec.relSelect);
    } else {
        RndListSpecified(rec.ncsm, lists.site.data());
    }
}

// Must agree with the layout Form writes. With 3 responses and 2 variables, mode 4 needs 3 values
// of R2 and 6 coefficients, 9 in all. With 3 traits and 2 variables, mode 5 needs 2 x (5 + 3) = 16
// F values. Other modes write none.
int ModeValueCount(const PermTest_FunctionalPhyl_Correl_Input& rec, int nResp)
{
    if (rec.opt_ro == 4) return nResp * (1 + rec.nEnv);
    if (rec.opt_ro == 5) return rec.nEnv * (5 + rec.nch);
    return 0;
}

namespace {

// Two doubles handled as one (the compiler's vector extension: element-wise IEEE arithmetic);
// the kernels compiled also for AVX2 use four.
typedef double Lanes __attribute__((vector_size(16)));
typedef double Lanes4 __attribute__((vector_size(32)));

// Copying through memcpy lets the address have any alignment, as needed for rows that start at j =
// i + 1.
inline Lanes Load(const double* p)
{
    Lanes v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline void Store(double* p, Lanes v) { std::memcpy(p, &v, sizeof v); }

// Sum of x[0 .. m-1] in four interleaved partial sums (within rounding of the ordered sum).
inline double Sum(const double* x, size_t m)
{
    // With m = 7 the lanes take x0 to x3 and the tail adds x4 to x6, giving ((x0 + x2) + (x1 +
    // x3)) + tail. The grouping is part of the result, since another one would round differently.
    Lanes a = {0, 0}, b = {0, 0};
    size_t k = 0;
    for (; k + 4 <= m; k += 4) {
        a += Load(x + k);
        b += Load(x + k + 2);
    }
    double tail = 0.0;
    for (; k < m; k++) tail += x[k];
    return ((a[0] + b[0]) + (a[1] + b[1])) + tail;
}

// Declared ahead because CentreUpper ends with it.
bool CentrePacked(std::vector<double>& c, double& ss);

// The upper triangle (j > i, row by row) of D, or of 1 - D when oneMinus, into c, centred on
// its mean, with its sum of squares in ss; false (c not centred) when a cell holds the
// missing value or there is no pair. The lanes are summed in a fixed order, so the AVX2 and
// the default builds give the same doubles.
__attribute__((target_clones("avx2", "default")))
bool CentreUpper(int n, double** D, bool oneMinus, std::vector<double>& c, double& ss)
{
    // Four objects give 4 x 3 / 2 = 6 pairs. The test on n keeps n - 1 from becoming negative
    // before the conversion to an unsigned type.
    const size_t m = size_t(n) * size_t(n > 0 ? n - 1 : 0) / 2;
    c.resize(m);
    double* out = c.data();
    // The missing value is looked for two cells at a time, as the cells are copied.
    typedef long long Mask __attribute__((vector_size(16)));
    const Lanes missing2 = {missingValue, missingValue}, one2 = {1.0, 1.0};
    Mask found = {0, 0};
    bool missing = false;
    for (int i = 0; i < n; i++) {
        const double* d = D[i];
        int j = i + 1;
        for (; j + 2 <= n; j += 2) {
            const Lanes v = Load(d + j);
            // A lane of the comparison is all ones where the cell equals the missing value. The
            // results are gathered without leaving the loop, so the copy always runs to its end
            // and the verdict comes after it.
            found |= v == missing2;
            Store(out, oneMinus ? one2 - v : v);
            out += 2;
        }
        for (; j < n; j++) {
            const double v = d[j];
            missing |= v == missingValue;
            *out++ = oneMinus ? 1.0 - v : v;
        }
    }
    missing |= found[0] != 0 || found[1] != 0;
    // When a value is missing the centring is skipped and ss keeps whatever it held before, so a
    // caller must look at the returned flag before using either output.
    return !missing && CentrePacked(c, ss);
}

// Centres the m = c.size() cells of an upper triangle on their mean and gives their sum of
// squares in ss; false (c unchanged) when there is no cell.
__attribute__((target_clones("avx2", "default")))
bool CentrePacked(std::vector<double>& c, double& ss)
{
    const size_t m = c.size();
    if (m == 0) return false;
    // Cells 1, 2, 3 and 6 have mean 3, become -2, -1, 0 and 3, and give a sum of squares of 14.
    // The cells are centred in place, so the values as read are gone afterwards.
    const double mean = Sum(c.data(), m) / double(m);
    Lanes s0 = {0, 0}, s1 = {0, 0};
    const Lanes mean2 = {mean, mean};
    double* x = c.data();
    size_t k = 0;
    for (; k + 4 <= m; k += 4) {
        const Lanes v0 = Load(x + k) - mean2, v1 = Load(x + k + 2) - mean2;
        Store(x + k, v0);
        Store(x + k + 2, v1);
        s0 += v0 * v0;
        s1 += v1 * v1;
    }
    double tail = 0.0;
    for (; k < m; k++) {
        x[k] -= mean;
        tail += x[k] * x[k];
    }
    ss = ((s0[0] + s1[0]) + (s0[1] + s1[1])) + tail;
    return true;
}

// The sum over k of x[k] y[k] in the lanes of Corr, the same doubles in both builds.
__attribute__((target_clones("avx2", "default")))
double CrossProduct(const double* x, const double* y, size_t m)
{
    // The lanes are paired as in CentrePacked, so numerator and sums of squares of a correlation
    // are accumulated in the same way.
    Lanes a0 = {0, 0}, a1 = {0, 0};
    size_t k = 0;
    for (; k + 4 <= m; k += 4) {
        a0 += Load(x + k) * Load(y + k);
        a1 += Load(x + k + 2) * Load(y + k + 2);
    }
    double tail = 0.0;
    for (; k < m; k++) tail += x[k] * y[k];
    return ((a0[0] + a1[0]) + (a0[1] + a1[1])) + tail;
}

// The upper triangle of a resemblance matrix, centred on its mean, with its sum of squares:
// one side of a matrix correlation, kept while the other side changes. Formed as the matrix
// correlation forms it, so that Corr gives its value bit for bit; not valid when a cell
// holds the missing value.
struct CentredUpper {
    // Packed row by row: for four objects the order is (0,1), (0,2), (0,3), (1,2), (1,3), (2,3).
    // Two triangles can be multiplied cell by cell just when both follow this order.
    std::vector<double> c;
    double ss = 0;
    // Tells whether c and ss may be used. A constant matrix is still valid with ss = 0, a case
    // Corr answers itself.
    bool valid = false;

    // From D, or from 1 - D when oneMinus (a similarity taken as a dissimilarity).
    void From(int n, double** D, bool oneMinus = false) { valid = CentreUpper(n, D, oneMinus, c, ss); }
};

// Pearson correlation of two centred upper triangles (within rounding of the library's
// ordered sums); 0 when a sum of squares is 0.
double Corr(const CentredUpper& a, const CentredUpper& b)
{
    // Avoids a division by zero for a constant side. Both triangles must come from the same number
    // of objects, since the length is taken from the first. For (-1, 0, 1) and (-2, 1, 1) the
    // result is 3 / sqrt(2 x 6), about 0.87.
    if (a.ss == 0.0 || b.ss == 0.0) return 0.0;
    return CrossProduct(a.c.data(), b.c.data(), a.c.size()) / std::sqrt(a.ss * b.ss);
}

// With finite set, infinities and values that are not numbers are refused too. The constructor
// asks for that on the matrices the permutations reorder, while the compositions are tested for
// the missing value alone. A matrix without cells counts as complete.
bool NoMissing(int rows, int cols, double** A, bool finite)
{
    for (int i = 0; i < rows; i++)
        for (int j = 0; j < cols; j++)
            if (isMissing(A[i][j]) || (finite && !std::isfinite(A[i][j]))) return false;
    return true;
}

// The quick products and the quick Rao entropy take no OTU weights, so they may replace the
// library just when each weight is exactly 1.
bool AllOne(int n, const int* w)
{
    for (int i = 0; i < n; i++)
        if (w[i] != 1) return false;
    return true;
}

// C[i] = sum over k of W[i][k] B[list[k] - 1] for rows of W and B without missing values,
// every weight 1: the community-weighted product of W with B's rows permuted, as the library
// forms it (zero abundances skipped, each entry summed over ascending k). The columns are
// taken in blocks held in registers across the OTUs of the row.
constexpr int kColumnBlock = 16;

// The nonzero abundances of one community and the permuted rows they weigh.
struct ProductWork {
    // Buffers that the product fills again for each community; they keep their storage from one
    // permutation to the next.
    std::vector<double> weight;
    // Borrowed pointers into the matrix being permuted, meaningful just while the product runs on
    // it.
    std::vector<const double*> row;
};

// For a community (2, 0, 1) and the list (3, 1, 2), the result row is 2 times the third row of B
// plus 1 times its second row. B itself is not reordered, so no permuted copy is needed. C must
// not share storage with W or B.
__attribute__((target_clones("avx2", "default")))
void PermutedRowsProduct(int n, int o, int p, double** W, double** B, const int* list, double** C,
                         ProductWork& work)
{
    work.weight.resize(size_t(o > 0 ? o : 1));
    work.row.resize(work.weight.size());
    double* wv = work.weight.data();
    const double** bv = work.row.data();
    for (int i = 0; i < n; i++) {
        // The nonzero abundances of the community and the rows of B they weigh.
        const double* w = W[i];
        // Each OTU is written at position m, which advances just for a nonzero abundance, so the
        // next OTU overwrites a zero. Abundances (0, 3, 0, 5) leave (3, 5) and m = 2. Since m does
        // not exceed k, the writes stay inside the arrays.
        int m = 0;
        for (int k = 0; k < o; k++) {  // without a branch: zeros are frequent and irregular
            wv[m] = w[k];
            bv[m] = B[list[k] - 1];
            m += w[k] != 0.0;
        }
        double* c = C[i];
        int j0 = 0;
        // With 23 columns, 0 to 15 go through this block, 16 to 19 through the block of four and
        // 20 to 22 through the plain loops. Each path adds the OTUs in the same ascending order,
        // so a column's value does not depend on which path it falls in.
        for (; j0 + kColumnBlock <= p; j0 += kColumnBlock) {
            Lanes4 acc[4] = {};
            for (int t = 0; t < m; t++) {
                const Lanes4 a = {wv[t], wv[t], wv[t], wv[t]};
                const double* b = bv[t] + j0;
                for (int q = 0; q < 4; q++) {
                    Lanes4 bq;
                    std::memcpy(&bq, b + 4 * q, sizeof bq);
                    acc[q] += a * bq;
                }
            }
            std::memcpy(c + j0, acc, sizeof acc);
        }
        for (; j0 + 4 <= p; j0 += 4) {
            Lanes4 acc = {0, 0, 0, 0};
            for (int t = 0; t < m; t++) {
                const Lanes4 a = {wv[t], wv[t], wv[t], wv[t]};
                Lanes4 b;
                std::memcpy(&b, bv[t] + j0, sizeof b);
                acc += a * b;
            }
            std::memcpy(c + j0, &acc, sizeof acc);
        }
        // Cleared first because the loop below accumulates; a community without abundances thus
        // gets a row of zeros, as it does in the blocks.
        for (int j = j0; j < p; j++) c[j] = 0.0;
        for (int t = 0; t < m; t++)
            for (int j = j0; j < p; j++) c[j] += wv[t] * bv[t][j];
    }
}

// Euclidean distances between the rows of X (n x p, no missing value) into the upper triangle
// of D (diagonal 0; mirrored into the lower one when mirror): every pair summed over
// ascending variables as the library sums it, with X transposed so that a block of pairs of
// one row is summed in registers.
constexpr int kPairBlock = 16;

// d[k] = sqrt(d[k]) for a positive d[k], else 0 (a sum that is not a number included), four
// (or two) at a time: the correctly rounded square root of each lane, as std::sqrt gives it.
__attribute__((target("avx2"))) void RootsOrZeroAvx2(double* d, int m)
{
    // Zero has to be the second operand of the maximum: the instruction returns its second operand
    // when either is not a number, and this is what turns such a sum into 0 instead of passing it
    // on. The scalar tail gets the same effect from its comparison, which is false for such a
    // value.
    const __m256d zero = _mm256_setzero_pd();
    int k = 0;
    for (; k + 4 <= m; k += 4)
        _mm256_storeu_pd(d + k, _mm256_sqrt_pd(_mm256_max_pd(_mm256_loadu_pd(d + k), zero)));
    for (; k < m; k++) d[k] = d[k] > 0 ? std::sqrt(d[k]) : 0.0;
}

void RootsOrZeroSse2(double* d, int m)
{
    // The same operand order as in the AVX2 form, for the same reason, so that both give equal
    // results on any processor.
    const __m128d zero = _mm_setzero_pd();
    int k = 0;
    for (; k + 2 <= m; k += 2) _mm_storeu_pd(d + k, _mm_sqrt_pd(_mm_max_pd(_mm_loadu_pd(d + k), zero)));
    for (; k < m; k++) d[k] = d[k] > 0 ? std::sqrt(d[k]) : 0.0;
}

void RootsOrZero(double* d, int m)
{
    // Asked of the processor once, at the first call. The choice is made by hand because the AVX2
    // intrinsics need a function compiled for that target and cannot stand in a default clone.
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2)
        RootsOrZeroAvx2(d, m);
    else
        RootsOrZeroSse2(d, m);
}

__attribute__((target_clones("avx2", "default")))
void EuclideanComplete(int n, int p, double** X, std::vector<double>& transposed, double** D,
                       bool mirror, double* packed)
{
    // Value i of variable k lies at k x n + i, so the values of successive objects are neighbours
    // and load together. The extra block keeps the buffer from being empty when there are no
    // variables.
    transposed.resize(size_t(p) * size_t(n) + kPairBlock);
    for (int i = 0; i < n; i++)
        for (int k = 0; k < p; k++) transposed[size_t(k) * n + i] = X[i][k];
    const double* T = transposed.data();
    for (int i = 0; i < n; i++) {
        const double* xi = X[i];
        double* di = D[i];
        di[i] = 0.0;
        int j = i + 1;
        // For 40 objects and i = 0, this loop takes j = 1 to 16 and 17 to 32, the loop of four
        // takes 33 to 36, and the last loop takes 37 to 39. The cells hold squared distances until
        // the roots are taken at the end of the row.
        for (; j + kPairBlock <= n; j += kPairBlock) {
            Lanes4 acc[kPairBlock / 4] = {};
            for (int k = 0; k < p; k++) {
                const double xk = xi[k];
                const Lanes4 x = {xk, xk, xk, xk};
                const double* col = T + size_t(k) * n + j;
                for (int q = 0; q < kPairBlock / 4; q++) {
                    Lanes4 cq;
                    std::memcpy(&cq, col + 4 * q, sizeof cq);
                    const Lanes4 d = x - cq;
                    acc[q] += d * d;
                }
            }
            double sums[kPairBlock];
            std::memcpy(sums, acc, sizeof acc);
            for (int u = 0; u < kPairBlock; u++) di[j + u] = sums[u];
        }
        for (; j + 4 <= n; j += 4) {
            Lanes4 acc = {0, 0, 0, 0};
            for (int k = 0; k < p; k++) {
                const double xk = xi[k];
                const Lanes4 x = {xk, xk, xk, xk};
                Lanes4 c4;
                std::memcpy(&c4, T + size_t(k) * n + j, sizeof c4);
                const Lanes4 d = x - c4;
                acc += d * d;
            }
            double sums[4];
            std::memcpy(sums, &acc, sizeof acc);
            for (int u = 0; u < 4; u++) di[j + u] = sums[u];
        }
        for (; j < n; j++) {
            double sum = 0.0;
            for (int k = 0; k < p; k++) {
                const double d = xi[k] - T[size_t(k) * n + j];
                sum += d * d;
            }
            di[j] = sum;
        }
        // The squared distances of the row become distances.
        RootsOrZero(di + i + 1, n - i - 1);
        // Appends the n - i - 1 distances of the row, which builds the packed order of CentreUpper
        // while the row is still at hand. The caller must have sized the buffer for n (n - 1) / 2
        // cells.
        if (packed) {
            std::memcpy(packed, di + i + 1, sizeof(double) * size_t(n - i - 1));
            packed += n - i - 1;
        }
    }
    if (mirror)
        for (int i = 0; i < n; i++)
            for (int j = 0; j < i; j++) D[i][j] = D[j][i];
}

// |v_i - v_k| of a column into the upper triangle of D (diagonal 0; mirrored when mirror) as
// the library's absolute differences give it; the library's form takes a column holding a
// missing value. `row` holds the same values side by side, so that a row of D is formed
// several cells at a time (each cell the same one subtraction).
__attribute__((target_clones("avx2", "default")))
void AbsoluteDifferences(int n, double** v, const double* row, double** D, bool mirror)
{
    // One missing value sends the whole column to the library, so the rest of the function can
    // subtract without tests. It is looked for before any cell of D is written.
    for (int i = 0; i < n; i++)
        if (isMissing(v[i][0])) {
            AbsValFunctionMV(n, 1, v, D);
            return;
        }
    for (int i = 0; i < n; i++) {
        const double a = row[i];
        double* d = D[i];
        d[i] = 0.0;
        for (int k = i + 1; k < n; k++) d[k] = std::fabs(a - row[k]);
    }
    if (!mirror) return;
    for (int i = 0; i < n; i++) {
        for (int k = 0; k < i; k++) D[i][k] = D[k][i];
    }
}

}  // namespace

// Work matrices of the null statistics of one test, allocated once.
struct NullWork {
    // Holds all matrices of one test so that a permutation allocates next to nothing. Absent
    // types, taxa, axes or variables still give one column or row, so each pointer can be used and
    // freed. The input record is kept by reference and must outlive this object.
    explicit NullWork(const PermTest_FunctionalPhyl_Correl_Input& rec)
        : rec_(rec)
    {
        const int n = rec.ncsm, o = rec.nOTU;
        Brnd = newMatrix<double>(o, rec.nch);
        Urnd = newMatrix<double>(o, rec.nTypes > 0 ? rec.nTypes : 1);
        Srnd = newMatrix<double>(o, o);
        Qrnd = newMatrix<double>(o, rec.nTaxa > 0 ? rec.nTaxa : 1);
        Sf_rnd = newMatrix<double>(o, o);
        scoresPhylRnd = newMatrix<double>(o, rec.nAxesPhyl > 0 ? rec.nAxesPhyl : 1);
        // The two columns beyond the traits receive the trait and phylogenetic diversities when
        // mode 4 regresses them on the environment together with the traits.
        Trnd = newMatrix<double>(n, rec.nch + 2);
        Vrnd = newMatrix<double>(n, rec.nch);
        Zrnd = newMatrix<double>(n, rec.nch);
        Xrnd = newMatrix<double>(n, rec.nTypes > 0 ? rec.nTypes : 1);
        Prnd = newMatrix<double>(n, rec.nTaxa > 0 ? rec.nTaxa : 1);
        Rrnd = newMatrix<double>(n, 1);
        Grnd = newMatrix<double>(n, 1);
        Frnd = newMatrix<double>(n, 1);
        // The diversities exist twice: as n x 1 columns for the comparisons, and as 1 x n rows
        // whose neighbouring values AbsoluteDifferences and the printing use.
        Rrow = newMatrix<double>(1, n);
        Grow = newMatrix<double>(1, n);
        Frow = newMatrix<double>(1, n);
        WrndR = newMatrix<double>(n, o);
        WrndF = newMatrix<double>(n, o);
        for (double*** D : {&DTrnd, &DVrnd, &DZrnd, &DXrnd, &DPrnd, &DRrnd, &DGrnd, &DFrnd})
            *D = newMatrix<double>(n, n);
        div = newVector<double>(n);
        regCoef = newMatrix<double>(rec.nEnv > 0 ? rec.nEnv : 1, rec.nch + 2);
        regIntercept = newVector<double>(rec.nch + 2);
        regFitted = newMatrix<double>(n, rec.nch + 2);
        regR2 = newVector<double>(rec.nch + 2);
        regSS = newVector<double>(rec.nch + 2);
    }
    ~NullWork()
    {
        const int n = rec_.ncsm, o = rec_.nOTU;
        // Grouped by number of rows, which free2D needs. A matrix added to the constructor has to
        // join the group with its own row count: OTUs, communities, one, or variables.
        for (double** m : {Brnd, Urnd, Srnd, Qrnd, Sf_rnd, scoresPhylRnd}) free2D(m, o);
        for (double** m : {Trnd, Vrnd, Zrnd, Xrnd, Prnd, Rrnd, Grnd, Frnd, WrndR, WrndF, DTrnd,
                           DVrnd, DZrnd, DXrnd, DPrnd, DRrnd, DGrnd, DFrnd, regFitted})
            free2D(m, n);
        for (double** m : {Rrow, Grow, Frow}) free2D(m, 1);
        free2D(regCoef, rec_.nEnv > 0 ? rec_.nEnv : 1);

        for (double* v : {div, regIntercept, regR2, regSS}) free1D(v);
    }
    NullWork(const NullWork&) = delete;
    NullWork& operator=(const NullWork&) = delete;

    const PermTest_FunctionalPhyl_Correl_Input& rec_;
    ProcrustesWork procrustes;
    // The fast forms: correlations of resemblance matrices from their centred upper
    // triangles (the sides no permutation changes kept), products and distances of data
    // without missing values, Rao entropy over the pairs of present OTUs.
    CentredUpper cE, cY, cM, cSb, curT, curX, curR, curP;
    // The sides that each permutation changes: Form refreshes those it compares, whereas the
    // triangles in the line above keep what Prepare put there.
    CentredUpper cT, cV, cZ, cX, cR, cG, cP, cF, cS, cSf;
    std::vector<double> transposed;
    std::vector<int> idx;
    ProductWork product;
    std::unique_ptr<RaoPairTerms> raoSb, raoSf;
    // fastX, fastP, fastB and fastRao are settled by the constructor, while fastW and fastWcap are
    // set again by Prepare. A quick kernel needs both its data flag and its composition flag.
    bool fastX = false, fastP = false, fastB = false, fastRao = false, fastW = false, fastWcap = false;
    double **Brnd, **Urnd, **Srnd, **Qrnd, **Sf_rnd, **scoresPhylRnd;
    double **Trnd, **Vrnd, **Zrnd, **Xrnd, **Prnd, **Rrnd, **Grnd, **Frnd, **Rrow, **Grow, **Frow;
    double **WrndR, **WrndF;
    double **DTrnd, **DVrnd, **DZrnd, **DXrnd, **DPrnd, **DRrnd, **DGrnd, **DFrnd;
    double* div;
    double **regCoef, *regIntercept, **regFitted, *regR2, *regSS;
    RegressionWork deviations;  // the regressions behind V and Z
};

// Examines U, B, Q and the resemblances once, so their contents must not change during the test.
// Compositions are left to Prepare.
NullStatistics::NullStatistics(const PermTest_FunctionalPhyl_Correl_Input& rec)
    : w_(new NullWork(rec))
{
    NullWork& w = *w_;
    w.idx.resize(size_t(rec.nOTU > 0 ? rec.nOTU : 1));
    const bool weights = AllOne(rec.nOTU, rec.weight_OTUs);
    w.fastRao = weights && !UsesFuzzyDiversity(rec);
    if (w.fastRao) {
        w.raoSb.reset(new RaoPairTerms(rec.nOTU, rec.Sb, false, rec.sqrtDissimOpt_RaoTraits,
                                       rec.functionalDiversityRaoOpt));
        // Rao entropy takes the quick form for both diversities or for neither: an incomplete
        // trait or phylogenetic resemblance turns it off for the two.
        w.fastRao = w.raoSb->Complete();
        if (rec.includePhylogeny) {
            w.raoSf.reset(new RaoPairTerms(rec.nOTU, rec.Sf, rec.SfIsDissim, rec.sqrtDissimOpt_RaoPhyl,
                                           rec.functionalDiversityRaoOpt));
            w.fastRao = w.fastRao && w.raoSf->Complete();
        }
    }
    w.fastX = weights && NoMissing(rec.nOTU, rec.nTypes, rec.U, true);
    w.fastB = weights && NoMissing(rec.nOTU, rec.nch, rec.B, true);
    w.fastP = weights && rec.includePhylogeny && NoMissing(rec.nOTU, rec.nTaxa, rec.Q, true);
}

// Call this for the observed data and again for each new current data set, before the permutations
// counted against it. Otherwise Form would compare permuted matrices with triangles of the former
// data.
void NullStatistics::Prepare(const PermTest_FunctionalPhyl_Correl_Input& r,
                             const FunctionalPhyl_Stats_Lib_Input& cur)
{
    NullWork& w = *w_;
    const int n = r.ncsm;
    // Compositions change with every bootstrap sample.
    w.fastW = NoMissing(n, r.nOTU, r.W_TDAP, false);
    w.fastWcap = NoMissing(n, r.nOTU, r.W_TCAP, false);
    // The triangles serve the Mantel correlation of mode 1. In other modes they are not read,
    // because Form tests the mode before it looks at them.
    if (r.opt_ro != 1 || r.opt_MatrixCorr != 'm') return;
    w.cE.From(n, r.DE);
    w.cY.From(n, r.DY);
    // M and Sb are similarities and enter as 1 - value. Each is OTUs by OTUs, unlike the other
    // triangles here, which are communities by communities.
    w.cM.From(r.nOTU, r.M, true);
    w.cSb.From(r.nOTU, r.Sb, true);
    w.curT.From(n, cur.DT);
    w.curX.From(n, cur.DX);
    w.curR.From(n, cur.DR);
    if (r.includePhylogeny) w.curP.From(n, cur.DP);
}

// Defined here because deleting the work record needs its complete type, which is known from this
// point of the program on.
NullStatistics::~NullStatistics() = default;

namespace {

// dst[i] = src[list[i] - 1] over cols columns.
void PermuteRows(int rows, int cols, double** src, const int* list, double** dst)
{
    // With the list (3, 1, 2), the first row of dst is the third of src. Source and destination
    // must be different matrices, or a row would be overwritten before it is read.
    for (int i = 0; i < rows; i++) {
        const double* s = src[list[i] - 1];
        double* d = dst[i];
        for (int j = 0; j < cols; j++) d[j] = s[j];
    }
}

// dst[i][j] = src[list[i] - 1][list[j] - 1].
void PermuteRowsCols(int n, double** src, const int* list, double** dst)
{
    // Rows and columns follow the same list, so a symmetric matrix stays symmetric. With the list
    // (3, 1, 2), cell (0, 1) takes cell (2, 0) of src, the resemblance of the two OTUs now
    // standing in places 1 and 2.
    for (int i = 0; i < n; i++) {
        const double* s = src[list[i] - 1];
        double* d = dst[i];
        for (int j = 0; j < n; j++) d[j] = s[list[j] - 1];
    }
}

}  // namespace

// Forms all null values of one permutation. The numbered steps follow their dependencies: T comes
// before V and Z, data before distances, distances before correlations and simple correlations
// before partial ones. Just the lists decide the permutation, so the same lists give the same
// values. modeValues is written in modes 4 and 5, and must then have room for ModeValueCount
// values.
void NullStatistics::Form(const PermTest_FunctionalPhyl_Correl_Input& r,
                          const FunctionalPhyl_Stats_Lib_Input& cur, const NullLists& lists,
                          double* nulls, double* modeValues, NullAuxiliary* aux)
{
    namespace st = statistic;
    namespace ev = evaluation;
    NullWork& w = *w_;
    ProcrustesWork& pw = w.procrustes;
    const int n = r.ncsm, nch = r.nch, ro = r.opt_ro, o = r.nOTU;
    const bool taxa = r.optTaxaSiteShuffle == 't';
    // Modes 1 and 5 work on distance matrices. Modes 1, 2 and 3 give correlations: 1 and 3 build
    // partial ones from simple ones, whereas 2 computes them from the data matrices. Mode 4 gives
    // regressions, and mode 5 gives F values.
    const bool distancesNeeded = ro == 1 || ro == 5;
    const bool correlations = ro != 4 && ro != 5;
    const bool firstOrder = ro == 1 || ro == 3;
    const bool phyl = r.includePhylogeny;
    // When set, the matrix whose effect is removed stays as in the current data while the other is
    // permuted; otherwise both carry the permutation. Many branches below choose between a current
    // and a permuted matrix on this account.
    const bool one = r.oneMatrixPermPartialCorr;
    const double ratio = r.overfitFactorPCARegr;
    const double* cs = cur.stat;
    const int* otu = lists.otu.data();
    const int* site = lists.site.data();
    // Statistics that the mode or the absence of a phylogeny leaves out are thus reported as 0
    // instead of keeping the last permutation's value.
    for (int k = 0; k < st::count; k++) nulls[k] = 0;
    *aux = NullAuxiliary{};
    // Mantel correlations of complete resemblance matrices from their centred triangles.
    const bool fastMantel = ro == 1 && r.opt_MatrixCorr == 'm';
    auto cmp = [&](int a, int b, double** A, double** B, double** DA, double** DB,
                   const CentredUpper* CA = nullptr, const CentredUpper* CB = nullptr) {
        // Falls back to the general comparison when a triangle was not supplied or holds a missing
        // value, so callers need not know which form was used.
        if (fastMantel && CA && CB && CA->valid && CB->valid) return Corr(*CA, *CB);
        return CompareData(r, a, b, A, B, DA, DB);
    };
    const bool trace = r.printIntermPermResults && r.rndFile;
    // The Mantel correlations read only the upper triangles; other measures and the trace
    // read whole matrices.
    const bool mirror = trace || !fastMantel;
    // The distances between the rows of A into D and, under the fast Mantel correlations, the
    // centred triangle c of D: taken as the rows are formed when no value is missing (a
    // distance is never the missing value), else from D.
    auto distances = [&](int p, double** A, double** D, CentredUpper& c) {
        const bool centre = fastMantel;
        if (NoMissing(n, p, A, false)) {
            double* packed = nullptr;
            if (centre) {
                // Sized before the pointer is taken, since resizing could move the storage. The
                // distances arrive packed and are centred right after.
                c.c.resize(size_t(n) * size_t(n > 0 ? n - 1 : 0) / 2);
                packed = c.c.data();
            }
            EuclideanComplete(n, p, A, w.transposed, D, mirror, packed);
            if (centre) c.valid = CentrePacked(c.c, c.ss);
        } else {
            EucliDistMV(n, p, A, D);
            if (centre) c.From(n, D);
        }
    };

    // 1-2. The trait side.
    if (taxa) {
        // The quick product does not read this copy, but the library product and the printed trace
        // do.
        PermuteRows(o, nch, r.B, otu, w.Brnd);
        if (w.fastB && w.fastWcap) {
            PermutedRowsProduct(n, o, nch, r.W_TCAP, r.B, otu, w.Trnd, w.product);
            // The quick product takes no trait selection, so the columns of unselected traits are
            // cleared afterwards and add nothing to the distances.
            for (int j = 0; j < nch; j++)
                if (r.selectedTraits[j] != 1)
                    for (int i = 0; i < n; i++) w.Trnd[i][j] = 0.0;
        } else {
            MatrixProdSelectMV_Adjust_Weight(n, o, o, nch, r.W_TCAP, w.Brnd, w.Trnd,
                                             r.selectedTraits, r.weight_OTUs);
        }
        // Scaled over all communities, as the observed T.
        NormalizeColsMV(n, nch, w.Trnd, w.Trnd);
        // Must follow the scaling of T, since V and Z are formed from regressions on the scaled
        // traits: V against the environment, Z against the ordination axes of Y.
        SquaredDeviations(n, nch, r.nEnv, w.Trnd, r.E, w.Vrnd, w.deviations);
        SquaredDeviations(n, nch, r.nAxesY, w.Trnd, r.scoresY, w.Zrnd, w.deviations);
    } else {
        // Whole rows of the finished matrices are moved, so nothing has to be recomputed. T, V and
        // Z follow the same site list as X, P and the diversities below, which keeps the values of
        // a community together.
        PermuteRows(n, nch, r.T, site, w.Trnd);
        PermuteRows(n, nch, r.V, site, w.Vrnd);
        PermuteRows(n, nch, r.Z, site, w.Zrnd);
    }
    // 3-4.
    if (distancesNeeded) {
        distances(nch, w.Trnd, w.DTrnd, w.cT);
        distances(nch, w.Vrnd, w.DVrnd, w.cV);
        distances(nch, w.Zrnd, w.DZrnd, w.cZ);
    }
    // Layout of mode 5. With 2 variables and 3 traits, F_X starts at 0, F_T at 2, F_trait at 4,
    // F_P at 10, F_R at 12 and F_F at 14, which ends at the 16 values of ModeValueCount.
    double* F_X = modeValues;
    double* F_T = modeValues + r.nEnv;
    double* F_trait = modeValues + 2 * r.nEnv;                 // [nEnv][nch]
    double* F_P = modeValues + r.nEnv * (2 + nch);
    double* F_R = F_P + r.nEnv;
    double* F_F = F_R + r.nEnv;
    if (ro == 5) {
        // The test on all traits comes first, because the loop below reuses DTrnd for the
        // distances of one trait at a time.
        for (int f = 0; f < r.nEnv; f++) F_T[f] = PseudoF(r, w.DTrnd, cur.anovaGroups[f], nullptr);
        for (int f = 0; f < r.nEnv; f++)
            for (int j = 0; j < nch; j++) {
                // An unselected trait keeps 0, so the positions of the other traits do not depend
                // on the selection. Variable 1 and trait 2 of three traits fall at 1 x 3 + 2 = 5.
                F_trait[f * nch + j] = 0;
                if (r.selectedTraits[j] != 1) continue;
                EucliDistMVSelectOne(n, nch, w.Trnd, w.DTrnd, j + 1);
                F_trait[f * nch + j] = PseudoF(r, w.DTrnd, cur.anovaGroups[f], nullptr);
            }
    } else if (correlations) {
        nulls[st::TE] = cmp(nch, r.nEnv, w.Trnd, r.E, w.DTrnd, r.DE, &w.cT, &w.cE);
        nulls[st::TY] = cmp(nch, o, w.Trnd, r.Y, w.DTrnd, r.DY, &w.cT, &w.cY);
        nulls[st::VE] = cmp(nch, r.nEnv, w.Vrnd, r.E, w.DVrnd, r.DE, &w.cV, &w.cE);
        nulls[st::ZY] = cmp(nch, r.nAxesY, w.Zrnd, r.scoresY, w.DZrnd, r.DY, &w.cZ, &w.cY);
    }
    // 5. X and P.
    if (taxa) {
        // The quick product reads U through the OTU list, so the permuted copy is made just for
        // the library product or the trace.
        if (trace || !(w.fastX && w.fastW)) PermuteRows(o, r.nTypes, r.U, otu, w.Urnd);
        if (w.fastX && w.fastW)
            PermutedRowsProduct(n, o, r.nTypes, r.W_TDAP, r.U, otu, w.Xrnd, w.product);
        else
            MatrixProdSelectMV_Adjust_Weight(n, o, o, r.nTypes, r.W_TDAP, w.Urnd, w.Xrnd, nullptr,
                                             r.weight_OTUs, r.restrictRaoWithinOpt);
        if (phyl) {
            if (trace || !(w.fastP && w.fastW)) PermuteRows(o, r.nTaxa, r.Q, otu, w.Qrnd);
            if (w.fastP && w.fastW)
                PermutedRowsProduct(n, o, r.nTaxa, r.W_TDAP, r.Q, otu, w.Prnd, w.product);
            else
                MatrixProdSelectMV_Adjust_Weight(n, o, o, r.nTaxa, r.W_TDAP, w.Qrnd, w.Prnd, nullptr,
                                                 r.weight_OTUs, r.restrictRaoWithinOpt);
        }
    } else {
        PermuteRows(n, r.nTypes, r.X, site, w.Xrnd);
        if (phyl) PermuteRows(n, r.nTaxa, r.P, site, w.Prnd);
    }
    if (ro != 4) distances(r.nTypes, w.Xrnd, w.DXrnd, w.cX);
    if (phyl && distancesNeeded) distances(r.nTaxa, w.Prnd, w.DPrnd, w.cP);
    // 6.
    double XT = 0;
    if (correlations) {
        nulls[st::XE] = cmp(r.nTypes, r.nEnv, w.Xrnd, r.E, w.DXrnd, r.DE, &w.cX, &w.cE);
        // Not a statistic of its own but needed to remove T from XE and XY. It pairs the permuted
        // X with the current or the permuted T, according to the one-matrix option.
        XT = one ? cmp(r.nTypes, nch, w.Xrnd, cur.T, w.DXrnd, cur.DT, &w.cX, &w.curT)
                 : cmp(r.nTypes, nch, w.Xrnd, w.Trnd, w.DXrnd, w.DTrnd, &w.cX, &w.cT);
        nulls[st::XY] = cmp(r.nTypes, o, w.Xrnd, r.Y, w.DXrnd, r.DY, &w.cX, &w.cY);
        if (firstOrder) {
            // The third argument must refer to the same T as XT does: with the current T its
            // correlation with E is the current one, with the permuted T the null one. Mixing them
            // would give a partial correlation of no consistent set of matrices.
            nulls[st::XE_T] = PartialCorrelation(nulls[st::XE], XT, one ? cs[ev::TE] : nulls[st::TE]);
            nulls[st::XY_T] = PartialCorrelation(nulls[st::XY], XT, one ? cs[ev::TY] : nulls[st::TY]);
        } else if (ro == 2) {
            double** Tc = one ? cur.T : w.Trnd;
            nulls[st::XE_T] = PartialMatrixCorrelation(pw, n, r.nTypes, r.nEnv, w.Xrnd, r.E, 2,
                                                       ratio, {{nch, r.selectedTraits, Tc}});
            nulls[st::XY_T] = PartialMatrixCorrelation(pw, n, r.nTypes, o, w.Xrnd, r.Y, 2, ratio,
                                                       {{nch, r.selectedTraits, Tc}});
        }
    }
    aux->XT = XT;
    // 7. The phylogenetic side against the current trait side.
    if (phyl && correlations) {
        double& PE = nulls[st::PE];
        double& PT = nulls[st::PT];
        double& PX = nulls[st::PX];
        // The phylogenetic statistics permute P and compare it with the current traits, types and
        // environment.
        PE = cmp(r.nTaxa, r.nEnv, w.Prnd, r.E, w.DPrnd, r.DE, &w.cP, &w.cE);
        PT = cmp(r.nTaxa, nch, w.Prnd, cur.T, w.DPrnd, cur.DT, &w.cP, &w.curT);
        PX = cmp(r.nTaxa, r.nTypes, w.Prnd, cur.X, w.DPrnd, cur.DX, &w.cP, &w.curX);
        if (firstOrder) {
            // The opposite pairing: the current P against the permuted T and X. These two serve
            // the statistics that remove P from TE and XE, where P stays unpermuted and its
            // correlation with E is therefore the current one.
            const double a = cmp(r.nTaxa, nch, cur.P, w.Trnd, cur.DP, w.DTrnd, &w.curP, &w.cT);
            const double b = cmp(r.nTaxa, r.nTypes, cur.P, w.Xrnd, cur.DP, w.DXrnd, &w.curP, &w.cX);
            nulls[st::PE_T] = PartialCorrelation(PE, PT, cs[ev::TE]);
            nulls[st::PE_X] = PartialCorrelation(PE, PX, cs[ev::XE]);
            nulls[st::TE_P] = PartialCorrelation(nulls[st::TE], a, cs[ev::PE]);
            nulls[st::XE_P] = PartialCorrelation(nulls[st::XE], b, cs[ev::PE]);
            nulls[st::PX_T] = PartialCorrelation(PX, PT, cs[ev::XT]);
            // Second order: the first three-way step has removed P from XE and TE, and the nested
            // call removes it from XT. XE_P and TE_P must be set by now. In the one-matrix form
            // the traits are not permuted, so TE.P and ro(PT) come from the current statistics.
            if (one)
                nulls[st::XE_TP] = PartialCorrelation(nulls[st::XE_P], cs[ev::TE_P],
                                                      PartialCorrelation(XT, b, cs[ev::PT]));
            else
                nulls[st::XE_TP] = PartialCorrelation(nulls[st::XE_P], nulls[st::TE_P],
                                                      PartialCorrelation(XT, b, a));
        } else if (ro == 2) {
            // Mode 2 removes the same matrices as the first-order branch, but hands the data
            // themselves to the partial correlation. Just trait matrices carry a selection; a null
            // one accompanies X, P and the diversities.
            const int* sel = r.selectedTraits;
            nulls[st::PE_T] = PartialMatrixCorrelation(pw, n, r.nTaxa, r.nEnv, w.Prnd, r.E, 2,
                                                       ratio, {{nch, sel, cur.T}});
            nulls[st::PE_X] = PartialMatrixCorrelation(pw, n, r.nTaxa, r.nEnv, w.Prnd, r.E, 2,
                                                       ratio, {{r.nTypes, nullptr, cur.X}});
            nulls[st::TE_P] = PartialMatrixCorrelation(pw, n, nch, r.nEnv, w.Trnd, r.E, 2, ratio,
                                                       {{r.nTaxa, nullptr, cur.P}});
            nulls[st::XE_P] = PartialMatrixCorrelation(pw, n, r.nTypes, r.nEnv, w.Xrnd, r.E, 2,
                                                       ratio, {{r.nTaxa, nullptr, cur.P}});
            nulls[st::PX_T] = PartialMatrixCorrelation(pw, n, r.nTaxa, r.nTypes, w.Prnd, cur.X, 2,
                                                       ratio, {{nch, sel, cur.T}});
            nulls[st::XE_TP] = PartialMatrixCorrelation(
                pw, n, r.nTypes, r.nEnv, w.Xrnd, r.E, 2, ratio,
                {{nch, sel, one ? cur.T : w.Trnd}, {r.nTaxa, nullptr, cur.P}});
        }
    }
    // 8.
    if (ro == 5)
        for (int f = 0; f < r.nEnv; f++) {
            F_X[f] = PseudoF(r, w.DXrnd, cur.anovaGroups[f], nullptr);
            F_P[f] = phyl ? PseudoF(r, w.DPrnd, cur.anovaGroups[f], nullptr) : 0;
        }
    // 9-11. Diversity.
    const bool fuzzy = UsesFuzzyDiversity(r);
    if (taxa) {
        // Formed in each permutation of OTUs, even when the quick entropy does without it, because
        // the correlation with M and the trace read it.
        PermuteRowsCols(o, r.Sb, otu, w.Srnd);
        if (phyl) {
            PermuteRowsCols(o, r.Sf, otu, w.Sf_rnd);
            PermuteRows(o, r.nAxesPhyl, r.scoresPhyl, otu, w.scoresPhylRnd);
        }
        // Keeps a value where the OTU occurs in the community and puts 0 elsewhere. The matrix
        // must have one column per OTU, in the order of the composition, because both are read at
        // the same j.
        auto keepPresent = [&](double** A, double** out) {
            for (int i = 0; i < n; i++)
                for (int j = 0; j < o; j++) out[i][j] = r.W_TCAP[i][j] > 0 ? A[i][j] : 0.0;
        };
        // Four null models choose a composition and a resemblance. Across plots the resemblance is
        // permuted, against W or, for fuzzy diversity, against the permuted X or P. Within plots
        // the resemblance stays as it is and the composition changes: abundances shuffled among a
        // community's OTUs, or, for fuzzy diversity, X or P kept where the OTU is present.
        double** CR;
        double** DRs;
        double** CF = nullptr;
        double** DFs = nullptr;
        bool rescale = fuzzy;
        if (!fuzzy && !r.withinPlotPermDiversityOpt) {
            CR = r.W_TCAP, DRs = w.Srnd;
            CF = r.W_TCAP, DFs = w.Sf_rnd;
        } else if (!fuzzy) {
            for (int i = 0; i < n; i++) {
                const int* l = lists.within[size_t(i)].data();
                // A community (5, 0, 3) with the list (3, 2, 1) becomes (3, 0, 5): the same
                // abundances are handed to other OTUs, so its total does not change.
                for (int j = 0; j < o; j++) w.WrndR[i][j] = r.W_TCAP[i][l[j] - 1];
            }
            // One shuffled composition serves both diversities, so traits and phylogeny undergo
            // the same rearrangement within each community.
            CR = w.WrndR, DRs = r.Sb;
            CF = w.WrndR, DFs = r.Sf;
        } else if (!r.withinPlotPermDiversityOpt) {
            CR = w.Xrnd, DRs = w.Srnd;
            CF = w.Prnd, DFs = w.Sf_rnd;
        } else {
            keepPresent(w.Xrnd, w.WrndR);
            CR = w.WrndR, DRs = r.Sb;
            if (phyl) keepPresent(w.Prnd, w.WrndF);
            CF = w.WrndF, DFs = r.Sf;
        }
        // Rao entropy over the pairs of OTUs present in each community when no value is
        // missing; the resemblance of the permuted OTUs read through the OTU list.
        const bool fastRao = w.fastRao && w.fastWcap && !fuzzy;
        // Within plots the composition already carries the permutation, so the resemblance is read
        // in its own order. Passing the OTU list there as well would permute twice.
        const int* order = r.withinPlotPermDiversityOpt ? nullptr : otu;
        if (fastRao)
            RaoIndexPresentPairs(*w.raoSb, n, CR, order, w.div, w.idx.data());
        else
            FunctionalDiversity(r, CR, DRs, false, r.sqrtDissimOpt_RaoTraits, rescale, w.div);
        // div is shared, so the trait diversity has to be copied out before the phylogenetic one
        // is formed in it.
        for (int i = 0; i < n; i++) w.Rrnd[i][0] = w.div[i];
        if (phyl) {
            if (fastRao)
                RaoIndexPresentPairs(*w.raoSf, n, CF, order, w.div, w.idx.data());
            else
                FunctionalDiversity(r, CF, DFs, r.SfIsDissim, r.sqrtDissimOpt_RaoPhyl, rescale, w.div);
            for (int i = 0; i < n; i++) w.Frnd[i][0] = w.div[i];
        }
    } else {
        // The diversity belongs to a community as a whole, so shuffling communities just moves the
        // values. The site list is the one used for T, X and P.
        for (int i = 0; i < n; i++) {
            w.Rrnd[i][0] = r.R[site[i] - 1];
            if (phyl) w.Frnd[i][0] = r.F[site[i] - 1];
        }
    }
    // G of the current data (the bootstrap sample's under the bootstrap), like every other
    // null value counted against the current statistics.
    for (int i = 0; i < n; i++) w.Grnd[i][0] = cur.G[site[i] - 1];
    // These row copies must be complete before the absolute differences below, which read them
    // beside the columns.
    for (int i = 0; i < n; i++) {
        w.Rrow[0][i] = w.Rrnd[i][0];
        w.Grow[0][i] = w.Grnd[i][0];
        w.Frow[0][i] = w.Frnd[i][0];
    }
    // 12.
    if (distancesNeeded) {
        AbsoluteDifferences(n, w.Rrnd, w.Rrow[0], w.DRrnd, mirror);
        AbsoluteDifferences(n, w.Grnd, w.Grow[0], w.DGrnd, mirror);
        if (phyl) AbsoluteDifferences(n, w.Frnd, w.Frow[0], w.DFrnd, mirror);
    }
    if (fastMantel) {
        // The differences were formed without packing, so the triangles are read back from the
        // matrices; the upper half suffices, mirrored or not.
        w.cR.From(n, w.DRrnd);
        w.cG.From(n, w.DGrnd);
        if (phyl) w.cF.From(n, w.DFrnd);
    }
    if (ro == 5)
        for (int f = 0; f < r.nEnv; f++) {
            F_R[f] = PseudoF(r, w.DRrnd, cur.anovaGroups[f], nullptr);
            F_F[f] = phyl ? PseudoF(r, w.DFrnd, cur.anovaGroups[f], nullptr) : 0;
        }
    // 13-14.
    if (correlations) {
        double& RE = nulls[st::RE];
        double& GE = nulls[st::GE];
        double& RY = nulls[st::RY];
        RE = cmp(1, r.nEnv, w.Rrnd, r.E, w.DRrnd, r.DE, &w.cR, &w.cE);
        GE = cmp(1, r.nEnv, w.Grnd, r.E, w.DGrnd, r.DE, &w.cG, &w.cE);
        const double RG = cmp(1, 1, w.Grnd, w.Rrnd, w.DGrnd, w.DRrnd, &w.cG, &w.cR);
        // As for XT, the diversity paired with X is the current one in the one-matrix form and the
        // permuted one otherwise. The correlation of T with R follows the same rule.
        const double XR = one ? cmp(r.nTypes, 1, w.Xrnd, cur.Rcol, w.DXrnd, cur.DR, &w.cX, &w.curR)
                              : cmp(r.nTypes, 1, w.Xrnd, w.Rrnd, w.DXrnd, w.DRrnd, &w.cX, &w.cR);
        const double TR = one ? cmp(nch, 1, w.Trnd, cur.Rcol, w.DTrnd, cur.DR, &w.cT, &w.curR)
                              : cmp(nch, 1, w.Trnd, w.Rrnd, w.DTrnd, w.DRrnd, &w.cT, &w.cR);
        RY = cmp(1, o, w.Rrnd, r.Y, w.DRrnd, r.DY, &w.cR, &w.cY);
        aux->XR = XR;
        aux->TR = TR;
        if (taxa) {
            // The permuted trait similarity is compared with M over pairs of OTUs, not of
            // communities. It is turned into 1 - S to match the side Prepare stored; in the site
            // mode no OTU is permuted and the statistic stays 0.
            if (fastMantel) w.cS.From(o, w.Srnd, true);
            if (fastMantel && w.cS.valid && w.cM.valid)
                nulls[st::UM] = Corr(w.cS, w.cM);
            else
                nulls[st::UM] = MatrixCorrelationLib(o, o, o, w.Srnd, r.M, w.Srnd, r.M, false,
                                                     false, r.squareDistMatrixOpt, r.opt_MatrixCorr);
            if (phyl) {
                // A phylogenetic resemblance that already is a dissimilarity must not be turned
                // round again, or the correlation would change its sign. The trait side is the
                // stored, unpermuted Sb.
                if (fastMantel) w.cSf.From(o, w.Sf_rnd, !r.SfIsDissim);
                if (fastMantel && w.cSf.valid && w.cSb.valid)
                    nulls[st::BF] = Corr(w.cSb, w.cSf);
                else
                    nulls[st::BF] = MatrixCorrelationLib(o, nch, r.nAxesPhyl, cur.Bnorm,
                                                         w.scoresPhylRnd, r.Sb, w.Sf_rnd, false,
                                                         r.SfIsDissim, r.squareDistMatrixOpt,
                                                         r.opt_MatrixCorr);
            }
        }
        if (phyl) nulls[st::FE] = cmp(1, r.nEnv, w.Frnd, r.E, w.DFrnd, r.DE, &w.cF, &w.cE);
        if (firstOrder) {
            const double XE = nulls[st::XE], TE = nulls[st::TE], XY = nulls[st::XY],
                         TY = nulls[st::TY];
            if (!one) {
                // R is removed first, then T from what is left. With XE 0.5, TE 0.4, XT 0.6, XR
                // 0.3, TR 0.5 and RE 0.2, the first step gives about 0.47, 0.35 and 0.54 for XE,
                // TE and XT, and the second about 0.35 for XE.TR.
                const double XE_R = PartialCorrelation(XE, XR, RE);
                const double TE_R = PartialCorrelation(TE, TR, RE);
                const double XT_R = PartialCorrelation(XT, XR, TR);
                nulls[st::XE_TR] = PartialCorrelation(XE_R, XT_R, TE_R);
                const double XY_R = PartialCorrelation(XY, XR, RY);
                const double TY_R = PartialCorrelation(TY, TR, RY);
                nulls[st::XY_TR] = PartialCorrelation(XY_R, XT_R, TY_R);
                nulls[st::RE_G] = PartialCorrelation(RE, RG, GE);
                aux->XE_R = XE_R, aux->TE_R = TE_R, aux->XT_R = XT_R;
            } else {
                // T and R are unpermuted here, so each correlation that does not involve X is
                // taken from the current statistics. TE.R is among them and is therefore not
                // passed to the trace.
                const double XE_R = PartialCorrelation(XE, XR, cs[ev::RE]);
                const double XT_R = PartialCorrelation(XT, XR, cs[ev::TR]);
                nulls[st::XE_TR] = PartialCorrelation(XE_R, XT_R, cs[ev::TE_R]);
                const double XY_R = PartialCorrelation(XY, XR, cs[ev::RY]);
                nulls[st::XY_TR] = PartialCorrelation(XY_R, XT_R, cs[ev::TY_R]);
                nulls[st::RE_G] = PartialCorrelation(RE, cs[ev::RG], cs[ev::GE]);
                aux->XE_R = XE_R, aux->XT_R = XT_R;
            }
        } else if (ro == 2) {
            double** Tc = one ? cur.T : w.Trnd;
            double** Rc = one ? cur.Rcol : w.Rrnd;
            nulls[st::XE_TR] = PartialMatrixCorrelation(pw, n, r.nTypes, r.nEnv, w.Xrnd, r.E, 2,
                                                        ratio, {{nch, r.selectedTraits, Tc}, {1, nullptr, Rc}});
            nulls[st::XY_TR] = PartialMatrixCorrelation(pw, n, r.nTypes, o, w.Xrnd, r.Y, 2, ratio,
                                                        {{nch, r.selectedTraits, Tc}, {1, nullptr, Rc}});
            nulls[st::RE_G] = PartialMatrixCorrelation(pw, n, 1, r.nEnv, w.Rrnd, r.E, 2, ratio,
                                                       {{1, nullptr, one ? cur.Gcol : w.Grnd}});
        }
    }
    // 15. The regression of the null traits and diversities on E.
    if (ro == 4) {
        // The diversities become further responses in the columns after the traits, and nResp says
        // how many of those columns take part. Rrnd and Frnd must be filled by now.
        const int nResp = nch + cur.nDivResponses;
        for (int i = 0; i < n; i++) {
            w.Trnd[i][nch] = w.Rrnd[i][0];
            if (phyl) w.Trnd[i][nch + 1] = w.Frnd[i][0];
        }
        regression(n, nResp, r.nEnv, w.Trnd, r.E, w.regCoef, w.regIntercept, w.regFitted, w.regR2,
                   w.regSS, false, nullptr, 0, false);
        // R2 comes first, then the coefficients variable by variable. With 3 responses and 2
        // variables, places 0 to 2 hold R2, 3 to 5 the coefficients of the first variable and 6 to
        // 8 those of the second.
        for (int k = 0; k < nResp; k++) modeValues[k] = w.regR2[k];
        for (int f = 0; f < r.nEnv; f++)
            for (int k = 0; k < nResp; k++) modeValues[nResp + f * nResp + k] = w.regCoef[f][k];
    }
}

// Prints the latest permutation from the work matrices, changing none of them. It needs the lists,
// null values and auxiliary correlations of that same Form call, and an open random-results file.
// The counters are given by the caller and are printed as they stand.
void NullStatistics::Trace(const PermTest_FunctionalPhyl_Correl_Input& r, const NullLists& lists,
                           int k, const double* nulls, const NullAuxiliary& aux,
                           const double* counters) const
{
    namespace st = statistic;
    const NullWork& w = *w_;
    FILE* f = r.rndFile;
    // Headings show k and the result lines k - 1, so the permutation headed 5 reports its
    // correlations as iteration 4.
    const int n = r.ncsm, o = r.nOTU, i = k - 1;
    const bool taxa = r.optTaxaSiteShuffle == 't';
    // Means mode 1 here, where the distance matrices belong to the correlations, and not the
    // one-matrix option that bears the same name in Form.
    const bool one = r.opt_ro == 1;
    const int* otu = lists.otu.data();
    const int* site = lists.site.data();
    const bool within = r.withinPlotPermDiversityOpt;
    // 1. The trait side.
    if (taxa) {
        fprintf(f, "\n\nITERATION\t%d\n", k);
        fprintf(f, "Permuted trait matrix (Brnd):\n");
        PrintMatrixTab(f, o, r.nch, w.Brnd, 6);
        fprintf(f, "\nOrder of original OTUs in permuted traits matrix Brnd:\t");
        PrintVectorTab(f, o, otu);
        fprintf(f, "\n\nMatrix Trnd (%d communities by %d traits) generated after Brnd (Trnd = W x Brnd):\n", n, r.nch);
    } else {
        fprintf(f, "\nOrder of original communities in permuted traits matrix Trnd:\t");
        PrintVectorTab(f, n, site);
        fprintf(f, "\n\nMatrix Trnd (%d communities by %d traits) permuted by site shuffle:\n", n, r.nch);
    }
    PrintMatrixTab(f, n, r.nch, w.Trnd, 6);
    if (one) {
        fprintf(f, "\nResemblance matrix DT between %d communities:\n", n);
        // Reads the lower triangle, which is filled because Form mirrors the distances whenever
        // the trace is on.
        PrintLowerHalfMatrixTab(f, n, w.DTrnd, 6);
    }
    fprintf(f, "\nIteration %d\tRandom ro(TE) =\t%g\tCummulative frequency for ro(TE)=%g\n", i,
            nulls[st::TE], counters[st::TE]);
    // 2. X.
    fprintf(f, "\n\nITERATION\t%d\n", k);
    if (taxa) {
        fprintf(f, "Permuted belonging matrix (Urnd) based on traits:\n");
        // Form makes this copy under the trace even when its product does not need it, so what is
        // printed belongs to the present permutation.
        PrintMatrixTab(f, o, r.nTypes, w.Urnd, 6);
        fprintf(f, "\nOrder of original OTUs in permuted belongin matrix Urnd:\t");
        PrintVectorTab(f, o, otu);
        fprintf(f, "\n\nMatrix Xrnd (%d communities by %d PFTs) generated after Urnd (Xrnd = W x Urnd):\n", n, r.nTypes);
    } else {
        fprintf(f, "\nOrder of original communities in permuted matrix Xrnd:\t");
        PrintVectorTab(f, n, site);
        fprintf(f, "\n\nMatrix Xrnd (%d communities by %d PFTs) generated by site shuffle:\n", n, r.nTypes);
    }
    PrintMatrixTab(f, n, r.nTypes, w.Xrnd, 6);
    if (one) {
        fprintf(f, "\nResemblance matrix DX between %d communities:\n", n);
        PrintLowerHalfMatrixTab(f, n, w.DXrnd, 6);
    }
    fprintf(f, "\nIteration %d\tRandom ro(XT) =\t%g\tRandom ro(XE) =\t%g\tRandom ro(XE.T) =\t%g\tCummulative frequency for ro(XE)=%g\tCummulative frequency for ro(XE.T)=%g\n",
            i, aux.XT, nulls[st::XE], nulls[st::XE_T], counters[st::XE], counters[st::XE_T]);
    // 3. P.
    if (r.includePhylogeny) {
        if (taxa) {
            fprintf(f, "Permuted belonging matrix (Qrnd) based on phylogeny:\n");
            PrintMatrixTab(f, o, r.nTaxa, w.Qrnd, 6);
            fprintf(f, "\nOrder of original OTUs in permuted belongin matrix Qrnd:\t");
            PrintVectorTab(f, o, otu);
            fprintf(f, "\n\nMatrix Prnd (%d communities by %d taxa) generated after Qrnd (Prnd = W x Qrnd):\n", n, r.nTaxa);
        } else {
            fprintf(f, "\n\nITERATION\t%d\n", k);
            fprintf(f, "\nOrder of original communities in permuted matrix Prnd:\t");
            PrintVectorTab(f, n, site);
            fprintf(f, "\n\nMatrix Prnd (%d communities by %d taxa) generated site shuffle:\n", n, r.nTaxa);
        }
        PrintMatrixTab(f, n, r.nTaxa, w.Prnd, 6);
        if (one) {
            fprintf(f, "\nResemblance matrix DP between %d communities:\n", n);
            PrintLowerHalfMatrixTab(f, n, w.DPrnd, 6);
        }
        fprintf(f, "\nIteration %d\tRandom values and cummulative frequencies for the following:\n ro(PE) =\t%g\t%g\nRandom ro(PT) =\t%g\t%g\nRandom ro(PX) =\t%g\t%g\nRandom ro(PX.T) =\t%g\t%g\nRandom ro(TE.P) =\t%g\t%g\nRandom ro(XE.P) =\t%g\t%g\nRandom ro(XE.TP) =\t%g\t%g\nRandom ro(PE.T) =\t%g\t%g\nRandom ro(PE.X) =\t%g\t%g\n",
                i, nulls[st::PE], counters[st::PE], nulls[st::PT], counters[st::PT], nulls[st::PX],
                counters[st::PX], nulls[st::PX_T], counters[st::PX_T], nulls[st::TE_P],
                counters[st::TE_P], nulls[st::XE_P], counters[st::XE_P], nulls[st::XE_TP],
                counters[st::XE_TP], nulls[st::PE_T], counters[st::PE_T], nulls[st::PE_X],
                counters[st::PE_X]);
    }
    // 4. R.
    fprintf(f, "\n\nITERATION\t%d\n", k);
    if (taxa) {
        // Prints the thing that was permuted: the resemblance across plots, or the composition
        // within plots.
        if (!within) {
            fprintf(f, "Permuted similarity matrix (Srnd):\n");
            PrintMatrixTab(f, o, o, w.Srnd, 6);
            fprintf(f, "\nOrder of original OTUs in permuted similarity matrix Srnd:\t");
            PrintVectorTab(f, o, otu);
            fprintf(f, "\n\nRao entropy vector Rrnd (%d communities) generated after Srnd:\n", n);
        } else {
            fprintf(f, "Permuted composition matrix W (Wrnd):\n");
            PrintMatrixTab(f, n, o, w.WrndR, 6);
            fprintf(f, "\n\nRao entropy vector Rrnd (%d communities) generated after Wrnd:\n", n);
        }
    } else {
        fprintf(f, "\nOrder of original OTUs in permuted Rao diversity vector:\t");
        PrintVectorTab(f, n, site);
        fprintf(f, "\n\nRao entropy vector Rrnd (%d communities) generated by site shuffle:\n", n);
    }
    PrintMatrixTab(f, 1, n, w.Rrow, 6);
    if (one) {
        fprintf(f, "\nResemblance matrix DR between %d communities:\n", n);
        PrintLowerHalfMatrixTab(f, n, w.DRrnd, 6);
        fprintf(f, "\nResemblance matrix DV between %d communities:\n", n);
        PrintLowerHalfMatrixTab(f, n, w.DVrnd, 6);
    }
    // 5. G.
    fprintf(f, "\n\nITERATION\t%d\n", k);
    fprintf(f, "\nOrder of original OTUs in permuted Gini-Simpson diversity vector:\t");
    PrintVectorTab(f, n, site);
    fprintf(f, "\n\nGini-Simpson vector Grnd (%d communities) generated by site shuffle:\n", n);
    PrintMatrixTab(f, 1, n, w.Grow, 6);
    if (one) {
        fprintf(f, "\nResemblance matrix DG between %d communities:\n", n);
        PrintLowerHalfMatrixTab(f, n, w.DGrnd, 6);
    }
    // The format expects the iteration, thirteen correlations and eight counters in exactly this
    // order, so a value added to the text needs its argument at the same place. Correlations that
    // the mode or the one-matrix option leaves out appear with the value they were reset to.
    fprintf(f, "\nIteration %d\tRandom ro(RE) =\t%g\tRandom ro(GE) =\t%g\tRandom ro(RE_G) =\t%g\tRandom ro(XR) =\t%g\tRandom ro(TR) =\t%g\tRandom ro(XE.R) =\t%g\tRandom ro(TE.R) =\t%g\tRandom ro(XT.R) =\t%g\tRandom ro(XE.TR) =\t%g\tRandom ro(RY) =\t%g\tRandom ro(VE) =\t%g\tRandom ro(ZY) =\t%g\tRandom ro(BM) =\t%g\tCummulative frequency for ro(RE)=\t%g\tCummulative frequency for ro(GE)=\t%g\tCummulative frequency for ro(RE_G)=\t%g\tCummulative frequency for ro(XE.TR)=\t%g\tCummulative frequency for ro(VE)=\t%g\tCummulative frequency for ro(RY)=\t%g\tCummulative frequency for ro(ZY)=\t%g\tCummulative frequency for ro(BM)=\t%g\n",
            i, nulls[st::RE], nulls[st::GE], nulls[st::RE_G], aux.XR, aux.TR, aux.XE_R, aux.TE_R,
            aux.XT_R, nulls[st::XE_TR], nulls[st::RY], nulls[st::VE], nulls[st::ZY], nulls[st::UM],
            counters[st::RE], counters[st::GE], counters[st::RE_G], counters[st::XE_TR],
            counters[st::VE], counters[st::RY], counters[st::ZY], counters[st::UM]);
    // 6. F.
    if (r.includePhylogeny) {
        if (taxa) {
            if (!within) {
                fprintf(f, "Permuted phylogenetic similarity matrix (Sf_rnd):\n");
                PrintMatrixTab(f, o, o, w.Sf_rnd, 6);
                fprintf(f, "\nOrder of original OTUs in permuted similarity matrix Sf_rnd:\t");
                PrintVectorTab(f, o, otu);
                fprintf(f, "\n\nRao entropy vector Rrnd (%d communities) generated after Sf_rnd:\n", n);
            } else {
                fprintf(f, "Permuted composition matrix W (Wrnd):\n");
                // Fuzzy diversity has a composition of its own for the phylogeny, formed from P.
                // Otherwise both diversities were taken from the one shuffled W.
                PrintMatrixTab(f, n, o, UsesFuzzyDiversity(r) ? w.WrndF : w.WrndR, 6);
                fprintf(f, "\n\nRao entropy vector Rrnd (%d communities) generated after Wrnd:\n", n);
            }
        } else {
            fprintf(f, "\nOrder of original communities in permuted phylogenetic diversity vector:\t");
            PrintVectorTab(f, n, site);
            fprintf(f, "\n\nRao entropy vector Rrnd (%d communities) generated by site shuffle:\n", n);
        }
        PrintMatrixTab(f, 1, n, w.Frow, 6);
        if (one) {
            fprintf(f, "\nResemblance matrix DR between %d communities:\n", n);
            PrintLowerHalfMatrixTab(f, n, w.DFrnd, 6);
        }
        fprintf(f, "\nIteration %d\tRandom ro(FE) =\t%g\tCummulative frequency for ro(FE)=%g\n", i,
                nulls[st::FE], counters[st::FE]);
    }
}
