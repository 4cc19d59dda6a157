#include <gtest/gtest.h>

#include <string>

#include "common/text_search.h"
#include "console/run_kelbor.h"

namespace {

const std::string rule(70, '-');
const std::string banner = "CHARACTER-BASED COMMUNITY ANALYSIS" + std::string(20, ' ') + "KELBOR v.2.12.32";

const std::string mainMenu = "\n\n\n\n" + banner + "\n" + rule +
                             "\n"
                             "Main menu:\n"
                             "   N  start new session\n"
                             "   O  attach to old session\n"
                             "   A  metacommunity data simulation\n"
                             "   S  set preferences\n"
                             "   X  exit \n" +
                             rule + "\nType option: ";

const std::string fatalEndOfFile = "\nEND OF FILE !!!\n\nQuit and restart KELBOR.\n\a";

} // namespace

TEST(MainMenu, StartsWithTheBannerBlockAndExitsWithStatusZero)
{
    const KelborResult run = RunKelbor("X\n");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    const auto lines = Lines(run.out);
    ASSERT_GE(lines.size(), 10u);
    EXPECT_EQ(lines[0], rule);
    EXPECT_EQ(lines[1], banner);
    EXPECT_EQ(lines[2], "");
    for (int i = 3; i < 8; i++) {
        EXPECT_FALSE(lines[i].empty()) << "credit line " << i - 2;
        EXPECT_LE(lines[i].size(), 70u) << "credit line " << i - 2;
    }
    EXPECT_EQ(lines[8], rule);
    // Nothing but the main menu and the blank lines after the answer follow the block.
    std::string block;
    for (int i = 0; i < 9; i++) block += lines[i] + "\n";
    EXPECT_EQ(run.out, block + mainMenu + "\n\n");
}

// Letters are taken in either case; any other character rings the bell, is reported on
// standard error, and the next character is read without the menu being printed again.
TEST(MainMenu, WrongAnswersAreRefusedAndReadAgain)
{
    struct Case {
        const char* input;
        const char* bells;
        const char* err;
    } cases[] = {
        {"x\n", "", ""},
        {"q\nX\n", "\a",
         "\nIncorrect input = q. Reenter.\nAccepted input: N O S A X\n"},
        {"Z7 x\n", "\a\a",
         "\nIncorrect input = z. Reenter.\nAccepted input: N O S A X\n"
         "\nIncorrect input = 7. Reenter.\nAccepted input: N O S A X\n"},
    };
    for (const Case& c : cases) {
        const KelborResult run = RunKelbor(c.input);
        EXPECT_EQ(run.status, 0) << c.input;
        EXPECT_EQ(run.err, c.err) << c.input;
        EXPECT_EQ(Count(run.out, "Main menu:"), 1) << c.input;
        EXPECT_NE(run.out.find(mainMenu + c.bells + "\n\n"), std::string::npos) << c.input;
    }
}

// The end of the console input at any prompt ends the run with code 2: the reader's own
// report, then the fatal message, status 1, and no wait that outlasts the input.
TEST(MainMenu, EndOfInputEndsTheRunWithStatusOne)
{
    struct Case {
        const char* input;
        const char* errBefore; // the reader's report before the fatal message
    } cases[] = {
        {"", "\nfile input "},                     // key prompt
        {"q", "\nIncorrect input = q. Reenter.\nAccepted input: N O S A X\n\nfile input "},
        {"N\n", "\nfile input "},                  // session name
        {"S\nF\n", "\nEnd of file keyboard\n"},    // number prompt
        {"S\nF\n3\n4\n", "\nfile input "},         // y/n prompt inside the preferences
    };
    for (const Case& c : cases) {
        const KelborResult run = RunKelbor(c.input);
        EXPECT_FALSE(run.timedOut) << c.input;
        EXPECT_EQ(run.status, 1) << c.input;
        EXPECT_EQ(run.err, std::string(c.errBefore) + fatalEndOfFile) << c.input;
    }
}

