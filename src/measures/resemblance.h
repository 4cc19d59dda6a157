// The resemblance dispatcher: one entry point that turns a data matrix into a square,
// symmetric resemblance matrix by a numeric measure code (1 to 31), and the translation of the
// program's resemblance option into a measure code.
//
// Measure codes: 1 cross products, 2 absolute value function (Manhattan), 3 Euclidean
// distance, 4 mutual information divergence, 5 Gower similarity, 6 minimum discrimination
// information statistic, 7 mutual entropy, 8 coherence complement sqrt(1 - c^2), 9 coherence
// coefficient, 10 chi-square, 11 Jaccard, 12 simple matching, 13 a/(a+b+c+d), 14 Ochiai,
// 15 Sorensen, 16 phi squared, 17 correlation, 18 chord distance, 19 Legendre-Chodorowski,
// 20 Bray-Curtis, 21 eigenvalue dissimilarity, 22 covariance, 23 Jaccard dissimilarity,
// 24 Jaccard turnover, 25 Jaccard nestedness, 26 Sorensen dissimilarity, 27 Sorensen turnover
// (Simpson), 28 Sorensen nestedness, 29 Bray-Curtis balanced variation, 30 Bray-Curtis
// abundance gradient, 31 Mahalanobis distance. Code 0 and codes outside 1-31 compute nothing.
#pragma once

// Resemblance between the rows of X (nRows x nCols), or its columns when orientation is 2,
// into R (n x n, n the number of compared objects). post: 1 squares, 2 square-roots the
// diagonal and upper triangle; then R is always mirrored from its upper triangle.
// traitTypes: variable types for code 5 (NULL: every variable quantitative; not read by the
// other codes); p1: order of codes 7 to 9;
// p2: parameter k of code 19; gowerOpt: double-zero option of code 5; printTables: codes 6 to
// 10 write their contingency tables to "Tables.txt". Code 5 leaves ordinal variables of X
// replaced by their ranks. Returns 1.
int ResemblanceLib(int nRows, int nCols, double** X, double** R, int orientation, int measure,
                   int post, const int* traitTypes, double p1, double p2, int gowerOpt,
                   bool printTables);
// The same with no post-processing.
int ResemblanceLib(int nRows, int nCols, double** X, double** R, int orientation, int measure,
                   const int* traitTypes, double p1, double p2, int gowerOpt, bool printTables);
// Three-way resemblance into R3 (n x n x n): only measure 7 (mutual entropy of order p of
// triplets of variables) is defined; R3[i][j][k] for i <= j <= k is copied to the other orders
// of the three indices. traitTypes is not used. Returns 1.
int ResemblanceLibTriplets(int nRows, int nCols, double** X, double*** R3, int orientation,
                           int measure, const int* traitTypes, double p, bool printTables);
// Measure code of the program's resemblance option rese_opt (1 to 10): options 1, 2 and 4
// give 0 (nothing computed; callers must refuse it), 3 cross products (1), 5 correlation
// (17), 6 and 7 Euclidean distance (3), 8 and 9 absolute value function (2), 10 chord
// distance (18); any other value 1.
int TranslateReseOpt_KELBOR_PANDOR(int option);
