#include "session/species_maps.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "numeric/arrays.h"
#include "session/globals.h"
#include "common/session_files_fixture.h"
#include "numeric/missing_value.h"

using namespace session_test;

namespace {

using Rows = std::vector<std::vector<double>>;

// A data set of one OTU per name, with W given by OTU and one quantitative trait
// holding the OTU number; the species maps are sized as the import sizes them.
void MakeOTUs(const std::vector<std::string>& names, const Rows& W)
{
    tcst = static_cast<int>(names.size());
    ncsm = static_cast<int>(W[0].size());
    nch = 1;
    nSpp = tcst;
    chLabel = newMatrix<char>(nch, labelSize);
    std::strcpy(chLabel[0], "size");
    chtype = newVector<int>(nch);
    chtype[0] = 3;
    chrange = newVector<double>(nch);
    onsta = newVector<int>(nch);
    ncst = newVector<int>(ncsm);
    csm_Float = newMatrix<double>(tcst, nch);
    cadat = newMatrix<double>(tcst, ncsm);
    spp = newMatrix<char>(tcst, 75);
    for (int i = 0; i < tcst; ++i) {
        csm_Float[i][0] = i + 1;
        std::strcpy(spp[i], names[i].c_str());
        for (int c = 0; c < ncsm; ++c) cadat[i][c] = W[i][c];
    }
    sppRelMap = newMatrix<char>(tcst, ncsm);
    cstSppMap = newMatrix<char>(tcst, tcst);
    NoteSessionExtents();
}

std::vector<std::string> SpeciesNames()
{
    return std::vector<std::string>(spp, spp + nSpp);
}

// Row i of the OTU-by-species map as text.
std::string OTURow(int i) { return std::string(cstSppMap[i], nSpp); }
std::string SpeciesRow(int s) { return std::string(sppRelMap[s], ncsm); }

using SpeciesMapsTest = SessionFilesTest;

TEST_F(SpeciesMapsTest, EqualNamesBecomeOneSpeciesAndCodesAreCreated)
{
    MakeOTUs({"Poa annua", "Poa annua", "Poa pratensis"}, Rows{{1, 0}, {0, 2}, {0, 0}});
    CheckSpecies(2);
    SpeciesReleveMap();
    EXPECT_EQ(SpeciesNames(), (std::vector<std::string>{"Poan Poa annua", "Popr Poa pratensis"}));
    EXPECT_EQ(OTURow(0), "10");
    EXPECT_EQ(OTURow(1), "10");
    EXPECT_EQ(OTURow(2), "01");
    EXPECT_EQ(SpeciesRow(0), "11");
    EXPECT_EQ(SpeciesRow(1), "00");  // its only OTU is absent everywhere
}

TEST_F(SpeciesMapsTest, OptionOneKeepsTheNamesAsRead)
{
    MakeOTUs({"Poan Poa annua", "Fesa Festuca arundinacea"}, Rows{{1}, {1}});
    CheckSpecies(1);
    EXPECT_EQ(SpeciesNames(), (std::vector<std::string>{"Poan Poa annua", "Fesa Festuca arundinacea"}));
}

TEST_F(SpeciesMapsTest, CodesAreAlteredUntilUnique)
{
    const struct {
        std::vector<std::string> names;
        std::vector<std::string> codes;
    } cases[] = {
        {{"Poa annua", "Poa anceps"}, {"Poan", "POan"}},
        // the changes accumulate from species to species
        {{"Poa annua", "Poa anceps", "Poa angustifolia"}, {"Poan", "POan", "POAn"}},
        // codes of two characters: compared as codes, never past their end
        {{"Poa", "Pox"}, {"Po", "PO"}},
        // upper-casing changes nothing: characters are raised by one, cumulatively
        {{"PO", "POx", "POz"}, {"PO", "QO", "QP"}},
        // every change leads to an earlier code: a digit takes the place of the fourth
        // character, appended to a shorter code
        {{"ab", "Ab", "AB", "BB", "BC", "abc"}, {"ab", "Ab", "AB", "BB", "BC", "BC0"}},
    };
    for (const auto& c : cases) {
        MakeOTUs(c.names, Rows(c.names.size(), std::vector<double>{1}));
        CheckSpecies(2);
        ASSERT_EQ(nSpp, static_cast<int>(c.codes.size()));
        for (int s = 0; s < nSpp; ++s)
            EXPECT_EQ(std::string(spp[s]), c.codes[s] + " " + c.names[s]) << s;
        FreeGlobals2();
    }
}

TEST_F(SpeciesMapsTest, MergingKeepsTheOrderAndJoinsOTUsAndCommunities)
{
    MakeOTUs({"A", "B", "A", "C", "D"}, Rows{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0}, {1, 0, 0}});
    // As two joined sessions leave it: one species per OTU, names repeated.
    for (int i = 0; i < tcst; ++i)
        for (int s = 0; s < tcst; ++s) cstSppMap[i][s] = i == s ? '1' : '0';
    SpeciesReleveMap();
    CheckSpeciesMerge();
    EXPECT_EQ(SpeciesNames(), (std::vector<std::string>{"A", "B", "C", "D"}));
    EXPECT_EQ(OTURow(0), "1000");
    EXPECT_EQ(OTURow(2), "1000");
    EXPECT_EQ(OTURow(3), "0010");
    EXPECT_EQ(SpeciesRow(0), "101");
    EXPECT_EQ(SpeciesRow(2), "110");
}

