#include "numeric/linear_models.h"

#include "numeric/arrays.h"
#include "numeric/matrix_fixture.h"
#include "numeric/printed_text.h"

#include <gtest/gtest.h>
#include <gsl/gsl_errno.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr double kSentinel = 987.0;

// The columns of a matrix, each inner vector one column.
struct Columns {
    std::vector<std::vector<double>> cols;
    Columns(std::vector<std::vector<double>> c) : cols(std::move(c)) {}
};

struct Mat : TestMatrix<double> {
    using TestMatrix<double>::TestMatrix;
    // A matrix from its columns.
    Mat(const Columns& c) : TestMatrix<double>(static_cast<int>(c.cols[0].size()), static_cast<int>(c.cols.size()))
    {
        for (int j = 0; j < cols; j++)
            for (int i = 0; i < rows; i++) m[i][j] = c.cols[j][i];
    }
};

// Everything the regression writes to a file.
std::string Report(const std::vector<double>& x, const std::vector<double>& y, int portuguese, bool matrices)
{
    Mat X = Columns({x}), Y = Columns({y});
    const int n = X.rows;
    Mat B(1, 1), Yhat(n, 1);
    double b0 = 0, r2 = 0;
    return Printed([&](FILE* f) { regression(n, 1, 1, Y.m, X.m, B.m, &b0, Yhat.m, &r2, true, f, portuguese, matrices); });
}

// Six objects, two predictors and two responses. References: python3 with exact fractions,
// B = (Xc'Xc)^-1 Xc'Yc, b0 = ybar - B'xbar, r2 = SS(Yhat) / SS(y).
const std::vector<double> kX1 = {1, 2, 3, 4, 5, 6}, kX2 = {2, 1, 4, 3, 6, 5};
const std::vector<double> kY1 = {2.5, 2, 5.5, 7, 8, 11}, kY2 = {1, 3, 2, 5, 4, 7};

} // namespace

TEST(Regression, StraightLine)
{
    // y = 2x + 1 on x = 1, 2, 3.
    Mat X = Columns({{1, 2, 3}}), Y = Columns({{3, 5, 7}});
    Mat B(1, 1), Yhat(3, 1);
    double b0 = 0, r2 = 0, ssy = 0;
    EXPECT_EQ(regression(3, 1, 1, Y.m, X.m, B.m, &b0, Yhat.m, &r2, &ssy, false, nullptr, 0, false), 1);
    EXPECT_NEAR(B[0][0], 2, 1e-12);
    EXPECT_NEAR(b0, 1, 1e-12);
    for (int i = 0; i < 3; i++) EXPECT_NEAR(Yhat[i][0], 3 + 2 * i, 1e-12);
    EXPECT_NEAR(r2, 1, 1e-12);
    EXPECT_DOUBLE_EQ(ssy, 8);
}

