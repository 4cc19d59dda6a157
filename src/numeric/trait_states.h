// Trait-state counters: the number of distinct states and the range of each trait.
#pragma once

// states[i] = number of distinct values of trait i over the nOTUs rows of B, -999 not
// counted.
void CountStates(int nTraits, int nOTUs, int* states, double** B);
// The same in single precision, where -999 is counted as a value.
void CountStates(int nTraits, int nOTUs, int* states, float** B);

// The text coding of B: codes[i] holds two characters per trait for OTU i.
// states[k] = number of distinct codes of trait k.
void CountStates_OLD(int nTraits, int nOTUs, int* states, char** codes);
// *count = number of distinct codes of one trait over n OTUs; the codes are left in
// states (rows of at least 3 characters), in order of first appearance.
void CountStatesChar(int trait, int n, int* count, char** codes, char** states);
// As CountStatesChar, with freq[m] = number of OTUs holding code m (n entries zeroed first).
void CountStatesFreqChar(int trait, int n, int* count, char** codes, char** states, int* freq);
// As CountStatesFreqChar over the OTUs whose group is g only (nFreq entries zeroed first).
void CountStatesFreqGroup(int trait, int n, int* count, char** codes, char** states, int* freq,
                          int nFreq, const int* group, int g);

// For each trait of type 3: range[i] = largest minus smallest value that is not -999
// (0 when every value is -999). Entries of other traits are left as they are.
void RangeStates(int nTraits, int nOTUs, double** B, const int* types, double* range);
void RangeStates(int nTraits, int nOTUs, float** B, const int* types, float* range);
