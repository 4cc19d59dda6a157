// The report of one trait subset in the print file of the functional analysis.
#pragma once

#include "analysis/functional_data.h"
#include "analysis/test_record.h"

// Appends the results of the subset just tested (rec) to d.print; first: the first
// evaluated subset of the run, which is preceded by the notes on the statistics.
void WriteSubsetReport(FunctionalAnalysisData& d, const PermTest_FunctionalPhyl_Correl_Input& rec,
                       bool first);
