// Permutation tests for the number of ordination axes worth interpreting: the RV-based
// dimensionality statistic RVDIM (Dray 2008) of each axis, tested on the residual data left
// after the earlier axes, and the eigenvalues and pseudo-F ratios (ter Braak) of the axes.
// Both permute each column of the data independently (one RndList(n) per column), count the
// observed data set in every P, and with trace 'y' append every permutation to the trace file
// (by default "Zaraze.txt" in the current folder); a trace file that does not open (reported
// by fopenck) leaves the test to run without it.
#pragma once

// The RVDIM test of k axes of n units x p variables. scores ([axis][unit]) and loadings
// ([axis][variable]) are used as given: their layers score_a loading_a' must sum to the
// ordinated data (k being its full rank), and the residual of axis a is the sum of the layers
// of axes a .. k. Each permutation permutes each axis's residual column by column, takes the
// cross products between the rows (or the columns with orientation 2) and ordinates them
// (method and reseKind as in OrdinationLib_D); rvdimObs[a] = RVDIM(k, a + 1, lambda) and
// pRvdim[a] = (1 + permutations with RVDIM 1 at least rvdimObs[a]) / (1 + the permutations whose
// ordination kept an axis). X is only printed.
void RVDIMPermutation_D(int n, int p, int k, int nPermutations, double** X, double** loadings, double** scores,
                        const double* lambda, int method, int, int, int, int orientation, int reseKind,
                        int* traitTypes, double p1, double p2, bool gowerOpt, double* rvdimObs, double* pRvdim,
                        char trace, int digits, const char* traceFile = "Zaraze.txt");

// The eigenvalue test of k axes (k <= nObjects): each permutation of X's columns is transformed
// (DataTransformationsLib_D), turned into a resemblance matrix (measure) and ordinated (method; CA
// ordinates the untransformed permuted data) on nObjects x nOther. pEig[a] counts the permuted
// eigenvalues e_(a+1) at least lambda_(a+1), pPseudoF[a] the permuted pseudo-F ratios at least the
// observed PseudoF_eig(k, a + 1, lambda) (the last kept axis has no later eigenvalue: +infinity;
// the last of the k axes has no observed ratio: pPseudoF[k - 1] = 1), each over nPermutations.
// aboveMean[a] = 0 when lambda_(a+1) exceeds the mean permuted eigenvalue of its axis, 1
// otherwise (1 without permutations).
void EigenPermutation_D(int n, int p, int nObjects, int nOther, int k, int nPermutations, double** X, double**,
                        const double* lambda, int method, int scalarOpt, int colOpt, int rowOpt, int orientation,
                        int measure, int* traitTypes, double p1, double p2, bool gowerOpt, double* pEig,
                        double* pPseudoF, double* aboveMean, char trace, int digits,
                        const char* traceFile = "Zaraze.txt");
