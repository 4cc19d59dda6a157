// The permutation and bootstrap engine of the functional analysis: one complete test of
// the 26 congruence statistics (or of the regression / analysis of variance) under the
// taxa shuffle, the site shuffle, shuffles within nesting groups, the within-plot shuffle
// of diversity, with optional bootstrap resampling of communities.
#pragma once

#include "analysis/test_record.h"

#include <cstddef>

// Runs the test the record describes: observed statistics, niter - 1 null iterations, then
// P-values, effect sizes, expected values, limits and asymmetry-based P-values into the
// record. Under bootstrap the caller's W_TDAP, W_TCAP, Y, scoresY, E, DE and DY are
// replaced by every sample in turn and restored before the return. Returns true.
bool PermTest_FunctionalPhyl_Correl(PermTest_FunctionalPhyl_Correl_Input* rec);

// dst[i][j] = 0 for i < rows, j < cols, then dst[k][j] = src[list[k] - 1][j] for k < count:
// the rows of src in the order (with the repetitions) of the 1-based list. kept and mode
// are not used (the engine passes null and 0).
void GetData(int rows, int count, int cols, int* kept, double** src, double** dst, int* list,
             int mode);

// Length of each per-statistic value array of a test of niter evaluations (the null values
// followed by the eight summary entries), counted in 64 bits.
size_t ValueArrayLength(int niter);
