/*
 * Lets the user pick the correlation or divergence that a trait ranking maximizes, then starts the
 * ranking that computes it. One table ties each criterion number to a file suffix and a ranking
 * code. The dialogue prints the criteria, repeats its question until the loaded data can support
 * the answer, and leaves the choice in the global opt_struct. SettingsHierarchy runs after that,
 * because several of its questions depend on the criterion. IFChOrderSearch then reads opt_struct
 * back to name the result file and choose the ranking, and finally releases the arrays made for
 * the analysis.
 */
#include "analysis/ranking_settings.h"

#include <cstdio>

#include "analysis/niche_ranking.h"
#include "analysis/settings_dialogue.h"
#include "analysis/trait_helpers.h"
#include "analysis/trait_ranking.h"
#include "numeric/arrays.h"
#include "numeric/checked_input.h"
#include "numeric/console.h"
#include "numeric/group_counting.h"
#include "numeric/progress.h"
#include "session/answers.h"
#include "session/globals.h"
#include "session/menu_head.h"

namespace {

// Ties the number the user types to both the result file and the computation, so the two lookups
// below cannot disagree about a criterion.
struct Criterion {
    int number;
    const char* suffix;
    int code;  // of ChRankLib; 0: the niche-conservation ranking
};

// Numbers must be unique, because the search stops at the first match. Every number that
// SettingsChRank accepts needs a row here, or its file would get no suffix and its code would come
// out as 0.
const Criterion criteria[] = {
    {1, "ChRank_TDAP_TCAP.txt", 10},         {9, "ChRank_TDAP.txt", 12},
    {10, "ChRank_TCAP.txt", 11},             {11, "ChRank_PSAP_X.txt", 4},
    {12, "ChRank_PSAP_X_T.txt", 6},          {13, "ChRank_PSAP_T.txt", 5},
    {14, "ChRank_BetaNicheConserv.txt", 0},  {15, "ChRank_AlphaBetaNicheConserv.txt", 0},
    {16, "ChRank_AlphaDivergence.txt", 1},   {17, "ChRank_BetaDivergence.txt", 2},
    {21, "ChRank_roXY.txt", 7},              {22, "ChRank_roTY.txt", 8},
    {23, "ChRank_roXY_T.txt", 9},            {24, "ChRank_DarkDiversity.txt", 3},
};

// The returned pointer refers to the constant table, so it stays valid for the whole run; an
// unlisted number gives null.
const Criterion* Find(int number)
{
    for (const Criterion& c : criteria)
        if (c.number == number) return &c;
    return nullptr;
}

// The menu of criteria and their explanations, each shown when the data can support it.
void ShowCriteria()
{
    const bool hasE = nenv > 0;
    // With a nominal trait the criteria built on T (9, 10, 12, 13, 22, 23) are left out, here and
    // in the explanations further down.
    const bool nominal = HasQualitTrait(nch, chtype);
    Menu("CHARACTER RANKING SETTINGS");
    std::fprintf(out, "Trait ranking criterion maximized: \n");
    if (hasE) std::fprintf(out, "   1 r(XE): TCAP and TDAP\n");
    if (hasE && !nominal) {
        std::fprintf(out, "   9 r(XE.T): TDAP only\n");
        std::fprintf(out, "   10 r(TE): TCAP only\n");
    }
    if (hasPhylogeny)
        std::fprintf(out, "   11  correlation of phylogenetically structured assembly patterns (PSAP) to both TCAP and "
                          "TDAP = r(PX)\n");
    if (hasPhylogeny && !nominal) {
        std::fprintf(out, "   12  correlation of PSAP to TDAP = r(PX.T)\n");
        std::fprintf(out, "   13  correlation of PSAP to TCAP = r(PT)\n");
    }
    if (hasE) std::fprintf(out, "   16  alpha divergence: r(RE) \n");
    std::fprintf(out, "   21  r(XY)\n");
    if (!nominal) {
        std::fprintf(out, "   22  r(TY)\n");
        std::fprintf(out, "   23  r(XY.T)\n");
    }
    std::fprintf(out, "\n");
    if (hasE)
        std::fprintf(out, "1. Correlation r(XE) between fuzzy weighted community composition based on OTU's trait "
                          "similarities (X) and ecological variables (E) may reflect both trait convergence assembly "
                          "patterns (TCAP) and trait divergence assembly patterns (TDAP).\n");
    if (hasE && !nominal) {
        std::fprintf(out, "9. Partial correlation r(XE.T) between X and E, removing T, reflects TDAP only.\n");
        std::fprintf(out, "10. Correlation r(TE) between community weighted mean traits (T) and E reflects TCAP only.\n");
    }
    if (hasPhylogeny)
        std::fprintf(out, "11. Correlation r(PX) between P (fuzzy weighted community composition based on OTU's "
                          "phylogenetic similarities) and X reflects phylogenetic signal at the metacommunity level.\n");
    if (hasPhylogeny && !nominal) {
        std::fprintf(out, "12. Partial correlation r(PX.T) between P and X, removing T reflects phylogenetic signal at "
                          "the metacommunity level.\n");
        std::fprintf(out, "13. Correlation r(PT) reflects phylogenetic signal at the metacommunity level.\n");
    }
    if (hasE) std::fprintf(out, "16. ro(RE) is a congruence between Rao entropy and E.\n");
    std::fprintf(out, "21. r(XY): correlation of fuzzy-weighted composition (X) and community composition predicted by "
                      "Beals smoothing according to DeCaceres&Legendre (Y)\n");
    if (!nominal) {
        std::fprintf(out, "22. r(TY): correlation of community-weighted means (T) and community composition predicted "
                          "by Beals smoothing according to DeCaceres&Legendre (Y)\n");
        std::fprintf(out, "23. r(XY.T): Partial correlation between X and Y, removing T, reflects TDAP only.\n");
    }
}

}  // namespace

