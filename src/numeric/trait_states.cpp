#include "numeric/trait_states.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "numeric/missing_value.h"

namespace {

// Markers of an empty slot in the state counters; a value equal to one is never counted.
constexpr double emptySlot = 99999999;
constexpr float emptySlotFloat = 1e8f;

// The distinct values of each trait over the OTUs: each value is compared with the
// values stored so far, in order; a new one takes the next slot and is counted. A value
// equal to the empty-slot marker is never counted, nor -999 when skipMissing is set.
template <class T>
void CountDistinctValues(int nTraits, int nOTUs, int* states, T** B, T marker, bool skipMissing)
{
    std::vector<T> seen;
    seen.reserve(nOTUs);
    for (int k = 0; k < nTraits; ++k) {
        seen.clear();
        for (int i = 0; i < nOTUs; ++i) {
            const T v = B[i][k];
            if ((skipMissing && v == static_cast<T>(missingValue)) || v == marker) continue;
            if (std::find(seen.begin(), seen.end(), v) == seen.end()) seen.push_back(v);
        }
        states[k] = static_cast<int>(seen.size());
    }
}

template <class T>
void RangesOf(int nTraits, int nOTUs, T** B, const int* types, T* range)
{
    for (int k = 0; k < nTraits; ++k) {
        if (types[k] != 3) continue;
        bool any = false;
        T lo = 0, hi = 0;
        for (int i = 0; i < nOTUs; ++i) {
            const T v = B[i][k];
            if (v == static_cast<T>(missingValue)) continue;
            if (!any || v < lo) lo = v;
            if (!any || v > hi) hi = v;
            any = true;
        }
        range[k] = any ? hi - lo : 0;
    }
}

// The distinct two-character codes of one trait in the text coding (characters 2 trait
// and 2 trait + 1 of each OTU's text), over the OTUs whose group is g (all OTUs when
// group is null). The codes are left in states (rows of 3 characters) and the number of
// OTUs with each in freq, when given. Returns the number of distinct codes.
int CountCodes(int trait, int n, char* const* codes, char** states, int* freq, const int* group,
               int g)
{
    std::vector<std::string> seen;
    for (int i = 0; i < n; ++i) {
        if (group && group[i] != g) continue;
        const std::string code(codes[i] + 2 * trait, 2);
        const auto at = std::find(seen.begin(), seen.end(), code);
        const size_t index = static_cast<size_t>(at - seen.begin());
        if (at == seen.end()) {
            seen.push_back(code);
            if (states) std::snprintf(states[index], 3, "%s", code.c_str());
        }
        if (freq) ++freq[index];
    }
    return static_cast<int>(seen.size());
}

}  // namespace

void CountStates(int nTraits, int nOTUs, int* states, double** B)
{
    CountDistinctValues(nTraits, nOTUs, states, B, emptySlot, true);
}

void CountStates(int nTraits, int nOTUs, int* states, float** B)
{
    CountDistinctValues(nTraits, nOTUs, states, B, emptySlotFloat, false);
}

void CountStates_OLD(int nTraits, int nOTUs, int* states, char** codes)
{
    for (int k = 0; k < nTraits; ++k)
        states[k] = CountCodes(k, nOTUs, codes, nullptr, nullptr, nullptr, 0);
}

void CountStatesChar(int trait, int n, int* count, char** codes, char** states)
{
    *count = CountCodes(trait, n, codes, states, nullptr, nullptr, 0);
}

void CountStatesFreqChar(int trait, int n, int* count, char** codes, char** states, int* freq)
{
    std::fill(freq, freq + n, 0);
    *count = CountCodes(trait, n, codes, states, freq, nullptr, 0);
}

void CountStatesFreqGroup(int trait, int n, int* count, char** codes, char** states, int* freq,
                          int nFreq, const int* group, int g)
{
    std::fill(freq, freq + nFreq, 0);
    *count = CountCodes(trait, n, codes, states, freq, group, g);
}

void RangeStates(int nTraits, int nOTUs, double** B, const int* types, double* range)
{
    RangesOf(nTraits, nOTUs, B, types, range);
}

void RangeStates(int nTraits, int nOTUs, float** B, const int* types, float* range)
{
    RangesOf(nTraits, nOTUs, B, types, range);
}
