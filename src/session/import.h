// Import of raw data files into the session's formatted data file (the dialogue
// "SPECIFYING THE AVAILABLE INPUT DATA:").
#pragma once

// The import dialogue: reads B, optionally F, W, optionally the species names and E in
// the layouts the user names, and writes the formatted data file named in whichFormda.
// The arrays it allocates are released again; the counts stay set.
void IFFormat();

// Stand-alone reader of E: asks the number of variables, their labels (by default or
// typed), the file name (asked until it opens; fileName holds 151 bytes) and the layout
// and types as the import does. E is allocated nCommunities x variables; the labels,
// types, kind, flags and envName are set in the session state, which should hold no E.
void OpenEnv(char* fileName, int nCommunities, int* nVariables, double*** E);
