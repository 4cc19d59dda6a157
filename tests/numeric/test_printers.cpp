/*
 * Checks the numeric text printers byte for byte: padded columns, tab-separated tables, one value
 * per line, and fixed-length records written at stored file positions. In most tests a lambda
 * receives a FILE* from Printed, calls one printer, and the returned text is compared with a
 * literal. Return values leave the lambda through captured references or are checked inside it.
 * The wrap limit maxColsPrint is global, so a test that changes it does so through a scope guard.
 * The record printers get a temporary file of their own, because that test has to seek, overwrite
 * and read back.
 */
#include "numeric/printers.h"

#include "numeric/arrays.h"
#include "numeric/matrix_fixture.h"
#include "numeric/printed_text.h"

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cmath>
#include <functional>
#include <string>

namespace {

template <class T>
using Mat = TestMatrix<T>;

// Sets the wrap width for one test.
struct WrapAt {
    // The member initializer runs before the constructor body, so this holds the old limit before
    // cols replaces it.
    int saved = maxColsPrint;
    explicit WrapAt(int cols) { maxColsPrint = cols; }
    ~WrapAt() { maxColsPrint = saved; }
};

} // namespace

TEST(FixedWidthPrinters, WidthZeroMeasuresTheLongestText)
{
    // At 3 digits the longest text is "-0.125", so width 0 resolves to 6.
    Mat<double> a{{1, 22.5, -0.125}};
    int width = 0;
    EXPECT_EQ(Printed([&](FILE* f) { width = PrintMatrix(f, 1, 3, a.m, 3, 0); }),
              "     1\t  22.5\t-0.125\t\n");
    EXPECT_EQ(width, 6);
    EXPECT_EQ(GetWidthMax(1, 3, a.m, 3), 6);
    EXPECT_EQ(GetWidthMax(0, 3, a.m, 3), 0);
    // A width above 0 is used and returned as given. With 2 digits the exact tie 22.5 rounds to
    // the even 22.
    EXPECT_EQ(Printed([&](FILE* f) { width = PrintMatrix(f, 1, 2, a.m, 2, 4); }), "   1\t  22\t\n");
    EXPECT_EQ(width, 4);

    Mat<float> b{{0.5f, -999}, {3, 1e-7f}};
    EXPECT_EQ(Printed([&](FILE* f) { width = PrintMatrixFloat(f, 2, 2, b.m, 6, 0); }),
              "  0.5\t -999\t\n    3\t1e-07\t\n");
    EXPECT_EQ(width, 5); // "1e-07"
    Mat<double> sq{{4, 2.25}, {9, 16}};
    // The last argument switches between roots and raw values: the roots 2, 1.5, 3 and 4 need 3
    // characters, the values themselves need 4.
    EXPECT_EQ(GetWidthMaxSqrt(2, 2, sq.m, 6, 1), 3); // "1.5"
    EXPECT_EQ(GetWidthMaxSqrt(2, 2, sq.m, 6, 0), 4); // "2.25"
}

TEST(FixedWidthPrinters, WrappingAfterMaxColsPrint)
{
    WrapAt wrap(20);
    // Each field counts its width plus the tab, 3 * (6 + 1) = 21. The count starts again with each
    // row, so both rows break at the same place.
    Mat<double> a{{1, 2, 3, 4}, {5, 6, 7, 8}};
    // The column count reaches 21 after three fields of width 6, so the fourth wraps.
    EXPECT_EQ(Printed([&](FILE* f) { PrintMatrix(f, 2, 4, a.m, 6, 6); }),
              "     1\t     2\t     3\t\n      \t     4\t\n"
              "     5\t     6\t     7\t\n      \t     8\t\n");
    // Vectors count from the indent and wrap with a blank field of the indent's width;
    // no field is written for the indent on the first line.
    const double v[] = {1, 2, 3, 4};
    // The count is 10 + 2 * 4 = 18 after two fields and 22 after three, which passes the limit of
    // 20.
    EXPECT_EQ(Printed([&](FILE* f) { PrintVector(f, 4, v, 6, 3, 10, nullptr); }),
              "  1\t  2\t  3\t\n          \t  4\t\n");
}

