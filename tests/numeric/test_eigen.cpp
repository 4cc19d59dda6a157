#include "numeric/eigen.h"

#include <gsl/gsl_errno.h>
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "numeric/arrays.h"

namespace {

using Matrix = std::vector<std::vector<double>>;

// Row pointers into a Matrix, for the rowMatrix interfaces.
struct Rows {
    std::vector<double*> p;
    explicit Rows(Matrix& m)
    {
        for (auto& row : m) p.push_back(row.data());
    }
    double** get() { return p.data(); }
};

Matrix randomSymmetric(int n, unsigned seed)
{
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    Matrix a(n, std::vector<double>(n));
    for (int i = 0; i < n; i++)
        for (int j = 0; j <= i; j++) a[i][j] = a[j][i] = u(gen);
    return a;
}

Matrix diagonal(const std::vector<double>& d)
{
    Matrix a(d.size(), std::vector<double>(d.size(), 0.0));
    for (size_t i = 0; i < d.size(); i++) a[i][i] = d[i];
    return a;
}

// An eigen routine with the common interface: V is n x n (row i = eigenvector i), lambda n.
using Solver = std::function<bool(int, Matrix&, Matrix&, std::vector<double>&)>;

struct NamedSolver {
    const char* name;
    Solver solve;
    double tol;  // accuracy relative to the largest |eigenvalue|
};

std::vector<NamedSolver> solvers()
{
    return {
        {"GSL", [](int n, Matrix& A, Matrix& V, std::vector<double>& l) {
             Rows a(A), v(V);
             return EigenHouseholderQL_GSL_D(n, a.get(), v.get(), l.data());
         },
         1e-12},
        {"Jacobi", [](int n, Matrix& A, Matrix& V, std::vector<double>& l) {
             Rows a(A), v(V);
             return Eigen(n, a.get(), v.get(), l.data());
         },
         1e-7},  // sweeps stop at off-diagonal elements of 1e-8 of their initial size
        {"HouseholderQL", [](int n, Matrix& A, Matrix& V, std::vector<double>& l) {
             // This route needs (n+1) x (n+1) and n+1 entries; copy the n x n results out.
             Matrix big(n + 1, std::vector<double>(n + 1, 0.0));
             std::vector<double> lambda(n + 1, 0.0);
             Rows a(A), b(big);
             const bool ok = EigenHouseholderQL(n, a.get(), b.get(), lambda.data());
             for (int i = 0; i < n; i++) {
                 l[i] = lambda[i];
                 for (int j = 0; j < n; j++) V[i][j] = big[i][j];
             }
             return ok;
         },
         5e-6},  // the QL convergence test works in single precision
    };
}

// A v = lambda v for every row v of V, rows of unit length and orthogonal, lambda descending;
// tol is relative to the largest |eigenvalue|.
void expectEigenpairs(const Matrix& A, const Matrix& V, const std::vector<double>& lambda, double relTol)
{
    const int n = static_cast<int>(A.size());
    double scale = 1;
    for (double l : lambda) scale = std::max(scale, std::fabs(l));
    const double tol = relTol * scale;
    for (int i = 0; i < n; i++) {
        for (int k = 0; k < n; k++) {
            double av = 0;
            for (int j = 0; j < n; j++) av += A[k][j] * V[i][j];
            EXPECT_NEAR(av, lambda[i] * V[i][k], tol) << "eigenpair " << i << ", component " << k;
        }
        for (int m = i; m < n; m++) {
            double dot = 0;
            for (int j = 0; j < n; j++) dot += V[i][j] * V[m][j];
            EXPECT_NEAR(dot, i == m ? 1.0 : 0.0, tol) << "rows " << i << ", " << m;
        }
        if (i > 0) {
            EXPECT_GE(lambda[i - 1], lambda[i]);
        }
    }
}

class EigenFixture : public testing::Test {
protected:
    void SetUp() override { previous_ = gsl_set_error_handler_off(); }
    void TearDown() override { gsl_set_error_handler(previous_); }

private:
    gsl_error_handler_t* previous_ = nullptr;
};

}  // namespace

using EigenSolvers = EigenFixture;

