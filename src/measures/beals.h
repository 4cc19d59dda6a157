// Beals smoothing: each value of a composition matrix (units x species) replaced by the
// probability of finding that species in that unit given the other species the unit holds
// and the co-occurrences of species over a reference matrix; and four permutation tests of
// whether a species occurs where its Beals value is high.
//
// X and Xref are nUnits x nSp (they may be one matrix); B (nUnits x nSp) may be X itself.
// -999 marks a missing value. The co-occurrence matrix R (nSp x nSp, R[i][j] describes species
// j given species i) has a kind `type`: 0 presence counts, 1 abundance sums, 2 abundance
// products; for types 0 and 1 R[i][j] is a conditional probability and R[i][i] = 1.
#pragma once

// ---- Co-occurrence ----
// Abundance sums (type 1), each off-diagonal entry divided by its row's raw diagonal when
// that is positive; diagonal 1.
void ConditionalProb(int nUnits, int nSp, double** X, double** R);
// type 2: every row to unit sum; other types as the four-argument form.
void ConditionalProb(int nUnits, int nSp, double** X, double** R, int type);
// Types 0 and 1 as the four-argument form, type 2 raw; then, with unitSum, rows to unit sum.
void ConditionalProb(int nUnits, int nSp, double** X, double** R, int type, bool unitSum);
// As the five-argument form for the target's row, the target's column and the diagonal only;
// other entries of R stay as the caller left them (unit sums rescale every row).
void ConditionalProb(int target, int nUnits, int nSp, double** X, double** R, int type);
// As the six-argument form, limited in the same way.
void ConditionalProb(int target, int nUnits, int nSp, double** X, double** R, int type,
                     bool unitSum);

// ---- Smoothing. includeSelf: the focal species' own value counts (B = S R). Without it the
// direct forms sum the other species' shares and the product forms divide S R by 1 - s. ----
// Direct sum, co-occurrence of the four-argument ConditionalProb.
void BealsSmoothing(int nUnits, int nSp, double** X, double** Xref, double** B, bool includeSelf);
// Direct sum, co-occurrence of the given type; odds R/(1 - R) when type is 2.
void BealsSmoothing(int nUnits, int nSp, double** X, double** Xref, double** B, bool includeSelf,
                    int type);
// Direct sum, six-argument ConditionalProb; odds when unitSum.
void BealsSmoothing(int nUnits, int nSp, double** X, double** Xref, double** B, bool includeSelf,
                    int type, bool unitSum);
// Product form with the five-argument ConditionalProb, R's rows re-summed when type is 2.
// Full mode (update false) copies the final R into Rstore when Rstore is given. Update mode:
// B holds the smoothing of the data before the values of species `target` changed and Rstore
// its R; only the terms of the target's row and column of R are updated, the others keep the
// earlier shares. Without the focal species the target's column equals a full smoothing; with it,
// only when no unit's total changed. Rstore is not written.
void BealsSmoothing(int nUnits, int nSp, double** X, double** Xref, double** B, bool update,
                    int target, double** Rstore, bool includeSelf, int type);
// Product form with the six-argument ConditionalProb, R's rows re-summed when unitSum.
void BealsSmoothing(int nUnits, int nSp, double** X, double** Xref, double** B, bool update,
                    int target, double** Rstore, bool includeSelf, int type, bool unitSum);

// ---- Permutation tests, species by species on all threads. stat[i]: the observed statistic
// of species i (-999 for a species present in none of the units, or in all of them for the
// differences of means and medians, or whose statistic is not a number); prob[i]: its
// permutation probability (1 for such a species). The random lists are those of one thread
// drawing from the program-wide generator species after species, nPerm - 1 lists each, at any
// thread count: for a seed, stat and prob are the same bit for bit on any number of threads, and
// the generator is left where the one-thread run leaves it. ----
// Full recomputation per permutation; statistic = mean over presences - mean over absences.
void BealsTest(int nUnits, int nSp, int nPerm, double** X, double* stat, double* prob, int type);
// Incremental update per permutation; mean difference.
void BealsTest_Partial(int nUnits, int nSp, int nPerm, double** X, double* stat, double* prob,
                       int type);
// Incremental update, unit-sum forms; statistic 1 = difference of medians, otherwise
// difference of means.
void BealsTest_Partial(int nUnits, int nSp, int nPerm, double** X, double* stat, double* prob,
                       int type, bool unitSum, int statistic);
// Incremental update; statistic = Pearson correlation of the species' values with its Beals
// values over the eligible units. flag is not used.
void BealsTestBSA(int nUnits, int nSp, int nPerm, double** X, double* stat, double* prob, int type,
                  bool flag);