TEST(FixedWidthPrinters, HalfMatricesAndVectors)
{
    Mat<double> a{{1, 2, 3}, {4, 50, 6}, {7, 8, 9}};
    int result = 0;
    // Offset 1 starts each row right of the diagonal, with blank fields before it to keep columns
    // aligned. The width is still 2 because of the 50 on the diagonal, which is not printed.
    EXPECT_EQ(Printed([&](FILE* f) { result = PrintHalfMatrix(f, 3, a.m, 1, 6); }),
              "  \t 2\t 3\t\n  \t  \t 6\t\n");
    // The result counts rows, n - offset, and is not the width: it becomes 3 below for offset 0
    // while the width stays 2.
    EXPECT_EQ(result, 2);
    EXPECT_EQ(Printed([&](FILE* f) { result = PrintHalfMatrix(f, 3, a.m, 0, 6); }),
              " 1\t 2\t 3\t\n  \t50\t 6\t\n  \t  \t 9\t\n");
    EXPECT_EQ(result, 3);
    Mat<double> s{{1, 4, 9}, {0, 1, 16}, {0, 0, 1}};
    // The last argument 1 prints square roots, and the width is measured on them: 16 prints as 4,
    // so one character is enough.
    EXPECT_EQ(Printed([&](FILE* f) { result = PrintHalfMatrix(f, 3, s.m, 1, 6, 1); }),
              " \t2\t3\t\n \t \t4\t\n");
    EXPECT_EQ(result, 2);
    // The width of the lower half is measured on the whole matrix (50 is above the diagonal).
    Mat<double> l{{1, 50}, {2, 3}};
    EXPECT_EQ(Printed([&](FILE* f) { result = PrintLowerHalfMatrix(f, 2, l.m, 6, 0); }),
              " 1\t\n 2\t 3\t\n");
    EXPECT_EQ(result, 2);

    const float v[] = {1.5f, -2, 30};
    // Entries are 1-based: 3, 1, 2 prints v[2], v[0], v[1].
    const int order[] = {3, 1, 2};
    EXPECT_EQ(Printed([&](FILE* f) { result = PrintVector(f, 3, v, 6, 0, 0, order); }),
              " 30\t1.5\t -2\t\n");
    EXPECT_EQ(result, 3);
    // Width 0 measures the values printed: an order that picks a subset of a longer vector
    // leaves the unprinted 1000000 out of the measure.
    const double longer[] = {1, 1000000, 2.5};
    const int subset[] = {3, 1};
    EXPECT_EQ(Printed([&](FILE* f) { result = PrintVector(f, 2, longer, 6, 0, 0, subset); }),
              "2.5\t  1\t\n");
    // The vector form returns the width, here that of "2.5", and not the number of values, which
    // is 2.
    EXPECT_EQ(result, 3);
    const char* names[] = {"ab", "c", "def"};
    EXPECT_EQ(Printed([&](FILE* f) { PrintStringVector(f, 3, names, 4, 0, order); }),
              " def\t  ab\t   c\t\n");
}

TEST(FixedWidthPrinters, HugePrecisionIsClampedWithoutChangingTheBytes)
{
    // 5e-324 is stored as 2^-1074, which has 751 significant digits. A precision of 800 therefore
    // already shows them all, and a larger one can add nothing once trailing zeros are dropped.
    Mat<double> a{{5e-324, -0.125}};
    const auto start = std::chrono::steady_clock::now();
    int wHuge = 0, w800 = 0;
    const std::string huge = Printed([&](FILE* f) { wHuge = PrintMatrix(f, 1, 2, a.m, INT_MAX, 0); });
    const std::string at800 = Printed([&](FILE* f) { w800 = PrintMatrix(f, 1, 2, a.m, 800, 0); });
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(huge, at800);
    EXPECT_EQ(wHuge, w800);
    EXPECT_GT(w800, 700); // every digit of the smallest subnormal is there
    // The limit covers both calls, so really formatting INT_MAX digits would show up as a slow
    // test.
    EXPECT_LT(seconds, 2.0);
    EXPECT_EQ(Printed([&](FILE* f) { PrintMatrixTab(f, 1, 2, a.m, INT_MAX); }),
              Printed([&](FILE* f) { PrintMatrixTab(f, 1, 2, a.m, 800); }));
}

