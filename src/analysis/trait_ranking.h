// The exhaustive trait-subset ranking: every subset of the traits between two sizes is
// evaluated by one congruence criterion (a matrix correlation, or a partial one, of the
// community-level matrices with E, the phylogeny P or the Beals-smoothed composition Y),
// without permutations; the ranking file reports the best subset of each size and the 100
// best overall.
#pragma once

// Ranks the trait subsets of the loaded data set by the criterion code: 1 r(RE), 2 r(XE.TR),
// 3 r(SE) (dark diversity), 4 r(PX), 5 r(PT), 6 r(PX.T), 7 r(XY), 8 r(TY), 9 r(XY.T), 10
// r(XE), 11 r(TE), 12 r(XE.T). Reads the global session state and options set by the
// ranking dialogue; writes whichChorder (and the structures and random-results files when
// the preferences ask for them). The partial criteria 2, 6, 9 and 12 are maximized in
// absolute value, the others signed.
void ChRankLib(int code);

// Loop-direction helpers kept with the ranking (nothing calls them): downwards for
// opt_struct 4 to 7, upwards otherwise.
int test_k(int a);
int test_m(int a);
int incr_k(int a);
int incr_i(int a);
int incr_m(int a);
