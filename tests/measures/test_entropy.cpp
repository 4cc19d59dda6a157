#include "measures/entropy.h"

#include "common/temp_folder.h"

#include "numeric/matrix_fixture.h"
#include "numeric/printed_text.h"
#include "numeric/console.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr double kMissing = -999;
const double ln2 = std::log(2.0);

std::string ReadFile(const char* name)
{
    std::ifstream f(name);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

}  // namespace

TEST(Entropy, VectorOrdersAndCodeLengths)
{
    const double even[2] = {1, 1}, single[2] = {1, 0};
    // (1, 1): ln 2 for every order; (1, 0): 0 for every order.
    for (double alpha : {1.0, 2.0, 0.5, 0.0}) {
        EXPECT_NEAR(EntropyVector(2, even, alpha), ln2, 1e-15) << alpha;
        EXPECT_NEAR(EntropyVector(2, single, alpha), 0.0, 1e-15) << alpha;
    }
    // (1, 2, 3, 4): Shannon -sum p ln p = 1.2798542258336676; order 0.5:
    // ln(sum sqrt(p)) / 0.5 = 1.3291038624915945 (python, plain loops).
    const double four[4] = {1, 2, 3, 4};
    EXPECT_NEAR(EntropyVector(4, four, 1.0), 1.2798542258336676, 1e-14);
    EXPECT_NEAR(EntropyVector(4, four, 0.5), 1.3291038624915945, 1e-14);

    double code[3] = {-1, -1, 42};
    const double x[3] = {1, 3, 0};
    EXPECT_NEAR(EntropyVectorCodeLength(3, x, 1.0, code), -(0.25 * std::log(0.25) + 0.75 * std::log(0.75)), 1e-15);
    EXPECT_NEAR(code[0], -std::log(0.25), 1e-15);
    EXPECT_NEAR(code[1], -std::log(0.75), 1e-15);
    EXPECT_EQ(code[2], 42);  // p = 0 leaves its code untouched
    double untouched[3] = {7, 7, 7};
    EntropyVectorCodeLength(3, x, 2.0, untouched);
    EXPECT_EQ(untouched[0], 7);
}

TEST(Entropy, TableEntropiesOverTheAlphaGrid)
{
    Matrix T{{1, 2}, {3, 4}};
    // Eleven orders 0, 0.1, ..., 1; the twelfth slot must stay untouched. The last order is
    // exactly 1 and takes the logarithmic form.
    std::vector<double> hj(12, -5), hc(12, -5), hr(12, -5);
    EntropyMV(2, 2, T.m, hj.data(), hc.data(), hr.data(), 0.0, 1.0, 0.1);
    EXPECT_NEAR(hj[0], std::log(4.0), 1e-14);  // order 0: ln(number of positive cells)
    EXPECT_NEAR(hj[10], 1.2798542258336676, 1e-14);
    EXPECT_NEAR(hr[10], -(0.3 * std::log(0.3) + 0.7 * std::log(0.7)), 1e-14);
    EXPECT_NEAR(hc[10], -(0.4 * std::log(0.4) + 0.6 * std::log(0.6)), 1e-14);
    EXPECT_EQ(hj[11], -5);
    // Rising order never raises a Renyi entropy.
    for (int i = 1; i <= 10; i++) EXPECT_LE(hj[i], hj[i - 1] + 1e-12) << i;

    // A missing cell stays out of every sum: ((1, -999), (3, 4)) is the table of 1, 3, 4.
    Matrix Tm{{1, kMissing}, {3, 4}};
    double j1, c1, r1;
    EntropyMV(2, 2, Tm.m, &j1, &c1, &r1, 1.0, 1.0, 0.5);
    const double three[3] = {1, 3, 4};
    EXPECT_NEAR(j1, EntropyVector(3, three, 1.0), 1e-14);
    EXPECT_NEAR(r1, -(0.125 * std::log(0.125) + 0.875 * std::log(0.875)), 1e-14);
}