TEST_F(EigenSolvers, TwoByTwo)
{
    const double h = std::sqrt(0.5);
    for (const auto& s : solvers()) {
        SCOPED_TRACE(s.name);
        Matrix A = {{2, 1}, {1, 2}}, V(2, std::vector<double>(2));
        std::vector<double> l(2);
        EXPECT_TRUE(s.solve(2, A, V, l));
        EXPECT_NEAR(l[0], 3, 1e-12);
        EXPECT_NEAR(l[1], 1, 1e-12);
        EXPECT_NEAR(std::fabs(V[0][0]), h, 1e-12);
        EXPECT_NEAR(V[0][1], V[0][0], 1e-12);   // (0.7071, 0.7071) up to sign
        EXPECT_NEAR(std::fabs(V[1][0]), h, 1e-12);
        EXPECT_NEAR(V[1][1], -V[1][0], 1e-12);  // (0.7071, -0.7071) up to sign
    }
}

TEST_F(EigenSolvers, RandomSymmetricMatricesSatisfyAvEqualsLambdaV)
{
    for (const auto& s : solvers())
        for (int n : {1, 3, 8, 40}) {
            SCOPED_TRACE(testing::Message() << s.name << ", n = " << n);
            Matrix A = randomSymmetric(n, 1000 + n), original = A;
            Matrix V(n, std::vector<double>(n, 0.0));
            std::vector<double> l(n, 0.0);
            s.solve(n, A, V, l);
            EXPECT_EQ(A, original);
            expectEigenpairs(A, V, l, s.tol);
            double trace = 0, sum = 0;
            for (int i = 0; i < n; i++) {
                trace += A[i][i];
                sum += l[i];
            }
            EXPECT_NEAR(sum, trace, s.tol * n * (1 + std::fabs(trace)));
        }
}

TEST_F(EigenSolvers, ClearlyNegativeEigenvaluesReturnFalseButFillResults)
{
    // Squared distances of three objects that break the triangle inequality (d23 = 3 > 1 + 1),
    // Gower-centred: -1/2 J D2 J with J = I - 11'/3.
    const double D2[3][3] = {{0, 1, 1}, {1, 0, 9}, {1, 9, 0}};
    Matrix gower(3, std::vector<double>(3));
    {
        double rowMean[3] = {0, 0, 0}, grand = 0;
        for (int i = 0; i < 3; i++)
            for (int j = 0; j < 3; j++) {
                rowMean[i] += D2[i][j] / 3;
                grand += D2[i][j] / 9;
            }
        for (int i = 0; i < 3; i++)
            for (int j = 0; j < 3; j++) gower[i][j] = -0.5 * (D2[i][j] - rowMean[i] - rowMean[j] + grand);
    }
    // A rank-one positive semi-definite matrix: its zero eigenvalues come out as rounding noise.
    const double x[4] = {0.3, -1.7, 2.2, 0.9};
    Matrix rankOne(4, std::vector<double>(4));
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++) rankOne[i][j] = x[i] * x[j];

    struct Case {
        const char* what;
        Matrix A;
        bool ok;
    };
    const std::vector<Case> cases = {
        {"non-Euclidean distances", gower, false},
        {"rounding noise only", rankOne, true},
        {"zeros", diagonal({0, 0, 0}), true},
        {"zero sum with a negative eigenvalue", diagonal({1, -1}), false},
        {"-0.5 / 999.5 is above -0.001", diagonal({1000, -0.5}), true},
        {"-0.5 / 99.5 is below -0.001", diagonal({100, -0.5}), false},
    };
    for (const auto& s : solvers())
        for (const auto& tc : cases) {
            SCOPED_TRACE(testing::Message() << s.name << ": " << tc.what);
            Matrix A = tc.A;
            const int n = static_cast<int>(A.size());
            Matrix V(n, std::vector<double>(n, 0.0));
            std::vector<double> l(n, 0.0);
            EXPECT_EQ(s.solve(n, A, V, l), tc.ok);
            expectEigenpairs(A, V, l, s.tol);
        }
}

TEST_F(EigenSolvers, JacobiLeavesADiagonalMatrixUnrotated)
{
    // No rotation: exact unit vectors; equal eigenvalues keep their order (5 of row 1 before 5 of row 2).
    Matrix A = diagonal({2, 5, 5, 7}), V(4, std::vector<double>(4, -1.0));
    std::vector<double> l(4);
    Rows a(A), v(V);
    EXPECT_TRUE(Eigen(4, a.get(), v.get(), l.data()));
    EXPECT_EQ(l, (std::vector<double>{7, 5, 5, 2}));
    const int from[4] = {3, 1, 2, 0};
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++) EXPECT_EQ(V[i][j], j == from[i] ? 1.0 : 0.0) << i << "," << j;
}

