/*
 * Tests how many ordination axes carry structure by repeating the whole ordination on data whose
 * columns were shuffled independently. Both entry points follow one course: open the optional
 * trace, compute the observed statistics, then for permutations 2 to nPermutations shuffle into a
 * separate matrix, build a resemblance matrix, ordinate it and count the statistics that reach the
 * observed ones. The counters live in the caller's P arrays, start at 1 for the observed data and
 * are divided into probabilities at the end. Each ordination overwrites the shared work arrays, so
 * its results must be read before the next one.
 */
#include "randtests/dimension_tests.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "measures/resemblance.h"
#include "measures/transformations.h"
#include "numeric/arrays.h"
#include "numeric/checked_input.h"
#include "numeric/eigen.h"
#include "numeric/helpers.h"
#include "numeric/matrix_algebra.h"
#include "numeric/ordination.h"
#include "numeric/printers.h"
#include "numeric/progress.h"
#include "numeric/random_lists.h"
#include "numeric/work_arrays.h"

namespace {

const char* const kRule = "-------------------------------------------------------------------------------";

// The trace file, open for appending when the trace is asked for and the file opens.
class Trace {
public:
    // The pointer stays null when the flag is not 'y' or the file does not open, and callers test
    // the object before each block of output.
    Trace(char flag, const char* name) : f_(flag == 'y' ? fopenck(name, "", "a") : nullptr) {}
    ~Trace()
    {
        if (f_) std::fclose(f_);
    }
    // The object owns the open file; a copy would close the same FILE a second time.
    Trace(const Trace&) = delete;
    Trace& operator=(const Trace&) = delete;
    explicit operator bool() const { return f_ != nullptr; }
    FILE* file() const { return f_; }

private:
    FILE* f_;
};

// Permutation 1 is the observed data set itself, printed here. That is why both permutation loops
// start at 2 and why the trace numbers its iterations from 2.
void WriteHeading(FILE* f, int nPermutations, const char* criterion, int n, int p, double** X, int digits)
{
    std::fprintf(f, "\n%s\n", kRule);
    std::fprintf(f, "RANDOMIZATION TEST: Data and results of each permutation\n");
    std::fprintf(f, "%s\n", kRule);
    TimeStamp(f);
    std::fprintf(f, "\n");
    std::fprintf(f, "Number of permutations: %d\n", nPermutations);
    std::fprintf(f, "%s", criterion);
    std::fprintf(f, "\n%s\n", kRule);
    std::fprintf(f, "Permutation 1:\n");
    PrintMatrixTab(f, n, p, X, digits);
}

// start must be the value that difftime_Clock_Init returned at the beginning of the test.
void WriteFinalHeading(FILE* f, double start)
{
    std::fprintf(f, "\n%s\n", kRule);
    std::fprintf(f, "RANDOMIZATION TEST");
    std::fprintf(f, ": Final results");
    std::fprintf(f, "\n%s\n", kRule);
    TimeStamp(f);
    std::fprintf(f, "Elapsed time: %g seconds\n", difftime_Clock(start));
}

void WriteEigenvalues(FILE* f, int m, const double* eigenvalues)
{
    std::fprintf(f, "Eigenvalues (first %d): ", m);
    for (int a = 0; a < m; a++) std::fprintf(f, "%g ", eigenvalues[a]);
    std::fprintf(f, "\n");
}

// heading is used as the format string itself, so it must hold exactly two %d, the number of units
// first and the number of axes second. scores is indexed [axis][unit].
void WriteScores(FILE* f, int m, int n, double** scores, const char* heading)
{
    std::fprintf(f, heading, n, m);
    for (int a = 0; a < m; a++) {
        std::fprintf(f, "Axis %d:       \t", a + 1);
        for (int u = 0; u < n; u++) std::fprintf(f, "%g\t", scores[a][u]);
        std::fprintf(f, "\n");
    }
}

// Row r of column c of Y takes row list[r] of column c of A, each column with its own
// RndList(n); list keeps the last column's order.
void PermuteColumns(int n, int p, double** A, double** Y, int* list)
{
    // A separate draw for each column breaks the association between variables while every
    // variable keeps its own set of values. With the column 10, 20, 30 and the list 3, 1, 2 the
    // result is 30, 10, 20. Y must be a different matrix from A, because A is still being read
    // while Y is filled.
    for (int c = 0; c < p; c++) {
        RndList(n, list);
        for (int r = 0; r < n; r++) Y[r][c] = A[list[r] - 1][c];
    }
}

// The work arrays of one ordination of a size x size resemblance matrix whose scores have up
// to `size` entries per axis (size covers both extents of the ordinated data).
struct OrdinationWork {
    explicit OrdinationWork(int size)
        : R(size, size), V(size, size), scores(size, size), eigenvalues(static_cast<size_t>(size) + 1, 0.0)
    {
    }
    ScopedMatrix R, V, scores;
    std::vector<double> eigenvalues;
};

} // namespace

