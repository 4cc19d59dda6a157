#include "measures/matrix_comparison.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "numeric/arrays.h"
#include "numeric/eigen.h"
#include "numeric/matrix_algebra.h"
#include "numeric/missing_value.h"
#include "numeric/ordination.h"
#include "numeric/progress.h"
#include "numeric/ranks.h"
#include "numeric/standardization.h"
#include "numeric/statistics.h"
#include "numeric/work_arrays.h"

namespace {

// Calls visit(a, b) for every cell of the upper triangles (j > i) of A and B.
template <class Visit>
void ForUpperPairs(int n, double** A, double** B, Visit visit)
{
    for (int i = 0; i < n; i++)
        for (int j = i + 1; j < n; j++) visit(A[i][j], B[i][j]);
}

// Sums of the centred pairs that cells(visit) hands to visit, in two passes (means first).
struct CentredSums {
    double count = 0.0, ssa = 0.0, ssb = 0.0, sab = 0.0;
};

template <class Cells>
CentredSums SumsOver(Cells cells)
{
    CentredSums s;
    double sa = 0.0, sb = 0.0;
    cells([&](double a, double b) {
        s.count += 1.0;
        sa += a;
        sb += b;
    });
    const double ma = sa / s.count, mb = sb / s.count;
    cells([&](double a, double b) {
        s.ssa += (a - ma) * (a - ma);
        s.ssb += (b - mb) * (b - mb);
        s.sab += (a - ma) * (b - mb);
    });
    return s;
}

// Pearson correlation over the pairs of cells; 0 when a sum of squares is 0.
template <class Cells>
double PearsonOver(Cells cells)
{
    const CentredSums s = SumsOver(cells);
    if (s.ssa == 0.0 || s.ssb == 0.0) return 0.0;
    return s.sab / std::sqrt(s.ssa * s.ssb);
}

// Pearson correlation of the upper triangles with -999 used as a number.
double PlainMatrixCorr(int n, double** A, double** B)
{
    return PearsonOver([&](auto visit) { ForUpperPairs(n, A, B, visit); });
}

// Every cell of an n x n work copy: the matrix itself when isDissim, else 1 - s (-999 kept).
void ToDissimilarity(int n, double** S, double** D, bool isDissim)
{
    for (int i = 0; i < n; i++)
        for (int j = 0; j < n; j++)
            D[i][j] = (isDissim || isMissing(S[i][j])) ? S[i][j] : 1.0 - S[i][j];
}

// Gower centring of D (its upper triangle, squared when squareFirst, read as symmetric) over
// the cells not masked, with row, column and grand means of those cells only. Masked cells of
// G are left as they are.
void MaskedGowerCentring(int n, double** D, double** G, bool squareFirst,
                         const std::vector<char>& masked)
{
    auto cell = [&](int i, int j) {
        const double v = i <= j ? D[i][j] : D[j][i];
        return squareFirst ? v * v : v;
    };
    thread_local std::vector<double> rowMean, colMean, rowCount, colCount;
    for (auto* v : {&rowMean, &colMean, &rowCount, &colCount}) v->assign(size_t(n), 0.0);
    double grand = 0.0, count = 0.0;
    for (int i = 0; i < n; i++)
        for (int j = 0; j < n; j++) {
            if (masked[size_t(i) * n + j]) continue;
            const double v = cell(i, j);
            rowMean[i] += v;
            rowCount[i] += 1.0;
            colMean[j] += v;
            colCount[j] += 1.0;
            grand += v;
            count += 1.0;
        }
    for (int i = 0; i < n; i++) {
        if (rowCount[i] > 0.0) rowMean[i] /= rowCount[i];
        if (colCount[i] > 0.0) colMean[i] /= colCount[i];
    }
    if (count > 0.0) grand /= count;
    for (int i = 0; i < n; i++)
        for (int j = 0; j < n; j++)
            if (!masked[size_t(i) * n + j])
                G[i][j] = -0.5 * (cell(i, j) - rowMean[i] - colMean[j] + grand);
}

// GowerMatrixCentering (upper triangle of D, squared when squareFirst, centred on its row and
// grand means, mirrored) with the row means in the calling thread's storage: the permutation
// tests centre in every iteration.
void GowerCentring(int n, double** D, double** G, bool squareFirst)
{
    thread_local std::vector<double> q;
    for (int i = 0; i < n; i++)
        for (int j = i; j < n; j++) {
            const double d = D[i][j];
            G[i][j] = squareFirst ? d * d : d;
        }
    q.assign(size_t(n), 0.0);
    double total = 0;
    for (int i = 0; i < n; i++)
        for (int j = 0; j < n; j++) q[size_t(i)] += i <= j ? G[i][j] : G[j][i];
    for (int i = 0; i < n; i++) {
        total += q[size_t(i)];
        q[size_t(i)] /= n;
    }
    const double g = total / (static_cast<double>(n) * n);
    for (int i = 0; i < n; i++)
        for (int j = i; j < n; j++) G[i][j] = -0.5 * (G[i][j] - q[size_t(i)] - q[size_t(j)] + g);
    UpperToLowerMatrix(n, G);
}

// Trace of the product of A' and B (both n x p): sum of all a * b.
double CrossTrace(int n, int p, double** A, double** B)
{
    double t = 0.0;
    for (int i = 0; i < n; i++)
        for (int j = 0; j < p; j++) t += A[i][j] * B[i][j];
    return t;
}

}  // namespace