TEST(EigenStatistics, ValuesWorkedByHand)
{
    const double l4[4] = {4, 2, 1, 0.5};
    const double equal[3] = {2, 2, 2};
    const double withZero[3] = {3, 1, 0};
    const double none[3] = {0, -1, -2};
    const double rank[4] = {5, 3, 1e-9, -1};
    struct Case {
        const char* what;
        double got, want, tol;
    };
    const Case cases[] = {
        {"BrokenStick(1, 4) = (1 + 1/2 + 1/3 + 1/4) / 4", BrokenStick(1, 4), 25.0 / 48.0, 1e-15},
        {"BrokenStick(4, 4) = 1/16", BrokenStick(4, 4), 0.0625, 1e-15},
        // (20 - 19/6) * (3 ln(3.5/3) - ln 2 - ln 1 - ln 0.5), real division in (2p + 11)/6
        {"Bartlett_u", Bartlett_u(0, 2, l4, 20, 4), 7.784609331276546, 1e-12},
        // chi-square upper tail with 5 df: erfc(sqrt(x/2)) + sqrt(2x/pi) exp(-x/2) (1 + x/3)
        {"Bartlett_uProb", Bartlett_uProb(0, 2, l4, 20, 4), 0.168512555190977, 1e-12},
        {"Bartlett_u of equal eigenvalues", Bartlett_u(0, 1, equal, 30, 3), 0.0, 1e-12},
        // q = 2 over (1, 0): the 0 enters as ln(1e-10) and as 0 + 1e-10;
        // (10 - 17/6) * (2 ln((1 + 1e-10)/2) - ln(1e-10))
        {"Bartlett_u with a zero eigenvalue", Bartlett_u(0, 2, withZero, 10, 3), 155.08348874464738, 1e-9},
        {"RVDIM(4, 2) = 2 / sqrt(4 + 1 + 0.25)", RVDIM(4, 2, l4), 2 / std::sqrt(5.25), 1e-15},
        {"RVDIM(p, p) = 1", RVDIM(4, 4, l4), 1.0, 1e-15},
        {"PseudoF_eig(4, 1) = 4 / 3.5", PseudoF_eig(4, 1, l4), 4 / 3.5, 1e-15},
        {"PseudoF_eig(p, p - 1) = 1 / 0.5", PseudoF_eig(4, 3, l4), 2.0, 1e-15},
        // shares of 8: 62.5 %, 37.5 %, 1.25e-8 % (not above 1e-5 %), negative
        {"EigenRank", EigenRank(4, rank), 2.0, 0},
        {"EigenRank without positive eigenvalues", EigenRank(3, none), 0.0, 0},
    };
    for (const auto& tc : cases) EXPECT_NEAR(tc.got, tc.want, tc.tol) << tc.what;
}

TEST_F(EigenSolvers, NegativePartOfTheSpectrum)
{
    // diag(100, -0.5, -2): sum 97.5; both negative ratios are below -0.001: (0.5 + 2) / 97.5.
    Matrix A = diagonal({100, -0.5, -2}), B = diagonal({1000, -0.5});
    Rows a(A), b(B);
    EXPECT_NEAR(EigenHouseholderQL_NegEigen(3, a.get()), 2.5 / 97.5, 1e-12);
    EXPECT_EQ(EigenHouseholderQL_NegEigen(2, b.get()), 0.0);
}

using SingularValues = EigenFixture;

TEST_F(SingularValues, DecompositionRebuildsTheMatrix)
{
    const int m = 6, n = 4;
    std::mt19937 gen(5);
    std::uniform_real_distribution<double> u(-2.0, 2.0);
    Matrix A(m, std::vector<double>(n)), U(m, std::vector<double>(n)), V(n, std::vector<double>(n));
    for (auto& row : A)
        for (double& x : row) x = u(gen);
    const Matrix original = A;
    std::vector<double> s(n);
    Rows a(A), uu(U), v(V);
    ASSERT_TRUE(SingValueDecomp(m, n, a.get(), uu.get(), s.data(), v.get()));
    EXPECT_EQ(A, original);
    for (int j = 1; j < n; j++) EXPECT_GE(s[j - 1], s[j]);
    // A = U diag(s) V' with the right singular vectors as the COLUMNS of V.
    for (int i = 0; i < m; i++)
        for (int j = 0; j < n; j++) {
            double x = 0;
            for (int k = 0; k < n; k++) x += U[i][k] * s[k] * V[j][k];
            EXPECT_NEAR(x, A[i][j], 1e-12) << i << "," << j;
        }
    for (int k = 0; k < n; k++)
        for (int l = 0; l < n; l++) {
            double uu2 = 0, vv = 0;
            for (int i = 0; i < m; i++) uu2 += U[i][k] * U[i][l];
            for (int j = 0; j < n; j++) vv += V[j][k] * V[j][l];
            EXPECT_NEAR(uu2, k == l, 1e-12);
            EXPECT_NEAR(vv, k == l, 1e-12);
        }
}

