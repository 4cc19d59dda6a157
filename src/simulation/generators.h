// Random data matrices with a prescribed structure: columns with a given correlation matrix
// (through its Cholesky factor), sites with spatially autocorrelated values, rows and columns
// correlated at once, variables whose correlation matrix has given eigenvalues. The caller
// allocates every output. Draws come from the program-wide generator, row by row.
//
// Value types: 1 uniform in [-0.5, 0.5), 2 Gaussian (sd 1), 5 lognormal (zeta 0, sigma 1),
// 7 exponential (mean 1), 8 the cube of an exponential. A correlation matrix that is not
// positive definite prints "\ncholdc failed" on standard output and ends the process with
// status 1. Every routine returns 1.
#pragma once

// out [n][p]: independent rows whose columns have correlation C [p][p] (other types: Gaussian).
int CorrToData_New(int n, int p, const double* const* C, double** out, int type);

// out [N][F] for N sites at coords [N][2]: a spatial part per factor with grain[f] > 0
// (a Gaussian row over the sites correlated by exp(-(1 - grain) distance)) plus a part
// correlated across factors by C [F][F].
int CorrToData_SpatialAutocorrRows(int N, int F, const double* const* C, const double* const* coords,
                                   const double* grain, double** out, int type);

// The two spatial generators keep the Cholesky factor of each grain's site correlations
// for the last site coordinates they were given; this releases them (at the end of an
// experiment).
void ReleaseSpatialFactors();

// The spatial part alone, drawn with the caller's type; factors with grain <= 0 get
// independent draws (types 1, 2, 5; other types leave their cells as they are).
int Data_SpatialAutocorrRows(int N, int F, const double* const* coords, const double* grain, double** out,
                             int type);

// out [rows][cols] with rows correlated by rowCorr [rows][rows] and columns by colCorr.
int CorrToData_BothRowsColumns(int rows, int cols, const double* const* colCorr, const double* const* rowCorr,
                               double** out, int type);

// count objects of p variables whose correlation matrix has the eigenvalues eigen [p]
// (descending): out [n][p] the first n objects, outAll [count][p] all (when not null),
// eigenOut [p] and corrOut [p][p] what was achieved. The fourth argument is not used.
// After two raises of the bias threshold, stops 1000 rounds later with a report.
int EigenToData_D(int count, int n, int p, int spare, const double* eigen, double** out, double* eigenOut,
                  int type, double** outAll, double** corrOut);
// As EigenToData_D, with vectorsOut [p][p] the achieved eigenvectors and Gaussian noise of
// standard deviation sigma added to out (none when sigma <= 0).
int EigenToData_D_Noise(int count, int n, int p, int spare, const double* eigen, double** out,
                        double* eigenOut, double** vectorsOut, int type, double** outAll, double** corrOut,
                        double sigma);

// out [n][p] whose sample correlation matrix equals C (n well above p).
int CorrToData(int n, int p, const double* const* C, double** out, int type);