TEST(Regression, TwoPredictorsTwoResponsesAgainstNormalEquations)
{
    Mat X = Columns({kX1, kX2}), Y = Columns({kY1, kY2});
    Mat B(2, 2), Yhat(6, 2);
    double b0[2], r2[2];
    regression(6, 2, 2, Y.m, X.m, B.m, b0, Yhat.m, r2);
    const double expB[2][2] = {{151.0 / 96, 85.0 / 48}, {23.0 / 96, -43.0 / 48}};
    for (int f = 0; f < 2; f++)
        for (int k = 0; k < 2; k++) EXPECT_NEAR(B[f][k], expB[f][k], 1e-12);
    EXPECT_NEAR(b0[0], -11.0 / 32, 1e-12);
    EXPECT_NEAR(b0[1], 29.0 / 48, 1e-12);
    EXPECT_NEAR(r2[0], 2651.0 / 2808, 1e-12);
    EXPECT_NEAR(r2[1], 55.0 / 56, 1e-12);
    const double yhat1[6] = {1.7083333333333333, 3.0416666666666665, 5.333333333333333,
                             6.666666666666667,  8.958333333333334,  10.291666666666666};
    for (int i = 0; i < 6; i++) {
        EXPECT_NEAR(Yhat[i][0], yhat1[i], 1e-12);
        EXPECT_NEAR(Yhat[i][1], b0[1] + expB[0][1] * kX1[i] + expB[1][1] * kX2[i], 1e-12);
    }

    // Only the second response: its fit lands in column 1, column 0 stays, r2[0] is its r2.
    Mat Bs(2, 2, kSentinel), Ys(6, 2, kSentinel);
    double b0s[2] = {kSentinel, kSentinel}, r2s[2] = {kSentinel, kSentinel};
    const int sel[2] = {0, 1};
    EXPECT_EQ(regressionSelect(6, 2, 2, Y.m, X.m, Bs.m, b0s, Ys.m, r2s, sel), 1);
    EXPECT_NEAR(Bs[0][1], expB[0][1], 1e-12);
    EXPECT_NEAR(Bs[1][1], expB[1][1], 1e-12);
    EXPECT_NEAR(b0s[1], b0[1], 1e-12);
    EXPECT_NEAR(Ys[5][1], Yhat[5][1], 1e-12);
    EXPECT_NEAR(r2s[0], r2[1], 1e-12);
    EXPECT_EQ(Bs[0][0], kSentinel);
    EXPECT_EQ(b0s[0], kSentinel);
    EXPECT_EQ(Ys[0][0], kSentinel);
    EXPECT_EQ(r2s[1], kSentinel);

    // Residuals on the selected predictors: all of them, or only the first.
    Mat Res(6, 2);
    Regression_ResidualsSelect(6, 2, 2, Y.m, X.m, Res.m, nullptr);
    for (int i = 0; i < 6; i++) EXPECT_NEAR(Res[i][0], kY1[i] - yhat1[i], 1e-12);
    const int first[2] = {1, 0};
    Regression_ResidualsSelect(6, 2, 2, Y.m, X.m, Res.m, first);
    Mat X1 = Columns({kX1}), B1(1, 2), Y1(6, 2);
    regression(6, 2, 1, Y.m, X1.m, B1.m, b0, Y1.m, r2);
    for (int i = 0; i < 6; i++) EXPECT_NEAR(Res[i][1], kY2[i] - Y1[i][1], 1e-12);
}

TEST(Regression, SingularPredictorsReportedByTheKernel)
{
    Mat X = Columns({kX1, kX1}), Y = Columns({kY1});
    Mat B(2, 1), Yhat(6, 1);
    double b0 = 0, r2 = 0;
    testing::internal::CaptureStderr();
    EXPECT_EQ(regression(6, 1, 2, Y.m, X.m, B.m, &b0, Yhat.m, &r2), 1);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("gaussj: Singular Matrix-"), std::string::npos) << err;
}

TEST(Regression, Reports)
{
    EXPECT_EQ(Report({1, 2, 3}, {3, 5, 7}, 0, false),
              "\nRegression coefficients for each factor (rows), one model for each response variable (coluns):\n"
              "Factor 1:\t2\t\n"
              "\nIntersection (bo for each response variable):\n1\t"
              "\nCoefficient of determination (r squared) for 1 response variables:\n1\t\n");
    EXPECT_EQ(Report({1, 2, 3}, {3, 5, 7}, 1, false),
              "\nCoeficientes de regressao para cada fator (linhas), um modelo para cada variavel resposta (colunas):\n"
              "Fator 1:\t2\t\n"
              "\nInterseccao (bo para cada variavel resposta):\n1\t"
              "\nCoeficiente de determinacao (r ao quadrado) para 1 variaveis resposta:\n1\t\n");
    // With the matrices: data first, then predictions, residuals and adjusted responses.
    // Exactly representable data keep every printed value exact.
    const std::string full = Report({0, 1, 2, 3}, {1, 2, 2, 3}, 0, true);
    const char* parts[] = {"\nFactor matrix:\n0\t\n1\t\n2\t\n3\t\n",
                           "\nResponse matrix:\n1\t\n2\t\n2\t\n3\t\n",
                           "Factor 1:\t0.6\t\n",
                           "\nIntersection (bo for each response variable):\n1.1\t",
                           "\n\nPredicted model responses (for each response variable in columns, and sampling unit in rows):\n1.1\t\n1.7\t\n2.3\t\n2.9\t\n",
                           "\nResiduals not explained by the model (for each response variable in columns, and sampling unit in rows):\n",
                           "\nResponse variables with values adjusted by removing the effects of the predictor variable(s) (this is simply the residuals plus the mean of the response variable) (for each response variable in columns, and sampling unit in rows):\n",
                           "\nCoefficient of determination (r squared) for 1 response variables:\n0.9\t\n"};
    size_t at = 0;
    for (const char* p : parts) {
        const size_t found = full.find(p, at);
        ASSERT_NE(found, std::string::npos) << p << "\nin:\n" << full;
        at = found;
    }
}

