// A small functional-analysis data set (5 OTUs, 6 communities, 2 traits, 2 environmental
// variables, a phylogeny) and the test record that points at it, with every output array
// allocated; plus reference computations written from the definitions of the statistics.
#pragma once

#include "analysis/test_record.h"
#include "numeric/matrix_fixture.h"

#include <cmath>
#include <memory>
#include <vector>

namespace engine_fixture {

// Raw abundances of the 5 OTUs in the 6 communities.
inline Matrix RawW()
{
    // Rows are communities and columns are OTUs. The row totals are 6, 6, 6, 7, 5 and 8, so no
    // division by a row total meets zero, and every OTU occurs in at least three communities.
    return Matrix{{3, 1, 0, 2, 0}, {0, 2, 2, 1, 1}, {1, 0, 4, 0, 1},
                  {2, 2, 0, 0, 3}, {0, 1, 1, 3, 0}, {4, 0, 1, 1, 2}};
}

// Divides each row by its own sum: {3, 1, 0, 2, 0} with sum 6 becomes {0.5, 0.167, 0, 0.333, 0}. A
// row summing to zero would turn into NaN, so callers pass rows with a nonzero sum.
inline Matrix UnitRows(const Matrix& A)
{
    Matrix R(A);
    for (int i = 0; i < A.rows; i++) {
        double t = 0;
        for (int j = 0; j < A.cols; j++) t += A[i][j];
        for (int j = 0; j < A.cols; j++) R[i][j] = A[i][j] / t;
    }
    return R;
}

// Euclidean distances between the rows, both triangles.
inline Matrix Euclid(const Matrix& A)
{
    // The full square is filled, diagonal included, because permuted and resampled copies are read
    // through arbitrary row and column pairs.
    Matrix D(A.rows, A.rows);
    for (int i = 0; i < A.rows; i++)
        for (int k = 0; k < A.rows; k++) {
            double s = 0;
            for (int j = 0; j < A.cols; j++) s += (A[i][j] - A[k][j]) * (A[i][j] - A[k][j]);
            D[i][k] = std::sqrt(s);
        }
    return D;
}

// Pearson correlation of the upper triangles.
inline double Mantel(const Matrix& A, const Matrix& B)
{
    std::vector<double> a, b;
    // The pairs of A and B must be collected in the same order, since the correlation matches them
    // by position. Six communities give 15 pairs, five OTUs give 10.
    for (int i = 0; i < A.rows; i++)
        for (int j = i + 1; j < A.rows; j++) a.push_back(A[i][j]), b.push_back(B[i][j]);
    double ma = 0, mb = 0;
    for (size_t k = 0; k < a.size(); k++) ma += a[k], mb += b[k];
    ma /= a.size(), mb /= b.size();
    double sab = 0, saa = 0, sbb = 0;
    for (size_t k = 0; k < a.size(); k++)
        sab += (a[k] - ma) * (b[k] - mb), saa += (a[k] - ma) * (a[k] - ma), sbb += (b[k] - mb) * (b[k] - mb);
    // When all distances of one matrix are equal there is no variance to correlate; the result is
    // then 0 instead of the NaN of 0/0.
    if (saa == 0 || sbb == 0) return 0;
    return sab / std::sqrt(saa * sbb);
}

// First-order partial correlation; 0 when a controlling correlation is within 1e-9 of 1 in
// absolute value (the two data sets held constant are then one).
inline double Partial(double rxy, double rxz, double ryz)
{
    if (std::fabs(std::fabs(rxz) - 1) < 1e-9 || std::fabs(std::fabs(ryz) - 1) < 1e-9) return 0;
    // With rxy = 0.5, rxz = 0.6 and ryz = 0 this gives 0.5 / 0.8 = 0.625. The test above keeps the
    // denominator away from zero.
    return (rxy - rxz * ryz) / std::sqrt((1 - rxz * rxz) * (1 - ryz * ryz));
}

// Plain matrix product; A must have as many columns as B has rows. The sums accumulate in C
// itself, so they rely on a newly sized matrix starting at zero.
inline Matrix Product(const Matrix& A, const Matrix& B)
{
    Matrix C(A.rows, B.cols);
    for (int i = 0; i < A.rows; i++)
        for (int j = 0; j < B.cols; j++)
            for (int k = 0; k < A.cols; k++) C[i][j] += A[i][k] * B[k][j];
    return C;
}

// Scales each column to unit length without centring it: (3, 4) becomes (0.6, 0.8). A column of
// zeros stays zero instead of dividing by zero.
inline Matrix UnitColumns(const Matrix& A)
{
    Matrix R(A);
    for (int j = 0; j < A.cols; j++) {
        double s = 0;
        for (int i = 0; i < A.rows; i++) s += A[i][j] * A[i][j];
        for (int i = 0; i < A.rows; i++) R[i][j] = s > 0 ? A[i][j] / std::sqrt(s) : 0;
    }
    return R;
}

// Squared residuals of every column of Y regressed (with intercept) on the columns of X.
inline Matrix SquaredResiduals(const Matrix& Y, const Matrix& X)
{
    // Orthonormal basis of [1, X] by Gram-Schmidt, then residual = y - projection.
    const int n = Y.rows;
    std::vector<std::vector<double>> basis;
    // The column of ones comes first and acts as the intercept, so every later basis vector is
    // free of the mean.
    std::vector<std::vector<double>> cols(1, std::vector<double>(n, 1.0));
    for (int j = 0; j < X.cols; j++) cols.push_back(X.col(j));
    // Each column is taken by value because it is reduced and scaled in place. The projection d is
    // computed from the already reduced v, which loses less accuracy than projecting the original
    // column.
    for (auto v : cols) {
        for (const auto& q : basis) {
            double d = 0;
            for (int i = 0; i < n; i++) d += v[i] * q[i];
            for (int i = 0; i < n; i++) v[i] -= d * q[i];
        }
        double s = 0;
        for (double x : v) s += x * x;
        // A column that depends on earlier ones leaves almost nothing after the projections.
        // Scaling that rounding noise to unit length would add a false direction, so the column is
        // dropped.
        if (s < 1e-20) continue;
        for (double& x : v) x /= std::sqrt(s);
        basis.push_back(v);
    }
    Matrix R(Y.rows, Y.cols);
    for (int j = 0; j < Y.cols; j++) {
        std::vector<double> y = Y.col(j);
        for (const auto& q : basis) {
            double d = 0;
            for (int i = 0; i < n; i++) d += y[i] * q[i];
            for (int i = 0; i < n; i++) y[i] -= d * q[i];
        }
        // The squares are stored, not the residuals, so the sign of a deviation from the fit is
        // lost.
        for (int i = 0; i < n; i++) R[i][j] = y[i] * y[i];
    }
    return R;
}

// Rao entropy 2 sum_{j<k} p_j p_k (1 - s_jk) of each row with p the row as given (rescaled
// to shares when asked).
inline std::vector<double> Rao(const Matrix& C, const Matrix& S, bool dissim, bool rescale)
{
    std::vector<double> q(C.rows);
    for (int i = 0; i < C.rows; i++) {
        double t = 0;
        for (int j = 0; j < C.cols; j++) t += C[i][j];
        for (int j = 0; j < C.cols; j++)
            for (int k = j + 1; k < C.cols; k++) {
                // The total t matters only with rescale; otherwise the row enters as it stands.
                // For two OTUs with shares 0.5 each and similarity 0.2 the sum is 2 * 0.25 * 0.8 =
                // 0.4; with dissim, S is used directly as the distance.
                const double pj = rescale ? C[i][j] / t : C[i][j];
                const double pk = rescale ? C[i][k] / t : C[i][k];
                q[i] += 2 * pj * pk * (dissim ? S[j][k] : 1 - S[j][k]);
            }
    }
    return q;
}

// One minus the sum of squared shares, with shares taken from the row total, so raw counts and
// unit rows agree. For {3, 1, 0, 2, 0} it is 1 - (0.25 + 0.028 + 0.111) = 0.611.
inline std::vector<double> GiniSimpson(const Matrix& W)
{
    std::vector<double> g(W.rows);
    for (int i = 0; i < W.rows; i++) {
        double t = 0, s = 0;
        for (int j = 0; j < W.cols; j++) t += W[i][j];
        for (int j = 0; j < W.cols; j++) s += (W[i][j] / t) * (W[i][j] / t);
        g[i] = 1 - s;
    }
    return g;
}

// Turns one value per community into a one-column matrix, the form that matrix-based coefficients
// such as RV need.
inline Matrix Column(const std::vector<double>& v)
{
    Matrix C(int(v.size()), 1);
    for (size_t i = 0; i < v.size(); i++) C[int(i)][0] = v[i];
    return C;
}

// Equals the Euclidean distance of a single column, so a diversity index can enter the same Mantel
// correlations as a trait matrix.
inline Matrix AbsDiff(const std::vector<double>& v)
{
    Matrix D(int(v.size()), int(v.size()));
    for (size_t i = 0; i < v.size(); i++)
        for (size_t k = 0; k < v.size(); k++) D[int(i)][int(k)] = std::fabs(v[i] - v[k]);
    return D;
}

// The data set and a record pointing at it. Every array the engine fills is allocated.
struct Data {
    // These counts must agree with the dimensions of the matrices below; Record copies them into
    // the record without checking.
    int o = 5, n = 6, nch = 2, nEnv = 2, nAxesY = 2, nAxesPhyl = 2;
    Matrix raw = RawW();
    // Members are initialised in declaration order, so a matrix derived from another one has to
    // stay below its source, as here below raw.
    Matrix W_TCAP = UnitRows(raw);
    Matrix W_TDAP = UnitRows(raw);
    Matrix B{{1.0, 10}, {2.0, 14}, {4.0, 11}, {3.5, 20}, {0.5, 16}};
    Matrix Sb = TraitSimilarity(B);
    // Fuzzy belonging: similarity rows scaled to unit sums.
    Matrix U = UnitRows(Sb);
    Matrix E{{0.2, 5}, {1.1, 3}, {2.5, 4}, {0.7, 8}, {1.9, 1}, {3.0, 6}};
    Matrix DE = Euclid(E);
    Matrix Y{{2.5, 1.2, 0.4, 2.0, 0.6}, {0.5, 2.1, 1.9, 1.2, 1.3}, {1.0, 0.3, 3.6, 0.5, 1.1},
             {1.8, 2.2, 0.2, 0.4, 2.7}, {0.3, 1.0, 1.4, 2.9, 0.2}, {3.1, 0.6, 1.2, 1.0, 1.9}};
    Matrix DY = Euclid(Y);
    Matrix scoresY{{1.2, -0.3}, {-0.8, 0.9}, {-1.1, -1.0}, {0.9, 1.3}, {-0.6, 0.2}, {0.4, -1.1}};
    Matrix M{{1.0, 0.6, 0.2, 0.7, 0.4}, {0.5, 1.0, 0.8, 0.3, 0.9}, {0.1, 0.7, 1.0, 0.2, 0.6},
             {0.8, 0.2, 0.3, 1.0, 0.1}, {0.3, 0.9, 0.5, 0.2, 1.0}};
    Matrix Sf{{1.0, 0.8, 0.3, 0.3, 0.1}, {0.8, 1.0, 0.3, 0.3, 0.1}, {0.3, 0.3, 1.0, 0.6, 0.1},
              {0.3, 0.3, 0.6, 1.0, 0.1}, {0.1, 0.1, 0.1, 0.1, 1.0}};
    Matrix Q = UnitRows(Sf);
    Matrix scoresPhyl{{-0.5, 0.3}, {-0.4, 0.2}, {0.3, -0.2}, {0.35, -0.25}, {0.6, 0.7}};
    std::vector<int> selectedTraits{1, 1}, relSelect{1, 1, 1, 1, 1, 1}, weight{1, 1, 1, 1, 1},
        nesting{1, 1, 2, 2, 2};

