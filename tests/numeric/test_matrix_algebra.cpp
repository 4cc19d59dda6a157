/*
 * Checks matrix products, sums, transposes, totals and inversion, with -999 marking a missing
 * value. Small cases are worked by hand, while larger random ones are compared with plain loops
 * written from the definition, AdjustedElement being the one for the community-weighted product.
 * The generators have fixed seeds, so a run repeats its draws; reordering the draws changes the
 * data. Result matrices are often filled with a marker value first, which shows whether a call
 * wrote to them or left them alone.
 */
#include "numeric/matrix_algebra.h"

#include "numeric/arrays.h"
#include "numeric/matrix_fixture.h"
#include "numeric/thread_count.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace {

constexpr double MV = -999.0;

using Mat = TestMatrix<double>;

// Random entries in [0, 10), a share of them missing.
void FillRandom(Mat& a, std::mt19937& gen, double missingShare)
{
    std::uniform_real_distribution<double> value(0.0, 10.0);
    std::uniform_real_distribution<double> coin(0.0, 1.0);
    // The coin is drawn for each entry but the value only for a present one, so the share of
    // missing entries also shifts later draws. A share of 0 leaves no entry missing, because the
    // coin is never below 0.
    for (int i = 0; i < a.rows; i++)
        for (int j = 0; j < a.cols; j++) a[i][j] = coin(gen) < missingShare ? MV : value(gen);
}

// Brute-force community-weighted product of one element, straight from its definition.
double AdjustedElement(const Mat& A, const Mat& B, int i, int j, const std::vector<double>& termWeight)
{
    // total gathers the known abundances of row i, partial just those whose B value is known too.
    // Dividing by partial / total scales the sum up to the full abundance: abundances 2, 4, 2 with
    // values 1, missing, 3 give 8 / (4 / 8) = 16.
    double sum = 0, partial = 0, total = 0;
    int pairs = 0;
    for (int k = 0; k < A.cols; k++) {
        if (A[i][k] != MV) total += A[i][k];
        if (A[i][k] == MV || B[k][j] == MV) continue;
        // The weight enters the sum but not partial, so a term of weight 0 still counts as known
        // abundance.
        sum += termWeight[k] * A[i][k] * B[k][j];
        partial += A[i][k];
        pairs++;
    }
    if (pairs == 0) return MV;
    // Keep this order of operations: tests below compare results bit by bit, and sum * total /
    // partial could round differently. With partial at 0 the division is left out, and pairs of
    // zero abundance give 0, not missing.
    return partial > 0 ? sum / (partial / total) : sum;
}

} // namespace

TEST(MatrixProducts, MissingPairsAreSkippedAndEmptyElementsDifferByForm)
{
    Mat column{{5}, {3}};
    // plain is the result of MatrixProd, mv that of MatrixProdMV. They differ where no pair is
    // left: the first gives 0, the second the missing marker.
    struct Case {
        double a0, a1;
        double plain, mv;
    } cases[] = {
        {-999, 2, 6, 6},       // one pair left: 2 * 3
        {-999, -999, 0, MV},   // no pair left
        {1, 2, 11, 11},        // 5 + 6
    };
    for (const Case& c : cases) {
        Mat row{{c.a0, c.a1}};
        Mat C(1, 1), D(1, 1);
        EXPECT_EQ(MatrixProd(1, 2, 2, 1, row.m, column.m, C.m), 0);
        EXPECT_EQ(MatrixProdMV(1, 2, 2, 1, row.m, column.m, D.m), 0);
        EXPECT_EQ(C[0][0], c.plain) << c.a0 << " " << c.a1;
        EXPECT_EQ(D[0][0], c.mv) << c.a0 << " " << c.a1;
    }
    // A missing value in B skips the pair too.
    Mat row{{4, 2}};
    Mat colMissing{{MV}, {3}};
    Mat C(1, 1);
    MatrixProd(1, 2, 2, 1, row.m, colMissing.m, C.m);
    EXPECT_EQ(C[0][0], 6);
}

