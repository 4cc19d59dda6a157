// The user's standing choices kept across sessions in the preferences file "KELBOR.prf"
// of the current folder: printout precision, files an analysis may save, options of the
// Gower index, Rao entropy, Beals smoothing, PCA regression, the permutation tests and the
// effect sizes, and the number of processors.
#pragma once

#include <cstdio>

// Reads the preferences file; a missing file or one with another tag leaves the values as
// they are. A file with the right tag that ends early ends the run with code 2.
void ReadPreferences();

// Replaces the preferences file with the current values. The file is written aside and
// renamed over the old one only when every write succeeded; otherwise the old file stays
// and the run ends with code 3.
void WritePreferences();

// Writes the preference lines and the time stamp to an open stream; false when a write
// failed.
bool WritePreferencesTo(FILE* file);

// The "PREFERENCES" menu; writes the preferences file when it is left.
void SetPreferences();