// Judges from the session globals alone, so the data must be loaded first. With nenv = 3, no
// phylogeny and a nominal trait, criterion 1 is accepted, while 9 and 11 are refused.
bool RankingCriterionAccepted(int criterion)
{
    const bool hasE = nenv > 0;
    const bool nominal = HasQualitTrait(nch, chtype);
    switch (criterion) {
    case 1: case 16: return hasE;
    case 9: case 10: case 24: return hasE && !nominal;
    case 11: case 12: case 13: return hasPhylogeny;
    case 14: case 15: return hasE && hasPhylogeny;
    // r(XE.TR) needs E as r(RE) does, and T as the partial criteria do.
    case 17: return hasE && !nominal;
    case 23: return !nominal;
    case 21: case 22: return true;
    default: return false;
    }
}

// An unknown number yields an empty string instead of null, so the result can go straight into a
// %s conversion.
const char* RankingFileSuffix(int criterion)
{
    const Criterion* c = Find(criterion);
    return c ? c->suffix : "";
}

int RankingCode(int criterion)
{
    const Criterion* c = Find(criterion);
    return c ? c->code : 0;
}

// The criterion comes first because SettingsHierarchy reads opt_struct; the subset limits come
// last because they depend on the trait weights chosen there.
int SettingsChRank()
{
    do {
        ShowCriteria();
        std::fprintf(out, "\nType option no.: ");
        // The reader only restricts the answer to known numbers; whether the data suit it is
        // tested by the loop condition, which shows the menu again on refusal.
        opt_struct = static_cast<int>(ReadNumberIn("%d\n", "1 9 10 11 12 13 14 15 16 17 21 22 23 24"));
    } while (!RankingCriterionAccepted(opt_struct));

    rankingAlgorithm = 2;
    includePhylogeny = opt_struct >= 11 && opt_struct <= 15 ? 1 : 0;
    SettingsHierarchy();
    // For these two criteria the dialogue skips the resemblance question, so the Euclidean
    // distance (6) is set here.
    if (opt_struct == 10 || opt_struct == 16) rese_opt = 6;

    optUnitTotalAdjust1 = 1;
    int types = 0;
    // The dialogue has filled partition_OTUs by now. Minimum and maximum are set equal, so the
    // number of OTU types is fixed: labels 1 1 2 3 give 3 for both.
    CountGroupsNew(tcst, partition_OTUs, &types, nullptr);
    nMinCSTGroupsChRank = nMaxCSTGroupsChRank = types;

    int m = 0;
    // Counts selected traits, not their weights: weights 0.5, 0.5, 1 and 0 give m = 3.
    for (int j = 0; j < nch; j++)
        if (weight[j] > 0) m++;
    std::fprintf(out, "Minimum number of traits in the trait subset (minimum: 1, maximum: %d): ", m);
    nMinTraitsChRank = static_cast<int>(ScanNumber(in, "keyboard", "-", 1, m));
    std::fprintf(out, "Maximum number of traits in the trait subset (minimum: %d, maximum: %d): ", nMinTraitsChRank, m);
    // The lower bound is the minimum just entered, so the range from nMinTraitsChRank to
    // nMaxTraitsChRank cannot be empty.
    nMaxTraitsChRank = static_cast<int>(ScanNumber(in, "keyboard", "-", nMinTraitsChRank, m));
    std::fprintf(out, "\nPrint intermediate results of the ranking process?  y/n ");
    printRankIntermedResults = ReadCharIn("y n");
    return 1;
}

void IFChOrderSearch()
{
    SettingsChRank();
    std::snprintf(whichChorder, sizeof whichChorder, "%s%s", sessionName, RankingFileSuffix(opt_struct));
    // After the dialogue only criteria 14 and 15 can give 0 here, which sends them to the
    // niche-conservation ranking.
    const int code = RankingCode(opt_struct);
    if (code > 0)
        ChRankLib(code);
    else
        ChRank_Phylogeny_x_Trait_Assembly();
    // The arrays the dialogue made for this analysis.
    if (partition_OTUs_Phyl) free1D(partition_OTUs_Phyl);
    // Cleared because the next dialogue frees any pointer that is not null before it allocates; a
    // stale one would be freed twice.
    partition_OTUs_Phyl = nullptr;
    if (nestingMembershipOTUs) free1D(nestingMembershipOTUs);
    nestingMembershipOTUs = nullptr;
    dirtyOrig = 1;
    ClearLine();
    std::fprintf(out, "\n\nResults on file %s%s\n", volumeName, whichChorder);
    Wait();
}