TEST(MatrixProducts, AgreeWithBruteForceOnRandomMatricesWithMissingValues)
{
    std::mt19937 gen(7);
    Mat A(6, 9), B(9, 5);
    FillRandom(A, gen, 0.3);
    FillRandom(B, gen, 0.3);
    for (int k = 0; k < 9; k++) A[2][k] = MV; // a row without any pair
    Mat C(6, 5), D(6, 5), S(6, 5), W(6, 5);
    // Only the value 1 selects a column. The 2 is there to show that other nonzero values count as
    // not selected.
    const int selection[] = {1, 0, 1, 2, 1};
    const int weight[] = {1, 2, 0, 3, 1, 1, 2, 1, 5};
    ASSERT_EQ(MatrixProd(6, 9, 9, 5, A.m, B.m, C.m), 0);
    ASSERT_EQ(MatrixProdMV(6, 9, 9, 5, A.m, B.m, D.m), 0);
    ASSERT_EQ(MatrixProdSelectMV(6, 9, 9, 5, A.m, B.m, S.m, selection), 0);
    ASSERT_EQ(MatrixProdSelectMV_Weight(6, 9, 9, 5, A.m, B.m, W.m, selection, weight), 0);
    for (int i = 0; i < 6; i++)
        for (int j = 0; j < 5; j++) {
            double sum = 0, wsum = 0;
            int pairs = 0;
            for (int k = 0; k < 9; k++) {
                if (A[i][k] == MV || B[k][j] == MV) continue;
                sum += A[i][k] * B[k][j];
                wsum += weight[k] * A[i][k] * B[k][j];
                pairs++;
            }
            EXPECT_DOUBLE_EQ(C[i][j], sum);
            // Row 2 of A is entirely missing, so this expects the marker for it, while the plain,
            // selecting and weighted forms give 0.
            EXPECT_DOUBLE_EQ(D[i][j], pairs ? sum : MV);
            EXPECT_DOUBLE_EQ(S[i][j], selection[j] == 1 ? sum : 0.0);
            EXPECT_DOUBLE_EQ(W[i][j], selection[j] == 1 ? wsum : 0.0);
        }
}

TEST(MatrixProducts, MismatchedExtentsReturnOneAndLeaveResultUntouched)
{
    // A has 3 columns and B has 2 rows, so the inner sizes disagree for the products, and the
    // shapes disagree for the sum.
    Mat A(2, 3), B(2, 2), C(2, 2);
    A.Fill(1);
    B.Fill(1);
    // 42 stands in the result beforehand, so any write by a refused call would show.
    C.Fill(42);
    const int sel[] = {1, 1};
    const int w[] = {1, 1, 1};
    EXPECT_EQ(MatrixProd(2, 3, 2, 2, A.m, B.m, C.m), 1);
    EXPECT_EQ(MatrixProdMV(2, 3, 2, 2, A.m, B.m, C.m), 1);
    EXPECT_EQ(MatrixProdSelect(2, 3, 2, 2, A.m, B.m, C.m, sel), 1);
    EXPECT_EQ(MatrixProdSelectMV_Weight(2, 3, 2, 2, A.m, B.m, C.m, sel, w), 1);
    EXPECT_EQ(MatrixProdSelectMV_Adjust_Weight(2, 3, 2, 2, A.m, B.m, C.m, sel, w), 1);
    EXPECT_EQ(MatrixProdSelectMV_Adjust_Weight(2, 3, 2, 2, A.m, B.m, C.m, sel, w, true), 1);
    EXPECT_EQ(MatrixProdMV_TO_BE_IMPLEMENTED(2, 3, 2, 2, A.m, B.m, C.m), 1);
    EXPECT_EQ(MatrixSum(2, 3, 2, 2, A.m, B.m, C.m, 1), 1);
    for (int i = 0; i < 2; i++)
        for (int j = 0; j < 2; j++) EXPECT_EQ(C[i][j], 42);
}

