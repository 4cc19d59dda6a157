#include "numeric/ordination.h"

#include "numeric/matrix_fixture.h"
#include "numeric/arrays.h"
#include "numeric/standardization.h"
#include "numeric/statistics.h"

#include <gtest/gtest.h>
#include <gsl/gsl_errno.h>

#include <cmath>
#include <vector>

namespace {

constexpr double kMissing = -999;
constexpr double kSentinel = 4321.0;

using Mat = TestMatrix<double>;

double Pearson(const std::vector<double>& x, const std::vector<double>& y)
{
    const size_t n = x.size();
    double mx = 0, my = 0;
    for (size_t i = 0; i < n; i++) {
        mx += x[i] / n;
        my += y[i] / n;
    }
    double sxy = 0, sxx = 0, syy = 0;
    for (size_t i = 0; i < n; i++) {
        sxy += (x[i] - mx) * (y[i] - my);
        sxx += (x[i] - mx) * (x[i] - mx);
        syy += (y[i] - my) * (y[i] - my);
    }
    return sxy / std::sqrt(sxx * syy);
}

// Expects a score row to equal the reference up to the axis's sign.
void ExpectAxis(const double* s, const std::vector<double>& ref, double tol)
{
    const double sign = s[0] * ref[0] < 0 ? -1 : 1;
    for (size_t k = 0; k < ref.size(); k++) EXPECT_NEAR(sign * s[k], ref[k], tol) << "unit " << k;
}

class Ordination : public ::testing::Test {
protected:
    void SetUp() override { gsl_set_error_handler_off(); }
};

} // namespace

TEST(DistanceConversions, GowerCentringSenses)
{
    // D = [[0, 2], [2, 0]]: squared entries 4, row means 2, grand mean 2.
    Mat D({{0, 2}, {2, 0}});
    Mat G(2, 2, kSentinel);
    DissToCenterProdMatrix(2, D.m, G.m, false);
    EXPECT_DOUBLE_EQ(G[0][0], 1);
    EXPECT_DOUBLE_EQ(G[1][1], 1);
    EXPECT_DOUBLE_EQ(G[0][1], -1);
    EXPECT_EQ(G[1][0], kSentinel);  // lower triangle not written

    Mat H(2, 2, kSentinel);
    GowerMatrixCentering(2, D.m, H.m, true);
    EXPECT_DOUBLE_EQ(H[0][0], 1);
    EXPECT_DOUBLE_EQ(H[0][1], -1);
    EXPECT_DOUBLE_EQ(H[1][0], -1);
    // Without squaring, the centring acts on 2: -0.5 (2 - 1 - 1 + 1).
    GowerMatrixCentering(2, D.m, H.m, false);
    EXPECT_DOUBLE_EQ(H[0][1], -0.5);
    EXPECT_DOUBLE_EQ(H[0][0], 0.5);

    // In place with an already squared matrix: the same as the first call.
    Mat Q({{0, 4}, {4, 0}});
    DissToCenterProdMatrix(2, Q.m, Q.m, true);
    EXPECT_DOUBLE_EQ(Q[0][0], 1);
    EXPECT_DOUBLE_EQ(Q[0][1], -1);
}

