#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "measures/transformations.h"
#include "numeric/rows_matrix.h"

namespace {

constexpr double M = -999;
using Matrix = RowsMatrix;

void ExpectNear(const Rows& got, const Rows& want, const char* name, double tol = 1e-12)
{
    ASSERT_EQ(got.size(), want.size()) << name;
    for (size_t i = 0; i < got.size(); ++i)
        for (size_t j = 0; j < got[i].size(); ++j) {
            if (want[i][j] == M)
                EXPECT_EQ(got[i][j], M) << name << " [" << i << "][" << j << "]";
            else
                EXPECT_NEAR(got[i][j], want[i][j], tol) << name << " [" << i << "][" << j << "]";
        }
}

// Columns (1, 2, 3) and (0, 4, -999); rows (1, 0), (2, 4), (3, -999).
const Rows base = {{1, 0}, {2, 4}, {3, M}};
const double r2 = std::sqrt(2.0), r6 = std::sqrt(6.0), r14 = std::sqrt(14.0);

struct CodeCase {
    const char* name;
    int code;
    Rows expected;
    double tol;
};

TEST(DataTransformations, ScalarCodesOnEveryKnownValue)
{
    struct ScalarCase {
        int code;
        std::vector<double> expected;
    };
    const std::vector<ScalarCase> cases = {
        {1, {-1, 0, 1, M, 1}},
        {2, {1, 0, 3, M, 0.5}},
        {3, {-1, 0, 1, M, std::log10(1.25)}},
        {4, {-1, 0, 9, M, 0.25}},  // no such code: unchanged
    };
    for (const auto& c : cases) {
        Matrix X({{-1, 0, 9, M, 0.25}});
        EXPECT_EQ(DataTransformationsLib(1, 5, X.get(), c.code, 0, 0, 0, 0, 0, false, false), 1);
        ExpectNear(X.rows(), {c.expected}, "scalar");
    }
}

TEST(DataTransformations, ColumnCodesWorkedByHand)
{
    const std::vector<CodeCase> cases = {
        {"1 unit sum", 1, {{1 / 6.0, 0}, {2 / 6.0, 1}, {3 / 6.0, M}}, 1e-12},
        // Column form divides by a single-precision root of n - 1.
        {"2 covariance centring", 2, {{-1 / r2, -2}, {0, 2}, {1 / r2, M}}, 1e-6},
        {"3 centred", 3, {{-1, -2}, {0, 2}, {1, M}}, 1e-12},
        {"4 unit length", 4, {{1 / r14, 0}, {2 / r14, 1}, {3 / r14, M}}, 1e-12},
        {"5 centred, unit length", 5, {{-1 / r2, -1 / r2}, {0, 1 / r2}, {1 / r2, M}}, 1e-12},
        {"6 only in the _D form", 6, base, 0},
        {"7 range from the minimum", 7, {{0, 0}, {0.5, 1}, {1, M}}, 1e-12},
        // k = 2: width 1 on (1, 2, 3): 2 on the boundary stays in class 1.
        {"8 classes", 8, {{1, 1}, {1, 2}, {2, M}}, 0},
        {"9 ranks", 9, {{1, 1}, {2, 2}, {3, M}}, 0},
        {"10 Hellinger", 10, {{std::sqrt(1 / 6.0), 0}, {std::sqrt(2 / 6.0), 1}, {std::sqrt(0.5), M}}, 1e-12},
        {"11 is a row code only", 11, base, 0},
        {"12 needs groups", 12, base, 0},
    };
    for (const auto& c : cases) {
        Matrix X(base);
        DataTransformationsLib(3, 2, X.get(), 0, c.code, 0, 2, 0, 0, false, false);
        ExpectNear(X.rows(), c.expected, c.name, c.tol);
    }
}

TEST(DataTransformations, RowCodesWorkedByHand)
{
    // Chi-square deviations: row totals 1, 6, 3, column totals 6, 4, total 10;
    // (x T - r c) / (sqrt(r c) T).
    const Rows chi = {{4 / (10 * r6), -0.2}, {-16 / 60.0, 16 / (10 * std::sqrt(24.0))},
                      {12 / (10 * std::sqrt(18.0)), M}};
    const std::vector<CodeCase> cases = {
        {"1 unit sum", 1, {{1, 0}, {1 / 3.0, 2 / 3.0}, {1, M}}, 1e-12},
        // A row with one value has no spread: 0, not 0/0.
        {"2 covariance centring", 2, {{0.5, -0.5}, {-1, 1}, {0, M}}, 1e-12},
        {"3 centred", 3, {{0.5, -0.5}, {-1, 1}, {0, M}}, 1e-12},
        {"4 unit length", 4, {{1, 0}, {2 / std::sqrt(20.0), 4 / std::sqrt(20.0)}, {1, M}}, 1e-12},
        {"5 centred, unit length", 5, {{1 / r2, -1 / r2}, {-1 / r2, 1 / r2}, {0, M}}, 1e-12},
        {"6 chi-square deviations", 6, chi, 1e-12},
        // x / (max - min), the minimum not subtracted; a range of 0 divides by 1.
        {"7 range without the minimum", 7, {{1, 0}, {1, 2}, {3, M}}, 1e-12},
        {"8 classes", 8, {{2, 1}, {1, 2}, {1, M}}, 0},
        {"9 ranks", 9, {{2, 1}, {1, 2}, {1, M}}, 0},
        {"10 Hellinger", 10, {{1, 0}, {std::sqrt(1 / 3.0), std::sqrt(2 / 3.0)}, {1, M}}, 1e-12},
        {"12 is a column code only", 12, base, 0},
    };
    for (const auto& c : cases) {
        Matrix X(base);
        DataTransformationsLib(3, 2, X.get(), 0, 0, c.code, 0, 2, 0, false, false);
        ExpectNear(X.rows(), c.expected, c.name, c.tol);
    }
}

TEST(DataTransformations, StagesRunScalarThenColumnsThenRows)
{
    // Presence, then presence shares per row.
    Matrix A({{2, 0, 3}, {0, 5, 5}});
    DataTransformationsLib(2, 3, A.get(), 1, 0, 1, 0, 0, 0, false, false);
    ExpectNear(A.rows(), {{0.5, 0, 0.5}, {0, 0.5, 0.5}}, "presence shares");

    // Column unit sums first: (.5, .75) and (.5, .25), then rows: (.4, .6), (2/3, 1/3).
    // The other order would give (1/3, .6), (2/3, .4).
    Matrix B({{1, 3}, {1, 1}});
    DataTransformationsLib(2, 2, B.get(), 0, 1, 1, 0, 0, 0, false, false);
    ExpectNear(B.rows(), {{0.4, 0.6}, {2 / 3.0, 1 / 3.0}}, "column then row");

    // An unknown column code followed by row code 1 applies only the row unit sums.
    Matrix C({{1, 3}, {1, 1}});
    DataTransformationsLib(2, 2, C.get(), 0, 99, 1, 0, 0, 0, false, false);
    ExpectNear(C.rows(), {{0.25, 0.75}, {0.5, 0.5}}, "unknown column code");
}

TEST(DataTransformations, GroupMeansFormDeviatesFromEachGroupsMean)
{
    // Groups (1, 1, 2): column 1 means 1.5 and 3; column 2 mean 2 over (0, 4), -999 kept.
    const int groups[] = {1, 1, 2};
    Matrix X(base);
    DataTransformationsLib(3, 2, X.get(), 0, 12, 0, 0, 0, 0, false, false, groups);
    ExpectNear(X.rows(), {{-0.5, -2}, {0.5, 2}, {0, M}}, "group deviations");
}

TEST(DataTransformations, BealsRowCodeSmoothsTheSamplingUnitsInPlace)
{
    // Units (1, 1) and (1, 0); presence co-occurrences R[0][1] = 1/2, R[1][0] = 1.
    // Without the focal species: unit 1: 0.5 * 1 / (1 - 0.5) = 1 and 0.5 * 0.5 / 0.5 = 0.5;
    // unit 2: its only species gets 0, the other 1 * 0.5 / 1 = 0.5.
    Matrix X({{1, 1}, {1, 0}});
    DataTransformationsLib(2, 2, X.get(), 0, 0, 11, 0, 0, 0, false, false);
    ExpectNear(X.rows(), {{1, 0.5}, {0, 0.5}}, "Beals");

    // The _D form offers neither Beals smoothing nor group deviations, but column code 6.
    Matrix D({{1, 1}, {1, 0}});
    DataTransformationsLib_D(2, 2, D.get(), 0, 0, 11, 0, 0);
    ExpectNear(D.rows(), {{1, 1}, {1, 0}}, "no Beals in _D");
    Matrix E(base);
    DataTransformationsLib_D(3, 2, E.get(), 0, 6, 0, 0, 0);
    ExpectNear(E.rows(), {{4 / (10 * r6), -0.2}, {-16 / 60.0, 16 / (10 * std::sqrt(24.0))},
                          {12 / (10 * std::sqrt(18.0)), M}},
               "column code 6 in _D");
}

}  // namespace