double MatrixCorrelationLib(int n, int p1, int p2, double** X1, double** X2, double** D1,
                            double** D2, bool rdSquare, char method)
{
    switch (method) {
    case 'm': return MatrixCorr(n, D1, D2);
    case 'p': return ProcrustesCoeff(n, p1, p2, X1, X2);
    case 'r': return RdMatrixCorr(n, D1, D2, rdSquare);
    case 'v': return RVcoeff(n, p1, p2, X1, X2);
    default: return 0.0;
    }
}

double MatrixCorrelationLib(int n, int p1, int p2, double** X1, double** X2, double** D1,
                            double** D2, bool d1IsDissim, bool d2IsDissim, bool rdSquare,
                            char method)
{
    if (d1IsDissim && d2IsDissim)
        return MatrixCorrelationLib(n, p1, p2, X1, X2, D1, D2, rdSquare, method);
    thread_local WorkMatrix work1, work2;
    double** W1 = work1.rows(n, n);
    double** W2 = work2.rows(n, n);
    ToDissimilarity(n, D1, W1, d1IsDissim);
    ToDissimilarity(n, D2, W2, d2IsDissim);
    return MatrixCorrelationLib(n, p1, p2, X1, X2, W1, W2, rdSquare, method);
}

double MatrixCorr(int n, double** D1, double** D2)
{
    HandleEventInfoWhere("MatrixCorr");
    return PearsonOver([&](auto visit) {
        ForUpperPairs(n, D1, D2, [&](double a, double b) {
            if (!isMissing(a) && !isMissing(b)) visit(a, b);
        });
    });
}

double RdMatrixCorr(int n, double** D1, double** D2, bool rdSquare)
{
    HandleEventInfoWhere("RdMatrixCorr");
    // Cells where either matrix is unknown (read from the upper triangle, diagonal included).
    thread_local std::vector<char> masked;
    masked.assign(size_t(n) * n, 0);
    bool anyMasked = false;
    for (int i = 0; i < n; i++)
        for (int j = i; j < n; j++)
            if (isMissing(D1[i][j]) || isMissing(D2[i][j])) {
                masked[size_t(i) * n + j] = masked[size_t(j) * n + i] = 1;
                anyMasked = true;
            }
    thread_local WorkMatrix work1, work2;
    double** G1 = work1.rows(n, n);
    double** G2 = work2.rows(n, n);
    if (anyMasked) {
        MaskedGowerCentring(n, D1, G1, rdSquare, masked);
        MaskedGowerCentring(n, D2, G2, rdSquare, masked);
    } else {
        GowerCentring(n, D1, G1, rdSquare);
        GowerCentring(n, D2, G2, rdSquare);
    }
    return PearsonOver([&](auto visit) {
        for (int i = 0; i < n; i++)
            for (int j = 0; j < n; j++)
                if (!masked[size_t(i) * n + j]) visit(G1[i][j], G2[i][j]);
    });
}

