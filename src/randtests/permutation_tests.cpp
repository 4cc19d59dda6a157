#include "randtests/permutation_tests.h"

#include <omp.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "measures/matrix_comparison.h"
#include "measures/rao.h"
#include "measures/resemblance.h"
#include "numeric/arrays.h"
#include "numeric/helpers.h"
#include "numeric/matrix_algebra.h"
#include "numeric/missing_value.h"
#include "numeric/partial_correlation.h"
#include "numeric/printers.h"
#include "numeric/progress.h"
#include "numeric/random_lists.h"
#include "numeric/thread_streams.h"
#include "numeric/work_arrays.h"

namespace {

// ---- Mantel test ----

bool UpperHoldsMissing(int n, double** A)
{
    for (int i = 0; i < n; i++)
        for (int j = i + 1; j < n; j++)
            if (isMissing(A[i][j])) return true;
    return false;
}

// The Mantel correlation of a permutation of C's objects with the fixed D2 when neither holds
// a missing value. A permutation leaves the multiset of C's pair values unchanged, so both means
// and both sums of squares are computed once; a permutation costs only the cross products of
// C's centred values, read through the list, with D2's centred values packed row by row.
class MantelKernel {
public:
    MantelKernel(int n, double** C, double** D2) : n_(n)
    {
        const int64_t pairs = int64_t(n) * (n - 1) / 2;
        double sumA = 0.0, sumB = 0.0;
        for (int i = 0; i < n; i++)
            for (int j = i + 1; j < n; j++) {
                sumA += C[i][j];
                sumB += D2[i][j];
            }
        const double meanA = pairs > 0 ? sumA / double(pairs) : 0.0;
        const double meanB = pairs > 0 ? sumB / double(pairs) : 0.0;
        a_.assign(size_t(n) * n, 0.0);
        b_.reserve(size_t(pairs));
        double ssA = 0.0, ssB = 0.0;
        for (int i = 0; i < n; i++)
            for (int j = i + 1; j < n; j++) {
                const double a = C[i][j] - meanA, b = D2[i][j] - meanB;
                a_[size_t(i) * n + j] = a_[size_t(j) * n + i] = a;
                b_.push_back(b);
                ssA += a * a;
                ssB += b * b;
            }
        scale_ = (ssA == 0.0 || ssB == 0.0) ? 0.0 : 1.0 / std::sqrt(ssA * ssB);
    }