    // Outputs.
    Matrix T = Matrix(6, 4), X = Matrix(6, 5), P = Matrix(6, 5), V = Matrix(6, 2), Z = Matrix(6, 2);
    std::vector<double> R = std::vector<double>(6), G = std::vector<double>(6), F = std::vector<double>(6);
    // Left empty here; Record sizes these five arrays, and the tests read the results from them
    // after the run.
    std::vector<double> reg[5];
    Matrix regCoef = Matrix(2, 4), regPCoef = Matrix(2, 4), regSesCoef = Matrix(2, 4), regECoef = Matrix(2, 4);
    // The first index is the result block (F, P, SES, expected value), the second the data it
    // belongs to (X, T, P, R, F); Record gives each array one entry per environmental variable.
    std::vector<double> anova[4][5];
    Matrix anovaTraits[4] = {Matrix(2, 2), Matrix(2, 2), Matrix(2, 2), Matrix(2, 2)};

    // One minus the mean of the range-scaled trait differences. OTUs 1 and 2 differ by 1 of 3.5
    // and by 4 of 10, so their similarity is 1 - (0.286 + 0.4) / 2 = 0.657.
    static Matrix TraitSimilarity(const Matrix& B)
    {
        Matrix S(B.rows, B.rows);
        // The spans of the two columns of B, 0.5 to 4 and 10 to 20. They are fixed, so other trait
        // values in B need other ranges to keep similarities between 0 and 1.
        const double range[2] = {3.5, 10};
        for (int i = 0; i < B.rows; i++)
            for (int k = 0; k < B.rows; k++)
                S[i][k] = 1 - (std::fabs(B[i][0] - B[k][0]) / range[0] + std::fabs(B[i][1] - B[k][1]) / range[1]) / 2;
        return S;
    }

