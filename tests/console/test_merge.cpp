/*
 * Merges the data files of two sessions through the console dialogue and checks the merged file,
 * the sources and the screen. SetUp gives each test the same two sources and keeps their texts, so
 * a test can edit a copy and later tell whether the program touched a file. The first test follows
 * a successful merge until the new session is reopened. The second edits a source before each run
 * to provoke one refusal, and expects the data options again and no merged file.
 */
#include <gtest/gtest.h>

#include <string>

#include "console/data_fixture.h"
#include "console/run_kelbor.h"
#include "console/test_import_answers.h"

using import_test::Contains;
using import_test::Count;

namespace {

// Shown on entering a session without data and again after a refused merge.
const std::string dataOptions =
    "Options:\n   1  format raw data \n   2  use formatted data from another session\n"
    "   3  merge formatted data from two sessions\n   4  return to main menu \nType option no.: ";

// The sources get data files but no track files: the merge finds them by session name plus
// "Formda.txt".
class MergeConsoleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        first_ = DataFixture("derive_sourceFormda.txt");
        second_ = DataFixture("merge_secondFormda.txt");
        folder_.Write("srcFormda.txt", first_);
        folder_.Write("secFormda.txt", second_);
    }
    KelborFolder folder_;
    std::string first_, second_;
};

// After the merge the script leaves the session, reopens it and enters the community analysis,
// which shows that the merged file can be read back.
TEST_F(MergeConsoleTest, AMergedSessionOpensLikeAnImportedOne)
{
    const KelborResult run = folder_.Run("N\nmer\n3\nsrc\nsec\nC\nO\nmer\nV\nC\nC\nX\n");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(Contains(run.out, "\nEnter names of the sessions from which data is to be merged:"
                                  "\nFirst session name: Second session name: "));
    // Shown after the merge, after reopening, and on return from the analysis.
    EXPECT_EQ(Count(run.out, "SESSION MENU"), 3);
    EXPECT_TRUE(Contains(run.out, "ANALYSIS OF COMMUNITY STRUCTURES"));
    EXPECT_EQ(folder_.Read("merTrk.txt"), "merFormda.txt\n07Jul17\n");
    EXPECT_EQ(folder_.Read("srcFormda.txt", false), first_);
    EXPECT_EQ(folder_.Read("secFormda.txt", false), second_);

    const std::string merged = folder_.Read("merFormda.txt");
    // A search limited to position 0 tests for a prefix: the title line joins both source file
    // names.
    EXPECT_EQ(merged.rfind("srcFormda.txt secFormda.txt \n", 0), 0u);
    // 8 communities, the second session's R1 renamed; o2 (absent everywhere) dropped.
    EXPECT_TRUE(Contains(merged, "8 \nR1\tR2\tR3\tR4\tR5\tR6\tR1b\tS2\t\n6 \n"));
    // Each source keeps to its own block: the first three OTUs have zeros in the last two
    // communities, the other three in the first six. The species rows below follow from this, as
    // Carex nigra has just the third OTU, 0 1 1 0 2 2 0 0, and so gets 01101100.
    EXPECT_TRUE(Contains(merged, "25Jun2016 \n1.5\t1\t1\t\n3.5\t1\t2\t\n4.5\t0\t3\t\n5.5\t1\t1\t\n"
                                 "6.5\t0\t2\t\n7.5\t1\t3\t\n\n"
                                 "1\t0\t2\t0\t3\t0\t0\t0\t\n2\t4\t-999\t1\t0\t5\t0\t0\t\n"
                                 "0\t1\t1\t0\t2\t2\t0\t0\t\n0\t0\t0\t0\t0\t0\t1\t2\t\n"
                                 "0\t0\t0\t0\t0\t0\t3\t0\t\n0\t0\t0\t0\t0\t0\t0\t4\t\n"));
    // Both E file names, read back whole although they hold blanks.
    EXPECT_TRUE(Contains(merged, "pH\twet\t\nenv.txt env two.txt \n5\t6\t-999\t7\t8\t9\t4\t4.5\t\n"
                                 "1\t0\t1\t1\t0\t0\t0\t1\t\n"));
    // Poa annua of both sessions is one species; Festuca rubra left with o2.
    EXPECT_TRUE(Contains(merged, "3 \nspecies.txt \nPoa annua\nCarex nigra\nJuncus effusus\n"
                                 "11111111\n01101100\n00000011\n100\n100\n010\n100\n001\n001\n"));
    // The first session's phylogeny does not cover the merged OTUs: none is written.
    EXPECT_TRUE(Contains(merged, "SMW 1\n0\n1\n1\t1\t2\t\n"));
}

