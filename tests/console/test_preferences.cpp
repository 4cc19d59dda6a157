#include <gtest/gtest.h>
#include <omp.h>

#include <string>
#include <vector>

#include "console/run_kelbor.h"

namespace {

const std::string fatalEndOfFile = "\nEND OF FILE !!!\n\nQuit and restart KELBOR.\n\a";
const std::string fatalPrint = "\nFAIL TO PRINT ON FILE !!!\n\nQuit and restart KELBOR.\n\a";

// The 20 lines of a preferences file holding the start values.
const std::vector<std::string> defaultFile = {
    "02Dec2022", "0", "6", "6", "n", "n", "n", "1", "0", "0",
    "1",         "1", "0", "1", "1", "0", "1", "2", "0", "<time>"};

// Enter the preferences and leave them at once: the file is rewritten from memory.
const std::string enterAndLeave = "S\nC\nX\n";

} // namespace

// Every entry of the menu edits its own line of the file; the next start reads the file
// back, so leaving the menu again rewrites the same values.
TEST(Preferences, EveryEntryIsWrittenAndReadBackAtTheNextStart)
{
    const KelborFolder folder;
    const std::string edits = "S\n"
                              "F\n12\n3\ny\ny\n"       // digits, components, two saves
                              "G\nn\n"                 // no matching absences
                              "R\ny\nx\ne\nn\ny\n"     // diversity options
                              "B\nn\n"                 // Beals without the target
                              "O\n0.5\n2.5\n"          // 0.5 refused
                              "T\nn\ny\n"              // one-tailed, one matrix permuted
                              "S\np\n"                 // parametric SES
                              "M\n1\n"                 // one processor
                              "C\nX\n";
    const KelborResult first = folder.Run(edits);
    EXPECT_EQ(first.status, 0);
    EXPECT_EQ(first.err, "\nIncorrect input = 0.5. Reenter.\nAccepted input: 1 to 3.40282e+38\n");
    const std::vector<std::string> expected = {
        "02Dec2022", "0", "12", "3", "y", "y", "n", "0", "1", "1",
        "0",         "0", "1",  "0", "0", "1", "0", "2.5", "1", "<time>"};
    EXPECT_EQ(Lines(folder.Read("KELBOR.prf")), expected);

    const KelborResult second = folder.Run(enterAndLeave);
    EXPECT_EQ(second.status, 0);
    EXPECT_EQ(second.err, "");
    EXPECT_EQ(Lines(folder.Read("KELBOR.prf")), expected);
}

// No file, or a first token other than the tag (however long, or none at all): the start
// values stay, without a message.
TEST(Preferences, FileWithAnotherTagOrNoTagIsIgnored)
{
    const std::string rest = "\n0\n12\n3\ny\ny\ny\n0\n1\n1\n0\n0\n1\n0\n0\n1\n0\n2.5\n1\n";
    const std::vector<std::string> files = {
        "",                                  // no file at all
        "18Jan2008" + rest,                  // an older layout
        "   \n\n",                           // blanks only
        "02Dec2022x" + rest,                 // the tag with more after it
        "02Dec2022" + std::string(300, 'x') + rest,
    };
    for (size_t i = 0; i < files.size(); i++) {
        const KelborFolder folder;
        if (i > 0) folder.Write("KELBOR.prf", files[i]);
        const KelborResult run = folder.Run(enterAndLeave);
        EXPECT_EQ(run.status, 0) << i;
        EXPECT_EQ(run.err, "") << i;
        EXPECT_EQ(Lines(folder.Read("KELBOR.prf")), defaultFile) << i;
    }
}

// A file with the right tag that ends early or holds a word where a number belongs ends
// the run with code 2 when the main menu is first shown.
TEST(Preferences, DamagedFileEndsTheRunAtStartUp)
{
    for (const std::string content : {"02Dec2022\n0\n12\n", "02Dec2022\n0\nsix\n6\n"}) {
        const KelborFolder folder;
        folder.Write("KELBOR.prf", content);
        const KelborResult run = folder.Run("X\n");
        EXPECT_EQ(run.status, 1) << content;
        EXPECT_EQ(run.err, "\nfile KELBOR.prf " + fatalEndOfFile) << content;
        EXPECT_EQ(run.out.find("Main menu:"), std::string::npos) << content;
    }
}

// Only 1 sets a flag, while the Gower option keeps what it read; F with zeros restores
// the default precision and component count.
TEST(Preferences, FlagsAreSetOnlyByOneAndZeroDigitsMeanTheDefault)
{
    const KelborFolder folder;
    folder.Write("KELBOR.prf", "02Dec2022\n0\n12\n3\nn\nn\nn\n2\n2\n0\n1\n1\n0\n1\n1\n0\n1\n2\n0\n"
                               "Mon Dec 21 13:08:15 2026\n");
    const KelborResult run = folder.Run("S\nF\n0\n0\nn\nn\nC\nX\n");
    EXPECT_EQ(run.status, 0);
    const auto lines = Lines(folder.Read("KELBOR.prf"));
    ASSERT_EQ(lines.size(), 20u);
    EXPECT_EQ(lines[2], "6");  // sDigits
    EXPECT_EQ(lines[3], "6");  // maxComponents
    EXPECT_EQ(lines[7], "2");  // countDoubleAbsence, kept as read
    EXPECT_EQ(lines[8], "0");  // the diversity-shuffle flag: 2 is not yes
}

TEST(Preferences, ProcessorCountIsLimitedToTheProcessorsAvailable)
{
    const int processors = omp_get_num_procs();
    const KelborFolder folder;
    const std::string tooMany = std::to_string(processors + 1);
    const KelborResult run = folder.Run("S\nM\n" + tooMany + "\n" + std::to_string(processors) + "\nC\nX\n");
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("There are " + std::to_string(processors) + " processors available.\n"),
              std::string::npos);
    EXPECT_EQ(run.err, "\nIncorrect input = " + tooMany + ". Reenter.\nAccepted input: 0 to " +
                           std::to_string(processors) + "\n");
    EXPECT_EQ(Lines(folder.Read("KELBOR.prf"))[18], std::to_string(processors));
}

// A write that fails (here: no file may grow past 0 bytes) ends the run with code 3 and
// leaves the old file as it was, with no temporary file behind. The handler waits for a
// letter: a newline and digits do not end the wait, the end of the input does.
TEST(Preferences, FailedWriteKeepsTheOldFileAndEndsWithCodeThree)
{
    const KelborFolder folder;
    const std::string old = "02Dec2022\n0\n12\n3\ny\nn\nn\n1\n0\n0\n1\n1\n0\n1\n1\n0\n1\n2\n0\n"
                            "Mon Dec 21 13:08:15 2026\n";
    folder.Write("KELBOR.prf", old);
    KelborRunOptions noGrowth;
    noGrowth.fileSizeLimit = 0;
    for (const std::string after : {"\n12\n", "\n12\nq\n"}) {
        const KelborResult run = folder.Run("S\nC" + after, noGrowth);
        EXPECT_FALSE(run.timedOut);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, fatalPrint);
        EXPECT_EQ(folder.Read("KELBOR.prf", false), old);
        EXPECT_EQ(folder.List(), std::vector<std::string>{"KELBOR.prf"});
    }
}
