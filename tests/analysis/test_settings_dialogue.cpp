/*
 * Runs the settings dialogue on scripted answers and checks the session globals it leaves, the
 * text it prints and, in many tests, the answers left unread. The fixture builds a small data set
 * in those globals, a test may adjust it, and Run sets the mode, feeds the answers and captures
 * the console. Answers meet their questions only by order, so a question added, dropped or moved
 * shifts the ones after it. The globals outlive a test, so teardown frees and clears what setup
 * allocated.
 */
#include "analysis/settings_dialogue.h"

#include "common/console_capture.h"
#include "common/temp_folder.h"
#include "numeric/arrays.h"
#include "session/globals.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

namespace {

// A small data set in the session state: 4 OTUs, 3 communities, 3 traits (quantitative,
// nominal, quantitative; traits 1 and 2 in trait group 1, trait 3 in group 2), 2
// environmental variables of the given types, no species, no phylogeny.
class DialogueTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Called before the assignments below so that it cannot overwrite them.
        InitGlobals();
        tcst = 4;
        ncsm = 3;
        nch = 3;
        nenv = 2;
        nSpp = 0;
        hasPhylogeny = false;
        csm_Float = newMatrix<double>(tcst, nch);
        const double B[4][3] = {{1, 1, 2}, {2, 1, 3}, {3, 2, 4}, {4, 2, 5}};
        for (int i = 0; i < tcst; i++)
            for (int k = 0; k < nch; k++) csm_Float[i][k] = B[i][k];
        chtype = newVector<int>(nch);
        chtype[0] = 3;
        chtype[1] = 2;
        chtype[2] = 3;
        chLabel = newMatrix<char>(nch, labelSize);
        for (int k = 0; k < nch; k++) std::snprintf(chLabel[k], labelSize, "t%d", k + 1);
        hasTraitGroups = 1;
        traitGroups = newVector<int>(nch);
        traitGroups[0] = traitGroups[1] = 1;
        traitGroups[2] = 2;
        weight = newVector<double>(nch);
        nGrPoly = newVector<int>(nch);
        nchor = newVector<int>(nch);
        weight_OTUs = newVector<int>(tcst);
        partition_OTUs = newVector<int>(tcst);
        relSelect = newVector<int>(ncsm);
        reLabel = newMatrix<char>(ncsm, labelSize);
        for (int j = 0; j < ncsm; j++) std::snprintf(reLabel[j], labelSize, "c%d", j + 1);
        eVarSelect = newVector<int>(ncsm);
        envLabel = newMatrix<char>(nenv, labelSize);
        std::snprintf(envLabel[0], labelSize, "moist");
        std::snprintf(envLabel[1], labelSize, "soil");
        // The variables start as quantitative only; tests that need nominal ones change these two
        // flags before they run the dialogue.
        temEnvQual = 0;
        temEnvQuant = 1;
        std::snprintf(whichZaraze, sizeof whichZaraze, "dlgZaraze.txt");
        volumeName[0] = '\0';
    }
    void TearDown() override
    {
        // The matrices are freed by row count, so tcst, nch, ncsm and nenv must keep their setup
        // values until the last free2D; they are zeroed only at the end.
        free2D(csm_Float, tcst);
        free1D(chtype);
        free2D(chLabel, nch);
        free1D(traitGroups);
        free1D(weight);
        free1D(nGrPoly);
        free1D(nchor);
        free1D(weight_OTUs);
        free1D(partition_OTUs);
        free1D(relSelect);
        free2D(reLabel, ncsm);
        free1D(eVarSelect);
        free2D(envLabel, nenv);
        // Setup does not allocate this array; a run with nesting groups leaves it set, so it is
        // freed only if present and cleared for the next test.
        if (nestingMembershipOTUs) free1D(nestingMembershipOTUs);
        nestingMembershipOTUs = nullptr;
        csm_Float = nullptr;
        chtype = traitGroups = nGrPoly = nchor = weight_OTUs = partition_OTUs = relSelect = eVarSelect = nullptr;
        weight = nullptr;
        chLabel = reLabel = envLabel = nullptr;
        tcst = ncsm = nch = nenv = 0;
        hasTraitGroups = 0;
    }

    // Runs the dialogue in mode m on the answers; returns what it printed. rest receives
    // the answers it left unread.
    std::string Run(char m, const std::string& answers, std::string* rest = nullptr)
    {
        optmain = m;
        ConsoleInput input(answers);
        CapturedConsole console;
        SettingsHierarchy();
        console.Stop();
        if (rest) *rest = input.Rest();
        return console.Out();
    }

    // As a member it is constructed before SetUp and destroyed after TearDown, and googletest
    // builds a new fixture for each test, so no two tests share a folder object.
    TempFolder folder_{"kelbor_dialogue"};
};

