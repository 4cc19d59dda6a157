#include "measures/rao.h"

#include "numeric/matrix_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

constexpr double kMissing = -999;

// Dissimilarities of four OTUs, upper triangle only (the lower holds a sentinel).
Matrix Dissimilarities(double d03 = 0.9)
{
    return Matrix{{0, 0.2, 0.5, d03}, {77, 0, 0.4, 0.7}, {77, 77, 0, 0.3}, {77, 77, 77, 0}};
}

// Communities of the four OTUs: plain, two OTUs only, one OTU unknown, empty.
Matrix Communities()
{
    return Matrix{{1, 2, 3, 4}, {0, 5, 0, 5}, {2, kMissing, 1, 1}, {0, 0, 0, 0}};
}

// sum over all ordered pairs of p_i p_j g(d_ij) over the known values, p the shares of the
// known total, written directly from the definition of the quadratic entropy.
template <class G>
double Quadratic(const double* x, Matrix& D, G g)
{
    double total = 0;
    for (int i = 0; i < 4; i++)
        if (x[i] != kMissing) total += x[i];
    if (total <= 0) return 0;
    double q = 0;
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++) {
            const double d = i < j ? D[i][j] : D[j][i];
            if (x[i] == kMissing || x[j] == kMissing || d == kMissing) continue;
            q += x[i] / total * x[j] / total * g(d);
        }
    return q;
}

}  // namespace

TEST(Rao, TwoEqualOtusAtDistanceOne)
{
    const double x[2] = {1, 1};
    Matrix D{{0, 1}, {0, 0}};
    EXPECT_DOUBLE_EQ(RaoIndex(2, x, D.m, true, false), 0.5);
    EXPECT_DOUBLE_EQ(RaoIndex(2, x, D.m, true), 0.5);
    EXPECT_DOUBLE_EQ(RaoIndex_Simpson(2, x, D.m, true, true), 0.5);
    const int w[2] = {1, 1};
    EXPECT_DOUBLE_EQ(RaoIndex_Weight(2, x, D.m, true, w, false), 0.5);
    Matrix X{{1, 1}};
    double Q = -1;
    RaoIndex_Weight_Matrix(1, 2, X.m, D.m, &Q, true, false, w, false, true);
    EXPECT_DOUBLE_EQ(Q, 0.5);
    RaoIndex_Weight_Matrix(1, 2, X.m, D.m, &Q, true, false, w, false, true, false);
    EXPECT_DOUBLE_EQ(Q, 0.25);  // half the sum of squared dissimilarities
    EuclideanDiversityCoefficient(1, 2, X.m, D.m, &Q, true, w, false, true, false);
    EXPECT_DOUBLE_EQ(Q, 0.25);
}

TEST(Rao, VectorFormsAgainstTheDefinition)
{
    // Rao's Q = sum p_i p_j d_ij (the ade4 divc convention: Q = 2 divc(df, as.dist(sqrt(D)))).
    Matrix X = Communities();
    for (int c = 0; c < 4; c++) {
        Matrix D = Dissimilarities();
        const double rao = Quadratic(X[c], D, [](double d) { return d; });
        EXPECT_NEAR(RaoIndex(4, X[c], D.m, true, false), rao, 1e-15) << c;
        EXPECT_NEAR(RaoIndex_Simpson(4, X[c], D.m, true, false), rao, 1e-15) << c;
        EXPECT_NEAR(RaoIndex(4, X[c], D.m, true, true),
                    Quadratic(X[c], D, [](double d) { return std::sqrt(d); }), 1e-15) << c;
        // Similarities: 1 - s, or sqrt(1 - s) in the four-argument form.
        Matrix S = Dissimilarities();
        for (int i = 0; i < 4; i++)
            for (int j = i; j < 4; j++) S[i][j] = 1 - S[i][j];  // unit diagonal
        EXPECT_NEAR(RaoIndex(4, X[c], S.m, false, false), rao, 1e-15) << c;
        EXPECT_NEAR(RaoIndex(4, X[c], S.m, false),
                    Quadratic(X[c], D, [](double d) { return std::sqrt(d); }), 1e-15) << c;
    }
    // Community 2: shares (1/2, -, 1/4, 1/4): 2 (0.5 * 0.25 * 0.5 + 0.5 * 0.25 * 0.9 +
    // 0.25 * 0.25 * 0.3) = 0.3875.
    Matrix D = Dissimilarities();
    EXPECT_NEAR(RaoIndex(4, X[2], D.m, true, false), 0.3875, 1e-15);
    EXPECT_EQ(RaoIndex(4, X[3], D.m, true, false), 0.0);
    // The vector forms leave D symmetric.
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < i; j++) EXPECT_EQ(D[i][j], D[j][i]);

    const double three[3] = {1, 1, 2};
    EXPECT_DOUBLE_EQ(RaoIndex_Simpson(3, three, nullptr, true, false), 0.625);  // 1 - (1/16 + 1/16 + 1/4)
    const double none[3] = {0, kMissing, 0};
    EXPECT_EQ(RaoIndex_Simpson(3, none, nullptr, true, false), 0.0);
}

