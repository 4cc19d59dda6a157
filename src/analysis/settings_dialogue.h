// The settings dialogue of the functional analysis, "FUNCTIONAL ANALYSIS SETTINGS". Three
// analyses run it, steered by the global optmain:
//   'H' the functional analysis: every question, the print-file question last;
//   'K' the trait ranking (after opt_struct and includePhylogeny are set): no data
//       partition, trait combination, OTU selection, permutation, seed, detail or print-file
//       question;
//   'A' the metacommunity simulation, on its simulated data: no OTU-group, environmental
//       variable, trait combination, seed or print-file question.
// Every answer lands in the analysis-option globals of session/globals.h. Wrong answers are
// refused and read again; the end of the console input ends the run with code 2.
//
// The dialogue allocates nestingMembershipOTUs (restricted permutations) and
// partition_OTUs_Phyl (phylogeny); the caller frees them after the analysis and sets them to
// null (an array still standing from an earlier run is released before a new one is made).
#pragma once

// Runs the dialogue in the mode optmain gives.
void SettingsHierarchy();
// Asks the resemblance function between communities into rese_opt.
void SettingsRese();
// Asks a community resemblance code (6, 10; 7, 8 and 9 also accepted) into *option; what
// is not used.
void SettingReseFunction(int* option, const char* what);
// zarazeMode := "w" when the file volumeName + name does not exist; otherwise asks whether
// to erase it ("w") or append to it ("a").
void GetZarazeMode(const char* name);
