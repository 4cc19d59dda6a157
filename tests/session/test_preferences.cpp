#include "session/preferences.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "common/file_text.h"
#include "common/temp_folder.h"
#include "session/globals.h"

namespace {

// Runs the test inside a fresh folder, where the preferences file lives.
class InFreshFolder : public testing::Test {
protected:
    void SetUp() override { StartValues(); }
    void TearDown() override { StartValues(); }
    // InitGlobals leaves three flags at their static start values: set them too.
    static void StartValues()
    {
        InitGlobals();
        withinPlotPermDiversityOpt = useFDFuzzyWeightedOpt = false;
        functionalDiversityRaoOpt = true;
    }
    TempFolder folder_{"kelbor_prefs"};
};

} // namespace

using Preferences = InFreshFolder;

// Every value differs from its start value, so a line written or read in the wrong place
// shows as a mismatch.
TEST_F(Preferences, WrittenFileReadsBackToTheSameValues)
{
    isHierarchicalPref = 1;
    sDigits = 11;
    maxComponents = 4;
    saveStruct = 'y';
    saveRndData = 'y';
    showMemory = 'y';
    countDoubleAbsence = 0;
    withinPlotPermDiversityOpt = true;
    useFDFuzzyWeightedOpt = true;
    functionalDiversityRaoOpt = false;
    sqrtDissimOpt_RaoTraits = false;
    sqrtDissimOpt_RaoPhyl = true;
    BealsIncludeOpt = false;
    twoTailedTest = false;
    oneMatrixPermPartialCorr = true;
    nonParametricSES_opt = false;
    overfitFactorPCARegr = 3.75;
    nProcessors = 3;
    WritePreferences();

    StartValues();
    ReadPreferences();
    EXPECT_EQ(isHierarchicalPref, 1);
    EXPECT_EQ(sDigits, 11);
    EXPECT_EQ(maxComponents, 4);
    EXPECT_EQ(saveStruct, 'y');
    EXPECT_EQ(saveRndData, 'y');
    EXPECT_EQ(showMemory, 'y');
    EXPECT_EQ(countDoubleAbsence, 0);
    EXPECT_TRUE(withinPlotPermDiversityOpt);
    EXPECT_TRUE(useFDFuzzyWeightedOpt);
    EXPECT_FALSE(functionalDiversityRaoOpt);
    EXPECT_FALSE(sqrtDissimOpt_RaoTraits);
    EXPECT_TRUE(sqrtDissimOpt_RaoPhyl);
    EXPECT_FALSE(BealsIncludeOpt);
    EXPECT_FALSE(twoTailedTest);
    EXPECT_TRUE(oneMatrixPermPartialCorr);
    EXPECT_FALSE(nonParametricSES_opt);
    EXPECT_EQ(overfitFactorPCARegr, 3.75);
    EXPECT_EQ(nProcessors, 3);
}

TEST_F(Preferences, FileHasTheTagEighteenValuesAndTheTimeStamp)
{
    WritePreferences();
    const std::string text = ReadWholeFile(KELBORPrefsName);
    const std::string values = "02Dec2022\n0\n6\n6\nn\nn\nn\n1\n0\n0\n1\n1\n0\n1\n1\n0\n1\n2\n0\n";
    ASSERT_EQ(text.size(), values.size() + 25); // the ctime line: 24 characters and "\n"
    EXPECT_EQ(text.substr(0, values.size()), values);
    EXPECT_EQ(text.back(), '\n');
}

// The PCA factor is typed with any number of digits: the file keeps the short %g text of
// the usual values (2, 2.5) and enough digits for any other to read back unchanged.
TEST_F(Preferences, FactorReadsBackExactlyWhateverItsDigits)
{
    struct Case {
        double factor;
        const char* line;
    } cases[] = {
        {2.0, "2"},
        {2.5, "2.5"},
        {1e30, "1e+30"},
        {2.123456789, "2.123456789"},
        {1234567.25, "1234567.25"},
        {4.0 / 3.0, "1.3333333333333333"},
    };
    for (const Case& c : cases) {
        overfitFactorPCARegr = c.factor;
        WritePreferences();
        std::istringstream lines(ReadWholeFile(KELBORPrefsName));
        std::string line;
        for (int i = 0; i < 18; i++) std::getline(lines, line);
        EXPECT_EQ(line, c.line) << c.line;
        overfitFactorPCARegr = 0;
        ReadPreferences();
        EXPECT_EQ(overfitFactorPCARegr, c.factor) << c.line;
    }
}

TEST_F(Preferences, MissingFileLeavesTheValuesAsTheyAre)
{
    sDigits = 9;
    ReadPreferences();
    EXPECT_EQ(sDigits, 9);
}

// A stream that refuses every write is reported as a failure, not as success.
TEST(PreferencesStream, FailingWritesAreReported)
{
    FILE* full = std::fopen("/dev/full", "w");
    ASSERT_NE(full, nullptr);
    std::setvbuf(full, nullptr, _IONBF, 0);
    EXPECT_FALSE(WritePreferencesTo(full));
    std::fclose(full);
}
