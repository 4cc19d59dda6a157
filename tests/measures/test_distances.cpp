#include "measures/distances.h"

#include "numeric/matrix_fixture.h"
#include "numeric/thread_count.h"
#include "numeric/arrays.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr double kMissing = -999;
constexpr double kSentinel = 12345.0;


// Points (0,0), (3,4), (6,8) and a fourth with its second variable missing.
Matrix Fixture()
{
    return Matrix{{0, 0}, {3, 4}, {6, 8}, {1, kMissing}};
}

} // namespace

TEST(EuclideanDistances, FullFormsAgainstHandValues)
{
    Matrix X = Fixture();
    Matrix D(4, 4, kSentinel);
    EucliDistMV(4, 2, X.m, D.m);
    // 3-4-5 triangles; the fourth point is compared on its first variable only.
    const double mv[4][4] = {{0, 5, 10, 1}, {5, 0, 5, 2}, {10, 5, 0, 5}, {1, 2, 5, 0}};
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++) EXPECT_DOUBLE_EQ(D[i][j], mv[i][j]) << i << "," << j;

    EucliDist(4, 2, X.m, D.m);
    // -999 taken as a number: sqrt(1^2 + 999^2) from the origin.
    EXPECT_DOUBLE_EQ(D[0][3], std::sqrt(1.0 + 999.0 * 999.0));
    EXPECT_DOUBLE_EQ(D[3][0], D[0][3]);
    EXPECT_DOUBLE_EQ(D[1][2], 5);
}

TEST(EuclideanDistances, UpperTriangleFormsLeaveLowerTriangle)
{
    Matrix X = Fixture();
    struct Case {
        const char* name;
        void (*run)(double**, double**);
        double d01, d03, d23;
    };
    const Case cases[] = {
        // Selection of the second variable only: the fourth point has nothing left.
        {"select second", [](double** x, double** d) { const int sel[2] = {0, 1}; EucliDistMVSelect(4, 2, x, d, sel); }, 4, 0, 0},
        {"select none", [](double** x, double** d) { const int sel[2] = {0, 0}; EucliDistMVSelect(4, 2, x, d, sel); }, 0, 0, 0},
        {"select both", [](double** x, double** d) { const int sel[2] = {1, 7}; EucliDistMVSelect(4, 2, x, d, sel); }, 5, 1, 5},
        {"one variable 2", [](double** x, double** d) { EucliDistMVSelectOne(4, 2, x, d, 2); }, 4, 0, 0},
        {"one variable 1", [](double** x, double** d) { EucliDistMVSelectOne(4, 2, x, d, 1); }, 3, 1, 5},
        {"squared", [](double** x, double** d) { EucliDistSq(4, 2, x, d); }, 25, 1 + 999.0 * 999.0, 25 + 1007.0 * 1007.0},
    };
    for (const Case& c : cases) {
        Matrix D(4, 4, kSentinel);
        c.run(X.m, D.m);
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(D[0][1], c.d01);
        EXPECT_DOUBLE_EQ(D[0][3], c.d03);
        EXPECT_DOUBLE_EQ(D[2][3], c.d23);
        for (int i = 0; i < 4; i++) {
            EXPECT_EQ(D[i][i], 0);
            for (int j = 0; j < i; j++) EXPECT_EQ(D[i][j], kSentinel);
        }
    }
}

TEST(EuclideanDistances, VectorForms)
{
    const double x[3] = {1, kMissing, 4};
    const double y[3] = {3, 5, 1};
    EXPECT_DOUBLE_EQ(EucliDistSq2VecMV(3, x, y), 4 + 9);
    EXPECT_DOUBLE_EQ(EucliDistSq2Vec(3, x, y), 4 + 1004.0 * 1004.0 + 9);
    const double allMissing[3] = {kMissing, kMissing, kMissing};
    EXPECT_EQ(EucliDistSq2VecMV(3, allMissing, y), 0);
}

