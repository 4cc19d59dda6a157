/*
 * Converts resemblance matrices from one form to another and extracts ordination axes with one
 * shared eigenanalysis. The PCoA route brings its input to squared distances, double-centres them
 * and stretches each eigenvector to the length its eigenvalue asks for. The PCA and CA routes
 * decompose the given matrix as it stands and afterwards project a working copy of the data onto
 * the eigenvectors. Several steps fill the upper triangle only, so UpperToLowerMatrix has to
 * follow before a full symmetric matrix is needed. Work arrays live for one call, and nothing is
 * kept between calls.
 */
#include "numeric/ordination.h"

#include "numeric/arrays.h"
#include "numeric/eigen.h"
#include "numeric/matrix_algebra.h"
#include "numeric/standardization.h"

#include <cmath>
#include <vector>

namespace {

// Resemblance codes that hold similarities or cross products (cross products, Gower, the
// association measures, the binary similarity coefficients, correlation, the
// Legendre-Chodorowski index and covariance); every other code is a dissimilarity.
bool IsSimilarityKind(int kind)
{
    // A code absent from this list has its entries squared as distances in OrdinationLib_D instead
    // of passing through ProdToSqDist, so a new similarity code must be added here.
    switch (kind) {
    case 1: case 5: case 6: case 7: case 9: case 10: case 11: case 12: case 13: case 14:
    case 15: case 16: case 17: case 19: case 22:
        return true;
    default:
        return false;
    }
}

// Double centring of the symmetric matrix held in G's upper triangle (j >= i): row means,
// grand mean, then -0.5 (g_ij - q_i - q_j + g) written over the upper triangle.
void CentreUpper(int n, double** G)
{
    // The means must be complete before the last loop starts, because that loop overwrites the
    // entries they are built from.
    std::vector<double> q(n, 0.0);
    double total = 0;
    for (int i = 0; i < n; i++)
        for (int j = 0; j < n; j++) q[i] += i <= j ? G[i][j] : G[j][i];
    // The raw row sum goes into the total before it is divided down to a mean.
    for (int i = 0; i < n; i++) {
        total += q[i];
        q[i] /= n;
    }
    // The product is formed in double because n * n would overflow an int from n = 46341 on.
    const double g = total / (static_cast<double>(n) * n);
    // Two objects at squared distance 4 have row means 2 and 2 and grand mean 2, which gives 1 on
    // the diagonal and -1 off it: the cross products of points at +1 and -1.
    for (int i = 0; i < n; i++)
        for (int j = i; j < n; j++) G[i][j] = -0.5 * (G[i][j] - q[i] - q[j] + g);
}

} // namespace

void DissToCenterProdMatrix(int n, const double* const* D, double** G, bool alreadySquared)
{
    for (int i = 0; i < n; i++)
        for (int j = i; j < n; j++) {
            const double d = D[i][j];
            G[i][j] = alreadySquared ? d : d * d;
        }
    // G now holds squared distances whatever the flag was, which is what the factor -0.5 in the
    // centring presumes.
    CentreUpper(n, G);
}

void GowerMatrixCentering(int n, const double* const* D, double** G, bool squareFirst)
{
    for (int i = 0; i < n; i++)
        for (int j = i; j < n; j++) {
            const double d = D[i][j];
            G[i][j] = squareFirst ? d * d : d;
        }
    CentreUpper(n, G);
    UpperToLowerMatrix(n, G);
}

void ProdToSqDist(int n, const double* const* S, double** D)
{
    // With S_ii = S_jj = 1 and S_ij = 0.75 the squared distance is 1 + 1 - 1.5 = 0.5.
    std::vector<double> diag(n);
    for (int i = 0; i < n; i++) diag[i] = S[i][i];
    for (int i = 0; i < n; i++) {
        for (int j = i + 1; j < n; j++) D[i][j] = diag[i] + diag[j] - 2 * S[i][j];
        D[i][i] = 0;
    }
}

void CorrToSqDist(int n, const double* const* R, double** D)
{
    // Correlations of 1, 0 and -1 become 0, 2 and 4. The diagonal of R is not read.
    for (int i = 0; i < n; i++) {
        for (int j = i + 1; j < n; j++) D[i][j] = D[j][i] = 2 * (1 - R[i][j]);
        D[i][i] = 0;
    }
}

void ProbToDissim(int n, const double* const* P, double** D)
{
    // Working in place is possible because the mirrored write lands in the lower triangle, which
    // is never read.
    for (int i = 0; i < n; i++)
        for (int j = i; j < n; j++) D[i][j] = D[j][i] = 1 - P[i][j];
}

void SquareSqMatrix(int n, const double* const* A, double** B)
{
    for (int i = 0; i < n; i++)
        for (int j = i; j < n; j++) {
            const double a = A[i][j];
            B[i][j] = B[j][i] = a * a;
        }
}

void SquareRootSqMatrix(int n, const double* const* A, double** B)
{
    // A negative entry becomes NaN; there is no clamping at zero.
    for (int i = 0; i < n; i++)
        for (int j = i; j < n; j++) B[i][j] = B[j][i] = std::sqrt(A[i][j]);
}

void ScoreCorrComp(int nAxes, int nUnits, const double* const* scores, const double* const* X,
                   int p, int orientation, int maxAxes, double** out)
{
    const int k = nAxes < maxAxes ? nAxes : maxAxes;
    // Axes and variables are stacked as rows over the same units, the k axes first, so that one
    // CorrelationPartition call can correlate the two blocks.
    double** W = newMatrix<double>(k + p, nUnits);
    for (int a = 0; a < k; a++)
        for (int u = 0; u < nUnits; u++) W[a][u] = scores[a][u];
    for (int j = 0; j < p; j++)
        for (int u = 0; u < nUnits; u++) W[k + j][u] = orientation ? X[j][u] : X[u][j];
    CorrelationPartition(k, p, nUnits, W, out);
    free2D(W, k + p);
}

