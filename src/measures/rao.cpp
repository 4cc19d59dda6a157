#include "measures/rao.h"

#include <cmath>
#include <vector>

#include "numeric/arrays.h"
#include "numeric/matrix_algebra.h"
#include "numeric/missing_value.h"
#include "numeric/ordination.h"
#include "numeric/standardization.h"

namespace {

// How the dissimilarity of a pair (d, or 1 - s) enters the sum.
enum class PairTerm {
    Plain,       // d or 1 - s
    Root,        // sqrt(d) or sqrt(1 - s)
    RootOfSim,   // d for dissimilarities, sqrt(1 - s) for similarities
    Square,      // d^2 or (1 - s)^2
};

double Term(double r, bool isDissim, PairTerm term)
{
    const double d = isDissim ? r : 1.0 - r;
    switch (term) {
    case PairTerm::Plain: return d;
    case PairTerm::Root: return std::sqrt(d);
    case PairTerm::RootOfSim: return isDissim ? r : std::sqrt(1.0 - r);
    case PairTerm::Square: return d * d;
    }
    return d;
}

// Weight of the pair (j, k) from the per-OTU weights; NULL weighs every pair 1.
inline double PairWeight(const int* w, bool multiply, int j, int k)
{
    if (!w) return 1.0;
    if (multiply) return double(w[j]) * double(w[k]);
    return (w[j] == 1 || w[k] == 1) ? 1.0 : 0.0;
}

// The vector forms: all ordered pairs, i = j included; D NULL gives the Gini-Simpson term
// (1 for i != j, 0 for i = j).
double VectorDiversity(int n, const double* x, double** D, bool isDissim, PairTerm term,
                       const int* w, bool multiply)
{
    if (D) UpperToLowerMatrix(n, D);
    double total = 0.0;
    for (int i = 0; i < n; i++)
        if (!isMissing(x[i])) total += x[i];
    if (!(total > 0.0)) return 0.0;
    double q = 0.0;
    for (int i = 0; i < n; i++) {
        if (isMissing(x[i])) continue;
        const double pi = x[i] / total;
        for (int j = 0; j < n; j++) {
            if (isMissing(x[j])) continue;
            double f;
            if (D) {
                if (isMissing(D[i][j])) continue;
                f = Term(D[i][j], isDissim, term);
            } else {
                f = i != j ? 1.0 : 0.0;
            }
            q += pi * (x[j] / total) * f * PairWeight(w, multiply, i, j);
        }
    }
    return q;
}

// The matrix forms: per community the sum over j < k of g p_j p_k w_jk, rescaled by
// sumAll/sumValid for the pairs whose resemblance is unknown, doubled when `doubled`.
void MatrixDiversity(int nComm, int nSp, double** X, double** D, double* Q, bool isDissim,
                     PairTerm term, const int* w, bool multiply, bool relativize, bool presence,
                     bool doubled)
{
    // The pair terms and weights do not depend on the community: form them once. The work
    // vectors stay with the thread, since the permutation tests call this once per permutation.
    thread_local std::vector<double> g, weight, row;
    thread_local std::vector<char> known;
    g.assign(size_t(nSp) * nSp, 0.0);
    weight.assign(size_t(nSp) * nSp, 0.0);
    known.assign(size_t(nSp) * nSp, 0);
    row.assign(size_t(nSp), 0.0);
    for (int j = 0; j < nSp; j++)
        for (int k = j + 1; k < nSp; k++) {
            const size_t at = size_t(j) * nSp + k;
            known[at] = !isMissing(D[j][k]);
            if (known[at]) g[at] = Term(D[j][k], isDissim, term);
            weight[at] = PairWeight(w, multiply, j, k);
        }

    for (int c = 0; c < nComm; c++) {
        const double* p = X[c];
        if (relativize || presence) {
            double total = 0.0;
            for (int j = 0; j < nSp; j++) {
                double v = X[c][j];
                if (presence) v = v > 0.0 ? 1.0 : 0.0;
                row[j] = v;
                if (!isMissing(v)) total += v;
            }
            if (total > 0.0)
                for (int j = 0; j < nSp; j++)
                    if (!isMissing(row[j])) row[j] /= total;
            p = row.data();
        }
        double q = 0.0, sumValid = 0.0, sumAll = 0.0;
        for (int j = 0; j < nSp; j++) {
            if (isMissing(p[j])) continue;
            for (int k = j + 1; k < nSp; k++) {
                if (isMissing(p[k])) continue;
                const double pp = p[j] * p[k];
                sumAll += pp;
                const size_t at = size_t(j) * nSp + k;
                if (!known[at]) continue;
                q += g[at] * pp * weight[at];
                sumValid += pp;
            }
        }
        if (sumValid > 0.0 && sumAll > 0.0) q = q * sumAll / sumValid;
        Q[c] = doubled ? 2.0 * q : q;
    }
}

}  // namespace