TEST(DistanceConversions, ElementRules)
{
    // Cross products in place: D01 = 4 + 9 - 2, diagonal 0, lower triangle untouched.
    Mat S({{4, 1}, {kSentinel, 9}});
    ProdToSqDist(2, S.m, S.m);
    EXPECT_DOUBLE_EQ(S[0][1], 11);
    EXPECT_EQ(S[0][0], 0);
    EXPECT_EQ(S[1][1], 0);
    EXPECT_EQ(S[1][0], kSentinel);

    Mat R({{1, 0.25}, {kSentinel, 1}});
    CorrToSqDist(2, R.m, R.m);
    EXPECT_DOUBLE_EQ(R[0][1], 1.5);
    EXPECT_DOUBLE_EQ(R[1][0], 1.5);
    EXPECT_EQ(R[0][0], 0);

    // A similarity with unit diagonal gives a zero diagonal.
    Mat P({{1, 0.25}, {kSentinel, 0.5}});
    ProbToDissim(2, P.m, P.m);
    EXPECT_EQ(P[0][0], 0);
    EXPECT_DOUBLE_EQ(P[0][1], 0.75);
    EXPECT_DOUBLE_EQ(P[1][0], 0.75);
    EXPECT_DOUBLE_EQ(P[1][1], 0.5);

    Mat A({{1, -3}, {kSentinel, 4}}), B(2, 2);
    SquareSqMatrix(2, A.m, B.m);
    EXPECT_EQ(B[0][1], 9);
    EXPECT_EQ(B[1][0], 9);
    EXPECT_EQ(B[1][1], 16);
    SquareRootSqMatrix(2, B.m, B.m);
    EXPECT_EQ(B[1][0], 3);
    EXPECT_EQ(B[1][1], 4);
}

TEST_F(Ordination, PrincipalCoordinatesOfPointsOnALine)
{
    // Points 0, 1, 3, 7: one axis holding the centred coordinates (mean 2.75), whatever the
    // route: distances (dissimilarity kinds) or cross products (similarity kinds).
    const std::vector<double> x = {0, 1, 3, 7};
    const std::vector<double> centred = {-2.75, -1.75, 0.25, 4.25};
    Mat dist(4, 4), prod(4, 4);
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++) {
            dist[i][j] = std::fabs(x[i] - x[j]);
            prod[i][j] = x[i] * x[j];
        }
    const struct {
        int kind;
        bool similarity;
    } kinds[] = {{3, false}, {0, false}, {8, false}, {18, false}, {20, false}, {40, false},
                 {1, true},  {5, true},  {17, true}, {22, true}};
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.kind);
        Mat V(4, 4), scores(4, 4, kSentinel);
        std::vector<double> lambda(4);
        int nAxes = -1;
        bool ok = false;
        EXPECT_EQ(OrdinationLib_D(4, 0, nullptr, k.similarity ? prod.m : dist.m, V.m, scores.m, &nAxes,
                                  lambda.data(), &ok, 1, k.kind, 1),
                  1);
        EXPECT_TRUE(ok);
        EXPECT_EQ(nAxes, 1);
        EXPECT_NEAR(lambda[0], 2.75 * 2.75 + 1.75 * 1.75 + 0.25 * 0.25 + 4.25 * 4.25, 1e-10);
        ExpectAxis(scores[0], centred, 1e-10);
        EXPECT_EQ(scores[1][0], kSentinel);  // rows beyond the kept axes untouched
    }
}

TEST_F(Ordination, ClassicalScalingReproducesPlanarConfiguration)
{
    // Five points of the plane: PCoA of their Euclidean distances must give two axes whose
    // scores reproduce every distance, with eigenvalues those of the centred coordinates'
    // 2 x 2 cross-product matrix (closed form below).
    const double px[5] = {0, 1, 5, 6, 2}, py[5] = {0, 0, 1, 3, 7};
    Mat D(5, 5);
    for (int i = 0; i < 5; i++)
        for (int j = 0; j < 5; j++) D[i][j] = std::hypot(px[i] - px[j], py[i] - py[j]);
    Mat V(5, 5), scores(5, 5);
    std::vector<double> lambda(5);
    int nAxes = 0;
    bool ok = false;
    OrdinationLib_D(5, 0, nullptr, D.m, V.m, scores.m, &nAxes, lambda.data(), &ok, 1, 3, 1);
    EXPECT_TRUE(ok);
    ASSERT_EQ(nAxes, 2);
    for (int i = 0; i < 5; i++)
        for (int j = 0; j < 5; j++) {
            const double dx = scores[0][i] - scores[0][j], dy = scores[1][i] - scores[1][j];
            EXPECT_NEAR(std::sqrt(dx * dx + dy * dy), D[i][j], 1e-10);
        }
    double mx = 0, my = 0;
    for (int i = 0; i < 5; i++) {
        mx += px[i] / 5;
        my += py[i] / 5;
    }
    double sxx = 0, syy = 0, sxy = 0;
    for (int i = 0; i < 5; i++) {
        sxx += (px[i] - mx) * (px[i] - mx);
        syy += (py[i] - my) * (py[i] - my);
        sxy += (px[i] - mx) * (py[i] - my);
    }
    const double half = (sxx + syy) / 2, root = std::sqrt((sxx - syy) * (sxx - syy) / 4 + sxy * sxy);
    EXPECT_NEAR(lambda[0], half + root, 1e-10);
    EXPECT_NEAR(lambda[1], half - root, 1e-10);
    for (int a = 0; a < 2; a++) {
        double sum = 0, ss = 0;
        for (int k = 0; k < 5; k++) {
            sum += scores[a][k];
            ss += scores[a][k] * scores[a][k];
        }
        EXPECT_NEAR(sum, 0, 1e-10);          // scores are centred
        EXPECT_NEAR(ss, lambda[a], 1e-10);   // and their sum of squares is the eigenvalue
    }
}