double PartialMatrixCorr(int n, double** A, double** B, double** C)
{
    const double rAB = PlainMatrixCorr(n, A, B);
    const double rAC = PlainMatrixCorr(n, A, C);
    const double rBC = PlainMatrixCorr(n, B, C);
    return (rAB - rAC * rBC) / (std::sqrt(1.0 - rAC * rAC) * std::sqrt(1.0 - rBC * rBC));
}

namespace {

// The cells of MatrixCorrAdj: upper-triangle pairs that are not both within 1e-6 of 0.
template <class Visit>
void ForAdjustedPairs(int n, double** A, double** B, Visit visit)
{
    ForUpperPairs(n, A, B, [&](double a, double b) {
        if (!(std::fabs(a) < 0.000001 && std::fabs(b) < 0.000001)) visit(a, b);
    });
}

}  // namespace

double MatrixCorrAdj(int n, double** D1, double** D2)
{
    return PearsonOver([&](auto visit) { ForAdjustedPairs(n, D1, D2, visit); });
}

double MatrixProdMomentAdj(int n, double* ssA, double* ssB, double** A, double** B)
{
    const CentredSums s = SumsOver([&](auto visit) { ForAdjustedPairs(n, A, B, visit); });
    *ssA = s.ssa;
    *ssB = s.ssb;
    return s.sab;
}

double MatrixRankCorr(int n, double** D1, double** D2)
{
    const int m = n * (n - 1) / 2;
    thread_local WorkMatrix valuesWork, ranksWork;
    double** values = valuesWork.zeroed(2, std::max(m, 1));
    double** ranks = ranksWork.zeroed(2, std::max(m, 1));
    int at = 0;
    ForUpperPairs(n, D1, D2, [&](double a, double b) {
        values[0][at] = a;
        values[1][at] = b;
        at++;
    });
    RankRowsAdj(2, m, values, ranks);
    double d2 = 0.0;
    for (int k = 0; k < m; k++) {
        const double d = ranks[0][k] - ranks[1][k];
        d2 += d * d;
    }
    const double md = m;
    return 1.0 - 6.0 * d2 / (md * md * md - md);
}

double MatrixCos(int n, double** D1, double** D2)
{
    double ab = 0.0, aa = 0.0, bb = 0.0;
    ForUpperPairs(n, D1, D2, [&](double a, double b) {
        ab += a * b;
        aa += a * a;
        bb += b * b;
    });
    if (aa == 0.0 || bb == 0.0) return 0.0;
    return ab / std::sqrt(aa * bb);
}

double MatrixCov(int n, double** D1, double** D2)
{
    const CentredSums s = SumsOver([&](auto visit) { ForUpperPairs(n, D1, D2, visit); });
    return s.sab / (s.count - 1.0);
}

double MatrixStress(int n, double** D1, double** D2)
{
    const double r = MatrixCorr(n, D1, D2);
    return 1.0 - r * r;
}

double MatrixStressKruskal(int n, double** D1, double** D2)
{
    double num = 0.0, den = 0.0;
    ForUpperPairs(n, D1, D2, [&](double a, double b) {
        num += (a - b) * (a - b);
        den += ((a + b) / 2.0) * ((a + b) / 2.0);
    });
    if (den == 0.0) return -1.0;
    return std::sqrt(num / den);
}