TEST(EuclideanDistances, BitwiseSameResultWithOneAndEightThreads)
{
    // 203 rows: not a multiple of 8, so the thread blocks are unequal.
    const int n = 203, p = 11;
    Matrix X(n, p);
    unsigned state = 12345u;
    for (int i = 0; i < n; i++)
        for (int k = 0; k < p; k++) {
            state = state * 1103515245u + 12345u;
            const double v = ((state >> 8) % 100000) / 997.0 - 40.0;
            X[i][k] = (state % 23 == 0) ? kMissing : v;
        }
    std::vector<int> sel(p);
    for (int k = 0; k < p; k++) sel[k] = k % 3 != 1;

    const Threads restore;
    struct Form {
        const char* name;
        void (*run)(double**, double**, const int*);
    };
    const Form forms[] = {
        {"EucliDist", [](double** x, double** d, const int*) { EucliDist(n, p, x, d); }},
        {"EucliDistMV", [](double** x, double** d, const int*) { EucliDistMV(n, p, x, d); }},
        {"EucliDistMVSelect", [](double** x, double** d, const int* s) { EucliDistMVSelect(n, p, x, d, s); }},
    };
    for (const Form& f : forms) {
        Matrix serial(n, n, kSentinel), parallel(n, n, kSentinel);
        omp_set_num_threads(1);
        f.run(X.m, serial.m, sel.data());
        omp_set_num_threads(8);
        f.run(X.m, parallel.m, sel.data());
        for (int i = 0; i < n; i++)
            ASSERT_EQ(std::memcmp(serial[i], parallel[i], sizeof(double) * n), 0) << f.name << " row " << i;
        // And the values themselves against the definition, pair by pair.
        const bool all = std::string(f.name) == "EucliDist";
        const bool select = std::string(f.name) == "EucliDistMVSelect";
        for (int i = 0; i < n; i++)
            for (int j = i + 1; j < n; j++) {
                double sum = 0;
                for (int k = 0; k < p; k++) {
                    if (select && !sel[k]) continue;
                    if (!all && (X[i][k] == kMissing || X[j][k] == kMissing)) continue;
                    sum += (X[i][k] - X[j][k]) * (X[i][k] - X[j][k]);
                }
                ASSERT_NEAR(serial[i][j], std::sqrt(sum), 1e-12 * (1 + std::sqrt(sum))) << f.name << " " << i << "," << j;
            }
    }
}

TEST(ManhattanDistances, MatrixAndVectorForms)
{
    Matrix X{{1, 2, kMissing}, {4, 0, 3}, {1, 2, 5}};
    Matrix D(3, 3, kSentinel);
    AbsValFunctionMV(3, 3, X.m, D.m);
    EXPECT_DOUBLE_EQ(D[0][1], 3 + 2);
    EXPECT_DOUBLE_EQ(D[1][0], 3 + 2);
    EXPECT_DOUBLE_EQ(D[0][2], 0);
    EXPECT_DOUBLE_EQ(D[1][2], 3 + 2 + 2);
    EXPECT_DOUBLE_EQ(D[2][1], 7);

    Matrix U(3, 3, kSentinel);
    AbsValFunction(3, 3, X.m, U.m);
    EXPECT_DOUBLE_EQ(U[0][1], 3 + 2 + 1002);
    EXPECT_EQ(U[1][0], kSentinel);
    EXPECT_EQ(U[1][1], 0);

    const double v[4] = {2, kMissing, 7, -1};
    Matrix V(4, 4, kSentinel);
    AbsValFunctionMV(4, v, V.m);
    EXPECT_DOUBLE_EQ(V[0][2], 5);
    EXPECT_DOUBLE_EQ(V[0][3], 3);
    EXPECT_EQ(V[0][1], 0);
    EXPECT_EQ(V[1][3], 0);
    EXPECT_EQ(V[3][0], kSentinel);
}

