/*
 * Joins two formatted data files through MergeFormda and checks what ends up on disk and in the
 * session globals. The Merge helper writes both inputs, loads the first with OpenFormda, merges
 * the second and keeps the console text for the test. A merge that succeeds is judged by loading
 * merFormda.txt afresh, a refused or broken one by that file being absent.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "session/formatted_data.h"
#include "session/globals.h"
#include "session/merge.h"
#include "common/console_capture.h"
#include "common/session_files_fixture.h"

namespace {

using session_test::Exists;
using session_test::ReadFile;
using session_test::WriteText;

std::string Fixture(const std::string& name) { return ReadFile(std::string(KELBOR_TEST_DATA) + "/" + name); }

// Changes the first occurrence only. If the text is not there the test is marked as failed, but
// the input comes back unchanged and the test goes on.
std::string Replaced(std::string text, const std::string& from, const std::string& to)
{
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// The first session (the derivation fixture: 4 OTUs, 6 communities R1-R6) is loaded and
// merged into session mer with the second file written here.
class MergeTest : public session_test::SessionFilesTest {
protected:
    int Merge(const std::string& first, const std::string& second)
    {
        WriteText("srcFormda.txt", first);
        WriteText("secFormda.txt", second);
        std::snprintf(whichFormda, sizeof whichFormda, "srcFormda.txt");
        std::snprintf(sessionName, sizeof sessionName, "mer");
        OpenFormda(1);
        std::snprintf(dataName, sizeof dataName, "srcFormda.txt");
        char name[] = "secFormda.txt";
        // Capture starts after the first file is loaded, so out_ holds only what the merge prints.
        // If MergeFormda throws, out_ keeps its old value and the exception reaches the test.
        CapturedConsole console;
        const int result = MergeFormda(name);
        console.Stop();
        out_ = console.Out();
        return result;
    }
    std::string out_;
};

TEST_F(MergeTest, TheOldestLayoutReadsTwoCharactersPerTrait)
{
    // Drops the tag line and puts each OTU's traits and community values on one row: 550101 is
    // read as 55, 01, 01, giving 55, 1, 1, and the 3 and 0 after 650002 land in columns 6 and 7,
    // behind the six communities of the first session.
    const std::string second = Replaced(Fixture("merge_secondFormda.txt"),
                                        "25Jun2016 \n5.5\t1\t1\t\n6.5\t0\t2\t\n7.5\t1\t3\t\n\n1\t2\t\n3\t0\t\n0\t4\t\n",
                                        "550101\t1\t2\n650002\t3\t0\n750103\t0\t4\n");
    ASSERT_EQ(Merge(Fixture("derive_sourceFormda.txt"), second), 1);
    // The merged data in memory is released first, so the checks below see what was written to the
    // file.
    FreeGlobals2();
    std::snprintf(whichFormda, sizeof whichFormda, "merFormda.txt");
    OpenFormda(1);
    ASSERT_EQ(tcst, 6);
    ASSERT_EQ(ncsm, 8);
    EXPECT_EQ(std::vector<double>(csm_Float[3], csm_Float[3] + 3), (std::vector<double>{55, 1, 1}));
    EXPECT_EQ(std::vector<double>(csm_Float[5], csm_Float[5] + 3), (std::vector<double>{75, 1, 3}));
    EXPECT_EQ(std::vector<double>(cadat[4], cadat[4] + 8), (std::vector<double>{0, 0, 0, 0, 0, 0, 3, 0}));
    EXPECT_STREQ(envName, "env.txt env two.txt");
    EXPECT_FALSE(hasPhylogeny);
}

TEST_F(MergeTest, ARenamedLabelStillInUseRefusesAndKeepsTheFirstDataSet)
{
    // The first session already has R1b, so the second session's R1 cannot be renamed.
    const std::string first = Replaced(Fixture("derive_sourceFormda.txt"), "R1\tR2\t", "R1\tR1b\t");
    EXPECT_EQ(Merge(first, Fixture("merge_secondFormda.txt")), 0);
    EXPECT_NE(out_.find("labels in the first session. Change them"), std::string::npos);
    EXPECT_EQ(tcst, 4);
    EXPECT_EQ(ncsm, 6);
    EXPECT_STREQ(reLabel[1], "R1b");
    EXPECT_STREQ(dataName, "srcFormda.txt");
    EXPECT_FALSE(Exists("merFormda.txt"));
}

TEST_F(MergeTest, ASecondFileEndingEarlyEndsTheRun)
{
    std::string second = Fixture("merge_secondFormda.txt");
    // Cuts the file just before its third trait row, leaving two of the three OTUs and no
    // community values.
    second = second.substr(0, second.find("7.5\t1"));
    try {
        Merge(Fixture("derive_sourceFormda.txt"), second);
        ADD_FAILURE() << "no failure code";
    } catch (int code) {
        EXPECT_EQ(code, 2);
    }
    EXPECT_FALSE(Exists("merFormda.txt"));
}

}  // namespace
