/*
 * Draws random data matrices with a prescribed correlation, spatial or eigenvalue structure. Most
 * routines multiply independent draws Z by the transposed Cholesky factor U of the wanted matrix
 * C, so that Z U has correlations C because U'U = C; the eigenvalue routines instead adjust a
 * random matrix round by round. All draws come from the shared GSL generator r, so results depend
 * on the order of calls. The spatial routines also share a cache of factors, which lasts until the
 * coordinates change or ReleaseSpatialFactors is called.
 */
#include "simulation/generators.h"

#include <gsl/gsl_randist.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "measures/distances.h"
#include "numeric/eigen.h"
#include "numeric/matrix_algebra.h"
#include "numeric/nr_kernels.h"
#include "numeric/random_lists.h"
#include "numeric/standardization.h"
#include "numeric/statistics.h"
#include "numeric/work_arrays.h"

namespace {

// What a routine draws for a code it does not know.
enum class Fallback { gaussian, uniform };

// Types 1 and 2 are centred on zero, while 5, 7 and 8 give positive values only. Variances differ
// as well: type 1 has 1/12, so data drawn through a factor of C have covariance C/12, though their
// correlations are still C.
double Draw(int type, Fallback fallback)
{
    switch (type) {
    case 1:
        return gsl_rng_uniform(r) - 0.5;
    case 2:
        return gsl_ran_gaussian(r, 1);
    case 5:
        return gsl_ran_lognormal(r, 0, 1);
    case 7:
        return gsl_ran_exponential(r, 1);
    case 8: {
        const double e = gsl_ran_exponential(r, 1);
        return e * e * e;
    }
    default:
        return fallback == Fallback::gaussian ? gsl_ran_gaussian(r, 1) : gsl_rng_uniform(r) - 0.5;
    }
}

// U = transpose of the Cholesky factor of C (upper triangle and diagonal, zeros below).
// A matrix that is not positive definite ends the process (choldc has printed its message).
void TransposedCholesky(int p, const double* const* C, double** U)
{
    ScopedMatrix a(p, p);
    CopyMatrix(p, p, C, static_cast<double**>(a));
    std::vector<double> diagonal(size_t(p > 0 ? p : 1));
    if (choldc(a, p, diagonal.data()) == 0) {
        std::fflush(stdout);
        std::exit(1);
    }
    // choldc leaves the factor below the diagonal of a and its diagonal in a separate array, so
    // the entries above the diagonal are read from a[j][i]. For two variables correlated 0.5, U is
    // (1, 0.5) over (0, 0.866), and 0.25 + 0.75 restores the 1.
    for (int i = 0; i < p; i++)
        for (int j = 0; j < p; j++) U[i][j] = j < i ? 0.0 : (j == i ? diagonal[i] : a[j][i]);
}

// The correlation matrix of the rows of R (p rows of count values) into Q, centring and
// normalising R in place.
void RowCorrelations(int p, int count, double** R, double** Q)
{
    CenterRows(p, count, R, R);
    NormalizeRows(p, count, R, R);
    CrossProductMV(p, count, R, Q);
}

// Gives row i a sum of squares of targetSq[i], which must not be negative: unit length first, then
// a factor such as 2 for a target of 4.
void NormalizeRowsTo(int rows, int cols, double** A, const double* targetSq)
{
    NormalizeRows(rows, cols, A, A);
    for (int i = 0; i < rows; i++) {
        const double f = std::sqrt(targetSq[i]);
        for (int j = 0; j < cols; j++) A[i][j] *= f;
    }
}

// The transposed Cholesky factors of the spatial correlation matrices exp(-(1 - grain) d)
// for the last site coordinates seen, one per grain: on a fixed grid every data set draws
// through the same factors, so each N x N factorization is made once.
class SpatialFactors {
public:
    ~SpatialFactors() { Clear(); }
    // The cache owns the returned matrix. A later call with other coordinates, or Clear, frees it,
    // so callers must not keep the pointer.
    const double* const* Factor(int N, const double* const* coords, double grain)
    {
        std::vector<double> sites(size_t(2) * size_t(N));
        for (int j = 0; j < N; j++) sites[2 * size_t(j)] = coords[j][0], sites[2 * size_t(j) + 1] = coords[j][1];
        if (sites != sites_) {
            // Clear empties sites_ too, so the new coordinates must be stored after it.
            Clear();
            sites_ = sites;
        }
        for (const Entry& e : entries_)
            if (e.grain == grain) return e.U;
        ScopedMatrix D(N, N), B(N, N);
        EucliDistMV(N, 2, coords, D);
        // A larger grain makes correlation fade more slowly: at distance 2, grain 0.5 gives
        // exp(-1) = 0.37. Grain must stay below 1, where all entries become 1 and the matrix of
        // several sites cannot be factored.
        for (int j = 0; j < N; j++)
            for (int k = 0; k < N; k++) B[j][k] = std::exp(-(1 - grain) * D[j][k]);
        double** U = newMatrix<double>(N, N);
        entries_.push_back({grain, U, N});
        TransposedCholesky(N, B, U);
        return U;
    }
    void Clear()
    {
        for (const Entry& e : entries_) free2D(e.U, e.n);
        entries_.clear();
        sites_.clear();
    }

private:
    struct Entry {
        double grain;
        double** U;
        int n;
    };
    std::vector<double> sites_;
    std::vector<Entry> entries_;
};

SpatialFactors& Spatial()
{
    static SpatialFactors factors;
    return factors;
}

// One row of N values over the sites with the spatial correlation of this grain: N draws
// of the type times the transposed Cholesky factor.
void SpatialRow(int N, const double* const* coords, double grain, double** row, int type)
{
    const double* const* U = Spatial().Factor(N, coords, grain);
    ScopedMatrix Z(1, N);
    for (int j = 0; j < N; j++) Z[0][j] = Draw(type, Fallback::gaussian);
    MatrixProd(1, N, N, N, Z, U, row);
}

// The body of EigenToData_D and EigenToData_D_Noise.
void EigenToDataBody(int count, int n, int p, const double* eigen, double** out, double* eigenOut,
                     double** vectorsOut, int type, double** outAll, double** corrOut, double sigma)
{
    ScopedMatrix R(p, count), Q(p, p), V(p, p), scores(p, count), S(count, p);
    std::vector<double> lambda(size_t(p > 0 ? p : 1));
    for (int o = 0; o < count; o++)
        for (int v = 0; v < p; v++) R[v][o] = Draw(type, Fallback::uniform);

    // The tolerance can rise twice, to 0.0001 and then 0.001, each time after 31 failed rounds.
    // Another 1000 failures end the loop with the last data kept, so it stops after at most 1062
    // rounds.
    double threshold = 0.00001;
    int rounds = 0, raises = 0, roundsAfterRaises = 0;
    for (;;) {
        RowCorrelations(p, count, R, Q);
        EigenHouseholderQL_GSL_D(p, Q, V, lambda.data());
        NormalizeRows(p, p, V, V);
        MatrixProd(p, p, p, count, V, R, scores);
        NormalizeRowsTo(p, count, scores, eigen);
        for (int o = 0; o < count; o++)
            for (int v = 0; v < p; v++) {
                double sum = 0;
                for (int k = 0; k < p; k++) sum += scores[k][o] * V[k][v];
                S[o][v] = sum;
            }
        TransposeMatrix(count, p, static_cast<const double* const*>(S), static_cast<double**>(R));
        double bias = 0;
        // Compares position by position, so the targets must be in the solver's order. Eigenvalues
        // of a p x p correlation matrix sum to p, so the targets must as well: 2, 1 and 1 for p =
        // 3 would keep the bias at 1 or more.
        for (int k = 0; k < p; k++) bias += std::fabs(lambda[k] - eigen[k]);
        if (bias <= threshold) break;
        if (raises >= 2 && ++roundsAfterRaises >= 1000) {
            std::printf("\n\nLack of convergence. Target eigenvalues NOT reached (bias %g)\n", bias);
            break;
        }
        if (++rounds > 30 && raises < 2) {
            threshold *= 10;
            std::printf("\n\nLack of convergence. Bias threshold INCREASED TO %g\n", threshold);
            if (bias <= threshold) break;
            rounds = 0;
            raises++;
        }
    }
    ScopedMatrix final(p, count);
    CopyMatrix(p, count, static_cast<const double* const*>(R), static_cast<double**>(final));
    RowCorrelations(p, count, final, Q);
    for (int k = 0; k < p; k++) Q[k][k] = 1;
    CopyMatrix(p, p, static_cast<const double* const*>(Q), corrOut);
    EigenHouseholderQL_GSL_D(p, Q, V, eigenOut);
    if (vectorsOut != nullptr) CopyMatrix(p, p, static_cast<const double* const*>(V), vectorsOut);
    // Only the first n of the count objects go to out, so n must not exceed count. Noise is added
    // here alone; corrOut, eigenOut and outAll describe the data without it.
    for (int o = 0; o < n; o++)
        for (int v = 0; v < p; v++) out[o][v] = S[o][v] + (sigma > 0 ? gsl_ran_gaussian(r, sigma) : 0.0);
    if (outAll != nullptr) CopyMatrix(count, p, static_cast<const double* const*>(S), outAll);
}

} // namespace