TEST_F(Ordination, ZeroResemblanceKeepsNoAxis)
{
    Mat R(3, 3), V(3, 3), scores(3, 3, kSentinel);
    std::vector<double> lambda(3);
    int nAxes = -1;
    bool ok = false;
    OrdinationLib_D(3, 0, nullptr, R.m, V.m, scores.m, &nAxes, lambda.data(), &ok, 1, 3, 1);
    EXPECT_EQ(nAxes, 0);
    for (int a = 0; a < 3; a++)
        for (int k = 0; k < 3; k++) EXPECT_EQ(scores[a][k], kSentinel);
    EXPECT_EQ(OrdinationLib_Scores(3, 0, nullptr, R.m, scores.m, 1, 3, 1), 0);
}

TEST_F(Ordination, PrincipalComponentsOfCorrelations)
{
    // Two variables with a positive correlation: the axes are (1, 1)/sqrt2 and (1, -1)/sqrt2,
    // and the unit scores are (z1 +- z2)/sqrt2 of the centred unit-length variables.
    // python3 with plain loops (z = (v - mean) / sqrt(sum (v - mean)^2)).
    Mat R({{1, 0.8219949365267865}, {0.8219949365267865, 1}});
    const std::vector<double> ax0 = {-0.6279748399015731, -0.6677779821281004, 0.18684606664528855,
                                     0.1470429244187615, 0.9618638309656232};
    const std::vector<double> ax1 = {-0.18076124440161526, 0.22664920887181558, -0.2603675288546694,
                                     0.1470429244187615, 0.06743663996570738};
    Mat rows({{1, 2, 3, 4, 6}, {2, 1, 4, 3, 5}});
    Mat cols({{1, 2}, {2, 1}, {3, 4}, {4, 3}, {6, 5}});
    for (int orientation : {1, 0}) {
        SCOPED_TRACE(orientation);
        Mat V(2, 2), scores(2, 5);
        std::vector<double> lambda(2);
        int nAxes = 0;
        bool ok = false;
        OrdinationLib_D(2, 5, orientation == 1 ? rows.m : cols.m, R.m, V.m, scores.m, &nAxes, lambda.data(),
                        &ok, 2, 17, orientation);
        ASSERT_EQ(nAxes, 2);
        EXPECT_NEAR(lambda[0], 1.8219949365267865, 1e-12);
        ExpectAxis(scores[0], ax0, 1e-12);
        ExpectAxis(scores[1], ax1, 1e-12);
    }
    // A missing value: the second variable is centred and scaled over its four values and
    // the fifth unit's scores come from the first variable alone.
    Mat missing({{1, 2, 3, 4, 6}, {2, 1, 4, 3, kMissing}});
    Mat V(2, 2), scores(2, 5);
    EXPECT_EQ(OrdinationLib_Scores(2, 5, missing.m, R.m, scores.m, 2, 17, 1), 2);
    ExpectAxis(scores[0], {-0.5624819251600132, -0.6949060356533993, 0.43758091792056647, 0.3051568074271805,
                           0.5146502354656654},
               1e-12);
    ExpectAxis(scores[1], {-0.2462541591431753, 0.2537772623971145, -0.5111023801299472,
                           -0.011070958589657454, 0.5146502354656654},
               1e-12);
}