// Counts occurrences of piece, moving on one character after each hit, so overlapping ones count
// too: "aa" occurs twice in "aaa".
size_t Count(const std::string& text, const std::string& piece)
{
    size_t n = 0;
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) n++;
    return n;
}

}  // namespace

TEST_F(DialogueTest, FunctionalAnalysisStoresEveryAnswer)
{
    // Partition 1; types from the keyboard 1 1 2 2; fuzzy; Mantel on chord distances;
    // variables: only the first; 2 PCoA axes; log y; all traits, group weights y,
    // combinations 2..3; OTUs 1 0 1 1, restrict y, keep scale y; W standardized n;
    // 99 iterations, taxa shuffle, restricted 1 with nesting groups 1 1 2 2, bootstrap y;
    // seed 4294967295; detail n. No print file exists.
    const std::string answers =
        "1\nk\n1 1 2 2\n1\n1\n10\nm\n2\n1 0\n2\ny\n1\ny\ny\n2\n3\n2\n1 0 1 1\ny\ny\nn\n"
        "99\nt\n1\nk\n1 1 2 2\ny\n2\n4294967295\nn\n";
    std::string rest;
    const std::string shown = Run('H', answers, &rest);
    // Only blanks and line ends may remain. An answer left over would mean that the dialogue asked
    // fewer questions than the script expects.
    EXPECT_EQ(rest.find_first_not_of(" \n"), std::string::npos) << rest;
    EXPECT_EQ(partOpt, 1);
    EXPECT_EQ(nGrPoly[0], 2);
    // The stored code differs from the typed digit: the answer 1 becomes 3.
    EXPECT_EQ(fuzzy, 3);
    EXPECT_EQ(opt_ro, 1);
    EXPECT_EQ(rese_opt, 10);
    EXPECT_EQ(opt_MatrixCorr, 'm');
    EXPECT_EQ(squareDistMatrixOpt, 0);
    EXPECT_EQ(eVarSelect[0], 1);
    EXPECT_EQ(eVarSelect[1], 0);
    EXPECT_EQ(nPCOA_Y_for_Z, 2);
    EXPECT_EQ(logTraitOpt, 1);
    // Each trait gets one over the size of its group: traits 1 and 2 share a group, so 1/2 each,
    // and trait 3 is alone, so 1.
    EXPECT_DOUBLE_EQ(weight[0], 0.5);
    EXPECT_DOUBLE_EQ(weight[1], 0.5);
    EXPECT_DOUBLE_EQ(weight[2], 1.0);
    EXPECT_NE(shown.find("Minimum number of traits in the trait subset (minimum: 1, maximum: 3): "), std::string::npos);
    // The lower bound of the second question is the answer to the first: after a minimum of 2, the
    // maximum must lie in 2..3.
    EXPECT_NE(shown.find("(minimum: 2, maximum: 3): "), std::string::npos);
    EXPECT_EQ(doTraitCombOpt, 1);
    EXPECT_EQ(nMinTraitsChRank, 2);
    EXPECT_EQ(nMaxTraitsChRank, 3);
    EXPECT_EQ(weight_OTUs[1], 0);
    EXPECT_EQ(restrictRaoWithinOpt, 1);
    EXPECT_EQ(keepAdditivity, 0);  // keeping the scale gives up additivity
    EXPECT_EQ(optUnitTotalAdjust2, 0);
    EXPECT_EQ(includePhylogeny, 0);
    EXPECT_EQ(niter, 99);
    EXPECT_EQ(optTaxaSiteShuffle, 't');
    EXPECT_EQ(optRestrictPermutNullModel, 1);
    ASSERT_NE(nestingMembershipOTUs, nullptr);
    EXPECT_EQ(nestingMembershipOTUs[3], 2);
    EXPECT_EQ(doBootstrapOpt, 1);
    EXPECT_EQ(seedOpt, 2);
    // This is 2^32 - 1, the largest 32-bit unsigned value; reading the seed through a signed
    // 32-bit int would not keep it.
    EXPECT_EQ(rseed, 4294967295u);
    EXPECT_EQ(printDetail, 0);
    EXPECT_STREQ(zarazeMode, "w");
    EXPECT_EQ(nchor[2], 3);
    EXPECT_EQ(nGrPoly[2], 2);
    EXPECT_EQ(shown.find("This session has a previous"), std::string::npos);
}