// Axis a is tested on what remains once the earlier axes are taken out, so its RVDIM in a
// permutation is that of the first axis of the shuffled residual. The residuals are built once and
// only read afterwards; each permutation starts again from them and not from the previous shuffle.
void RVDIMPermutation_D(int n, int p, int k, int nPermutations, double** X, double** loadings, double** scores,
                        const double* lambda, int method, int, int, int, int orientation, int reseKind,
                        int* traitTypes, double p1, double p2, bool gowerOpt, double* rvdimObs, double* pRvdim,
                        char trace, int digits, const char* traceFile)
{
    const double start = difftime_Clock_Init();
    Trace out(trace, traceFile);
    FILE* const f = out.file();
    if (out) WriteHeading(f, nPermutations, "Test criterion: RVDIM (Dray 2008)\n", n, p, X, digits);

    for (int a = 0; a < k; a++) rvdimObs[a] = RVDIM(k, a + 1, lambda);
    if (out) {
        std::fprintf(f, "\nObserved RVDIM in the data (axes 1 to %d):\t", k);
        for (int a = 0; a < k; a++) std::fprintf(f, "%g\t", rvdimObs[a]);
    }

    // Layers of every axis, and the residual of axis a: the layers a .. k - 1.
    std::vector<std::unique_ptr<ScopedMatrix>> layers, residuals;
    // Each layer is the rank-one part of the data that one axis accounts for, the outer product of
    // its scores and loadings.
    for (int a = 0; a < k; a++) {
        layers.push_back(std::make_unique<ScopedMatrix>(n, p));
        VectorOuterProd(n, p, scores[a], loadings[a], *layers.back());
    }
    for (int a = 0; a < k; a++) {
        residuals.push_back(std::make_unique<ScopedMatrix>(n, p));
        // The sum accumulates in the residual itself, starting from the freshly made matrix. With
        // k = 3 the residuals are layers 0 + 1 + 2, then 1 + 2, then 2 alone.
        for (int b = a; b < k; b++) MatrixSum(n, p, n, p, *residuals[a], *layers[b], *residuals[a], 1);
    }
    if (out) {
        for (int a = 0; a < k; a++) {
            std::fprintf(f, "\n%s\n", kRule);
            std::fprintf(f, "Data matrix layer corresponding to dimension %d:\n", a + 1);
            PrintMatrixTab(f, n, p, *layers[a], digits);
        }
        for (int a = 0; a < k; a++) {
            std::fprintf(f, "\n%s\n", kRule);
            std::fprintf(f, "Matrix of residuals corresponding to dimension %d:\n", a + 1);
            PrintMatrixTab(f, n, p, *residuals[a], digits);
        }
    }

    // With orientation 2 the columns are the objects being ordinated, so the two extents change
    // places. The data matrix itself stays n x p.
    const int objects = orientation == 2 ? p : n, others = orientation == 2 ? n : p;
    OrdinationWork work(std::max(n, p));
    ScopedMatrix permuted(n, p);
    std::vector<int> list(static_cast<size_t>(n)), effective(static_cast<size_t>(k), 0);
    // The observed data set counts as one case that reaches its own statistic, so no P can be 0,
    // and with nPermutations of 1 or less every P stays 1.
    for (int a = 0; a < k; a++) pRvdim[a] = 1.0;
    char text[64];
    for (int i = 2; i <= nPermutations; i++) {
        std::snprintf(text, sizeof text, "Permutation RVDIM: %d %d", nPermutations, i);
        HandleEventInfoWhere2(text);
        for (int a = 0; a < k; a++) {
            PermuteColumns(n, p, *residuals[a], permuted, list.data());
            ResemblanceLib(n, p, permuted, work.R, orientation, 1, traitTypes, p1, p2, gowerOpt, false);
            int m = 0;
            bool ok = true;
            OrdinationLib_D(objects, others, permuted, work.R, work.V, work.scores, &m, work.eigenvalues.data(), &ok,
                            method, reseKind, orientation);
            if (out) {
                std::fprintf(f, "\n%s\n", kRule);
                std::fprintf(f, "Iteration: %d\n", i);
                std::fprintf(f, "Permuted residual matrix, for testing dimension %d:\n", a + 1);
                PrintMatrixTab(f, n, p, permuted, digits);
                WriteEigenvalues(f, m, work.eigenvalues.data());
                WriteScores(f, m, n, work.scores,
                            "\nScores of %d sampling units on the first %d permuted ordination axis(es) of permuted "
                            "sample: \n");
            }
            // Axis a counts when its own ordination kept an axis: RVDIM 1 is defined.
            if (m < 1) continue;
            // The statistic is taken over the m axes kept by this permutation, while the observed
            // value used all k eigenvalues.
            const double rnd = RVDIM(m, 1, work.eigenvalues.data());
            // Ties count against the axis: a permuted value equal to the observed one raises P.
            if (IsLargerThanOrEqual(rnd, rvdimObs[a], 1, false)) pRvdim[a] += 1.0;
            effective[a]++;
            if (out)
                std::fprintf(f, "RVDIM 1, computed with permuted residual matrix, for testing dimension %d:\t%g\n",
                             a + 1, rnd);
        }
    }
    // The divisor is each axis's own number of usable permutations plus the observed data. With
    // nPermutations = 100, 4 ordinations without an axis and 7 values at or above the observed
    // one, P = (1 + 7) / (95 + 1) = 0.083.
    for (int a = 0; a < k; a++) pRvdim[a] /= effective[a] + 1;

    if (out) {
        WriteFinalHeading(f, start);
        std::fprintf(f, "Number of effective permutations for each axis (specified number = %d permutations):\n",
                     nPermutations);
        for (int a = 0; a < k; a++) std::fprintf(f, "Axis %d:\t%d\n", a + 1, effective[a] + 1);
        std::fprintf(f, "RVDIM and corresponding probabilities p(RVDIM_rnd >= RVDIM_obs) (Dray 2008)\n");
        PrintVectorTab(f, k, rvdimObs, digits);
        PrintVectorTab(f, k, pRvdim, digits);
    }
    ClearLine();
}

