/*
 * Writes matrices, triangles and vectors as text in three layouts: aligned fields of fixed width,
 * fields followed by a tab at their natural length, and records placed at stored file positions.
 * The public functions are thin overloads that pick an element type and forward to templates, so a
 * change in a template reaches all its overloads. Fixed-width output measures the longest text
 * first when no width is given, then sends each field through FixedLine, which breaks long lines.
 * The global maxColsPrint is the only state shared between calls and affects the fixed-width
 * layout alone.
 */
#include "numeric/printers.h"

#include <climits>
#include <cmath>

// The default leaves lines of ordinary length unbroken. The limit is read again before each
// fixed-width field, so a change takes effect at once.
int maxColsPrint = INT_MAX;

namespace {

// A double has at most 767 significant digits and "%g" drops trailing zeros, so precisions
// above 800 print the same bytes; clamping them keeps the C library fast.
constexpr int kMaxDigits = 800;

// Only the upper end is clamped. A negative count reaches printf unchanged, which treats it as no
// precision given and writes six significant digits.
int Digits(int digits) { return digits > kMaxDigits ? kMaxDigits : digits; }

// Square root in the element's own precision.
inline double Root(double v) { return std::sqrt(v); }
// The float overload rounds the root to float, so the root of 2 shows as 1.41421353817 at 12
// digits, where the double root shows 1.41421356237.
inline float Root(float v) { return std::sqrt(v); }

// The result keeps the element type, so widening to double happens after the root is taken. With
// the switch on, a negative element becomes NaN.
template <class T>
T Shown(T v, int sqrtSwitch)
{
    return sqrtSwitch != 0 ? Root(v) : v;
}

// A null buffer of size 0 makes snprintf write nothing and return the length the text would have:
// -1.5 with 3 digits gives 4.
int TextLength(double v, int digits) { return std::snprintf(nullptr, 0, "%.*g", Digits(digits), v); }

// Length of the longest "%.*g" text among value(0) .. value(n - 1); 0 when n is 0.
template <class Value>
int LongestText(int n, Value value, int digits)
{
    int width = 0;
    for (int i = 0; i < n; i++) {
        const int len = TextLength(value(i), digits);
        if (len > width) width = len;
    }
    return width;
}

// One width serves the whole matrix. The elements pass through Shown exactly as they do in
// printing; otherwise roots could be longer than the width measured.
template <class T>
int WidthMax(int rows, int cols, const T* const* m, int digits, int sqrtSwitch)
{
    int width = 0;
    for (int i = 0; i < rows; i++) {
        const int len = LongestText(cols, [&](int j) { return Shown(m[i][j], sqrtSwitch); }, digits);
        if (len > width) width = len;
    }
    return width;
}

// Fields of a fixed-width line: before each field, once the columns written exceed
// maxColsPrint, a new line starts with a blank field of `blank` columns.
class FixedLine {
public:
    // The start value is the number of columns already taken on the line before the first field.
    // The count returns to it after a break, because the blank field then stands in for that
    // leading part.
    FixedLine(FILE* f, int width, int start, int blank) : f_(f), width_(width), start_(start), blank_(blank), used_(start) {}

    void Value(double v, int digits)
    {
        Wrap();
        std::fprintf(f_, "%*.*g\t", width_, Digits(digits), v);
    }
    void Text(const char* s)
    {
        // The width is a minimum: a longer string is written whole, while the column count still
        // advances by the nominal width.
        Wrap();
        std::fprintf(f_, "%*s\t", width_, s);
    }

private:
    void Wrap()
    {
        // The test looks at what has been written, not at what the next field would add, so a line
        // can run past the limit by up to one field. With width 7 and a limit of 20 the counts are
        // 0, 8, 16 and 24, and the fourth field starts a new line.
        if (used_ > maxColsPrint) {
            std::fprintf(f_, "\n%*s\t", blank_, "");
            used_ = start_;
        }
        // The extra 1 counts the tab as a single column.
        used_ += width_ + 1;
    }