double MatrixAbsValDist(int n, double** D1, double** D2)
{
    double sum = 0.0;
    ForUpperPairs(n, D1, D2, [&](double a, double b) { sum += std::fabs(a - b); });
    return sum;
}

double MatrixEudDist(int n, double** D1, double** D2)
{
    double sum = 0.0;
    ForUpperPairs(n, D1, D2, [&](double a, double b) { sum += (a - b) * (a - b); });
    return std::sqrt(sum);
}

double MatrixDist(int n, double** D1, double** D2)
{
    const int m = n * (n - 1) / 2;
    thread_local WorkMatrix triWork;
    double** tri = triWork.zeroed(2, std::max(m, 1));
    int at = 0;
    ForUpperPairs(n, D1, D2, [&](double a, double b) {
        tri[0][at] = float(a);
        tri[1][at] = float(b);
        at++;
    });
    NormalizeMatrixRows(2, m, tri, tri);
    double sum = 0.0;
    for (int k = 0; k < m; k++) sum += (tri[0][k] - tri[1][k]) * (tri[0][k] - tri[1][k]);
    return std::sqrt(sum);
}

double SQMatrixDeviations(int rows, int cols, double** A, double** B)
{
    double sum = 0.0;
    for (int i = 0; i < rows; i++)
        for (int j = 0; j < cols; j++) sum += (A[i][j] - B[i][j]) * (A[i][j] - B[i][j]);
    return 1.0 - sum / (2.0 * rows);
}

double SumAbsMatrixDeviations(int rows, int cols, double** A, double** B)
{
    double sum = 0.0;
    for (int i = 0; i < rows; i++)
        for (int j = 0; j < cols; j++) sum += std::fabs(A[i][j] - B[i][j]);
    return 1.0 - sum / (2.0 * rows);
}

double vecProd(int n, double** A, double** B)
{
    double sum = 0.0;
    for (int i = 0; i < n; i++)
        for (int j = 0; j < n; j++) sum += A[i][j] * B[i][j];
    return sum;
}

namespace {

// W = Xc Xc' (n x n) of the column-centred configuration X (n x p), with the given product.
template <class Product>
void CentredCrossProducts(int n, int p, double** X, double** W, Product product)
{
    thread_local WorkMatrix centred, transposed;
    double** Xc = centred.rows(n, p);
    double** Xt = transposed.rows(p, n);
    CenterColsMV(n, p, X, Xc);
    TransposeMatrix<double>(n, p, Xc, Xt);
    product(n, p, p, n, Xc, Xt, W);
}

}  // namespace

double RVcoeff(int n, int p1, int p2, double** X1, double** X2)
{
    HandleEventInfoWhere("RVcoeff");
    thread_local WorkMatrix work1, work2;
    double** W1 = work1.rows(n, n);
    double** W2 = work2.rows(n, n);
    auto productMV = [](int m, int k, int k2, int q, double** A, double** B, double** C) {
        MatrixProdMV(m, k, k2, q, A, B, C);
    };
    CentredCrossProducts(n, p1, X1, W1, productMV);
    CentredCrossProducts(n, p2, X2, W2, productMV);
    // Cells that no pair of known values formed are left out of all three inner products.
    double w12 = 0.0, w11 = 0.0, w22 = 0.0;
    for (int i = 0; i < n; i++)
        for (int j = 0; j < n; j++) {
            const double a = W1[i][j], b = W2[i][j];
            if (isMissing(a) || isMissing(b)) continue;
            w12 += a * b;
            w11 += a * a;
            w22 += b * b;
        }
    return w12 / std::sqrt(w11 * w22);
}