TEST(Rao, MatrixFormsAgainstTheDefinition)
{
    Matrix X = Communities();
    Matrix D = Dissimilarities();
    std::vector<double> Q(4), Qr(4, -1), Qe(4);
    RaoIndex_Weight_Matrix(4, 4, X.m, D.m, Q.data(), true, false, nullptr, false, true);
    RaoIndex_Weight_Matrix(4, 4, X.m, D.m, Qr.data(), true, false, nullptr, false, true, false);
    EuclideanDiversityCoefficient(4, 4, X.m, D.m, Qe.data(), true, nullptr, false, true, false);
    for (int c = 0; c < 4; c++) {
        EXPECT_NEAR(Q[c], Quadratic(X[c], D, [](double d) { return d; }), 1e-15) << c;
        // Half the sum of squared dissimilarities: ade4 divc(df, as.dist(D)).
        const double half = Quadratic(X[c], D, [](double d) { return d * d; }) / 2;
        EXPECT_NEAR(Qr[c], half, 1e-15) << c;
        EXPECT_NEAR(Qe[c], half, 1e-15) << c;
    }
    EXPECT_EQ(D[1][0], 77);  // read in the upper triangle only, not changed

    // Square-rooted dissimilarities: Rao with sqrt(d); raoForm false with sqrt(d)^2 = d.
    RaoIndex_Weight_Matrix(4, 4, X.m, D.m, Q.data(), true, true, nullptr, false, true);
    RaoIndex_Weight_Matrix(4, 4, X.m, D.m, Qr.data(), true, true, nullptr, false, true, false);
    EXPECT_NEAR(Q[0], Quadratic(X[0], D, [](double d) { return std::sqrt(d); }), 1e-15);
    EXPECT_NEAR(Qr[0], Quadratic(X[0], D, [](double d) { return d; }) / 2, 1e-15);

    // Without relativize the values are used as shares themselves.
    Matrix P{{0.1, 0.2, 0.3, 0.4}};
    double q;
    RaoIndex_Weight_Matrix(1, 4, P.m, D.m, &q, true, false, nullptr, false, false);
    EXPECT_NEAR(q, Quadratic(X[0], D, [](double d) { return d; }), 1e-15);
}

TEST(Rao, UnknownResemblanceIsMadeUpInTheMatrixFormsOnly)
{
    // d03 unknown. Community 2, shares (1/2, -, 1/4, 1/4): known pairs (0,2) and (2,3) give
    // 0.0625 + 0.01875 = 0.08125 over sumValid 0.1875, sumAll 0.3125 with (0,3):
    // matrix form 2 (0.08125 * 0.3125 / 0.1875) = 0.2708333..., vector form 2 (0.08125).
    Matrix X = Communities();
    Matrix D = Dissimilarities(kMissing);
    double q;
    RaoIndex_Weight_Matrix(1, 4, &X.m[2], D.m, &q, true, false, nullptr, false, true);
    EXPECT_NEAR(q, 2 * 0.08125 * 0.3125 / 0.1875, 1e-15);
    EXPECT_NEAR(RaoIndex(4, X[2], D.m, true, false), 0.1625, 1e-15);
}