TEST(MainMenu, OldSessionWithoutTrackFileReturnsToTheMenu)
{
    const KelborResult run = RunKelbor("O\nmissing\nX\n");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "\ncan't open missingTrk.txt \n");
    EXPECT_NE(run.out.find("Enter session name: \a"), std::string::npos);
    EXPECT_EQ(Count(run.out, "Main menu:"), 2);
}

// N creates the track file (or empties an existing one), so the session is asked for its
// data; O then finds the empty track file and asks again. "4" leaves the data dialogue.
TEST(MainMenu, NewSessionCreatesOrEmptiesItsTrackFileAndOldSessionFindsIt)
{
    const KelborFolder folder;
    folder.Write("plotsTrk.txt", "plotsFormda.txt\n07Jul17\n");
    const KelborResult run = folder.Run("N\nplots\n4\nO\nplots\n4\nX\n");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(folder.Exists("plotsTrk.txt"));
    EXPECT_EQ(folder.Read("plotsTrk.txt"), "");
    EXPECT_EQ(Count(run.out, "Enter session name: "), 2);
    EXPECT_EQ(Count(run.out, "\n\nDATA FOR SESSION" + std::string(31 + 18, ' ') + "plots\n"), 2);
    EXPECT_EQ(Count(run.out, "Main menu:"), 3);
}

// Files that cannot be read end the run from inside a session: a track file naming a data
// file that does not exist (code 4), a data file cut short (code 2).
TEST(MainMenu, UnreadableSessionFilesEndTheRunWithStatusOne)
{
    {
        const KelborFolder folder;
        folder.Write("plotsTrk.txt", "missingFormda.txt\n07Jul17\n");
        const KelborResult run = folder.Run("O\nplots\n");
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "\ncan't open missingFormda.txt \n\nFAIL TO OPEN FILE !!!\n"
                           "\nQuit and restart KELBOR.\n\a");
    }
    {
        const KelborFolder folder;
        folder.Write("plotsTrk.txt", "plotsFormda.txt\n07Jul17\n");
        folder.Write("plotsFormda.txt", "a title \n2 \nlength\twidth\t\n");
        const KelborResult run = folder.Run("O\nplots\n");
        EXPECT_FALSE(run.timedOut);
        EXPECT_EQ(run.status, 1);
        ASSERT_GE(run.err.size(), fatalEndOfFile.size());
        EXPECT_EQ(run.err.substr(run.err.size() - fatalEndOfFile.size()), fatalEndOfFile);
    }
}

// A session name longer than 90 characters is cut to 90, in the track file's name and in
// the menu heads; before any session the name field of a head is 23 blanks.
TEST(MainMenu, SessionNamesAreCutToNinetyCharactersInFilesAndHeads)
{
    const std::string name100 = std::string(60, 'a') + std::string(40, 'b');
    const std::string name90 = name100.substr(0, 90);
    const KelborFolder folder;
    const KelborResult run = folder.Run("S\nC\nN\n" + name100 + "\n4\nS\nC\nX\n");
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(folder.Exists(name90 + "Trk.txt"));
    EXPECT_FALSE(folder.Exists(name100 + "Trk.txt"));
    const std::string head = "\n\nPREFERENCES" + std::string(36, ' ');
    EXPECT_NE(run.out.find(head + std::string(23, ' ') + "\n" + rule + "\n"), std::string::npos);
    EXPECT_NE(run.out.find(head + name90 + "\n" + rule + "\n"), std::string::npos);
}

// A (in either case) starts the metacommunity simulation with its first question.
TEST(MainMenu, SimulationKeyStartsTheSimulationDialogue)
{
    const KelborResult run = RunKelbor("a\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "\nEnd of file input\n" + fatalEndOfFile);
    EXPECT_EQ(Count(run.out, "Main menu:"), 1);
    EXPECT_NE(run.out.find("Type option: \n\nSpecify the number of communities (sites): "), std::string::npos);
}