TEST(Entropy, CoherenceAndMutualEntropy)
{
    Matrix perfect{{1, 0}, {0, 1}}, independent{{1, 1}, {1, 1}}, single{{4}};
    EXPECT_NEAR(MutualEntropyMV(2, 2, perfect.m, 1.0), ln2, 1e-15);
    EXPECT_NEAR(MutualEntropyMV(2, 2, perfect.m, 2.0), ln2, 1e-15);
    EXPECT_NEAR(MutualEntropyMV(2, 2, independent.m, 1.0), 0.0, 1e-15);
    EXPECT_DOUBLE_EQ(CoheCoefMV(2, 2, perfect.m, 1.0), 1.0);
    EXPECT_DOUBLE_EQ(CoheCoefMV(2, 2, independent.m, 1.0), 0.0);
    // One occupied cell: Hjoint = 0 takes the no-association branch instead of 0/0.
    EXPECT_EQ(CoheCoefMV(1, 1, single.m, 1.0), 0.0);
    double hj, hc, hr, I, a, coh;
    Entropy_MV(1, 1, single.m, &hj, &hc, &hr, &I, &a, &coh, 2.0, 2.0, 1.0);
    EXPECT_EQ(I, 0.0);
    EXPECT_EQ(a, 1.0);
    EXPECT_EQ(coh, 0.0);

    // ((1, 2), (3, 4)), margins rows (0.3, 0.7), columns (0.4, 0.6): order 1
    // sum p ln(p/(pi pj)) = 0.004021743230482457, order 2 ln(sum p^2/(pi pj)) =
    // 0.007905179507113468 (python, plain loops).
    Matrix T{{1, 2}, {3, 4}};
    EXPECT_NEAR(MutualEntropyMV(2, 2, T.m, 1.0), 0.004021743230482457, 1e-15);
    EXPECT_NEAR(MutualEntropyMV(2, 2, T.m, 2.0), 0.007905179507113468, 1e-15);
    Entropy_MV(2, 2, T.m, &hj, &hc, &hr, &I, &a, &coh, 1.0, 1.0, 1.0);
    EXPECT_NEAR(I, hr + hc - hj, 1e-15);
    EXPECT_NEAR(I, 0.004021743230482457, 1e-14);  // the mutual entropy again
    EXPECT_NEAR(coh, std::sqrt(1 - a * a), 1e-15);
    EXPECT_EQ(CoheCoefMV(2, 2, T.m, 1.0), double(float(coh)));

    // EntropyCols rounds to single precision, EntropyRows does not: H(1/3, 2/3).
    Matrix column{{1}, {2}}, row{{1, 2}};
    EXPECT_NEAR(EntropyRows(2, 1, column.m, 1.0), 0.6365141682948128, 1e-15);
    EXPECT_NE(EntropyRows(2, 1, column.m, 1.0), double(float(0.6365141682948128)));
    EXPECT_EQ(EntropyCols(1, 2, row.m, 1.0), double(float(0.6365141682948128)));
}

TEST(Entropy, ThreeWayDivergences)
{
    // Every cell 1: no interaction at all. The XOR table (cells 000, 011, 101, 110): every pair
    // independent, yet z is fixed by x and y: both divergences are ln 2.
    double*** T3 = newArray3D<double>(2, 2, 2);
    for (int i = 0; i < 2; i++)
        for (int j = 0; j < 2; j++)
            for (int k = 0; k < 2; k++) T3[i][j][k] = 1;
    EXPECT_NEAR(MutualEntropy3D_MV(2, 2, 2, T3, 1.0), 0.0, 1e-15);
    EXPECT_NEAR(ThreeWayInteraction_MV(2, 2, 2, T3, 1.0), 0.0, 1e-15);
    for (int i = 0; i < 2; i++)
        for (int j = 0; j < 2; j++)
            for (int k = 0; k < 2; k++) T3[i][j][k] = ((i ^ j) == k) ? 1 : 0;
    EXPECT_NEAR(MutualEntropy3D_MV(2, 2, 2, T3, 1.0), ln2, 1e-15);
    EXPECT_NEAR(ThreeWayInteraction_MV(2, 2, 2, T3, 1.0), ln2, 1e-15);
    EXPECT_NEAR(MutualEntropy3D_MV(2, 2, 2, T3, 2.0), ln2, 1e-15);  // ln(4 * (1/4)^2 / (1/8))
    free3D(T3, 2, 2);
}

