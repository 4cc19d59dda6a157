/*
 * Runs the console program on scripted input lines and checks its screen text, exit status and
 * session files. A session is a pair of files: the Trk file, whose first line names a data file,
 * and that data file, usually a Formda file. The fixture imports session s1 and keeps the text of
 * both its files, so a test can tell whether a run altered them. The tests outside the fixture
 * build their own folder, because they vary the import or plant data files by hand.
 */
#include <gtest/gtest.h>

#include <string>

#include "console/run_kelbor.h"
#include "console/test_import_answers.h"

using namespace import_test;

namespace {

const std::string rule(70, '-');
const std::string fatalEndOfFile = "\nEND OF FILE !!!\n\nQuit and restart KELBOR.\n\a";
const std::string fatalOpen = "\nFAIL TO OPEN FILE !!!\n\nQuit and restart KELBOR.\n\a";

// Pads the title to 47 columns and sets the session name flush right in the remaining 23, which
// makes the heading as wide as the 70 dashes; for s1, 21 spaces come before the name. The name
// must not exceed 23 characters, because the unsigned difference would wrap to a huge count.
std::string Head(const std::string& title, const std::string& session)
{
    std::string t = title;
    t.resize(47, ' ');
    return "\n\n" + t + std::string(23 - session.size(), ' ') + session + "\n" + rule + "\n";
}

const std::string sessionMenu =
    "Options:\n   V  analysis of community structures\n   S  set preferences\n"
    "   C  return to main menu \nType option: ";
const std::string analysisMenu =
    "Options:\n   H  functional analysis \n   K  ranking traits (find optimal trait subset) \n"
    "   C  return to session menu \nType option: ";
const std::string dataOptions =
    "Options:\n   1  format raw data \n   2  use formatted data from another session\n"
    "   3  merge formatted data from two sessions\n   4  return to main menu \nType option no.: ";

// A folder holding session s1, imported from the fixtures.
class SessionsTest : public ::testing::Test {
protected:
    // A fatal assertion here keeps the test body from running, so a failed import is reported as
    // such and not as missing session files. Both files are read with false, as in the later
    // comparisons, so that like is compared with like.
    void SetUp() override
    {
        const KelborResult run = ImportAnswers().Run(folder_);
        ASSERT_EQ(run.status, 0) << run.err;
        data_ = folder_.Read("s1Formda.txt", false);
        track_ = folder_.Read("s1Trk.txt", false);
    }
    KelborFolder folder_;
    std::string data_, track_;
};

TEST_F(SessionsTest, ReopeningLoadsTheDataAndShowsTheMenus)
{
    // V opens the analysis menu, the first C returns to the session menu, the second to the main
    // menu, and X quits. That is why the session menu appears twice and the analysis menu once.
    const KelborResult run = folder_.Run("O\ns1\nV\nC\nC\nX\n");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(Contains(run.out, Head("SESSION MENU", "s1") + sessionMenu + "\n\n" +
                                      Head("ANALYSIS OF COMMUNITY STRUCTURES", "s1") + analysisMenu +
                                      "\n"));
    EXPECT_EQ(Count(run.out, analysisMenu), 1);
    EXPECT_EQ(Count(run.out, sessionMenu), 2);
    EXPECT_EQ(folder_.Read("s1Formda.txt", false), data_);
    EXPECT_EQ(folder_.Read("s1Trk.txt", false), track_);
}

TEST_F(SessionsTest, LeavingAfterThePreferencesLeavesTheSessionFilesAsTheyWere)
{
    const KelborResult run = folder_.Run("O\ns1\nS\nC\nC\nX\n");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(Count(run.out, sessionMenu), 2);
    EXPECT_EQ(folder_.Read("s1Formda.txt", false), data_);
    EXPECT_EQ(folder_.Read("s1Trk.txt", false), track_);
}

// A new session, or an old one whose track file is empty (its setup was abandoned),
// first gets its data.
TEST_F(SessionsTest, ASessionWithoutDataUsesAnotherSessionsDataAsItIs)
{
    folder_.Write("s2Trk.txt", "");
    for (const char* road : {"N", "O"}) {
        SCOPED_TRACE(road);
        // Option 2 with s1 and then 1 takes the data of s1 as they are. After C, the second O
        // shows that the track just written is enough to reopen s2.
        const KelborResult run = folder_.Run(std::string(road) + "\ns2\n2\ns1\n1\nC\nO\ns2\nC\nX\n");
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, "");
        EXPECT_TRUE(Contains(run.out, Head("DATA FOR SESSION", "s2") + dataOptions +
                                          "\nEnter name of the session from which data is to be extracted: "
                                          "\nUse file s1Formda.txt:\n   1  as it is \n   2  modified \n"
                                          "   3  return to main menu \nType option no.: \n\n"));
        // Data taken as they are stay where they were: the track of s2 names the file of s1, and
        // s2 gets no data file of its own.
        EXPECT_EQ(folder_.Read("s2Trk.txt"), "s1Formda.txt\n07Jul17\n");
        EXPECT_FALSE(folder_.Exists("s2Formda.txt"));
        EXPECT_EQ(Count(run.out, Head("SESSION MENU", "s2")), 2);
        // Emptied again so that the second road, O, also meets a session without data.
        folder_.Write("s2Trk.txt", "");
    }
}