    FILE* f_;
    int width_;
    long long start_;
    int blank_;
    // The 64-bit type lets the count pass INT_MAX, the default limit, without overflow.
    long long used_;
};

template <class T>
int FixedMatrix(FILE* f, int rows, int cols, const T* const* m, int digits, int width)
{
    // Zero asks for a measured width. The width used is returned, so a caller can align further
    // output with it.
    if (width == 0) width = WidthMax(rows, cols, m, digits, 0);
    for (int i = 0; i < rows; i++) {
        // A fresh FixedLine for each row restarts the column count.
        FixedLine line(f, width, 0, width);
        for (int j = 0; j < cols; j++) line.Value(m[i][j], digits);
        std::fputc('\n', f);
    }
    return width;
}

template <class T>
int FixedLowerHalf(FILE* f, int n, const T* const* m, int digits, int width)
{
    // The measurement covers the full square, so the upper triangle is read too and a long value
    // there widens the columns although it is not printed.
    if (width == 0) width = WidthMax(n, n, m, digits, 0);
    for (int i = 0; i < n; i++) {
        FixedLine line(f, width, 0, width);
        for (int j = 0; j <= i; j++) line.Value(m[i][j], digits);
        std::fputc('\n', f);
    }
    return width;
}

template <class T>
int FixedHalf(FILE* f, int n, const T* const* m, int offset, int digits, int sqrtSwitch)
{
    // Entries left of the printed part are measured as well, so the whole square must be readable.
    const int width = WidthMax(n, n, m, digits, sqrtSwitch);
    // With n = 4 and offset 1 there are three rows, the first with one blank field and three
    // values. An offset of 0 includes the diagonal.
    for (int r = 0; r < n - offset; r++) {
        FixedLine line(f, width, 0, width);
        for (int c = 0; c < n; c++) {
            // Empty fields of full width keep the columns aligned and count towards the line limit
            // like values.
            if (c < r + offset)
                line.Text("");
            else
                line.Value(Shown(m[r][c], sqrtSwitch), digits);
        }
        std::fputc('\n', f);
    }
    // The result is the number of rows, not the width that FixedMatrix and FixedLowerHalf return.
    return n - offset;
}

// An order holds 1-based positions, as an index sort on 1-based arrays yields them; a null order
// means natural sequence.
inline int At(const int* order, int i) { return order != nullptr ? order[i] - 1 : i; }

template <class T>
int FixedVector(FILE* f, int n, const T* v, int digits, int width, int indent, const int* order)
{
    // Width 0: the longest of the values printed, which an order may pick from a longer vector.
    if (width == 0) width = LongestText(n, [&](int i) { return v[At(order, i)]; }, digits);
    // The indent serves twice: as columns already used on the first line, for a label written by
    // the caller, and as the blank field that opens each continuation line.
    FixedLine line(f, width, indent, indent);
    for (int i = 0; i < n; i++) line.Value(v[At(order, i)], digits);
    std::fputc('\n', f);
    return width;
}

// One element and its tab, in the format of its type: real numbers "%.*g\t" with the digits,
// int "%d\t", unsigned long "%lu\t", char "%c\t", strings "%s\t" (these take no digits).
inline void PutTab(FILE* f, double v, int digits) { std::fprintf(f, "%.*g\t", Digits(digits), v); }
// Widening is exact, so digits beyond float precision show the stored value: 0.1f with 12 digits
// is written 0.10000000149.
inline void PutTab(FILE* f, float v, int digits) { PutTab(f, static_cast<double>(v), digits); }
inline void PutTab(FILE* f, int v, int) { std::fprintf(f, "%d\t", v); }
inline void PutTab(FILE* f, unsigned long v, int) { std::fprintf(f, "%lu\t", v); }
inline void PutTab(FILE* f, char v, int) { std::fprintf(f, "%c\t", v); }
inline void PutTab(FILE* f, const char* v, int) { std::fprintf(f, "%s\t", v); }

// Rows 0..rows-1 of m, row i holding its columns 0..cols(i)-1, a tab after each element and
// "\n" after each row.
template <class T, class Cols>
int TabRows(FILE* f, int rows, Cols cols, const T* const* m, int digits)
{
    // The row length is asked for once per row, which lets one loop serve rectangles and triangles
    // alike.
    for (int i = 0; i < rows; i++) {
        const int last = cols(i);
        for (int j = 0; j < last; j++) PutTab(f, m[i][j], digits);
        std::fputc('\n', f);
    }
    return 1;
}

template <class T>
int TabMatrix(FILE* f, int rows, int cols, const T* const* m, int digits)
{
    return TabRows(f, rows, [cols](int) { return cols; }, m, digits);
}

// Row i ends with its diagonal element, hence i + 1 columns.
template <class T>
int TabLowerHalf(FILE* f, int n, const T* const* m, int digits)
{
    return TabRows(f, n, [](int i) { return i + 1; }, m, digits);
}

// The first n - offset rows, every one of the n columns, real numbers with "%g" (six
// significant digits, which is what "%.6g" writes).
template <class T>
int TabHalf(FILE* f, int n, const T* const* m, int offset)
{
    // The 6 only matters for real elements; the int overload of PutTab ignores it.
    return TabRows(f, n - offset, [n](int) { return n; }, m, 6);
}

template <class T>
int NeighborRese(FILE* f, int n, const T* const* m, int digits)
{
    // These are the entries just below the diagonal, each item against its predecessor: n - 1
    // values on one line, or just the newline when n is 1 or less.
    for (int i = 0; i < n - 1; i++) PutTab(f, m[i + 1][i], digits);
    std::fputc('\n', f);
    return 1;
}

template <class T>
void TabVector(FILE* f, int n, const T* v, int digits, const int* order)
{
    for (int i = 0; i < n; i++) PutTab(f, v[At(order, i)], digits);
    std::fputc('\n', f);
}

// One value per line, row by row. For n = 3 that is three lines without the diagonal and six with
// it.
template <class T>
void LowerHalfPerLine(FILE* f, int n, const T* const* m, int digits, bool diagonal)
{
    const int d = Digits(digits);
    for (int i = 0; i < n; i++)
        for (int j = 0; diagonal ? j <= i : j < i; j++)
            std::fprintf(f, "%.*g\n", d, static_cast<double>(m[i][j]));
}

// Calls visit(value, i, j) for the upper part: rows 0..n-offset-1, columns offset+i..n-1.
template <class T, class Visit>
void UpperPart(int n, const T* const* m, int offset, Visit visit)
{
    // The row-by-row order fixes the sequence of values in the output of each caller. With n = 4
    // and offset 1 there are 3 + 2 + 1 = 6 visits, and an offset of n or more gives none.
    for (int i = 0; i < n - offset; i++)
        for (int j = offset + i; j < n; j++) visit(m[i][j], i, j);
}

template <class T>
void HalfRow(FILE* f, int n, const T* const* m, int offset, int sqrtSwitch)
{
    // The whole triangle goes on one line and no newline is written, so the caller has to end the
    // line.
    UpperPart(n, m, offset, [&](T v, int, int) { std::fprintf(f, "%g\t", static_cast<double>(Shown(v, sqrtSwitch))); });
}

// Writes one fixed record at a stored position; returns the new position, or the failed
// seek's result (the position is then left as it was).
long RecordAt(FILE* f, double v, long& pos)
{
    // The position must be set before each write because consecutive values generally belong to
    // different places in the file.
    const int seek = std::fseek(f, pos, SEEK_SET);
    if (seek != 0) return seek;
    // The width of 14 holds a sign column and a three-digit exponent, so with the trailing space a
    // finite value takes exactly 15 characters.
    std::fprintf(f, "% #14e ", v);
    // The stored position moves to the end of the record, so a later call for the same element
    // writes directly behind this one.
    pos = std::ftell(f);
    return pos;
}

template <class T>
long HalfAtPositions(FILE* f, int n, const T* const* m, long** pos, int offset)
{
    // The return value comes from the last element visited, and a failed seek does not stop the
    // loop. It stays 0 when nothing is visited.
    long last = 0;
    UpperPart(n, m, offset, [&](T v, int i, int j) { last = RecordAt(f, v, pos[i][j]); });
    return last;
}

template <class T>
void VectorAtPositions(FILE* f, int n, const T* v, long* pos)
{
    // Each element has its own position, which advances independently of the others.
    for (int i = 0; i < n; i++) RecordAt(f, v[i], pos[i]);
}

} // namespace

