// The track file of a session: which formatted data file the session uses and, after a
// functional analysis, the analysis record (result files, flags, options, per-trait
// vectors, partitions and the community selection).
#pragma once

// Rewrites whichTrack: the short form (data file name and tag) when full is 0, else the
// full form with the analysis record. The file is replaced only once complete; a failed
// write ends the run with code 3, a file that cannot be created with code 4.
void WriteTrack(char full);

// Reads whichTrack into the global session state (after the formatted data file has
// been loaded); returns 1. Code 4 when it does not open, code 2 when the record ends
// early, holds a token that is not a number, or holds counts or indices outside the
// loaded data set.
int ReadTrack();

// Puts every scalar option of the analysis record (result names and flags, hierarchy,
// resemblance and closing options, fuzzy and fuzziness) back to its start value. The
// partition counts are left to the reading of the record, and SMWSize to the data file.
void ResetAnalysisOptions();

// Releases the data and loads them again from the session's files, as before an analysis
// that follows another: the options go back to their start values before the track is read,
// so a short track leaves none of the earlier analysis's options behind.
void ReloadSessionData();