TEST(Entropy, SumAbsDeviations)
{
    const double x[2] = {1, 1}, y[2] = {1, 3}, zero[2] = {0, 0};
    EXPECT_DOUBLE_EQ(SumAbsDeviations(2, x, y, false), 0.25);   // 0.5 (0.25 + 0.25)
    EXPECT_DOUBLE_EQ(SumAbsDeviations(2, x, y, true), 0.0625);  // 0.5 (0.0625 + 0.0625)
    EXPECT_EQ(SumAbsDeviations(2, x, zero, false), 0.0);
}

TEST(InformationDivergence, PairsAndMutualInformation)
{
    // Rows (1, 3) and (3, 1): 2 [1 ln(2/4) + 3 ln(6/4)] = 1.0464962875290957; equal totals,
    // so the mutual information is the same.
    Matrix X{{1, 3}, {3, 1}};
    Matrix D(2, 2, 9);
    IDivergenceMV(2, 2, X.m, D.m);
    EXPECT_NEAR(D[0][1], 1.0464962875290957, 1e-14);
    EXPECT_EQ(D[0][0], 0.0);
    EXPECT_EQ(D[1][0], 9);  // lower triangle untouched
    MutualInformationMV(2, 2, X.m, D.m);
    EXPECT_NEAR(D[0][1], 1.0464962875290957, 1e-14);

    // A missing value drops its position from the divergence but the totals are those of
    // the known values (4 and 9): 1.0464962875290957 - [4 ln(8/13) + 9 ln(18/13)]
    // = 0.05972594674424747 (python).
    Matrix Y{{1, kMissing, 3}, {3, 5, 1}};
    MutualInformationMV(2, 3, Y.m, D.m);
    EXPECT_NEAR(D[0][1], 0.05972594674424747, 1e-14);
    EXPECT_NEAR(D[1][1], 0.0, 1e-15);

    // An empty row: its total term is left out instead of 0 ln 0.
    Matrix Z{{0, 0, 0}, {1, 2, 3}};
    MutualInformationMV(2, 3, Z.m, D.m);
    EXPECT_TRUE(std::isfinite(D[0][0]));
    EXPECT_TRUE(std::isfinite(D[0][1]));
    EXPECT_NEAR(D[0][1], 0.0, 1e-14);  // 6 ln 2 - 6 ln 2

    Matrix N{{1, 3}, {3, 1}, {1, 3}};
    Matrix Dn(3, 3, 9);
    IDivergenceNeighbours(3, 2, N.m, Dn.m, 1);
    EXPECT_NEAR(Dn[0][1], 1.0464962875290957, 1e-14);
    EXPECT_NEAR(Dn[1][2], 1.0464962875290957, 1e-14);
    EXPECT_EQ(Dn[0][2], 9);
}

TEST(Florulas, FrequenciesValenceAndDistinctiveness)
{
    // Species x communities: communities 1 and 2 hold species 1, community 3 species 2.
    Matrix X{{1, 1, 0}, {0, 0, 1}};
    double freq[3] = {-1, -1, -1};
    int nFlorulas = 0;
    EXPECT_EQ(FlorulaFrequencies(2, 3, X.m, &nFlorulas, freq), 1);
    EXPECT_EQ(nFlorulas, 2);
    EXPECT_EQ(freq[0], 2);
    EXPECT_EQ(freq[1], 0);
    EXPECT_EQ(freq[2], 1);
    EXPECT_NEAR(FlorulaDiversity(2, 3, X.m, 1.0), 0.6365141682948128, 1e-15);  // H(2/3, 1/3)

    // Species 1 in both communities, species 2 in the first: f = (2, 1), s = (2, 1).
    Matrix V{{1, 1}, {3, 0}};
    double lv, fv, li, fi;
    ASSERT_EQ(ValenceInvalence(2, 2, V.m, &lv, &fv, &li, &fi, 1.0), 1);
    EXPECT_NEAR(lv, 0.6365141682948128, 1e-15);
    EXPECT_NEAR(li, 0.0, 1e-15);  // complements (0, 1)
    EXPECT_NEAR(fv, 0.6365141682948128 / 2, 1e-15);
    EXPECT_NEAR(fi, 0.0, 1e-15);
    EXPECT_NEAR(LocalValence(2, 2, V.m, 1.0), lv, 1e-15);
    EXPECT_NEAR(FloristicInvalence(2, 2, V.m, 1.0), fi, 1e-15);
    EXPECT_NEAR(LocalDistinctiveness(2, 2, V.m, 1.0), ln2, 1e-15);  // H(2,0) + H(1,1)

    // A species absent everywhere is reported by its 1-based row; nothing is written.
    Matrix A{{1, 1}, {0, 0}};
    lv = fv = li = fi = 7;
    testing::internal::CaptureStdout();
    EXPECT_EQ(ValenceInvalence(2, 2, A.m, &lv, &fv, &li, &fi, 1.0), 0);
    fflush(out);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "\nCheck species in row 2. It is completely absent!\n");
    EXPECT_EQ(lv, 7);
    EXPECT_EQ(fi, 7);
    Matrix E{{1, 0}, {1, 0}};
    testing::internal::CaptureStdout();
    EXPECT_EQ(LocalInvalence(2, 2, E.m, 1.0), kMissing);
    fflush(out);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "\nCheck community in column 2. It is completely empty!\n");
}

