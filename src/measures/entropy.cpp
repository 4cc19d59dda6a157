/*
 * Turns frequency vectors and two- or three-way tables into proportions and reduces them to
 * entropies or divergences. Two accumulators do the arithmetic, and both skip any proportion that
 * is not positive; the table types feed them by marking missing cells with -1 and building margins
 * from the cells present. The pairwise and triplet measures first find the largest state count,
 * allocate one table of that side, then refill it for each combination and pass it to a measure
 * with its actual dimensions. The florula and valence routines reduce a species by community
 * matrix to counts and send these through the same vector entropy.
 */
#include "measures/entropy.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "numeric/arrays.h"
#include "numeric/checked_input.h"
#include "numeric/console.h"
#include "numeric/matrix_algebra.h"
#include "numeric/missing_value.h"
#include "numeric/printers.h"
#include "numeric/progress.h"

namespace {

// Accumulates a Renyi entropy over proportions: only positive proportions enter the sums.
class RenyiSum {
public:
    // The Shannon form needs alpha to equal 1 exactly, since the general form divides by 1 -
    // alpha. A value merely close to 1 takes the general form with a very small divisor.
    explicit RenyiSum(double alpha) : alpha_(alpha), shannon_(alpha == 1.0) {}
    void add(double p)
    {
        // Written as a negated test so that NaN is skipped along with zeros, negatives and the -1
        // marks of missing cells. Callers can therefore pass proportions formed as 0/0, or a joint
        // table with its marks, without filtering.
        if (!(p > 0.0)) return;
        any_ = true;
        sum_ += shannon_ ? p * std::log(p) : std::pow(p, alpha_);
    }
    // The logarithmic form returns the absolute value of its sum; no positive proportion
    // (a table or vector without a positive total) gives 0.
    double value() const
    {
        // Without this guard an empty sum would reach log(0) in the general form and give an
        // infinite entropy.
        if (!any_) return 0.0;
        // With proportions 0.5 and 0.5 both forms give ln 2: order 1 sums to -0.693 and changes
        // sign, order 2 sums to 0.25 + 0.25 = 0.5 and gives ln(0.5) / (1 - 2). A single proportion
        // of 1 gives 0.
        return shannon_ ? std::fabs(-sum_) : std::log(sum_) / (1.0 - alpha_);
    }

private:
    double alpha_;
    bool shannon_;
    bool any_ = false;
    double sum_ = 0.0;
};

// Accumulates the divergence of proportions p from a model q over the cells with p > 0.
class DivergenceSum {
public:
    explicit DivergenceSum(double alpha) : alpha_(alpha), shannon_(alpha == 1.0) {}
    // The caller supplies q greater than 0 wherever p is positive, because q is a divisor here.
    // Cells with p = 0 return before q is used.
    void add(double p, double q)
    {
        if (!(p > 0.0)) return;
        any_ = true;
        sum_ += shannon_ ? p * std::log(p / q) : std::pow(p, alpha_) / std::pow(q, alpha_ - 1.0);
    }
    double value() const
    {
        if (!any_) return 0.0;
        // The model q need not sum to 1 over the cells, so the Shannon sum can be negative; the
        // absolute value is what is reported. The general form keeps its sign.
        return shannon_ ? std::fabs(sum_) : std::log(sum_) / (alpha_ - 1.0);
    }

private:
    double alpha_;
    bool shannon_;
    bool any_ = false;
    double sum_ = 0.0;
};

// Joint proportions of a two-way table and its margins, over the cells that are not -999.
// With a total that is not positive the proportions are not formed (they stay 0).
struct TableProportions {
    std::vector<double> joint, rows, cols;  // joint: -1 marks a missing cell
    double total = 0.0;