    // The correlation with C's objects in the order of list (1-based); index (n entries) is
    // the caller's scratch for the 0-based offsets of the rows.
    double Correlation(const int* list, int* index) const
    {
        if (scale_ == 0.0) return 0.0;
        const int n = n_;
        for (int k = 0; k < n; k++) index[k] = list[k] - 1;
        const double* b = b_.data();
        double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
        for (int j = 0; j < n - 1; j++) {
            const double* row = a_.data() + size_t(index[j]) * n;
            const int* col = index + j + 1;
            const int len = n - 1 - j;
            int k = 0;
            for (; k + 4 <= len; k += 4) {
                s0 += row[col[k]] * b[k];
                s1 += row[col[k + 1]] * b[k + 1];
                s2 += row[col[k + 2]] * b[k + 2];
                s3 += row[col[k + 3]] * b[k + 3];
            }
            for (; k < len; k++) s0 += row[col[k]] * b[k];
            b += len;
        }
        return ((s0 + s1) + (s2 + s3)) * scale_;
    }

private:
    int n_;
    std::vector<double> a_;  // C centred, full n x n
    std::vector<double> b_;  // D2 centred, upper triangle row by row
    double scale_;
};

// The Mantel correlation of a permutation of C with D2 from the definition, for data with
// missing values: the permuted matrix in a per-thread work matrix, then MatrixCorr.
double PermutedMatrixCorr(int n, double** C, double** D2, const int* list)
{
    double** P = perThread<WorkMatrix>().rows(n, n);
    for (int j = 0; j < n; j++) {
        const double* row = C[list[j] - 1];
        for (int k = j + 1; k < n; k++) P[j][k] = row[list[k] - 1];
    }
    return MatrixCorr(n, P, D2);
}

// ---- Lists of the OTU shuffles ----

// The list that the shuffles of the redundancy and r(XE.T) tests permute in place: the pool of
// occurrences (community after community, the 1-based number of each OTU with W > 0) with
// occurrenceModel, otherwise 1 .. nOTU; a pool shorter than nOTU could not give every position
// an OTU, so 1 .. nOTU replaces it.
std::vector<int> ShuffledList(int nOTU, int nComm, double** W, bool occurrenceModel)
{
    std::vector<int> list;
    if (occurrenceModel)
        for (int c = 0; c < nComm; c++)
            for (int j = 0; j < nOTU; j++)
                if (W[c][j] > 0.0) list.push_back(j + 1);
    if (int(list.size()) < nOTU) {
        list.resize(size_t(nOTU));
        for (int j = 0; j < nOTU; j++) list[j] = j + 1;
    }
    return list;
}

// Writes the upper triangle of the square A as the lower half of its transpose.
void PrintUpperTriangle(FILE* f, int n, double** A)
{
    TransposeSqMatrix(n, A, A);
    PrintLowerHalfMatrixTab(f, n, A, 6);
    TransposeSqMatrix(n, A, A);
}

// ---- r(XE) and r(XE.T) ----

struct XECorrelations {
    double xt, xe, xet;
};

// 1 - |a - b| / max(a, b): the agreement of the single pair of two communities.
double PairAgreement(double a, double b)
{
    return 1.0 - std::fabs(a - b) / Fmax(a, b);
}

XECorrelations Correlations(int nComm, double** DX, double** DT, double** DE, double rTE)
{
    XECorrelations c;
    if (nComm >= 3) {
        c.xe = MatrixCorr(nComm, DE, DX);
        c.xt = MatrixCorr(nComm, DX, DT);
    } else {
        c.xe = PairAgreement(DE[0][1], DX[0][1]);
        c.xt = PairAgreement(DX[0][1], DT[0][1]);
    }
    c.xet = PartialCorrelation(c.xe, c.xt, rTE);
    return c;
}

// A null value at least as extreme as the observed one; an observed value that is not a
// number has nothing to be extreme against, and every data set counts.
bool CountsAgainst(double nullValue, double observed)
{
    return std::isnan(observed) || IsLargerThanOrEqual(nullValue, observed, 1, false);
}

enum class OTUShuffle { FreshList, KeptList };

bool XETest(int nPermutations, int nOTU, int nTypes, int nComm, double** U, double** W, double rTE,
            double** DT, double** DE, double* pXE, double* pXET, int reseOpt, bool trace, FILE* f,
            OTUShuffle shuffle, bool occurrenceModel)
{
    const int code = TranslateReseOpt_KELBOR_PANDOR(reseOpt);
    if (code == 0) {
        std::fprintf(stderr, "Undefined resemblance option!\n");
        *pXE = *pXET = missingValue;
        return false;
    }
    if (trace) {
        std::fprintf(f, "\nPERMUTATION TEST FOR PARTIAL CORRELATION ro(XE.T)\n");
        std::fprintf(f, "INTERMEDIATE RESULTS\n");
        std::fprintf(f, "\nObserved belonging matrix (U):\n");
        PrintMatrixTab(f, nOTU, nTypes, U, 6);
        std::fprintf(f, "\nMatrix W (%d communities by %d OTUs):\n", nComm, nOTU);
        PrintMatrixTab(f, nComm, nOTU, W, 6);
        std::fprintf(f, "\nResemblance matrix DT between %d communities (based on matrix T of traits by communities):\n",
                     nComm);
        PrintUpperTriangle(f, nComm, DT);
        std::fprintf(f, "\nResemblance matrix DE between %d communities (base don matrix E of ecological variables by communities):\n",
                     nComm);
        PrintUpperTriangle(f, nComm, DE);
        std::fprintf(f, "\nMatrix correlation between DT and DE:\t%g\n", rTE);
    }
    ScopedMatrix X(nComm, nTypes), DX(nComm, nComm), Urnd(nOTU, nTypes);
    MatrixProd(nComm, nOTU, nOTU, nTypes, W, U, X);
    ResemblanceLib(nComm, nTypes, X, DX, 1, code, nullptr, 0, 0, 0, false);
    const XECorrelations observed = Correlations(nComm, DX, DT, DE, rTE);
    *pXE = *pXET = 1.0;
    if (trace) {
        std::fprintf(f, "\nObserved ro(XT)=\t%g\n", observed.xt);
        std::fprintf(f, "Observed ro(XE)=\t%g\n", observed.xe);
        std::fprintf(f, "Observed ro(XE.T)=\t%g\n", observed.xet);
    }
    std::vector<int> list = shuffle == OTUShuffle::KeptList ? ShuffledList(nOTU, nComm, W, occurrenceModel)
                                                             : std::vector<int>(size_t(nOTU));
    char text[64];
    for (int i = 1; i < nPermutations; i++) {
        std::snprintf(text, sizeof text, "Permutation test: %d of %d", i, nPermutations);
        HandleEventInfoWhere2(text);
        if (shuffle == OTUShuffle::FreshList)
            RndList(nOTU, list.data());
        else
            RndListSpecified(int(list.size()), list.data());
        for (int j = 0; j < nOTU; j++)
            for (int t = 0; t < nTypes; t++) Urnd[j][t] = U[list[j] - 1][t];
        // The same product as the observed X, so that observed and null data are formed alike.
        MatrixProd(nComm, nOTU, nOTU, nTypes, W, Urnd, X);
        ResemblanceLib(nComm, nTypes, X, DX, 1, code, nullptr, 0, 0, 0, false);
        const XECorrelations rnd = Correlations(nComm, DX, DT, DE, rTE);
        if (CountsAgainst(rnd.xe, observed.xe)) *pXE += 1.0;
        if (CountsAgainst(rnd.xet, observed.xet)) *pXET += 1.0;
        if (trace) {
            std::fprintf(f, "\n\nITERATION\t%d\n", i);
            std::fprintf(f, "Permuted belonging matrix (Urnd):\n");
            PrintMatrixTab(f, nOTU, nTypes, Urnd, 6);
            std::fprintf(f, "\nOrder of original OTUs in permuted belongin matrix Urnd:\t");
            PrintVectorTab(f, nOTU, list.data());
            std::fprintf(f, "\n\nMatrix Xrnd (%d communities by %d PFTs) generated after Urnd (Xrnd = W x Urnd):\n",
                         nComm, nTypes);
            PrintMatrixTab(f, nComm, nTypes, X, 6);
            std::fprintf(f, "\nResemblance matrix DX between %d communities:\n", nComm);
            PrintUpperTriangle(f, nComm, DX);
            std::fprintf(f,
                         "\nIteration %d\tRandom ro(XT) =\t%g\tRandom ro(XE) =\t%g\tRandom ro(XE.T) =\t%g\t"
                         "Cummulative frequency for ro(XE)=%g\tCummulative frequency for ro(XE.T)=%g\n",
                         i, rnd.xt, rnd.xe, rnd.xet, *pXE, *pXET);
        }
    }
    *pXE /= nPermutations;
    *pXET /= nPermutations;
    return true;
}

} // namespace

