/*
 * Checks the numeric kernels against hand-worked results, saved reference orders and algebraic
 * identities on random input. The sorting, Gauss-Jordan and eigen kernels count from 1, so their
 * arrays carry an unused slot 0, while the Cholesky kernel counts from 0. Many kernels overwrite
 * their input, so a test that compares against it afterwards keeps its own copy. An eigenproblem
 * takes three calls in a fixed order, tred2, tqli and eigsrt, which pass the same matrix and
 * eigenvalue array along. Failure reporting is checked by capturing the output streams, and for
 * nrerror by a child process.
 */
#include "numeric/nr_kernels.h"

#include "numeric/arrays.h"
#include "numeric/matrix_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

// 1-based copy of a 0-based list: element 0 unused.
template <class T>
std::vector<T> OneBased(std::initializer_list<T> values)
{
    // Slot 0 is value-initialized, so comparing whole vectors also requires slot 0 of the tested
    // array to be zero, which holds as long as the kernel leaves it alone.
    std::vector<T> v(1);
    v.insert(v.end(), values);
    return v;
}

// A rowMatrix with one extra row and column, as the 1-based kernels take it.
struct Mat1 : TestMatrix<double> {
    // The size in use, one less than the allocated dimension: Mat1(3) allocates 4 x 4, which makes
    // index 3 valid in both directions.
    int n;
    explicit Mat1(int size) : TestMatrix<double>(size + 1, size + 1), n(size) {}
};

} // namespace

TEST(NrSort, Sort2MovesTheCompanionAndKeepsTheKernelsTieOrder)
{
    auto arr = OneBased<double>({3, 1, 2});
    auto brr = OneBased<double>({10, 20, 30});
    sort2(3, arr.data(), brr.data());
    EXPECT_EQ(arr, OneBased<double>({1, 2, 3}));
    // Key 1 came from position 2 with companion 20, key 2 from position 3 with 30, and key 3 from
    // position 1 with 10.
    EXPECT_EQ(brr, OneBased<double>({20, 30, 10}));

    // 20 keys with many ties, beyond the insertion-sort size: the companion order is the one the
    // median-of-three quicksort leaves. Reference from an independent shift-based Python rendering
    // of the same procedure (saved pivot, element shifting in the insertion pass).
    auto keys = OneBased<int>({3, 1, 2, 2, 3, 1, 1, 2, 3, 3, 2, 1, 2, 3, 1, 2, 2, 1, 3, 2});
    std::vector<int> pos(21);
    // Numbering the companions by position makes the result a record of where each key came from:
    // the leading 15 in the expected list says that the first of the six 1s was at position 15.
    for (int i = 1; i <= 20; i++) pos[i] = i;
    // These copies must be taken before the int sort rearranges keys and pos. The double version
    // then starts from the same input and has to leave the ties in the same order.
    std::vector<double> dkeys(keys.begin(), keys.end());
    std::vector<double> dpos(pos.begin(), pos.end());
    sort2(20, keys.data(), pos.data());
    sort2(20, dkeys.data(), dpos.data());
    const auto expected =
        OneBased<int>({15, 6, 7, 12, 2, 18, 13, 17, 11, 8, 16, 4, 3, 20, 19, 10, 14, 9, 5, 1});
    EXPECT_EQ(pos, expected);
    for (int i = 1; i <= 20; i++) EXPECT_EQ(dpos[i], expected[i]);
    for (int i = 2; i <= 20; i++) EXPECT_LE(keys[i - 1], keys[i]);

    // All tied (the ranking's zero slots).
    std::vector<double> zeros(13, 0.0);
    std::vector<int> idx(13);
    for (int i = 1; i <= 12; i++) idx[i] = i;
    // With no key differing, the sort's own swaps alone decide the result, so the companions do
    // not come back as 1 to 12.
    sort2(12, zeros.data(), idx.data());
    EXPECT_EQ(idx, OneBased<int>({1, 8, 11, 10, 9, 6, 7, 2, 5, 4, 3, 12}));
}

