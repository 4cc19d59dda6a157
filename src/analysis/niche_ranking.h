// The niche-conservation ranking: every trait subset between two sizes is evaluated by
// fifteen matrix correlations among the community resemblances of the phylogenetically
// weighted composition (DP), the community-weighted means (DT), the fuzzy-weighted
// composition (DX) and the environment (DE), and ranked by the one the criterion names.
#pragma once

// Ranks the trait subsets by opt_struct: 11 ro(PX), 12 ro(PX.T), 13 ro(PT), 14 beta niche
// conservation ro(PT) x ro(TE), 15 alpha and beta niche conservation ro(PX) x ro(XE), all
// maximized signed. Writes whichChorder, opening with a summary of the best subset of each
// size followed by the whole report (and the structures and random-results files when the
// preferences ask for them). Starts time0.
void ChRank_Phylogeny_x_Trait_Assembly();