    TableProportions(int nR, int nC, double** T) : joint(size_t(nR) * nC, -1.0), rows(nR, 0.0),
                                                    cols(nC, 0.0)
    {
        // The total has to be complete before any proportion is formed, hence two passes over the
        // table. Missing cells count in neither, so the proportions of the cells present sum to 1.
        for (int i = 0; i < nR; i++)
            for (int j = 0; j < nC; j++)
                if (!isMissing(T[i][j])) total += T[i][j];
        // On this early return the joint entries all stay at -1 and the margins at 0. The
        // accumulators skip both, so every entropy or divergence of such a table comes out as 0.
        if (!(total > 0.0)) return;
        for (int i = 0; i < nR; i++) {
            for (int j = 0; j < nC; j++) {
                if (isMissing(T[i][j])) continue;
                const double p = T[i][j] / total;
                joint[size_t(i) * nC + j] = p;
                rows[i] += p;
                cols[j] += p;
            }
        }
    }
};

// Takes the joint vector as well as the margins: the -1 marks are dropped by RenyiSum::add, so a
// missing cell does not influence the result.
double Renyi(const std::vector<double>& p, double alpha)
{
    RenyiSum h(alpha);
    for (double v : p) h.add(v);
    return h.value();
}

// The entropies of the table and the coherence for one order alpha.
struct EntropyPoint {
    double joint, cols, rows, mutual, a, coh;
};

EntropyPoint EntropyAt(const TableProportions& t, double alpha)
{
    EntropyPoint e;
    e.joint = Renyi(t.joint, alpha);
    e.cols = Renyi(t.cols, alpha);
    e.rows = Renyi(t.rows, alpha);
    // For orders other than 1 this difference can fall below 0, which is why the next test resets
    // it. It is also not the same quantity as MutualEntropyMV for those orders; at order 1 the two
    // agree up to rounding.
    e.mutual = e.rows + e.cols - e.joint;
    // A table concentrated in one cell (Hjoint = 0) carries no association.
    if (e.mutual < 0.0 || e.joint == 0.0) {
        e.mutual = 0.0;
        e.a = 1.0;
        e.coh = 0.0;
    } else {
        // For a 2 x 2 table with 5 on the diagonal and 0 elsewhere, the joint, row and column
        // entropies are all ln 2, so mutual = ln 2, a = 0 and coh = 1. For independent margins
        // mutual is 0, a = 1 and coh = 0.
        e.a = 1.0 - e.mutual / e.joint;
        e.coh = std::sqrt(1.0 - e.a * e.a);
    }
    return e;
}

// Visits the orders alphaStart + i * alphaStep <= alphaEnd, each formed from i rather than by
// repeated addition (0.1 added ten times is not 1); only the first when the step is not
// positive, so that the loop always ends.
template <class Visit>
void ForEachAlpha(double alphaStart, double alphaEnd, double alphaStep, Visit visit)
{
    for (int i = 0;; i++) {
        // From 0 in steps of 0.1 the entry i = 10 is exactly 1, so the accumulators switch to the
        // Shannon form there. A repeated sum would miss that equality.
        const double alpha = alphaStart + i * alphaStep;
        // Negated so that a NaN order also ends the loop. When alphaStart lies above alphaEnd
        // nothing is visited and the output arrays stay untouched.
        if (!(alpha <= alphaEnd)) break;
        visit(i, alpha);
        if (!(alphaStep > 0.0)) break;
    }
}

// The divergence term of one pair of values: a ln(2a/(a+b)) + b ln(2b/(a+b)), each part
// taken only when its own value is positive.
double DivergenceTerm(double a, double b)
{
    // Equal values give 0, since both logarithms are ln 1. With a = 4 and b = 0 the result is 4 ln
    // 2 = 2.773. The tests on each value keep 0 * log(0), which is NaN, out of the sum.
    double v = 0.0;
    if (a > 0.0) v += a * std::log(2.0 * a / (a + b));
    if (b > 0.0) v += b * std::log(2.0 * b / (a + b));
    return v;
}

// A categorical value's state code; every value other than -999 is a state.
inline int StateCode(double v) { return int(v); }

// A linear scan, so building a state list costs up to n times the number of states. The index
// returned is the row, column or layer of the state in the tables.
int FindState(const int* states, int count, int code)
{
    for (int s = 0; s < count; s++)
        if (states[s] == code) return s;
    return -1;
}

// States of x other than -999 in order of first appearance into states (room for n).
int CollectStates(int n, const double* x, int* states)
{
    int count = 0;
    for (int i = 0; i < n; i++) {
        if (isMissing(x[i])) continue;
        const int code = StateCode(x[i]);
        if (FindState(states, count, code) < 0) states[count++] = code;
    }
    return count;
}

// The label is used as the format string and must hold exactly one %d, which receives the count.
void PrintStates(FILE* f, const char* label, int count, const int* states)
{
    fprintf(f, label, count);
    for (int s = 0; s < count; s++) fprintf(f, "%d\t", states[s]);
}

// Work buffers for the state lists of up to three variables of n observations.
struct StateLists {
    std::vector<int> s0, s1, s2;
    // In the worst case each observation has its own state, so n entries are enough for every
    // list. The minimum of 1 keeps the buffers non-empty when n is 0.
    explicit StateLists(int n) : s0(std::max(n, 1)), s1(std::max(n, 1)), s2(std::max(n, 1)) {}
};

void Contingency2(int n, const double* x, const double* y, double** T, int* nStates, FILE* f,
                  StateLists& lists)
{
    // Each variable's states are collected over all its own present values, even where the other
    // variable is missing. A state seen only in such observations still gets a row or column, and
    // that one stays all zero.
    const int nx = CollectStates(n, x, lists.s0.data());
    const int ny = CollectStates(n, y, lists.s1.data());
    nStates[0] = nx;
    nStates[1] = ny;
    // Clears just the nx by ny block in use; cells of a larger T outside it keep their contents.
    // Readers must therefore use nStates as the dimensions.
    for (int i = 0; i < nx; i++) std::fill(T[i], T[i] + ny, 0.0);
    for (int o = 0; o < n; o++) {
        if (isMissing(x[o]) || isMissing(y[o])) continue;
        // The lookup cannot return -1: both values are present, and CollectStates has already
        // entered their codes using the same conversion.
        const int i = FindState(lists.s0.data(), nx, StateCode(x[o]));
        const int j = FindState(lists.s1.data(), ny, StateCode(y[o]));
        T[i][j] += 1.0;
    }
    if (f) {
        PrintStates(f, "Row states (%d): ", nx, lists.s0.data());
        PrintStates(f, "\nColumn states (%d): ", ny, lists.s1.data());
        fprintf(f, "\n");
        PrintMatrixFloat(f, nx, ny, T, 6, 0);
    }
}

void Contingency3(int n, const double* x, const double* y, const double* z, double*** T3,
                  int* nStates, FILE* f, StateLists& lists)
{
    const int nx = CollectStates(n, x, lists.s0.data());
    const int ny = CollectStates(n, y, lists.s1.data());
    const int nz = CollectStates(n, z, lists.s2.data());
    nStates[0] = nx;
    nStates[1] = ny;
    nStates[2] = nz;
    // As in the two-way case, only the block of nx by ny by nz cells is cleared, and the caller's
    // array must be at least that large.
    for (int i = 0; i < nx; i++)
        for (int j = 0; j < ny; j++) std::fill(T3[i][j], T3[i][j] + nz, 0.0);
    for (int o = 0; o < n; o++) {
        if (isMissing(x[o]) || isMissing(y[o]) || isMissing(z[o])) continue;
        const int i = FindState(lists.s0.data(), nx, StateCode(x[o]));
        const int j = FindState(lists.s1.data(), ny, StateCode(y[o]));
        const int k = FindState(lists.s2.data(), nz, StateCode(z[o]));
        T3[i][j][k] += 1.0;
    }
    if (f) {
        PrintStates(f, "Row states (%d): ", ny, lists.s1.data());
        PrintStates(f, "\nColumn states (%d): ", nz, lists.s2.data());
        fprintf(f, "\n");
        // The cube is printed as one ny by nz slice for each state of x, in the order in which
        // those states first appear.
        for (int i = 0; i < nx; i++) PrintMatrixFloat(f, ny, nz, T3[i], 6, 0);
    }
}

// Largest number of states of any variable (row of X), at least 1: the side of the one table
// that serves every pair.
int LargestStateCount(int nVar, int nObs, double** X, StateLists& lists)
{
    int side = 1;
    // The list s0 serves as scratch space here and is overwritten for each variable. The later
    // table routines collect their own states again, so nothing depends on what is left in it.
    for (int v = 0; v < nVar; v++) side = std::max(side, CollectStates(nObs, X[v], lists.s0.data()));
    return side;
}

FILE* OpenTables(char printTables, const char* name)
{
    // The flag is compared with the number 1, not the character '1'. A null result means no
    // printing, and the callers test for it before writing or closing.
    return printTables == 1 ? fopenck(name, nullptr, "w") : nullptr;
}

// For every pair j <= k of the variables in the rows of X: D[j][k] = measure(table, rows, cols).
template <class Measure>
void PairwiseTables(int nVar, int nObs, double** X, double** D, char printTables, Measure measure)
{
    FILE* f = OpenTables(printTables, "Tables.txt");
    StateLists lists(nObs);
    const int side = LargestStateCount(nVar, nObs, X, lists);
    double** T = newMatrix<double>(side, side);
    int nStates[2];
    for (int j = 0; j < nVar; j++) {
        // Starting at k = j includes each variable against itself. Its table is diagonal, so with
        // MutualEntropyMV at order 1 the diagonal of D holds the variable's own Shannon entropy.
        for (int k = j; k < nVar; k++) {
            for (int r = 0; r < side; r++) std::fill(T[r], T[r] + side, 0.0);
            if (f) fprintf(f, "\nContingency table var.%d x var.%d:\n", j + 1, k + 1);
            Contingency2(nObs, X[j], X[k], T, nStates, f, lists);
            // The measure gets the actual state counts rather than side, because T is sized for
            // the variable with most states and is usually larger than this pair needs.
            D[j][k] = measure(T, nStates[0], nStates[1]);
        }
    }
    free2D(T, side);
    if (f) fclose(f);
}

double TableTotal(int nR, int nC, double** T)
{
    double total = 0.0;
    for (int i = 0; i < nR; i++)
        for (int j = 0; j < nC; j++)
            if (!isMissing(T[i][j])) total += T[i][j];
    return total;
}

// The two-way and one-way margins of a three-way table of proportions.
struct CubeProportions {
    int s1, s2, s3;
    double total = 0.0;
    std::vector<double> p, p12, p13, p23, p1, p2, p3;  // p: -1 marks a missing cell