TEST(TabPrinters, ElementFormatsAndLayouts)
{
    Mat<double> a{{1, 2.5, 3}, {-999, 0.333333333, 6}, {7, 8, 1e20}};
    EXPECT_EQ(Printed([&](FILE* f) { EXPECT_EQ(PrintMatrixTab(f, 2, 3, a.m, 3), 1); }),
              "1\t2.5\t3\t\n-999\t0.333\t6\t\n");
    // The counts describe the source matrix; the output is transposed, so 2 rows of 3 become 3
    // lines of 2.
    EXPECT_EQ(Printed([&](FILE* f) { PrintMatrixTab_T(f, 2, 3, a.m, 3); }),
              "1\t-999\t\n2.5\t0.333\t\n3\t6\t\n");
    EXPECT_EQ(Printed([&](FILE* f) { PrintLowerHalfMatrixTab(f, 3, a.m, 6); }),
              "1\t\n-999\t0.333333\t\n7\t8\t1e+20\t\n");
    // The half-matrix tab form: "%g", the first n - offset rows, all n columns.
    EXPECT_EQ(Printed([&](FILE* f) { PrintHalfMatrixTab(f, 3, a.m, 1); }),
              "1\t2.5\t3\t\n-999\t0.333333\t6\t\n");
    // Prints the entries just below the diagonal, a[1][0] and a[2][1], on one line. With n = 1
    // there are none and only the line end remains.
    EXPECT_EQ(Printed([&](FILE* f) { PrintNeighborRese(f, 3, a.m, 6); }), "-999\t8\t\n");
    EXPECT_EQ(Printed([&](FILE* f) { PrintNeighborRese(f, 1, a.m, 6); }), "\n");

    Mat<float> b{{0.1f, 2}, {3, 4}};
    EXPECT_EQ(Printed([&](FILE* f) { PrintMatrixTab(f, 2, 2, b.m, 4); }), "0.1\t2\t\n3\t4\t\n");
    EXPECT_EQ(Printed([&](FILE* f) { PrintLowerHalfMatrixTab(f, 2, b.m, 4); }), "0.1\t\n3\t4\t\n");

    Mat<int> i{{1, -2}, {30, 4}};
    EXPECT_EQ(Printed([&](FILE* f) { PrintMatrixTab(f, 2, 2, i.m); }), "1\t-2\t\n30\t4\t\n");
    EXPECT_EQ(Printed([&](FILE* f) { PrintMatrixTab(f, 2, 2, i.m, 3); }), "1\t-2\t\n30\t4\t\n");
    EXPECT_EQ(Printed([&](FILE* f) { PrintLowerHalfMatrixTab(f, 2, i.m); }), "1\t\n30\t4\t\n");
    EXPECT_EQ(Printed([&](FILE* f) { PrintHalfMatrixTab(f, 2, i.m, 0); }), "1\t-2\t\n30\t4\t\n");
    // 4000000000 is above the signed 32-bit maximum of 2147483647, so printing it through a 32-bit
    // int would change it.
    Mat<unsigned long> u{{4000000000ul, 7}};
    EXPECT_EQ(Printed([&](FILE* f) { PrintMatrixTab(f, 1, 2, u.m); }), "4000000000\t7\t\n");
    // Elements of type char come out as characters, not as codes such as 48.
    Mat<char> c{{'0', '1'}};
    EXPECT_EQ(Printed([&](FILE* f) { PrintMatrixTab(f, 1, 2, c.m); }), "0\t1\t\n");
}

TEST(TabPrinters, VectorsFollowTheOrderVector)
{
    const int order[] = {3, 1, 2};
    const int iv[] = {10, 20, 30};
    const double dv[] = {0.5, 1.25, -3};
    const float fv[] = {0.5f, 1.25f, -3};
    const char* sv[] = {"a", "bb", "ccc"};
    EXPECT_EQ(Printed([&](FILE* f) { EXPECT_EQ(PrintVectorTab(f, 3, iv, order), 1); }), "30\t10\t20\t\n");
    EXPECT_EQ(Printed([&](FILE* f) { PrintVectorTab(f, 3, iv); }), "10\t20\t30\t\n");
    EXPECT_EQ(Printed([&](FILE* f) { PrintVectorTab(f, 3, iv, 6); }), "10\t20\t30\t\n");
    // 1.25 is an exact tie at 2 digits and rounds to the even 1.2.
    EXPECT_EQ(Printed([&](FILE* f) { PrintVectorTab(f, 3, dv, 2, order); }), "-3\t0.5\t1.2\t\n");
    EXPECT_EQ(Printed([&](FILE* f) { PrintVectorTab(f, 3, fv, 6); }), "0.5\t1.25\t-3\t\n");
    EXPECT_EQ(Printed([&](FILE* f) { PrintStringVectorTab(f, 3, sv, order); }), "ccc\ta\tbb\t\n");
}

TEST(TabPrinters, WriteToTheConsole)
{
    const int iv[] = {1, 2};
    // Capture has to start before the call, since the printer writes to the real stdout here and
    // not to a file from Printed.
    testing::internal::CaptureStdout();
    PrintVectorTab(stdout, 2, iv);
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "1\t2\t\n");
}