int GetWidthMax(int rows, int cols, const double* const* m, int digits) { return WidthMax(rows, cols, m, digits, 0); }
int GetWidthMax(int rows, int cols, const float* const* m, int digits) { return WidthMax(rows, cols, m, digits, 0); }
int GetWidthMaxSqrt(int rows, int cols, const double* const* m, int digits, int sqrtSwitch)
{
    return WidthMax(rows, cols, m, digits, sqrtSwitch);
}
int GetWidthMaxSqrt(int rows, int cols, const float* const* m, int digits, int sqrtSwitch)
{
    return WidthMax(rows, cols, m, digits, sqrtSwitch);
}

int PrintMatrix(FILE* f, int rows, int cols, const double* const* m, int digits, int width)
{
    return FixedMatrix(f, rows, cols, m, digits, width);
}
int PrintMatrixFloat(FILE* f, int rows, int cols, const float* const* m, int digits, int width)
{
    return FixedMatrix(f, rows, cols, m, digits, width);
}
// The double overload gives the same output as PrintMatrix; the element type, not the function
// name, decides how values are handled.
int PrintMatrixFloat(FILE* f, int rows, int cols, const double* const* m, int digits, int width)
{
    return FixedMatrix(f, rows, cols, m, digits, width);
}
int PrintLowerHalfMatrix(FILE* f, int n, const double* const* m, int digits, int width)
{
    return FixedLowerHalf(f, n, m, digits, width);
}
int PrintLowerHalfMatrix(FILE* f, int n, const float* const* m, int digits, int width)
{
    return FixedLowerHalf(f, n, m, digits, width);
}
int PrintHalfMatrix(FILE* f, int n, const double* const* m, int offset, int digits)
{
    return FixedHalf(f, n, m, offset, digits, 0);
}
int PrintHalfMatrix(FILE* f, int n, const float* const* m, int offset, int digits)
{
    return FixedHalf(f, n, m, offset, digits, 0);
}
int PrintHalfMatrix(FILE* f, int n, const double* const* m, int offset, int digits, int sqrtSwitch)
{
    return FixedHalf(f, n, m, offset, digits, sqrtSwitch);
}
int PrintHalfMatrix(FILE* f, int n, const float* const* m, int offset, int digits, int sqrtSwitch)
{
    return FixedHalf(f, n, m, offset, digits, sqrtSwitch);
}
int PrintVector(FILE* f, int n, const double* v, int digits, int width, int indent, const int* order)
{
    return FixedVector(f, n, v, digits, width, indent, order);
}
int PrintVector(FILE* f, int n, const float* v, int digits, int width, int indent, const int* order)
{
    return FixedVector(f, n, v, digits, width, indent, order);
}
void PrintStringVector(FILE* f, int n, const char* const* s, int width, int indent, const int* order)
{
    // Unlike PrintVector, a width of 0 is not replaced by a measured one here: strings then appear
    // at their own length, and each counts as a single column towards the line limit.
    FixedLine line(f, width, indent, indent);
    for (int i = 0; i < n; i++) line.Text(s[At(order, i)]);
    std::fputc('\n', f);
}