TEST(MatrixProducts, UnfinishedMissingValueFormComputesTheProduct)
{
    // No operand holds -999, so this fixes the ordinary product: C[0][0] = 1 * 5 + 2 * 7 = 19.
    Mat A{{1, 2}, {3, 4}}, B{{5, 6}, {7, 8}}, C(2, 2);
    EXPECT_EQ(MatrixProdMV_TO_BE_IMPLEMENTED(2, 2, 2, 2, A.m, B.m, C.m), 0);
    EXPECT_EQ(C[0][0], 19);
    EXPECT_EQ(C[0][1], 22);
    EXPECT_EQ(C[1][0], 43);
    EXPECT_EQ(C[1][1], 50);
}

TEST(CommunityWeightedProduct, RescalesToTheAbundanceOfKnownOtus)
{
    const int w[] = {1, 1, 1};
    struct Case {
        double a[3], b[3];
        double expected;
    } cases[] = {
        {{2, -999, 2}, {1, 1, 3}, 8},    // partial sum 4, total 4: 2 + 6
        {{2, 4, 2}, {1, -999, 3}, 16},   // partial 4, total 8: 8 * 8 / 4
        {{0, 0, 0}, {1, 2, 3}, 0},       // empty community
        {{0, 5, 0}, {1, -999, 3}, 0},    // abundance only where the value is missing: no rescaling
        {{-999, 1, -999}, {1, -999, 3}, MV}, // every pair missing
    };
    for (const Case& c : cases) {
        Mat A{{c.a[0], c.a[1], c.a[2]}};
        Mat B{{c.b[0]}, {c.b[1]}, {c.b[2]}};
        Mat C(1, 1), D(1, 1);
        // A null selection takes every column. With weights of 1 the product of two weights is 1
        // as well, so both forms must agree.
        ASSERT_EQ(MatrixProdSelectMV_Adjust_Weight(1, 3, 3, 1, A.m, B.m, C.m, nullptr, w), 0);
        ASSERT_EQ(MatrixProdSelectMV_Adjust_Weight(1, 3, 3, 1, A.m, B.m, D.m, nullptr, w, true), 0);
        EXPECT_EQ(C[0][0], c.expected) << c.a[0] << " " << c.a[1] << " " << c.a[2];
        EXPECT_EQ(D[0][0], c.expected);
    }
}

TEST(CommunityWeightedProduct, SelectionAndWeightsOfBothForms)
{
    // Two communities over three OTUs, against three columns (one per OTU, as for Q).
    Mat A{{1, 2, 3}, {4, -999, 1}};
    Mat B{{1, 0, 2}, {3, 1, -999}, {0, 5, 1}};
    const int sel[] = {1, 0, 1};
    const int w[] = {1, 0, 2};
    Mat C(2, 3), P(2, 3), E(2, 3);
    // The 7s show that columns left out by the selection are overwritten with 0, not skipped.
    C.Fill(7);
    // The optional last argument picks how weights combine: absent uses the weight of term k
    // alone, true multiplies it by the weight of column j, and false gives 1 if either weight
    // equals 1, else 0.
    ASSERT_EQ(MatrixProdSelectMV_Adjust_Weight(2, 3, 3, 3, A.m, B.m, C.m, sel, w), 0);
    ASSERT_EQ(MatrixProdSelectMV_Adjust_Weight(2, 3, 3, 3, A.m, B.m, P.m, sel, w, true), 0);
    ASSERT_EQ(MatrixProdSelectMV_Adjust_Weight(2, 3, 3, 3, A.m, B.m, E.m, sel, w, false), 0);
    for (int i = 0; i < 2; i++)
        for (int j = 0; j < 3; j++) {
            if (sel[j] != 1) {
                EXPECT_EQ(C[i][j], 0);
                EXPECT_EQ(P[i][j], 0);
                EXPECT_EQ(E[i][j], 0);
                continue;
            }
            std::vector<double> inner(3), both(3), either(3);
            for (int k = 0; k < 3; k++) {
                // Weights 1, 0, 2 for column 2 become 1, 0, 2 in the first form, 2, 0, 4 in the
                // second and 1, 0, 0 in the third. For community 0 the sums 8, 16 and 2, divided
                // by 4 / 6, give 12, 24 and 3.
                inner[k] = w[k];
                both[k] = w[k] * w[j];
                either[k] = (w[k] == 1 || w[j] == 1) ? 1 : 0;
            }
            EXPECT_DOUBLE_EQ(C[i][j], AdjustedElement(A, B, i, j, inner)) << i << "," << j;
            EXPECT_DOUBLE_EQ(P[i][j], AdjustedElement(A, B, i, j, both)) << i << "," << j;
            EXPECT_DOUBLE_EQ(E[i][j], AdjustedElement(A, B, i, j, either)) << i << "," << j;
        }
    // Worked by hand: community 0, column 2, single weights: pairs k=0 (1*2, w 1) and
    // k=2 (3*1, w 2); partial 4 = total 6 minus the missing B[1][2]'s abundance 2:
    // (2 + 6) / (4 / 6) = 12.
    EXPECT_DOUBLE_EQ(C[0][2], 12);
}