TEST(BrayCurtis, DissimilaritiesShiftAndEmptyPairs)
{
    Matrix D(2, 2, kSentinel);
    Matrix a{{1, 2}, {3, 4}};
    BrayCurtisMV(2, 2, a.m, D.m);
    EXPECT_DOUBLE_EQ(D[0][1], 4.0 / 10.0);  // (2 + 2) / (1 + 3 + 2 + 4)
    EXPECT_EQ(D[1][0], kSentinel);

    // Smallest value -2: the data enter as x + 2, i.e. (0, 2) and (2, 4).
    Matrix shifted{{-2, 0}, {0, 2}};
    BrayCurtisMV(2, 2, shifted.m, D.m);
    EXPECT_DOUBLE_EQ(D[0][1], 4.0 / 8.0);

    // A missing variable is left out of both sums: only the first variable remains.
    Matrix missing{{1, kMissing}, {3, 4}};
    BrayCurtisMV(2, 2, missing.m, D.m);
    EXPECT_DOUBLE_EQ(D[0][1], 2.0 / 4.0);

    // Two empty rows in the same D: the earlier value must not survive.
    Matrix empty{{0, 0}, {0, 0}};
    BrayCurtisMV(2, 2, a.m, D.m);
    BrayCurtisMV(2, 2, empty.m, D.m);
    EXPECT_EQ(D[0][1], 0);
}

TEST(BrayCurtis, BalancedAndGradientComponentsAddUpToBrayCurtis)
{
    struct Case {
        std::vector<double> x, y;
        double balanced, gradient;
    };
    const Case cases[] = {
        {{2, 0}, {0, 2}, 1, 0},        // A = 0, B = C = 2
        {{4, 2}, {1, 1}, 0, 0.5},      // A = 2, B = 4, C = 0
        {{3, 1, 0}, {1, 2, 2}, 0.5, 1.0 / 18},  // A = 2, B = 2, C = 3: 2/4 and (2/4)(1/9)
    };
    for (const Case& c : cases) {
        const int p = static_cast<int>(c.x.size());
        Matrix X(2, p);
        for (int k = 0; k < p; k++) {
            X[0][k] = c.x[k];
            X[1][k] = c.y[k];
        }
        Matrix bal(2, 2), gra(2, 2), bc(2, 2);
        BrayCurtis_bal_gra_MV(2, p, X.m, bal.m, true);
        BrayCurtis_bal_gra_MV(2, p, X.m, gra.m, false);
        BrayCurtisMV(2, p, X.m, bc.m);
        EXPECT_DOUBLE_EQ(bal[0][1], c.balanced);
        EXPECT_NEAR(gra[0][1], c.gradient, 1e-15);
        EXPECT_NEAR(bal[0][1] + gra[0][1], bc[0][1], 1e-15);
    }
}

TEST(CYdIndex, HandValues)
{
    // python3: t(a,b) = ((a+b)*log10((a+b)/2) - a*log10(b) - b*log10(a))/(a+b)
    Matrix X{{1, 2}, {2, 4}};
    Matrix D(2, 2, kSentinel);
    CYD(2, 2, X.m, D.m);
    EXPECT_NEAR(D[0][1], 0.07574792716768752, 1e-15);  // (t(1,2) + t(2,4)) / 2
    EXPECT_EQ(D[1][0], kSentinel);
    EXPECT_EQ(D[0][0], 0);

    // The second variable is below 1 in both rows: it adds to S but not to N.
    Matrix Y{{1, 0.5}, {3, 0.25}};
    CYD(2, 2, Y.m, D.m);
    EXPECT_NEAR(D[0][1], 0.2574976091517531, 1e-15);  // (t(1,3) + t(0.5,0.25)) / 1
}