TEST_F(SessionsTest, DataForSessionRoadsThatGiveNoData)
{
    const struct {
        const char* what;
        const char* input;
        const char* err;
        // A name that cannot be opened brings the options back, which makes 2; returning to the
        // main menu from either question leaves them at 1.
        int optionsShown;
    } cases[] = {
        {"no such session", "N\ns2\n2\nnone\n4\nX\n", "\ncan't open noneFormda.txt \n", 2},
        {"return from the file question", "N\ns2\n2\ns1\n3\nX\n", "", 1},
        {"return to the main menu", "N\ns2\n4\nX\n", "", 1},
        {"merge of a session without data", "N\ns2\n3\nnone\n4\nX\n", "\ncan't open noneFormda.txt \n", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const KelborResult run = folder_.Run(c.input);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(Count(run.out, dataOptions), c.optionsShown);
        EXPECT_FALSE(Contains(run.out, "SESSION MENU"));
        // The cases share one folder and the name s2, so an empty track here also gives the next
        // case the same start.
        EXPECT_EQ(folder_.Read("s2Trk.txt"), "");
        EXPECT_EQ(folder_.Read("s1Formda.txt", false), data_);
    }
}

// A typed session name keeps 100 characters, and the joined file name (110) is not cut.
TEST_F(SessionsTest, AnotherSessionOfOneHundredCharacters)
{
    const std::string name(100, 'n');
    folder_.Write(name + "Formda.txt", data_);
    // The typed name has 105 characters. The 5 beyond the limit must be dropped and not left over
    // for the next question, which has to read the 1.
    const KelborResult run = folder_.Run("N\ns2\n2\n" + name + "extra\n1\nC\nX\n");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(folder_.Read("s2Trk.txt"), name + "Formda.txt\n07Jul17\n");
}

TEST_F(SessionsTest, FilesThatCannotBeReadEndTheRun)
{
    // The lines before the 11 have to be readable to the end. A track that broke off earlier would
    // give the same message, and the case would pass without reaching the partition count.
    const std::string fullTrackToPartitions =
        "s1Formda.txt\n07Jul17\n" + [] {
            std::string s;
            for (int i = 0; i < 17; ++i) s += "NULL\n";
            for (int i = 0; i < 2 + 20 + 4; ++i) s += "0\n";
            return s;
        }() + "1 2 3 \n0 0 0 \n0 0 0 \n0\n0\n" + "0\n0\n0\n0\n0\n0\n0\n0\n0\n" + "11\n0\n";
    const struct {
        const char* what;
        std::string data;
        std::string track;
        std::string err;
    } cases[] = {
        {"data file cut short", data_.substr(0, data_.size() / 2), track_,
         "\nfile s1Formda.txt " + fatalEndOfFile},
        {"track names a missing data file", data_, "gone.txt\n07Jul17\n",
         "\ncan't open gone.txt \n" + fatalOpen},
        {"track with 11 partitions", data_, fullTrackToPartitions, "\nfile s1Trk.txt " + fatalEndOfFile},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Both files are written anew for each case, since a case damages one of them and needs
        // the other whole.
        folder_.Write("s1Formda.txt", c.data);
        folder_.Write("s1Trk.txt", c.track);
        const KelborResult run = folder_.Run("O\ns1\nC\nX\n");
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, c.err);
    }
}

// The moving-window size of a data set opened earlier in the run does not reach an import.
TEST_F(SessionsTest, AnImportAfterAMovingWindowSessionWritesSizeOne)
{
    std::string windowed = data_;
    // The search must succeed: if the text were absent, replace would throw on the position npos.
    windowed.replace(windowed.find("SMW 1"), 5, "SMW 2");
    folder_.Write("wFormda.txt", windowed);
    folder_.Write("wTrk.txt", "wFormda.txt\n07Jul17\n");
    ImportAnswers answers;
    answers.session = "s3";
    answers.files.PlaceIn(folder_);
    // The windowed session is opened and left in the same run as the import, because a size held
    // in memory could only carry over within one process. The result is compared with s1, imported
    // in a run that opened no such session.
    const KelborResult run = folder_.Run("O\nw\nC\n" + answers.Text());
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(folder_.Read("s3Formda.txt"), folder_.Read("s1Formda.txt"));
}