TEST(LinePrinters, OneValuePerLineAndRowsWithoutLineEnd)
{
    Mat<double> a{{1, 2, 3}, {4, 5, 6}, {7, 8, 0.123456789}};
    EXPECT_EQ(Printed([&](FILE* f) { PrintLowerHalfMatrix_ff(f, 3, a.m, 3, true); }),
              "1\n4\n5\n7\n8\n0.123\n");
    // false leaves out the diagonal entries 1, 5 and 0.123.
    EXPECT_EQ(Printed([&](FILE* f) { PrintLowerHalfMatrix_ff(f, 3, a.m, 3, false); }), "4\n7\n8\n");
    EXPECT_EQ(Printed([&](FILE* f) { PrintHalfMatrix_ff(f, 3, a.m, 1); }), "2\n3\n6\n");
    EXPECT_EQ(Printed([&](FILE* f) { PrintHalfMatrix_ff(f, 3, a.m, 0); }), "1\n2\n3\n5\n6\n0.123457\n");
    // Floats keep 12 significant digits (0.1f is 0.100000001490116...).
    Mat<float> b{{0, 0.1f}, {0, 0}};
    EXPECT_EQ(Printed([&](FILE* f) { PrintHalfMatrix_ff(f, 2, b.m, 1); }), "0.10000000149\n");

    // No line end is written between rows either: 2 and 3 come from the first row, 6 from the
    // second.
    EXPECT_EQ(Printed([&](FILE* f) { PrintHalfMatrix_row(f, 3, a.m, 1); }), "2\t3\t6\t");
    Mat<double> s{{1, 4, 9}, {0, 1, 2.25}, {0, 0, 1}};
    EXPECT_EQ(Printed([&](FILE* f) { PrintHalfMatrix_row(f, 3, s.m, 1, 1); }), "2\t3\t1.5\t");
    EXPECT_EQ(Printed([&](FILE* f) { PrintHalfMatrix_row(f, 3, s.m, 1, 0); }), "4\t9\t2.25\t");
}

TEST(PositionPrinters, FixedRecordsAreReplacedInPlace)
{
    FILE* f = std::tmpfile();
    // These five bytes move the first record to offset 5, so a printer that ignored the positions
    // would damage them.
    std::fputs("head:", f);
    Mat<double> a{{0, 1.5, -2}, {0, 0, 1e-300}, {0, 0, 0}};
    long** pos = newMatrix<long>(3, 3);
    // Lay the records out once, each after the previous one.
    long next = std::ftell(f);
    for (int i = 0; i < 2; i++)
        for (int j = i + 1; j < 3; j++) {
            pos[i][j] = next;
            // A record is 15 bytes: a number right-aligned in 14 columns and one space.
            // Three-digit exponents and a minus sign still fit.
            next += 15;
        }
    EXPECT_EQ(PrintHalfMatrix_bi(f, 3, a.m, pos, 1), 5 + 3 * 15);
    // Each position is moved to the end of its record, 5 + 15 = 20 here. It must be set back
    // before the same record can be replaced; otherwise the new value would land on the following
    // record.
    EXPECT_EQ(pos[0][1], 5 + 15);
    // Later values at the original positions replace the earlier ones byte for byte.
    pos[0][1] = 5;
    pos[0][2] = 20;
    pos[1][2] = 35;
    a.m[0][1] = 123456789;
    PrintHalfMatrix_bi(f, 3, a.m, pos, 1);
    // A stream open for update needs a reposition between writing and reading.
    std::rewind(f);
    char text[128] = {0};
    const size_t got = std::fread(text, 1, sizeof text - 1, f);
    EXPECT_EQ(std::string(text, got), "head:  1.234568e+08  -2.000000e+00  1.000000e-300 ");

    // A seek that fails leaves the position and returns the seek's result.
    pos[0][1] = -10;
    pos[0][2] = -10;
    pos[1][2] = -10;
    EXPECT_EQ(PrintHalfMatrix_bi(f, 3, a.m, pos, 1), -1);
    EXPECT_EQ(pos[0][1], -10);

    const float v[] = {0.5f, -1};
    // Offset 0 puts these two records over the header and the start of the matrix records.
    long vpos[] = {0, 15};
    PrintVector_bi(f, 2, v, vpos);
    EXPECT_EQ(vpos[0], 15);
    EXPECT_EQ(vpos[1], 30);
    std::rewind(f);
    // Reads just the 2 * 15 bytes written last, as older records still follow. The string is built
    // from the count because text keeps leftovers of the earlier read.
    const size_t got2 = std::fread(text, 1, 30, f);
    EXPECT_EQ(std::string(text, got2), "  5.000000e-01  -1.000000e+00 ");
    free2D(pos, 3);
    std::fclose(f);
}