    CubeProportions(int a, int b, int c, double*** T3)
        : s1(a), s2(b), s3(c), p(size_t(a) * b * c, -1.0), p12(size_t(a) * b, 0.0),
          p13(size_t(a) * c, 0.0), p23(size_t(b) * c, 0.0), p1(a, 0.0), p2(b, 0.0), p3(c, 0.0)
    {
        // As for the two-way table, the total comes first. If it is not positive, p stays at -1
        // and the margins at 0, so CubeDivergence adds no term and returns 0.
        for (int i = 0; i < s1; i++)
            for (int j = 0; j < s2; j++)
                for (int k = 0; k < s3; k++)
                    if (!isMissing(T3[i][j][k])) total += T3[i][j][k];
        if (!(total > 0.0)) return;
        for (int i = 0; i < s1; i++) {
            for (int j = 0; j < s2; j++) {
                for (int k = 0; k < s3; k++) {
                    if (isMissing(T3[i][j][k])) continue;
                    const double v = T3[i][j][k] / total;
                    p[index(i, j, k)] = v;
                    // Each two-way margin is stored row by row with its second subscript running
                    // fastest. The models in MutualEntropy3D_MV repeat these offsets, so both
                    // places must change together.
                    p12[size_t(i) * s2 + j] += v;
                    p13[size_t(i) * s3 + k] += v;
                    p23[size_t(j) * s3 + k] += v;
                    p1[i] += v;
                    p2[j] += v;
                    p3[k] += v;
                }
            }
        }
    }
    size_t index(int i, int j, int k) const { return (size_t(i) * s2 + j) * s3 + k; }
};

}  // namespace

