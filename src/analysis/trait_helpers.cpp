/*
 * Computes trait similarities between OTUs in two stages, plus distance matrices, in-place
 * reordering and trait type checks. gower_similarityPartial must fill the GowerCache first, one
 * triangle of pair values per trait; gower_similarityAverage then combines the selected traits
 * from it, so a new subset needs no new pair comparisons. The cache is the only state these
 * functions share. The remaining functions work directly on the caller's arrays.
 */
#include "analysis/trait_helpers.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "measures/distances.h"
#include "measures/gower.h"
#include "numeric/arrays.h"
#include "numeric/missing_value.h"
#include "numeric/progress.h"
#include "numeric/standardization.h"
#include "numeric/work_arrays.h"
#include "session/globals.h"

int64_t GowerCache::Pair(int i, int j) const
{
    // Row i of the upper triangle starts after the n + (n - 1) + ... + (n - i + 1) entries
    // of the rows before it.
    const int64_t n = nOTUs_;
    // Requires i <= j. With 4 OTUs, pair (2, 3) gives 2 * 4 - 1 + 1 = 8, after the 4 + 3 entries
    // of rows 0 and 1 and the diagonal of row 2.
    return int64_t(i) * n - int64_t(i) * (i - 1) / 2 + (j - i);
}

double GowerCache::At(int i, int j, int k) const
{
    // Only pairs with i <= j are stored, so the indices are swapped to serve both halves of the
    // symmetric matrix.
    if (j < i) std::swap(i, j);
    return values_[size_t(k) * size_t(nPairs_) + size_t(Pair(i, j))];
}

void gower_similarityPartial(int nTraits, double** B, int nOTUs, GowerCache& cache,
                             const int* types, const double* ranges, const double* weights)
{
    cache.nTraits_ = nTraits;
    cache.nOTUs_ = nOTUs;
    cache.nPairs_ = int64_t(nOTUs) * (nOTUs + 1) / 2;
    // Discards whatever an earlier call left, so a cache can be refilled for other dimensions.
    cache.values_.assign(size_t(nTraits) * size_t(cache.nPairs_), float(missingValue));
    cache.weights_.assign(size_t(nTraits), 1.0);

    std::vector<double> column(size_t(std::max(nOTUs, 1)));
    ScopedMatrix scratch(std::max(nOTUs, 1), std::max(nOTUs, 1));
    for (int k = 0; k < nTraits; k++) {
        HandleEventInfoWhere("gower_similarityPartial");
        // The one-trait routine ranks ordinal values in the vector it is given: B stays.
        for (int i = 0; i < nOTUs; i++) column[i] = B[i][k];
        GowerMVPartial_dAbsences(nOTUs, types[k], column.data(), scratch, ranges[k], weights[k],
                                 countDoubleAbsence);
        cache.weights_[k] = weights[k] < 0.0 ? 1.0 : weights[k];
        float* dst = cache.values_.data() + size_t(k) * size_t(cache.nPairs_);
        // This loop order must match Pair(): row by row, diagonal included.
        for (int i = 0; i < nOTUs; i++)
            for (int j = i; j < nOTUs; j++) *dst++ = float(scratch[i][j]);
    }
}

void gower_similarityAverage(int nTraits, int nOTUs, const GowerCache& cache, double** S,
                             const int* select)
{
    HandleEventInfoWhere("gower_similarityAverage");
    // Per row of the upper triangle, the sums run over the traits one after the other,
    // each reading a contiguous stretch of its store.
    std::vector<double> sum(size_t(std::max(nOTUs, 1))), weights(sum.size());
    for (int i = 0; i < nOTUs; i++) {
        const int len = nOTUs - i;
        std::fill(sum.begin(), sum.begin() + len, 0.0);
        std::fill(weights.begin(), weights.begin() + len, 0.0);
        const size_t start = size_t(cache.Pair(i, i));
        for (int k = 0; k < nTraits; k++) {
            if (select[k] != 1) continue;
            const float* row = cache.values_.data() + size_t(k) * size_t(cache.nPairs_) + start;
            const double w = cache.weights_[k];
            for (int t = 0; t < len; t++) {
                const double v = row[t];
                // A missing pair adds to neither sum, so the average covers just the traits that
                // have a value. With weights of 1, the values 0.8, missing and 0.4 give 1.2 / 2 =
                // 0.6.
                if (isMissing(v)) continue;
                sum[t] += v;
                weights[t] += w;
            }
        }
        // Writes the diagonal and upper triangle only; the lower triangle of S stays as the caller
        // left it. A pair without a usable trait becomes missing.
        for (int t = 0; t < len; t++) S[i][i + t] = weights[t] > 0.0 ? sum[t] / weights[t] : missingValue;
    }
}

void NominalReseNonHier(int nRows, int nCols, double** X, double** D, int code)
{
    HandleEventInfoWhere("NominalReseNonHier");
    switch (code) {
    case 10: {
        ScopedMatrix scaled(std::max(nRows, 1), std::max(nCols, 1));
        NormalizeRowsMV(nRows, nCols, X, scaled);
        EucliDistMV(nRows, nCols, scaled, D);
        break;
    }
    case 6:
    case 7:
        EucliDistMV(nRows, nCols, X, D);
        break;
    case 8:
    case 9:
        AbsValFunctionMV(nRows, nCols, X, D);
        break;
    // Any other code leaves D untouched.
    default:
        break;
    }
}

namespace {

template <class T>
void ReorderOne(int n, const int* order, T* v)
{
    if (!v) return;
    // The copy is needed because v is overwritten while being read. order holds 1-based old
    // positions: {3, 1, 2} turns {a, b, c} into {c, a, b}.
    const std::vector<T> copy(v, v + n);
    for (int i = 0; i < n; i++) v[i] = copy[size_t(order[i] - 1)];
}

}  // namespace

void ReorderVectors(int n, const int* order, int* a, int* b, double* c, double* d)
{
    ReorderOne(n, order, a);
    ReorderOne(n, order, b);
    ReorderOne(n, order, c);
    ReorderOne(n, order, d);
}

void Reorder(int n, int nCodes, const int* order, int* a, char** codes, int* b, double* c,
             double* d)
{
    ReorderVectors(n, order, a, b, c, d);
    for (int s = 0; s < nCodes; s++) {
        // Each item owns two adjacent characters, so codes[s] must hold at least 2 * n; an order
        // entry of 3 takes characters 4 and 5. The explicit length makes the copy independent of a
        // terminator.
        const std::string copy(codes[s], size_t(2 * n));
        for (int i = 0; i < n; i++) {
            codes[s][2 * i] = copy[size_t(2 * (order[i] - 1))];
            codes[s][2 * i + 1] = copy[size_t(2 * (order[i] - 1) + 1)];
        }
    }
}

bool HasQualitTrait(int n, const int* types)
{
    return std::any_of(types, types + n, [](int t) { return t == 2; });
}

bool HasQualitTraitSelect(int n, const int* types, const int* select)
{
    // Type 2 counts only where select is 1; with no traits the result is false.
    for (int k = 0; k < n; k++)
        if (types[k] == 2 && select[k] == 1) return true;
    return false;
}

bool HasQuantTrait(int n, const int* types)
{
    return std::any_of(types, types + n, [](int t) { return t == 3; });
}
