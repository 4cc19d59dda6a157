// Nearest-neighbour statistics: the pairing of the units of two equal-sized sets that makes
// the sum of the pair distances small, by repeated randomized greedy pairing, and the mean
// nearest-neighbour resemblance of the OTUs within communities (TS1 of Stubbs & Wilson 2004)
// with its permutation test of limiting similarity.
//
// The two sets of n units share one 2n x 2n distance matrix D: first-set unit i against
// second-set unit k is D[i][n + k], and no other cell is read. A pairing holds, for each
// first-set unit, the 0-based number of its second-set partner.
#pragma once

#include <cstdio>

// The number of consecutive tries without a smaller total after which the pairing search
// stops: the integer part of 100 log10(n!) (0 for n = 1, 30 for n = 2), from the log-gamma
// function where n! overflows, and at most INT_MAX.
int PairingTriesLimit(int n);

// Randomized greedy pairing: each try takes the first-set units in the order of a RndList(n)
// and gives each the nearest free second-set unit (the first of equal distances); the search
// keeps the smallest total and stops after PairingTriesLimit(n) tries in a row that found no
// strictly smaller one. Returns that total.
double NearNeigSSq(int n, double** D);
// The same, with the pairing that gave the total.
double NearNeigSSqWhich(int n, double** D, int* pairing);
// The mean over the first-set units of (s_i + s'_k) D[i][n + k] / (s_i s'_k) in the best
// pairing, s = sizes[i] and s' = sizes[n + k] the sizes of the paired groups.
double NearNeigAvgCentroid(int n, double** D, const int* sizes);

// TS1: for each community with at least two OTUs present (W > 0), the mean over its OTUs of the
// resemblance to the nearest other present OTU (the smallest dissimilarity when dissim, the largest
// similarity otherwise; ties keep the first), times W_j W_k for dissimilarities and divided by
// it for similarities; then the mean over those communities (0/0 when there is none). richness
// (OTUs per community) may be null; mirror first copies S's upper triangle into its lower one, in
// place; otherwise S is read as it stands.
double NearNeigAvgTraitResemblance_WithinCommunity(int nOTU, int nComm, double** W, double** S, bool dissim,
                                                  bool mirror, const int* richness);

// Test of limiting similarity: S is mirrored from its upper triangle (in place) and the OTUs'
// trait resemblances are shuffled among the OTUs, W fixed. P is the share of the data sets whose
// TS1 is at least the observed one for dissimilarities, at most for similarities. With trace,
// every permutation's results are written to f.
double Prob_LimitingSimilarity(int nPermutations, int nOTU, int nComm, double** W, double** S, bool dissim,
                               bool trace, FILE* f);