TEST(MatrixRegression, ResidualsAndPredictionsOfUpperTriangles)
{
    // Upper triangles A = (1, 2, 3) and B = (3, 5, 8): fit b = 2.5 a + 1/3 (python3 normal
    // equations: slope 5/2, intercept 16/3 - 5/2 * 2).
    Mat A(3, 3), B(3, 3);
    A[0][1] = 1, A[0][2] = 2, A[1][2] = 3;
    B[0][1] = 3, B[0][2] = 5, B[1][2] = 8;
    B[1][0] = kSentinel;
    B[0][0] = kSentinel;
    Mat P(3, 3, kSentinel);
    PredictedMatrixRegression(3, A.m, B.m, P.m);
    EXPECT_NEAR(P[0][1], 2.5 + 1.0 / 3, 1e-6);
    EXPECT_NEAR(P[1][2], 7.5 + 1.0 / 3, 1e-6);
    EXPECT_EQ(P[1][0], kSentinel);
    EXPECT_EQ(P[1][1], kSentinel);
    // In place: residuals replace B's upper triangle; its lower triangle and diagonal stay.
    ResidualsMatrixRegression(3, A.m, B.m, B.m);
    EXPECT_NEAR(B[0][1], 3 - 2.5 - 1.0 / 3, 1e-12);
    EXPECT_NEAR(B[0][2], 5 - 5 - 1.0 / 3, 1e-12);
    EXPECT_NEAR(B[1][2], 8 - 7.5 - 1.0 / 3, 1e-12);
    EXPECT_EQ(B[1][0], kSentinel);
    EXPECT_EQ(B[0][0], kSentinel);
}

class PrincipalComponentRegression : public ::testing::Test {
protected:
    void SetUp() override { gsl_set_error_handler_off(); }
};

TEST_F(PrincipalComponentRegression, ComponentsSpanningThePredictorsGiveOrdinaryResiduals)
{
    Mat X = Columns({kX1, kX2}), Y = Columns({kY1, kY2});
    Mat ordinary(6, 2), pca(6, 2);
    Regression_ResidualsSelect(6, 2, 2, Y.m, X.m, ordinary.m, nullptr);
    // A ratio of 0 (a preferences file may hold it) sets no limit: (6 - 2) / 0 is infinite.
    for (double ratio : {1.0, 0.0})
        for (int type : {1, 2}) {
            SCOPED_TRACE(testing::Message() << "type " << type << " ratio " << ratio);
            PCA_Regression_ResidualsSelect(6, 2, 2, Y.m, X.m, pca.m, nullptr, type, ratio);
            for (int i = 0; i < 6; i++)
                for (int k = 0; k < 2; k++) EXPECT_NEAR(pca[i][k], ordinary[i][k], 1e-10);
        }
}

