// Partial correlations from correlation matrices, squared multiple correlations as
// communality estimates, and the expansion of categorical variables into 0/1 columns.
#pragma once

// First-order partial correlation of x and y given z; 0 when a controlling correlation
// (rxz or ryz) lies within 1e-9 of +1 or -1.
double PartialCorrelation(double rxy, double rxz, double ryz);
// Partial correlation of variables x and y of the correlation matrix R given the q variables
// listed in controls (0-based); +infinity when their correlation matrix is singular.
double PartialCorrelation_GeneralProc(int, const double* const* R, int x, int y, int q,
                                      const int* controls);
// Squared multiple correlation h of each of the p variables (rows of X, n observations) with
// the others: the variables with the fewest positive entries are dropped until the rest are
// not collinear; *kept = how many remain; dropped variables get -999. Returns true.
bool Communality(int p, int n, const double* const* X, double* h, int* kept);
// Expands each categorical variable (column) of X into one 0/1 column per state (states[i]
// receives its codes ascending, nStates[i] their count) and copies the others; *nCols = the
// columns of Y. Returns true.
bool Binarize(int nRows, int nVars, const bool* isCategorical, const double* const* X, double** Y,
              int* nCols, int** states, int* nStates);