// Reopened, a session holds every matrix, label, type and map that was imported: taken
// from it as it is, the data are written again unchanged but for the title and the time.
TEST(SessionsReopen, AnImportedSessionReopensWithEverythingItImported)
{
    const struct {
        const char* what;
        void (*change)(ImportAnswers&);
    } cases[] = {
        {"B, W and E with -999, species maps, phylogeny, nominal variable",
         [](ImportAnswers&) {}},
        {"trait groups, similarity phylogeny, binary variables, no species",
         [](ImportAnswers& a) {
             a.files.species = "";
             // The file and the answer change together, as the answer tells the program which form
             // the phylogeny file has.
             a.files.phylogeny = "phylogeny_similarities.txt", a.phylogenyForm = "2";
             a.traitGroups = "1\nk\n1 2 2\ny";
             a.variableKind = "4";
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        KelborFolder folder;
        ImportAnswers answers;
        c.change(answers);
        // Reopens s1, then builds session d from it with option 2, modified, while keeping
        // everything. The modified road is needed because it writes a data file, whereas data
        // taken as they are would only be named in the track.
        answers.after = "C\nO\ns1\nC\nN\nd\n2\ns1\n2\n1\n1\n1\n1\nn\nC\nX\n";
        const KelborResult run = answers.Run(folder);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        const std::string imported = folder.Read("s1Formda.txt");
        // The title line is 12 characters long, 10 for the name, a space and the newline, so
        // substr(12) below is everything after it. The title of the new file is the name of its
        // source file.
        ASSERT_EQ(imported.rfind("traits.txt \n", 0), 0u);
        EXPECT_EQ(folder.Read("dFormda.txt"), "s1Formda.txt \n" + imported.substr(12));
        EXPECT_EQ(folder.Read("dTrk.txt"), "dFormda.txt\n07Jul17\n");
    }
}

// Data files of the earlier layouts open as sessions, and what is taken from them is
// written in the current layout.
TEST(SessionsReopen, EarlierLayoutsOpenAndAreRewrittenInTheCurrentOne)
{
    // 2 traits (binary, quantitative), 2 communities, 2 OTUs.
    const std::string head = "old data\n2\nt1 t2\n1 3\n0 0\n2 2\n2\nc1 c2\n2\n0 0\n0 0 0 0 0 0 0\n\n";
    const std::string rewrittenHead =
        "pFormda.txt \n2 \nt1\tt2\t\n1\t3\t\n0\t0\t\n2\t2\t\n2 \nc1\tc2\t\n2 \n0\t0\t\n"
        "0\t0\t0\t0\t0\t0\t0\t\n\n25Jun2016 \n";
    const struct {
        const char* what;
        std::string file;
        // The previous layout needs one more 1 than the oldest, whose sample has no E variables to
        // choose from.
        const char* keep;  // answers keeping every trait, OTU, community (and variable)
        std::string rewritten;
    } cases[] = {
        // Tagged 18Jan2008: an untagged E section (labels, file name, one line per
        // variable), taken as variables of different units; no trait groups.
        {"previous layout",
         head + "18Jan2008\n1 0.5\n0 2\n1 0\n0 1\n2\nalt slope E.txt\n100 200\n5 6\n0\nSMW 1\n0\n1\n7 8\n",
         "1\n1\n1\n1\nn\n",
         rewrittenHead + "1\t0.5\t\n0\t2\t\n\n1\t0\t\n0\t1\t\n\n"
                         "2 \n97Sep08 \n2 \n3\t3\t\nalt\tslope\t\nE.txt \n100\t200\t\n5\t6\t\n"
                         "0 \nSMW 1\n0\n0\n"},
        // Untagged: per OTU one token of two-digit trait codes, then its W values.
        {"oldest layout", head + "0102 3 0\n1105 0 4\n0\n0\n", "1\n1\n1\nn\n",
         rewrittenHead + "1\t2\t\n11\t5\t\n\n3\t0\t\n0\t4\t\n\n0 \n0 \nSMW 1\n0\n0\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        KelborFolder folder;
        folder.Write("pFormda.txt", c.file);
        folder.Write("pTrk.txt", "pFormda.txt\n07Jul17\n");
        // The session menu shows four times: on opening p, on return from the analysis menu, once
        // d has its data, and on reopening d, which proves that the rewritten file can be read.
        const KelborResult run =
            folder.Run("O\np\nV\nC\nC\nN\nd\n2\np\n2\n" + std::string(c.keep) + "C\nO\nd\nC\nX\n");
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(Count(run.out, "SESSION MENU"), 4);
        EXPECT_EQ(WithoutTimeStamp(folder.Read("dFormda.txt")), c.rewritten);
        // Opening an earlier layout and taking data from it must leave the source file untouched.
        EXPECT_EQ(folder.Read("pFormda.txt", false), c.file);
    }
}

}  // namespace
