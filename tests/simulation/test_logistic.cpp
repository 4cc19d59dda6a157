#include <gtest/gtest.h>
#include <gsl/gsl_rng.h>
#include <unistd.h>

#include <cmath>

#include "numeric/random_lists.h"
#include "simulation/logistic.h"

namespace {

// A copy of the program-wide generator in its present state: the draws the routines are
// about to make.
struct Upcoming {
    gsl_rng* g = gsl_rng_clone(r);
    ~Upcoming() { gsl_rng_free(g); }
    double Next() { return gsl_rng_uniform(g); }
};

} // namespace

// The curve passes through the middle of the y range at the centre, with the given tangent
// there (checked by a central difference), and falls as 1 / (1 + exp(4h)) past the centre.
TEST(Logistic, CentreMiddleValueAndTangent)
{
    EXPECT_DOUBLE_EQ(Logistic(0.5, 0, 1, 0, 1, -1, 0.5), 0.5);
    for (double h : {-0.4, -0.1, 0.05, 0.3, 2.0})
        EXPECT_NEAR(Logistic(0.5 + h, 0, 1, 0, 1, -1, 0.5), 1 / (1 + std::exp(4 * h)), 1e-15) << h;

    struct Case {
        double xmin, xmax, ymin, ymax, slope, centre;
    } cases[] = {{0, 1, 0, 1, -3, 0.2}, {2, 6, 1, 3, -0.7, 0.75}, {-1, 1, 0, 10, -25, 0.5}};
    for (const Case& c : cases) {
        const double x0 = c.xmin + (c.xmax - c.xmin) * c.centre;
        EXPECT_NEAR(Logistic(x0, c.xmin, c.xmax, c.ymin, c.ymax, c.slope, c.centre), (c.ymin + c.ymax) / 2, 1e-12);
        const double h = 1e-6;
        const double tangent = (Logistic(x0 + h, c.xmin, c.xmax, c.ymin, c.ymax, c.slope, c.centre) -
                                Logistic(x0 - h, c.xmin, c.xmax, c.ymin, c.ymax, c.slope, c.centre)) /
                               (2 * h);
        EXPECT_NEAR(tangent, c.slope, 1e-5 * std::fabs(c.slope)) << c.slope;
    }
}

TEST(LogisticDeathTest, NotANumberEndsTheRunWithStatusOne)
{
    // x = 0/0, as with co-located sites or age 0 over lifespan 0.
    EXPECT_EXIT(
        {
            dup2(2, 1);
            Logistic(std::nan(""), 0, 1, 0, 1, -1, 0.5);
        },
        testing::ExitedWithCode(1), "^Logistic function returned a NaN value!$");
}

// The steepest admissible slope for centre c is b = min(-ln999 / 4c, ln999 / 4(c - 1)); both
// bounds are pulled down to b, then one uniform draw places the slope between them.
TEST(RndLogisticSlopeAdjusted, BoundsArePulledDownToTheSteepestAdmissibleSlope)
{
    InitRndNumberGenerator(11);
    // Centre 0.5: b1 = -6.906754778648552 / 2 and b2 = -6.906754778648553 / 2; the constants
    // differ in their last digit, so b2 is the smaller and every slope equals it.
    ASSERT_LT(-6.906754778648553 / 2, -6.906754778648552 / 2);
    for (int i = 0; i < 5; i++) EXPECT_EQ(RndLogisticSlopeAdjusted(-1, -0.01, 0.5), -6.906754778648553 / 2);

    // Centre 1: b2 is +infinity, so b = b1 = -ln999 / 4.
    EXPECT_EQ(RndLogisticSlopeAdjusted(-1, -0.01, 1), -6.906754778648552 / 4);
    // Centre 0.25: b = b1 = -6.9068 (b2 = -2.3023 is less steep); min -8 stays, max becomes b.
    {
        Upcoming next;
        const double u = next.Next();
        EXPECT_DOUBLE_EQ(RndLogisticSlopeAdjusted(-8, -1, 0.25), -8 + u * (-6.906754778648552 - -8));
    }
    // Both bounds steeper than b: uniform in [min, max).
    for (int i = 0; i < 200; i++) {
        const double s = RndLogisticSlopeAdjusted(-20, -10, 0.5);
        EXPECT_GE(s, -20);
        EXPECT_LT(s, -10);
    }
    // Centre 0 makes b1 minus infinity: the slope is not a number.
    EXPECT_TRUE(std::isnan(RndLogisticSlopeAdjusted(-2, -1, 0)));
}

// Each value takes exactly one uniform draw, centre first.
TEST(RndLogisticPara, OneDrawPerValueCentreFirst)
{
    InitRndNumberGenerator(5);
    Upcoming next;
    const double u1 = next.Next(), u2 = next.Next(), u3 = next.Next();
    double centre = 0, slope = 0;
    EXPECT_TRUE(RndLogisticPara(0.8, 0.2, -30, -20, &centre, &slope));
    EXPECT_DOUBLE_EQ(centre, 0.8 + u1 * (0.2 - 0.8)); // unordered bounds
    EXPECT_DOUBLE_EQ(slope, -30 + u2 * 10);
    EXPECT_DOUBLE_EQ(RndLogisticCentre(0, 1), u3);
}