int OrdinationLib_D(int n, int m, const double* const* X, const double* const* R, double** V,
                    double** scores, int* nAxes, double* lambda, bool* ok, int method,
                    int reseKind, int orientation)
{
    double** W = newMatrix<double>(n, n);
    double** Xw = nullptr;
    if (method == 1) {
        if (IsSimilarityKind(reseKind)) {
            // Only the upper triangle of W is filled by either branch.
            ProdToSqDist(n, R, W);
        } else {
            for (int i = 0; i < n; i++)
                for (int j = i; j < n; j++) W[i][j] = R[i][j] * R[i][j];
        }
        UpperToLowerMatrix(n, W);
        // The entries are squared distances by now, hence the flag true; false would square them a
        // second time.
        DissToCenterProdMatrix(n, W, W, true);
        UpperToLowerMatrix(n, W);
    } else {
        CopyMatrix(n, n, R, W);
        if (method == 2 || method == 3) {
            // Whatever the orientation of X, the copy holds variables in rows and units in
            // columns. It is a copy because the standardization below overwrites it.
            Xw = newMatrix<double>(n, m);
            for (int l = 0; l < n; l++)
                for (int k = 0; k < m; k++) Xw[l][k] = orientation == 1 ? X[l][k] : X[k][l];
        }
    }

    *ok = EigenHouseholderQL_GSL_D(n, W, V, lambda);

    double positive = 0;
    for (int a = 0; a < n; a++)
        if (lambda[a] > 0) positive += lambda[a];
    // An axis is kept while its eigenvalue exceeds a 1e-8 share of the positive sum. The scan
    // stops at the first failure and so relies on descending order. Without a positive eigenvalue
    // the quotient is NaN or negative infinity, the comparison fails and no axis is kept.
    int kept = 0;
    while (kept < n && 100 * lambda[kept] / positive > 1e-6) kept++;
    *nAxes = kept;

    if (method == 1) {
        for (int a = 0; a < kept; a++) {
            double ss = 0;
            for (int k = 0; k < n; k++) ss += V[a][k] * V[a][k];
            // The squared scores of an axis then sum to its eigenvalue: with ss = 2 and lambda = 8
            // the factor is 2 and the new sum is 8. V itself keeps its scale here, unlike in the
            // PCA and CA branches.
            const double f = std::sqrt(lambda[a] / ss);
            for (int k = 0; k < n; k++) scores[a][k] = V[a][k] * f;
        }
    } else if (method == 2) {
        for (int a = 0; a < kept; a++) {
            double ss = 0;
            for (int l = 0; l < n; l++) ss += V[a][l] * V[a][l];
            const double f = 1 / std::sqrt(ss);
            for (int l = 0; l < n; l++) V[a][l] *= f;
        }
        // The data get the treatment that matches R: centred and normalized for correlations,
        // centred for covariances, raw for any other code.
        if (reseKind == 17) {
            CenterRowsMV(n, m, Xw, Xw);
            NormalizeRowsMV(n, m, Xw, Xw);
        } else if (reseKind == 22) {
            CenterRowsCovMV(n, m, Xw, Xw);
        }
        for (int a = 0; a < kept; a++)
            for (int k = 0; k < m; k++) {
                double s = 0;
                // A missing value adds nothing to the sum, and the score is not rescaled for it.
                for (int l = 0; l < n; l++)
                    if (Xw[l][k] != missingValue) s += Xw[l][k] * V[a][l];
                scores[a][k] = s;
            }
    } else if (method == 3) {
        std::vector<double> r(n), c(m);
        RowTotalsMV(n, m, Xw, r.data());
        ColTotalsMV(n, m, Xw, c.data());
        const double N = MatrixTotalMV(n, m, Xw);
        // Row scores replace the eigenvectors.
        for (int a = 0; a < kept; a++)
            for (int l = 0; l < n; l++)
                if (r[l] > 0) V[a][l] *= std::sqrt(N / r[l]);
        // A unit's score is the mean of the row scores weighted by its column, divided by the root
        // of the eigenvalue. Entries 1 and 3 with row scores 2 and -2 and root 0.5 give (2 - 6) /
        // 4 / 0.5 = -2. A column without a positive total scores 0.
        for (int a = 0; a < kept; a++) {
            const double root = std::sqrt(lambda[a]);
            for (int k = 0; k < m; k++) {
                double s = 0;
                if (c[k] > 0)
                    for (int l = 0; l < n; l++)
                        if (Xw[l][k] != missingValue) s += V[a][l] * Xw[l][k] / (c[k] * root);
                scores[a][k] = s;
            }
        }
    }
    if (Xw) free2D(Xw, n);
    free2D(W, n);
    return 1;
}

int OrdinationLib_Scores(int n, int m, const double* const* X, const double* const* R,
                         double** scores, int method, int reseKind, int orientation)
{
    // The caller's scores must have room for up to n rows, since the number of axes kept is known
    // only after the eigenanalysis.
    double** V = newMatrix<double>(n, n);
    std::vector<double> lambda(n > 0 ? n : 1);
    int nAxes = 0;
    bool ok = true;
    OrdinationLib_D(n, m, X, R, V, scores, &nAxes, lambda.data(), &ok, method, reseKind,
                    orientation);
    free2D(V, n);
    return nAxes;
}