int PrintMatrixTab(FILE* f, int rows, int cols, const double* const* m, int digits)
{
    return TabMatrix(f, rows, cols, m, digits);
}
int PrintMatrixTab(FILE* f, int rows, int cols, const float* const* m, int digits)
{
    return TabMatrix(f, rows, cols, m, digits);
}
int PrintMatrixTab(FILE* f, int rows, int cols, const int* const* m) { return TabMatrix(f, rows, cols, m, 0); }
// The unnamed argument lets callers pass a digits count for int matrices just as for real ones; it
// has no effect.
int PrintMatrixTab(FILE* f, int rows, int cols, const int* const* m, int) { return TabMatrix(f, rows, cols, m, 0); }
int PrintMatrixTab(FILE* f, int rows, int cols, const unsigned long* const* m) { return TabMatrix(f, rows, cols, m, 0); }
int PrintMatrixTab(FILE* f, int rows, int cols, const char* const* m) { return TabMatrix(f, rows, cols, m, 0); }
int PrintMatrixTab_T(FILE* f, int rows, int cols, const double* const* m, int digits)
{
    // The outer loop runs over columns, so the output has cols lines of rows fields each without a
    // transposed copy being built.
    for (int j = 0; j < cols; j++) {
        for (int i = 0; i < rows; i++) PutTab(f, m[i][j], digits);
        std::fputc('\n', f);
    }
    return 1;
}
int PrintLowerHalfMatrixTab(FILE* f, int n, const double* const* m, int digits) { return TabLowerHalf(f, n, m, digits); }
int PrintLowerHalfMatrixTab(FILE* f, int n, const float* const* m, int digits) { return TabLowerHalf(f, n, m, digits); }
int PrintLowerHalfMatrixTab(FILE* f, int n, const int* const* m) { return TabLowerHalf(f, n, m, 0); }
int PrintHalfMatrixTab(FILE* f, int n, const double* const* m, int offset) { return TabHalf(f, n, m, offset); }
int PrintHalfMatrixTab(FILE* f, int n, const float* const* m, int offset) { return TabHalf(f, n, m, offset); }
int PrintHalfMatrixTab(FILE* f, int n, const int* const* m, int offset) { return TabHalf(f, n, m, offset); }
int PrintNeighborRese(FILE* f, int n, const double* const* m, int digits) { return NeighborRese(f, n, m, digits); }
int PrintNeighborRese(FILE* f, int n, const float* const* m, int digits) { return NeighborRese(f, n, m, digits); }
int PrintVectorTab(FILE* f, int n, const int* v, const int* order)
{
    TabVector(f, n, v, 0, order);
    return 1;
}
// The ignored argument keeps the call shape of the real-valued overloads.
int PrintVectorTab(FILE* f, int n, const int* v, int, const int* order) { return PrintVectorTab(f, n, v, order); }
int PrintVectorTab(FILE* f, int n, const double* v, int digits, const int* order)
{
    TabVector(f, n, v, digits, order);
    return 1;
}
int PrintVectorTab(FILE* f, int n, const float* v, int digits, const int* order)
{
    TabVector(f, n, v, digits, order);
    return 1;
}
void PrintStringVectorTab(FILE* f, int n, const char* const* s, const int* order) { TabVector(f, n, s, 0, order); }