TEST(Rao, PairWeightsAndPresence)
{
    Matrix X{{1, 2, 3, 4}};
    Matrix D = Dissimilarities();
    const int w[4] = {1, 0, 0, 0};
    double q;
    // Only pairs holding OTU 0: 2 (0.1 * 0.2 * 0.2 + 0.1 * 0.3 * 0.5 + 0.1 * 0.4 * 0.9) = 0.11.
    RaoIndex_Weight_Matrix(1, 4, X.m, D.m, &q, true, false, w, false, true);
    EXPECT_NEAR(q, 0.11, 1e-15);
    EXPECT_NEAR(RaoIndex_Weight(4, X[0], D.m, true, false, w, false), 0.11, 1e-15);
    RaoIndex_Weight_Matrix(1, 4, X.m, D.m, &q, true, false, w, true, true);
    EXPECT_EQ(q, 0.0);  // products w_j w_k are all 0
    EXPECT_EQ(RaoIndex_Weight(4, X[0], D.m, true, w, true), 0.0);
    const int w2[4] = {2, 1, 1, 1};
    EXPECT_NEAR(RaoIndex_Weight(4, X[0], D.m, true, false, w2, true),
                Quadratic(X[0], D, [](double d) { return d; }) + 2 * 0.1 * (0.2 * 0.2 + 0.3 * 0.5 + 0.4 * 0.9),
                1e-15);

    // Presence: (3, 0, 5, -999) becomes (1, 0, 1, 0): shares (1/2, 0, 1/2, 0); 1/4 * 0.5^2.
    Matrix Y{{3, 0, 5, kMissing}};
    EuclideanDiversityCoefficient(1, 4, Y.m, D.m, &q, true, nullptr, false, false, true);
    EXPECT_NEAR(q, 0.0625, 1e-15);
}

TEST(Rao, DiversityPartition)
{
    double a, b, g, aEq, bMult, gEq, bProp;
    Matrix same{{1, 1}, {2, 2}};
    DiversityPartition(2, 2, same.m, nullptr, &a, &b, &g, &aEq, &bMult, &gEq, &bProp);
    EXPECT_DOUBLE_EQ(a, 0.5);
    EXPECT_DOUBLE_EQ(b, 0.0);
    EXPECT_DOUBLE_EQ(bMult, 1.0);
    EXPECT_DOUBLE_EQ(bProp, 0.0);

    // Two disjoint communities: alpha 0, pooled (1/2, 1/2): gamma 1/2, equivalents 1 and 2.
    Matrix disjoint{{3, 0}, {0, 1}};
    DiversityPartition(2, 2, disjoint.m, nullptr, &a, &b, &g, &aEq, &bMult, &gEq, &bProp);
    EXPECT_DOUBLE_EQ(a, 0.0);
    EXPECT_DOUBLE_EQ(g, 0.5);
    EXPECT_DOUBLE_EQ(b, 0.5);
    EXPECT_DOUBLE_EQ(aEq, 1.0);
    EXPECT_DOUBLE_EQ(gEq, 2.0);
    EXPECT_DOUBLE_EQ(bMult, 2.0);
    EXPECT_DOUBLE_EQ(bProp, 0.5);
    // With similarities 0.5 between the two species: gamma = 2 (1/4)(1 - 0.5) = 0.25.
    Matrix S{{1, 0.5}, {0.5, 1}};
    DiversityPartition(2, 2, disjoint.m, S.m, &a, &b, &g, &aEq, &bMult, &gEq, &bProp);
    EXPECT_DOUBLE_EQ(g, 0.25);
    EXPECT_DOUBLE_EQ(a, 0.0);
}