    // The record holds pointers into this object, not copies. The object must outlive the record,
    // and its vectors should be replaced before this call, while values changed in place are seen
    // by the engine.
    PermTest_FunctionalPhyl_Correl_Input Record(int niter, int opt_ro, char corr, bool phylogeny)
    {
        PermTest_FunctionalPhyl_Correl_Input r;
        r.niter = niter;
        r.nch = nch;
        r.selectedTraits = selectedTraits.data();
        r.nOTU = o;
        r.nAxesY = nAxesY;
        r.nTypes = o;
        r.nTaxa = o;
        r.nEnv = nEnv;
        r.ncsm = n;
        r.relSelect = relSelect.data();
        r.nAxesPhyl = nAxesPhyl;
        r.B = B.m;
        r.Sb = Sb.m;
        r.E = E.m;
        r.U = U.m;
        r.DE = DE.m;
        r.DY = DY.m;
        r.W_TDAP = W_TDAP.m;
        r.W_TCAP = W_TCAP.m;
        r.Y = Y.m;
        r.scoresY = scoresY.m;
        r.M = M.m;
        if (phylogeny) {
            r.includePhylogeny = true;
            r.scoresPhyl = scoresPhyl.m;
            r.Sf = Sf.m;
            r.Q = Q.m;
        }
        r.opt_ro = opt_ro;
        r.opt_MatrixCorr = corr;
        r.overfitFactorPCARegr = 1.5;
        r.nestingMembershipOTUs = nesting.data();
        r.T = T.m;
        r.X = X.m;
        r.P = P.m;
        r.R = R.data();
        r.G = G.data();
        r.F = F.data();
        r.V = V.m;
        r.Z = Z.m;
        r.weight_OTUs = weight.data();
        // Sizing comes before the pointers are taken, since assign may move the storage. It also
        // clears results left by an earlier record of the same data.
        for (auto& v : reg) v.assign(nch + 2, 0.0);
        r.regR2 = reg[0].data();
        r.regIntercept = reg[1].data();
        r.regPValueR2 = reg[2].data();
        r.regSesR2 = reg[3].data();
        r.regExpectedR2 = reg[4].data();
        r.regCoef = regCoef.m;
        r.regPValueCoef = regPCoef.m;
        r.regSesCoef = regSesCoef.m;
        r.regExpectedCoef = regECoef.m;
        // The order of these blocks fixes the meaning of the first index of anova and of
        // anovaTraits.
        AnovaArrays* blocks[4] = {&r.anovaF, &r.anovaPValue, &r.anovaSes, &r.anovaExpected};
        for (int b = 0; b < 4; b++) {
            for (auto& v : anova[b]) v.assign(nEnv, 0.0);
            blocks[b]->X = anova[b][0].data();
            blocks[b]->T = anova[b][1].data();
            blocks[b]->P = anova[b][2].data();
            blocks[b]->R = anova[b][3].data();
            blocks[b]->F = anova[b][4].data();
            blocks[b]->traits = anovaTraits[b].m;
        }
        return r;
    }
};

}  // namespace engine_fixture