int CorrToData_New(int n, int p, const double* const* C, double** out, int type)
{
    ScopedMatrix U(p, p), Z(n, p);
    TransposedCholesky(p, C, U);
    for (int i = 0; i < n; i++)
        for (int j = 0; j < p; j++) Z[i][j] = Draw(type, Fallback::gaussian);
    MatrixProd(n, p, p, p, Z, U, out);
    return 1;
}

int CorrToData_SpatialAutocorrRows(int N, int F, const double* const* C, const double* const* coords,
                                   const double* grain, double** out, int type)
{
    ScopedMatrix spatial(F, N), row(1, N), S(N, F);
    for (int f = 0; f < F; f++) {
        // A skipped factor adds nothing to the sum below, which relies on its row of spatial
        // starting at zero.
        if (grain[f] <= 0) continue;
        SpatialRow(N, coords, grain[f], row, 2);
        for (int j = 0; j < N; j++) spatial[f][j] = row[0][j];
    }
    CorrToData_New(N, F, C, S, type);
    for (int j = 0; j < N; j++)
        for (int f = 0; f < F; f++) out[j][f] = spatial[f][j] + S[j][f];
    return 1;
}

int Data_SpatialAutocorrRows(int N, int F, const double* const* coords, const double* grain, double** out,
                             int type)
{
    ScopedMatrix row(1, N);
    // For other types, a column without a positive grain is not written and keeps the caller's
    // values.
    const bool independentDraws = type == 1 || type == 2 || type == 5;
    for (int f = 0; f < F; f++) {
        if (grain[f] > 0) {
            SpatialRow(N, coords, grain[f], row, type);
            for (int j = 0; j < N; j++) out[j][f] = row[0][j];
        } else if (independentDraws) {
            for (int j = 0; j < N; j++) out[j][f] = Draw(type, Fallback::gaussian);
        }
    }
    return 1;
}