TEST_F(DialogueTest, CongruenceRefusalsShowTheOptionsAgain)
{
    // H with nominal variables in E: 2, 3 and 4 bring the options back without a message;
    // 6 is refused by the answer check. Then 5 needs no quantitative variable.
    temEnvQual = 1;
    temEnvQuant = 1;
    const std::string tail = "6\nm\n1\n1\nn\n1\nn\nn\n1\nn\n9\ns\n1\nn\n";
    const std::string shown = Run('H', "0\nk\n1 1 2 2\n0\n2\n3\n4\n5\n1\n" + tail);
    // The options appear once at the start and once more after each of 2, 3, 4 and 5, which makes
    // five; the 1 that follows is accepted.
    EXPECT_EQ(Count(shown, "\nMeasuring congruence using\n"), 5u);
    EXPECT_EQ(opt_ro, 1);
    EXPECT_EQ(niter, 9);
    EXPECT_EQ(optTaxaSiteShuffle, 's');
    // No bootstrap question under the site shuffle.
    EXPECT_EQ(shown.find("Bootstrap resampling"), std::string::npos);
}

TEST_F(DialogueTest, AnalysisOfVarianceSelectsCommunitiesAndGroupingVariables)
{
    // Reverses the flags from setup: with nominal variables and no quantitative one, option 5 is
    // accepted, whereas the mixed case above shows the options again after it.
    temEnvQuant = 0;
    temEnvQual = 1;
    // 5; resemblance 6; subset of communities 1 0 1; grouping variable soil only; no
    // bootstrap question under the analysis of variance.
    const std::string answers = "0\nk\n1 1 2 2\n0\n5\n6\n2\n1 0 1\n0 1\n1\nn\n1\nn\nn\n1\nn\n9\nt\n0\n1\nn\n";
    std::string rest;
    const std::string shown = Run('H', answers, &rest);
    EXPECT_EQ(rest.find_first_not_of(" \n"), std::string::npos) << rest;
    EXPECT_EQ(relSelect[1], 0);
    EXPECT_EQ(eVarSelect[0], 0);
    EXPECT_EQ(eVarSelect[1], 1);
    // Both labels are listed in matrix order, so the answer "0 1" leaves out moist and takes soil.
    EXPECT_NE(shown.find("Select the variable to be used to define groups:\n(enter 0 for exclusion or 1 for inclusion)\nmoist soil \n"),
              std::string::npos);
    // The question above replaces the usual choice of variables, so the script holds one line of
    // selections for them and not two.
    EXPECT_EQ(shown.find("Variables in matrix E to be considered"), std::string::npos);
    EXPECT_EQ(shown.find("Bootstrap resampling"), std::string::npos);
    EXPECT_EQ(doBootstrapOpt, 0);
}

TEST_F(DialogueTest, RankingFormAsksNoPermutationSeedOrFileQuestion)
{
    // K: no data partition, OTU, permutation, seed, detail or print-file question. 4 and 5
    // are refused silently in the ranking; an empty trait selection is asked again.
    opt_struct = 1;
    // An old print file is put in place first, so the check for "previous" at the end shows that
    // the question is skipped even when a file exists.
    std::ofstream(whichZaraze) << "old\n";
    const std::string answers = "k\n1 2 1 2\n0\n4\n5\n1\n6\nr\ny\n1\n1\nn\n2\n0 0 0\n2\n1 0 1\nn\ny\n";
    std::string rest;
    const std::string shown = Run('K', answers, &rest);
    EXPECT_EQ(rest.find_first_not_of(" \n"), std::string::npos) << rest;
    EXPECT_EQ(partOpt, 0);
    // Three times: at the start, after the refused 4 and after the refused 5.
    EXPECT_EQ(Count(shown, "\nMeasuring congruence using\n"), 3u);
    // The selection "0 0 0" takes no trait, so the question returns and the second selection, "1 0
    // 1", counts.
    EXPECT_EQ(Count(shown, "\nTraits in matrix B to be used in the analysis:\n"), 2u);
    EXPECT_EQ(opt_MatrixCorr, 'r');
    EXPECT_EQ(squareDistMatrixOpt, 1);
    // Trait 2 is left out by "1 0 1", and a trait left out carries weight 0.
    EXPECT_DOUBLE_EQ(weight[1], 0.0);
    EXPECT_EQ(weight_OTUs[0], 1);
    EXPECT_EQ(optUnitTotalAdjust2, 1);
    EXPECT_EQ(shown.find("Data partition type"), std::string::npos);
    EXPECT_EQ(shown.find("OTUs in matrix B"), std::string::npos);
    EXPECT_EQ(shown.find("iterations"), std::string::npos);
    EXPECT_EQ(shown.find("Perform the analysis of trait combinations"), std::string::npos);
    EXPECT_EQ(shown.find("previous"), std::string::npos);
}

