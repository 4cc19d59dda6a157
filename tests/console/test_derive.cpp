#include <gtest/gtest.h>

#include <string>

#include "console/data_fixture.h"
#include "console/run_kelbor.h"
#include "console/test_import_answers.h"

using import_test::Contains;
using import_test::Count;

namespace {

std::string Replaced(std::string text, const std::string& from, const std::string& to)
{
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

const std::string communityOptions =
    "Communities:\n   1  keep the same \n   2  modify \n   3  pool according to groups \n"
    "   4  compute change between communities\n"
    "   5  pool for split moving-window edge detection (spatial or temporal series)\nType option no.: ";

// A folder with the session src (the derivation fixture and a short track file).
class DeriveConsoleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        source_ = DataFixture("derive_sourceFormda.txt");
        folder_.Write("srcFormda.txt", source_);
        folder_.Write("srcTrk.txt", "srcFormda.txt\n07Jul17\n");
    }
    // A new session der derived from src with the given answers to the dialogue; the
    // session is then left, reopened and left again.
    KelborResult Derive(const std::string& answers)
    {
        KelborResult run = folder_.Run("N\nder\n2\nsrc\n2\n" + answers + "C\nO\nder\nC\nX\n");
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(Count(run.out, "SESSION MENU"), 2);
        EXPECT_EQ(folder_.Read("derTrk.txt"), "derFormda.txt\n07Jul17\n");
        EXPECT_EQ(folder_.Read("srcFormda.txt", false), source_);
        EXPECT_EQ(folder_.Read("srcTrk.txt", false), "srcFormda.txt\n07Jul17\n");
        derived_ = folder_.Read("derFormda.txt");
        return run;
    }
    KelborFolder folder_;
    std::string source_, derived_;
};

TEST_F(DeriveConsoleTest, KeepingEverythingWritesTheSameData)
{
    const KelborResult run = Derive("1\n1\n1\n1\nn\n");
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(Contains(run.out, "GETTING DATA FROM ANOTHER SESSION"));
    EXPECT_TRUE(Contains(run.out, "Trim OTUs absent in all communities? y/n "));
    // Only the title (the source file's name) and the time stamp differ.
    EXPECT_EQ(derived_, MaskTimes(Replaced(source_, "source data \n", "srcFormda.txt \n")));
}

TEST_F(DeriveConsoleTest, ChosenSubsetsWithTheTrim)
{
    Derive("2\n2\nk form size\ny\n2\n3\nk 4 2 1\ny\n2\n4\nk R6 R1 R2 R3\ny\n2\n1\nk wet\ny\ny\n");
    EXPECT_TRUE(Contains(derived_, "2 \nform\tsize\t\n2\t3\t\n0\t0\t\n2\t2\t\n4 \nR6\tR1\tR2\tR3\t\n2 \n"));
    EXPECT_TRUE(Contains(derived_, "25Jun2016 \n3\t4.5\t\n1\t1.5\t\n\n2\t0\t1\t1\t\n0\t1\t0\t2\t\n"));
    EXPECT_TRUE(Contains(derived_, "1 \n97Sep08 \n4 \n1\t\nwet\t\nenv.txt \n0\t1\t0\t1\t\n"));
    EXPECT_TRUE(Contains(derived_, "2 \nspecies.txt \nPoa annua\nCarex nigra\n1111\n1011\n01\n10\n"));
    EXPECT_TRUE(Contains(derived_, "SMW 1\n1\n3\n0\t3\t\n3\t0\t\n1\n2\t1\t\n"));
}

TEST_F(DeriveConsoleTest, PoolingByGroupsTypedOrderedByGroups)
{
    const KelborResult run = Derive("1\n1\n3\n2\n2\nk dry wet\ny\ny\n3 3\n1\nn\n");
    EXPECT_TRUE(Contains(run.out, "SET GROUP PARTITION"));
    EXPECT_TRUE(Contains(run.out, "\nWarning! Binary environmental variables will be averaged, and "
                                  "therefore will become quantitative.\n"));
    EXPECT_TRUE(Contains(derived_, "2 \ndry\twet\t\n4 \n"));
    EXPECT_TRUE(Contains(derived_, "\n1\t1\t\n0\t0\t\n3\t2\t\n0.666667\t1.33333\t\n"));
    // Both variables are group means now: quantitative in different units.
    EXPECT_TRUE(Contains(derived_, "2 \n3\t3\t\npH\twet\t\nenv.txt \n5.5\t8\t\n0.666667\t0.333333\t\n"));
    EXPECT_FALSE(Contains(derived_, "nan"));
}