TEST_F(Ordination, CorrespondenceAnalysisTransitionFormulas)
{
    // Three rows with counts, a fourth row of zeros and a column of zeros.
    Mat X({{10, 2, 3, 0, 0}, {1, 8, 2, 0, 4}, {2, 3, 9, 0, 1}, {0, 0, 0, 0, 0}});
    const int n = 4, m = 5;
    Mat Z(n, m), R(n, n);
    DeviationsExpectationsMV(n, m, X.m, Z.m);
    CrossProductMV(n, m, Z.m, R.m);
    Mat V(n, n), scores(n, m);
    std::vector<double> lambda(n);
    int nAxes = 0;
    bool ok = false;
    OrdinationLib_D(n, m, X.m, R.m, V.m, scores.m, &nAxes, lambda.data(), &ok, 3, 0, 1);
    ASSERT_EQ(nAxes, 2);  // three non-empty rows: two non-trivial axes
    std::vector<double> r(n, 0), c(m, 0);
    double N = 0;
    for (int l = 0; l < n; l++)
        for (int k = 0; k < m; k++) {
            r[l] += X[l][k];
            c[k] += X[l][k];
            N += X[l][k];
        }
    for (int a = 0; a < nAxes; a++) {
        SCOPED_TRACE(a);
        // Row scores in V: centred and of unit weighted variance.
        double mean = 0, var = 0;
        for (int l = 0; l < 3; l++) {
            mean += r[l] * V[a][l] / N;
            var += r[l] * V[a][l] * V[a][l] / N;
        }
        EXPECT_NEAR(mean, 0, 1e-12);
        EXPECT_NEAR(var, 1, 1e-12);
        // The other transition formula: each row's profile average of column scores is
        // sqrt(lambda) times its row score.
        for (int l = 0; l < 3; l++) {
            double avg = 0;
            for (int k = 0; k < m; k++) avg += X[l][k] * scores[a][k] / r[l];
            EXPECT_NEAR(avg, std::sqrt(lambda[a]) * V[a][l], 1e-10);
        }
        EXPECT_EQ(scores[a][3], 0);                  // empty column
        EXPECT_NEAR(V[a][3], 0, 1e-12);              // empty row keeps its (zero) component
        EXPECT_TRUE(std::isfinite(V[a][3]));
    }
}

TEST(ScoreCorrelations, AxesAgainstVariables)
{
    Mat scores({{1, -1, 2, 0, -2}, {0.5, 0.5, -1, 2, -2}});
    Mat vars({{3, 1, 4, 1, 5}, {2, 7, 1, 8, 2}, {1, 2, 3, 4, 5}});
    Mat varsT(5, 3);
    for (int j = 0; j < 3; j++)
        for (int u = 0; u < 5; u++) varsT[u][j] = vars[j][u];
    for (int orientation : {1, 0}) {
        Mat out(3, 2, kSentinel);
        ScoreCorrComp(2, 5, scores.m, orientation ? vars.m : varsT.m, 3, orientation, 5, out.m);
        for (int j = 0; j < 3; j++)
            for (int a = 0; a < 2; a++)
                EXPECT_NEAR(out[j][a],
                            Pearson(std::vector<double>(scores[a], scores[a] + 5),
                                    std::vector<double>(vars[j], vars[j] + 5)),
                            1e-12);
    }
    // maxAxes limits the axes correlated.
    Mat one(3, 2, kSentinel);
    ScoreCorrComp(2, 5, scores.m, vars.m, 3, 1, 1, one.m);
    EXPECT_EQ(one[0][1], kSentinel);
}