double ProbMantel(int n, int nPermutations, double** D1, double** D2, double* r)
{
    ScopedMatrix C(n, n);
    for (int i = 0; i < n; i++)
        for (int j = i + 1; j < n; j++) C[i][j] = C[j][i] = D1[i][j];
    *r = MatrixCorr(n, C, D2);

    const int64_t nNull = nPermutations > 1 ? nPermutations - 1 : 0;
    const bool missing = UpperHoldsMissing(n, C) || UpperHoldsMissing(n, D2);
    const MantelKernel kernel(missing ? 0 : n, C, D2);
    std::vector<int> scratch(size_t(n) + 1), identity(size_t(n) + 1);
    for (int k = 0; k < n; k++) identity[k] = k + 1;
    // The observed statistic from the same arithmetic as the permutations, so that a
    // permutation reproducing the observed matrix compares equal to it.
    const double observed = missing ? *r : kernel.Correlation(identity.data(), scratch.data());

    auto countBlock = [&](int64_t begin, int64_t end) {
        thread_local std::vector<int> list, index;
        list.resize(size_t(n) + 1);
        index.resize(size_t(n) + 1);
        int64_t extreme = 0;
        for (int64_t i = begin; i < end; ++i) {
            RndList(n, list.data());
            const double rnd = missing ? PermutedMatrixCorr(n, C, D2, list.data())
                                       : kernel.Correlation(list.data(), index.data());
            if (IsLargerThanOrEqual(rnd, observed, 1, true)) extreme++;
        }
        return extreme;
    };
    int64_t count = 1;
    const int threads = omp_get_max_threads();
    if (threads == 1) {
        // One thread draws straight from the generator: the one-thread sequence itself.
        count += countBlock(0, nNull);
    } else {
        ThreadStreams streams(nNull, threads, [&](int64_t) { RndList(n, scratch.data()); });
#pragma omp parallel for schedule(dynamic, 1) reduction(+ : count)
        for (int b = 0; b < streams.Blocks(); ++b) {
            DrawFrom use(streams.Generator(b));
            const IterationBlock block = streams.Block(b);
            count += countBlock(block.begin, block.end);
        }
    }
    return double(count) / nPermutations;
}