TEST(CommunityWeightedProduct, SparseCompositionGivesExactlyTheSumOverEveryTerm)
{
    // Mostly zero abundances against traits of both signs: the result must be bitwise the
    // definition's sum over every pair, zero abundances included.
    std::mt19937 gen(99);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    const int m = 40, n = 60, p = 6;
    Mat A(m, n), B(n, p);
    for (int i = 0; i < m; i++)
        for (int k = 0; k < n; k++) {
            // Splits one draw into shares: 35% are 0.0, 35% are -0.0, 5% are missing and the
            // remaining quarter are abundances up to 50.
            const double r = u(gen);
            // Zero abundances of both signs: -0.0 adds nothing either.
            A[i][k] = r < 0.35 ? 0.0 : r < 0.7 ? -0.0 : r < 0.75 ? MV : 50 * u(gen);
        }
    for (int k = 0; k < n; k++)
        for (int j = 0; j < p; j++) B[k][j] = u(gen) < 0.1 ? MV : 4 * u(gen) - 2;
    // Community 0 has abundance only on OTUs whose value of trait 0 is missing, and zeros where
    // it is known: the element is 0, not missing. Community 1 holds only zeros and missing values.
    for (int k = 0; k < n; k++) {
        A[0][k] = 0.0;
        A[1][k] = k % 2 ? 0.0 : MV;
    }
    // This single abundance meets the missing B[5][0], so partial is 0 while total is 3. Both
    // assignments must follow the random fill and the zeroing loop, which would overwrite them.
    A[0][5] = 3;
    B[5][0] = MV;
    std::vector<int> w(n);
    // The weights cycle through 0, 1, 3 and -1, so terms can vanish, count in full, grow or change
    // sign.
    for (int k = 0; k < n; k++) w[k] = k % 4 == 0 ? 0 : k % 4 == 1 ? 1 : k % 4 == 2 ? 3 : -1;
    std::vector<double> tw(w.begin(), w.end());
    Mat C(m, p), both(m, p), either(m, p);
    ASSERT_EQ(MatrixProdSelectMV_Adjust_Weight(m, n, n, p, A.m, B.m, C.m, nullptr, w.data()), 0);
    ASSERT_EQ(MatrixProdSelectMV_Adjust_Weight(m, n, n, p, A.m, B.m, both.m, nullptr, w.data(), true), 0);
    ASSERT_EQ(MatrixProdSelectMV_Adjust_Weight(m, n, n, p, A.m, B.m, either.m, nullptr, w.data(), false), 0);
    // Comparing bytes also tells 0.0 from -0.0, which == treats as equal.
    auto same = [](double x, double y) { return std::memcmp(&x, &y, sizeof(double)) == 0; };
    for (int i = 0; i < m; i++)
        for (int j = 0; j < p; j++) {
            std::vector<double> bw(n), ew(n);
            for (int k = 0; k < n; k++) {
                // w serves both as weight of the term and of the column, so it needs an entry for
                // each column; p = 6 is well below n = 60.
                bw[k] = w[k] * w[j];
                ew[k] = (w[k] == 1 || w[j] == 1) ? 1 : 0;
            }
            const double expected = AdjustedElement(A, B, i, j, tw);
            EXPECT_TRUE(same(C[i][j], expected)) << i << "," << j << ": " << C[i][j] << " vs " << expected;
            EXPECT_TRUE(same(both[i][j], AdjustedElement(A, B, i, j, bw))) << i << "," << j;
            EXPECT_TRUE(same(either[i][j], AdjustedElement(A, B, i, j, ew))) << i << "," << j;
        }
    EXPECT_EQ(C[0][0], 0);
    // Products of zero with a negative factor can be -0.0, but adding them to a sum that starts at
    // 0.0 keeps it positive.
    EXPECT_FALSE(std::signbit(C[0][0]));

    // 0 times an infinite trait is NaN in the definition, and so it stays.
    B[7][2] = INFINITY;
    // A zero abundance may be skipped in the sum only where the trait is finite. Here the term is
    // -1 * 0 * infinity, which is NaN and must reach the result.
    A[3][7] = 0.0;
    ASSERT_EQ(MatrixProdSelectMV_Adjust_Weight(m, n, n, p, A.m, B.m, C.m, nullptr, w.data()), 0);
    EXPECT_TRUE(std::isnan(C[3][2]));
    EXPECT_TRUE(std::isnan(AdjustedElement(A, B, 3, 2, tw)));
}

