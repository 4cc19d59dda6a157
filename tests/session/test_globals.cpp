/*
 * These tests check the session globals: their start values, the option text tables and the
 * release of the arrays. The release tests set the counts with SetCounts, allocate with
 * AllocateLikeLoader, call FreeGlobals2 and check with ExpectAllReleased that no pointer or flag
 * is left. That order matters, since allocation reads the counts and records the extents by which
 * the arrays are later released. All state is global, so what one test leaves is visible to the
 * next.
 */
#include "session/globals.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "numeric/arrays.h"
#include "numeric/console.h"
#include "session/formatted_data.h"

namespace {

// Allocates the session arrays as the formatted-data loader does, for the current counts.
void AllocateLikeLoader(bool withEnv, bool withSpecies, bool withPhylogeny)
{
    chLabel = newMatrix<char>(nch, labelSize);
    chtype = newVector<int>(nch);
    chrange = newVector<double>(nch);
    onsta = newVector<int>(nch);
    reLabel = newMatrix<char>(ncsm, labelSize);
    AllocateSessionVectors();
    // Sized by the larger count because it is indexed by variable as well: with 3 communities and
    // 4 variables it gets 4 entries.
    eVarSelect = newVector<int>(ncsm > nenv ? ncsm : nenv);
    cadat = newMatrix<double>(tcst, ncsm);
    csm_Float = newMatrix<double>(tcst, nch);
    // Without environment or species these pointers are not touched, so FreeGlobals2 has to cope
    // with arrays that were never allocated.
    if (withEnv) {
        envVarType = newVector<int>(nenv);
        envLabel = newMatrix<char>(nenv, labelSize);
        env = newMatrix<double>(ncsm, nenv);
    }
    if (withSpecies) {
        spp = newMatrix<char>(nSpp, labelSize);
        sppRelMap = newMatrix<char>(nSpp, ncsm);
        cstSppMap = newMatrix<char>(tcst, nSpp);
    }
    traitGroups = newVector<int>(nch);
    if (withPhylogeny) {
        phylogenyRese = newMatrix<double>(tcst, tcst);
        phylogenyData = newMatrix<double>(tcst, nClados);
        phylogenyVarType = newVector<int>(nClados);
        hasPhylogeny = 1;
    }
    // What an analysis leaves: nesting memberships and the phylogenetic OTU partition.
    nestingMembershipOTUs = newVector<int>(tcst);
    partition_OTUs_Phyl = newVector<int>(tcst);
    hasTraitGroups = 1;
    // Must follow the last allocation: the counts of this moment are what FreeGlobals2 later uses,
    // even if tcst or nSpp shrink in between.
    NoteSessionExtents();
}

// Checks for null pointers, not just freed memory, because a second FreeGlobals2 would otherwise
// release the same arrays again. A new session array has to be added to this list to be covered.
void ExpectAllReleased()
{
    const void* arrays[] = {chLabel, chtype, chrange, onsta, reLabel, nchor, weight, rcst,
                            nGrPoly, weight_OTUs, partition_OTUs, relSelect, eVarSelect,
                            partLabel, nGroupsP, groupRelP, grLabelP, partCstLabel,
                            nGroupsCstP, groupCstP, grCstLabelP, whichLevelGrCstP, groupCst,
                            grCstLabel, groupRel, grLabel, cstTrack, ncst, cadat, csm_Float,
                            envVarType, envLabel, env, spp, sppRelMap, cstSppMap, traitGroups,
                            phylogenyRese, phylogenyData, phylogenyVarType,
                            nestingMembershipOTUs, partition_OTUs_Phyl};
    for (const void* a : arrays) EXPECT_EQ(a, nullptr);
    // The flags that announce trait groups and a phylogeny go with their arrays.
    EXPECT_EQ(hasTraitGroups, 0);
    EXPECT_EQ(hasPhylogeny, 0);
}

// Sets counts only and allocates nothing, so it has to run before AllocateLikeLoader.
void SetCounts(int otus, int communities, int traits, int variables, int species, int clados)
{
    tcst = otus;
    ncsm = communities;
    nch = traits;
    nenv = variables;
    nSpp = species;
    nClados = clados;
}

} // namespace

// The title has 34 characters, the gap 20 and the program name with its version 16, which makes
// 70; a longer version text needs a shorter gap.
TEST(Globals, BannerAndRuleAreSeventyCharactersWide)
{
    EXPECT_EQ(std::strlen(version), 70u);
    EXPECT_EQ(std::strlen(lineL), 70u);
    EXPECT_EQ(std::string(version),
              "CHARACTER-BASED COMMUNITY ANALYSIS" + std::string(20, ' ') + "KELBOR v.2.12.32");
    EXPECT_EQ(std::string(lineL), std::string(70, '-'));
}