// All k axes are judged from one ordination per permutation, unlike the RVDIM test, which runs one
// for each axis. The lambda values must come from data treated with the same transformation,
// measure and method, since the permuted eigenvalues are compared with them directly.
void EigenPermutation_D(int n, int p, int nObjects, int nOther, int k, int nPermutations, double** X, double**,
                        const double* lambda, int method, int scalarOpt, int colOpt, int rowOpt, int orientation,
                        int measure, int* traitTypes, double p1, double p2, bool gowerOpt, double* pEig,
                        double* pPseudoF, double* aboveMean, char trace, int digits, const char* traceFile)
{
    const double start = difftime_Clock_Init();
    Trace out(trace, traceFile);
    FILE* const f = out.file();
    if (out)
        WriteHeading(f, nPermutations,
                     "Test criterion: eigenvalue itself (ter Braak 1988), pseudo-F ratio (ter Braak 1988)\n", n, p, X,
                     digits);

    // Observed pseudo-F ratios; the last axis has none (0).
    std::vector<double> F(static_cast<size_t>(k), 0.0);
    for (int a = 0; a + 1 < k; a++) F[a] = PseudoF_eig(k, a + 1, lambda);
    for (int a = 0; a < k; a++) pEig[a] = pPseudoF[a] = 1.0;
    if (out) {
        std::fprintf(f, "\nObserved eigenvalue in the data (axes 1 to %d):\t", k);
        for (int a = 0; a < k; a++) std::fprintf(f, "%g\t", F[a]);
    }

    // An ordination keeps at most nObjects axes.
    const int size = std::max({n, p, nObjects, nOther});
    OrdinationWork work(size);
    ScopedMatrix transformed(n, p), raw(n, p);
    std::vector<double> G(static_cast<size_t>(nObjects) + 1, 0.0), sums(static_cast<size_t>(k), 0.0);
    std::vector<int> list(static_cast<size_t>(n));
    for (int i = 2; i <= nPermutations; i++) {
        PermuteColumns(n, p, X, raw, list.data());
        // The transformation overwrites its matrix, so it gets a copy and raw keeps the shuffled
        // values for method 3 and for the trace. Shuffling comes first so that the transformation
        // is worked out afresh on each permuted data set.
        for (int r = 0; r < n; r++) std::copy(raw[r], raw[r] + p, transformed[r]);
        DataTransformationsLib_D(n, p, transformed, scalarOpt, colOpt, rowOpt, n, p);
        ResemblanceLib(n, p, transformed, work.R, orientation, measure, traitTypes, p1, p2, gowerOpt, false);
        int m = 0;
        bool ok = true;
        OrdinationLib_D(nObjects, nOther, method == 3 ? raw : transformed, work.R, work.V, work.scores, &m,
                        work.eigenvalues.data(), &ok, method, measure, orientation);
        const double* e = work.eigenvalues.data();
        // A permutation may keep fewer axes than the k tested. With k = 3 and m = 2 the third axis
        // gets no count and adds 0 to its sum, yet the permutation still counts in the divisor.
        const int t = std::min(k, m);
        for (int a = 0; a < t; a++) sums[a] += e[a];
        // The last kept axis has no later eigenvalue: its ratio is +infinity.
        for (int a = 0; a < m; a++) G[a] = PseudoF_eig(m, a + 1, e);
        for (int a = 0; a < t; a++) {
            if (IsLargerThanOrEqual(e[a], lambda[a], 1, false)) pEig[a] += 1.0;
            // The last of the k axes is left out because its observed ratio is stored as 0, a
            // placeholder that permuted ratios would reach. An infinite ratio of the last kept
            // axis does count: with k = 4 and m = 3, axis 3 gains one.
            if (a + 1 < k && IsLargerThanOrEqual(G[a], F[a], 1, false)) pPseudoF[a] += 1.0;
        }
        if (out) {
            std::fprintf(f, "\n%s\n", kRule);
            std::fprintf(f, "Iteration: %d\n", i);
            std::fprintf(f, "Random data:\n");
            PrintMatrixTab(f, n, p, raw, digits);
            WriteEigenvalues(f, m, e);
            std::fprintf(f, "\nSampling units:\t");
            for (int u = 0; u < n; u++) std::fprintf(f, "%d\t", list[u]);
            std::fprintf(f, "\n");
            WriteScores(f, m, n, work.scores,
                        "\nScores of %d sampling units on the first %d bootstrap sample ordination axis(es): \n");
            std::fprintf(f, "\nEigenvalue in the permuted data (axes 1 to %d):\t", m);
            for (int a = 0; a < m; a++) std::fprintf(f, "%g\t", G[a]);
        }
    }
    for (int a = 0; a < k; a++) {
        // With nPermutations = 200 and 9 permuted eigenvalues at or above the observed one, P = 10
        // / 200 = 0.05.
        pEig[a] /= nPermutations;
        pPseudoF[a] = a + 1 < k ? pPseudoF[a] / nPermutations : 1.0;
        // The running sums hold one eigenvalue per permutation, the observed data set not included.
        aboveMean[a] = nPermutations > 1 && lambda[a] > sums[a] / (nPermutations - 1) ? 0.0 : 1.0;
    }

    if (out) {
        WriteFinalHeading(f, start);
        std::fprintf(f, "Number of permutations: %d\n", nPermutations);
        std::fprintf(f, "Eigenvalues and corresponding probabilities p(Eig_rnd >= Eig_obs) (ter Braak 1998)\n");
        std::fprintf(f, "Results:\n");
        PrintVectorTab(f, k, lambda, digits);
        PrintVectorTab(f, k, pEig, digits);
        std::fprintf(f, "Pseudo-F ratios and corresponding probabilities p(Pseudo-F_rnd >= Pseudo-F_obs) (ter Braak "
                        "1998)\n");
        std::fprintf(f, "Results:\n");
        PrintVectorTab(f, k, F.data(), digits);
        PrintVectorTab(f, k, pPseudoF, digits);
    }
    ClearLine();
}
