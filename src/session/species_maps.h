// The species layer of the data set (species names, the OTU-by-species map cstSppMap and
// the species-by-community map sppRelMap, entries '1' or '0') and the clean-up of a
// data set after a derivation or a merge.
#pragma once

// The text coding of B of the oldest data files: per OTU (tcst rows), two characters per
// trait and a terminating zero. Nothing fills it unless a caller does.
extern char** csm;

// Builds cstSppMap from the names in spp (one per OTU, nSpp = tcst on entry): equal
// names become one species. With option 2 every species gets a unique code of at most
// 4 characters in front of its name.
void CheckSpecies(int option);

// As CheckSpecies on the map cstSppMap as it stands (no identity map is built first, and
// nSpp is taken as it is); a duplicate species is replaced by the last species, so the
// order of the names is not kept.
void CheckSpecies_OLD(int option);

// 1 when the first 4 characters of code equal those of one of the first count names.
int CheckIdenticalLabels(const char* code, char* const* names, int count);

// Builds sppRelMap from cstSppMap and W: a species occurs where one of its OTUs has a
// value other than 0.
void SpeciesReleveMap();

// Merges species with equal names in both maps (after two sessions were joined).
void CheckSpeciesMerge();

// When a trait is labelled "sp", recodes it so that OTUs of one species share one value.
void CheckCSTsSameSpecies();

// As CheckCSTsSameSpecies on the trait codes of csm, OTU i coded by the two digits of i.
// False (nothing changed) when csm is not there or there are more than 100 OTUs.
bool CheckCSTsSameSpecies_OLD();

// Appends a nominal trait labelled "sp" whose value for each OTU is the 1-based number of
// its species (-999 for an OTU of no species); every per-trait array grows by one.
void AddSpeciesChar();
// The same in the two-character coding of csm (00 for an OTU of no species). False
// (nothing changed) when csm is not there or there are more than 99 species.
bool AddSpeciesChar_OLD();

// Merges the rows of an OTU-by-species map (n rows of nSpp flags) whose ids are equal:
// the flags of later rows are added to the first, which then replaces them.
void MatchSpeciesCST(int n, char** map, const int* id);
// pooled row g - 1 (groups g = 1..nGroups) = the species flags of all OTUs of group g.
void MatchSpeciesCSTPooled(int n, int nGroups, char** map, char** pooled, const int* group);

// Removes species without OTUs (among the first nOTUs) or without communities, and
// clears OTU-species links that no community supports.
void TrimSpecies(int nOTUs);

// Drops OTUs absent from every community (moved behind the kept ones, tcst lowered),
// merges equal species, recounts OTUs per community, empty communities, states
// (recount 1) and ranges, and trims the species.
void CheckData(int recount);

// Reorders every per-OTU array of the data set (B, W, the OTU-by-species map, the rows
// and columns of F and the rows of the phylogenetic variables): new OTU k is old OTU
// order[k]. order is a permutation of the n OTUs the arrays were allocated with.
void ReorderOTUs(const int* order, int n);