TEST(Globals, InitGlobalsRestoresTheStartValuesAndBindsTheConsole)
{
    in = nullptr;
    // Every value set from here on differs from its start value, so a variable that InitGlobals
    // forgets fails its check.
    out = nullptr;
    sDigits = 12;
    maxComponents = 3;
    saveStruct = 'y';
    twoTailedTest = false;
    overfitFactorPCARegr = 7.5;
    nProcessors = 4;
    nPart = 3;
    whichLevelGrCST = 2;
    SMWSize = 4;
    InitGlobals();
    EXPECT_EQ(in, stdin);
    EXPECT_EQ(out, stdout);
    EXPECT_EQ(sDigits, 6);
    EXPECT_EQ(maxComponents, 6);
    EXPECT_EQ(saveStruct, 'n');
    EXPECT_TRUE(twoTailedTest);
    EXPECT_EQ(overfitFactorPCARegr, 2.0);
    EXPECT_EQ(nProcessors, 0);
    EXPECT_EQ(nPart, 0);
    EXPECT_EQ(whichLevelGrCST, 1);
    EXPECT_EQ(SMWSize, 1);
}

// The tables are read two ways: by the code itself, or by code - 1. Each text names its
// code, so an off-by-one in a table shows here.
TEST(Globals, OptionTextsSitAtTheIndexOfTheirCode)
{
    // rfind with position 0 tests for a prefix. The " (" after the number keeps code 1 from
    // matching the text of code 10.
    for (int code = 1; code <= 10; code++)
        EXPECT_EQ(std::string(rese_optInfo[code - 1]).rfind(std::to_string(code) + " (", 0), 0u)
            << code;
    EXPECT_STREQ(rese_optInfo[10], "");
    EXPECT_STREQ(rese_optInfo[11], "");
    for (int code = 1; code <= 21; code++)
        EXPECT_EQ(std::string(opt_structInfo[code - 1]).rfind(std::to_string(code) + " (", 0), 0u)
            << code;
    for (int slot = 21; slot < 24; slot++) EXPECT_STREQ(opt_structInfo[slot], "");
    // This table is read by the code itself, starting at 0, while the two above are read by code -
    // 1.
    for (int code = 0; code <= 5; code++)
        EXPECT_EQ(std::string(clusMethInfo[code]).rfind(std::to_string(code) + " (", 0), 0u)
            << code;
    EXPECT_STREQ(reseCSToptInfo[0], "1 (Gower index)");
    EXPECT_STREQ(poolCSToptInfo[1], "2 (polythetic)");
    EXPECT_STREQ(rankingAlgorithmInfo[1], "2 (all trait combinations)");
    EXPECT_STREQ(fuzzyInfo[0], "none (crisp)");
    EXPECT_STREQ(fuzzyInfo[3], "fuzzy (fuzzy belonging of OTUs to types)");
    EXPECT_STREQ(YesNotInfo[0], "not");
    EXPECT_STREQ(YesNotInfo[1], "yes");
    EXPECT_STREQ(opt_roInfo[2], "RV coefficient (Escoufier 1973)");
    EXPECT_STREQ(opt_roInfo[5], "");
}

// The data check lowers tcst and a species merge lowers nSpp without reallocating: the
// arrays must still be released with the extents they were allocated with (the sanitizer
// build reports a leak or an overrun otherwise).
TEST(Globals, FreeGlobals2ReleasesByAllocatedExtentsAfterCountsShrink)
{
    // In order: 5 OTUs, 3 communities, 2 traits, 4 variables, 3 species and 2 for nClados.
    SetCounts(5, 3, 2, 4, 3, 2);
    AllocateLikeLoader(true, true, true);
    // Touches the last column of all five rows, so a matrix allocated too small shows up as an
    // overrun.
    for (int i = 0; i < tcst; i++) cadat[i][ncsm - 1] = 1;
    // Releasing by the current count would now free two of the five OTU rows and leak the other
    // three.
    tcst = 2;
    nSpp = 1;
    FreeGlobals2();
    ExpectAllReleased();
    EXPECT_EQ(tcst, 2); // counts keep their values
    EXPECT_EQ(nSpp, 1);
}

TEST(Globals, FreeGlobals2WithoutEnvironmentOrSpeciesAndTwice)
{
    SetCounts(3, 2, 2, 0, 0, 0);
    AllocateLikeLoader(false, false, false);
    FreeGlobals2();
    ExpectAllReleased();
    FreeGlobals2(); // nothing left to release
    ExpectAllReleased();
}

TEST(Globals, FreeGlobals1ResetsTheAnalysisRecord)
{
    std::strcpy(whichZaraze, "sZaraze.txt");
    hasHier = hasRo = hasEnvRank = hasComplexity = 1;
    nPart = 2;
    nGroups = 3;
    nPartCst = 1;
    nCstGroups = 4;
    whichPart = 1;
    whichCstPart = 1;
    whichLevelGrCST = 3;
    FreeGlobals1();
    // The reset name is the four-letter text NULL, not an empty string or a null pointer.
    EXPECT_STREQ(whichZaraze, "NULL");
    EXPECT_EQ(hasHier + hasRo + hasEnvRank + hasComplexity, 0);
    EXPECT_EQ(nPart + nGroups + nPartCst + nCstGroups + whichPart + whichCstPart, 0);
    // Unlike the other counters, this level restarts at 1, the same value InitGlobals gives it.
    EXPECT_EQ(whichLevelGrCST, 1);
}

TEST(Globals, GetVolumeNameInEmptiesTheFolder)
{
    // The function changes the text in place, so it needs a writable array and not a string
    // literal.
    char folder[96] = "some/folder/";
    GetVolumeNameIn(folder);
    EXPECT_STREQ(folder, "");
}
