#include "measures/matrix_comparison.h"

#include "measures/distances.h"
#include "numeric/matrix_fixture.h"

#include <gsl/gsl_errno.h>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

constexpr double kMissing = -999;

// A symmetric 4 x 4 matrix from its upper triangle, row by row; diagonal 0.
struct Tri : Matrix {
    explicit Tri(const std::vector<double>& upper, double diagonal = 0) : Matrix(4, 4, diagonal)
    {
        int at = 0;
        for (int i = 0; i < 4; i++)
            for (int j = i + 1; j < 4; j++) m[i][j] = m[j][i] = upper[at++];
    }
};

// Triangles A, B, C of the reference values below.
const std::vector<double> kA = {1, 2, 4, 3, 5, 7}, kB = {2, 1, 5, 2, 6, 9}, kC = {1, 1, 2, 2, 3, 3};

// Two configurations of five objects in two dimensions.
Matrix X1() { return Matrix{{1, 2}, {2, 1}, {3, 5}, {4, 3}, {6, 4}}; }
Matrix X2() { return Matrix{{2, 0}, {1, 1}, {4, 3}, {2, 2}, {5, 7}}; }

class MatrixComparison : public testing::Test {
protected:
    void SetUp() override { gsl_set_error_handler_off(); }
};

}  // namespace

TEST_F(MatrixComparison, MatrixCorrelationAndItsRelatives)
{
    // Reference numbers: python with plain loops over the six upper-triangle values
    // (Pearson r of A and B is the vegan mantel statistic of the two matrices).
    Tri A(kA), B(kB), C(kC);
    EXPECT_NEAR(MatrixCorr(4, A.m, B.m), 0.9478523070251467, 1e-14);
    EXPECT_NEAR(MatrixCorr(4, A.m, A.m), 1.0, 1e-15);
    Tri negA({-1, -2, -4, -3, -5, -7});
    EXPECT_NEAR(MatrixCorr(4, A.m, negA.m), -1.0, 1e-15);
    Tri constant({3, 3, 3, 3, 3, 3});
    EXPECT_EQ(MatrixCorr(4, A.m, constant.m), 0.0);
    EXPECT_NEAR(MatrixStress(4, A.m, B.m), 1 - 0.9478523070251467 * 0.9478523070251467, 1e-14);
    EXPECT_NEAR(PartialMatrixCorr(4, A.m, B.m, C.m), 0.7497747409470145, 1e-14);
    EXPECT_NEAR(MatrixCos(4, A.m, B.m), 0.9815218412286941, 1e-14);
    EXPECT_NEAR(MatrixCov(4, A.m, B.m), 6.2666666666666675, 1e-13);
    EXPECT_NEAR(MatrixStressKruskal(4, A.m, B.m), 0.26806023096526216, 1e-14);
    Tri zero({0, 0, 0, 0, 0, 0});
    EXPECT_EQ(MatrixStressKruskal(4, zero.m, zero.m), -1.0);
    EXPECT_EQ(MatrixCos(4, A.m, zero.m), 0.0);
    EXPECT_DOUBLE_EQ(MatrixAbsValDist(4, A.m, B.m), 7);
    EXPECT_DOUBLE_EQ(MatrixEudDist(4, A.m, B.m), 3);
    EXPECT_NEAR(MatrixDist(4, A.m, B.m), 0.1922402599421144, 1e-7);
    EXPECT_EQ(MatrixDist(4, A.m, A.m), 0.0);

    // All cells: rows 4, sum (a - b)^2 over both triangles = 18, sum |a - b| = 14.
    EXPECT_DOUBLE_EQ(SQMatrixDeviations(4, 4, A.m, B.m), 1 - 18.0 / 8);
    EXPECT_DOUBLE_EQ(SumAbsMatrixDeviations(4, 4, A.m, B.m), 1 - 14.0 / 8);
    double sumAB = 0;
    for (size_t k = 0; k < kA.size(); k++) sumAB += 2 * kA[k] * kB[k];
    EXPECT_DOUBLE_EQ(vecProd(4, A.m, B.m), sumAB);
}

