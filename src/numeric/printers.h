// Matrix and vector printers: every matrix or vector that reaches a result file or the
// console goes through one of these. They write to any open stream with the caller's number
// of significant digits (clamped to 800, beyond which a double has no more digits to show).
// Layouts: fixed width, tab-separated, one value per line (_ff), one line without its end
// (_row) and fixed records at stored file positions (_bi). -999 is printed like any number.
// Order vectors hold 1-based positions: entry i prints element order[i] - 1; null = own order.
#pragma once

#include <cstdio>

// Line length after which the fixed-width printers wrap; INT_MAX (the start value) never wraps.
extern int maxColsPrint;

// Length of the longest "%.*g" text among the elements (0 for an empty matrix).
int GetWidthMax(int rows, int cols, const double* const* m, int digits);
int GetWidthMax(int rows, int cols, const float* const* m, int digits);
// The same on the square roots of the elements when sqrtSwitch is non-zero (float: in single precision).
int GetWidthMaxSqrt(int rows, int cols, const double* const* m, int digits, int sqrtSwitch);
int GetWidthMaxSqrt(int rows, int cols, const float* const* m, int digits, int sqrtSwitch);

// ---- Fixed width: each value "%*.*g\t" in a common field; width 0 = the longest text. ----
// Each returns the width used.
int PrintMatrix(FILE* f, int rows, int cols, const double* const* m, int digits, int width);
int PrintMatrixFloat(FILE* f, int rows, int cols, const float* const* m, int digits, int width);
int PrintMatrixFloat(FILE* f, int rows, int cols, const double* const* m, int digits, int width);
// Row i, columns 0..i; width 0 is measured on the whole n x n matrix.
int PrintLowerHalfMatrix(FILE* f, int n, const double* const* m, int digits, int width);
int PrintLowerHalfMatrix(FILE* f, int n, const float* const* m, int digits, int width);
// Rows 0..n-offset-1, row r starting with r+offset blank fields (offset 0 keeps the diagonal,
// 1 leaves it out); width measured on the whole matrix. Returns n - offset.
int PrintHalfMatrix(FILE* f, int n, const double* const* m, int offset, int digits);
int PrintHalfMatrix(FILE* f, int n, const float* const* m, int offset, int digits);
// The same printing square roots when sqrtSwitch is non-zero (width measured on what is printed).
int PrintHalfMatrix(FILE* f, int n, const double* const* m, int offset, int digits, int sqrtSwitch);
int PrintHalfMatrix(FILE* f, int n, const float* const* m, int offset, int digits, int sqrtSwitch);
// One line of n values; wrapping restarts at the indent. Returns the width used.
int PrintVector(FILE* f, int n, const double* v, int digits, int width, int indent, const int* order);
int PrintVector(FILE* f, int n, const float* v, int digits, int width, int indent, const int* order);
// One line of n strings, each "%*s\t".
void PrintStringVector(FILE* f, int n, const char* const* s, int width, int indent, const int* order);

// ---- Tab-separated: one value and a tab per element, "\n" per row; they return 1. ----
int PrintMatrixTab(FILE* f, int rows, int cols, const double* const* m, int digits); // "%.*g\t"
int PrintMatrixTab(FILE* f, int rows, int cols, const float* const* m, int digits);
int PrintMatrixTab(FILE* f, int rows, int cols, const int* const* m);                // "%d\t"
int PrintMatrixTab(FILE* f, int rows, int cols, const unsigned long* const* m);      // "%lu\t"
int PrintMatrixTab(FILE* f, int rows, int cols, const char* const* m);               // "%c\t"
// Integer forms that accept (and ignore) a digits argument, for callers that pass one uniformly.
int PrintMatrixTab(FILE* f, int rows, int cols, const int* const* m, int digits);
// The transpose: one line per column of m, its values in row order.
int PrintMatrixTab_T(FILE* f, int rows, int cols, const double* const* m, int digits);
// Row i, columns 0..i: the usual printout of resemblance matrices.
int PrintLowerHalfMatrixTab(FILE* f, int n, const double* const* m, int digits);
int PrintLowerHalfMatrixTab(FILE* f, int n, const float* const* m, int digits);
int PrintLowerHalfMatrixTab(FILE* f, int n, const int* const* m);
// The first n - offset rows, all n columns, "%g\t" (reals) or "%d\t".
int PrintHalfMatrixTab(FILE* f, int n, const double* const* m, int offset);
int PrintHalfMatrixTab(FILE* f, int n, const float* const* m, int offset);
int PrintHalfMatrixTab(FILE* f, int n, const int* const* m, int offset);
// One line: element (i + 1, i) for i = 0..n-2, the resemblances of successive objects.
int PrintNeighborRese(FILE* f, int n, const double* const* m, int digits);
int PrintNeighborRese(FILE* f, int n, const float* const* m, int digits);
int PrintVectorTab(FILE* f, int n, const int* v, const int* order = nullptr);          // "%d\t"
int PrintVectorTab(FILE* f, int n, const int* v, int digits, const int* order = nullptr); // digits ignored
int PrintVectorTab(FILE* f, int n, const double* v, int digits, const int* order = nullptr);
int PrintVectorTab(FILE* f, int n, const float* v, int digits, const int* order = nullptr);
void PrintStringVectorTab(FILE* f, int n, const char* const* s, const int* order = nullptr); // "%s\t"

// ---- One value per line. ----
// (i, j) with j <= i when diagonal is true, else j < i; "%.*g\n".
void PrintLowerHalfMatrix_ff(FILE* f, int n, const double* const* m, int digits, bool diagonal);
void PrintLowerHalfMatrix_ff(FILE* f, int n, const float* const* m, int digits, bool diagonal);
// Rows 0..n-offset-1, columns offset+i..n-1: "%g\n" for double, "%.12g\n" for float.
void PrintHalfMatrix_ff(FILE* f, int n, const double* const* m, int offset);
void PrintHalfMatrix_ff(FILE* f, int n, const float* const* m, int offset);

// ---- One line without its line end (the caller ends it): the upper part, "%g\t". ----
void PrintHalfMatrix_row(FILE* f, int n, const double* const* m, int offset);
void PrintHalfMatrix_row(FILE* f, int n, const float* const* m, int offset);
void PrintHalfMatrix_row(FILE* f, int n, const double* const* m, int offset, int sqrtSwitch);
void PrintHalfMatrix_row(FILE* f, int n, const float* const* m, int offset, int sqrtSwitch);

// ---- Fixed records "% #14e " at stored positions, so a later value replaces an earlier one. ----
// For each element of the upper part: seek to pos[i][j] from the start of the file and, when the
// seek succeeds, write the value and store the new position back. Returns the last position
// stored, or the last failed seek's result.
long PrintHalfMatrix_bi(FILE* f, int n, const double* const* m, long** pos, int offset);
long PrintHalfMatrix_bi(FILE* f, int n, const float* const* m, long** pos, int offset);
void PrintVector_bi(FILE* f, int n, const double* v, long* pos);
void PrintVector_bi(FILE* f, int n, const float* v, long* pos);
