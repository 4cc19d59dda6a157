#include "numeric/helpers.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// Running extreme over v, replaced only on a strict improvement so that the first of equal
// extremes wins; start is also the result for n = 0.
template <class T, class Better>
T Extreme(int n, const T* v, T start, Better better)
{
    T best = start;
    for (int i = 0; i < n; i++)
        if (better(v[i], best)) best = v[i];
    return best;
}

template <class Better>
int ExtremePosition(int n, const double* v, Better better)
{
    int which = 0;
    for (int i = 1; i < n; i++)
        if (better(v[i], v[which])) which = i;
    return which;
}

const auto larger = [](auto a, auto b) { return a > b; };
const auto smaller = [](auto a, auto b) { return a < b; };

template <class T>
int Compare(const void* a, const void* b)
{
    const T x = *static_cast<const T*>(a);
    const T y = *static_cast<const T*>(b);
    return (x > y) - (x < y);
}

// The states of a categorical vector, ascending and distinct. Missing (-999), negative,
// non-finite and too-large entries hold no state (truncating them would be meaningless or
// undefined).
std::vector<int> States(int n, const double* v)
{
    std::vector<int> states;
    states.reserve(n > 0 ? n : 0);
    for (int i = 0; i < n; i++) {
        const double x = v[i];
        if (x == -999 || !(x >= 0) || !(x < static_cast<double>(INT_MAX))) continue;
        states.push_back(static_cast<int>(x));
    }
    std::sort(states.begin(), states.end());
    states.erase(std::unique(states.begin(), states.end()), states.end());
    return states;
}

char Base62Digit(int d)
{
    if (d < 10) return static_cast<char>('0' + d);
    if (d < 36) return static_cast<char>('A' + d - 10);
    return static_cast<char>('a' + d - 36);
}

} // namespace

namespace helpers_detail {

void BadMaxUlps()
{
    // Reported like a failed assertion, also in release builds, and the run ends.
    std::fprintf(stderr, "%s:%d: AlmostEqual2sComplement: Assertion `%s' failed.\n", __FILE__, __LINE__,
                 "maxUlps > 0 && maxUlps < 4 * 1024 * 1024");
    std::abort();
}

} // namespace helpers_detail

double RoundDigit(double x, int digits)
{
    // A double has at most 767 significant digits: more precision prints the same text,
    // only far more slowly.
    const int precision = std::min(digits, 800);
    char text[1200];
    std::snprintf(text, sizeof text, "%.*g", precision, x);
    double y = x;
    std::sscanf(text, "%lf", &y);
    return y;
}

long double Factorial(int n)
{
    if (n < 0) return n;
    long double f = 1;
    for (int i = n; i >= 2; i--) f *= i;
    return f;
}

int maxVector(int n, const int* v) { return Extreme(n, v, INT_MIN + 1, larger); }
int minVector(int n, const int* v) { return Extreme(n, v, INT_MAX, smaller); }
double maxVector(int n, const double* v) { return Extreme(n, v, -DBL_MAX, larger); }
double minVector(int n, const double* v) { return Extreme(n, v, DBL_MAX, smaller); }
int maxVectorInt(int n, const int* v) { return Extreme(n, v, INT_MIN, larger); }
int minVectorInt(int n, const int* v) { return Extreme(n, v, INT_MAX, smaller); }
int MaxVectorWhich(int n, const double* v) { return ExtremePosition(n, v, larger); }
int MinVectorWhich(int n, const double* v) { return ExtremePosition(n, v, smaller); }

int compareInt(const void* a, const void* b) { return Compare<int>(a, b); }
int compareIntDecreasing(const void* a, const void* b) { return Compare<int>(b, a); }
int compareDouble(const void* a, const void* b) { return Compare<double>(a, b); }
int compareDoubleDecreasing(const void* a, const void* b) { return Compare<double>(b, a); }

int compareStr(const void* a, const void* b)
{
    return std::strcmp(*static_cast<char* const*>(a), *static_cast<char* const*>(b));
}

int CountStates(int n, const double* v)
{
    return static_cast<int>(States(n, v).size());
}

int CountStates(int n, const double* v, int* states)
{
    const std::vector<int> found = States(n, v);
    std::copy(found.begin(), found.end(), states);
    return static_cast<int>(found.size());
}

void trimString(char* s)
{
    char* w = s;
    for (const char* p = s; *p; p++)
        if (!(*p == ' ' && (p[1] == ' ' || p[1] == '\0'))) *w++ = *p;
    *w = '\0';
}

char* IntToAlpha(int n, char* out)
{
    out[0] = Base62Digit(n / 62);
    out[1] = Base62Digit(n % 62);
    return out;
}
