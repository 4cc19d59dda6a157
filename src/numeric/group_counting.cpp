#include "numeric/group_counting.h"

#include "numeric/helpers.h"

#include <cstdlib>
#include <vector>

namespace {

// Scans the elements in order; each unmarked (selected) element opens a group and marks every
// later element with its label. The distinct labels are then sorted ascending.
void Count(int n, const int* labels, const int* select, int* nGroups, int* distinct)
{
    std::vector<char> marked(n > 0 ? n : 0, 0);
    auto counts = [&](int i) { return select == nullptr || select[i] == 1; };
    int g = 0;
    for (int i = 0; i < n; i++) {
        if (marked[i] || !counts(i)) continue;
        if (distinct != nullptr) distinct[g] = labels[i];
        g++;
        for (int j = i; j < n; j++)
            if (labels[j] == labels[i] && counts(j)) marked[j] = 1;
    }
    *nGroups = g;
    if (distinct != nullptr && g > 0) std::qsort(distinct, static_cast<size_t>(g), sizeof(int), compareInt);
}

} // namespace

void CountGroups(int n, const int* labels, int* nGroups, int* distinct)
{
    Count(n, labels, nullptr, nGroups, distinct);
}

void CountGroupsNew(int n, const int* labels, int* nGroups, int* distinct)
{
    Count(n, labels, nullptr, nGroups, distinct);
}

void CountGroupsSelect(int n, const int* labels, const int* select, int* nGroups, int* distinct)
{
    Count(n, labels, select, nGroups, distinct);
}