TEST(Contingency, StatesInOrderOfFirstAppearance)
{
    // The third observation counts nowhere, yet its state 7 of y opens an empty column.
    const double x[4] = {1, 2, kMissing, 2}, y[4] = {5, 5, 7, 6};
    Matrix T(4, 4, 99);
    int nStates[2];
    ContingencyMV(4, x, y, T.m, nStates, nullptr);
    ASSERT_EQ(nStates[0], 2);
    ASSERT_EQ(nStates[1], 3);
    const double expected[2][3] = {{1, 0, 0}, {1, 0, 1}};
    for (int i = 0; i < 2; i++)
        for (int j = 0; j < 3; j++) EXPECT_EQ(T[i][j], expected[i][j]) << i << j;

    const std::string text = Printed([&](FILE* f) { ContingencyMV(4, x, y, T.m, nStates, f); });
    EXPECT_EQ(text.rfind("Row states (2): 1\t2\t\nColumn states (3): 5\t7\t6\t\n", 0), 0u) << text;

    // ContingencyVector keeps -999 as a state of its own.
    int freq[4], states[4], n = 0;
    EXPECT_EQ(ContingencyVector(4, x, freq, &n, states), 3);
    EXPECT_EQ(n, 3);
    EXPECT_EQ(states[2], -999);
    EXPECT_EQ(freq[1], 2);

    // Three-way: the XOR triplet, every cell of the table of 000, 011, 101, 110 once.
    const double a[4] = {0, 0, 1, 1}, b[4] = {0, 1, 0, 1}, c[4] = {0, 1, 1, 0};
    double*** T3 = newArray3D<double>(4, 4, 4);
    int n3[3];
    Contingency3D_MV(4, a, b, c, T3, n3, nullptr);
    EXPECT_EQ(n3[0], 2);
    EXPECT_EQ(T3[0][1][1], 1);
    EXPECT_EQ(T3[0][1][0], 0);
    EXPECT_NEAR(MutualEntropy3D_MV(2, 2, 2, T3, 1.0), ln2, 1e-15);
    free3D(T3, 4, 4);
}

TEST(Contingency, ChiSquareSkipsEmptyColumns)
{
    // Table ((1, 0, 0), (1, 0, 1)): the empty column has expected values 0 and adds nothing;
    // (1/9)/(2/3) + (1/9)/(1/3) + (1/9)/(4/3) + (1/9)/(2/3) = 0.75.
    Matrix X{{1, 2, kMissing, 2}, {5, 5, 7, 6}};
    Matrix D(2, 2, 9);
    QuiSquareMV(2, 4, X.m, D.m, 0);
    EXPECT_NEAR(D[0][1], 0.75, 1e-15);
    EXPECT_EQ(D[1][0], 9);
    Matrix T{{1, 0, 0}, {1, 0, 1}};
    EXPECT_NEAR(QuiSquareFromContingencyMV(2, 3, T.m), 0.75, 1e-15);
    Matrix Tall{{1, 0}, {0, 1}, {1, 1}};  // more rows than columns
    // r = (1, 1, 2), c = (2, 2), N = 4: sum (o - e)^2 / e = 4 (0.5^2 / 0.5) + 0 = 2.
    EXPECT_NEAR(QuiSquareFromContingencyMV(3, 2, Tall.m), 2.0, 1e-15);
}