void PrintLowerHalfMatrix_ff(FILE* f, int n, const double* const* m, int digits, bool diagonal)
{
    LowerHalfPerLine(f, n, m, digits, diagonal);
}
void PrintLowerHalfMatrix_ff(FILE* f, int n, const float* const* m, int digits, bool diagonal)
{
    LowerHalfPerLine(f, n, m, digits, diagonal);
}
// The two element types differ on purpose: a float is written with 12 significant digits.
void PrintHalfMatrix_ff(FILE* f, int n, const double* const* m, int offset)
{
    UpperPart(n, m, offset, [f](double v, int, int) { std::fprintf(f, "%g\n", v); });
}
void PrintHalfMatrix_ff(FILE* f, int n, const float* const* m, int offset)
{
    UpperPart(n, m, offset, [f](float v, int, int) { std::fprintf(f, "%.12g\n", static_cast<double>(v)); });
}

void PrintHalfMatrix_row(FILE* f, int n, const double* const* m, int offset) { HalfRow(f, n, m, offset, 0); }
void PrintHalfMatrix_row(FILE* f, int n, const float* const* m, int offset) { HalfRow(f, n, m, offset, 0); }
void PrintHalfMatrix_row(FILE* f, int n, const double* const* m, int offset, int sqrtSwitch)
{
    HalfRow(f, n, m, offset, sqrtSwitch);
}
void PrintHalfMatrix_row(FILE* f, int n, const float* const* m, int offset, int sqrtSwitch)
{
    HalfRow(f, n, m, offset, sqrtSwitch);
}

// Of the position table only the entries with j >= i + offset are read and advanced, and it is
// indexed by the same row and column as the matrix.
long PrintHalfMatrix_bi(FILE* f, int n, const double* const* m, long** pos, int offset)
{
    return HalfAtPositions(f, n, m, pos, offset);
}
long PrintHalfMatrix_bi(FILE* f, int n, const float* const* m, long** pos, int offset)
{
    return HalfAtPositions(f, n, m, pos, offset);
}
void PrintVector_bi(FILE* f, int n, const double* v, long* pos) { VectorAtPositions(f, n, v, pos); }
void PrintVector_bi(FILE* f, int n, const float* v, long* pos) { VectorAtPositions(f, n, v, pos); }
