// Renyi and Shannon entropies of frequency vectors and two- and three-way tables, mutual
// entropy and coherence, information divergence, florula diversity, valence and invalence,
// and contingency tables between categorical variables with the association measures built
// on them. The order alpha selects the Shannon (logarithmic) forms when it equals 1 exactly;
// logarithms are natural. -999 marks a missing value or cell in the routines named MV.
#pragma once

#include <cstdio>

// Renyi entropy of order alpha of the proportions x / sum(x) (Shannon when alpha is 1).
double EntropyVector(int n, const double* x, double alpha);
// As EntropyVector; with alpha 1 also code[i] = -ln p_i for every positive p_i.
double EntropyVectorCodeLength(int n, const double* x, double alpha, double* code);

// For alpha = alphaStart + i * alphaStep while alpha <= alphaEnd (alphaStep > 0): the
// entropies of the joint proportions of T and of its column and row margins, one entry per
// alpha of each output.
void EntropyMV(int nR, int nC, double** T, double* Hjoint, double* Hcols, double* Hrows,
               double alphaStart, double alphaEnd, double alphaStep);
// EntropyMV, then per alpha the mutual entropy I, a = 1 - I/Hjoint and the coherence
// coh = sqrt(1 - a^2); I < 0 or Hjoint = 0 give I = 0, a = 1, coh = 0.
void Entropy_MV(int nR, int nC, double** T, double* Hjoint, double* Hcols, double* Hrows,
                double* I, double* a, double* coh, double alphaStart, double alphaEnd,
                double alphaStep);
// Coherence coefficient of T for the order alpha, rounded to single precision.
double CoheCoefMV(int nR, int nC, double** T, double alpha);
// Entropy of the row margins of T (not rounded).
double EntropyRows(int nR, int nC, double** T, double alpha);
// Entropy of the column margins of T, rounded to single precision.
double EntropyCols(int nR, int nC, double** T, double alpha);
// Divergence of the joint proportions of T from the product of its margins.
double MutualEntropyMV(int nR, int nC, double** T, double alpha);
// Divergence of the three-way proportions from the model without three-way interaction.
double MutualEntropy3D_MV(int s1, int s2, int s3, double*** T3, double alpha);
// Divergence of the three-way proportions from the product of the one-way margins.
double ThreeWayInteraction_MV(int s1, int s2, int s3, double*** T3, double alpha);
// 0.5 * sum |x_i/sum(x) - y_i/sum(y)| (squared differences when squared); 0 when either
// total is not positive.
double SumAbsDeviations(int n, const double* x, const double* y, bool squared);

// Information divergence between the rows of X into the diagonal and upper triangle of D.
void IDivergenceMV(int n, int p, double** X, double** D);
// IDivergenceMV less the divergence of the two row totals (measure code 4).
void MutualInformationMV(int n, int p, double** X, double** D);
// Divergence between rows j and j + lag into D[j][j + lag]; no missing-value handling.
void IDivergenceNeighbours(int n, int p, double** X, double** D, int lag);

// 1 when the n values of x and y are all equal, else 0.
int CompareVector(int n, const double* x, const double* y);
// Communities (columns of the nSp x nComm matrix X) with identical species lists form a
// florula; freq[c] = size of the florula whose first community is c, 0 for its other
// members; *nFlorulas = number of florulas. Returns 1.
int FlorulaFrequencies(int nSp, int nComm, double** X, int* nFlorulas, double* freq);
double FlorulaDiversity(int nSp, int nComm, double** X, double alpha);
// Entropies of the species' presence counts (local) and of the communities' species counts
// (floristic, divided by nComm) and of their complements (invalence). Returns 1, or 0 with a
// message and no output written when a species is absent everywhere or a community empty.
int ValenceInvalence(int nSp, int nComm, double** X, double* localValence,
                     double* floristicValence, double* localInvalence,
                     double* floristicInvalence, double alpha);
// The matching output of ValenceInvalence; -999 when it rejects the data.
double LocalValence(int nSp, int nComm, double** X, double alpha);
double FloristicValence(int nSp, int nComm, double** X, double alpha);
double LocalInvalence(int nSp, int nComm, double** X, double alpha);
double FloristicInvalence(int nSp, int nComm, double** X, double alpha);
// Sum over species of the entropy of (presences, absences); 0 with a message when a species
// is absent everywhere.
double LocalDistinctiveness(int nSp, int nComm, double** X, double alpha);

// Distinct values of x (as int, -999 included) in order of first appearance into states,
// their counts into freq; returns and stores the number of states.
int ContingencyVector(int n, const double* x, int* freq, int* nStates, int* states);
// Contingency table of x (rows) and y (columns): the states of each variable are its values
// other than -999 taken as int, in order of first appearance; nStates[0], nStates[1] get
// their numbers. T must have room for them (at most n each). Written to f when f is given.
void ContingencyMV(int n, const double* x, const double* y, double** T, int* nStates, FILE* f);
// The same for three variables into T3 (nStates gets three counts).
void Contingency3D_MV(int n, const double* x, const double* y, const double* z, double*** T3,
                      int* nStates, FILE* f);
// Chi-square statistic of T; cells with an expected value of 0 are left out.
double QuiSquareFromContingencyMV(int nR, int nC, double** T);

// Measures between the categorical variables in the rows of X (nVar x nObs) into the
// diagonal and upper triangle of D; printTables 1 writes the tables to "Tables.txt".
void MDISMV(int nVar, int nObs, double** X, double** D, char printTables);  // G statistic
void MutualEntropyPairwiseMV(int nVar, int nObs, double** X, double** D, double alpha,
                             char printTables);
void CoheCoefPairwiseMV(int nVar, int nObs, double** X, double** D, double alpha,
                        char printTables);
void QuiSquareMV(int nVar, int nObs, double** X, double** D, char printTables);
// R3[i][j][k] = MutualEntropy3D_MV of the three-way table for every i <= j <= k; tables to
// "Tables3D.txt".
void MutualEntropyTripletsMV(int nVar, int nObs, double** X, double*** R3, double alpha,
                             char printTables);
