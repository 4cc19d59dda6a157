/*
 * Evaluates a logistic curve between two y limits and draws random centres and slopes for it. The
 * centre is drawn first, because the steepest slope allowed depends on it.
 */
#include "simulation/logistic.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "numeric/random_lists.h"

double Logistic(double x, double xmin, double xmax, double ymin, double ymax, double slope, double centre)
{
    // The curve's derivative at the centre is k (ymax - ymin) / 4, so this k makes it equal to
    // slope: -2.5 on [0, 1] gives k = -10.
    const double k = 4 * slope / (ymax - ymin);
    const double y = ymin + (ymax - ymin) / (1 + std::exp(-k * (x - xmin - (xmax - xmin) * centre)));
    if (std::isnan(y)) {
        std::printf("Logistic function returned a NaN value!");
        std::fflush(stdout);
        std::exit(1);
    }
    return y;
}

double RndLogisticCentre(double minimum, double maximum)
{
    return minimum + gsl_rng_uniform(r) * (maximum - minimum);
}

double RndLogisticSlopeAdjusted(double minimum, double maximum, double centre)
{
    // The two constants are -ln 999 and ln 999 as stored, which differ in the last digit.
    const double b1 = -6.906754778648552 / (4 * centre);
    const double b2 = 6.906754778648553 / (4 * (centre - 1));
    // The steeper bound meets both end conditions: centre 0.2 gives b1 = -8.63 and b2 = -2.16, so
    // b = -8.63.
    const double b = b1 < b2 ? b1 : b2;
    const double upper = b < maximum ? b : maximum;
    const double lower = b < minimum ? b : minimum;
    return lower + gsl_rng_uniform(r) * (upper - lower);
}

bool RndLogisticPara(double minCentre, double maxCentre, double minSlope, double maxSlope, double* centre,
                     double* slope)
{
    *centre = RndLogisticCentre(minCentre, maxCentre);
    *slope = RndLogisticSlopeAdjusted(minSlope, maxSlope, *centre);
    return true;
}
