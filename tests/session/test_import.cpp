#include "session/import.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "common/console_capture.h"
#include "numeric/arrays.h"
#include "session/globals.h"
#include "common/session_files_fixture.h"
#include "numeric/missing_value.h"

using namespace session_test;

namespace {

using OpenEnvTest = SessionFilesTest;

TEST_F(OpenEnvTest, AsksLabelsAndFileNameThenReadsTheLayoutAndTypes)
{
    WriteText("env.txt", "6.5 7 8\n1 2 -999\n");
    ncsm = 3;
    char fileName[151] = "";
    int variables = 0;
    double** E = nullptr;
    {
        // 2 variables, typed labels, a file that does not open, by variables, types 3 and 2.
        ConsoleInput input("2\n2\nk\npH soil\ny\nmissing.txt\nenv.txt\nt\n5\nk\n3 2\ny\n");
        CapturedConsole console;
        OpenEnv(fileName, ncsm, &variables, &E);
        console.Stop();
        EXPECT_NE(console.Out().find("Enter labels for variables (max. 70 letters, digits or "
                                     "combination):\n"),
                  std::string::npos);
        const std::string prompt = "Environmental variables filename: ";
        const size_t first = console.Out().find(prompt);
        ASSERT_NE(first, std::string::npos);
        EXPECT_NE(console.Out().find(prompt, first + 1), std::string::npos)
            << "the name is asked again after the file that does not open";
        EXPECT_NE(console.Err().find("missing.txt"), std::string::npos);
    }
    ASSERT_EQ(variables, 2);
    EXPECT_EQ(nenv, 2);
    EXPECT_STREQ(fileName, "env.txt");
    EXPECT_STREQ(envName, "env.txt");
    EXPECT_STREQ(envLabel[0], "pH");
    EXPECT_STREQ(envLabel[1], "soil");
    EXPECT_EQ(E[0][0], 6.5);
    EXPECT_EQ(E[2][0], 8);
    EXPECT_EQ(E[1][1], 2);
    EXPECT_EQ(E[2][1], missingValue);
    EXPECT_EQ(envVarType[0], 3);
    EXPECT_EQ(envVarType[1], 2);
    EXPECT_EQ(optEnvVarType, 5);
    EXPECT_EQ(temEnvQual, 1);
    EXPECT_EQ(temEnvQuant, 1);
    free2D(E, ncsm);
    NoteSessionExtents();
}

int OpenDescriptors()
{
    int n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
    return n;
}

// An import that fails on W still has the species and E files open: they are closed with it.
TEST_F(OpenEnvTest, AFailedImportClosesEveryRawFileItOpened)
{
    WriteText("b.txt", "1\n2\n");
    WriteText("w.txt", "1 x\n");
    WriteText("s.txt", "Poa annua\nCarex flacca\n");
    WriteText("e.txt", "6.5\n");
    // B, no F, W, species, E; 2 OTUs, 1 trait by default labels, OTUs as rows, type 3, no
    // groups; 1 community by default labels, by OTU: "x" ends the run.
    WriteText("answers.txt", "b.txt\n0\nw.txt\n1\ns.txt\n1\ne.txt\n2\n1\n1\n2\nk\n3\ny\n0\n1\n1\n2\n");
    ASSERT_NE(std::freopen("answers.txt", "r", stdin), nullptr);
    in = stdin;
    const int before = OpenDescriptors();
    int thrown = 0;
    {
        CapturedConsole console;
        try {
            IFFormat();
        } catch (int code) {
            thrown = code;
        }
    }
    EXPECT_EQ(thrown, 2);
    EXPECT_EQ(OpenDescriptors(), before);
    ASSERT_NE(std::freopen("/dev/null", "r", stdin), nullptr);
    ReleaseMatrix(chLabel, nch + 1);  // the import keeps a spare trait label row
    NoteSessionExtents();
}

}  // namespace