// Each case makes one edit to an otherwise mergeable second session, so the message can come from
// that mismatch alone.
TEST_F(MergeConsoleTest, RefusalsShowTheOptionsAgainAndWriteNothing)
{
    const struct {
        const char* what;
        // The search takes the first match, so some texts include neighbouring lines to hit the
        // intended place.
        std::string from, to;
        std::string message;
    } cases[] = {
        {"trait order", "size\twoody\tform", "woody\tsize\tform",
         "\nLabels for traits do not match (or their order).\n\n"},
        {"trait types", "3\t1\t2\t\n0\t0\t0\t\n3\t2\t3", "3\t1\t3\t\n0\t0\t0\t\n3\t2\t3",
         "\nTrait types do not match.\n\n"},
        {"cover-abundance codes", "0\t0\t\n0\t0\t0\t0\t0\t0\t0\t", "0\t0\t\n0\t0\t0\t0\t0\t0\t9\t",
         "\nTranslating values for cover-abundance scale codes do not match.\n\n"},
        {"variable types", "5 \n3\t1\t\n", "5 \n3\t3\t\n", "\nThe types of environmental variables do not match.\n\n"},
        {"variable labels", "pH\twet", "pH\tdry", "\nLabels for environmental variables do not match.\n\n"},
        {"species on one side",
         "2 \nspecies two.txt \nPoa annua\nJuncus effusus\n11\n11\n10\n01\n01\n", "0 \n",
         "\nOne session has species names and the other not.\nBoth files must have or not have species names.\n\n"},
        {"a 70-character label used in both", "R1\tS2", std::string(70, 'L') + "\tS2",
         "\nThere are releve labels in the second session that are identical to\nlabels in the first session. "
         "Change them (or reduce the second\nsession labels length to 69 letters or digits) and try again.\n"},
    };
    // The first session gets the 70-character label in place of R6.
    const std::string first = import_test::Contains(first_, "R6\t\n")
                                  ? first_.substr(0, first_.find("R6\t\n")) + std::string(70, 'L') +
                                        first_.substr(first_.find("R6\t\n") + 2)
                                  : first_;
    // The long label stays in the first session for all cases. It does no harm until the second
    // session uses it too: a clash is solved by adding a letter, as in R1b, and 70 characters
    // leave no room for one.
    folder_.Write("srcFormda.txt", first);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string second = second_;
        // Without a match there would be no edit to test, and replace would throw.
        ASSERT_NE(second.find(c.from), std::string::npos);
        second.replace(second.find(c.from), c.from.size(), c.to);
        folder_.Write("secFormda.txt", second);
        const KelborResult run = folder_.Run("N\nmer\n3\nsrc\nsec\n4\nX\n");
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, "");
        // Joining prompt, message and options in one search proves that nothing else is printed
        // between them.
        EXPECT_TRUE(Contains(run.out, "Second session name: " + c.message + dataOptions));
        EXPECT_EQ(Count(run.out, dataOptions), 2);
        EXPECT_FALSE(folder_.Exists("merFormda.txt"));
        // Starting the session creates the track file, but a refused merge enters nothing in it.
        EXPECT_EQ(folder_.Read("merTrk.txt"), "");
        EXPECT_EQ(folder_.Read("secFormda.txt", false), second);
    }
}

}  // namespace
