// The trait ranking as the analysis menu starts it: the dialogue "CHARACTER RANKING
// SETTINGS" and the dispatch to the ranking that evaluates the chosen criterion, whose
// file is named after it.
#pragma once

// Key K of the analysis menu: runs the dialogue, names the ranking file, runs the ranking,
// reports the file's name and waits for RETURN. The track file is not rewritten; the
// session data are marked for reloading.
void IFChOrderSearch();

// The dialogue: the criterion (opt_struct), the functional-analysis settings in their
// ranking form, and the range of subset sizes. Returns 1.
int SettingsChRank();

// True when the data set can support the criterion (E, phylogeny and trait types).
bool RankingCriterionAccepted(int criterion);
// The ranking file's suffix for the criterion ("ChRank_TDAP_TCAP.txt", ...); empty when unknown.
const char* RankingFileSuffix(int criterion);
// The code of ChRankLib that evaluates the criterion; 0 for the niche-conservation
// criteria 14 and 15, which their own ranking evaluates, and for an unknown one.
int RankingCode(int criterion);
