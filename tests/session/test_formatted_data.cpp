/*
 * These tests write and read text data files through WriteFormda and OpenFormda, whose data lives
 * in session globals. MakeDataSet fills those globals, a test writes them out, releases them with
 * FreeGlobals2 and loads the file back, then checks the globals or compares a second written file
 * with a fixed text. The reader takes its file name from whichFormda, so it has to be set before
 * each open. Failures arrive as thrown integers, which the tests catch and compare. A second pair
 * of overloads does the same for a sectioned layout through a kelborInput record that points at
 * the session's arrays.
 */
#include "session/formatted_data.h"

#include <gtest/gtest.h>

#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "session/globals.h"
#include "common/session_files_fixture.h"
#include "numeric/missing_value.h"

using namespace session_test;

namespace {

// The row count comes from rows, the column count from cols, and no row may hold more than cols
// values. Cells that a shorter row leaves out are not assigned here. The caller owns the result:
// it goes either into a session global, which FreeGlobals2 releases, or to free2D.
template <class T>
T** Matrix(const std::vector<std::vector<T>>& rows, int cols)
{
    T** m = newMatrix<T>(static_cast<int>(rows.size()), cols);
    for (size_t i = 0; i < rows.size(); ++i)
        for (size_t j = 0; j < rows[i].size(); ++j) m[i][j] = rows[i][j];
    return m;
}

// A text of size characters or more is cut to size - 1 characters, so each label stays terminated
// inside its row.
char** Labels(const std::vector<std::string>& texts, int size = labelSize)
{
    char** l = newMatrix<char>(static_cast<int>(texts.size()), size);
    for (size_t i = 0; i < texts.size(); ++i) std::snprintf(l[i], size, "%s", texts[i].c_str());
    return l;
}

template <class T>
T* Vector(const std::vector<T>& v)
{
    T* a = newVector<T>(static_cast<int>(v.size()));
    for (size_t i = 0; i < v.size(); ++i) a[i] = v[i];
    return a;
}

// 3 OTUs, 2 traits (quantitative, binary), 2 communities, E with a quantitative and a
// nominal variable from a file whose name holds a blank, 2 species, a phylogeny of
// form 1 and trait groups.
void MakeDataSet()
{
    // The counts have to agree with the dimensions of the arrays built below, because the writer
    // and NoteSessionExtents work from the globals.
    tcst = 3;
    nch = 2;
    ncsm = 2;
    nenv = 2;
    nSpp = 2;
    chLabel = Labels({"height", "seed"});
    chtype = Vector<int>({3, 1});
    chrange = Vector<double>({2.5, 0});
    onsta = Vector<int>({3, 2});
    reLabel = Labels({"r1", "r2"});
    ncst = Vector<int>({1, 2});
    csm_Float = Matrix<double>({{1.5, 0}, {2, 1}, {missingValue, 1}}, 2);
    // One third has no short decimal form, so it shows the rounding: the usual layout writes
    // 0.333333 and the sectioned one, with sDigits at 4, writes 0.3333.
    cadat = Matrix<double>({{1, 0}, {1.0 / 3, 2}, {0, 5}}, 2);
    optEnvVarType = 5;
    envVarType = Vector<int>({3, 2});
    envLabel = Labels({"pH", "soil"});
    std::snprintf(envName, sizeof envName, "%s", "env file.txt");
    // Rows are communities and columns are variables. The usual layout writes the transpose, one
    // line for each variable: 6.5 7 for pH, then 1 2 for soil.
    env = Matrix<double>({{6.5, 1}, {7, 2}}, 2);
    std::snprintf(whichSpp, sizeof whichSpp, "%s", "spp.txt");
    spp = Labels({"Poa annua", "Carex flacca"});
    // The maps hold the characters '0' and '1' without a terminator, so a row may only be read
    // with an explicit length, as in std::string(sppRelMap[1], 2).
    sppRelMap = Matrix<char>({{'1', '1'}, {'0', '1'}}, 2);
    cstSppMap = Matrix<char>({{'1', '0'}, {'1', '0'}, {'0', '1'}}, 2);
    SMWSize = 1;
    hasPhylogeny = true;
    phylogenyMatrixType = 1;
    // The distances are sums of powers of two, so they survive the trip through text exactly and
    // can be compared with EXPECT_EQ.
    phylogenyRese = Matrix<double>({{1, 0.5, 0.25}, {0.5, 1, 0.125}, {0.25, 0.125, 1}}, 3);
    hasTraitGroups = 1;
    traitGroups = Vector<int>({1, 2});
    // This comes last because FreeGlobals2 releases by the extents recorded here. An array or
    // count changed afterwards would not be covered.
    NoteSessionExtents();
}

// The file MakeDataSet gives, but for its time stamp.
const char* const expectedFile =
    "test data \n"
    "2 \n"
    "height\tseed\t\n"
    "3\t1\t\n"
    "0\t0\t\n"
    "3\t2\t\n"
    "2 \n"
    "r1\tr2\t\n"
    "3 \n"
    "0\t0\t\n"
    "0\t0\t0\t0\t0\t0\t0\t\n"
    "\n"
    "25Jun2016 \n"
    "1.5\t0\t\n"
    "2\t1\t\n"
    "-999\t1\t\n"
    "\n"
    "1\t0\t\n"
    "0.333333\t2\t\n"
    "0\t5\t\n"
    "\n"
    "2 \n"
    "97Sep08 \n"
    "5 \n"
    "3\t2\t\n"
    "pH\tsoil\t\n"
    "env file.txt \n"
    "6.5\t7\t\n"
    "1\t2\t\n"
    "2 \n"
    "spp.txt \n"
    "Poa annua\n"
    "Carex flacca\n"
    "11\n"
    "01\n"
    "10\n"
    "10\n"
    "01\n"
    "SMW 1\n"
    "1\n"
    "1\n"
    "1\t0.5\t0.25\t\n"
    "0.5\t1\t0.125\t\n"
    "0.25\t0.125\t1\t\n"
    "1\n"
    "1\t2\t\n";

// The lines 1-12 that every layout shares: 2 traits, 2 communities, 2 OTUs.
const char* const sharedHead =
    "old data\n2\nt1 t2\n1 3\n0 0\n2 2\n2\nc1 c2\n2\n0 0\n0 0 0 0 0 0 0\n\n";

// Puts the name into whichFormda, where OpenFormda looks for it. An error code thrown by the
// reader passes through to the caller.
void Open(const std::string& name)
{
    std::snprintf(whichFormda, sizeof whichFormda, "%s", name.c_str());
    OpenFormda(1);
}

// Returns the thrown code, or 0 when the file loads. With a record the sectioned overload runs,
// without one the usual reader. A failed load may leave arrays behind, so callers run FreeGlobals2
// after each call.
int OpenFailureCode(const std::string& name, kelborInput* record = nullptr)
{
    try {
        if (record) {
            std::snprintf(whichFormda, sizeof whichFormda, "%s", name.c_str());
            OpenFormda(record, 1);
        } else {
            Open(name);
        }
    } catch (int code) {
        return code;
    }
    return 0;
}

using FormattedDataTest = SessionFilesTest;

TEST_F(FormattedDataTest, WritesEveryLineOfTheLayoutAndEndsWithTheTimeStamp)
{
    MakeDataSet();
    WriteFormda(tcst, "xFormda.txt", "test data", csm_Float, cadat);
    const std::string text = ReadFile("xFormda.txt");
    EXPECT_EQ(WithoutLastLine(text), expectedFile);
    // WithoutLastLine keeps the line break before the last line, so the rest of the text is
    // exactly the stamp with its own line break.
    const std::string stamp = text.substr(WithoutLastLine(text).size());
    // A match looks like "Sat Jun 25 09:05:00 2016"; a day below 10 may have a blank in front,
    // hence the blank in the character class.
    EXPECT_TRUE(std::regex_match(stamp, std::regex("[A-Z][a-z]{2} [A-Z][a-z]{2} [ 0-9]\\d "
                                                   "\\d\\d:\\d\\d:\\d\\d \\d{4}\n")))
        << stamp;
    EXPECT_FALSE(Exists("xFormda.txt.tmp"));
}

TEST_F(FormattedDataTest, ReadsBackWhatWasWrittenAndRewritesTheSameFile)
{
    MakeDataSet();
    WriteFormda(tcst, "xFormda.txt", "test data", csm_Float, cadat);
    // The arrays of the first data set have to go before the load puts new ones into the same
    // globals.
    FreeGlobals2();
    temEnvBin = 1;  // left over from an earlier data set
    Open("xFormda.txt");

    EXPECT_STREQ(dataName, "test data");
    ASSERT_EQ(tcst, 3);
    ASSERT_EQ(nch, 2);
    ASSERT_EQ(ncsm, 2);
    ASSERT_EQ(nenv, 2);
    ASSERT_EQ(nSpp, 2);
    EXPECT_STREQ(chLabel[1], "seed");
    EXPECT_EQ(chtype[0], 3);
    EXPECT_EQ(chrange[0], 0);  // ranges are written as 0
    EXPECT_EQ(onsta[0], 3);
    EXPECT_STREQ(reLabel[1], "r2");
    EXPECT_EQ(ncst[1], 0);  // OTUs per community are written as 0
    EXPECT_EQ(csm_Float[2][0], missingValue);
    EXPECT_DOUBLE_EQ(cadat[1][0], 0.333333);  // six significant digits
    EXPECT_EQ(optEnvVarType, 5);
    EXPECT_EQ(envVarType[1], 2);
    EXPECT_STREQ(envLabel[0], "pH");
    EXPECT_STREQ(envName, "env file.txt");  // a name with a blank stays whole
    EXPECT_EQ(env[1][0], 7);                // stored by community
    EXPECT_EQ(env[0][1], 1);
    // Types 3 and 2 raise the quantitative and the nominal flag. The binary flag must drop from
    // the 1 set above to 0, so the reader has to reset the flags and not only raise them.
    EXPECT_EQ((std::vector<int>{temEnvBin, temEnvQual, temEnvQuant}), (std::vector<int>{0, 1, 1}));
    EXPECT_STREQ(whichSpp, "spp.txt");
    EXPECT_STREQ(spp[0], "Poa annua");
    EXPECT_EQ(std::string(sppRelMap[1], 2), "01");
    EXPECT_EQ(std::string(cstSppMap[2], 2), "01");
    EXPECT_EQ(SMWSize, 1);
    EXPECT_TRUE(hasPhylogeny);
    EXPECT_EQ(phylogenyMatrixType, 1);
    EXPECT_EQ(phylogenyRese[2][1], 0.125);
    EXPECT_EQ(hasTraitGroups, 1);
    EXPECT_EQ(traitGroups[1], 2);
    EXPECT_EQ(dirtyOrig, 0);

    // Everything the first write rounded or zeroed is now stable, so writing the loaded data must
    // give the same text again.
    WriteFormda(tcst, "yFormda.txt", dataName, csm_Float, cadat);
    EXPECT_EQ(WithoutLastLine(ReadFile("yFormda.txt")), expectedFile);
}

TEST_F(FormattedDataTest, ReadsThePreviousAndTheOldestLayouts)
{
    // Previous layout: tagged 18Jan2008, an untagged E section, no trait-group lines.
    WriteText("prev.txt", std::string(sharedHead) +
                              "18Jan2008\n1 0.5\n0 2\n1 0\n0 1\n"
                              "2\nalt slope E.txt\n100 200\n5 6\n0\nSMW 1\n0\n1\n7 8\n");
    Open("prev.txt");
    EXPECT_EQ(csm_Float[1][1], 2);
    EXPECT_EQ(cadat[1][1], 1);
    // This layout has no line for the option or the variable types, so the values checked here are
    // the reader's defaults: option 2 and type 3 for both variables.
    EXPECT_EQ(optEnvVarType, 2);
    EXPECT_EQ(envVarType[0], 3);
    EXPECT_EQ(envVarType[1], 3);
    EXPECT_STREQ(envLabel[0], "alt");  // the token after nenv is the first label
    EXPECT_STREQ(envLabel[1], "slope");
    EXPECT_STREQ(envName, "E.txt");
    // The file lists 100 200 for the first variable, so the second community's value of that
    // variable is 200.
    EXPECT_EQ(env[1][0], 200);
    EXPECT_EQ(env[0][1], 5);
    EXPECT_EQ(hasTraitGroups, 0);  // the lines after the phylogeny flag are not read
    FreeGlobals2();

    // Oldest layout: per OTU a token of two characters per trait, then its W values.
    WriteText("old.txt", std::string(sharedHead) + "0102 3 0\n1105 0 4\n0\n0\n");
    Open("old.txt");
    EXPECT_EQ(csm_Float[0][0], 1);
    EXPECT_EQ(csm_Float[0][1], 2);
    // The token 1105 splits into 11 for the first trait and 05 for the second, which reads as 5;
    // the 0 and 4 after it are the W values.
    EXPECT_EQ(csm_Float[1][0], 11);
    EXPECT_EQ(csm_Float[1][1], 5);
    EXPECT_EQ(cadat[0][0], 3);
    EXPECT_EQ(cadat[1][1], 4);
    EXPECT_EQ(SMWSize, 1);  // the file ends after the species count
    EXPECT_FALSE(hasPhylogeny);
    EXPECT_EQ(hasTraitGroups, 0);
    FreeGlobals2();

    // A file without the "SMW" line: the token where it stands is already the phylogeny flag.
    WriteText("nosmw.txt", std::string(sharedHead) + "18Jan2008\n1 0.5\n0 2\n1 0\n0 1\n0\n0\n"
                                                     "1\n1\n1 0.25\n0.25 1\n");
    Open("nosmw.txt");
    EXPECT_EQ(SMWSize, 1);
    // Stops the test before the matrix is indexed, since it need not exist when the flag was
    // misread. Here the first 1 after the two zero counts is the flag and the next 1 the matrix
    // form.
    ASSERT_TRUE(hasPhylogeny);
    EXPECT_EQ(phylogenyMatrixType, 1);
    EXPECT_EQ(phylogenyRese[0][1], 0.25);
    EXPECT_EQ(phylogenyRese[1][1], 1);
}

TEST_F(FormattedDataTest, CutsLongLabelsAndNamesWithoutShiftingWhatFollows)
{
    const std::string longLabel(75, 'c');
    const std::string longName = "Festuca " + std::string(67, 'x');  // 75 characters
    WriteText("long.txt", "t\n1\ntrait\n3\n0\n2\n2\n" + longLabel +
                              " c2\n1\n0 0\n0 0 0 0 0 0 0\n\n25Jun2016\n1\n1 1\n"
                              "0\n2\nspp.txt\n" + longName + "\nPoa annua\n11\n11\n10\n"
                              "SMW 2\n0\n0\n");
    // Both names have 75 characters and 70 are kept. The reader must still consume the other five;
    // otherwise they would be taken as the next community label or species name, and every value
    // after them would shift.
    Open("long.txt");
    EXPECT_EQ(std::string(reLabel[0]), longLabel.substr(0, 70));
    EXPECT_STREQ(reLabel[1], "c2");
    EXPECT_EQ(std::string(spp[0]), longName.substr(0, 70));
    EXPECT_STREQ(spp[1], "Poa annua");
    EXPECT_EQ(std::string(cstSppMap[0], 2), "10");
    EXPECT_EQ(SMWSize, 2);
}

TEST_F(FormattedDataTest, SizesTheVariableSelectionForMoreVariablesThanCommunities)
{
    WriteText("wide.txt", "t\n1\ntrait\n3\n0\n2\n2\nc1 c2\n1\n0 0\n0 0 0 0 0 0 0\n\n25Jun2016\n"
                          "1\n1 1\n4\n97Sep08\n2\n3 3 3 3\na b c d\nE.txt\n1 2\n3 4\n5 6\n7 8\n0\n");
    Open("wide.txt");
    ASSERT_EQ(nenv, 4);
    for (int j = 0; j < nenv; ++j) eVarSelect[j] = 1;  // overruns when sized by ncsm
    // The E lines run by variable, so 7 8 belongs to the fourth variable and 8 to its second
    // community.
    EXPECT_EQ(env[1][3], 8);
}

TEST_F(FormattedDataTest, ReadFailuresEndTheRunWithTheirCodes)
{
    // Two OTUs need two W rows, but the text stops after the first.
    WriteText("trunc.txt", std::string(sharedHead) + "25Jun2016\n1 0.5\n0 2\n1 0\n");
    // Standard number parsing accepts "nan", so the reader has to refuse it explicitly or by its
    // own rules.
    WriteText("nan.txt", std::string(sharedHead) + "25Jun2016\n1 nan\n0 2\n1 0\n0 1\n0\n0\n");
    WriteText("word.txt", std::string(sharedHead) + "25Jun2016\n1 0.5\n0 x\n1 0\n0 1\n0\n0\n");
    // The phylogeny flag is 1 and the matrix form that follows is 7, which the reader must refuse.
    WriteText("form.txt", std::string(sharedHead) + "25Jun2016\n1 0.5\n0 2\n1 0\n0 1\n0\n0\n"
                                                    "SMW 1\n1\n7\n");
    // A word where the trait-group flag stands is not the end of the file.
    WriteText("groups.txt", std::string(sharedHead) + "25Jun2016\n1 0.5\n0 2\n1 0\n0 1\n0\n0\n"
                                                      "SMW 1\n0\nx\n");
    // Another token where "SMW" stands is refused, not skipped.
    WriteText("smw.txt", std::string(sharedHead) + "25Jun2016\n1 0.5\n0 2\n1 0\n0 1\n0\n0\nSWM 1\n0\n");
    // Code 2 stands for content that cannot be read, code 4 for a file that cannot be opened;
    // missing.txt is deliberately not created.
    const struct {
        const char* file;
        int code;
    } cases[] = {{"trunc.txt", 2}, {"nan.txt", 2},    {"word.txt", 2}, {"form.txt", 2},
                 {"groups.txt", 2}, {"smw.txt", 2}, {"missing.txt", 4}};
    for (const auto& c : cases) {
        EXPECT_EQ(OpenFailureCode(c.file), c.code) << c.file;
        // Each failure happens at a different depth of the file, so a different set of arrays is
        // already allocated when the next case starts.
        FreeGlobals2();
    }
}

TEST_F(FormattedDataTest, AFailedWriteLeavesTheOldFileUntouched)
{
    WriteText("xFormda.txt", "the old data\n");
    MakeDataSet();
    int code = 0;
    {
        // The full text is several times longer than 64 bytes, so the write cannot finish. The
        // inner block ends the limit's lifetime before the checks.
        FileSizeLimit limit(64);
        try {
            WriteFormda(tcst, "xFormda.txt", "test data", csm_Float, cadat);
        } catch (int c) {
            code = c;
        }
    }
    // Code 3 marks a failed write. The old text survives only if the output goes to the .tmp file
    // first and replaces the target once it is complete.
    EXPECT_EQ(code, 3);
    EXPECT_EQ(ReadFile("xFormda.txt"), "the old data\n");
    EXPECT_FALSE(Exists("xFormda.txt.tmp"));
}

TEST_F(FormattedDataTest, TheSinglePrecisionWriterGivesTheSameLayoutWithWideTypes)
{
    MakeDataSet();
    float** B = Matrix<float>({{1.5f, 0}, {2, 1}, {missingValue, 1}}, 2);
    float** W = Matrix<float>({{1, 0}, {1.0f / 3, 2}, {0, 5}}, 2);
    WriteFormda(tcst, "fFormda.txt", "test data", B, W);
    // These two matrices were never stored in session globals, so FreeGlobals2 does not know them
    // and the test frees their three rows itself.
    free2D(B, 3);
    free2D(W, 3);
    std::string expected = expectedFile;
    const std::string types = "\n3\t1\t\n";
    // The trait types are the one difference, padded to two characters. The search text occurs
    // once in the expected file; the variable types read 3 2 and do not match it.
    expected.replace(expected.find(types), types.size(), "\n 3\t 1\t\n");
    EXPECT_EQ(WithoutLastLine(ReadFile("fFormda.txt")), expected);
}

// The sectioned layout of a data set of 3 OTUs: 2 traits, a phylogeny, 2 communities,
// 2 species and 2 environmental variables; written with 4 significant digits.
const char* const sectionedFile =
    "07Jul2011\n"
    "3\n"
    "\n1\nmy traits\n2\nheight\tseed\t\n3\t1\t\n1.5\t0\t\n2\t1\t\n-999\t1\t\n"
    "\n1\ntree file\n1\t0.5\t0.25\t\n0.5\t1\t0.125\t\n0.25\t0.125\t1\t\n"
    "\n1\nplots\n2\nr1\tr2\t\n1\t0\t\n0.3333\t2\t\n0\t5\t\n"
    "\n1\nspp file.txt\n2\nPoa annua\nCarex flacca\n11\n01\n10\n10\n01\n"
    "\n1\nsoil data\n2\n5\npH\tsoil\t\n3\t2\t\n6.5\t1\t\n7\t2\t\n";

TEST_F(FormattedDataTest, TheSectionedLayoutRoundTrips)
{
    MakeDataSet();
    sDigits = 4;
    kelborInput record{};
    record.hasTraits = record.hasPhylogeny = record.hasCommunities = 1;
    record.hasSpecies = record.hasEnvironment = 1;
    std::strcpy(record.traitsTitle, "my traits");
    std::strcpy(record.phylogenyTitle, "tree file");
    std::strcpy(record.communitiesTitle, "plots");
    std::strcpy(record.speciesTitle, "spp file.txt");
    std::strcpy(record.environmentTitle, "soil data");
    record.nOTUs = tcst;
    record.nTraits = nch;
    record.nCommunities = ncsm;
    record.nSpecies = nSpp;
    record.nVariables = nenv;
    // The record borrows the session's arrays and owns none of them, so they are released once,
    // through the globals.
    record.B = csm_Float;
    record.W = cadat;
    record.E = env;
    record.F = phylogenyRese;
    record.speciesNames = spp;
    record.traitLabels = chLabel;
    record.communityLabels = reLabel;
    record.variableLabels = envLabel;
    record.traitTypes = chtype;
    record.variableTypes = envVarType;
    record.envOption = optEnvVarType;
    record.speciesCommunityMap = sppRelMap;
    record.otuSpeciesMap = cstSppMap;
    std::strcpy(whichFormda, "secFormda.txt");
    WriteFormda(&record);
    EXPECT_STREQ(record.fileName, "secFormda.txt");
    // In this layout E is written by community, 6.5 1 and then 7 2, unlike the usual layout, which
    // writes it by variable.
    EXPECT_EQ(WithoutLastLine(ReadFile("secFormda.txt")), sectionedFile);

    // This also releases what record points to, so its pointers must not be used again; reading
    // starts with a fresh record.
    FreeGlobals2();
    // FreeGlobals2 leaves the counts as they are. Clearing them and temEnvQual makes sure the
    // values checked below come from the reader.
    tcst = nch = ncsm = nenv = nSpp = 0;
    temEnvQual = 0;
    kelborInput read{};
    OpenFormda(&read, 1);
    ASSERT_EQ(tcst, 3);
    ASSERT_EQ(nch, 2);
    ASSERT_EQ(ncsm, 2);
    ASSERT_EQ(nSpp, 2);
    ASSERT_EQ(nenv, 2);
    EXPECT_STREQ(read.fileName, "secFormda.txt");
    EXPECT_EQ(read.nOTUs, 3);
    EXPECT_EQ(read.B, csm_Float);  // the record holds the session's arrays
    EXPECT_EQ(read.otuSpeciesMap, cstSppMap);
    // The usual layout's names are filled from section titles: dataName from the traits, whichSpp
    // from the species and envName from the environment.
    EXPECT_STREQ(dataName, "my traits");
    EXPECT_STREQ(read.speciesTitle, "spp file.txt");
    EXPECT_STREQ(whichSpp, "spp file.txt");
    EXPECT_STREQ(envName, "soil data");
    EXPECT_STREQ(chLabel[1], "seed");
    EXPECT_EQ(chtype[0], 3);
    EXPECT_EQ(csm_Float[2][0], missingValue);
    EXPECT_DOUBLE_EQ(cadat[1][0], 0.3333);
    EXPECT_EQ(env[1][0], 7);
    EXPECT_EQ(optEnvVarType, 5);
    EXPECT_EQ(temEnvQual, 1);  // variable 2 is nominal
    EXPECT_TRUE(hasPhylogeny);
    EXPECT_EQ(phylogenyMatrixType, 1);
    EXPECT_EQ(phylogenyRese[0][2], 0.25);
    EXPECT_STREQ(spp[1], "Carex flacca");
    EXPECT_EQ(std::string(sppRelMap[0], 2), "11");
    EXPECT_EQ(std::string(cstSppMap[2], 2), "01");
    EXPECT_EQ(onsta[0], 2);  // 1.5 and 2: -999 is not a state
    // The file holds no state counts, so the reader derives them: the second trait has the values
    // 0, 1 and 1, which makes two states.
    EXPECT_EQ(onsta[1], 2);
    ASSERT_NE(eVarSelect, nullptr);
    ASSERT_NE(groupRelP, nullptr);

    WriteFormda(&read);
    EXPECT_EQ(WithoutLastLine(ReadFile("secFormda.txt")), sectionedFile);
}

TEST_F(FormattedDataTest, TheSectionedReaderHandsOtherFilesOnAndRefusesBadSections)
{
    // A file of the usual layout is read as such; the record stays as it was.
    MakeDataSet();
    WriteFormda(tcst, "xFormda.txt", "test data", csm_Float, cadat);
    FreeGlobals2();
    kelborInput record{};
    // An impossible count serves as a mark: it is still there afterwards only if the reader left
    // the record alone.
    record.nOTUs = -1;
    std::strcpy(whichFormda, "xFormda.txt");
    OpenFormda(&record, 1);
    EXPECT_EQ(tcst, 3);
    EXPECT_EQ(nSpp, 2);
    EXPECT_EQ(record.nOTUs, -1);
    FreeGlobals2();

    // Absent sections: no traits, no phylogeny, no species, no environment.
    WriteText("bare.txt", "07Jul2011\n2\n\n0\n\n0\n\n1\nplots\n1\nr1\t\n1\t\n0\t\n\n0\n\n0\n");
    std::strcpy(whichFormda, "bare.txt");
    OpenFormda(&record, 1);
    EXPECT_EQ(nch, 0);
    EXPECT_FALSE(hasPhylogeny);
    EXPECT_EQ(ncsm, 1);
    EXPECT_EQ(cadat[0][0], 1);
    EXPECT_EQ(nSpp, 0);
    EXPECT_EQ(nenv, 0);
    EXPECT_EQ(record.hasCommunities, 1);
    EXPECT_EQ(record.hasSpecies, 0);
    FreeGlobals2();

    const struct {
        const char* text;
        const char* why;
    } bad[] = {
        {"07Jul2011\n2\n\n1\nt\n1\nx\t\n3\t\n1\t\n", "B ends early"},
        {"07Jul2011\n2\n\n2\n", "a presence flag other than 0 and 1"},
        {"07Jul2011\n2\n\n0\n\n0\n\n1\nplots\n1\nr1\t\n1\t\nx\t\n", "a word in W"},
    };
    for (const auto& b : bad) {
        WriteText("bad.txt", b.text);
        // Passing the record selects the sectioned overload; the first case promises two OTUs but
        // gives one B row.
        EXPECT_EQ(OpenFailureCode("bad.txt", &record), 2) << b.why;
        FreeGlobals2();
    }
}

}  // namespace