double RaoIndex(int n, const double* x, double** D, bool isDissim, bool sqrtD)
{
    return VectorDiversity(n, x, D, isDissim, sqrtD ? PairTerm::Root : PairTerm::Plain, nullptr,
                           false);
}

double RaoIndex(int n, const double* x, double** D, bool isDissim)
{
    return VectorDiversity(n, x, D, isDissim, PairTerm::RootOfSim, nullptr, false);
}

double RaoIndex_Simpson(int n, const double* x, double** D, bool isDissim, bool sqrtD)
{
    return VectorDiversity(n, x, D, isDissim, sqrtD ? PairTerm::Root : PairTerm::Plain, nullptr,
                           false);
}

double RaoIndex_Weight(int n, const double* x, double** D, bool isDissim, const int* w,
                       bool multiply)
{
    return VectorDiversity(n, x, D, isDissim, PairTerm::RootOfSim, w, multiply);
}

double RaoIndex_Weight(int n, const double* x, double** D, bool isDissim, bool sqrtD,
                       const int* w, bool multiply)
{
    return VectorDiversity(n, x, D, isDissim, sqrtD ? PairTerm::Root : PairTerm::Plain, w,
                           multiply);
}

bool RaoIndex_Weight_Matrix(int nComm, int nSp, double** X, double** D, double* Q,
                            bool isDissim, bool sqrtD, const int* w, bool multiply,
                            bool relativize)
{
    return RaoIndex_Weight_Matrix(nComm, nSp, X, D, Q, isDissim, sqrtD, w, multiply, relativize,
                                  true);
}

bool RaoIndex_Weight_Matrix(int nComm, int nSp, double** X, double** D, double* Q,
                            bool isDissim, bool sqrtD, const int* w, bool multiply,
                            bool relativize, bool raoForm)
{
    // Without the Rao form, the square of a square-rooted dissimilarity is the dissimilarity.
    const PairTerm term = raoForm ? (sqrtD ? PairTerm::Root : PairTerm::Plain)
                                  : (sqrtD ? PairTerm::Plain : PairTerm::Square);
    MatrixDiversity(nComm, nSp, X, D, Q, isDissim, term, w, multiply, relativize, false, raoForm);
    return true;
}

RaoPairTerms::RaoPairTerms(int nSp, double** D, bool isDissim, bool sqrtD, bool raoForm)
    : n_(nSp), doubled_(raoForm), g_(size_t(nSp) * size_t(nSp), 0.0)
{
    const PairTerm term = raoForm ? (sqrtD ? PairTerm::Root : PairTerm::Plain)
                                  : (sqrtD ? PairTerm::Plain : PairTerm::Square);
    for (int a = 0; a < nSp; a++)
        for (int b = 0; b < nSp; b++) {
            if (isMissing(D[a][b])) {
                complete_ = false;
                continue;
            }
            const double g = ::Term(D[a][b], isDissim, term);
            // A term that is not finite would turn the zero shares the table skips into nan.
            if (!std::isfinite(g)) complete_ = false;
            g_[size_t(a) * size_t(nSp) + size_t(b)] = g;
        }
}