double EntropyVector(int n, const double* x, double alpha)
{
    // Missing values are not recognised here: a -999 would enter the total as a number. When all
    // values are 0 each quotient is 0/0 = NaN, which RenyiSum skips, so the result is 0.
    double total = 0.0;
    for (int i = 0; i < n; i++) total += x[i];
    RenyiSum h(alpha);
    for (int i = 0; i < n; i++) h.add(x[i] / total);
    return h.value();
}

double EntropyVectorCodeLength(int n, const double* x, double alpha, double* code)
{
    if (alpha == 1.0) {
        double total = 0.0;
        for (int i = 0; i < n; i++) total += x[i];
        for (int i = 0; i < n; i++) {
            const double p = x[i] / total;
            // Entries with a proportion of 0 are left as the caller had them, and for any order
            // other than 1 the whole array is. At order 1 the returned entropy is the sum of p_i *
            // code[i] over the entries written.
            if (p > 0.0) code[i] = -std::log(p);
        }
    }
    return EntropyVector(n, x, alpha);
}

void EntropyMV(int nR, int nC, double** T, double* Hjoint, double* Hcols, double* Hrows,
               double alphaStart, double alphaEnd, double alphaStep)
{
    // The proportions do not depend on the order, so they are formed once and reused for every
    // alpha. The outputs are indexed from 0 and need room for all the orders visited.
    const TableProportions t(nR, nC, T);
    ForEachAlpha(alphaStart, alphaEnd, alphaStep, [&](int i, double alpha) {
        Hjoint[i] = Renyi(t.joint, alpha);
        Hcols[i] = Renyi(t.cols, alpha);
        Hrows[i] = Renyi(t.rows, alpha);
    });
}