TEST_F(MatrixComparison, DoubleZerosAndMissingValues)
{
    // A pair that is 0 in both matrices is left out of the adjusted correlation only.
    Tri A({0, 2, 4, 3, 5, 7}), B({0, 1, 5, 2, 6, 9});
    EXPECT_NEAR(MatrixCorrAdj(4, A.m, B.m), 0.9881215265044238, 1e-14);  // r of the five others
    EXPECT_NE(MatrixCorr(4, A.m, B.m), MatrixCorrAdj(4, A.m, B.m));
    double ssA, ssB;
    const double sab = MatrixProdMomentAdj(4, &ssA, &ssB, A.m, B.m);
    EXPECT_NEAR(sab / std::sqrt(ssA * ssB), 0.9881215265044238, 1e-14);
    Tri tiny({1e-7, 2, 4, 3, 5, 7});
    EXPECT_NEAR(MatrixCorrAdj(4, tiny.m, B.m), 0.9881215265044238, 1e-14);

    // A -999 leaves its pair out of the matrix correlation.
    Tri M(kA), N(kB);
    M[0][1] = M[1][0] = kMissing;
    EXPECT_NEAR(MatrixCorr(4, M.m, N.m), 0.9881215265044238, 1e-14);
}

TEST_F(MatrixComparison, RankCorrelation)
{
    // Triangles (1..6) and (2, 1, 4, 3, 6, 5): sum d^2 = 6, m = 6: 1 - 36/210.
    Tri A({1, 2, 3, 4, 5, 6}), B({2, 1, 4, 3, 6, 5});
    EXPECT_NEAR(MatrixRankCorr(4, A.m, B.m), 1 - 36.0 / 210, 1e-15);
    // m^3 - m for 60 objects (m = 1770) is beyond 32 bits: a matrix with itself is 1.
    Matrix D(60, 60);
    for (int i = 0; i < 60; i++)
        for (int j = 0; j < 60; j++) D[i][j] = std::fabs(double(i * i - j * j)) + (i + j) % 3;
    EXPECT_NEAR(MatrixRankCorr(60, D.m, D.m), 1.0, 1e-12);
}

TEST_F(MatrixComparison, SimilarityFormTurnsSimilaritiesIntoDissimilarities)
{
    Tri D(kA), S(kB, 1);
    S[0][1] = S[1][0] = kMissing;  // stays missing, not 1 - (-999)
    const double r = MatrixCorrelationLib(4, 0, 0, nullptr, nullptr, D.m, S.m, true, false, false, 'm');
    EXPECT_NEAR(r, -0.9881215265044238, 1e-14);
    EXPECT_NEAR(MatrixCorrelationLib(4, 0, 0, nullptr, nullptr, D.m, S.m, false, false, false, 'm'),
                0.9881215265044238, 1e-14);
    EXPECT_NEAR(MatrixCorrelationLib(4, 0, 0, nullptr, nullptr, D.m, S.m, true, true, false, 'm'),
                0.9881215265044238, 1e-14);
    EXPECT_EQ(S[0][2], kB[1]);  // the caller's matrices are untouched
    EXPECT_EQ(S[0][1], kMissing);
    EXPECT_EQ(MatrixCorrelationLib(4, 0, 0, nullptr, nullptr, D.m, S.m, false, 'x'), 0.0);
}

TEST_F(MatrixComparison, CentredMatrixCorrelation)
{
    // With squared Euclidean distances the correlation of the Gower-centred matrices is the
    // RV coefficient of the two configurations.
    Matrix A = X1(), B = X2();
    Matrix DA(5, 5), DB(5, 5);
    EucliDistMV(5, 2, A.m, DA.m);
    EucliDistMV(5, 2, B.m, DB.m);
    EXPECT_NEAR(RdMatrixCorr(5, DA.m, DB.m, true), RVcoeff(5, 2, 2, A.m, B.m), 1e-12);
    EXPECT_NEAR(MatrixCorrelationLib(5, 2, 2, A.m, B.m, DA.m, DB.m, true, 'r'), 0.8508323320639373, 1e-12);
    EXPECT_NEAR(RdMatrixCorr(5, DA.m, DA.m, false), 1.0, 1e-14);

    // Unknown cells are left out of the centring means and of the correlation: D2 = 2 D1 with
    // the same cell unknown correlates perfectly, squared or not.
    Tri D1(kA), D2({2, 4, 8, 6, 10, 14});
    D1[0][1] = D1[1][0] = D2[0][1] = D2[1][0] = kMissing;
    EXPECT_NEAR(RdMatrixCorr(4, D1.m, D2.m, false), 1.0, 1e-14);
    EXPECT_NEAR(RdMatrixCorr(4, D1.m, D2.m, true), 1.0, 1e-14);
    EXPECT_EQ(D1[0][1], kMissing);
}

