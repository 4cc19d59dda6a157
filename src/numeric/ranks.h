// Rank transformations of vectors, matrix rows and the upper triangle of a resemblance
// matrix, orderings of a vector, and a percentile of the values of a matrix.
// Ranks are 1 for the smallest value; tied values (exactly equal doubles) all get the mean
// of the ranks they span. Orderings are 1-based positions: entry i is the position of the
// i-th smallest element. Only RankVectorAdjMV and MatrixPercentile treat -999 as missing.
#pragma once

// Adjusted ranks of x. Returns 1.
int RankVectorAdj(int n, const double* x, double* ranks);
// RankVectorAdj of every row of A into R. Returns 1.
int RankRowsAdj(int rows, int cols, const double* const* A, double** R);
// Adjusted ranks 1 … k among the k entries that are not -999; -999 entries get -999.
int RankVectorAdjMV(int n, const double* x, double* ranks);
// Adjusted ranks by counting, without sorting (O(n²)). Returns 1.
int RankVectorDAdj(int n, const double* x, double* ranks);
// RankVectorDAdj of every row of A into R. Returns 1.
int RankRowsDAdj(int rows, int cols, const double* const* A, double** R);
// Adjusted ranks of the n(n − 1)/2 entries above the diagonal of D, taken together, written
// to the same places of R; the diagonal and the lower triangle of R are not written.
int RankReseAdj(int n, const double* const* D, double** R);
// The ordering of x (positions in ascending order of value), as numbers. Returns 1.
int RankVector(int n, const double* x, double* out);
// The ordering of x by absolute value, as numbers. Returns 1.
int RankVectorAbs(int n, const double* x, double* out);
// The ordering of v. Returns 1.
int IndexVector(int n, const int* v, int* order);
// The smallest value of A whose adjusted rank among the values that are not -999, divided by
// the number of those values, exceeds fraction; 3.4028234663852886e38 when none does.
double MatrixPercentile(int rows, int cols, const double* const* A, double fraction);
