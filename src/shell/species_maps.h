// The species layer of the data set (species names, the OTU-by-species map cstSppMap and
// the species-by-community map sppRelMap, entries '1' or '0') and the clean-up of a
// data set after a derivation or a merge.
#pragma once

// Builds cstSppMap from the names in spp (one per OTU, nSpp = tcst on entry): equal
// names become one species. With option 2 every species gets a unique code of at most
// 4 characters in front of its name.
void CheckSpecies(int option);

// 1 when the first 4 characters of code equal those of one of the first count names.
int CheckIdenticalLabels(const char* code, char* const* names, int count);

// Builds sppRelMap from cstSppMap and W: a species occurs where one of its OTUs has a
// value other than 0.
void SpeciesReleveMap();

// Merges species with equal names in both maps (after two sessions were joined).
void CheckSpeciesMerge();

// When a trait is labelled "sp", recodes it so that OTUs of one species share one value.
void CheckCSTsSameSpecies();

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
