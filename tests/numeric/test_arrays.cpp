#include "numeric/arrays.h"

#include <gtest/gtest.h>

TEST(Arrays, NestedAllocatorsZeroFillEveryLevel)
{
    // Dirty some memory first so that zeros cannot come from a fresh heap by chance.
    double** dirty = newMatrix<double>(4, 5);
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 5; j++) dirty[i][j] = 1.5;
    free2D(dirty, 4);

    double*** a = newArray3D<double>(2, 3, 4);
    for (int i = 0; i < 2; i++)
        for (int j = 0; j < 3; j++)
            for (int k = 0; k < 4; k++) EXPECT_EQ(a[i][j][k], 0.0);
    free3D(a, 2, 3);

    int**** b = static_cast<int****>(dim4D(sizeof(int), 2, 2, 2, 3));
    int***** c = static_cast<int*****>(dim5D(sizeof(int), 1, 2, 2, 2, 2));
    EXPECT_EQ(b[1][1][1][2], 0);
    EXPECT_EQ(c[0][1][1][1][1], 0);
    free4D(b, 2, 2, 2);
    free5D(c, 1, 2, 2, 2);
}

TEST(Arrays, EmptyExtents)
{
    double** rowsOnly = newMatrix<double>(3, 0);
    ASSERT_NE(rowsOnly, nullptr);
    for (int i = 0; i < 3; i++) EXPECT_NE(rowsOnly[i], nullptr);
    free2D(rowsOnly, 3);

    double** none = newMatrix<double>(0, 5);
    ASSERT_NE(none, nullptr);
    free2D(none, 0);
    free1D(nullptr);
}

TEST(Arrays, RowsAreSeparateBlocks)
{
    char** labels = newMatrix<char>(2, 71);
    EXPECT_NE(labels[0], labels[1]);
    labels[0][70] = 'x';
    EXPECT_EQ(labels[1][0], 0);
    free2D(labels, 2);
}

TEST(ArraysDeathTest, NegativeCountEndsWithOutOfMemory)
{
    // stdin at EOF: the exit does not wait forever.
    EXPECT_EXIT(
        {
            freopen("/dev/null", "r", stdin);
            dim1D(8, -1);
        },
        ::testing::ExitedWithCode(1), "\nOUT OF MEMORY !!!\n\nPress RETURN to exit.\n\a");
}

TEST(ArraysDeathTest, ExtentsBeyondTheIntRangeReachTheAllocatorWhole)
{
    // 2^61 + 1 doubles per row: cut to int the extent would be 1 and the allocation would succeed;
    // whole, its byte size exceeds the address space and the run takes the out-of-memory exit.
    const int64_t huge = (INT64_C(1) << 61) + 1;
    EXPECT_EXIT(
        {
            freopen("/dev/null", "r", stdin);
            dim2D(sizeof(double), 3, huge);
        },
        ::testing::ExitedWithCode(1), "\nOUT OF MEMORY !!!\n");
    EXPECT_EXIT(
        {
            freopen("/dev/null", "r", stdin);
            newVector<double>(huge);
        },
        ::testing::ExitedWithCode(1), "\nOUT OF MEMORY !!!\n");
}

TEST(ArraysDeathTest, RequestsBeyondThePhysicalMemoryEndBeforeAnythingIsAllocated)
{
    // 2^40 rows of one byte: each row is small, the whole is terabytes; the exit comes at once,
    // not after a trillion small allocations.
    EXPECT_EXIT(
        {
            freopen("/dev/null", "r", stdin);
            dim2D(1, INT64_C(1) << 40, 1);
        },
        ::testing::ExitedWithCode(1), "\nOUT OF MEMORY !!!\n");
    EXPECT_EXIT(
        {
            freopen("/dev/null", "r", stdin);
            dim3D(1, 1 << 20, 1 << 20, 1 << 10);
        },
        ::testing::ExitedWithCode(1), "\nOUT OF MEMORY !!!\n");
    EXPECT_EXIT(
        {
            freopen("/dev/null", "r", stdin);
            RequireMemory(UINT64_MAX);
        },
        ::testing::ExitedWithCode(1), "\nOUT OF MEMORY !!!\n");
    RequireMemory(1 << 20);  // a megabyte passes
}

namespace {
bool NeverRefuses(uint64_t) { return true; }
bool UpTo5000KB(uint64_t bytes) { return bytes <= 5000ull * 1024; }
bool AlwaysRefuses(uint64_t) { return false; }
} // namespace

TEST(Arrays, MemoryCheckSearchEnds)
{
    EXPECT_LE(MemoryCheckWith(NeverRefuses), 0xFFFFFFFFu - 2);
    EXPECT_EQ(MemoryCheckWith(AlwaysRefuses), 0u);
    // With a limit of 5000 KB the estimate lies below it and not far from it.
    uint32_t kb = MemoryCheckWith(UpTo5000KB);
    EXPECT_LE(kb, 5000u);
    EXPECT_GE(kb, 4000u);
}