void Entropy_MV(int nR, int nC, double** T, double* Hjoint, double* Hcols, double* Hrows,
                double* I, double* a, double* coh, double alphaStart, double alphaEnd,
                double alphaStep)
{
    const TableProportions t(nR, nC, T);
    ForEachAlpha(alphaStart, alphaEnd, alphaStep, [&](int i, double alpha) {
        const EntropyPoint e = EntropyAt(t, alpha);
        Hjoint[i] = e.joint;
        Hcols[i] = e.cols;
        Hrows[i] = e.rows;
        I[i] = e.mutual;
        a[i] = e.a;
        coh[i] = e.coh;
    });
}

double CoheCoefMV(int nR, int nC, double** T, double alpha)
{
    // The conversion to float drops digits, so the result can differ from the coh entry of
    // Entropy_MV in the later decimals.
    return float(EntropyAt(TableProportions(nR, nC, T), alpha).coh);
}

double EntropyRows(int nR, int nC, double** T, double alpha)
{
    return Renyi(TableProportions(nR, nC, T).rows, alpha);
}

double EntropyCols(int nR, int nC, double** T, double alpha)
{
    return float(Renyi(TableProportions(nR, nC, T).cols, alpha));
}

double MutualEntropyMV(int nR, int nC, double** T, double alpha)
{
    const TableProportions t(nR, nC, T);
    DivergenceSum d(alpha);
    for (int i = 0; i < nR; i++)
        for (int j = 0; j < nC; j++) {
            const double p = t.joint[size_t(i) * nC + j];
            // Skips the -1 marks and empty cells before the margins are multiplied. With 5 and 5
            // on the diagonal of a 2 x 2 table, each p is 0.5 against 0.25, giving 2 * 0.5 * ln 2
            // = 0.693 at order 1.
            if (p > 0.0) d.add(p, t.rows[i] * t.cols[j]);
        }
    return d.value();
}

namespace {

// Divergence of the positive three-way proportions of T3 from model(c, i, j, k).
template <class Model>
double CubeDivergence(int s1, int s2, int s3, double*** T3, double alpha, Model model)
{
    const CubeProportions c(s1, s2, s3, T3);
    DivergenceSum d(alpha);
    for (int i = 0; i < s1; i++)
        for (int j = 0; j < s2; j++)
            for (int k = 0; k < s3; k++) {
                const double p = c.p[c.index(i, j, k)];
                // The model is evaluated only where the cell itself is positive. With non-negative
                // counts every margin containing that cell is then positive too, so the division
                // in the model cannot be by 0.
                if (p > 0.0) d.add(p, model(c, i, j, k));
            }
    return d.value();
}

}  // namespace

double MutualEntropy3D_MV(int s1, int s2, int s3, double*** T3, double alpha)
{
    // The model without three-way interaction: p_ij p_ik p_jk / (p_i p_j p_k).
    return CubeDivergence(s1, s2, s3, T3, alpha, [](const CubeProportions& c, int i, int j, int k) {
        // In a uniform 2 x 2 x 2 table the pair margins are 1/4 and the single ones 1/2, so the
        // model gives (1/64) / (1/8) = 1/8, equal to the cell, and the divergence is 0.
        return c.p12[size_t(i) * c.s2 + j] * c.p13[size_t(i) * c.s3 + k] *
               c.p23[size_t(j) * c.s3 + k] / (c.p1[i] * c.p2[j] * c.p3[k]);
    });
}

double ThreeWayInteraction_MV(int s1, int s2, int s3, double*** T3, double alpha)
{
    // The product of the one-way margins.
    return CubeDivergence(s1, s2, s3, T3, alpha, [](const CubeProportions& c, int i, int j, int k) {
        // With half the total in cell (0,0,0) and half in (1,1,1), each margin is 1/2 and the
        // model 1/8, so order 1 gives 2 * 0.5 * ln 4 = 1.386.
        return c.p1[i] * c.p2[j] * c.p3[k];
    });
}

double SumAbsDeviations(int n, const double* x, const double* y, bool squared)
{
    double tx = 0.0, ty = 0.0;
    for (int i = 0; i < n; i++) {
        tx += x[i];
        ty += y[i];
    }
    if (!(tx > 0.0) || !(ty > 0.0)) return 0.0;
    double sum = 0.0;
    for (int i = 0; i < n; i++) {
        const double d = x[i] / tx - y[i] / ty;
        sum += squared ? d * d : std::fabs(d);
    }
    // The factor 0.5 scales non-negative data to the range 0 to 1: x = (2, 0) and y = (0, 5)
    // become (1, 0) and (0, 1), whose differences sum to 2 and give 1.
    return 0.5 * sum;
}