TEST(NrSort, LargeRandomInputsAreSortedWithPairsKept)
{
    std::mt19937 gen(5);
    // 5000 keys drawn from 41 values give about 122 copies of each on average, so ties are
    // everywhere. The checks below hold for whatever values are drawn.
    std::uniform_int_distribution<int> value(0, 40);
    const int n = 5000;
    std::vector<double> arr(n + 1);
    std::vector<int> brr(n + 1), indx(n + 1);
    for (int i = 1; i <= n; i++) {
        arr[i] = value(gen);
        brr[i] = i;
    }
    // sort2 overwrites arr, so this copy is both the input of indexx and the reference for the
    // pair check.
    const std::vector<double> original = arr;
    indexx(n, original.data(), indx.data());
    sort2(n, arr.data(), brr.data());
    std::vector<int> seen(n + 1, 0);
    for (int i = 1; i <= n; i++) {
        if (i > 1) {
            EXPECT_LE(arr[i - 1], arr[i]);
        }
        EXPECT_EQ(arr[i], original[brr[i]]);
        EXPECT_EQ(indx[i], brr[i]); // indexx follows the same procedure on the index
        seen[brr[i]]++;
    }
    // Each position must turn up exactly once. Without this count, a companion duplicated over
    // another one with an equal key would still pass the pair check.
    for (int i = 1; i <= n; i++) EXPECT_EQ(seen[i], 1);
}

TEST(NrSort, IndexxAndCrank)
{
    auto arr = OneBased<double>({5, 1, 4});
    std::vector<int> indx(4);
    indexx(3, arr.data(), indx.data());
    // indexx gives positions, not ranks: the smallest key, 1, is at position 2, then 4 at position
    // 3 and 5 at position 1.
    EXPECT_EQ(indx, OneBased<int>({2, 3, 1}));
    auto iarr = OneBased<int>({7, -2, 7, 0});
    std::vector<int> iidx(5);
    indexx(4, iarr.data(), iidx.data());
    // The two 7s may come out in either order here, so only the two smallest keys are looked up
    // through the index.
    EXPECT_EQ(iarr[iidx[1]], -2);
    EXPECT_EQ(iarr[iidx[2]], 0);

    struct Case {
        std::vector<double> sorted, ranks;
        // Expected tie term, the sum of t^3 - t over groups of t equal values: one pair gives 8 -
        // 2 = 6, two pairs give 12, and no ties give 0.
        double s;
    } cases[] = {
        {OneBased<double>({1, 2, 2, 3}), OneBased<double>({1, 2.5, 2.5, 4}), 6},
        {OneBased<double>({4, 4, 4}), OneBased<double>({2, 2, 2}), 24},          // 3^3 - 3
        {OneBased<double>({1, 1, 5, 6, 6}), OneBased<double>({1.5, 1.5, 3, 4.5, 4.5}), 12},
        {OneBased<double>({0.5, 2, 9}), OneBased<double>({1, 2, 3}), 0},
        {OneBased<double>({8}), OneBased<double>({1}), 0},
    };
    for (Case& c : cases) {
        // Starting from -1 shows that crank stores the tie term even when it is 0.
        double s = -1;
        // The count leaves out slot 0. crank replaces the sorted values by their ranks, ties
        // sharing the mean of their positions: the two 2s at positions 2 and 3 both become 2.5.
        crank(static_cast<int>(c.sorted.size()) - 1, c.sorted.data(), &s);
        for (size_t i = 1; i < c.sorted.size(); i++) EXPECT_EQ(c.sorted[i], c.ranks[i]) << i;
        EXPECT_EQ(s, c.s);
    }
}

