// Merging the data of two sessions with the same traits into one data set for the
// current session.
#pragma once

// The first session's data set is loaded and dataName holds its file's name. Reads the
// second session's formatted data file, checks that the two agree (traits, cover-abundance
// codes, environmental variables, species), appends the second session's communities,
// OTUs, environmental rows and species, cleans the result and writes it as the current
// session's formatted data file (whichFormda). Returns 1 when it was written; 0 after a
// refusal, whose message is printed, with the first data set left as it was loaded.
int MergeFormda(char* secondFile);