double RVcoeff_OLD(int n, int p1, int p2, double** X1, double** X2)
{
    ScopedMatrix W1(n, n), W2(n, n);
    auto product = [](int m, int k, int k2, int q, double** A, double** B, double** C) {
        MatrixProd(m, k, k2, q, A, B, C);
    };
    CentredCrossProducts(n, p1, X1, W1, product);
    CentredCrossProducts(n, p2, X2, W2, product);
    return vecProd(n, W1, W2) / std::sqrt(vecProd(n, W1, W1) * vecProd(n, W2, W2));
}

namespace {

// Column-centred (over the known values) copy of X (n x p) scaled to unit total variance,
// padded with zero columns to q.
void StandardizedConfiguration(int n, int p, double** X, int q, double** out)
{
    thread_local WorkMatrix centred;
    thread_local std::vector<double> ss;
    double** Xc = centred.rows(n, p);
    CenterColsMV(n, p, X, Xc);
    // GowerStandardizationCols with the column sums of squares in the thread's storage.
    const double divisor = n - 1 != 0 ? n - 1 : 1;
    ss.assign(size_t(p > 0 ? p : 0), 0.0);
    for (int i = 0; i < n; i++)
        for (int j = 0; j < p; j++)
            if (Xc[i][j] != missingValue) ss[size_t(j)] += Xc[i][j] * Xc[i][j];
    double total = 0;
    for (int j = 0; j < p; j++) total += ss[size_t(j)] / divisor;
    if (total != 0) {
        const double root = std::sqrt(total);
        for (int i = 0; i < n; i++)
            for (int j = 0; j < p; j++)
                if (Xc[i][j] != missingValue) Xc[i][j] /= root;
    }
    for (int i = 0; i < n; i++)
        for (int j = 0; j < q; j++) out[i][j] = j < p ? Xc[i][j] : 0.0;
}

// Symmetric Procrustes coefficient of A (n x pa) and B (n x pb). With R given, also the fit
// of B to A into R (n x q).
double Procrustes(int n, int pa, double** A, int pb, double** B, double** R)
{
    const int q = std::max(pa, pb);
    thread_local WorkMatrix workA, workB, workAt, workC, workU, workV;
    double** As = workA.rows(n, q);
    double** Bs = workB.rows(n, q);
    double** At = workAt.rows(q, n);
    double** C = workC.rows(q, q);
    StandardizedConfiguration(n, pa, A, q, As);
    StandardizedConfiguration(n, pb, B, q, Bs);
    TransposeMatrix<double>(n, q, As, At);
    // The padding columns are zero, so C holds A'B / (n - 1) in its first pa rows and pb
    // columns and zeros elsewhere.
    MatrixProd(q, n, n, q, At, Bs, C);
    for (int i = 0; i < q; i++)
        for (int j = 0; j < q; j++) C[i][j] /= (n - 1);
    double** U = workU.rows(q, q);
    double** V = workV.rows(q, q);
    thread_local std::vector<double> s;
    thread_local SvdWork svd;  // the decomposition's storage, kept across the calls of a test
    s.assign(size_t(q), 0.0);
    if (!SingValueDecomp(q, q, C, U, s.data(), V, svd)) return 0.0;
    double coefficient = 0.0;
    for (double v : s) coefficient += v;
    if (R) {
        // R = coefficient * Bs V U'.
        ScopedMatrix Ut(q, q), H(q, q), BV(n, q);
        TransposeMatrix<double>(q, q, U, Ut);
        MatrixProdMV(q, q, q, q, V, Ut, H);
        MatrixProdMV(n, q, q, q, Bs, H, BV);
        for (int i = 0; i < n; i++)
            for (int j = 0; j < q; j++)
                R[i][j] = isMissing(BV[i][j]) ? missingValue : coefficient * BV[i][j];
    }
    return coefficient;
}

}  // namespace

double ProcrustesCoeff(int n, int p1, int p2, double** X1, double** X2)
{
    HandleEventInfoWhere("ProcrustesCoeff");
    // The configuration with fewer columns plays A (X1 on a tie).
    if (p2 < p1) return Procrustes(n, p2, X2, p1, X1, nullptr);
    return Procrustes(n, p1, X1, p2, X2, nullptr);
}

