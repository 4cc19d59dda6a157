// Effect sizes and the asymmetry-based P-value of an observed statistic against its null
// (or bootstrap) distribution.
#pragma once

// (obs - mean) / sample standard deviation of n values given by their sum and sum of
// squares; unguarded (n = 1 or a zero variance give inf or nan).
double SES(double obs, double sumSq, double sum, int n);
// (obs - median) / (q84 - median) when obs >= median, else (obs - median) / (median - q16);
// unguarded.
double SES_median(double obs, double median, double q16, double q84);
// Asymmetry-based P-value of obs among values[0 .. count-1] (median their median): tail 1
// counts the values >= obs, -1 those <= obs (ties within one single-precision step), both
// with the observed one included, over count + 1; tail 0 takes the side of the median and
// doubles, capped at 1. Any other tail ends the run with status 1.
double Pvalue(int count, const double* values, double obs, double median, int tail);