TEST(CommunityWeightedProduct, BitwiseEqualWithOneAndEightThreads)
{
    std::mt19937 gen(2024);
    const int m = 203, n = 157, p = 11; // rows not a multiple of the thread count
    Mat A(m, n), B(n, p);
    FillRandom(A, gen, 0.1);
    FillRandom(B, gen, 0.15);
    // Starts at column 0, 1 or 2 depending on the row and zeroes every second entry, replacing
    // missing markers there as well.
    for (int i = 0; i < m; i++)
        for (int k = (i * 7) % 3; k < n; k += 2) A[i][k] = 0.0; // sparse, as composition data are
    // The weights are indexed by term up to n and by column up to p, so the vector takes the
    // larger of the two lengths.
    std::vector<int> w(n > p ? n : p), sel(p, 1);
    for (size_t k = 0; k < w.size(); k++) w[k] = static_cast<int>(k % 3 == 0 ? 0 : 1 + k % 2);
    sel[4] = 0;
    const Threads restore;
    // Form 0 omits the last argument, form 1 passes true and form 2 passes false.
    for (int form = 0; form < 3; form++) {
        Mat one(m, p), eight(m, p);
        auto run = [&](Mat& C) {
            if (form == 0)
                MatrixProdSelectMV_Adjust_Weight(m, n, n, p, A.m, B.m, C.m, sel.data(), w.data());
            else
                MatrixProdSelectMV_Adjust_Weight(m, n, n, p, A.m, B.m, C.m, sel.data(), w.data(), form == 1);
        };
        omp_set_num_threads(1);
        run(one);
        omp_set_num_threads(8);
        run(eight);
        // Floating-point addition depends on its order, so identical bytes require that the thread
        // count does not change how an element's terms are summed.
        for (int i = 0; i < m; i++)
            EXPECT_EQ(std::memcmp(one[i], eight[i], sizeof(double) * p), 0) << "form " << form << " row " << i;
        // Two runs could agree on a wrong result, so every 17th row is also compared with the
        // definition. The weight vector is cut to its first n entries, one per term.
        if (form == 0) {
            std::vector<double> tw(w.begin(), w.begin() + n);
            for (int i = 0; i < m; i += 17)
                for (int j = 0; j < p; j++) {
                    if (sel[j] != 1) continue;
                    EXPECT_DOUBLE_EQ(one[i][j], AdjustedElement(A, B, i, j, tw));
                }
        }
    }
}