TEST(Contingency, PairwiseMeasuresAgainstHandValues)
{
    // Two identical binary variables of 4 observations (2 of each state): G = 2 * 4 * ln 2.
    // x = (0, 0, 1, 1, 1), y = (0, 1, 1, 1, 0): G = 0.13844293808390618, chi-square
    // 0.1388888888888888 (python: counts of the 2 x 2 table, plain loops).
    Matrix same{{0, 0, 1, 1}, {0, 0, 1, 1}};
    Matrix D(2, 2);
    MDISMV(2, 4, same.m, D.m, 0);
    EXPECT_NEAR(D[0][1], 8 * ln2, 1e-14);
    EXPECT_NEAR(D[0][0], 8 * ln2, 1e-14);
    Matrix xy{{0, 0, 1, 1, 1}, {0, 1, 1, 1, 0}};
    MDISMV(2, 5, xy.m, D.m, 0);
    EXPECT_NEAR(D[0][1], 0.13844293808390618, 1e-14);
    QuiSquareMV(2, 5, xy.m, D.m, 0);
    EXPECT_NEAR(D[0][1], 0.1388888888888888, 1e-14);
    MutualEntropyPairwiseMV(2, 5, xy.m, D.m, 1.0, 0);
    EXPECT_NEAR(D[0][1], 0.13844293808390618 / 10, 1e-15);
    CoheCoefPairwiseMV(2, 4, same.m, D.m, 1.0, 0);
    EXPECT_DOUBLE_EQ(D[0][1], 1.0);
}

TEST(Contingency, NonIntegerAndNegativeCodesStayInsideTheTable)
{
    // Each value is coded as its integer part: (0.5, 1.5, ...) is (0, 1, ...), and negative
    // codes are states like any other. Under AddressSanitizer this also shows that the one
    // table is sized for every state found.
    Matrix coded{{0.5, 1.5, 0.5, 1.5}, {-1, -2, -1, -2}, {0.5, 0.5, 1.5, -3.5}};
    Matrix plain{{0, 1, 0, 1}, {1, 2, 1, 2}, {0, 0, 1, -3}};
    Matrix Dc(3, 3), Dp(3, 3);
    MDISMV(3, 4, coded.m, Dc.m, 0);
    MDISMV(3, 4, plain.m, Dp.m, 0);
    for (int i = 0; i < 3; i++)
        for (int j = i; j < 3; j++) EXPECT_EQ(Dc[i][j], Dp[i][j]) << i << j;
    QuiSquareMV(3, 4, coded.m, Dc.m, 0);
    QuiSquareMV(3, 4, plain.m, Dp.m, 0);
    for (int i = 0; i < 3; i++)
        for (int j = i; j < 3; j++) EXPECT_EQ(Dc[i][j], Dp[i][j]) << i << j;
    EXPECT_NEAR(Dc[0][1], 4.0, 1e-14);  // perfect association of 4 observations: chi2 = N
}

TEST(Contingency, TablesFileHasOneBlockPerPair)
{
    TempFolder folder("kelbor_entropy");
    Matrix X{{1, 2, 1}, {3, 3, 4}};
    Matrix D(2, 2);
    QuiSquareMV(2, 3, X.m, D.m, 1);
    const std::string text = ReadFile("Tables.txt");
    EXPECT_EQ(text.rfind("\nContingency table var.1 x var.1:\nRow states (2): 1\t2\t\nColumn states (2): 1\t2\t\n", 0), 0u) << text;
    EXPECT_NE(text.find("\nContingency table var.1 x var.2:\nRow states (2): 1\t2\t\nColumn states (2): 3\t4\t\n"), std::string::npos);
    EXPECT_NE(text.find("\nContingency table var.2 x var.2:\n"), std::string::npos);
    EXPECT_EQ(text.find("var.2 x var.1"), std::string::npos);

    double*** R3 = newArray3D<double>(2, 2, 2);
    MutualEntropyTripletsMV(2, 3, X.m, R3, 1.0, 1);
    const std::string cube = ReadFile("Tables3D.txt");
    EXPECT_EQ(cube.rfind("\nContingency table var.1 x var.1:\n", 0), 0u);
    EXPECT_NE(cube.find("\nContingency table var.2 x var.2:\n"), std::string::npos);
    free3D(R3, 2, 2);
}
