// Standalone permutation tests: the Mantel test of two distance matrices, the test of the
// functional redundancy of each community, and the tests of the matrix correlation r(XE)
// between fuzzy-weighted composition X = W U and the environment, and of its partial
// correlation r(XE.T) given the community-weighted trait means.
//
// Every P counts the observed data set as one of the equally likely ones: P = (1 + the null
// values at least as extreme, equal within one single-precision step included) / nPermutations,
// nPermutations counting the observed data set. Lists are drawn from the program-wide generator
// r (or the thread's DrawFrom generator), so one seed gives the same P-values.
#pragma once

#include <cstdio>

// Two-sided Mantel test of the upper triangles of D1 and D2 (n x n): r = their Pearson
// correlation over the pairs where neither holds -999, and P the share of the permutations of
// D1's objects whose |r'| is at least |r|. Each permutation draws one RndList(n) in the order of
// a one-thread run; the permutations run in parallel with the same P at any thread count.
// A matrix without variance gives r = 0 and P = 1.
double ProbMantel(int n, int nPermutations, double** D1, double** D2, double* r);

// Redundancy of each community c, R_c = diversity[c] - RaoIndex(nOTU, W[c], S, dissim), tested
// by shuffling the OTUs' trait resemblances (W fixed): p[c] = the share of the data sets whose R'_c
// is at least R_c. S (nOTU x nOTU) is mirrored from its upper triangle in place. With
// occurrenceModel the shuffled list is the pool of the OTUs' occurrences (each OTU as often as it is
// present, W > 0), whose first nOTU entries give each position its traits; a pool shorter than nOTU
// is replaced by 1 .. nOTU. With trace, every permutation's results are written to f. Returns true.
bool Prob_Redundancy(int nPermutations, int nOTU, int unused, int nComm, const double* diversity, double* p,
                     double** S, double** W, bool dissim, bool trace, FILE* f, bool occurrenceModel);

// Tests of r(XE) = MatrixCorr(DE, DX) and r(XE.T) = its partial correlation given r(XT) and rTE,
// DX being the resemblance (option reseOpt of the program, translated to a measure code) between
// the communities of X = W U (nComm x nOTU times nOTU x nTypes), by permuting the rows of U. With
// nComm = 2 each correlation is 1 - |a - b| / max(a, b) of the single pair. A correlation that is
// not a number in the observed data counts every permutation. DT and DE are read in their upper
// triangles (transposed in place for the trace and back). A resemblance option without a measure
// (1, 2, 4) prints "Undefined resemblance option!" on standard error, sets pXE = pXET = -999 and
// returns false without a permutation; otherwise returns true.
bool Prob_ro_XE_T(int nPermutations, int nOTU, int nTypes, int nComm, double** U, double** W, double rTE,
                  double** DT, double** DE, double* pXE, double* pXET, int reseOpt, bool trace, FILE* f);
// The same shuffling a list kept across the permutations in place (RndListSpecified, never reset):
// 1 .. nOTU, or with occurrenceModel the occurrence pool as in Prob_Redundancy.
bool Prob_ro_XE_T(int nPermutations, int nOTU, int nTypes, int nComm, double** U, double** W, double rTE,
                  double** DT, double** DE, double* pXE, double* pXET, int reseOpt, bool trace, FILE* f,
                  bool occurrenceModel);
