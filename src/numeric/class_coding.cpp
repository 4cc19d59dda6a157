/*
 * Turns numeric values into class numbers 1 .. k, or counts them per class. The coding routines
 * differ in where the bounds come from (the caller, or one pass over the data) and in whether -999
 * passes through; all of them end in one shared loop. The frequency count uses the same
 * classification, so its counts agree with the codes.
 */
#include "numeric/class_coding.h"

#include <cfloat>
#include <cmath>

#include "numeric/missing_value.h"

namespace {

// The class (1 .. k) of v between min and max: min first, then max, then the ceiling
// of its scaled distance from min, kept inside 1 .. k.
int ClassOf(double v, int k, double min, double max)
{
    // Comes before the division, so a column of identical values gives class 1 instead of 0/0.
    if (v == min) return 1;
    if (v == max) return k;
    // With bounds 0 and 10 and k = 5, a value of 4 gives exactly 2 and stays in class 2, while 4.1
    // is rounded up to 3.
    const double c = std::ceil((v - min) * k / (max - min));
    if (!(c >= 1)) return 1;  // below min, or an underflow to 0
    if (c > k) return k;
    return static_cast<int>(c);
}

// Smallest and largest value, skipping NaN and, when asked, -999.
void Bounds(int n, const double* x, bool skipMissing, double& min, double& max)
{
    min = DBL_MAX;
    max = -DBL_MAX;
    for (int i = 0; i < n; ++i) {
        const double v = x[i];
        if (std::isnan(v) || (skipMissing && v == missingValue)) continue;
        if (v < min) min = v;
        if (v > max) max = v;
    }
}

int Code(int n, const double* x, double* out, int k, double min, double max, bool keepMissing)
{
    if (k < 1) return 0;
    for (int i = 0; i < n; ++i) {
        const double v = x[i];
        if (std::isnan(v)) {
            out[i] = v;
        } else if (keepMissing && v == missingValue && v != min && v != max) {
            out[i] = missingValue;
        } else {
            out[i] = ClassOf(v, k, min, max);
        }
    }
    return 1;
}

}  // namespace

int ClassesDefinition(int n, const double* x, double* out, int k, double min, double max)
{
    return Code(n, x, out, k, min, max, false);
}

int Classes(int n, const double* x, double* out, int k)
{
    double min, max;
    // The bounds are complete before the first code is written, which is what allows out to be x.
    Bounds(n, x, false, min, max);
    return Code(n, x, out, k, min, max, false);
}

int ClassesDefinitionMV(int n, const double* x, double* out, int k, double min, double max)
{
    return Code(n, x, out, k, min, max, true);
}

int ClassesMV(int n, const double* x, double* out, int k)
{
    double min, max;
    Bounds(n, x, true, min, max);
    return Code(n, x, out, k, min, max, true);
}

int FreqDistribution(int n, const double* x, int* counts, int k, double* limits)
{
    if (k < 1) return 0;
    for (int j = 0; j < k; ++j) counts[j] = 0;
    double min, max;
    Bounds(n, x, false, min, max);
    for (int i = 0; i < n; ++i)
        if (!std::isnan(x[i])) ++counts[ClassOf(x[i], k, min, max) - 1];
    if (limits)
        for (int j = 0; j < k; ++j) limits[j] = (j + 1) * (max - min) / k + min;
    return 1;
}