void IDivergenceMV(int n, int p, double** X, double** D)
{
    HandleEventInfoWhere("IDivergenceMV");
    for (int i = 0; i < n; i++)
        for (int j = i; j < n; j++) {
            double sum = 0.0;
            for (int k = 0; k < p; k++) {
                // Variables are dropped pair by pair, so different entries of D can rest on
                // different variables. A pair with no shared variable gets 0, the same value as
                // two identical rows.
                if (isMissing(X[i][k]) || isMissing(X[j][k])) continue;
                sum += DivergenceTerm(X[i][k], X[j][k]);
            }
            D[i][j] = sum;
        }
}

void MutualInformationMV(int n, int p, double** X, double** D)
{
    HandleEventInfoWhere("MutualInformationMV");
    // D must hold the full divergences before the totals are subtracted in place below. For
    // complete rows (1, 3) and (2, 6) the divergence is 0.680, and so is the term for the totals 4
    // and 8; the difference is 0 because the rows are proportional.
    IDivergenceMV(n, p, X, D);
    std::vector<double> totals(std::max(n, 1));
    RowTotalsMV(n, p, X, totals.data());
    for (int i = 0; i < n; i++)
        for (int j = i; j < n; j++) D[i][j] -= DivergenceTerm(totals[i], totals[j]);
}

void IDivergenceNeighbours(int n, int p, double** X, double** D, int lag)
{
    // Writes one diagonal of D and leaves the rest untouched; lag 0 is the main diagonal and a lag
    // of n or more writes nothing. The lag must not be negative, as it is added directly to a row
    // index.
    for (int j = 0; j + lag < n; j++) {
        double sum = 0.0;
        for (int k = 0; k < p; k++) sum += DivergenceTerm(X[j][k], X[j + lag][k]);
        D[j][j + lag] = sum;
    }
}

// The comparison is exact, with no tolerance. That suits the 0/1 lists of FlorulaFrequencies; with
// n = 0 the vectors count as equal.
int CompareVector(int n, const double* x, const double* y)
{
    for (int i = 0; i < n; i++)
        if (x[i] != y[i]) return 0;
    return 1;
}

int FlorulaFrequencies(int nSp, int nComm, double** X, int* nFlorulas, double* freq)
{
    // Species lists of the communities: presence (value > 0) per species, one row per community.
    std::vector<std::vector<double>> lists(nComm, std::vector<double>(std::max(nSp, 1), 0.0));
    // Turns the matrix around so that each community's list is contiguous, as CompareVector needs.
    // Abundances are reduced to presence, and a -999 counts as an absence because it is not above
    // 0.
    for (int c = 0; c < nComm; c++)
        for (int s = 0; s < nSp; s++) lists[c][s] = X[s][c] > 0.0 ? 1.0 : 0.0;
    std::vector<bool> assigned(nComm, false);
    int count = 0;
    for (int c = 0; c < nComm; c++) {
        freq[c] = 0.0;
        if (assigned[c]) continue;
        count++;
        // The scan starts at c itself, so the first community is counted in its own florula. If
        // communities 1 and 3 share a list and 2 differs, freq becomes 2, 1, 0 and the count is 2.
        for (int o = c; o < nComm; o++) {
            if (!assigned[o] && CompareVector(nSp, lists[c].data(), lists[o].data())) {
                assigned[o] = true;
                freq[c] += 1.0;
            }
        }
    }
    *nFlorulas = count;
    return 1;
}

double FlorulaDiversity(int nSp, int nComm, double** X, double alpha)
{
    std::vector<double> freq(std::max(nComm, 1));
    int nFlorulas = 0;
    FlorulaFrequencies(nSp, nComm, X, &nFlorulas, freq.data());
    // The zeros held by later members of a florula add nothing to the entropy, so freq can be
    // passed as it is. The frequencies 2, 1, 0 give proportions 2/3 and 1/3 and a Shannon value of
    // 0.637.
    return EntropyVector(nComm, freq.data(), alpha);
}

namespace {

// Presence counts of the species (rows) into f; 0-based row of the first species absent
// everywhere, or -1.
int SpeciesPresences(int nSp, int nComm, double** X, std::vector<double>& f)
{
    f.assign(std::max(nSp, 1), 0.0);
    int firstAbsent = -1;
    for (int s = 0; s < nSp; s++) {
        for (int c = 0; c < nComm; c++)
            if (X[s][c] > 0.0) f[s] += 1.0;
        // Only the first absent species is remembered, but the loop goes on so that f is complete
        // for every row. Callers add 1 to the index for their message.
        if (f[s] == 0.0 && firstAbsent < 0) firstAbsent = s;
    }
    return firstAbsent;
}

}  // namespace

