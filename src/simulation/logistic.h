// The decreasing logistic curve behind every probability of the assembly model, and the
// random draws of its two parameters: the centre of antisymmetry, a position between the
// ends of the x range (0 = xmin, 1 = xmax), and the slope of the tangent there (negative).
// Each random value takes one gsl_rng_uniform of the program-wide generator.
#pragma once

// ymin + (ymax - ymin) / (1 + exp(-k (x - xmin - (xmax - xmin) centre))), k = 4 slope /
// (ymax - ymin). A value that is not a number prints "Logistic function returned a NaN
// value!" on standard output and ends the process with status 1.
double Logistic(double x, double xmin, double xmax, double ymin, double ymax, double slope, double centre);

// minimum + u (maximum - minimum); the bounds need not be ordered.
double RndLogisticCentre(double minimum, double maximum);

// A slope between minimum and maximum, each first pulled down to the steepest slope b that
// keeps the curve on [0, 1] above 0.999 at 0 and below 0.001 at 1 for this centre.
// A centre of 0 gives a slope that is not a number.
double RndLogisticSlopeAdjusted(double minimum, double maximum, double centre);

// A centre as RndLogisticCentre, then its slope as RndLogisticSlopeAdjusted; true.
bool RndLogisticPara(double minCentre, double maxCentre, double minSlope, double maxSlope, double* centre,
                     double* slope);
