#include "measures/deviations.h"

#include "numeric/matrix_fixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr double kMissing = -999;

}  // namespace

TEST(Deviations, SquaredAndAbsoluteResiduals)
{
    // y = (1, 2, 6) on x = (1, 2, 3): slope 2.5, intercept -2, fitted (0.5, 3, 5.5)
    // (residuals(lm(y ~ x))). The second response is fitted exactly: zeros.
    Matrix Y{{1, 3}, {2, 5}, {6, 7}}, X{{1}, {2}, {3}};
    Matrix Out(3, 2, 9);
    EXPECT_TRUE(SqDevPredicted(3, 2, 1, Y.m, X.m, Out.m));
    const double sq[3] = {0.25, 1, 0.25}, ab[3] = {0.5, 1, 0.5};
    for (int i = 0; i < 3; i++) {
        EXPECT_NEAR(Out[i][0], sq[i], 1e-12);
        EXPECT_NEAR(Out[i][1], 0, 1e-12);
    }
    AbsDevPredicted(3, 2, 1, Y.m, X.m, Out.m);
    for (int i = 0; i < 3; i++) EXPECT_NEAR(Out[i][0], ab[i], 1e-12);

    // Two predictors fitting y = 1 + 2 x1 - x2 exactly.
    Matrix Y2{{1 + 2 * 1 - 4}, {1 + 2 * 2 - 1}, {1 + 2 * 5 - 3}, {1 + 2 * 0 - 7}};
    Matrix X2{{1, 4}, {2, 1}, {5, 3}, {0, 7}};
    Matrix O2(4, 1, 9);
    SqDevPredicted(4, 1, 2, Y2.m, X2.m, O2.m);
    for (int i = 0; i < 4; i++) EXPECT_NEAR(O2[i][0], 0, 1e-12);
}

TEST(Deviations, SelectedResponses)
{
    // sel 1 fits, 0 writes zeros, any other value leaves the column as it was.
    Matrix Y{{1, 1, 1}, {2, 5, 2}, {6, 2, 6}}, X{{1}, {2}, {3}};
    Matrix Out(3, 3, 9);
    const int sel[3] = {1, 0, 2};
    AbsDevPredictedSelect(3, 3, 1, Y.m, X.m, Out.m, sel);
    const double ab[3] = {0.5, 1, 0.5};
    for (int i = 0; i < 3; i++) {
        EXPECT_NEAR(Out[i][0], ab[i], 1e-12);
        EXPECT_EQ(Out[i][1], 0.0);
        EXPECT_EQ(Out[i][2], 9.0);
    }
    AbsDevPredictedSelect(3, 3, 1, Y.m, X.m, Out.m, nullptr);
    for (int i = 0; i < 3; i++) EXPECT_NEAR(Out[i][2], ab[i], 1e-12);
}

TEST(Deviations, MissingRowsAreFittedWithoutAndMarked)
{
    // A missing response or predictor leaves its row out of that response's fit: both cases
    // give the fit of (1, 2, 6) on (1, 2, 3) and -999 at the fourth row.
    struct Case {
        double y4, x4;
    };
    for (const Case c : {Case{kMissing, 4}, Case{5, kMissing}}) {
        Matrix Y{{1}, {2}, {6}, {c.y4}}, X{{1}, {2}, {3}, {c.x4}};
        Matrix Out(4, 1, 9);
        SqDevPredicted(4, 1, 1, Y.m, X.m, Out.m);
        const double expected[4] = {0.25, 1, 0.25, kMissing};
        for (int i = 0; i < 4; i++) EXPECT_NEAR(Out[i][0], expected[i], 1e-12) << c.y4 << " " << i;
        AbsDevPredicted(4, 1, 1, Y.m, X.m, Out.m);
        EXPECT_NEAR(Out[1][0], 1, 1e-12);
        EXPECT_EQ(Out[3][0], kMissing);
    }
    // Responses with different missing rows are fitted apart. The complete second response
    // (2, 4, 6, 9) on x = (1, 2, 3, 4): slope 11.5/5 = 2.3, intercept -0.5, fitted
    // (1.8, 4.1, 6.4, 8.7), squared residuals (0.04, 0.01, 0.16, 0.09).
    Matrix Y{{1, 2}, {2, 4}, {6, 6}, {kMissing, 9}}, X{{1}, {2}, {3}, {4}};
    Matrix Out(4, 2);
    SqDevPredicted(4, 2, 1, Y.m, X.m, Out.m);
    const double first[4] = {0.25, 1, 0.25, kMissing}, second[4] = {0.04, 0.01, 0.16, 0.09};
    for (int i = 0; i < 4; i++) {
        EXPECT_NEAR(Out[i][0], first[i], 1e-12) << i;
        EXPECT_NEAR(Out[i][1], second[i], 1e-12) << i;
    }
}
