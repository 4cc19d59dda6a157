// Import of raw data files into the session's formatted data file (the dialogue
// "SPECIFYING THE AVAILABLE INPUT DATA:"), and the trait-state counters.
#pragma once

// The import dialogue: reads B, optionally F, W, optionally the species names and E in
// the layouts the user names, and writes the formatted data file named in whichFormda.
// The arrays it allocates are released again; the counts stay set.
void IFFormat();

// states[i] = number of distinct values of trait i over the nOTUs rows of B, -999 not
// counted.
void CountStates(int nTraits, int nOTUs, int* states, double** B);

// For each trait of type 3: range[i] = largest minus smallest value that is not -999
// (0 when every value is -999). Entries of other traits are left as they are.
void RangeStates(int nTraits, int nOTUs, double** B, const int* types, double* range);
