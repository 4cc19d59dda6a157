/*
 * Drives the console dialogs that divide communities or OTUs into groups, and checks the group
 * numbers, labels, messages and track file that result. Answers are scripted as one string and
 * consumed in the order of the questions, so a dialog that asks one question more or less shifts
 * all later answers. SettingAnyGroups and GetPartition fill arrays passed by the test, while the
 * partition managers work on the session globals and store named partitions there. Group numbers
 * start at 1, but the index of the current partition starts at 0.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "numeric/arrays.h"
#include "session/formatted_data.h"
#include "session/globals.h"
#include "session/partitions.h"
#include "common/console_capture.h"
#include "common/session_files_fixture.h"

namespace {

using session_test::Exists;
using session_test::ReadFile;
using session_test::WriteText;

// The search resumes one character after each hit, so overlapping matches count too: "aa" is found
// twice in "aaa".
size_t Count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// Group labels for up to n groups (5 characters each).
struct Labels {
    // Owns the matrix and must not be copied, since both destructors would free the same rows. The
    // row count is kept because free2D needs it.
    explicit Labels(int n) : rows(newMatrix<char>(n, groupLabelSize)), n(n) {}
    ~Labels() { free2D(rows, n); }
    char** rows;
    int n;
};

// The six communities R1 .. R6 of the source fixture are loaded.
class PartitionTest : public session_test::SessionFilesTest {
protected:
    // The data file name has to be in whichFormda before OpenFormda reads it. The track name is
    // set as well, because the managers save their changes under it.
    void SetUp() override
    {
        SessionFilesTest::SetUp();
        std::snprintf(whichFormda, sizeof whichFormda, "%s/derive_sourceFormda.txt", KELBOR_TEST_DATA);
        OpenFormda(1);
        std::snprintf(whichTrack, sizeof whichTrack, "partTrk.txt");
    }
    // Runs SettingAnyGroups on the six communities with the given answers.
    void Ask(const std::string& answers)
    {
        ConsoleInput input(answers);
        CapturedConsole console;
        SettingAnyGroups(6, &groups, groupOf, labels.rows, "communities");
        console.Stop();
        out_ = console.Out();
        err_ = console.Err();
        // What the dialog left unread. A lone line end means the whole script was used, with no
        // answer skipped.
        rest_ = input.Rest();
    }
    std::vector<int> Groups() const { return std::vector<int>(groupOf, groupOf + 6); }

    // Six rows suffice because the dialog accepts at most as many groups as there are items.
    Labels labels{6};
    // Starts at a value no dialog can return, so a count that was never set shows up.
    int groups = -1;
    int groupOf[6] = {};
    std::string out_, err_, rest_;
};

// In the script, 1 picks the default labels and y says the items are ordered by groups, so only
// group sizes are asked. Sizes 4 2 put the first four communities in group 1 and the last two in
// group 2.
TEST_F(PartitionTest, GroupSizesMustAddUpAndLeaveNoGroupEmpty)
{
    // 0 groups is refused, then 2 groups with default labels; 6 + 0 leaves a group
    // empty and 3 + 2 misses an item; 4 + 2 is taken.
    Ask("0\n2\n1\ny\n6 0\n3 2\n4 2\n");
    EXPECT_EQ(groups, 2);
    EXPECT_EQ(Groups(), (std::vector<int>{1, 1, 1, 1, 2, 2}));
    EXPECT_STREQ(labels.rows[0], "1");
    EXPECT_STREQ(labels.rows[1], "2");
    EXPECT_NE(err_.find("Accepted input: 1 to 6"), std::string::npos);
    // One for 6 0 and one for 3 2; the refused 0 groups has its own message with the accepted
    // range.
    EXPECT_EQ(Count(err_, "\nError!! Reenter!!\n"), 2u);
    EXPECT_NE(out_.find("SET GROUP PARTITION"), std::string::npos);
    EXPECT_NE(out_.find("Specify the number of groups of communities: "), std::string::npos);
    EXPECT_NE(out_.find("\nGroups:            1   2   \nNumber of communities: "), std::string::npos);
    EXPECT_EQ(rest_, "\n");
}

// After the labels are confirmed with y, the answer n leads to membership by label, one label per
// community. A is group 1 and B group 2, so the last row, B A B A A B, becomes 2 1 2 1 1 2.
TEST_F(PartitionTest, MembershipByLabelRefusesUnknownLabelsAndEmptyGroups)
{
    // Labels A and B typed; Z is no group, then A everywhere leaves B empty.
    Ask("2\n2\nk A B\ny\nn\nk A B Z A B A\ny\nk A A A A A A\ny\nk B A B A A B\ny\n");
    EXPECT_EQ(groups, 2);
    EXPECT_STREQ(labels.rows[0], "A");
    EXPECT_STREQ(labels.rows[1], "B");
    EXPECT_EQ(Groups(), (std::vector<int>{2, 1, 2, 1, 1, 2}));
    EXPECT_EQ(Count(err_, "\nError!! Enter again. \n"), 2u);
    EXPECT_NE(out_.find("\nEnter group membership (label) for communities:\ncommunities:\t"
                        "R1\tR2\tR3\tR4\tR5\tR6\t\n"),
              std::string::npos);
}

TEST_F(PartitionTest, RepeatedGroupLabelsAreAskedAgain)
{
    // With two groups labelled A no membership by label could ever fill the second one:
    // the labels are asked again.
    Ask("2\n2\nk A A\ny\nk A B\ny\nn\nk B A B A A B\ny\n");
    EXPECT_EQ(groups, 2);
    EXPECT_STREQ(labels.rows[1], "B");
    EXPECT_EQ(Groups(), (std::vector<int>{2, 1, 2, 1, 1, 2}));
    EXPECT_EQ(Count(err_, "\nError!! Enter again. \n"), 1u);
    // Two label prompts but a single answer for the number of groups: a refusal goes back to the
    // labels, not to the start of the dialog.
    EXPECT_EQ(Count(out_, "\nEnter labels (max. 4 alphanumeric characters):\n"), 2u);
    EXPECT_EQ(rest_, "\n");
}

// The short file holds two labels for six communities, and the good one has a seventh word that is
// not used. The failed files are not followed by a y in the script, because confirmation is asked
// only once a row of labels has been read.
TEST_F(PartitionTest, MembershipFromAFileAfterFilesThatFail)
{
    WriteText("short.txt", "A B\n");
    WriteText("groups.txt", "B B A A B A extra\n");
    // A file that does not open and one that ends early are failed attempts.
    Ask("2\n2\nk A B\ny\nn\nf missing.txt\nf short.txt\nf groups.txt\ny\n");
    EXPECT_EQ(Groups(), (std::vector<int>{2, 2, 1, 1, 2, 1}));
    EXPECT_NE(err_.find("can't open"), std::string::npos);
    EXPECT_NE(out_.find("Groups:\tB\tB\tA\tA\tB\tA\t\n"), std::string::npos);
}

TEST_F(PartitionTest, ClusterRecordCutIntoGroupsKeepingTheirOrder)
{
    struct Case {
        int count, groups;
        // One line per merge: a number, the size of the joined cluster, then its members counted
        // from 1.
        const char* record;
        std::vector<int> expected;
    };
    const std::vector<Case> cases = {
        {4, 2, "0.1 2 1 2\n0.2 2 3 4\n0.9 4 1 2 3 4\n", {1, 1, 2, 2}},
        {5, 3, "0.1 2 2 5\n0.2 2 1 3\n0.3 4 1 3 2 5\n0.4 5 1 3 2 5 4\n", {1, 2, 1, 3, 2}},
        {3, 3, "0.1 2 1 2\n0.2 3 1 2 3\n", {1, 2, 3}},
    };
    // Cutting n items into g groups amounts to applying the first n - g merges. In the second case
    // 5 - 3 = 2 merges give {2,5} and {1,3} and leave 4 alone; numbering the groups by their first
    // item yields 1 2 1 3 2. With 3 groups of 3 items no merge applies.
    for (const auto& c : cases) {
        WriteText("clus.txt", c.record);
        std::snprintf(whichReClus, sizeof whichReClus, "clus.txt");
        // Hides the fixture's array of the same name, since the number of items differs by case.
        std::vector<int> groupOf(c.count, 0);
        EXPECT_EQ(GetPartition(c.count, c.groups, groupOf.data(), 'r'), 1);
        EXPECT_EQ(groupOf, c.expected) << c.record;
    }
    // The letter chooses the record: r reads whichReClus, c reads whichCstClus. A file that does
    // not open must return 0 and leave the caller's array alone, which the 7s make visible.
    std::snprintf(whichCstClus, sizeof whichCstClus, "none.txt");
    std::vector<int> untouched = {7, 7};
    CapturedConsole console;
    EXPECT_EQ(GetPartition(2, 1, untouched.data(), 'c'), 0);
    EXPECT_EQ(untouched, (std::vector<int>{7, 7}));
}

TEST_F(PartitionTest, ClusterRecordOfferedWhenTheTrackNamesOne)
{
    WriteText("clus.txt", "0.1 2 1 2\n0.2 2 3 4\n0.3 2 5 6\n0.4 4 1 2 3 4\n0.5 6 1 2 3 4 5 6\n");
    std::snprintf(whichReClus, sizeof whichReClus, "clus.txt");
    // This flag makes the dialog offer the record as a source; without it the extra question is
    // not in the script.
    hasReClus = 1;
    Ask("3\n1\n2\n");
    EXPECT_EQ(Groups(), (std::vector<int>{1, 1, 2, 2, 3, 3}));
    EXPECT_NE(out_.find("\nGet partition from: \n   1  keyboard or file \n   2  cluster analysis record \n"),
              std::string::npos);
    EXPECT_EQ(out_.find("ordered by groups"), std::string::npos);

    // A record that does not open falls back to the questions.
    std::snprintf(whichReClus, sizeof whichReClus, "gone.txt");
    // The second 2 asks for the record again; y and 3 3 are used only because the dialog goes on
    // to the usual questions after the failure.
    Ask("2\n1\n2\ny\n3 3\n");
    EXPECT_EQ(Groups(), (std::vector<int>{1, 1, 1, 2, 2, 2}));
    EXPECT_NE(err_.find("can't open"), std::string::npos);
    // The flag is a global and outlives the test object.
    hasReClus = 0;
}

// A label has room for four characters and the terminator, so 9999 is the last number that fits
// and 10000 is cut to its first four digits. No data set is needed here.
TEST(GroupLabels, DefaultLabelsStayWithinFourCharacters)
{
    const int n = 10000;
    Labels labels(n);
    DefaultGroupLabels(n, labels.rows);
    EXPECT_STREQ(labels.rows[0], "1");
    EXPECT_STREQ(labels.rows[9998], "9999");
    EXPECT_STREQ(labels.rows[9999], "1000");
}

TEST_F(PartitionTest, CommunityPartitionManagerRecordsChangesInTheTrack)
{
    {
        ConsoleInput input("first\n2\n1\ny\n3 3\n");
        CapturedConsole console;
        IFGroupMembership();
        console.Stop();
        EXPECT_NE(console.Out().find("\nThere is no communities partition specified\n"), std::string::npos);
        EXPECT_NE(console.Out().find("Enter name for new partition: "), std::string::npos);
    }
    EXPECT_EQ(nPart, 1);
    EXPECT_EQ(whichPart, 0);
    EXPECT_EQ(nGroups, 2);
    // The current partition is a pointer to the stored row, not a copy, so a change through
    // groupRel changes the stored partition.
    EXPECT_EQ(groupRel, groupRelP[0]);
    EXPECT_EQ(groupRel[5], 2);
    EXPECT_NE(ReadFile("partTrk.txt").find("first"), std::string::npos);

    // A second partition, then seeing the first and selecting it again.
    cohe = 3;
    // Results tied to the old partition are given nonzero marks here, so that their reset to 0 by
    // the new partition can be seen below.
    hasRo = hasProbRo = 1;
    {
        ConsoleInput input("n\nsecond\n3\n1\ny\n2 2 2\n");
        CapturedConsole console;
        IFGroupMembership();
    }
    EXPECT_EQ(nPart, 2);
    EXPECT_EQ(whichPart, 1);
    EXPECT_EQ(nGroups, 3);
    EXPECT_EQ(cohe, 0);
    EXPECT_EQ(hasRo, 0);
    EXPECT_EQ(hasProbRo, 0);
    {
        // r shows the current partition, s selects by the number shown in the list, and x leaves.
        // Number 1 in the list is index 0 in whichPart.
        ConsoleInput input("r\ns\n1\nx\n");
        CapturedConsole console;
        IFGroupMembership();
        console.Stop();
        EXPECT_NE(console.Out().find("\t(1)  first\n\t(2)  second\nCurrent partition: (2)  second\n"),
                  std::string::npos);
        EXPECT_NE(console.Out().find("Communities: \tR1\tR2\tR3\tR4\tR5\tR6\t\n  Group: \t1\t1\t2\t2\t3\t3\t\n"),
                  std::string::npos);
    }
    EXPECT_EQ(whichPart, 0);
    EXPECT_EQ(nGroups, 2);

    // Leaving without a change does not touch the track.
    std::remove("partTrk.txt");
    {
        ConsoleInput input("x\n");
        CapturedConsole console;
        IFGroupMembership();
    }
    // The file was removed just before, because the earlier runs had written it; its absence now
    // proves that nothing was saved.
    EXPECT_FALSE(Exists("partTrk.txt"));
}

TEST_F(PartitionTest, OTUPartitionManagersGroupTheUnitsOfALevel)
{
    // The number of units to divide is taken from this entry. With one unit per OTU the sizes 3 1
    // must add up to 4.
    rcst[0] = tcst;  // 4 OTU units at level 1
    poolCSTopt = 2;
    {
        ConsoleInput input("pfts\n2\n1\ny\n3 1\n");
        CapturedConsole console;
        IFGroupCstMembershipNEW();
        console.Stop();
        EXPECT_NE(console.Out().find("\nThere is no PFT partition specified.\n"), std::string::npos);
        EXPECT_NE(console.Out().find("Number of CSTs: "), std::string::npos);
    }
    EXPECT_EQ(nPartCst, 1);
    EXPECT_EQ(nCstGroups, 2);
    EXPECT_EQ(whichLevelGrCST, 1);
    EXPECT_EQ(std::vector<int>(groupCst, groupCst + 4), (std::vector<int>{1, 1, 1, 2}));
    EXPECT_TRUE(Exists("partTrk.txt"));

    // Seen in the manager, the units' line follows the level on the same line.
    {
        ConsoleInput input("r\nx\n");
        CapturedConsole console;
        IFGroupCstMembershipNEW();
        console.Stop();
        EXPECT_NE(console.Out().find("\nCurrent partition: (1)  pfts\nHierarchical level: 1   PFTs: \t1\t2\t3\t4\t\n"
                                     "  Group: \t1\t1\t1\t2\t\n"),
                  std::string::npos)
            << console.Out();
    }

    // With groups in place the current partition is shown and n leaves it as it is.
    {
        ConsoleInput input("n\n");
        CapturedConsole console;
        IFGroupCstMembership();
        console.Stop();
        EXPECT_NE(console.Out().find("Hierarchical level: 1\n PFTs: \t1\t2\t3\t4\t\nGroup: \t1\t1\t1\t2\t\n"
                                     "\nModify? y/n "),
                  std::string::npos);
    }
    EXPECT_EQ(nCstGroups, 2);
    {
        // This dialog changes the current partition in place: after y the script goes straight to
        // the number of groups, with no name.
        ConsoleInput input("y\n2\n1\ny\n2 2\n");
        CapturedConsole console;
        IFGroupCstMembership();
    }
    EXPECT_EQ(std::vector<int>(groupCst, groupCst + 4), (std::vector<int>{1, 1, 2, 2}));
}

}  // namespace