int ValenceInvalence(int nSp, int nComm, double** X, double* localValence,
                     double* floristicValence, double* localInvalence,
                     double* floristicInvalence, double alpha)
{
    std::vector<double> f;
    // Both checks come before any output is assigned, so a rejected matrix leaves the caller's
    // four values unchanged.
    const int absent = SpeciesPresences(nSp, nComm, X, f);
    if (absent >= 0) {
        fprintf(out, "\nCheck species in row %d. It is completely absent!\n", absent + 1);
        return 0;
    }
    std::vector<double> s(std::max(nComm, 1), 0.0);
    for (int c = 0; c < nComm; c++) {
        for (int sp = 0; sp < nSp; sp++)
            if (X[sp][c] > 0.0) s[c] += 1.0;
        if (s[c] == 0.0) {
            fprintf(out, "\nCheck community in column %d. It is completely empty!\n", c + 1);
            return 0;
        }
    }
    // The complements are absences: communities without the species, and species not in the
    // community. If every species occurs everywhere they are all 0 and both invalences come out as
    // 0.
    std::vector<double> fc(f.size()), sc(s.size());
    for (int sp = 0; sp < nSp; sp++) fc[sp] = nComm - f[sp];
    for (int c = 0; c < nComm; c++) sc[c] = nSp - s[c];
    *localValence = EntropyVector(nSp, f.data(), alpha);
    *localInvalence = EntropyVector(nSp, fc.data(), alpha);
    *floristicValence = EntropyVector(nComm, s.data(), alpha) / nComm;
    *floristicInvalence = EntropyVector(nComm, sc.data(), alpha) / nComm;
    return 1;
}

namespace {

// One output of ValenceInvalence by position (0 local valence, 1 floristic valence, 2 local
// invalence, 3 floristic invalence); -999 when the data are rejected.
double ValenceOutput(int nSp, int nComm, double** X, double alpha, int which)
{
    // The addresses are passed in the parameter order of ValenceInvalence, which fixes what each
    // position means. The array is not initialised, so it may be read only after the call has
    // returned 1.
    double v[4];
    if (!ValenceInvalence(nSp, nComm, X, &v[0], &v[1], &v[2], &v[3], alpha)) return missingValue;
    return v[which];
}

}  // namespace

double LocalValence(int nSp, int nComm, double** X, double alpha)
{
    return ValenceOutput(nSp, nComm, X, alpha, 0);
}

double FloristicValence(int nSp, int nComm, double** X, double alpha)
{
    return ValenceOutput(nSp, nComm, X, alpha, 1);
}

double LocalInvalence(int nSp, int nComm, double** X, double alpha)
{
    return ValenceOutput(nSp, nComm, X, alpha, 2);
}

double FloristicInvalence(int nSp, int nComm, double** X, double alpha)
{
    return ValenceOutput(nSp, nComm, X, alpha, 3);
}

double LocalDistinctiveness(int nSp, int nComm, double** X, double alpha)
{
    std::vector<double> f;
    const int absent = SpeciesPresences(nSp, nComm, X, f);
    if (absent >= 0) {
        fprintf(out, "\nCheck species in row %d. It is completely absent!\n", absent + 1);
        return 0.0;
    }
    double sum = 0.0;
    for (int s = 0; s < nSp; s++) {
        // A species present in all communities gives (nComm, 0) and adds 0; one present in exactly
        // half of them adds ln 2, the largest term possible at order 1.
        const double pair[2] = {f[s], nComm - f[s]};
        sum += EntropyVector(2, pair, alpha);
    }
    return sum;
}

int ContingencyVector(int n, const double* x, int* freq, int* nStates, int* states)
{
    int count = 0;
    for (int i = 0; i < n; i++) {
        const int code = StateCode(x[i]);
        const int s = FindState(states, count, code);
        // No value is skipped here, unlike in CollectStates. The values 2, 5, 2 give states 2, 5
        // with frequencies 2, 1; both arrays need room for up to n entries.
        if (s >= 0) {
            freq[s]++;
        } else {
            states[count] = code;
            freq[count] = 1;
            count++;
        }
    }
    *nStates = count;
    return count;
}

void ContingencyMV(int n, const double* x, const double* y, double** T, int* nStates, FILE* f)
{
    StateLists lists(n);
    Contingency2(n, x, y, T, nStates, f, lists);
}