TEST_F(MatrixComparison, RVCoefficient)
{
    // tr(W1 W2) / sqrt(tr(W1^2) tr(W2^2)), W = Xc Xc' (ade4 RV.rtest obs): python, plain loops.
    Matrix A = X1(), B = X2();
    EXPECT_NEAR(RVcoeff(5, 2, 2, A.m, B.m), 0.8508323320639373, 1e-14);
    EXPECT_NEAR(RVcoeff_OLD(5, 2, 2, A.m, B.m), 0.8508323320639373, 1e-14);
    EXPECT_NEAR(MatrixCorrelationLib(5, 2, 2, A.m, B.m, nullptr, nullptr, false, 'v'), 0.8508323320639373, 1e-14);
    // An orthogonal transformation changes nothing.
    const double c = std::cos(0.7), s = std::sin(0.7);
    Matrix Q(5, 2);
    for (int i = 0; i < 5; i++) {
        Q[i][0] = c * A[i][0] - s * A[i][1];
        Q[i][1] = s * A[i][0] + c * A[i][1];
    }
    EXPECT_NEAR(RVcoeff(5, 2, 2, A.m, Q.m), 1.0, 1e-14);

    // One object unknown in both configurations: the RV of the four others (0.8689631228550454).
    Matrix Am = X1(), Bm = X2();
    Am[2][0] = Am[2][1] = Bm[2][0] = Bm[2][1] = kMissing;
    EXPECT_NEAR(RVcoeff(5, 2, 2, Am.m, Bm.m), 0.8689631228550454, 1e-14);
}

TEST_F(MatrixComparison, ProcrustesCoefficient)
{
    // Columns centred, scaled to unit total variance; C = A'B/(n - 1). For a 2 x 2 C the sum
    // of the singular values is sqrt(|C|_F^2 + 2 |det C|) (vegan protest t0): python.
    Matrix A = X1(), B = X2();
    EXPECT_NEAR(ProcrustesCoeff(5, 2, 2, A.m, B.m), 0.9035101798880245, 1e-13);
    EXPECT_NEAR(MatrixCorrelationLib(5, 2, 2, A.m, B.m, nullptr, nullptr, false, 'p'), 0.9035101798880245, 1e-13);
    EXPECT_NEAR(ProcrustesCoeff(5, 2, 2, A.m, A.m), 1.0, 1e-13);
    // One column against two: the column plays A whichever argument it is.
    Matrix col{{1}, {2}, {3}, {4}, {6}};
    EXPECT_NEAR(ProcrustesCoeff(5, 1, 2, col.m, B.m), 0.8824489878832747, 1e-13);
    EXPECT_NEAR(ProcrustesCoeff(5, 2, 1, B.m, col.m), 0.8824489878832747, 1e-13);
    // One column against one column: the absolute correlation.
    Matrix rev{{5}, {3}, {4}, {1}, {0}};
    double mx = 3.2, my = 2.6, sxy = 0, sxx = 0, syy = 0;
    for (int i = 0; i < 5; i++) {
        sxy += (col[i][0] - mx) * (rev[i][0] - my);
        sxx += (col[i][0] - mx) * (col[i][0] - mx);
        syy += (rev[i][0] - my) * (rev[i][0] - my);
    }
    EXPECT_NEAR(ProcrustesCoeff(5, 1, 1, col.m, rev.m), std::fabs(sxy) / std::sqrt(sxx * syy), 1e-13);

    // Fitted configuration: B = A rotated by 90 degrees, doubled and shifted fits back onto
    // the standardized A.
    Matrix R(5, 2), T(5, 2);
    for (int i = 0; i < 5; i++) {
        T[i][0] = -2 * A[i][1] + 7;
        T[i][1] = 2 * A[i][0] - 1;
    }
    EXPECT_NEAR(ProcrustesCoeff(5, 2, 2, A.m, T.m, R.m), 1.0, 1e-13);
    double total = 0, mean[2] = {3.2, 3.0};
    for (int i = 0; i < 5; i++)
        for (int j = 0; j < 2; j++) total += (A[i][j] - mean[j]) * (A[i][j] - mean[j]);
    const double scale = std::sqrt(total / 4);
    for (int i = 0; i < 5; i++)
        for (int j = 0; j < 2; j++) EXPECT_NEAR(R[i][j], (A[i][j] - mean[j]) / scale, 1e-12) << i << j;

    // The transposed form: variables x objects in, objects x axes out.
    Matrix At(2, 5), Tt(2, 5), Rt(5, 2);
    for (int i = 0; i < 5; i++)
        for (int j = 0; j < 2; j++) At[j][i] = A[i][j], Tt[j][i] = T[i][j];
    EXPECT_NEAR(ProcrustesCoeff_T(2, 2, 5, At.m, Tt.m, Rt.m), 1.0, 1e-13);
    EXPECT_NEAR(Rt[3][1], R[3][1], 1e-12);
}