TEST_F(DeriveConsoleTest, PoolingByGroupsReadFromAFileAfterBadFiles)
{
    folder_.Write("badgroups.txt", "dry dry wet mud dry wet\n");
    folder_.Write("groups.txt", "dry dry wet wet dry wet\n");
    const KelborResult run =
        Derive("1\n1\n3\n2\n2\nk dry wet\ny\nn\nf\nnone.txt\nf\nbadgroups.txt\ny\nf\ngroups.txt\ny\n1\nn\n");
    EXPECT_TRUE(Contains(run.err, "\ncan't open none.txt \n"));
    EXPECT_EQ(Count(run.err, "\nError!! Enter again. \n"), 1);
    EXPECT_TRUE(Contains(run.out, "Groups:\tdry\tdry\twet\tmud\tdry\twet\t\n"));
    // dry = R1, R2, R5; wet = R3, R4, R6.
    EXPECT_TRUE(Contains(derived_, "\n1.33333\t0.666667\t\n0\t0\t\n2\t3\t\n1\t1\t\n"));
}

TEST_F(DeriveConsoleTest, ChangeBetweenPairedCommunities)
{
    const KelborResult run = Derive("1\n1\n4\n1\n2\n1\nn\n");
    EXPECT_TRUE(Contains(run.out, "\nTo compute change each vegetation unit must have two communities.\n"));
    EXPECT_TRUE(Contains(derived_, "3 \n1\t2\t3\t\n4 \n"));
    EXPECT_TRUE(Contains(derived_, "\n-1\t-2\t-3\t\n0\t0\t0\t\n2\t-999\t5\t\n1\t-1\t0\t\n"));
    EXPECT_TRUE(Contains(derived_, "env.txt \n1\t-999\t1\t\n-1\t0\t0\t\n"));
}

TEST_F(DeriveConsoleTest, ChangeOnAnOddNumberOfCommunitiesIsRefused)
{
    folder_.Write("fiveFormda.txt", DataFixture("derive_fiveFormda.txt"));
    const KelborResult run = folder_.Run("N\nder\n2\nfive\n2\n1\n1\n4\n1\nn\nC\nX\n");
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(Contains(run.out, "\nThis option is not possible, for the number of communities must be even.\n"));
    EXPECT_EQ(Count(run.out, communityOptions), 2);
    EXPECT_TRUE(Contains(folder_.Read("derFormda.txt"), "5 \nA\tB\tC\tD\tE\t\n"));
}

TEST_F(DeriveConsoleTest, SplitMovingWindowOnASingleCommunityIsRefused)
{
    // No even window size fits in one community: the option is refused, not asked forever.
    folder_.Write("oneFormda.txt", "one community \n1 \nh\t\n3\t\n0\t\n2\t\n1 \nA\t\n2 \n0\t\n"
                                   "0\t0\t0\t0\t0\t0\t0\t\n\n25Jun2016 \n1\t\n2\t\n\n1\t\n3\t\n\n0 \n0 \n"
                                   "SMW 1\n0\n0\nMon Dec 21 10:00:00 2026\n");
    const KelborResult run = folder_.Run("N\nder\n2\none\n2\n1\n1\n5\n1\nn\nC\nX\n");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(Contains(run.out, "\nThis option is not possible, for the number of communities must be at "
                                  "least 2.\n"));
    EXPECT_FALSE(Contains(run.out, "Enter the size of the split moving-window"));
    EXPECT_EQ(Count(run.out, communityOptions), 2);
    EXPECT_TRUE(Contains(folder_.Read("derFormda.txt"), "1 \nA\t\n2 \n"));
}

TEST_F(DeriveConsoleTest, ChoosingOTUsOfADataSetWithoutOTUsIsRefused)
{
    // The trim leaves no OTU when only OTU 2, absent everywhere, is kept; a derivation from
    // that session cannot choose among its OTUs: modify is refused and the options shown again.
    KelborResult run = folder_.Run("N\nnone\n2\nsrc\n2\n1\n2\n1\nk 2\ny\n1\n1\ny\nC\nX\n");
    ASSERT_EQ(run.status, 0) << run.err;
    ASSERT_TRUE(Contains(folder_.Read("noneFormda.txt"), "6 \nR1\tR2\tR3\tR4\tR5\tR6\t\n0 \n"));
    run = folder_.Run("N\nder\n2\nnone\n2\n1\n2\n1\n1\n1\nn\nC\nX\n");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(Contains(run.out, "\nThis option is not possible: the data set has no OTUs.\n"));
    EXPECT_EQ(Count(run.out, "Populations:\n   1  keep the same \n   2  modify \nType option no.: "), 2);
    EXPECT_FALSE(Contains(run.out, "Enter new number of OTUs:"));
    EXPECT_TRUE(Contains(folder_.Read("derFormda.txt"), "6 \nR1\tR2\tR3\tR4\tR5\tR6\t\n0 \n"));
}

TEST_F(DeriveConsoleTest, SplitMovingWindowOfAnEvenSize)
{
    const KelborResult run = Derive("1\n1\n5\n3\n4\n1\nn\n");
    EXPECT_TRUE(Contains(run.out, "\nEnter the size of the split moving-window (must be even): "
                                  "\nEnter again. Must be even.\nEnter the size"));
    EXPECT_TRUE(Contains(run.out, "\nReleve labels correspond to the labels of the first\n 5 previous "
                                  "communities in the series.\n"));
    EXPECT_TRUE(Contains(derived_, "5 \nR1\tR2\tR3\tR4\tR5\t\n4 \n"));
    EXPECT_TRUE(Contains(derived_, "\n0.5\t1\t1\t1.5\t1.5\t\n"));
    EXPECT_TRUE(Contains(derived_, "\nSMW 2\n"));
}