TEST_F(SpeciesMapsTest, TraitSpGetsOneValuePerSpecies)
{
    MakeOTUs({"x", "y", "x", "y", "z"}, Rows(5, std::vector<double>{1}));
    std::strcpy(chLabel[0], "sp");
    CheckSpecies(1);
    CheckCSTsSameSpecies();
    std::vector<double> values;
    for (int i = 0; i < tcst; ++i) values.push_back(csm_Float[i][0]);
    EXPECT_EQ(values, (std::vector<double>{0, 1, 0, 1, 4}));
}

TEST_F(SpeciesMapsTest, CheckDataDropsAbsentOTUsWithTheirSpeciesAndPhylogeny)
{
    MakeOTUs({"Poa annua", "Carex flacca", "Bromus erectus"}, Rows{{2, 0}, {0, 1e-14}, {0, 3}});
    csm_Float[0][0] = 4, csm_Float[1][0] = 1, csm_Float[2][0] = 9;
    CheckSpecies(1);
    SpeciesReleveMap();
    hasPhylogeny = true;
    phylogenyMatrixType = 1;
    phylogenyRese = newMatrix<double>(3, 3);
    const double F[3][3] = {{1, 0.2, 0.3}, {0.2, 1, 0.4}, {0.3, 0.4, 1}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) phylogenyRese[i][j] = F[i][j];

    CheckData(1);
    ASSERT_EQ(tcst, 2);
    EXPECT_EQ(csm_Float[0][0], 4);
    EXPECT_EQ(csm_Float[1][0], 9);
    EXPECT_EQ(cadat[1][1], 3);
    EXPECT_EQ(phylogenyRese[0][1], 0.3);  // OTUs 1 and 3 of the phylogeny
    EXPECT_EQ(phylogenyRese[1][0], 0.3);
    EXPECT_EQ(phylogenyRese[1][1], 1);
    EXPECT_EQ(SpeciesNames(), (std::vector<std::string>{"Poa annua", "Bromus erectus"}));
    EXPECT_EQ(OTURow(1), "01");
    EXPECT_EQ(ncst[0], 1);
    EXPECT_EQ(ncst[1], 1);
    EXPECT_EQ(emptyReleves, 0);
    EXPECT_EQ(onsta[0], 2);
    EXPECT_EQ(chrange[0], 5);
}

TEST_F(SpeciesMapsTest, TrimClearsUnsupportedLinksAndTheSpeciesLeftWithout)
{
    MakeOTUs({"a", "b"}, Rows{{1, 0}, {0, 1}});
    CheckSpecies(1);
    SpeciesReleveMap();
    // OTU 1 is also linked to species b, which never occurs where OTU 1 does.
    cstSppMap[0][1] = '1';
    sppRelMap[0][0] = '0';  // and species a no longer occurs anywhere
    TrimSpecies(tcst);
    EXPECT_EQ(SpeciesNames(), (std::vector<std::string>{"b"}));
    EXPECT_EQ(OTURow(0), "0");
    EXPECT_EQ(OTURow(1), "1");
}

