/*
 * Computes partial correlations in closed form for one controlling variable and by matrix
 * inversion for several, estimates communalities from an inverted cross-product matrix, and
 * spreads categorical variables over indicator columns. The two inversion routines treat
 * singularity differently: the partial correlation reports infinity, while the communality
 * estimate drops variables until an inverse exists. The general partial correlation keeps its work
 * matrices per thread, so threads do not share them and repeated calls can reuse them.
 */
#include "numeric/partial_correlation.h"

#include "numeric/arrays.h"
#include "numeric/helpers.h"
#include "numeric/matrix_algebra.h"
#include "numeric/ranks.h"
#include "numeric/standardization.h"
#include "numeric/statistics.h"
#include "numeric/work_arrays.h"

#include <climits>
#include <cmath>
#include <limits>
#include <vector>

namespace {

bool NearUnit(double r)
{
    return AlmostEqual_Tolerance(r, 1, 1e-9) || AlmostEqual_Tolerance(r, -1, 1e-9);
}

// The state code of a categorical value, or -1 for a value that holds no state (missing,
// negative, not finite or beyond the int range).
int StateOf(double v)
{
    // Writing the test as !(v >= 0) also catches NaN. The upper bound comes before the cast
    // because converting a double outside the int range is undefined. A fraction is cut off, so
    // 2.7 is state 2.
    if (v == missingValue || !(v >= 0) || !std::isfinite(v) || v >= static_cast<double>(INT_MAX))
        return -1;
    return static_cast<int>(v);
}

} // namespace

double PartialCorrelation(double rxy, double rxz, double ryz)
{
    // A controlling variable perfectly correlated (either sign) leaves nothing to correlate.
    if (NearUnit(rxz) || NearUnit(ryz)) return 0;
    // With all three correlations at 0.5 this is (0.5 - 0.25) / 0.75 = 0.333. The test above also
    // keeps the divisor away from zero.
    return (rxy - rxz * ryz) / (std::sqrt(1 - rxz * rxz) * std::sqrt(1 - ryz * ryz));
}

double PartialCorrelation_GeneralProc(int, const double* const* R, int x, int y, int q,
                                      const int* controls)
{
    // Work matrices kept per thread: the permutation tests take partial correlations in every
    // permutation.
    thread_local WorkMatrix r11, bw, r12, r21, r22, r22inv, tw, uw;
    double** R11 = r11.zeroed(2, 2);
    double** B = bw.zeroed(2, 2);
    R11[0][0] = R11[1][1] = 1;
    R11[0][1] = R11[1][0] = R[x][y];
    double result;
    // Without controls the plain correlation is returned and no inversion is tried.
    if (q <= 0) {
        result = R[x][y];
    } else {
        double** R12 = r12.zeroed(2, q);
        double** R21 = r21.zeroed(q, 2);
        double** R22 = r22.zeroed(q, q);
        double** R22inv = r22inv.zeroed(q, q);
        double** T = tw.zeroed(2, q);
        double** U = uw.zeroed(2, 2);
        for (int c = 0; c < q; c++) {
            R12[0][c] = R[x][controls[c]];
            R12[1][c] = R[y][controls[c]];
            for (int d = 0; d < q; d++) R22[c][d] = R[controls[c]][controls[d]];
        }
        TransposeMatrix(2, q, R12, R21);
        if (!MatrixInverse(q, q, R22, R22inv)) {
            result = std::numeric_limits<double>::infinity();
        } else {
            // B = R11 - R12 R22inv R21 is what remains of x and y after the controls. One control
            // with all correlations at 0.5 leaves 0.75 on the diagonal and 0.25 off it, hence
            // 0.333 as in PartialCorrelation.
            MatrixProd(2, q, q, q, R12, R22inv, T);
            MatrixProd(2, q, q, 2, T, R21, U);
            MatrixSum(2, 2, 2, 2, R11, U, B, -1);
            result = B[1][0] / std::sqrt(B[0][0] * B[1][1]);
        }
    }
    return result;
}

bool Communality(int p, int n, const double* const* X, double* h, int* kept)
{
    // Variables in decreasing order of their number of positive entries.
    std::vector<int> positives(p, 0), order(p);
    for (int i = 0; i < p; i++)
        for (int k = 0; k < n; k++)
            if (X[i][k] > 0) positives[i]++;
    IndexVector(p, positives.data(), order.data());
    std::vector<int> var(p);
    // The order is ascending and 1-based; reading it backwards and subtracting 1 gives 0-based
    // variables, the one with the most positive entries first.
    for (int i = 0; i < p; i++) var[i] = order[p - 1 - i] - 1;

    double** W = newMatrix<double>(p, n);
    for (int i = 0; i < p; i++)
        for (int k = 0; k < n; k++) W[i][k] = X[var[i]][k];
    CenterRowsCovMV(p, n, W, W);

    double** C = newMatrix<double>(p, p);
    double** Cinv = newMatrix<double>(p, p);
    int last = p;
    // Since the rows are sorted, shortening the leading block by one drops the variable with the
    // fewest positive entries.
    for (; last > 0; last--) {
        CrossProductMV(last, n, W, C);
        if (MatrixInverse(last, last, C, Cinv)) break;
    }
    *kept = last;
    for (int i = 0; i < p; i++) h[i] = missingValue;
    // This equals 1 - 1 / (C_ii Cinv_ii). Two variables correlated at 0.5 with unit diagonals have
    // Cinv_ii = 4/3, so h = 0.25, the squared correlation. Results go back to the variables'
    // original places through var.
    for (int i = 0; i < last; i++) h[var[i]] = (C[i][i] - 1 / Cinv[i][i]) / C[i][i];
    free2D(Cinv, p);
    free2D(C, p);
    free2D(W, p);
    return true;
}

bool Binarize(int nRows, int nVars, const bool* isCategorical, const double* const* X, double** Y,
              int* nCols, int** states, int* nStates)
{
    std::vector<double> column(nRows);
    *nCols = 0;
    // The first pass settles how many columns each variable takes; a variable that is not
    // categorical takes one and leaves states[i] untouched.
    for (int i = 0; i < nVars; i++) {
        if (!isCategorical[i]) {
            nStates[i] = 1;
        } else {
            for (int r = 0; r < nRows; r++) column[r] = X[r][i];
            nStates[i] = CountStates(nRows, column.data(), states[i]);
        }
        *nCols += nStates[i];
    }
    int col = 0;
    for (int i = 0; i < nVars; i++) {
        if (!isCategorical[i]) {
            for (int r = 0; r < nRows; r++) Y[r][col] = X[r][i];
            col++;
            continue;
        }
        // With states 1 and 3, a value of 3 gives the columns 0 and 1. Missing values become state
        // -1, which matches no non-negative code.
        for (int k = 0; k < nStates[i]; k++, col++)
            for (int r = 0; r < nRows; r++) Y[r][col] = StateOf(X[r][i]) == states[i][k] ? 1 : 0;
    }
    return true;
}
