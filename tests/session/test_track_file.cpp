/*
 * Checks how the session's track file is written, read back and refused. The short form holds the
 * data file name and a tag; the full form adds result file names, flags, options and partitions
 * taken from the session globals. The tests set those globals, write the track, spoil the values
 * in memory and read them back, so agreement can only come from the file. A data set is loaded
 * first because the record must fit its numbers of OTUs, traits and communities. Failures arrive
 * as thrown integers: 2 for an unusable track, 3 for a failed write.
 */
#include "session/track_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "session/formatted_data.h"
#include "session/globals.h"
#include "common/session_files_fixture.h"

using namespace session_test;

namespace {

// 3 OTUs, 2 traits, 2 communities.
const char* const dataFile =
    "d\n2\nt1 t2\n1 3\n0 0\n2 2\n2\nc1 c2\n3\n0 0\n0 0 0 0 0 0 0\n\n25Jun2016\n"
    "1 1\n0 2\n1 3\n1 0\n0 1\n1 1\n0\n0\n";

// NULL stands in the track where a result file does not exist; each name slot keeps its line, so
// the position tells which file is meant.
std::string NullNames(int n)
{
    std::string s;
    for (int i = 0; i < n; ++i) s += "NULL\n";
    return s;
}

// The full form of the record that SetRecord leaves.
const std::string fullTrack =
    "dFormda.txt\n07Jul17\n" + NullNames(3) + "xHie.txt\n" + NullNames(13) +
    "0\n1\n"                                   // isHierarchical, traitBasedOpt
    "0\n0\n0\n1\n0\n0\n0\n0\n0\n0\n0\n0\n0\n0\n0\n0\n0\n0\n0\n0\n"  // result flags
    "0\n6\n1\n2\n"                             // optEnvStruct, rese_opt, reseCstOpt, partOpt
    "2 1 \n3 1 \n2 0 \n"                       // nchor, rcst, nGrPoly
    "3\n1.5\n"                                 // fuzzy, fuzziness
    "1\n2\n3\n4\n5\n6\n7\n8\n9\n"              // resemblance types ... keepRichness
    "1\n0\nhabitat \n2 \nwet dry \n1 2 \n"     // community partitions
    "0 0 \n1\n"                                // AOC partitions, level
    "1\n0\nforms \n2 \nabc abcd \n1 \n1 2 2 \n"  // OTU partitions
    "1 0 \n"                                   // relSelect
    "0\n0\n1\n2\n0\n1\n";

// Must stay in step with fullTrack, which spells out these values in file order. The names fill 17
// lines with whichHier fourth: 3 NULLs, xHie.txt, 13 NULLs. Result flags not set here are expected
// to be 0 already.
void SetRecord()
{
    for (char* name : {whichEnvRese, whichEnvScores, whichEnvRank, whichHier, whichCstRese,
                       whichNRese, whichPRese, whichRo, whichProbRo, whichScores, whichProbN,
                       whichReClus, whichCstClus, whichAOCScor, whichComplexity, whichVelocity,
                       whichRoVelComplex})
        std::strcpy(name, "NULL");
    std::strcpy(whichHier, "xHie.txt");
    isHierarchical = 0;
    traitBasedOpt = 1;
    // Becomes the fourth result flag of the record, the only one that is 1.
    hasHier = 1;
    optEnvStruct = 0;
    rese_opt = 6;
    reseCstOpt = 1;
    partOpt = 2;
    // Two entries each, one per hierarchical level of a data set with two traits. The first rcst
    // entry may not exceed the 3 OTUs.
    nchor[0] = 2, nchor[1] = 1;
    rcst[0] = 3, rcst[1] = 1;
    nGrPoly[0] = 2, nGrPoly[1] = 0;
    fuzzy = 3;
    fuzziness = 1.5;
    // Running numbers 1 to 9 in the order of the file, so two fields swapped in writing or reading
    // cannot go unnoticed.
    int v = 1;
    for (int* p : {&reseTypeOrd, &reseTypeClus, &reseTypeEv, &reseTypeRnd, &reseTypeERank, &cohe,
                   &groupDissMeth, &empir_opt, &keepRichness})
        *p = v++;
    nPart = 1;
    // Index of the current partition counted from 0, so with one partition 0 is the only valid
    // value. Group numbers and levels count from 1.
    whichPart = 0;
    std::strcpy(partLabel[0], "habitat");
    nGroupsP[0] = 2;
    std::strcpy(grLabelP[0][0], "wet");
    std::strcpy(grLabelP[0][1], "dry");
    groupRelP[0][0] = 1, groupRelP[0][1] = 2;
    whichPartAOC = whichPartCstAOC = 0;
    whichLevelGrCST = 1;
    nPartCst = 1;
    whichCstPart = 0;
    std::strcpy(partCstLabel[0], "forms");
    nGroupsCstP[0] = 2;
    std::strcpy(grCstLabelP[0][0], "abc");
    std::strcpy(grCstLabelP[0][1], "abcd");
    whichLevelGrCstP[0] = 1;
    groupCstP[0][0] = 1, groupCstP[0][1] = 2, groupCstP[0][2] = 2;
    relSelect[0] = 1, relSelect[1] = 0;
    doDistrib = adjacentRelOpt = 0;
    whichLevelCst = 1;
    poolCSTopt = 2;
    clusMethPoolCSTs = 0;
    SMWSize = 1;
}

class TrackFileTest : public SessionFilesTest {
protected:
    // The data file has to exist and be named in whichFormda before OpenFormda is called.
    void SetUp() override
    {
        SessionFilesTest::SetUp();
        WriteText("dFormda.txt", dataFile);
        std::strcpy(whichFormda, "dFormda.txt");
        std::strcpy(whichTrack, "dTrk.txt");
        OpenFormda(1);
    }
    // Reads the given track text; the thrown code, or 0.
    int ReadCode(const std::string& text)
    {
        // Replaces the track on disk. Only a thrown code is reported; the value that ReadTrack
        // returns is not looked at.
        WriteText("dTrk.txt", text);
        try {
            ReadTrack();
        } catch (int code) {
            return code;
        }
        return 0;
    }
};

TEST_F(TrackFileTest, ShortFormHoldsTheDataFileAndTheTag)
{
    WriteTrack(0);
    EXPECT_EQ(ReadFile("dTrk.txt"), "dFormda.txt\n07Jul17\n");
    // Both values are changed after writing: the name must come back from the file, while the
    // option, which the short form does not hold, must stay 4.
    rese_opt = 4;
    std::strcpy(whichFormda, "other");
    EXPECT_EQ(ReadTrack(), 1);
    EXPECT_STREQ(whichFormda, "dFormda.txt");
    EXPECT_EQ(rese_opt, 4);  // a short form leaves the options as they are
    EXPECT_EQ(nPart, 0);
}

TEST_F(TrackFileTest, FullFormRoundTripsTheAnalysisRecord)
{
    SetRecord();
    WriteTrack(1);
    EXPECT_EQ(ReadFile("dTrk.txt"), fullTrack);
    // The temporary file beside the track must be gone after a successful write.
    EXPECT_FALSE(Exists("dTrk.txt.tmp"));

    // From here the values in memory are cleared or altered, so the checks after ReadTrack cannot
    // pass on leftovers.
    std::strcpy(whichHier, "NULL");
    hasHier = 0;
    rese_opt = partOpt = fuzzy = 0;
    fuzziness = 0;
    nchor[0] = rcst[0] = nGrPoly[0] = 0;
    nPart = nPartCst = 0;
    std::strcpy(grCstLabelP[0][1], "");
    groupCstP[0][2] = 0;
    relSelect[0] = 0;
    keepRichness = 0;
    EXPECT_EQ(ReadTrack(), 1);
    EXPECT_STREQ(whichHier, "xHie.txt");
    EXPECT_EQ(hasHier, 1);
    EXPECT_EQ(rese_opt, 6);
    EXPECT_EQ(partOpt, 2);
    EXPECT_EQ(fuzzy, 3);
    EXPECT_EQ(fuzziness, 1.5);
    EXPECT_EQ(keepRichness, 9);
    EXPECT_EQ(nchor[0], 2);
    EXPECT_EQ(rcst[0], 3);
    EXPECT_EQ(nGrPoly[0], 2);
    EXPECT_EQ(relSelect[0], 1);
    EXPECT_EQ(nGroups, 2);
    // The current partition is set to point at the stored row, and its group count and labels
    // follow from whichPart.
    EXPECT_EQ(groupRel, groupRelP[0]);
    EXPECT_STREQ(grLabel[1], "dry");
    EXPECT_EQ(nCstGroups, 2);
    EXPECT_STREQ(grCstLabel[0], "abc");  // labels of 3 and 4 characters stay apart
    EXPECT_STREQ(grCstLabel[1], "abcd");
    EXPECT_EQ(groupCst[2], 2);
    // Writing again and comparing the whole text also covers the fields without a check of their
    // own.
    WriteTrack(1);
    EXPECT_EQ(ReadFile("dTrk.txt"), fullTrack);
}

TEST_F(TrackFileTest, AResultNameThatBeginsWithDigitsIsReadWhole)
{
    // Result files are named after the session, which may be a year.
    SetRecord();
    // If the leading 2019 were taken as a number, the rest of the name would be left for the next
    // field and all later ones would shift. The checks of whichHier and rese_opt look for such a
    // shift.
    std::strcpy(whichEnvRese, "2019EnvRese.txt");
    WriteTrack(1);
    std::strcpy(whichEnvRese, "NULL");
    EXPECT_EQ(ReadTrack(), 1);
    EXPECT_STREQ(whichEnvRese, "2019EnvRese.txt");
    EXPECT_STREQ(whichHier, "xHie.txt");
    EXPECT_EQ(rese_opt, 6);
}

TEST_F(TrackFileTest, TheReloadAfterAnAnalysisWithAShortTrackRestoresTheStartOptions)
{
    // An analysis that rewrote no track (the trait ranking) leaves its options in memory.
    WriteTrack(0);
    // The full record now exists only in memory, while the track on disk is still the short form.
    SetRecord();
    // Gives the four flags 2 to 5, values that the reload has to bring back to 0.
    int flag = 2;
    for (int* p : {&hasEnvRese, &hasVegOrdiCorrel, &hasEnvOrdiCorrel, &hasRoVelComplexPROB}) *p = flag++;
    std::strcpy(whichRoVelComplex, "xVel.txt");
    isHierarchical = 1;
    optEnvStruct = 2;
    whichPartAOC = whichPartCstAOC = 1;
    whichLevelGrCST = 2;
    doDistrib = adjacentRelOpt = 1;
    clusMethPoolCSTs = 3;
    // Set so that its clearing by the reload can be seen.
    dirtyOrig = 1;

    ReloadSessionData();
    EXPECT_EQ(dirtyOrig, 0);
    EXPECT_EQ(tcst, 3);
    EXPECT_EQ(csm_Float[2][1], 3);
    EXPECT_STREQ(whichFormda, "dFormda.txt");
    for (const char* name : {whichHier, whichRoVelComplex, whichEnvRese}) EXPECT_STREQ(name, "NULL");
    for (int flagValue : {hasHier, hasEnvRese, hasVegOrdiCorrel, hasEnvOrdiCorrel, hasRoVelComplexPROB})
        EXPECT_EQ(flagValue, 0);
    // Each of these was made nonzero above or is 0 in SetRecord; the failure message gives the
    // position in this list.
    const int options[] = {isHierarchical, traitBasedOpt, optEnvStruct, rese_opt, reseCstOpt,
                           partOpt, fuzzy, reseTypeOrd, reseTypeClus, reseTypeEv, reseTypeRnd,
                           reseTypeERank, cohe, groupDissMeth, empir_opt, keepRichness,
                           whichPartAOC, whichPartCstAOC, doDistrib, adjacentRelOpt,
                           whichLevelCst, poolCSTopt, clusMethPoolCSTs};
    for (size_t i = 0; i < sizeof options / sizeof options[0]; ++i) EXPECT_EQ(options[i], 0) << "option " << i;
    EXPECT_EQ(fuzziness, 0);
    // These two start at 1 rather than 0, so they are checked apart from the list.
    EXPECT_EQ(whichLevelGrCST, 1);
    EXPECT_EQ(SMWSize, 1);

    // With the full record the reload takes the options back from the track.
    SetRecord();
    WriteTrack(1);
    // Differs from the 6 in the track, as does the next value from its 3, to show that the file
    // wins over memory.
    rese_opt = 2;
    fuzzy = 1;
    dirtyOrig = 1;
    ReloadSessionData();
    EXPECT_EQ(rese_opt, 6);
    EXPECT_EQ(fuzzy, 3);
    EXPECT_STREQ(whichHier, "xHie.txt");
    EXPECT_EQ(nGroups, 2);
}

TEST_F(TrackFileTest, AnotherTagKeepsTheDataButIgnoresTheRecord)
{
    // The record below would set other values if it were read; 4 has to survive. The foreign tag
    // gives a message on standard output but no failure code.
    rese_opt = 4;
    testing::internal::CaptureStdout();
    EXPECT_EQ(ReadCode("dFormda.txt\n06Jun06\n0\n6\n"), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "\n\aFormda file is compatible, but other files of the session are not compatible "
              "with this program version." + std::string(53, ' ') + "\n");
    EXPECT_EQ(rese_opt, 4);
}

TEST_F(TrackFileTest, RecordsThatDoNotFitTheDataSetEndTheRun)
{
    // Edits the first match in a copy of the good record. The text must occur, because replace
    // throws when given the position npos. The patterns include neighbouring lines so that a bare
    // digit is not matched elsewhere.
    auto edit = [](const std::string& from, const std::string& to) {
        std::string t = fullTrack;
        t.replace(t.find(from), from.size(), to);
        return t;
    };
    // Each text breaks one rule. The cut of 6 characters removes the last three one-digit lines. A
    // current partition of 1 is outside because indexes count from 0 and there is one partition.
    // Level 3 is too high for two traits, and 4 units are too many for 3 OTUs.
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"no tag", "dFormda.txt\n"},
        {"record cut short", fullTrack.substr(0, fullTrack.size() - 6)},
        {"11 community partitions", edit("1\n0\nhabitat", "11\n0\nhabitat")},
        {"current partition outside", edit("1\n0\nhabitat", "1\n1\nhabitat")},
        {"more groups than communities", edit("habitat \n2 ", "habitat \n3 ")},
        {"11 OTU partitions", edit("1\n0\nforms", "11\n0\nforms")},
        {"level 0", edit("abc abcd \n1 ", "abc abcd \n0 ")},
        {"level beyond the traits", edit("abc abcd \n1 ", "abc abcd \n3 ")},
        {"more units at the level than OTUs", edit("2 1 \n3 1 \n", "2 1 \n4 1 \n")},
        {"a word for a number", edit("3\n1.5\n", "3\nx\n")},
    };
    for (const auto& c : cases) EXPECT_EQ(ReadCode(c.text), 2) << c.what;
}

TEST_F(TrackFileTest, AFailedWriteLeavesTheOldTrackUntouched)
{
    SetRecord();
    // The short form takes 20 characters and fits under the limit of 40 used below; the full
    // record does not.
    WriteTrack(0);
    int code = 0;
    {
        // The limit lasts only for this block, so it is gone before the files are checked.
        FileSizeLimit limit(40);
        try {
            WriteTrack(1);
        } catch (int c) {
            code = c;
        }
    }
    EXPECT_EQ(code, 3);
    // The full record is not written over the old track directly, so a write that breaks off
    // halfway costs nothing already saved.
    EXPECT_EQ(ReadFile("dTrk.txt"), "dFormda.txt\n07Jul17\n");
    EXPECT_FALSE(Exists("dTrk.txt.tmp"));
}

}  // namespace