TEST(IncrementalProduct, UpdateAfterChangedRowAndColumnMatchesFullProduct)
{
    std::mt19937 gen(11);
    const int m = 4, n = 5, t = 2;
    Mat P(m, n), Vold(n, n), Vnew(n, n);
    FillRandom(P, gen, 0.1);
    FillRandom(Vold, gen, 0.0);
    for (int i = 0; i < n; i++)
        for (int j = 0; j < n; j++) Vnew[i][j] = Vold[i][j];
    std::uniform_real_distribution<double> value(0.0, 10.0);
    // Changes row t, column t and the whole diagonal. In the product a column j other than t is
    // thus affected through terms t and j, while column t may change through every term. For x = t
    // the three draws land in one cell, which is marked missing further down.
    for (int x = 0; x < n; x++) {
        Vnew[t][x] = value(gen);
        Vnew[x][t] = value(gen);
        Vnew[x][x] = value(gen);
    }
    // Set after Vnew was copied and redrawn, so Vnew keeps a number here and the update has to add
    // a term that the old product lacked. The two marks in Vnew demand the opposite, the removal
    // of an old term.
    Vold[t][0] = MV; // missing before, present after
    Vold[t][3] = MV;
    Vnew[1][t] = MV; // present before, missing after
    Vnew[4][t] = MV;
    Vold[t][t] = MV; // missing on both sides
    Vnew[t][t] = MV;
    Mat C(m, n), expected(m, n);
    // The update corrects an existing product, so C must first hold the one for Vold, computed
    // once the missing marks are in place.
    MatrixProd(m, n, n, n, P.m, Vold.m, C.m);
    ASSERT_EQ(MatrixProdTargetMV(m, n, n, n, t, Vold.m, P.m, Vnew.m, C.m), 0);
    MatrixProd(m, n, n, n, P.m, Vnew.m, expected.m);
    // Subtracting old terms and adding new ones rounds differently from a fresh sum, hence a
    // tolerance and not equality.
    for (int i = 0; i < m; i++)
        for (int j = 0; j < n; j++) EXPECT_NEAR(C[i][j], expected[i][j], 1e-9) << i << "," << j;

    C.Fill(3);
    EXPECT_EQ(MatrixProdTargetMV(m, n, n, n, n, Vold.m, P.m, Vnew.m, C.m), 1); // t >= p
    // The second refusal comes from inner sizes that disagree, 5 against 4.
    EXPECT_EQ(MatrixProdTargetMV(m, n, n - 1, n, t, Vold.m, P.m, Vnew.m, C.m), 1);
    EXPECT_EQ(C[0][0], 3);
}

TEST(MatrixAlgebra, SquareTransposeDistinctAndInPlace)
{
    Mat A{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}, B(3, 3);
    TransposeSqMatrix(3, A.m, B.m);
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++) EXPECT_EQ(B[i][j], A[j][i]);
    // Source and result are the same matrix. Two transposes cancel, so B is still the transpose of
    // A, and the third call further down turns it back into A.
    TransposeSqMatrix(3, B.m, B.m);
    TransposeSqMatrix(3, B.m, B.m);
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++) EXPECT_EQ(B[i][j], A[j][i]);
    TransposeSqMatrix(3, B.m, B.m);
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++) EXPECT_EQ(B[i][j], A[i][j]);

    int** I = newMatrix<int>(2, 2);
    I[0][1] = 5;
    // The 0 expected at [0][1] comes from [1][0], which this test never sets, so it relies on
    // newMatrix handing out zeroed entries.
    TransposeSqMatrix(2, I, I);
    EXPECT_EQ(I[1][0], 5);
    EXPECT_EQ(I[0][1], 0);
    // The rows are allocated by hand, and the release needs the row count.
    free2D(I, 2);

    Mat R{{1, 2, 3}, {4, 5, 6}}, T(3, 2);
    TransposeMatrix(2, 3, R.m, T.m);
    EXPECT_EQ(T[2][0], 3);
    EXPECT_EQ(T[0][1], 4);
}