TEST(ChordDistances, CompleteAndMissingPaths)
{
    // Rows (1, 0) and (0, 1) are sqrt 2 apart; (3, 4) and (4, 3) scale to (0.6, 0.8) and
    // (0.8, 0.6): sqrt 0.08. A zero row stays the zero vector: 1 from unit rows, 0 from
    // another zero row.
    auto expectDistances = [](const Matrix& D) {
        EXPECT_DOUBLE_EQ(D[0][1], std::sqrt(2.0));
        EXPECT_NEAR(D[2][3], std::sqrt(0.08), 1e-15);
        EXPECT_DOUBLE_EQ(D[0][4], 1);
        EXPECT_EQ(D[4][5], 0);
    };
    Matrix complete{{1, 0}, {0, 1}, {3, 4}, {4, 3}, {0, 0}, {0, 0}};
    Matrix D(6, 6, kSentinel);
    ChordDistMV(6, 2, complete.m, D.m);
    expectDistances(D);
    EXPECT_DOUBLE_EQ(D[1][0], D[0][1]);  // complete data: full matrix

    // The same rows with a missing value elsewhere: pairwise over the shared positions, upper
    // triangle only.
    Matrix missing{{1, 0, kMissing}, {0, 1, 7}, {3, 4, kMissing}, {4, 3, 5}, {0, 0, 2}, {0, 0, kMissing}};
    Matrix M(6, 6, kSentinel);
    ChordDistMV(6, 3, missing.m, M.m);
    expectDistances(M);
    EXPECT_EQ(M[3][3], 0);
    EXPECT_EQ(M[1][0], kSentinel);

    const double x[3] = {3, 4, kMissing}, y[3] = {4, 3, 5};
    EXPECT_NEAR(ChordDistSq2VecMV(3, x, y), 0.08, 1e-15);
    const double u[2] = {3, 4}, v[2] = {0, 0};
    EXPECT_DOUBLE_EQ(ChordDistSq2Vec(2, u, v), 1);
}

TEST(MahalanobisDistances, AgainstInverseCovariance)
{
    // python3: S = covariance of the two variables (divisor n - 1), inverted in closed form;
    // d' S^-1 d for each difference vector.
    Matrix X{{1, 2}, {2, 1}, {4, 5}, {3, 7}};
    Matrix D(4, 4, kSentinel);
    Mahalanobis(4, 2, X.m, D.m);
    EXPECT_NEAR(D[0][2], 2.4468258053525442, 1e-12);
    EXPECT_NEAR(D[1][3], 2.4254089749261203, 1e-12);
    EXPECT_EQ(D[2][0], kSentinel);
    EXPECT_EQ(D[2][2], 0);

    // A missing value: covariances over the pairs, and the missing component counts 0.
    Matrix Xm{{1, 2}, {2, 1}, {4, 5}, {3, kMissing}};
    Mahalanobis(4, 2, Xm.m, D.m);
    EXPECT_NEAR(D[0][3], 12.48999599679682, 1e-10);
    EXPECT_NEAR(D[0][2], 7.348469228349542, 1e-10);
}

TEST(MahalanobisDistances, SingularCovarianceGivesMissingPairs)
{
    Matrix X{{1, 2}, {2, 4}, {3, 6}, {5, 10}};  // x2 = 2 x1
    Matrix D(4, 4, kSentinel);
    Mahalanobis(4, 2, X.m, D.m);
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(D[i][i], 0);
        for (int j = 0; j < 4; j++) EXPECT_EQ(D[i][j], j > i ? kMissing : (j < i ? kSentinel : 0));
    }
}

TEST(SpearmanCorrelation, RanksWithTies)
{
    const struct {
        std::vector<double> x, y;
        double rho;
    } cases[] = {
        {{1, 2, 3}, {3, 2, 1}, -1},
        {{1, 2, 3}, {10, 20, 30}, 1},
        // Mean ranks (1, 2.5, 2.5, 4) against (1, 2, 3, 4): 1 - 6 x 0.5 / 60.
        {{1, 2, 2, 3}, {1, 2, 3, 4}, 0.95},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(Spearman2Vec(static_cast<int>(c.x.size()), c.x.data(), c.y.data()), c.rho, 1e-15);
}