bool Prob_Redundancy(int nPermutations, int nOTU, int /*unused*/, int nComm, const double* diversity, double* p,
                     double** S, double** W, bool dissim, bool trace, FILE* f, bool occurrenceModel)
{
    UpperToLowerMatrix(nOTU, S);
    std::vector<int> list = ShuffledList(nOTU, nComm, W, occurrenceModel);
    if (trace) {
        std::fprintf(f, "\nPERMUTATION TEST FOR REDUNDANCY\n");
        std::fprintf(f, "INTERMEDIATE RESULTS\n");
        std::fprintf(f, "\nObserved resemblance matrix between OTUs based on the traits:\n");
        PrintMatrixTab(f, nOTU, nOTU, S, 6);
        std::fprintf(f, "\nMatrix W (%d communities by %d OTUs):\n", nComm, nOTU);
        PrintMatrixTab(f, nComm, nOTU, W, 6);
    }
    std::vector<double> observed(static_cast<size_t>(nComm)), rnd(static_cast<size_t>(nComm));
    for (int c = 0; c < nComm; c++) {
        observed[c] = diversity[c] - RaoIndex(nOTU, W[c], S, dissim);
        p[c] = 1.0;
    }
    if (trace) {
        std::fprintf(f, "\nObserved redundancy in %d communities\n", nComm);
        for (int c = 0; c < nComm; c++) std::fprintf(f, "%g\t", observed[c]);
        std::fprintf(f, "\n");
    }
    ScopedMatrix permuted(nOTU, nOTU);
    char text[64];
    for (int i = 1; i < nPermutations; i++) {
        std::snprintf(text, sizeof text, "Permutation test redundancy: %d of %d", i, nPermutations);
        HandleEventInfoWhere2(text);
        RndListSpecified(int(list.size()), list.data());
        for (int j = 0; j < nOTU; j++)
            for (int k = 0; k < nOTU; k++) permuted[j][k] = S[list[j] - 1][list[k] - 1];
        for (int c = 0; c < nComm; c++) {
            rnd[c] = diversity[c] - RaoIndex(nOTU, W[c], permuted, dissim);
            if (IsLargerThanOrEqual(rnd[c], observed[c], 1, false)) p[c] += 1.0;
        }
        if (trace) {
            std::fprintf(f, "\n\nITERATION\t%d\n", i);
            std::fprintf(f, "\nOrder of OTUs in randomly permuted resemblance matrix between OTUs:\t");
            PrintVectorTab(f, nOTU, list.data());
            std::fprintf(f,
                         "\nResemblance matrix between %d OTUs after rearrangement according to OTUs permutation:\n",
                         nOTU);
            PrintLowerHalfMatrixTab(f, nOTU, permuted, 6);
            std::fprintf(f, "\nIteration %d\tRedundancy according to the null model in %d communities:\n", i, nComm);
            for (int c = 0; c < nComm; c++) std::fprintf(f, "%g\t", rnd[c]);
            std::fprintf(f, "\n");
        }
    }
    for (int c = 0; c < nComm; c++) p[c] /= nPermutations;
    return true;
}

bool Prob_ro_XE_T(int nPermutations, int nOTU, int nTypes, int nComm, double** U, double** W, double rTE,
                  double** DT, double** DE, double* pXE, double* pXET, int reseOpt, bool trace, FILE* f)
{
    return XETest(nPermutations, nOTU, nTypes, nComm, U, W, rTE, DT, DE, pXE, pXET, reseOpt, trace, f,
                  OTUShuffle::FreshList, false);
}

bool Prob_ro_XE_T(int nPermutations, int nOTU, int nTypes, int nComm, double** U, double** W, double rTE,
                  double** DT, double** DE, double* pXE, double* pXET, int reseOpt, bool trace, FILE* f,
                  bool occurrenceModel)
{
    return XETest(nPermutations, nOTU, nTypes, nComm, U, W, rTE, DT, DE, pXE, pXET, reseOpt, trace, f,
                  OTUShuffle::KeptList, occurrenceModel);
}