void Contingency3D_MV(int n, const double* x, const double* y, const double* z, double*** T3,
                      int* nStates, FILE* f)
{
    StateLists lists(n);
    Contingency3(n, x, y, z, T3, nStates, f, lists);
}

double QuiSquareFromContingencyMV(int nR, int nC, double** T)
{
    std::vector<double> rows(std::max(nR, 1), 0.0), cols(std::max(nC, 1), 0.0);
    double total = 0.0;
    for (int i = 0; i < nR; i++)
        for (int j = 0; j < nC; j++) {
            if (isMissing(T[i][j])) continue;
            rows[i] += T[i][j];
            cols[j] += T[i][j];
            total += T[i][j];
        }
    double chi = 0.0;
    for (int i = 0; i < nR; i++)
        for (int j = 0; j < nC; j++) {
            if (isMissing(T[i][j])) continue;
            const double e = rows[i] * cols[j] / total;
            // Also covers a table whose total is 0, where the expected value is 0/0 = NaN. Empty
            // rows and columns do arise, from states seen only where the other variable is
            // missing.
            if (e == 0.0 || std::isnan(e)) continue;  // an empty row or column adds nothing
            const double d = T[i][j] - e;
            // For a 2 x 2 table with 5 on the diagonal and 0 elsewhere, every expected value is
            // 2.5 and each of the four cells adds 6.25 / 2.5 = 2.5, so the statistic is 10.
            chi += d * d / e;
        }
    return chi;
}

void MDISMV(int nVar, int nObs, double** X, double** D, char printTables)
{
    HandleEventInfoWhere("MDISMV");
    PairwiseTables(nVar, nObs, X, D, printTables, [](double** T, int nR, int nC) {
        // Twice the number of counted observations times the order 1 divergence. With 5 and 5 on
        // the diagonal of a 2 x 2 table this is 2 * 10 * 0.693 = 13.86.
        return 2.0 * TableTotal(nR, nC, T) * MutualEntropyMV(nR, nC, T, 1.0);
    });
}

void MutualEntropyPairwiseMV(int nVar, int nObs, double** X, double** D, double alpha,
                             char printTables)
{
    HandleEventInfoWhere("MutualEntropyPairwiseMV");
    // Rounding to single precision leaves 1 exact, so the Shannon form is still chosen, and it
    // also turns an order within about 1e-8 of 1 into 1. Other orders, such as 0.1, shift
    // slightly.
    const double order = float(alpha);
    PairwiseTables(nVar, nObs, X, D, printTables,
                   [order](double** T, int nR, int nC) { return MutualEntropyMV(nR, nC, T, order); });
}

void CoheCoefPairwiseMV(int nVar, int nObs, double** X, double** D, double alpha,
                        char printTables)
{
    HandleEventInfoWhere("CoheCoefPairwiseMV");
    PairwiseTables(nVar, nObs, X, D, printTables,
                   [alpha](double** T, int nR, int nC) { return CoheCoefMV(nR, nC, T, alpha); });
}

void QuiSquareMV(int nVar, int nObs, double** X, double** D, char printTables)
{
    HandleEventInfoWhere("QuiSquareMV");
    PairwiseTables(nVar, nObs, X, D, printTables, [](double** T, int nR, int nC) {
        return QuiSquareFromContingencyMV(nR, nC, T);
    });
}

void MutualEntropyTripletsMV(int nVar, int nObs, double** X, double*** R3, double alpha,
                             char printTables)
{
    HandleEventInfoWhere("MutualEntropyTripletsMV");
    FILE* f = OpenTables(printTables, "Tables3D.txt");
    StateLists lists(nObs);
    const int side = LargestStateCount(nVar, nObs, X, lists);
    // One cube serves all triplets, with side * side * side cells set by the variable with most
    // states: 20 states already need 8000 cells.
    double*** T3 = newArray3D<double>(side, side, side);
    int nStates[3];
    for (int i = 0; i < nVar; i++)
        for (int j = i; j < nVar; j++)
            for (int k = j; k < nVar; k++) {
                for (int a = 0; a < side; a++)
                    for (int b = 0; b < side; b++) std::fill(T3[a][b], T3[a][b] + side, 0.0);
                if (f) fprintf(f, "\nContingency table var.%d x var.%d:\n", i + 1, j + 1);
                Contingency3(nObs, X[i], X[j], X[k], T3, nStates, f, lists);
                R3[i][j][k] = MutualEntropy3D_MV(nStates[0], nStates[1], nStates[2], T3, alpha);
            }
    free3D(T3, side, side);
    if (f) fclose(f);
}
