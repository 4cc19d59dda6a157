/*
 * Places an observed statistic within its null values, as a standardised distance in the two SES
 * functions or as a tail share in Pvalue; none of them keeps state between calls.
 */
#include "analysis/p_values.h"

#include "numeric/helpers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

double SES(double obs, double sumSq, double sum, int n)
{
    const double mean = sum / n;
    // The values 1, 2, 3 have sum 6 and sum of squares 14, so this gives (14 - 12) / 2 = 1.
    const double variance = (sumSq - sum * sum / n) / (n - 1);
    return (obs - mean) / std::sqrt(variance);
}

double SES_median(double obs, double median, double q16, double q84)
{
    if (obs >= median) return (obs - median) / (q84 - median);
    return (obs - median) / (median - q16);
}

double Pvalue(int count, const double* values, double obs, double median, int tail)
{
    if (tail != 1 && tail != -1 && tail != 0) {
        fprintf(stderr, "Undefined one- or two-sided option in function P-value!\n");
        exit(1);
    }
    const bool upper = tail == 1 || (tail == 0 && obs >= median);
    // Starting at 1 counts the observed value itself, so P cannot be 0: 4 extreme values among 99
    // give 5 / 100 = 0.05, doubled to 0.10 for tail 0.
    double counter = 1;
    for (int i = 0; i < count; i++) {
        const bool extreme = upper ? IsLargerThanOrEqual(values[i], obs, 1, false)
                                   : IsLargerThanOrEqual(obs, values[i], 1, false);
        if (extreme) counter += 1;
    }
    // The two-sided value doubles the side of the median; a probability above 1 means 1.
    if (tail == 0) return std::min(1.0, 2 * counter / (count + 1.0));
    return counter / (count + 1.0);
}
