#include "shell/session_menu.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "common/console_capture.h"
#include "session/globals.h"
#include "common/session_files_fixture.h"

using namespace session_test;

namespace {

// A folder holding session src (the derivation fixture with its short track file), and
// the names of a session `name` as the main menu sets them.
class SessionMenuTest : public SessionFilesTest {
protected:
    void SetUp() override
    {
        SessionFilesTest::SetUp();
        WriteText("srcFormda.txt", ReadFile(std::string(KELBOR_TEST_DATA) + "/derive_sourceFormda.txt"));
        WriteText("srcTrk.txt", "srcFormda.txt\n07Jul17\n");
    }
    static void Enter(const char* name)
    {
        std::snprintf(sessionName, sizeof sessionName, "%s", name);
        std::snprintf(sessionShortName, sizeof sessionShortName, "%s", name);
        std::snprintf(whichTrack, sizeof whichTrack, "%sTrk.txt", name);
    }
    // Nothing of a data set is held any more.
    static void ExpectNoDataHeld()
    {
        EXPECT_EQ(chLabel, nullptr);
        EXPECT_EQ(reLabel, nullptr);
        EXPECT_EQ(csm_Float, nullptr);
        EXPECT_EQ(cadat, nullptr);
        EXPECT_EQ(env, nullptr);
        EXPECT_EQ(spp, nullptr);
        EXPECT_EQ(cstSppMap, nullptr);
        EXPECT_EQ(phylogenyRese, nullptr);
        EXPECT_EQ(traitGroups, nullptr);
    }
};

// Leaving a session releases its data and resets the analysis record, whether the
// session menu was left at once or after the analysis menu.
TEST_F(SessionMenuTest, LeavingTheSessionReleasesTheDataAndResetsTheRecord)
{
    for (const char* answers : {"C\n", "V\nC\nC\n"}) {
        SCOPED_TRACE(answers);
        Enter("src");
        std::strcpy(whichZaraze, "srcZaraze.txt");  // left by an earlier analysis
        nPart = nPartCst = 2;
        ConsoleInput input(answers);
        CapturedConsole console;
        IFSession();
        console.Stop();
        ExpectNoDataHeld();
        EXPECT_STREQ(whichZaraze, "NULL");
        EXPECT_EQ(nPart, 0);
        EXPECT_EQ(nPartCst, 0);
        EXPECT_STREQ(whichFormda, "srcFormda.txt");
        EXPECT_EQ(ReadFile("srcTrk.txt"), "srcFormda.txt\n07Jul17\n");
    }
}

// The data read while a session gets its data are released: taken as they are, they
// were read only to check them, and the session loads them from its new track file; a
// merge whose second session has no data releases the first session's data before the
// options are shown again.
TEST_F(SessionMenuTest, DataReadWhileTheSessionGetsItsDataAreReleased)
{
    const struct {
        const char* what;
        const char* answers;
        int result;
        const char* track;
    } cases[] = {
        {"taken as they are", "2\nsrc\n1\n", 0, "srcFormda.txt\n07Jul17\n"},
        {"merge with a session without data", "3\nsrc\nnone\n4\n", 1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Enter("use");
        WriteText("useTrk.txt", "");
        ConsoleInput input(c.answers);
        CapturedConsole console;
        EXPECT_EQ(SetFormda(), c.result);
        console.Stop();
        ExpectNoDataHeld();
        EXPECT_EQ(ReadFile("useTrk.txt"), c.track);
        EXPECT_FALSE(Exists("useFormda.txt"));
    }
}

}  // namespace