TEST_F(DeriveConsoleTest, AveragingNominalVariablesIsRefused)
{
    // wet made nominal: pooling and split moving windows are refused, change is allowed.
    source_ = Replaced(source_, "5 \n3\t1\t\n", "5 \n3\t2\t\n");
    folder_.Write("srcFormda.txt", source_);
    const KelborResult run = Derive("1\n1\n3\n5\n4\n1\n2\n1\nn\n");
    const std::string refusal =
        "\nThis option not allowed with this data: pooling environmental variables that are qualitative "
        "is not possible.\n";
    EXPECT_EQ(Count(run.out, refusal), 2);
    EXPECT_EQ(Count(run.out, communityOptions), 3);
    EXPECT_TRUE(Contains(run.out, "\nWarning! Change in environmental variables that are qualitative\n"
                                  "will result in a binary variable: 1 if there is change, 0 if there is not.\n"));
    // The nominal wet becomes 1 where it changed: 1 -> 0, 1 -> 1, 0 -> 0.
    EXPECT_TRUE(Contains(derived_, "5 \n3\t1\t\npH\twet\t\nenv.txt \n1\t-999\t1\t\n1\t0\t0\t\n"));
}

TEST_F(DeriveConsoleTest, NominalVariablesOfAnEarlierSessionDoNotRefusePooling)
{
    // A session with a nominal E is opened and left first in the same run.
    folder_.Write("nomFormda.txt", Replaced(source_, "5 \n3\t1\t\n", "5 \n3\t2\t\n"));
    folder_.Write("nomTrk.txt", "nomFormda.txt\n07Jul17\n");
    const KelborResult run =
        folder_.Run("O\nnom\nC\nN\nder\n2\nsrc\n2\n1\n1\n3\n2\n2\nk dry wet\ny\ny\n3 3\n1\nn\nC\nX\n");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Count(run.out, "SESSION MENU"), 2);
    EXPECT_FALSE(Contains(run.out, "This option not allowed with this data"));
    EXPECT_TRUE(Contains(folder_.Read("derFormda.txt"), "2 \ndry\twet\t\n4 \n"));
}

// A session whose track was emptied (N on an existing name) still has its data file, and
// other sessions may use that file as it is: neither a derivation nor a merge may take it
// as a source, since they write this session's own file. Typed by another path to the
// same file, it is refused the same way.
TEST(DeriveOwnFileTest, ThisSessionsOwnFileIsRefusedAsASource)
{
    const std::string dataOptions =
        "Options:\n   1  format raw data \n   2  use formatted data from another session\n"
        "   3  merge formatted data from two sessions\n   4  return to main menu \nType option no.: ";
    const std::string refusal =
        "\nFile srcFormda.txt is this session's own formatted data file: its data can only be "
        "used as it is.\n";
    const struct {
        const char* road;
        std::string answers;
        std::string typedFile;
    } cases[] = {
        {"derived from its own name", "2\nsrc\n2\n", "srcFormda.txt"},
        {"derived from another path to its file", "2\n./src\n2\n", "./srcFormda.txt"},
        {"merged as the first session", "3\nsrc\n", "srcFormda.txt"},
        {"merged as the second session", "3\nsec\n./src\n", "./srcFormda.txt"},
    };
    const std::string source = DataFixture("derive_sourceFormda.txt");
    const std::string second = DataFixture("merge_secondFormda.txt");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.road);
        KelborFolder folder;
        folder.Write("srcFormda.txt", source);
        folder.Write("secFormda.txt", second);
        folder.Write("useTrk.txt", "srcFormda.txt\n07Jul17\n");
        const KelborResult run = folder.Run("N\nsrc\n" + c.answers + "4\nX\n");
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_TRUE(Contains(run.out, Replaced(refusal, "srcFormda.txt", c.typedFile) + dataOptions));
        EXPECT_EQ(Count(run.out, dataOptions), 2);
        EXPECT_FALSE(Contains(run.out, "GETTING DATA FROM ANOTHER SESSION"));
        EXPECT_EQ(folder.Read("srcFormda.txt", false), source);
        EXPECT_EQ(folder.Read("secFormda.txt", false), second);
        EXPECT_EQ(folder.Read("srcTrk.txt"), "");
    }
    // Used as it is, its own file is only read: the session opens with it.
    KelborFolder folder;
    folder.Write("srcFormda.txt", source);
    const KelborResult run = folder.Run("N\nsrc\n2\nsrc\n1\nC\nX\n");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(Contains(run.out, "SESSION MENU"));
    EXPECT_EQ(folder.Read("srcFormda.txt", false), source);
    EXPECT_EQ(folder.Read("srcTrk.txt"), "srcFormda.txt\n07Jul17\n");
}

}  // namespace