double ProcrustesCoeff(int n, int p1, int p2, double** X1, double** X2, double** R)
{
    HandleEventInfoWhere("ProcrustesCoeff");
    return Procrustes(n, p1, X1, p2, X2, R);
}

double ProcrustesCoeff_T(int p1, int p2, int n, double** X1, double** X2, double** R)
{
    ScopedMatrix A(n, p1), B(n, p2);
    TransposeMatrix<double>(p1, n, X1, A);
    TransposeMatrix<double>(p2, n, X2, B);
    return Procrustes(n, p1, A, p2, B, R);
}

double ProcrustesAdj(int n, int pX, int p, double** X, double** Y, double** F, double* rss)
{
    (void)pX;  // only the first p columns of X take part
    HandleEventInfoWhere("ProcrustesAdj");
    ScopedMatrix Xc(n, p), Yc(n, p);
    std::vector<double> xMean(p, 0.0), yMean(p, 0.0);
    for (int j = 0; j < p; j++) {
        for (int i = 0; i < n; i++) {
            xMean[j] += X[i][j];
            yMean[j] += Y[i][j];
        }
        xMean[j] /= n;
        yMean[j] /= n;
        for (int i = 0; i < n; i++) {
            Xc[i][j] = X[i][j] - xMean[j];
            Yc[i][j] = Y[i][j] - yMean[j];
        }
    }
    // S = Xc' Yc = U diag(sigma) V'; the rotation H = V U' turns Yc onto Xc.
    ScopedMatrix Xt(p, n), S(p, p), U(p, p), V(p, p), Ut(p, p), H(p, p), YH(n, p);
    std::vector<double> sigma(p, 0.0);
    TransposeMatrix<double>(n, p, Xc, Xt);
    MatrixProd(p, n, n, p, Xt, Yc, S);
    SingValueDecomp(p, p, S, U, sigma.data(), V);
    TransposeMatrix<double>(p, p, U, Ut);
    MatrixProd(p, p, p, p, V, Ut, H);
    MatrixProd(n, p, p, p, Yc, H, YH);
    const double scale = CrossTrace(n, p, YH, Xc) / CrossTrace(n, p, Yc, Yc);
    double sumRss = 0.0, sumSs = 0.0;
    for (int j = 0; j < p; j++) {
        double r = 0.0, s = 0.0;
        for (int i = 0; i < n; i++) {
            const double f = scale * YH[i][j];
            r += (Xc[i][j] - f) * (Xc[i][j] - f);
            s += Xc[i][j] * Xc[i][j];
            F[i][j] = f + xMean[j];
        }
        if (rss) rss[j] = r;
        sumRss += r;
        sumSs += s;
    }
    return std::sqrt(1.0 - sumRss / sumSs);
}

double ProcrustesAdjT(int pX, int p, int n, double** X, double** Y, double** F, double* rss)
{
    ScopedMatrix A(n, pX), B(n, p), G(n, p);
    TransposeMatrix<double>(pX, n, X, A);
    TransposeMatrix<double>(p, n, Y, B);
    const double result = ProcrustesAdj(n, pX, p, A, B, G, rss);
    TransposeMatrix<double>(n, p, G, F);
    return result;
}

double ProcrustesCoeff_OLD(int n, int p, double** X, double** Y)
{
    ScopedMatrix F(n, p), E(n, p);
    ProcrustesAdj(n, p, p, X, Y, F, nullptr);
    for (int i = 0; i < n; i++)
        for (int j = 0; j < p; j++) E[i][j] = X[i][j] - F[i][j];
    return 2.0 * (1.0 - std::sqrt(1.0 - CrossTrace(n, p, E, E) / CrossTrace(n, p, X, X)));
}
