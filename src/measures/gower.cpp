/*
 * Compares the rows of a data matrix pair by pair and writes similarities or dissimilarities into
 * matrices that the caller allocates. The two Gower entry points for whole matrices first settle
 * the per-column ranges, then share one pair loop that averages weighted scores over the
 * comparable variables. The presence-absence coefficients reduce two rows to four counts and
 * differ only in the formula applied to them, while the multiple-site measure sums those counts
 * over a whole group. Missing values are dropped pair by pair, so two pairs in the same matrix can
 * rest on different variables. Ordinal data must be ranked before its range is taken, and that
 * ranking overwrites the caller's input.
 */
#include "measures/gower.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "numeric/group_counting.h"
#include "numeric/matrix_algebra.h"
#include "numeric/missing_value.h"
#include "numeric/progress.h"
#include "numeric/ranks.h"

namespace {

// Largest minus smallest of the non-missing values value(0) .. value(n - 1) (0 when none).
template <class Value>
double RangeOf(int n, Value value)
{
    // The first known value seeds both bounds. Starting from the initial 0 would stretch the
    // range: for 5 and 8 it would give 8 instead of 3.
    bool any = false;
    double lo = 0.0, hi = 0.0;
    for (int i = 0; i < n; i++) {
        const double v = value(i);
        if (isMissing(v)) continue;
        if (!any) {
            lo = hi = v;
            any = true;
        } else {
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
    }
    return any ? hi - lo : 0.0;
}

double ColumnRange(int n, double** X, int k)
{
    return RangeOf(n, [&](int i) { return X[i][k]; });
}

double VectorRange(int n, const double* x)
{
    return RangeOf(n, [&](int i) { return x[i]; });
}

// Replaces column k of X by the adjusted ranks of its non-missing values.
void RankColumn(int n, double** X, int k)
{
    // The column is gathered into contiguous storage because X is an array of row pointers, while
    // the ranking routine takes plain vectors.
    std::vector<double> column(n), ranks(n);
    for (int i = 0; i < n; i++) column[i] = X[i][k];
    RankVectorAdjMV(n, column.data(), ranks.data());
    for (int i = 0; i < n; i++) X[i][k] = ranks[i];
}

// The pair loop shared by GowerMV and GowerMVOpt. withOrdinal: type 4 is a known type.
void GowerPairs(int n, int p, const int* types, double** X, double** S, const double* range,
                const double* weight, bool withOrdinal, bool countDoubleZeros)
{
    for (int i = 0; i < n; i++) {
        S[i][i] = 1.0;
        for (int j = i + 1; j < n; j++) {
            // den collects the weights of the comparable variables and num the part of them that
            // matches. With unit weights, a quantitative difference of 3 over a range of 10 scores
            // 0.7 and a nominal mismatch 0, so the pair gets 0.7 / 2 = 0.35.
            double num = 0.0, den = 0.0;
            for (int k = 0; k < p; k++) {
                const double w = weight ? weight[k] : 1.0;
                const double a = X[i][k], b = X[j][k];
                const bool eitherMissing = isMissing(a) || isMissing(b);
                switch (types[k]) {
                case 1:
                    // A shared presence, or two zeros with the option, is a match; any two
                    // different values (1 and 2 included) a mismatch.
                    if (eitherMissing) break;
                    if (a == b) {
                        // An uncounted double zero adds to neither sum, so it leaves the average
                        // as it was instead of lowering it as a mismatch would.
                        if (a != 0.0 || countDoubleZeros) {
                            num += w;
                            den += w;
                        }
                    } else {
                        den += w;
                    }
                    break;
                case 2:
                    if (eitherMissing) break;
                    if (a == b) num += w;
                    den += w;
                    break;
                case 4:
                    // Ordinal columns already hold ranks at this point, so they can share the
                    // quantitative formula.
                    if (!withOrdinal) break;
                    [[fallthrough]];
                case 3:
                    if (eitherMissing) break;
                    den += w;
                    // A range of 0 would divide by zero, so the variable scores a full match. A
                    // range computed from X is 0 when the known values of the column are all
                    // equal.
                    if (range[k] > 0.0)
                        num += w * (1.0 - std::fabs(a - b) / range[k]);
                    else
                        num += w;
                    break;
                default:
                    break;
                }
            }
            // A pair with nothing to compare gets 0, whatever S held before.
            S[i][j] = den > 0.0 ? num / den : 0.0;
            S[j][i] = S[i][j];
        }
    }
}

// The four counts of two rows through JointFreq, in double for the coefficient formulas.
struct Counts {
    // Doubles keep the ratios from being truncated and keep the product of four marginal sums in
    // MeanSquareContingency out of int overflow.
    double a, b, c, d;
};

Counts PairCounts(int p, const double* x, const double* y)
{
    int a, b, c, d;
    JointFreq(p, x, y, &a, &b, &c, &d);
    return {double(a), double(b), double(c), double(d)};
}

// Fills the diagonal and upper triangle of D with coefficient(counts) for every pair i <= j.
template <class Coefficient>
void BinaryCoefficient(int n, int p, double** X, double** D, Coefficient coefficient)
{
    // Starting at j = i sends the diagonal through the formula too, so it is not fixed at 1: a row
    // without presences gets a Jaccard similarity of 0 with itself.
    for (int i = 0; i < n; i++)
        for (int j = i; j < n; j++) D[i][j] = coefficient(PairCounts(p, X[i], X[j]));
}

}  // namespace

void GowerMV(int n, int p, const int* types, double** X, double** S, const double* range,
             const double* weight)
{
    HandleEventInfoWhere("GowerMV");
    // Declared outside the if because range may point into it until GowerPairs returns.
    std::vector<double> computed;
    if (!range) {
        computed.assign(p, 0.0);
        for (int k = 0; k < p; k++)
            if (types[k] == 3) computed[k] = ColumnRange(n, X, k);
        range = computed.data();
    }
    GowerPairs(n, p, types, X, S, range, weight, false, false);
}

void GowerMVOpt(int n, int p, const int* types, double** X, double** S, const double* /*range*/,
                const double* weight, int countDoubleZeros)
{
    HandleEventInfoWhere("GowerMVOpt");
    std::vector<double> ranges(p, 0.0);
    for (int k = 0; k < p; k++) {
        // Ranking has to precede the range, since the pair loop divides rank differences by it. A
        // range of the raw values would be on another scale.
        if (types[k] == 4) RankColumn(n, X, k);
        if (types[k] == 3 || types[k] == 4) ranges[k] = ColumnRange(n, X, k);
    }
    GowerPairs(n, p, types, X, S, ranges.data(), weight, true, countDoubleZeros != 0);
}

double GowerMVPartial_dAbsences(int n, int type, double* x, double** S, double range,
                                double weight, int countDoubleAbsence)
{
    HandleEventInfoWhere("GowerMVPartial_dAbsences");
    if (type == 4) {
        std::vector<double> ranks(n);
        RankVectorAdjMV(n, x, ranks.data());
        std::copy(ranks.begin(), ranks.end(), x);
        // Any range passed in for an ordinal variable is replaced, because it would not describe
        // the ranks just written to x.
        range = float(VectorRange(n, x));
    } else if (type == 3 && range == 0.0) {
        range = float(VectorRange(n, x));
    }
    // A negative weight stands for 1. A weight of 0 is kept and later turns every pair into a
    // missing value.
    if (weight < 0.0) weight = 1.0;

    // With n of 0 the loops do not run and this missing value is returned. Otherwise the last pair
    // visited is the final element with itself.
    double last = missingValue;
    for (int i = 0; i < n; i++) {
        for (int j = i; j < n; j++) {
            const double a = x[i], b = x[j];
            const bool eitherMissing = isMissing(a) || isMissing(b);
            bool comparable = false;
            double v = 0.0;
            switch (type) {
            case 1:
                // An option other than 0 or 1 makes every binary pair not comparable, mismatches
                // included.
                if (eitherMissing || (countDoubleAbsence != 0 && countDoubleAbsence != 1)) break;
                if (a != b) {
                    comparable = true;
                    v = 0.0;
                } else if (a != 0.0 || countDoubleAbsence == 1) {
                    comparable = true;
                    v = weight;
                }
                break;
            case 2:
                if (eitherMissing) break;
                comparable = true;
                v = a == b ? weight : 0.0;
                break;
            case 3:
            case 4:
                if (eitherMissing) break;
                comparable = true;
                v = range > 0.0 ? weight * (1.0 - std::fabs(a - b) / range) : weight;
                break;
            default:
                break;
            }
            // The result is weight times similarity, not an average: weight 2, range 10 and values
            // 3 and 8 give 2 * (1 - 0.5) = 1. A mismatch stores 0, which stays distinct from a
            // pair that could not be compared.
            last = (comparable && weight > 0.0) ? double(float(v)) : missingValue;
            S[i][j] = S[j][i] = last;
        }
    }
    return last;
}

void LegendreChodorowski(int n, int p, double** X, double** S, const double* weight, double k)
{
    HandleEventInfoWhere("LegendreChodorowski");
    for (int i = 0; i < n; i++) {
        S[i][i] = 1.0;
        for (int j = i + 1; j < n; j++) {
            double num = 0.0, den = 0.0;
            for (int m = 0; m < p; m++) {
                const double w = weight ? weight[m] : 1.0;
                // A variable without a positive weight takes no part in the comparison.
                if (!(w > 0.0)) continue;
                const double a = X[i][m], b = X[j][m];
                if (isMissing(a) || isMissing(b) || !(a + b > 0.0)) continue;  // double zero out
                // The weight is counted before the closeness test, so a difference above k, or a
                // presence against a zero, lowers the similarity instead of being left out.
                den += w;
                const double d = std::fabs(a - b);
                // The score falls from 1 at d = 0 as the difference grows. With k = 2, values 3
                // and 4 give 2 * (3 - 1) / (4 + 2 + 2) = 0.5. The product test denies a score to 0
                // against 1 although their difference is within k.
                if (d <= k && a * b > 0.0)
                    num += w * 2.0 * (k + 1.0 - d) / (2.0 * k + 2.0 + d * k);
            }
            // A pair with nothing to compare gets 0, whatever S held before.
            S[i][j] = den > 0.0 ? double(float(num / den)) : 0.0;
            S[j][i] = S[i][j];
        }
    }
}

void Cleanup(int n, double** S)
{
    // The upper triangle keeps its contents.
    for (int i = 0; i < n; i++) {
        S[i][i] = 1.0;
        for (int j = 0; j < i; j++) S[i][j] = 0.0;
    }
}

void JointFreq(int p, const double* x, const double* y, int* a, int* b, int* c, int* d)
{
    int na = 0, nb = 0, nc = 0, nd = 0;
    for (int k = 0; k < p; k++) {
        const double u = x[k], v = y[k];
        // One unusable value drops the position for both rows, so the four counts can sum to less
        // than p. For x = 1 0 1 0 and y = 1 1 0 -999 the result is a = b = c = 1 and d = 0.
        if ((u != 0.0 && u != 1.0) || (v != 0.0 && v != 1.0)) continue;
        if (u == 1.0)
            (v == 1.0 ? na : nb)++;
        else
            (v == 1.0 ? nc : nd)++;
    }
    *a = na;
    *b = nb;
    *c = nc;
    *d = nd;
}

void Jaccard(int n, int p, double** X, double** D)
{
    BinaryCoefficient(n, p, X, D, [](const Counts& q) {
        const double den = q.a + q.b + q.c;
        return den > 0.0 ? q.a / den : 0.0;
    });
}

void JaccardDissimilarity(int n, int p, double** X, double** D)
{
    BinaryCoefficient(n, p, X, D, [](const Counts& q) {
        const double den = q.a + q.b + q.c;
        // Two rows without any presence get 1 here and 0 in Jaccard, so the two functions remain
        // complements.
        return den > 0.0 ? (q.b + q.c) / den : 1.0;
    });
}

void JaccardTurnover(int n, int p, double** X, double** D)
{
    BinaryCoefficient(n, p, X, D, [](const Counts& q) {
        // The smaller of b and c is the part that is replaced between the rows; the surplus goes
        // to nestedness. With a = 2, b = 1, c = 3 the turnover is 2 / 4 = 0.5.
        const double m = std::min(q.b, q.c);
        const double den = q.a + 2.0 * m;
        return den > 0.0 ? 2.0 * m / den : missingValue;
    });
}

void JaccardNestedness(int n, int p, double** X, double** D)
{
    BinaryCoefficient(n, p, X, D, [](const Counts& q) {
        const double lo = std::min(q.b, q.c), hi = std::max(q.b, q.c);
        const double den1 = q.a + q.b + q.c, den2 = q.a + 2.0 * lo;
        // The second denominator is 0 exactly when the turnover is undefined, so both components
        // are missing for the same pairs.
        if (!(den1 > 0.0) || !(den2 > 0.0)) return missingValue;
        // For a = 2, b = 1, c = 3 this gives (2 / 6) * (2 / 4) = 0.167, which with the turnover of
        // 0.5 adds up to the dissimilarity 4 / 6.
        return ((hi - lo) / den1) * (q.a / den2);
    });
}

void Sorensen(int n, int p, double** X, double** D)
{
    BinaryCoefficient(n, p, X, D, [](const Counts& q) {
        const double den = 2.0 * q.a + q.b + q.c;
        return den > 0.0 ? 2.0 * q.a / den : 0.0;
    });
}

void SorensenDissimilarity(int n, int p, double** X, double** D)
{
    BinaryCoefficient(n, p, X, D, [](const Counts& q) {
        const double den = 2.0 * q.a + q.b + q.c;
        return den > 0.0 ? (q.b + q.c) / den : 1.0;
    });
}

void SorensenTurnover(int n, int p, double** X, double** D)
{
    BinaryCoefficient(n, p, X, D, [](const Counts& q) {
        const double m = std::min(q.b, q.c);
        // The shared count enters once here, not twice as in the full Sorensen denominator: a = 2,
        // b = 1, c = 3 gives 1 / 3.
        const double den = q.a + m;
        return den > 0.0 ? m / den : missingValue;
    });
}

void SorensenNestedness(int n, int p, double** X, double** D)
{
    BinaryCoefficient(n, p, X, D, [](const Counts& q) {
        const double lo = std::min(q.b, q.c), hi = std::max(q.b, q.c);
        const double den1 = 2.0 * q.a + q.b + q.c, den2 = q.a + lo;
        if (!(den1 > 0.0) || !(den2 > 0.0)) return missingValue;
        // Completes the turnover to the Sorensen dissimilarity: for a = 2, b = 1, c = 3, (2 / 8) *
        // (2 / 3) = 0.167, and 0.333 + 0.167 = 0.5.
        return ((hi - lo) / den1) * (q.a / den2);
    });
}

void SokalMichener(int n, int p, double** X, double** D)
{
    BinaryCoefficient(n, p, X, D, [](const Counts& q) {
        const double den = q.a + q.b + q.c + q.d;
        return den > 0.0 ? q.a / den : 0.0;
    });
}

void Ochiai(int n, int p, double** X, double** D)
{
    BinaryCoefficient(n, p, X, D, [](const Counts& q) {
        // The root is 0 as soon as either row has no presence among the counted positions, and the
        // pair then gets 0.
        const double den = std::sqrt((q.a + q.b) * (q.a + q.c));
        return den > 0.0 ? q.a / den : 0.0;
    });
}

void MeanSquareContingency(int n, int p, double** X, double** D)
{
    BinaryCoefficient(n, p, X, D, [](const Counts& q) {
        // The product of the four marginal sums is 0 when either row is constant over the counted
        // positions; no association can be measured then. Squaring diff below drops the sign, so
        // perfect agreement and perfect opposition both give 1.
        const double den = (q.a + q.b) * (q.c + q.d) * (q.a + q.c) * (q.b + q.d);
        const double diff = q.a * q.d - q.b * q.c;
        return den > 0.0 ? diff * diff / den : 0.0;
    });
}

void SimpleMatching(int n, int p, double** X, double** D)
{
    for (int i = 0; i < n; i++) {
        for (int j = i; j < n; j++) {
            int used = 0, equal = 0;
            for (int k = 0; k < p; k++) {
                // Works on the raw values instead of JointFreq, so shared zeros and equal values
                // other than 0 and 1 count as matches.
                if (isMissing(X[i][k]) || isMissing(X[j][k])) continue;
                used++;
                if (X[i][k] == X[j][k]) equal++;
            }
            D[i][j] = used > 0 ? double(equal) / used : 0.0;
        }
    }
}

double BetaSOR(int n, int p, double** X, const int* groups, double* out)
{
    // Sorensen multiple-site dissimilarity of the rows whose label is `label` (all rows when
    // groups is NULL).
    auto groupValue = [&](int label) {
        auto member = [&](int r) { return !groups || groups[r] == label; };
        double sumMin = 0.0, sumMax = 0.0, sumS = 0.0;
        for (int r = 0; r < n; r++) {
            if (!member(r)) continue;
            // Adds the values themselves, so sumS is the total number of presences when X holds 0
            // and 1.
            for (int k = 0; k < p; k++)
                if (!isMissing(X[r][k])) sumS += X[r][k];
            for (int s = r + 1; s < n; s++) {
                if (!member(s)) continue;
                const Counts q = PairCounts(p, X[r], X[s]);
                sumMin += std::min(q.b, q.c);
                sumMax += std::max(q.b, q.c);
            }
        }
        double sT = 0.0;
        for (int k = 0; k < p; k++) {
            for (int r = 0; r < n; r++) {
                if (member(r) && X[r][k] > 0.0) {
                    // The break counts a column once, however many member rows have it, so sT is
                    // the number of columns present somewhere in the group.
                    sT += 1.0;
                    break;
                }
            }
        }
        // For rows 1 1 0 and 0 1 1, sumS = 4, sT = 3 and both pair sums are 1, giving 2 / (2 * 1 +
        // 2) = 0.5, the same as the pairwise Sorensen dissimilarity.
        return (sumMin + sumMax) / (2.0 * (sumS - sT) + sumMin + sumMax);
    };

    // The label 0 has no effect here, because member accepts every row when groups is null.
    if (!groups) return groupValue(0);
    int nGroups = 0;
    // There can be no more distinct labels than rows, so n entries suffice.
    std::vector<int> labels(std::max(n, 1));
    CountGroupsNew(n, groups, &nGroups, labels.data());
    for (int g = 0; g < nGroups; g++) out[g] = groupValue(labels[g]);
    return 0.0;
}