TEST(NrCholesky, FactorsAndReportsFailureOnStandardOutput)
{
    double** a = newMatrix<double>(2, 2);
    a[0][0] = 4;
    a[0][1] = 2;
    a[1][0] = 2;
    a[1][1] = 3;
    double p[2];
    testing::internal::CaptureStdout();
    EXPECT_EQ(choldc(a, 2, p), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    // The diagonal of the factor goes to p and the rest below the diagonal of a: sqrt(4) = 2, then
    // 2 / 2 = 1, then sqrt(3 - 1 * 1) = sqrt(2).
    EXPECT_EQ(p[0], 2);
    EXPECT_DOUBLE_EQ(p[1], std::sqrt(2.0));
    EXPECT_EQ(a[1][0], 1);
    EXPECT_EQ(a[0][1], 2); // upper triangle left as given

    // A zero first pivot is not positive, so the factorization fails at once, whatever the first
    // call left in the other entries.
    a[0][0] = 0;
    testing::internal::CaptureStdout();
    EXPECT_EQ(choldc(a, 2, p), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "\ncholdc failed");
    free2D(a, 2);

    // A random positive-definite matrix: L L' gives it back.
    std::mt19937 gen(3);
    std::uniform_real_distribution<double> u(-1, 1);
    const int n = 5;
    double** x = newMatrix<double>(n, n);
    double** s = newMatrix<double>(n, n);
    for (int i = 0; i < n; i++)
        for (int j = 0; j < n; j++) x[i][j] = u(gen);
    for (int i = 0; i < n; i++)
        for (int j = 0; j < n; j++) {
            // Accumulating with += relies on newMatrix giving zeroed storage. X X' is at least
            // positive semidefinite, and adding 1 to the diagonal lifts every eigenvalue to 1 or
            // more, so the factorization has to succeed.
            for (int k = 0; k < n; k++) s[i][j] += x[i][k] * x[j][k];
            if (i == j) s[i][j] += 1;
        }
    // choldc works in place, so it gets a copy and s stays intact for the comparison.
    double** f = newMatrix<double>(n, n);
    for (int i = 0; i < n; i++)
        for (int j = 0; j < n; j++) f[i][j] = s[i][j];
    double q[n];
    ASSERT_EQ(choldc(f, n, q), 1);
    for (int i = 0; i < n; i++)
        for (int j = 0; j <= i; j++) {
            double sum = 0;
            // Diagonal factors are read from q and the others from below the diagonal of f. Since
            // k stops at j and j at i, the upper triangle, which still holds input values, is
            // never read.
            for (int k = 0; k <= j; k++) sum += (k == i ? q[i] : f[i][k]) * (k == j ? q[j] : f[j][k]);
            EXPECT_NEAR(sum, s[i][j], 1e-12);
        }
    free2D(x, n);
    free2D(s, n);
    free2D(f, n);
}

TEST(NrGaussJordan, InvertsAndSolves)
{
    // A = [[2, 1, 1], [1, 3, 2], [1, 0, 0]], right-hand sides chosen from x = (1, 2, 3).
    const double A[3][3] = {{2, 1, 1}, {1, 3, 2}, {1, 0, 0}};
    // Both forms get the same system: gaussj first, then gaussj_WZ, which also returns a success
    // flag.
    for (int silent = 0; silent < 2; silent++) {
        Mat1 a(3), b(3);
        for (int i = 0; i < 3; i++)
            for (int j = 0; j < 3; j++) a.m[i + 1][j + 1] = A[i][j];
        // Row 1 of A times x: 2 * 1 + 1 * 2 + 1 * 3 = 7. The next two rows give 13 and 1 in the
        // same way.
        b.m[1][1] = 2 + 2 + 3;
        b.m[2][1] = 1 + 6 + 6;
        b.m[3][1] = 1;
        testing::internal::CaptureStderr();
        if (silent)
            EXPECT_EQ(gaussj_WZ(a.m, 3, b.m, 1), 1);
        else
            gaussj(a.m, 3, b.m, 1);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_NEAR(b.m[1][1], 1, 1e-12);
        EXPECT_NEAR(b.m[2][1], 2, 1e-12);
        EXPECT_NEAR(b.m[3][1], 3, 1e-12);
        for (int i = 0; i < 3; i++)
            for (int j = 0; j < 3; j++) {
                double s = 0;
                // By now a holds the inverse in place of the input, so the product with the
                // untouched A must be the identity.
                for (int k = 0; k < 3; k++) s += A[i][k] * a.m[k + 1][j + 1];
                EXPECT_NEAR(s, i == j ? 1 : 0, 1e-12);
            }
    }
}

TEST(NrGaussJordan, SingularAndNonFiniteMatrices)
{
    struct Case {
        // The first case has row 2 equal to twice row 1, the second is all zeros, and the others
        // hold non-finite entries. Each must yield 0 with nothing on standard error.
        double a11, a12, a21, a22;
    } cases[] = {
        {1, 2, 2, 4},
        {0, 0, 0, 0},
        {NAN, NAN, NAN, NAN},
        {NAN, 1, 2, 3},
        {INFINITY, 1, 1, 1},
    };
    for (const Case& c : cases) {
        Mat1 a(2), b(2);
        a.m[1][1] = c.a11;
        a.m[1][2] = c.a12;
        a.m[2][1] = c.a21;
        a.m[2][2] = c.a22;
        testing::internal::CaptureStderr();
        EXPECT_EQ(gaussj_WZ(a.m, 2, b.m, 2), 0) << c.a11;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    }
    // The reporting form says so and carries on.
    Mat1 a(2), b(2);
    a.m[1][1] = 1;
    a.m[1][2] = 2;
    a.m[2][1] = 2;
    a.m[2][2] = 4;
    testing::internal::CaptureStderr();
    // Eliminating with either row leaves a zero second pivot, for example 4 - 2 * 2 = 0. Execution
    // must come back from this call for the message to be compared.
    gaussj(a.m, 2, b.m, 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "gaussj: Singular Matrix-2");
}

TEST(NrEigen, HouseholderQlGivesSortedEigenpairs)
{
    // [[2, 1], [1, 2]]: eigenvalues 3 and 1.
    {
        Mat1 a(2);
        a.m[1][1] = 2;
        a.m[1][2] = 1;
        a.m[2][1] = 1;
        a.m[2][2] = 2;
        double d[3], e[3];
        // tred2 reduces the matrix to tridiagonal form and leaves the transformation in a. tqli
        // needs both to produce eigenvalues in d and eigenvectors in the columns of a, which
        // eigsrt then orders together.
        tred2(a.m, 2, d, e);
        tqli(d, e, 2, a.m);
        eigsrt(d, a.m, 2);
        EXPECT_NEAR(d[1], 3, 1e-12);
        EXPECT_NEAR(d[2], 1, 1e-12);
        // An eigenvector's sign is arbitrary, so the size is checked without it. Equal components
        // on the next line then tell (1, 1) / sqrt(2) from (1, -1) / sqrt(2).
        EXPECT_NEAR(std::fabs(a.m[1][1]), std::sqrt(0.5), 1e-12);
        EXPECT_NEAR(a.m[1][1], a.m[2][1], 1e-12);
    }
    // Random symmetric matrices: A v = lambda v for every column, eigenvalues descending,
    // orthonormal vectors, trace preserved.
    std::mt19937 gen(17);
    std::uniform_real_distribution<double> u(-3, 3);
    for (int n : {1, 3, 8, 25}) {
        std::vector<std::vector<double>> A(n + 1, std::vector<double>(n + 1));
        Mat1 a(n);
        double trace = 0;
        for (int i = 1; i <= n; i++)
            for (int j = 1; j <= i; j++) {
                // Each draw goes to both mirrored places, since the method needs a symmetric
                // matrix, and to both A and a, because a is overwritten by the eigenvectors.
                A[i][j] = A[j][i] = u(gen);
                a.m[i][j] = a.m[j][i] = A[i][j];
            }
        for (int i = 1; i <= n; i++) trace += A[i][i];
        std::vector<double> d(n + 1), e(n + 1);
        tred2(a.m, n, d.data(), e.data());
        tqli(d.data(), e.data(), n, a.m);
        eigsrt(d.data(), a.m, n);
        double sum = 0;
        for (int k = 1; k <= n; k++) {
            sum += d[k];
            if (k > 1) {
                EXPECT_GE(d[k - 1], d[k]);
            }
            for (int i = 1; i <= n; i++) {
                double av = 0;
                for (int j = 1; j <= n; j++) av += A[i][j] * a.m[j][k];
                EXPECT_NEAR(av, d[k] * a.m[i][k], 1e-5) << "n=" << n << " k=" << k;
            }
            for (int l = 1; l <= n; l++) {
                double dot = 0;
                for (int i = 1; i <= n; i++) dot += a.m[i][k] * a.m[i][l];
                // The rotations come from a hypotenuse taken partly in single precision.
                EXPECT_NEAR(dot, k == l ? 1 : 0, 1e-6);
            }
        }
        EXPECT_NEAR(sum, trace, 1e-6);
    }
}

TEST(NrEigen, EigsrtSortsDescendingMovingColumnsAndTiesGoToTheLaterIndex)
{
    Mat1 v(3);
    for (int i = 1; i <= 3; i++)
        for (int j = 1; j <= 3; j++) v.m[i][j] = 10 * i + j; // column j marked by j
    double d[] = {0, 1, 3, 2};
    // Eigenvalues 1, 3, 2 sort to 3, 2, 1, so the columns must follow in the order 2, 3, 1, as
    // their last digits show.
    eigsrt(d, v.m, 3);
    EXPECT_EQ(d[1], 3);
    EXPECT_EQ(d[2], 2);
    EXPECT_EQ(d[3], 1);
    for (int i = 1; i <= 3; i++) {
        EXPECT_EQ(v.m[i][1], 10 * i + 2);
        EXPECT_EQ(v.m[i][2], 10 * i + 3);
        EXPECT_EQ(v.m[i][3], 10 * i + 1);
    }
    Mat1 w(2);
    w.m[1][1] = 1;
    w.m[1][2] = 2;
    double t[] = {0, 5, 5};
    eigsrt(t, w.m, 2);
    EXPECT_EQ(w.m[1][1], 2); // equal eigenvalues: the later column comes first
    EXPECT_EQ(w.m[1][2], 1);
}

TEST(NrKernels, PythagConversionsAndAllocators)
{
    EXPECT_EQ(pythag(3, 4), 5);
    EXPECT_EQ(pythag(-4, 3), 5);
    EXPECT_EQ(pythag(0, 0), 0);
    EXPECT_NEAR(pythag(1, 1), std::sqrt(2.0), 1e-7);
    // Beyond single precision nothing overflows.
    EXPECT_NEAR(pythag(3e200, 4e200) / 5e200, 1, 1e-12);

    double** z = newMatrix<double>(2, 3);
    // The 1-based copy of a 2 x 3 matrix needs 3 x 4 storage. Its row 0 and column 0 stay unused,
    // and z[1][2] = 6 lands in one[2][3].
    double** one = newMatrix<double>(3, 4);
    double** back = newMatrix<double>(2, 3);
    for (int i = 0; i < 2; i++)
        for (int j = 0; j < 3; j++) z[i][j] = i * 3 + j + 1;
    Convertn_n1(2, 3, z, one);
    EXPECT_EQ(one[1][1], 1);
    EXPECT_EQ(one[2][3], 6);
    EXPECT_EQ(one[0][0], 0);
    Convertn1_n(2, 3, one, back);
    for (int i = 0; i < 2; i++)
        for (int j = 0; j < 3; j++) EXPECT_EQ(back[i][j], z[i][j]);
    free2D(z, 2);
    free2D(one, 3);
    free2D(back, 2);

    // Every index of the declared range is usable (ASan checks the bounds).
    double* dv = nr::dvector(1, 10);
    int* iv = nr::ivector(0, 4);
    float* fv = nr::vector(2, 3);
    uint32_t* lv = nr::lvector(1, 2);
    char* cv = nr::cvector(1, 1);
    for (int i = 1; i <= 10; i++) dv[i] = i;
    for (int i = 0; i <= 4; i++) iv[i] = i;
    fv[2] = fv[3] = 1;
    // This value exceeds the signed 32-bit range but fits the unsigned elements.
    lv[1] = lv[2] = 4000000000u;
    cv[1] = 'x';
    EXPECT_EQ(dv[10], 10);
    // The pointer is offset so that the declared low index is its first element, so the release
    // takes the same bounds as the allocation.
    nr::free_dvector(dv, 1, 10);
    nr::free_ivector(iv, 0, 4);
    nr::free_vector(fv, 2, 3);
    nr::free_lvector(lv, 1, 2);
    nr::free_cvector(cv, 1, 1);
    double** dm = nr::dmatrix(1, 3, 1, 4);
    for (int i = 1; i <= 3; i++)
        for (int j = 1; j <= 4; j++) dm[i][j] = 10 * i + j;
    EXPECT_EQ(&dm[2][1], &dm[1][4] + 1); // one contiguous block
    EXPECT_EQ(dm[3][4], 34);
    nr::free_dmatrix(dm, 1, 3, 1);
    int** im = nr::imatrix(0, 1, 0, 1);
    im[1][1] = 3;
    nr::free_imatrix(im, 0, 1, 0);
}

TEST(NrKernelsDeathTest, NrerrorEndsTheRunWithStatusOne)
{
    // Other tests of this executable start OpenMP threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The threadsafe style runs the test in a freshly started process instead of continuing from a
    // fork of one with running threads. The anchors make the pattern cover the whole of standard
    // error.
    EXPECT_EXIT(nrerror("Too many iterations in tqli"), testing::ExitedWithCode(1),
                "^Too many iterations in tqli\nSorry, you have to quit and restart the program.\n$");
}