TEST(Rao, LocalContributionsAndNearestNeighbours)
{
    // Points 0, 1, 3 on a line: squared deviations from the centroid 4/3 are 16/9, 1/9, 25/9.
    Matrix D{{0, 1, 3}, {1, 0, 2}, {3, 2, 0}};
    double lcbd[3];
    LCBD(3, D.m, lcbd, false);
    EXPECT_NEAR(lcbd[0], 16.0 / 42, 1e-15);
    EXPECT_NEAR(lcbd[1], 1.0 / 42, 1e-15);
    EXPECT_NEAR(lcbd[2], 25.0 / 42, 1e-15);
    Matrix D2{{0, 1, 9}, {1, 0, 4}, {9, 4, 0}};
    LCBD(3, D2.m, lcbd, true);
    EXPECT_NEAR(lcbd[2], 25.0 / 42, 1e-15);

    // Object 0 has two nearest neighbours (1 and 2, both at 1): the mean of D2 over both.
    Matrix N1{{0, 1, 1, 2}, {1, 0, 3, 3}, {1, 3, 0, 0.5}, {2, 3, 0.5, 0}};
    Matrix N2{{0, 10, 20, 30}, {10, 0, 40, 50}, {20, 40, 0, 60}, {30, 50, 60, 0}};
    double out[4];
    NNCRD(4, N1.m, N2.m, out);
    EXPECT_DOUBLE_EQ(out[0], 15);
    EXPECT_DOUBLE_EQ(out[1], 10);
    EXPECT_DOUBLE_EQ(out[2], 60);
    EXPECT_DOUBLE_EQ(out[3], 60);
    Matrix one{{0}};
    NNCRD(1, one.m, one.m, out);
    EXPECT_TRUE(std::isnan(out[0]));
}

TEST(RaoPresentPairs, EqualsTheMatrixFormOnThePermutedResemblance)
{
    // Sparse compositions (a negative value too, as after centring) and a similarity read
    // through an OTU order; every form of the pair term.
    const Matrix X{{0.2, 0, 0.5, 0, 0.3}, {0, 0, 0, 1, 0}, {0, 0, 0, 0, 0}, {0.4, -0.1, 0.3, 0.2, 0.2}};
    const Matrix S{{1, 0.8, 0.3, 0.5, 0.1}, {0.8, 1, 0.4, 0.2, 0.6}, {0.3, 0.4, 1, 0.7, 0.2},
                   {0.5, 0.2, 0.7, 1, 0.9}, {0.1, 0.6, 0.2, 0.9, 1}};
    const int order[5] = {3, 5, 1, 2, 4};
    Matrix P(5, 5);
    for (int j = 0; j < 5; j++)
        for (int k = 0; k < 5; k++) P[j][k] = S[order[j] - 1][order[k] - 1];
    int idx[5];
    for (bool isDissim : {false, true})
        for (bool sqrtD : {false, true})
            for (bool raoForm : {false, true}) {
                std::vector<double> expected(4), actual(4, -1);
                RaoIndex_Weight_Matrix(4, 5, X.m, P.m, expected.data(), isDissim, sqrtD, nullptr, false,
                                       false, raoForm);
                const RaoPairTerms terms(5, S.m, isDissim, sqrtD, raoForm);
                ASSERT_TRUE(terms.Complete());
                RaoIndexPresentPairs(terms, 4, X.m, order, actual.data(), idx);
                for (int c = 0; c < 4; c++)
                    EXPECT_NEAR(expected[size_t(c)], actual[size_t(c)], 1e-15) << isDissim << sqrtD << raoForm;
            }
    // A missing resemblance leaves the table incomplete: the caller takes the matrix form.
    Matrix M(S);
    M[0][3] = kMissing;
    EXPECT_FALSE(RaoPairTerms(5, M.m, false, false, true).Complete());
}
