// Gower similarity for variables of mixed types, the Legendre-Chodorowski similarity and
// the presence-absence coefficients with the turnover and nestedness components of Jaccard
// and Sorensen dissimilarity.
//
// Variable types: 1 binary (asymmetric: any value other than 0 is a presence), 2 nominal,
// 3 quantitative, 4 ordinal. -999 marks a missing value.
#pragma once

// Gower similarity between the rows of X (n x p) into S (both triangles, diagonal 1).
// Types 1 to 3 (any other type is ignored); range NULL: ranges computed from X;
// weight NULL: every weight 1. A pair with nothing to compare gets 0.
void GowerMV(int n, int p, const int* types, double** X, double** S, const double* range,
             const double* weight);

// As GowerMV, with ordinal variables (type 4, replaced in X by their ranks, which the
// caller keeps) and the double-zero option: countDoubleZeros not 0 makes two zeros of a
// binary variable a match. The ranges are always computed from X; range is not read.
void GowerMVOpt(int n, int p, const int* types, double** X, double** S, const double* range,
                const double* weight, int countDoubleZeros);

// Weighted one-variable Gower similarity of every pair (diagonal included) of the n values
// of x into S, rounded to single precision; -999 where the pair is not comparable or the
// weight is 0. An ordinal x is replaced by its ranks. Returns the value of the last pair.
double GowerMVPartial_dAbsences(int n, int type, double* x, double** S, double range,
                                double weight, int countDoubleAbsence);

// Legendre-Chodorowski similarity with parameter k between the rows of X into S (both
// triangles, diagonal 1); weight NULL: every weight 1. A pair with nothing to compare gets 0.
void LegendreChodorowski(int n, int p, double** X, double** S, const double* weight, double k);

// Sets S's diagonal to 1 and its lower triangle to 0.
void Cleanup(int n, double** S);

// The four presence-absence counts of x and y: a (1,1), b (1,0), c (0,1), d (0,0); values
// other than exactly 0 and 1 are counted nowhere.
void JointFreq(int p, const double* x, const double* y, int* a, int* b, int* c, int* d);

// Presence-absence coefficients between the rows of X (n x p). Each fills the diagonal and
// the upper triangle (j > i) of D and leaves the lower triangle untouched.
void Jaccard(int n, int p, double** X, double** D);
void JaccardDissimilarity(int n, int p, double** X, double** D);
void JaccardTurnover(int n, int p, double** X, double** D);
void JaccardNestedness(int n, int p, double** X, double** D);
void Sorensen(int n, int p, double** X, double** D);
void SorensenDissimilarity(int n, int p, double** X, double** D);
void SorensenTurnover(int n, int p, double** X, double** D);    // Simpson dissimilarity
void SorensenNestedness(int n, int p, double** X, double** D);
void SokalMichener(int n, int p, double** X, double** D);       // a/(a+b+c+d)
void Ochiai(int n, int p, double** X, double** D);
void MeanSquareContingency(int n, int p, double** X, double** D);  // phi squared
// Share of equal values (any values) among the variables where neither value is -999.
void SimpleMatching(int n, int p, double** X, double** D);

// Multiple-site Sorensen dissimilarity. groups NULL: all rows form one group and the value
// is returned (out not written). Otherwise out receives one value per distinct label in
// ascending label order and the routine returns 0.
double BetaSOR(int n, int p, double** X, const int* groups, double* out);
