#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "numeric/arrays.h"
#include "session/derive.h"
#include "session/formatted_data.h"
#include "session/globals.h"
#include "common/console_capture.h"
#include "numeric/rows_matrix.h"
#include "common/session_files_fixture.h"
#include "numeric/missing_value.h"

namespace {

using Matrix = RowsMatrix;

TEST(CommunityTransformations, GroupMeansLeaveMissingValuesOut)
{
    // Columns grouped (1, 1, 2, 2, 3): the third group holds only -999.
    Matrix X({{1, 3, missingValue, 4, missingValue}, {missingValue, 2, 6, 8, missingValue}});
    Matrix Y(2, 3);
    const int rows[] = {1, 2}, cols[] = {1, 1, 2, 2, 3};
    ConcentrateGroups(2, 5, X.get(), Y.get(), 2, rows, 3, cols, 2);
    EXPECT_EQ(Y.rows(), (Rows{{2, 4, missingValue}, {2, 7, missingValue}}));

    // Rows pooled too: the mean over the known cells of each block.
    Matrix Z(1, 3);
    const int oneGroup[] = {1, 1};
    ConcentrateGroups(2, 5, X.get(), Z.get(), 1, oneGroup, 3, cols, 2);
    EXPECT_EQ(Z.rows(), (Rows{{2, 6, missingValue}}));

    // opt 1 rescales the means to the grand total of the sums: sums 6 and 12, means 2 and 4.
    Matrix P({{1, 5, 6, 6}});
    Matrix Q(1, 2);
    const int pairs[] = {1, 1, 2, 2};
    ConcentrateGroups(1, 4, P.get(), Q.get(), 1, oneGroup, 2, pairs, 1);
    EXPECT_DOUBLE_EQ(Q.rows()[0][0], 6);
    EXPECT_DOUBLE_EQ(Q.rows()[0][1], 12);
}

TEST(CommunityTransformations, ChangeIsTheSecondMinusTheFirstCommunityOfEachUnit)
{
    // Units of six communities, each second following its first: (1, 2), (3, 4), (5, 6),
    // and all second ones after all first ones: (1, 4), (2, 5), (3, 6).
    Matrix X({{1, 4, 2, 9, 5, missingValue}});
    const int adjacent[] = {1, 1, 2, 2, 3, 3}, halves[] = {1, 2, 3, 1, 2, 3};
    Matrix Y(1, 3);
    ReleveChange(6, X.get(), Y.get(), 1, 3, adjacent);
    EXPECT_EQ(Y.rows(), (Rows{{3, 7, missingValue}}));  // a change to -999 is unknown
    Matrix Z(1, 3);
    ReleveChange(6, X.get(), Z.get(), 1, 3, halves);
    EXPECT_EQ(Z.rows(), (Rows{{8, 1, missingValue}}));
}

TEST(CommunityTransformations, MovingWindowMeansAlongColumnsOrRows)
{
    Matrix X({{1, 3, missingValue, 5}, {2, 2, 2, missingValue}});
    Matrix Y(2, 3);
    int windows = 0;
    SplitMovingWinPool(2, 4, X.get(), Y.get(), 2, &windows, false);
    EXPECT_EQ(windows, 3);
    EXPECT_EQ(Y.rows(), (Rows{{2, 3, 5}, {2, 2, 2}}));

    Matrix E({{1, missingValue}, {3, missingValue}, {8, 4}});
    Matrix F(2, 2);
    SplitMovingWinPool(3, 2, E.get(), F.get(), 2, &windows, true);
    EXPECT_EQ(windows, 2);
    EXPECT_EQ(F.rows(), (Rows{{2, missingValue}, {5.5, 4}}));
}

TEST(CommunityTransformations, PairingCommunitiesIntoUnits)
{
    struct Case {
        const char* answers;
        std::vector<int> units;
        std::vector<std::string> labels;
    };
    const std::vector<Case> cases = {
        {"1\n1\n", {1, 2, 3, 1, 2, 3}, {"1", "2", "3"}},
        {"1\n2\n", {1, 1, 2, 2, 3, 3}, {"1", "2", "3"}},
        // Labels typed twice, the first set rejected; a longer label keeps 4 characters
        // and leaves its rest as the next label.
        {"2\nx y z\nn\nplotA b\ny\n2\n", {1, 1, 2, 2, 3, 3}, {"plot", "A", "b"}},
    };
    for (const auto& c : cases) {
        char** labels = newMatrix<char>(6, groupLabelSize);
        int units = 0;
        int unitOf[6] = {};
        {
            ConsoleInput input(c.answers);
            CapturedConsole console;
            SettingNewReleves(6, &units, unitOf, labels);
        }
        EXPECT_EQ(units, 3);
        EXPECT_EQ(std::vector<int>(unitOf, unitOf + 6), c.units) << c.answers;
        for (int u = 0; u < 3; ++u) EXPECT_EQ(labels[u], c.labels[u]) << c.answers;
        free2D(labels, 6);
    }
}

// Derivations run on the source fixture (traits size, woody, form; OTUs o1-o4, o2
// absent everywhere; communities R1-R6; E with pH and wet; three species; a
// phylogenetic distance matrix; trait groups 1 1 2), then the written file is loaded.
class DerivationTest : public session_test::SessionFilesTest {
protected:
    void Derive(const std::string& answers, const char* source = nullptr)
    {
        if (source)
            std::snprintf(whichFormda, sizeof whichFormda, "%s", source);
        else
            std::snprintf(whichFormda, sizeof whichFormda, "%s/derive_sourceFormda.txt", KELBOR_TEST_DATA);
        std::snprintf(sessionName, sizeof sessionName, "der");
        {
            ConsoleInput input(answers);
            CapturedConsole console;
            PickSomeFormda();
            console.Stop();
            out_ = console.Out();
            err_ = console.Err();
            EXPECT_EQ(input.Rest(), "\n");
        }
        EXPECT_STREQ(whichFormda, "derFormda.txt");
        FreeGlobals2();
        OpenFormda(1);
    }
    static Rows Of(double** m, int rows, int cols)
    {
        Rows r(rows);
        for (int i = 0; i < rows; ++i) r[i].assign(m[i], m[i] + cols);
        return r;
    }
    // Values as written: 6 significant digits.
    static void ExpectNear(const Rows& got, const Rows& want)
    {
        ASSERT_EQ(got.size(), want.size());
        for (size_t i = 0; i < got.size(); ++i)
            for (size_t j = 0; j < got[i].size(); ++j) EXPECT_NEAR(got[i][j], want[i][j], 1e-5) << i << " " << j;
    }
    static std::vector<std::string> Labels(char** l, int n) { return std::vector<std::string>(l, l + n); }
    static std::vector<std::string> Map(char** m, int rows, int cols)
    {
        std::vector<std::string> r;
        for (int i = 0; i < rows; ++i) r.emplace_back(m[i], cols);
        return r;
    }
    std::string out_, err_;
};

TEST_F(DerivationTest, ChosenTraitsOTUsCommunitiesAndVariablesCutEveryArrayAlike)
{
    // Traits form, size; OTUs 4, 2, 1; communities R6, R1, R2, R3; variable wet; trim:
    // o2 is absent from every community and goes.
    Derive("2\n2\nk form size\ny\n"
           "2\n3\nk 4 2 1\ny\n"
           "2\n4\nk R6 R1 R2 R3\ny\n"
           "2\n1\nk wet\ny\n"
           "y\n");
    ASSERT_EQ(nch, 2);
    ASSERT_EQ(tcst, 2);
    ASSERT_EQ(ncsm, 4);
    ASSERT_EQ(nenv, 1);
    EXPECT_EQ(Labels(chLabel, 2), (std::vector<std::string>{"form", "size"}));
    EXPECT_EQ(std::vector<int>(chtype, chtype + 2), (std::vector<int>{2, 3}));
    EXPECT_EQ(std::vector<int>(onsta, onsta + 2), (std::vector<int>{2, 2}));
    EXPECT_EQ(hasTraitGroups, 1);
    EXPECT_EQ(std::vector<int>(traitGroups, traitGroups + 2), (std::vector<int>{2, 1}));
    EXPECT_EQ(Of(csm_Float, 2, 2), (Rows{{3, 4.5}, {1, 1.5}}));
    EXPECT_EQ(Labels(reLabel, 4), (std::vector<std::string>{"R6", "R1", "R2", "R3"}));
    EXPECT_EQ(Of(cadat, 2, 4), (Rows{{2, 0, 1, 1}, {0, 1, 0, 2}}));
    EXPECT_EQ(Labels(envLabel, 1), (std::vector<std::string>{"wet"}));
    EXPECT_EQ(envVarType[0], 1);
    EXPECT_EQ(optEnvVarType, 4);  // several types, of which only a binary one is kept
    EXPECT_EQ(Of(env, 4, 1), (Rows{{0}, {1}, {0}, {1}}));
    ASSERT_EQ(nSpp, 2);
    EXPECT_EQ(Labels(spp, 2), (std::vector<std::string>{"Poa annua", "Carex nigra"}));
    EXPECT_EQ(Map(cstSppMap, 2, 2), (std::vector<std::string>{"01", "10"}));
    EXPECT_EQ(Map(sppRelMap, 2, 4), (std::vector<std::string>{"1111", "1011"}));
    // F of o4 and o1, in that order.
    ASSERT_TRUE(hasPhylogeny);
    EXPECT_EQ(phylogenyMatrixType, 3);
    EXPECT_EQ(Of(phylogenyRese, 2, 2), (Rows{{0, 3}, {3, 0}}));
    EXPECT_EQ(std::string(dataName), std::string(KELBOR_TEST_DATA) + "/derive_sourceFormda.txt");
}

TEST_F(DerivationTest, WrongLabelsAndPositionsAreAskedAgain)
{
    Derive("2\n1\nk height\ny\nk woody\ny\n"
           "2\n2\nk 3 5\ny\nk 3 1\ny\n"
           "2\n1\nk R9\ny\nk R2\ny\n"
           "1\nn\n");
    EXPECT_EQ(err_.find("\nError!! Enter again. \n"), 0u);
    EXPECT_NE(err_.find("\nError!! Enter again. \nError!! Enter again. \nError!! Enter again. \n"),
              std::string::npos);
    EXPECT_EQ(nch, 1);
    EXPECT_STREQ(chLabel[0], "woody");
    EXPECT_EQ(onsta[0], 1);  // states recounted over the kept OTUs, both woody
    // Without the trim the OTUs stay as chosen: the first is the old third.
    ASSERT_EQ(tcst, 2);
    EXPECT_EQ(Of(csm_Float, 2, 1), (Rows{{1}, {1}}));
    EXPECT_EQ(Of(cadat, 2, 1), (Rows{{4}, {0}}));
    EXPECT_EQ(Of(phylogenyRese, 2, 2), (Rows{{0, 2}, {2, 0}}));
    EXPECT_EQ(Map(cstSppMap, 2, 3), (std::vector<std::string>{"100", "100"}));
}

TEST_F(DerivationTest, PhylogeneticVariablesFollowTheKeptOTUs)
{
    std::string text = session_test::ReadFile(std::string(KELBOR_TEST_DATA) + "/derive_sourceFormda.txt");
    const std::string distances = "1\n3\n0\t1\t2\t3\t\n1\t0\t4\t5\t\n2\t4\t0\t6\t\n3\t5\t6\t0\t\n";
    ASSERT_NE(text.find(distances), std::string::npos);
    text.replace(text.find(distances), distances.size(),
                 "1\n2\n2\n3\t1\t\n0.1\t1\t\n0.2\t0\t\n0.3\t1\t\n0.4\t0\t\n");
    session_test::WriteText("varsFormda.txt", text);
    Derive("1\n2\n3\nk 4 2 1\ny\n1\n1\ny\n", "varsFormda.txt");
    ASSERT_EQ(tcst, 2);
    ASSERT_TRUE(hasPhylogeny);
    ASSERT_EQ(phylogenyMatrixType, 2);
    ASSERT_EQ(nClados, 2);
    EXPECT_EQ(std::vector<int>(phylogenyVarType, phylogenyVarType + 2), (std::vector<int>{3, 1}));
    EXPECT_EQ(Of(phylogenyData, 2, 2), (Rows{{0.4, 0}, {0.1, 1}}));
}

TEST_F(DerivationTest, PoolingAveragesOnlyKnownValues)
{
    // Groups R1-R3 and R4-R6.
    Derive("1\n1\n3\n2\n1\ny\n3 3\n1\nn\n");
    ASSERT_EQ(ncsm, 2);
    EXPECT_EQ(Labels(reLabel, 2), (std::vector<std::string>{"1", "2"}));
    // o3 has -999 in R3: (2 + 4) / 2 = 3.
    ExpectNear(Of(cadat, 4, 2), Rows{{1, 1}, {0, 0}, {3, 2}, {2 / 3.0, 4 / 3.0}});
    // pH (5, 6, -999) gives 5.5; wet becomes quantitative.
    ExpectNear(Of(env, 2, 2), Rows{{5.5, 2 / 3.0}, {8, 1 / 3.0}});
    EXPECT_EQ(std::vector<int>(envVarType, envVarType + 2), (std::vector<int>{3, 3}));
    EXPECT_EQ(Map(sppRelMap, 3, 2), (std::vector<std::string>{"11", "00", "11"}));
}

TEST_F(DerivationTest, ChangeBetweenPairedCommunities)
{
    // Default labels, each second community after its first: units (R1, R2), (R3, R4), (R5, R6).
    Derive("1\n1\n4\n1\n2\n1\nn\n");
    ASSERT_EQ(ncsm, 3);
    EXPECT_EQ(Of(cadat, 4, 3), (Rows{{-1, -2, -3}, {0, 0, 0}, {2, missingValue, 5}, {1, -1, 0}}));
    // pH: 6 - 5, 7 - (-999) unknown, 9 - 8; the binary wet changes by -1, 0, 0.
    EXPECT_EQ(Of(env, 3, 2), (Rows{{1, -1}, {missingValue, 0}, {1, 0}}));
    EXPECT_EQ(std::vector<int>(envVarType, envVarType + 2), (std::vector<int>{3, 3}));
    EXPECT_NE(out_.find("\nThe new communities will contain changes in the environmental variables as well.\n"),
              std::string::npos);
}

TEST_F(DerivationTest, SplitMovingWindowOfEvenSize)
{
    // Size 3 is asked again; size 4 gives windows of 2 communities.
    Derive("1\n1\n5\n3\n4\n1\nn\n");
    EXPECT_EQ(SMWSize, 2);
    ASSERT_EQ(ncsm, 5);
    EXPECT_EQ(Labels(reLabel, 5), (std::vector<std::string>{"R1", "R2", "R3", "R4", "R5"}));
    EXPECT_EQ(Of(cadat, 4, 5), (Rows{{0.5, 1, 1, 1.5, 1.5}, {0, 0, 0, 0, 0}, {3, 4, 1, 0.5, 2.5},
                                     {0.5, 1, 0.5, 1, 2}}));
    EXPECT_EQ(Of(env, 5, 1), (Rows{{5.5}, {6}, {7}, {7.5}, {8.5}}));
    EXPECT_NE(out_.find("\b\nEnter again. Must be even."), std::string::npos);
    EXPECT_NE(out_.find("\nA formda file for this session, with 5 communities, has been created.\n"),
              std::string::npos);
}

// The kind of E after a step that recomputes its variables: means and differences are
// quantitative, the change of a nominal variable tells only whether it changed (binary);
// the kind follows the resulting types. The derived file is opened again (Derive reloads it).
TEST_F(DerivationTest, RecomputedVariablesAreRetypedAndTheKindOfEFollows)
{
    const std::string sourceE =
        "2 \n97Sep08 \n5 \n3\t1\t\npH\twet\t\nenv.txt \n5\t6\t-999\t7\t8\t9\t\n1\t0\t1\t1\t0\t0\t\n";
    const std::string wet = "1\t0\t1\t1\t0\t0\t\n", soil = "1\t2\t1\t1\t3\t3\t\n", moist = "1\t2\t3\t3\t2\t1\t\n";
    auto E = [](int n, int kind, const std::string& types, const std::string& labels, const std::string& values) {
        return std::to_string(n) + " \n97Sep08 \n" + std::to_string(kind) + " \n" + types + "\n" + labels +
               "\nenv.txt \n" + values;
    };
    const std::string change = "1\n1\n4\n1\n2\n1\nn\n";  // units (R1, R2), (R3, R4), (R5, R6)
    const std::string pool = "1\n1\n3\n2\n1\ny\n3 3\n1\nn\n";  // groups R1-R3, R4-R6
    const std::string windows = "1\n1\n5\n4\n1\nn\n";          // windows of 2 communities
    struct Case {
        const char* what;
        std::string env, answers;
        std::vector<int> types;
        int kind;
    };
    const Case cases[] = {
        {"change of binary, nominal and ordinal",
         E(3, 5, "1\t2\t4\t", "wet\tsoil\tmoist\t", wet + soil + moist), change, {3, 1, 3}, 5},
        {"change of a nominal variable alone", E(1, 3, "2\t", "soil\t", soil), change, {1}, 4},
        {"change of binary and nominal", E(2, 5, "1\t2\t", "wet\tsoil\t", wet + soil), change, {3, 1}, 5},
        {"pooling of binary and ordinal", E(2, 5, "1\t4\t", "wet\tmoist\t", wet + moist), pool, {3, 3}, 2},
        {"windows of binary and ordinal", E(2, 5, "1\t4\t", "wet\tmoist\t", wet + moist), windows, {3, 3}, 2},
        {"windows of binary variables", E(1, 4, "1\t", "wet\t", wet), windows, {3}, 2},
        {"pooling of one quantitative variable in its units",
         E(1, 1, "3\t", "pH\t", "5\t6\t-999\t7\t8\t9\t\n"), pool, {3}, 1},
    };
    const std::string text = session_test::ReadFile(std::string(KELBOR_TEST_DATA) + "/derive_sourceFormda.txt");
    ASSERT_NE(text.find(sourceE), std::string::npos);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string variant = text;
        variant.replace(variant.find(sourceE), sourceE.size(), c.env);
        session_test::WriteText("kindsFormda.txt", variant);
        Derive(c.answers, "kindsFormda.txt");
        ASSERT_EQ(nenv, static_cast<int>(c.types.size()));
        EXPECT_EQ(std::vector<int>(envVarType, envVarType + nenv), c.types);
        EXPECT_EQ(optEnvVarType, c.kind);
        EXPECT_EQ(temEnvQual, 0);  // nothing nominal is left
        FreeGlobals2();
    }
}

}  // namespace
