#include "measures/resemblance.h"

#include "numeric/matrix_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

namespace {

constexpr double kSentinel = 12345.0;
const double ln2 = std::log(2.0);

enum Fixture { kQuantitative, kPresence, kCategories, kPlane };

// The fixtures the codes are run on, objects in rows:
//  quantitative: (1, 2, 4), (4, 6, 5), (2, 2, 3);
//  presence-absence: (1, 1, 0, 0), (1, 0, 1, 0), (1, 1, 1, 0);
//  categorical variables: (0, 0, 1, 1), (0, 0, 1, 1), (0, 1, 0, 1);
//  the corners of the unit square (for Mahalanobis: covariance I/3).
Matrix Make(Fixture f)
{
    switch (f) {
    case kQuantitative: return Matrix{{1, 2, 4}, {4, 6, 5}, {2, 2, 3}};
    case kPresence: return Matrix{{1, 1, 0, 0}, {1, 0, 1, 0}, {1, 1, 1, 0}};
    case kCategories: return Matrix{{0, 0, 1, 1}, {0, 0, 1, 1}, {0, 1, 0, 1}};
    default: return Matrix{{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    }
}

}  // namespace

TEST(Resemblance, EveryMeasureCodeThroughTheDispatcher)
{
    // Each row: the code, its fixture, a pair (i, j) and the value worked out for it.
    // Quantitative pair (0, 1): cross product 4 + 12 + 20; |3| + |4| + |1|; sqrt(9 + 16 + 1);
    // correlation, covariance, chord distance, mutual information and 1 - |r| by python with
    // plain loops; Bray-Curtis 8/22 (nothing negative to shift). Presence pairs (0, 1):
    // a = b = c = d = 1; (0, 2): a = 2, b = 0, c = 1, d = 1.
    const int types[3] = {3, 3, 3};
    struct Case {
        int code;
        Fixture fixture;
        int i, j;
        double expected;
    };
    const Case cases[] = {
        {1, kQuantitative, 0, 1, 36},
        {2, kQuantitative, 0, 1, 8},
        {3, kQuantitative, 0, 1, std::sqrt(26.0)},
        {4, kQuantitative, 0, 1, 0.5774624499452905},
        // Ranges 3, 4, 2: (0 + 0 + 0.5) / 3.
        {5, kQuantitative, 0, 1, 1.0 / 6},
        {6, kCategories, 0, 1, 8 * ln2},
        {7, kCategories, 0, 1, ln2},
        {8, kCategories, 0, 1, 0},  // coherence exactly 1
        {8, kCategories, 0, 2, 1},  // independence: coherence 0
        {9, kCategories, 0, 1, 1},
        {10, kCategories, 0, 1, 4},
        {10, kCategories, 0, 2, 0},
        {11, kPresence, 0, 1, 1.0 / 3},
        {11, kPresence, 0, 2, 2.0 / 3},
        {12, kPresence, 0, 2, 3.0 / 4},
        {13, kPresence, 0, 1, 1.0 / 4},
        {14, kPresence, 0, 2, 2 / std::sqrt(6.0)},
        {15, kPresence, 0, 2, 4.0 / 5},
        {16, kPresence, 0, 2, 1.0 / 3},  // (2 - 0)^2 / (2 * 2 * 3 * 1)
        {17, kQuantitative, 0, 1, 0.3273268353539886},
        {18, kQuantitative, 0, 1, 0.4576974626462574},
        // k = 2 on pair (0, 2): 0.5, 1 and 0.5 over three variables.
        {19, kQuantitative, 0, 2, double(float(2.0 / 3))},
        {20, kQuantitative, 0, 1, 8.0 / 22},
        {21, kQuantitative, 0, 1, 0.6726731646460113},
        {22, kQuantitative, 0, 1, 0.5},
        {23, kPresence, 0, 2, 1.0 / 3},
        {24, kPresence, 0, 1, 2.0 / 3},
        {25, kPresence, 0, 2, 1.0 / 3},
        {26, kPresence, 0, 2, 1.0 / 5},
        {27, kPresence, 0, 1, 1.0 / 2},
        {28, kPresence, 0, 2, 1.0 / 5},
        // Pair (0, 2): shared 6, unshared 1 and 1: balanced 1/7; pair (0, 1): 1 * 8/22.
        {29, kQuantitative, 0, 2, 1.0 / 7},
        {30, kQuantitative, 0, 1, 8.0 / 22},
        {31, kPlane, 0, 3, std::sqrt(6.0)},
    };
    std::set<int> reached;
    for (const Case& c : cases) {
        Matrix X = Make(c.fixture);
        Matrix R(X.rows, X.rows, kSentinel);
        EXPECT_EQ(ResemblanceLib(X.rows, X.cols, X.m, R.m, 1, c.code, c.code == 5 ? types : nullptr,
                                 1.0, 2.0, 0, false),
                  1);
        EXPECT_NEAR(R[c.i][c.j], c.expected, 1e-12) << "code " << c.code;
        for (int i = 0; i < X.rows; i++)
            for (int j = 0; j < X.rows; j++) {
                if (i == j) continue;
                if (std::isnan(R[i][j]))
                    EXPECT_TRUE(std::isnan(R[j][i])) << "code " << c.code;
                else
                    EXPECT_EQ(R[i][j], R[j][i]) << "code " << c.code << " " << i << "," << j;
            }
        reached.insert(c.code);
    }
    for (int code = 1; code <= 31; code++) EXPECT_TRUE(reached.count(code)) << "code " << code;
}

TEST(Resemblance, GowerWithoutTypesTreatsEveryVariableAsQuantitative)
{
    // Without a type vector the result is the one of explicit quantitative types, also on 0/1 data.
    // Quantitative pair (0, 1): ranges 3, 4, 2 give (0 + 0 + 0.5) / 3; (0, 2): (2/3 + 1 + 0.5) / 3.
    const int quantitative[4] = {3, 3, 3, 3};
    for (Fixture f : {kQuantitative, kPresence}) {
        Matrix X = Make(f), Xtyped = Make(f);
        Matrix R(X.rows, X.rows, kSentinel), Rtyped(X.rows, X.rows, kSentinel);
        ResemblanceLib(X.rows, X.cols, X.m, R.m, 1, 5, nullptr, 0, 0, 0, false);
        ResemblanceLib(X.rows, X.cols, Xtyped.m, Rtyped.m, 1, 5, quantitative, 0, 0, 0, false);
        for (int i = 0; i < X.rows; i++)
            for (int j = 0; j < X.rows; j++) EXPECT_EQ(R[i][j], Rtyped[i][j]) << f << " " << i << "," << j;
        if (f == kQuantitative) {
            EXPECT_NEAR(R[0][1], 1.0 / 6, 1e-12);
            EXPECT_NEAR(R[0][2], (2.0 / 3 + 1 + 0.5) / 3, 1e-12);
        }
    }
}

TEST(Resemblance, CodesThatComputeNothingStillMirror)
{
    // Code 0 (the translation of options 1, 2 and 4) and unknown codes leave the caller's
    // diagonal and upper triangle and copy the upper triangle into the lower one.
    for (int code : {0, 32, -1}) {
        Matrix X = Make(kQuantitative);
        Matrix R{{5, 1, 2}, {8, 6, 3}, {9, 9, 7}};
        ResemblanceLib(3, 3, X.m, R.m, 1, code, nullptr, 0, 0, 0, false);
        const double expected[3][3] = {{5, 1, 2}, {1, 6, 3}, {2, 3, 7}};
        for (int i = 0; i < 3; i++)
            for (int j = 0; j < 3; j++) EXPECT_EQ(R[i][j], expected[i][j]) << code;
    }
    // Code 21 writes no diagonal.
    Matrix X = Make(kQuantitative);
    Matrix R(3, 3, kSentinel);
    ResemblanceLib(3, 3, X.m, R.m, 1, 21, nullptr, 0, 0, 0, false);
    EXPECT_EQ(R[1][1], kSentinel);
    EXPECT_NEAR(R[0][2], 1 - 0.9449111825230679, 1e-12);
}

TEST(Resemblance, ColumnsAndPostProcessing)
{
    // Orientation 2 compares columns. With Gower and an ordinal variable (a row here), the
    // caller's X comes back with that variable's values replaced by their ranks.
    Matrix X{{10, 20, 20, 40}, {1, 0, 1, 1}};
    const int types[2] = {4, 1};
    Matrix S(4, 4);
    ResemblanceLib(2, 4, X.m, S.m, 2, 5, types, 0, 0, 0, false);
    const double ranks[4] = {1, 2.5, 2.5, 4};
    for (int j = 0; j < 4; j++) EXPECT_EQ(X[0][j], ranks[j]);
    EXPECT_EQ(X[1][1], 0);
    // Objects 0 and 2: ordinal 1 - 1.5/3 = 0.5, binary shared presence 1: 0.75.
    EXPECT_DOUBLE_EQ(S[0][2], 0.75);
    EXPECT_DOUBLE_EQ(S[2][0], 0.75);

    // Post code 1 squares distances in both triangles; 2 takes square roots, so a negative
    // covariance becomes NaN; other post codes do nothing.
    Matrix Q = Make(kQuantitative);
    Matrix D(3, 3);
    ResemblanceLib(3, 3, Q.m, D.m, 1, 3, 1, nullptr, 0, 0, 0, false);
    EXPECT_DOUBLE_EQ(D[0][1], 26);
    EXPECT_DOUBLE_EQ(D[1][0], 26);
    ResemblanceLib(3, 3, Q.m, D.m, 1, 3, 7, nullptr, 0, 0, 0, false);
    EXPECT_DOUBLE_EQ(D[0][1], std::sqrt(26.0));
    Matrix N{{1, 2, 3}, {3, 2, 1}};
    Matrix C(2, 2);
    ResemblanceLib(2, 3, N.m, C.m, 1, 22, 2, nullptr, 0, 0, 0, false);
    EXPECT_TRUE(std::isnan(C[0][1]));
    EXPECT_TRUE(std::isnan(C[1][0]));
    EXPECT_DOUBLE_EQ(C[0][0], 1.0);  // sqrt of the variance 1

    // Columns of the quantitative fixture as objects: Euclidean distance of columns
    // (1, 4, 2) and (2, 6, 2), sqrt(1 + 4 + 0).
    ResemblanceLib(3, 3, Q.m, D.m, 2, 3, nullptr, 0, 0, 0, false);
    EXPECT_DOUBLE_EQ(D[0][1], std::sqrt(5.0));
    EXPECT_EQ(Q[1][0], 4);  // X itself is given back as it was
}

TEST(Resemblance, TripletsCopyEveryOrder)
{
    // x, y and z = x xor y: each pair independent, the triplet fully dependent: ln 2.
    Matrix X{{0, 0, 1, 1}, {0, 1, 0, 1}, {0, 1, 1, 0}};
    double*** R3 = newArray3D<double>(3, 3, 3);
    EXPECT_EQ(ResemblanceLibTriplets(3, 4, X.m, R3, 1, 7, nullptr, 1.0, false), 1);
    EXPECT_NEAR(R3[0][1][2], ln2, 1e-15);
    for (double v : {R3[0][2][1], R3[1][0][2], R3[1][2][0], R3[2][0][1], R3[2][1][0]}) EXPECT_EQ(v, R3[0][1][2]);
    // Other measures compute nothing, but the copying still runs.
    double*** Z = newArray3D<double>(3, 3, 3);
    Z[0][1][2] = 4;
    ResemblanceLibTriplets(3, 4, X.m, Z, 1, 3, nullptr, 1.0, false);
    EXPECT_EQ(Z[2][1][0], 4);
    EXPECT_EQ(Z[0][0][0], 0);
    free3D(R3, 3, 3);
    free3D(Z, 3, 3);
}

TEST(Resemblance, TranslationOfTheResemblanceOption)
{
    // Options 1, 2 and 4 have no measure (0, which callers refuse); 7 and 9 are computed as
    // the Euclidean distance and the absolute value function; anything else is 1.
    const int expected[][2] = {{1, 0}, {2, 0}, {3, 1}, {4, 0}, {5, 17}, {6, 3}, {7, 3},
                               {8, 2}, {9, 2}, {10, 18}, {11, 1}, {0, 1}, {-5, 1}};
    for (const auto& e : expected) EXPECT_EQ(TranslateReseOpt_KELBOR_PANDOR(e[0]), e[1]) << e[0];
}