void RaoIndexPresentPairs(const RaoPairTerms& terms, int nComm, double** X, const int* order,
                          double* Q, int* idx)
{
    const int nSp = terms.Size();
    thread_local std::vector<double> share;
    thread_local std::vector<int> otu;
    share.resize(size_t(nSp > 0 ? nSp : 1));
    otu.resize(share.size());
    for (int c = 0; c < nComm; c++) {
        const double* p = X[c];
        int m = 0;
        for (int j = 0; j < nSp; j++) {  // without a branch: zeros are frequent and irregular
            idx[m] = j;
            m += p[j] != 0.0;
        }
        // The shares of the present OTUs and the rows of the table they are read from.
        for (int a = 0; a < m; a++) {
            share[size_t(a)] = p[idx[a]];
            otu[size_t(a)] = order ? order[idx[a]] - 1 : idx[a];
        }
        // Pairs with a zero share add nothing. Per present OTU a, the sum over the OTUs after
        // it in four partial sums, then weighted by its share. Every resemblance is known, so
        // no pair is made up for.
        double q = 0.0;
        for (int a = 0; a < m; a++) {
            const double* g = &terms.Term(otu[size_t(a)], 0);
            double t0 = 0.0, t1 = 0.0, t2 = 0.0, t3 = 0.0;
            int b = a + 1;
            for (; b + 4 <= m; b += 4) {
                t0 += g[otu[size_t(b)]] * share[size_t(b)];
                t1 += g[otu[size_t(b + 1)]] * share[size_t(b + 1)];
                t2 += g[otu[size_t(b + 2)]] * share[size_t(b + 2)];
                t3 += g[otu[size_t(b + 3)]] * share[size_t(b + 3)];
            }
            for (; b < m; b++) t0 += g[otu[size_t(b)]] * share[size_t(b)];
            q += share[size_t(a)] * ((t0 + t1) + (t2 + t3));
        }
        Q[c] = terms.Doubled() ? 2.0 * q : q;
    }
}

bool EuclideanDiversityCoefficient(int nComm, int nSp, double** X, double** D, double* Q,
                                   bool isDissim, const int* w, bool multiply, bool relativize,
                                   bool presence)
{
    MatrixDiversity(nComm, nSp, X, D, Q, isDissim, PairTerm::Square, w, multiply, relativize,
                    presence, false);
    return true;
}

bool DiversityPartition(int nComm, int nSp, double** W, double** S, double* alpha, double* beta,
                        double* gamma, double* alphaEq, double* betaMult, double* gammaEq,
                        double* betaProp)
{
    double** P = newMatrix<double>(nComm, nSp);
    UnitSumRowsAdjMV(nComm, nSp, P, W);
    double a = 0.0;
    for (int c = 0; c < nComm; c++) a += RaoIndex_Simpson(nSp, P[c], S, false, false);
    a /= nComm;
    std::vector<double> pooled(nSp, 0.0);
    for (int j = 0; j < nSp; j++) {
        for (int c = 0; c < nComm; c++)
            if (!isMissing(P[c][j])) pooled[j] += P[c][j];
        pooled[j] /= nComm;
    }
    const double g = RaoIndex_Simpson(nSp, pooled.data(), S, false, false);
    free2D(P, nComm);

    *alpha = a;
    *gamma = g;
    *beta = g - a;
    *alphaEq = 1.0 / (1.0 - a);
    *gammaEq = 1.0 / (1.0 - g);
    *betaMult = *gammaEq / *alphaEq;
    *betaProp = (*gammaEq - *alphaEq) / *gammaEq;
    return true;
}

bool LCBD(int n, double** D, double* lcbd, bool squared)
{
    double** G = newMatrix<double>(n, n);
    DissToCenterProdMatrix(n, D, G, squared);
    double trace = 0.0;
    for (int k = 0; k < n; k++) trace += G[k][k];
    for (int i = 0; i < n; i++) lcbd[i] = G[i][i] / trace;
    free2D(G, n);
    return true;
}

bool NNCRD(int n, double** D1, double** D2, double* out)
{
    for (int i = 0; i < n; i++) {
        int nearest = -1;
        for (int j = 0; j < n; j++)
            if (j != i && (nearest < 0 || D1[i][j] < D1[i][nearest])) nearest = j;
        double sum = 0.0;
        int count = 0;
        for (int k = 0; k < n; k++) {
            if (k == i || nearest < 0 || D1[i][k] != D1[i][nearest]) continue;
            sum += D2[i][k];
            count++;
        }
        out[i] = sum / count;  // n = 1: no neighbour, 0/0
    }
    return true;
}