int CorrToData_BothRowsColumns(int rows, int cols, const double* const* colCorr, const double* const* rowCorr,
                               double** out, int type)
{
    // T is drawn with the row correlations while rows are still its columns; after transposing,
    // the second factor adds the column correlations.
    ScopedMatrix T(cols, rows), Tt(rows, cols), U(cols, cols);
    CorrToData_New(cols, rows, rowCorr, T, type);
    TransposedCholesky(cols, colCorr, U);
    TransposeMatrix(cols, rows, static_cast<const double* const*>(T), static_cast<double**>(Tt));
    MatrixProd(rows, cols, cols, cols, Tt, U, out);
    return 1;
}

void ReleaseSpatialFactors()
{
    Spatial().Clear();
}

int EigenToData_D(int count, int n, int p, int /*spare*/, const double* eigen, double** out, double* eigenOut,
                  int type, double** outAll, double** corrOut)
{
    EigenToDataBody(count, n, p, eigen, out, eigenOut, nullptr, type, outAll, corrOut, 0);
    return 1;
}

int EigenToData_D_Noise(int count, int n, int p, int /*spare*/, const double* eigen, double** out,
                        double* eigenOut, double** vectorsOut, int type, double** outAll, double** corrOut,
                        double sigma)
{
    EigenToDataBody(count, n, p, eigen, out, eigenOut, vectorsOut, type, outAll, corrOut, sigma);
    return 1;
}

// Removes the sample's own chance correlations before imposing C, so the result matches C up to
// rounding when all p components are kept, whereas CorrToData_New matches it only on average.
int CorrToData(int n, int p, const double* const* C, double** out, int type)
{
    ScopedMatrix U(p, p), Z(p, n), Q(p, p), V(p, p), W(p, n);
    std::vector<double> lambda(size_t(p > 0 ? p : 1));
    TransposedCholesky(p, C, U);
    for (int v = 0; v < p; v++)
        for (int o = 0; o < n; o++) Z[v][o] = Draw(type == 2 ? 2 : 1, Fallback::uniform);
    RowCorrelations(p, n, Z, Q);
    EigenHouseholderQL_GSL_D(p, Q, V, lambda.data());
    double positive = 0;
    for (int k = 0; k < p; k++)
        if (lambda[k] > 0) positive += lambda[k];
    int kept = 0;
    // Drops components with next to no variance, which would be divided by almost zero below. The
    // first kept rows of V are then used, so eigenvalues must come in descending order.
    for (int k = 0; k < p; k++)
        if (positive > 0 && 100 * lambda[k] / positive > 0.0001) kept++;
    for (int k = 0; k < kept; k++) {
        double norm = 0;
        for (int v = 0; v < p; v++) norm += V[k][v] * V[k][v];
        // Brings each component to a sum of squares of 1: for an eigenvalue of 4 and a unit vector
        // the factor is 1/2.
        const double f = 1 / (std::sqrt(norm) * std::sqrt(lambda[k]));
        for (int v = 0; v < p; v++) V[k][v] *= f;
    }
    for (int k = 0; k < kept; k++)
        for (int o = 0; o < n; o++) {
            double sum = 0;
            for (int v = 0; v < p; v++) sum += V[k][v] * Z[v][o];
            W[k][o] = sum;
        }
    for (int o = 0; o < n; o++)
        for (int j = 0; j < p; j++) {
            double sum = 0;
            for (int k = 0; k < p; k++) sum += W[k][o] * U[k][j];
            out[o][j] = sum;
        }
    return 1;
}