TEST_F(PrincipalComponentRegression, NumberOfComponentsUsed)
{
    Mat X = Columns({kX1, kX2}), Y = Columns({kY1, kY2});
    Mat Res(6, 2);
    // (6 - 2) / 4 = 1 component: with correlation-scaled variables the first one is
    // (z1 + z2) / sqrt 2 (python3: simple regression of y on it, plain loops).
    PCA_Regression_ResidualsSelect(6, 2, 2, Y.m, X.m, Res.m, nullptr, 2, 4.0);
    const double res1[6] = {0.125, -0.375, -0.5, 1.0, -1.625, 1.375};
    const double res2[6] = {-0.9166666666666665, 1.0833333333333335, -1.6666666666666665,
                            1.3333333333333335,  -1.4166666666666665, 1.5833333333333335};
    for (int i = 0; i < 6; i++) {
        EXPECT_NEAR(Res[i][0], res1[i], 1e-10);
        EXPECT_NEAR(Res[i][1], res2[i], 1e-10);
    }
    // No component: fewer objects than ratio + 2, an unknown type, or no selected variable.
    const int none[2] = {0, 0};
    const struct {
        double ratio;
        int type;
        const int* sel;
    } empty[] = {{10.0, 2, nullptr}, {1.0, 3, nullptr}, {1.0, 1, none}};
    for (const auto& c : empty) {
        Mat R(6, 2, kSentinel);
        PCA_Regression_ResidualsSelect(6, 2, 2, Y.m, X.m, R.m, c.sel, c.type, c.ratio);
        for (int i = 0; i < 6; i++) {
            EXPECT_NEAR(R[i][0], kY1[i] - 6, 1e-12);
            EXPECT_NEAR(R[i][1], kY2[i] - 11.0 / 3, 1e-12);
        }
    }
}

TEST(RedundancyAnalysis, OnePredictorTwoResponses)
{
    // One predictor: the fitted responses are x b, so the covariance of the fit has one
    // eigenvalue |b|^2 var(x), with eigenvector b / |b|. python3 with plain loops.
    Mat X = Columns({kX1}), Y = Columns({kY1, kY2});
    std::vector<double> eig(2), corr(2, kSentinel);
    Mat V(2, 2), lc(2, 6), wa(2, 6), biplot(2, 1, kSentinel);
    int nAxes = 0;
    double total = 0;
    gsl_set_error_handler_off();
    RDA(6, 2, 1, Y.m, X.m, eig.data(), V.m, &nAxes, &total, lc.m, wa.m, corr.data(), biplot.m);
    EXPECT_EQ(nAxes, 1);
    EXPECT_NEAR(eig[0], 14.685714285714285, 1e-10);
    EXPECT_NEAR(eig[1], 0, 1e-10);
    EXPECT_NEAR(total, 16.366666666666667, 1e-10);
    const double lcRef[6] = {-5.120985236838549, -3.0725911421031293, -1.0241970473677098,
                             1.0241970473677098, 3.0725911421031293,  5.120985236838549};
    const double waRef[6] = {-4.365789359499322, -3.7939127980313603, -1.2692870022825504,
                             1.5343029697920945, 1.8969563990156804,  5.99772979100546};
    const double sign = lc[0][0] < 0 ? 1 : -1;
    for (int i = 0; i < 6; i++) {
        EXPECT_NEAR(sign * lc[0][i], lcRef[i], 1e-10);
        EXPECT_NEAR(sign * wa[0][i], waRef[i], 1e-10);
    }
    EXPECT_NEAR(corr[0], 0.9765952586415289, 1e-10);
    EXPECT_NEAR(std::fabs(biplot[0][0]), 1, 1e-10);
    EXPECT_EQ(corr[1], kSentinel);  // only the kept axes
    // V holds the eigenvectors in columns: column 0 is +-(b1, b2) / |b| with the slopes
    // b1 = 31 / 17.5 and b2 = 18 / 17.5.
    EXPECT_NEAR(V[0][0] / V[1][0], 31.0 / 18, 1e-10);
}