TEST_F(SingularValues, FewerRowsThanColumnsFailsAndWritesNothing)
{
    Matrix A = {{1, 2, 3}, {4, 5, 6}}, U(2, std::vector<double>(3, 7.0)), V(3, std::vector<double>(3, 7.0));
    std::vector<double> s(3, 7.0);
    Rows a(A), u(U), v(V);
    EXPECT_FALSE(SingValueDecomp(2, 3, a.get(), u.get(), s.data(), v.get()));
    EXPECT_EQ(U, Matrix(2, std::vector<double>(3, 7.0)));
    EXPECT_EQ(V, Matrix(3, std::vector<double>(3, 7.0)));
    EXPECT_EQ(s, std::vector<double>(3, 7.0));
}

using CorrespondenceAnalysis = EigenFixture;

TEST_F(CorrespondenceAnalysis, InertiaAndReciprocalAveraging)
{
    // 3 x 4 table of counts; r <= c, so one axis is the removed trivial solution.
    Matrix X = {{10, 2, 3, 0}, {4, 8, 1, 6}, {1, 3, 9, 5}};
    const int r = 3, c = 4;
    std::vector<double> lambda(r + 1), chi(r);
    Matrix rows(r, std::vector<double>(r)), cols(r, std::vector<double>(c));
    Rows x(X), rs(rows), cs(cols);
    AOC(r, c, x.get(), lambda.data(), chi.data(), rs.get(), cs.get());

    double rt[3] = {0, 0, 0}, ct[4] = {0, 0, 0, 0}, N = 0;
    for (int i = 0; i < r; i++)
        for (int j = 0; j < c; j++) {
            rt[i] += X[i][j];
            ct[j] += X[i][j];
            N += X[i][j];
        }
    // Pearson's chi-square from observed and expected counts.
    double pearson = 0;
    for (int i = 0; i < r; i++)
        for (int j = 0; j < c; j++) {
            const double e = rt[i] * ct[j] / N;
            pearson += (X[i][j] - e) * (X[i][j] - e) / e;
        }
    // The eigenanalysis runs through the QL kernels, accurate to about 1e-7 relative.
    EXPECT_NEAR(chi[0] + chi[1] + chi[2], pearson, 1e-6 * pearson);
    EXPECT_GT(lambda[0], lambda[1]);
    EXPECT_GT(lambda[1], 1e-6);
    EXPECT_NEAR(lambda[2], 0.0, 1e-6 * lambda[0]);  // the trivial solution
    for (int a = 0; a < r; a++) EXPECT_DOUBLE_EQ(chi[a], lambda[a] * N);

    for (int a = 0; a < 2; a++) {
        SCOPED_TRACE(testing::Message() << "axis " << a + 1);
        // Row scores are centred and standardized with the row weights...
        double mean = 0, square = 0;
        for (int i = 0; i < r; i++) {
            mean += rt[i] * rows[a][i] / N;
            square += rt[i] * rows[a][i] * rows[a][i] / N;
        }
        EXPECT_NEAR(mean, 0.0, 1e-6);
        EXPECT_NEAR(square, 1.0, 1e-6);
        // ...and row scores are the column-score averages of each row divided by sqrt(lambda).
        for (int i = 0; i < r; i++) {
            double avg = 0;
            for (int j = 0; j < c; j++) avg += cols[a][j] * X[i][j] / rt[i];
            EXPECT_NEAR(avg / std::sqrt(lambda[a]), rows[a][i], 1e-6) << "row " << i;
        }
    }
    for (int j = 0; j < c; j++) EXPECT_EQ(cols[2][j], 0.0);  // no column scores on the trivial axis
}