TEST_F(DialogueTest, LogOfNonPositiveTraitValuesIsRefused)
{
    // The natural logarithm of 0 is not finite, and one such value in a quantitative trait is
    // enough to refuse the transformation for the whole matrix.
    csm_Float[2][2] = 0;  // a quantitative value of 0
    const std::string answers = "0\nk\n1 1 2 2\n0\n1\n6\nm\n1\n1\ny\n1\nn\nn\n1\nn\n9\ns\n1\nn\n";
    const std::string shown = Run('H', answers);
    EXPECT_NE(shown.find("\nSome quantitative traits hold zero or negative values; they will not be log_e-transformed.\n"),
              std::string::npos);
    // The script answers y to the log question, yet the option ends as 0.
    EXPECT_EQ(logTraitOpt, 0);
}

TEST_F(DialogueTest, SimulationFormAndThePrintFileQuestion)
{
    // A: no OTU-group, variable, combination, seed or print-file question.
    partition_OTUs[0] = 1;
    partition_OTUs[1] = 2;
    partition_OTUs[2] = 3;
    partition_OTUs[3] = 4;
    std::string rest;
    const std::string shown = Run('A', "0\n0\n1\n6\nm\n1\nn\n1\nn\n1\nn\n19\ns\nn\n", &rest);
    EXPECT_EQ(rest.find_first_not_of(" \n"), std::string::npos) << rest;
    // The group count comes from the memberships set above, since this mode does not ask for them:
    // 1, 2, 3 and 4 are four distinct groups.
    EXPECT_EQ(nGrPoly[0], 4);
    EXPECT_EQ(shown.find("group memberships"), std::string::npos);
    EXPECT_EQ(shown.find("random number generator"), std::string::npos);
    EXPECT_EQ(niter, 19);

    // An existing print file: A appends, W erases.
    std::ofstream(whichZaraze) << "old\n";
    // GetZarazeMode is called directly because the simulation dialogue leaves this question out.
    // The file is written once, before the loop, and must still exist on the second pass, where
    // the message is expected again.
    for (const char* answer : {"A", "w"}) {
        ConsoleInput input(std::string(answer) + "\n");
        CapturedConsole console;
        GetZarazeMode(whichZaraze);
        console.Stop();
        EXPECT_NE(console.Out().find("\nThis session has a previous dlgZaraze.txt file.\n"), std::string::npos);
        EXPECT_STREQ(zarazeMode, answer[0] == 'A' ? "a" : "w");
    }
}

TEST_F(DialogueTest, EndOfInputAtTheGroupFileNameEndsTheRun)
{
    optmain = 'H';
    ConsoleInput input("0\nf\n");
    // Declared outside EXPECT_THROW, so the printed text can still be read after the exception;
    // through Run it would be lost, as Run would not return.
    CapturedConsole console;
    EXPECT_THROW(
        {
            try {
                SettingsHierarchy();
            } catch (int code) {
                // EXPECT_THROW checks only the type, so the value is checked here and the
                // exception is then rethrown for the outer check.
                EXPECT_EQ(code, 2);
                throw;
            }
        },
        int);
    console.Stop();
    // Asked once only: the end of input must not be handled like a missing file, which brings the
    // question back.
    EXPECT_EQ(Count(console.Out(), "Read group memberships from file (f) or from the keyboard (k)? f/k "), 1u);
}

TEST_F(DialogueTest, GroupFileShorterThanTheOTUsLeavesTheRestAndAMissingFileAsksAgain)
{
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the dialogue reads it.
    std::ofstream("types.txt") << "7 x 8\n";
    partition_OTUs[2] = 5;
    partition_OTUs[3] = 5;
    std::string rest;
    const std::string shown = Run('H', "0\nf\nnothere.txt\nf\ntypes.txt\n0\n1\n6\nm\n1\n1\nn\n1\nn\nn\n1\nn\n9\ns\n1\nn\n", &rest);
    EXPECT_EQ(rest.find_first_not_of(" \n"), std::string::npos) << rest;
    // A file that cannot be found leads back to the f/k question and not to the file name, so the
    // script gives f again before types.txt.
    EXPECT_EQ(Count(shown, "Read group memberships from file (f) or from the keyboard (k)? f/k "), 2u);
    EXPECT_EQ(partition_OTUs[0], 7);
    // The "x" between the numbers is passed over without using up an OTU, so 8 goes to the second
    // one.
    EXPECT_EQ(partition_OTUs[1], 8);
    EXPECT_EQ(partition_OTUs[2], 5);
    // Memberships are now 7, 8, 5, 5: two read from the file and two kept from before, giving
    // three distinct groups.
    EXPECT_EQ(nGrPoly[0], 3);
}