TEST_F(MatrixComparison, ProcrustesAdjustment)
{
    // Y = X rotated by 90 degrees and doubled: the fit returns X itself and a result of 1.
    Matrix X = X1(), Y(5, 2), F(5, 2);
    for (int i = 0; i < 5; i++) {
        Y[i][0] = -2 * X[i][1];
        Y[i][1] = 2 * X[i][0];
    }
    double rss[2] = {-1, -1};
    EXPECT_NEAR(ProcrustesAdj(5, 2, 2, X.m, Y.m, F.m, rss), 1.0, 1e-12);
    for (int i = 0; i < 5; i++)
        for (int j = 0; j < 2; j++) EXPECT_NEAR(F[i][j], X[i][j], 1e-12);
    EXPECT_NEAR(rss[0], 0, 1e-12);
    EXPECT_NEAR(ProcrustesCoeff_OLD(5, 2, X.m, Y.m), 0.0, 1e-6);

    Matrix Xt(2, 5), Yt(2, 5), Ft(2, 5);
    for (int i = 0; i < 5; i++)
        for (int j = 0; j < 2; j++) Xt[j][i] = X[i][j], Yt[j][i] = Y[i][j];
    EXPECT_NEAR(ProcrustesAdjT(2, 2, 5, Xt.m, Yt.m, Ft.m, nullptr), 1.0, 1e-12);
    EXPECT_NEAR(Ft[1][4], X[4][1], 1e-12);

    // A fit that is not perfect: the residual share 1 - result^2 equals sum rss / sum ss.
    Matrix B = X2(), G(5, 2);
    const double fit = ProcrustesAdj(5, 2, 2, X.m, B.m, G.m, rss);
    double ss = 0;
    for (int i = 0; i < 5; i++) ss += (X[i][0] - 3.2) * (X[i][0] - 3.2) + (X[i][1] - 3.0) * (X[i][1] - 3.0);
    EXPECT_NEAR(1 - fit * fit, (rss[0] + rss[1]) / ss, 1e-12);
    EXPECT_GT(fit, 0.5);
    EXPECT_LT(fit, 1.0);
}

TEST_F(MatrixComparison, WorkMatricesKeptAcrossCallsAndThreads)
{
    // The statistics the permutation tests repeat keep their work matrices per thread. Calls
    // of alternating sizes, and the same calls on four threads at once, give exactly the
    // values of a first call on fresh memory.
    Matrix A = X1(), B = X2();
    Matrix DA(5, 5), DB(5, 5);
    EucliDistMV(5, 2, A.m, DA.m);
    EucliDistMV(5, 2, B.m, DB.m);
    Tri S(kA, 1), T(kB, 1);
    auto statistics = [&](std::vector<double>& out) {
        out = {RVcoeff(5, 2, 2, A.m, B.m), RVcoeff(4, 2, 2, A.m, B.m),
               RdMatrixCorr(5, DA.m, DB.m, true), RdMatrixCorr(4, S.m, T.m, false),
               ProcrustesCoeff(5, 2, 2, A.m, B.m), ProcrustesCoeff(4, 1, 2, A.m, B.m),
               MatrixCorrelationLib(4, 0, 0, nullptr, nullptr, S.m, T.m, false, false, true, 'r'),
               RVcoeff(5, 2, 2, A.m, B.m)};
    };
    std::vector<double> first;
    statistics(first);
    EXPECT_EQ(first[0], first[7]);
    EXPECT_NEAR(first[0], 0.8508323320639373, 1e-14);
    std::vector<std::vector<double>> perThread(4);
#pragma omp parallel for num_threads(4) schedule(static)
    for (int t = 0; t < 4; t++)
        for (int repeat = 0; repeat < 50; repeat++) statistics(perThread[t]);
    for (const auto& values : perThread)
        for (size_t k = 0; k < first.size(); k++) EXPECT_EQ(values[k], first[k]) << k;
}
