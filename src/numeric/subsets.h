// Enumeration of subsets of items (trait subsets) and exact subset counts.
#pragma once

#include <cstdint>

// The exact binomial coefficient C(n, k), computed in integers; 0 when k < 0 or k > n,
// INT64_MAX when the true value does not fit in 64 bits (from n = 67 on).
int64_t BinomialCoefficient(int n, int k);

// Hands out the k-subsets of N items one per call, in lexicographic order. A call with init
// starts a new enumeration and writes the first subset; the call that writes subset number
// C(N, k) ends it. out receives the k 1-based labels of the subset ascending, then the other
// N - k labels ascending. Returns the number of the subset written (1 for the first), or 0
// with out untouched when no enumeration is under way, k is outside 0 .. N, or C(N, k)
// does not fit in 63 bits. One enumeration at a time.
int64_t PermuteArray(int N, int k, int* out, bool init);
// The same enumeration on its own state, writing the 0/1 indicator of the subset.
int64_t PermuteArrayBinary(int N, int k, int* out, bool init);

// The number of non-empty subsets of n items.
int64_t NumberAllCombinations(int n);
// The number of subsets of 1 to kMax of n items.
int64_t NumberAllCombinations(int kMax, int n);

// Every non-empty subset of n items as a 0/1 row of M (rows rows of n columns), by increasing
// size and, within a size, in lexicographic order; rows beyond the subsets stay 0.
void AllCombinations(int** M, int rows, int n);
// The same for the subsets of 1 to kMax items.
void AllCombinations(int** M, int rows, int kMax, int n);
