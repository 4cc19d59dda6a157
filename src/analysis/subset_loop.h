// The trait-subset loop of the functional analysis: every subset between the two sizes
// (or the selected traits alone), its trait similarity, belonging to types, diversity, the
// permutation test and the report; then the elapsed-time and processors lines.
#pragma once

#include "analysis/functional_data.h"

// Runs every subset on the prepared data; d.print is open and is closed at the end.
void RunTraitSubsets(FunctionalAnalysisData& d);