TEST(MatrixAlgebra, SumsScalingMirrorsAndTotals)
{
    Mat A{{1, 2}, {3, 4}}, B{{5, 1}, {-2, 4}}, C(2, 2);
    // The last argument multiplies the second matrix before the addition: 1 + (-1) * 5 = -4.
    EXPECT_EQ(MatrixSum(2, 2, 2, 2, A.m, B.m, C.m, -1), 0);
    EXPECT_EQ(C[0][0], -4);
    EXPECT_EQ(C[0][1], 1);
    EXPECT_EQ(C[1][0], 5);
    EXPECT_EQ(C[1][1], 0);
    EXPECT_EQ(MatrixSum(2, 2, 2, 2, A.m, B.m, A.m, 2), 0); // in place
    EXPECT_EQ(A[1][0], -1);
    EXPECT_EQ(MatrixTrace(2, B.m), 9);

    Mat S{{2, MV}, {0.5, 4}};
    // Scaling in place must leave the marker as it is; multiplied by 3 it would become -2997 and
    // pass for a number.
    EXPECT_EQ(ScalarMatrixProd(2, 2, 3.0, S.m, S.m), 0);
    EXPECT_EQ(S[0][0], 6);
    EXPECT_EQ(S[0][1], MV);
    EXPECT_EQ(S[1][0], 1.5);

    Mat U{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
    UpperToLowerMatrix(3, U.m);
    const double mirrored[3][3] = {{1, 2, 3}, {2, 5, 6}, {3, 6, 9}};
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++) EXPECT_EQ(U[i][j], mirrored[i][j]);
    Mat L{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
    LowerToUpperMatrix(3, L.m);
    EXPECT_EQ(L[0][2], 7);
    EXPECT_EQ(L[1][2], 8);
    EXPECT_EQ(L[2][0], 7);

    Mat T{{1, MV, 2}, {MV, MV, MV}};
    double rows[2], cols[3];
    // The MV totals skip missing entries, and a row or column with nothing else totals 0, not the
    // marker.
    RowTotalsMV(2, 3, T.m, rows);
    ColTotalsMV(2, 3, T.m, cols);
    EXPECT_EQ(rows[0], 3);
    EXPECT_EQ(rows[1], 0);
    EXPECT_EQ(cols[0], 1);
    EXPECT_EQ(cols[1], 0);
    EXPECT_EQ(cols[2], 2);
    EXPECT_EQ(MatrixTotalMV(2, 3, T.m), 3);
    // The plain totals add -999 like any number: 1 + 2 and four markers make -3993.
    EXPECT_EQ(MatrixTotal(2, 3, T.m), 3 - 4 * 999);
    RowTotals(2, 3, T.m, rows);
    ColTotals(2, 3, T.m, cols);
    EXPECT_EQ(rows[1], -3 * 999);
    EXPECT_EQ(cols[2], 2 - 999);
}

TEST(MatrixAlgebra, VectorProducts)
{
    const double x[] = {1, MV, 3, 2};
    const double y[] = {4, 5, MV, 0.5};
    // Two of the four pairs have a missing side, leaving 1 * 4 + 2 * 0.5 = 5.
    EXPECT_EQ(VectorProdMV(4, x, y), 5);
    EXPECT_EQ(VectorProdMV(1, x + 1, y + 1), 0);
    EXPECT_EQ(VectorProd(2, x, y), 4 + 999.0 * -5);
    Mat C(2, 3);
    const double a[] = {2, -1}, b[] = {1, 2, 3};
    // Success is reported as 1 here, whereas the matrix products above return 0 for it.
    EXPECT_EQ(VectorOuterProd(2, 3, a, b, C.m), 1);
    EXPECT_EQ(C[1][2], -3);
    EXPECT_EQ(C[0][1], 4);
}

TEST(MatrixAlgebra, InverseAndSingularMatrix)
{
    Mat A{{4, 7, 2}, {3, 6, 1}, {2, 5, 3}}, Ainv(3, 3);
    ASSERT_TRUE(MatrixInverse(3, 0, A.m, Ainv.m));
    // det = 4(18-5) - 7(9-2) + 2(15-12) = 9; inverse = adjugate / 9, worked by hand.
    const double expected[3][3] = {{13, -11, -5}, {-7, 8, 2}, {3, -6, 3}};
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++) EXPECT_NEAR(Ainv[i][j], expected[i][j] / 9, 1e-12);
    EXPECT_EQ(A[0][1], 7); // input untouched

    // The second row is twice the first, so the determinant 1 * 4 - 2 * 2 is 0. The call must
    // report failure and leave the 5s in the result.
    Mat S{{1, 2}, {2, 4}}, Sinv(2, 2);
    Sinv.Fill(5);
    EXPECT_FALSE(MatrixInverse(2, 2, S.m, Sinv.m));
    for (int i = 0; i < 2; i++)
        for (int j = 0; j < 2; j++) EXPECT_EQ(Sinv[i][j], 5);
}
