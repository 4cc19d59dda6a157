// Small stateless helpers shared by the library: the tolerant equality on which the
// permutation tests count their extreme values, rounding, extremes, factorials, qsort
// comparisons, pointer exchange, counting the states of a categorical variable and two
// string utilities.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace helpers_detail {
// Reports the broken precondition of AlmostEqual2sComplement and ends the run.
[[noreturn]] void BadMaxUlps();

// The single-precision pattern of x as an integer ordered like the floats (-0 and +0 give 0).
inline int64_t OrderedFloatKey(double x)
{
    const float f = static_cast<float>(x);
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    // A negative pattern p maps to 0x80000000 - p, taken modulo 2^32.
    const int32_t key = static_cast<int32_t>((bits & 0x80000000u) ? 0x80000000u - bits : bits);
    return key;
}
} // namespace helpers_detail

// a and b equal within maxUlps single-precision steps; 0 < maxUlps < 4 * 1024 * 1024.
inline bool AlmostEqual2sComplement(double a, double b, int maxUlps)
{
    if (!(maxUlps > 0 && maxUlps < 4 * 1024 * 1024)) helpers_detail::BadMaxUlps();
    const int64_t d = helpers_detail::OrderedFloatKey(a) - helpers_detail::OrderedFloatKey(b);
    return (d < 0 ? -d : d) <= maxUlps;
}

// a almost equal to b or larger; with absolute, compares |a| with |b|.
inline bool IsLargerThanOrEqual(double a, double b, int maxUlps, bool absolute)
{
    if (absolute) {
        a = std::fabs(a);
        b = std::fabs(b);
    }
    return AlmostEqual2sComplement(a, b, maxUlps) || a > b;
}

// |a - b| strictly below tolerance.
inline bool AlmostEqual_Tolerance(double a, double b, double tolerance)
{
    return std::fabs(a - b) < tolerance;
}

// x rounded to that many significant digits (through its "%.*g" text).
double RoundDigit(double x, int digits);

// The larger (Fmax) or the smaller (Fmin) of two numbers; the second one on ties.
template <class A, class B>
inline std::common_type_t<A, B> Fmax(A a, B b)
{
    const std::common_type_t<A, B> x = a, y = b;
    return x > y ? x : y;
}
template <class A, class B>
inline std::common_type_t<A, B> Fmin(A a, B b)
{
    const std::common_type_t<A, B> x = a, y = b;
    return x < y ? x : y;
}

// n! in long double; 1 for n = 0; a negative n is returned unchanged.
long double Factorial(int n);

// Largest or smallest entry; the empty vector gives the start value: INT_MIN + 1 for
// maxVector(int), INT_MAX for minVector(int), -DBL_MAX and DBL_MAX for the double forms.
int maxVector(int n, const int* v);
int minVector(int n, const int* v);
double maxVector(int n, const double* v);
double minVector(int n, const double* v);
// As maxVector/minVector of int, but maxVectorInt starts at INT_MIN.
int maxVectorInt(int n, const int* v);
int minVectorInt(int n, const int* v);
// 0-based position of the first largest or smallest entry (0 for n = 0).
int MaxVectorWhich(int n, const double* v);
int MinVectorWhich(int n, const double* v);

// qsort comparisons, ascending or descending. compareDouble returns -1, 0 or 1, and
// NaN compares equal to everything.
int compareInt(const void* a, const void* b);
int compareIntDecreasing(const void* a, const void* b);
int compareDouble(const void* a, const void* b);
int compareDoubleDecreasing(const void* a, const void* b);
// strcmp of two pointed-to char* (sorting an array of labels).
int compareStr(const void* a, const void* b);

// Exchanges the pointers at positions i and j (rows of a rowMatrix, labels).
template <class T>
inline void swap(T** array, int i, int j)
{
    T* const t = array[i];
    array[i] = array[j];
    array[j] = t;
}

// Number of distinct states of a categorical vector coded 0, 1, 2, ...; -999 (missing),
// negative, non-finite and too-large entries hold no state.
int CountStates(int n, const double* v);
// The same, writing the states found into states, ascending.
int CountStates(int n, const double* v, int* states);

// Collapses every run of blanks to one and removes trailing blanks, in place.
void trimString(char* s);

// Writes n (0 <= n < 3844) as two base-62 digits (0-9, A-Z, a-z) into out, without a
// terminating zero; returns out.
char* IntToAlpha(int n, char* out);