TEST_F(SpeciesMapsTest, TheOlderMergeKeepsTheMapAndMovesTheLastSpeciesIntoTheGap)
{
    MakeOTUs({"A", "B", "A", "C", "D"}, Rows(5, std::vector<double>{1}));
    const char* rows[5] = {"10000", "01010", "00100", "00010", "00001"};  // OTU 2 also C
    for (int i = 0; i < tcst; ++i) std::memcpy(cstSppMap[i], rows[i], 5);
    CheckSpecies_OLD(1);
    EXPECT_EQ(SpeciesNames(), (std::vector<std::string>{"A", "B", "D", "C"}));
    const std::vector<std::string> expected = {"1000", "0101", "1000", "0001", "0010"};
    for (int i = 0; i < tcst; ++i) EXPECT_EQ(OTURow(i), expected[i]) << i;
}

TEST_F(SpeciesMapsTest, TheSpeciesTraitIsAppendedInBothCodings)
{
    MakeOTUs({"x", "y", "x", "z"}, Rows(4, std::vector<double>{1}));
    CheckSpecies(1);
    cstSppMap[3][2] = '0';  // OTU 4 belongs to no species
    // The text coding of the one trait: OTU i holds the code "ii".
    csm = newMatrix<char>(tcst, 3);
    for (int i = 0; i < tcst; ++i) csm[i][0] = csm[i][1] = static_cast<char>('0' + i);

    ASSERT_TRUE(AddSpeciesChar_OLD());
    ASSERT_EQ(nch, 2);
    EXPECT_STREQ(chLabel[1], "sp");
    EXPECT_EQ(chtype[1], 2);
    EXPECT_EQ(onsta[1], 2);  // species x and y have OTUs, z none
    const std::vector<std::string> codes = {"0001", "1102", "2201", "3300"};
    for (int i = 0; i < tcst; ++i) EXPECT_EQ(std::string(csm[i]), codes[i]) << i;

    // OTU i gets the code of i, then OTUs of one species the code of the first of them.
    ASSERT_TRUE(CheckCSTsSameSpecies_OLD());
    const std::vector<std::string> recoded = {"0000", "1101", "2200", "3303"};
    for (int i = 0; i < tcst; ++i) EXPECT_EQ(std::string(csm[i]), recoded[i]) << i;
    free2D(csm, tcst);
    csm = nullptr;
    EXPECT_FALSE(AddSpeciesChar_OLD());
    FreeGlobals2();

    // The same data set with B in numbers.
    MakeOTUs({"x", "y", "x", "z"}, Rows(4, std::vector<double>{1}));
    CheckSpecies(1);
    cstSppMap[3][2] = '0';
    AddSpeciesChar();
    ASSERT_EQ(nch, 2);
    EXPECT_STREQ(chLabel[0], "size");
    EXPECT_STREQ(chLabel[1], "sp");
    EXPECT_EQ(chtype[1], 2);
    EXPECT_EQ(onsta[1], 2);
    std::vector<double> values, sizes;
    for (int i = 0; i < tcst; ++i) values.push_back(csm_Float[i][1]), sizes.push_back(csm_Float[i][0]);
    EXPECT_EQ(values, (std::vector<double>{1, 2, 1, missingValue}));
    EXPECT_EQ(sizes, (std::vector<double>{1, 2, 3, 4}));
}

TEST_F(SpeciesMapsTest, OTURowsMatchedByIdAndPooledByGroup)
{
    nSpp = 3;
    char rows[4][4] = {"100", "010", "001", "000"};
    char* map[4] = {rows[0], rows[1], rows[2], rows[3]};
    const int group[4] = {1, 2, 1, 2};
    char pooledRows[3][4] = {"xxx", "xxx", "xxx"};
    char* pooled[3] = {pooledRows[0], pooledRows[1], pooledRows[2]};
    MatchSpeciesCSTPooled(4, 3, map, pooled, group);
    EXPECT_EQ((std::vector<std::string>(pooled, pooled + 3)),
              (std::vector<std::string>{"101", "010", "000"}));

    const int id[4] = {7, 8, 7, 8};
    MatchSpeciesCST(4, map, id);
    EXPECT_EQ((std::vector<std::string>(map, map + 4)),
              (std::vector<std::string>{"101", "010", "101", "010"}));
    nSpp = 0;
}

}  // namespace
