#include "numeric/random_lists.h"

#include <algorithm>
#include <cstdio>
#include <numeric>
#include <utility>
#include <vector>

#include "numeric/console.h"
#include "numeric/group_counting.h"
#include "numeric/work_arrays.h"

// Created at start-up with GSL's default seed, so that a draw before the first
// InitRndNumberGenerator has a generator to draw from.
gsl_rng* r = gsl_rng_alloc(gsl_rng_mt19937);

namespace {

// The generator this thread's draws come from while a DrawFrom guard stands; null: r.
thread_local gsl_rng* threadGenerator = nullptr;

// A uniform integer from 0 to m - 1. An empty range (m < 1) yields 0 without a draw, as GSL
// does when its error handler is off.
inline int uniformInt(long long m)
{
    gsl_rng* g = CurrentGenerator();
    if (m < 1) return 0;
    return static_cast<int>(gsl_rng_uniform_int(g, static_cast<unsigned long>(m)));
}

// Forward Fisher-Yates over the current contents: for i = 0 .. n-2, exchange i and i + u,
// u drawn from 0 .. n-i-1.
void shuffleForward(int n, int* list)
{
    for (int i = 0; i < n - 1; i++) {
        const int u = uniformInt(n - i);
        std::swap(list[i], list[i + u]);
    }
}

void identity(int n, int* list)
{
    for (int i = 0; i < n; i++) list[i] = i + 1;
}

// A fresh random permutation of 1 .. k in p (the draws of RndList(k)).
void drawPermutation(int k, std::vector<int>& p)
{
    p.resize(k);
    identity(k, p.data());
    shuffleForward(k, p.data());
}

// The selected 0-based positions pos (ascending) receive the 1-based numbers of the
// positions in the order of the permutation p: list[pos[j]] = pos[p[j] - 1] + 1.
void writeSelected(int* list, const std::vector<int>& pos, const std::vector<int>& p)
{
    for (size_t j = 0; j < pos.size(); j++) list[pos[j]] = pos[p[j] - 1] + 1;
}

// Permutes the positions pos among themselves, as RndListSelect over a selection of them.
void permuteAmong(int* list, const std::vector<int>& pos, std::vector<int>& p)
{
    drawPermutation(static_cast<int>(pos.size()), p);
    writeSelected(list, pos, p);
}

// True when v[0 .. k-1] holds each of 1 .. k once.
bool isPermutationOf(const int* v, int k, std::vector<char>& seen)
{
    seen.assign(k, 0);
    for (int j = 0; j < k; j++) {
        if (v[j] < 1 || v[j] > k || seen[v[j] - 1]) return false;
        seen[v[j] - 1] = 1;
    }
    return true;
}

// Per-thread scratch for the select forms, which the permutation loops call in every
// iteration: no allocation once the buffers have grown.
struct Scratch {
    std::vector<int> positions;
    std::vector<int> permutation;
    std::vector<char> seen;
};

template <class Selected>
void selectPermute(int n, int* list, Selected selected)
{
    Scratch& s = perThread<Scratch>();
    s.positions.clear();
    for (int i = 0; i < n; i++)
        if (selected(i)) s.positions.push_back(i);
    permuteAmong(list, s.positions, s.permutation);
}

// The groups of a labelling in ascending label order, each with its member positions
// ascending; with a selection only the selected units take part. Refilled in place, so that
// the inner vectors keep their capacity from one permutation to the next.
struct Groups {
    std::vector<std::vector<int>> members;
    int nGroups = 0;
    int count() const { return nGroups; }
    bool allOfOneSize() const
    {
        for (int g = 1; g < nGroups; g++)
            if (members[g].size() != members[0].size()) return false;
        return true;
    }
};

// Work arrays of the nested forms, which the permutation loops call in every iteration;
// per thread, and grown once.
struct NestedScratch {
    Groups a, b;
    std::vector<int> distinct, select, groupOfA, aOfB, which, p, stored, held;
    std::vector<char> seen;
};

void groupsOf(int n, const int* labels, const char* selection, Groups& g, NestedScratch& s)
{
    s.distinct.resize(n);
    int nGroups = 0;
    if (selection) {
        s.select.resize(n);
        for (int i = 0; i < n; i++) s.select[i] = selection[i] != 0;
        CountGroupsSelect(n, labels, s.select.data(), &nGroups, s.distinct.data());
    } else {
        CountGroups(n, labels, &nGroups, s.distinct.data());
    }
    g.nGroups = nGroups;
    if (static_cast<int>(g.members.size()) < nGroups) g.members.resize(nGroups);
    for (int k = 0; k < nGroups; k++) g.members[k].clear();
    const auto first = s.distinct.begin(), last = first + nGroups;
    for (int i = 0; i < n; i++) {
        if (selection && !selection[i]) continue;
        g.members[std::lower_bound(first, last, labels[i]) - first].push_back(i);
    }
}

// Whole groups change places: group which[j] receives, member by member, the entries that
// group which[p[j] - 1] held before the exchange. All groups listed have one size.
void exchangeBlocks(int* list, const Groups& g, const std::vector<int>& which, const std::vector<int>& p,
                    std::vector<int>& held)
{
    if (which.empty()) return;
    const size_t size = g.members[which[0]].size();
    held.resize(which.size() * size);
    for (size_t j = 0; j < which.size(); j++)
        for (size_t m = 0; m < size; m++) held[j * size + m] = list[g.members[which[j]][m]];
    for (size_t j = 0; j < which.size(); j++) {
        const auto& target = g.members[which[j]];
        const int* source = held.data() + (p[j] - 1) * size;
        for (size_t m = 0; m < size; m++) list[target[m]] = source[m];
    }
}

// All groups move as blocks: one RndList(number of groups).
void permuteBlocks(int* list, const Groups& g, NestedScratch& s)
{
    s.which.resize(g.count());
    std::iota(s.which.begin(), s.which.end(), 0);
    drawPermutation(g.count(), s.p);
    exchangeBlocks(list, g, s.which, s.p, s.held);
}

void permuteWithinGroups(int* list, const Groups& g, std::vector<int>& p)
{
    for (int k = 0; k < g.count(); k++) permuteAmong(list, g.members[k], p);
}

// For each A group in turn, the B groups with members inside it exchange places as blocks.
// Skipped when some B group has members in more than one A group.
void permuteBlocksWithinGroups(int* list, const Groups& a, const Groups& b, NestedScratch& s)
{
    s.aOfB.assign(b.count(), -1);
    for (int gb = 0; gb < b.count(); gb++)
        for (int pos : b.members[gb]) {
            if (s.aOfB[gb] >= 0 && s.aOfB[gb] != s.groupOfA[pos]) return;
            s.aOfB[gb] = s.groupOfA[pos];
        }
    for (int ga = 0; ga < a.count(); ga++) {
        s.which.clear();
        for (int gb = 0; gb < b.count(); gb++)
            if (s.aOfB[gb] == ga) s.which.push_back(gb);
        drawPermutation(static_cast<int>(s.which.size()), s.p);
        exchangeBlocks(list, b, s.which, s.p, s.held);
    }
}

// The within-A step of the synchronized design: the first A group draws its permutation and
// stores it; a later group of exactly that size reuses it, any other group draws afresh.
void permuteWithinSynchronized(int* list, const Groups& a, const int* order, NestedScratch& s)
{
    std::vector<int>& p = s.p;
    int storedSize = -1;
    for (int ga = 0; ga < a.count(); ga++) {
        const auto& pos = a.members[ga];
        const int k = static_cast<int>(pos.size());
        const bool orderFits = isPermutationOf(order, k, s.seen);
        if (ga == 0) {
            drawPermutation(k, p);
            if (orderFits) {
                s.stored.assign(p.begin(), p.end());
                storedSize = k;
            }
        } else if (k == storedSize && orderFits) {
            p.assign(s.stored.begin(), s.stored.end());
        } else {
            drawPermutation(k, p);
        }
        // Walking the positions in the order the order vector gives makes the same
        // assignments as walking them ascending.
        writeSelected(list, pos, p);
    }
}

// The design permutation shared by the seven-argument forms. selection (or null) restricts
// it to the selected units; reportUnbalanced prints the message of the selected form.
void designPermutation(int n, bool withinA, const int* groupsA, bool blocksB, const int* groupsB, bool blocksWithinA,
                       int* list, bool synchronized, const int* order, const char* selection, bool reportUnbalanced)
{
    identity(n, list);
    NestedScratch& s = perThread<NestedScratch>();
    Groups& a = s.a;
    a.nGroups = 0;
    if (groupsA && (withinA || blocksWithinA)) {
        groupsOf(n, groupsA, selection, a, s);
        s.groupOfA.assign(n, -1);
        for (int ga = 0; ga < a.count(); ga++)
            for (int pos : a.members[ga]) s.groupOfA[pos] = ga;
    }
    if (withinA && !blocksWithinA && groupsA) {
        if (synchronized)
            permuteWithinSynchronized(list, a, order, s);
        else
            permuteWithinGroups(list, a, s.p);
    }
    if (!blocksB || !groupsB) return;
    Groups& b = s.b;
    groupsOf(n, groupsB, selection, b, s);
    if (b.count() == 0) return;
    if (!b.allOfOneSize()) {
        if (reportUnbalanced) fprintf(out, "Unbalanced design. Permutation among bundling blocks is not possible.\n");
        return;
    }
    if (!blocksWithinA)
        permuteBlocks(list, b, s);
    else if (groupsA)
        permuteBlocksWithinGroups(list, a, b, s);
}

}  // namespace

gsl_rng* CurrentGenerator()
{
    if (threadGenerator) return threadGenerator;
    if (!r) r = gsl_rng_alloc(gsl_rng_mt19937);
    return r;
}

DrawFrom::DrawFrom(gsl_rng* g) : previous_(threadGenerator) { threadGenerator = g; }

DrawFrom::~DrawFrom() { threadGenerator = previous_; }

void InitRndNumberGenerator(unsigned long seed)
{
    gsl_rng* fresh = gsl_rng_alloc(gsl_rng_mt19937);
    gsl_rng_set(fresh, seed);
    if (r) gsl_rng_free(r);
    r = fresh;
}

int RndIntegers(int a, int b)
{
    return a + uniformInt(static_cast<long long>(b) - a + 1);
}

void RndList(int n, int* list)
{
    identity(n, list);
    shuffleForward(n, list);
}

void RndListSpecified(int n, int* list)
{
    shuffleForward(n, list);
}

void RndListPartial(int n, int* list)
{
    for (int i = 0; i < n; i++) {
        const int u = uniformInt(n);
        std::swap(list[i], list[u]);
    }
}

void RndListSelect(int n, int* list, const bool* selection)
{
    selectPermute(n, list, [selection](int i) { return selection[i]; });
}

void RndListSelect(int n, int* list, const int* selection)
{
    selectPermute(n, list, [selection](int i) { return selection[i] == 1; });
}

void RndListSelectSynchronized(int n, int* list, const char* selection, const int* order, int* stored, bool draw)
{
    Scratch& s = perThread<Scratch>();
    s.positions.clear();
    for (int i = 0; i < n; i++)
        if (selection[i]) s.positions.push_back(i);
    const int k = static_cast<int>(s.positions.size());
    const bool orderFits = isPermutationOf(order, k, s.seen);
    if (!draw && orderFits && isPermutationOf(stored, k, s.seen)) {
        s.permutation.assign(stored, stored + k);
    } else {
        // A stored permutation that does not fit this group is not applied: draw afresh.
        drawPermutation(k, s.permutation);
        if (draw) std::copy(s.permutation.begin(), s.permutation.end(), stored);
    }
    // The order vector says in which order the positions are written; the assignments are
    // the same whatever that order.
    writeSelected(list, s.positions, s.permutation);
}

void RndListBootstrap(int n, int* list)
{
    RndListBootstrapN(n, n, list);
}

void RndListBootstrapN(int N, int n, int* list)
{
    for (int i = 0; i < n; i++) list[i] = 1 + uniformInt(N);
}

void RndListNestedNew(int n, const int* groups, int* list)
{
    RndListNestedNew(n, groups, 3, list);
}

void RndListNestedNew(int n, const int* groups, int mode, int* list)
{
    identity(n, list);
    NestedScratch& s = perThread<NestedScratch>();
    Groups& g = s.a;
    groupsOf(n, groups, nullptr, g, s);
    if (mode == 1 || mode == 3) permuteWithinGroups(list, g, s.p);
    if (g.count() == 0 || !g.allOfOneSize()) return;  // unequal sizes: no block step
    if (mode == 2 || mode == 3) permuteBlocks(list, g, s);
}

void RndListNestedNew(int n, bool withinA, const int* groupsA, bool blocksB, const int* groupsB, int* list)
{
    designPermutation(n, withinA, groupsA, blocksB, groupsB, false, list, false, nullptr, nullptr, false);
}

void RndListNestedNew(int n, bool withinA, const int* groupsA, bool blocksB, const int* groupsB, bool blocksWithinA,
                      int* list)
{
    designPermutation(n, withinA, groupsA, blocksB, groupsB, blocksWithinA, list, false, nullptr, nullptr, false);
}

void RndListNestedSynchronized(int n, bool withinA, const int* groupsA, bool blocksB, const int* groupsB,
                               bool blocksWithinA, int* list, bool synchronized, const int* order)
{
    designPermutation(n, withinA, groupsA, blocksB, groupsB, blocksWithinA, list, synchronized && order, order,
                      nullptr, false);
}

void RndListNestedSelect(int n, bool withinA, const int* groupsA, bool blocksB, const int* groupsB,
                         bool blocksWithinA, int* list, const char* selection)
{
    designPermutation(n, withinA, groupsA, blocksB, groupsB, blocksWithinA, list, false, nullptr, selection, true);
}

void RndListNested(int n, int levels, const int* flags, const int* groupsPerLevel, const int* const* labels,
                   const int* const* unitLabels, int* list)
{
    std::vector<int> pos, p;
    for (int b = levels - 1; b >= 1; b--)
        for (int i = b - 1; i >= 0; i--) {
            if (flags[i + 1] == 1) {
                for (int j = 0; j < groupsPerLevel[i]; j++) {
                    const int label = labels ? labels[i][j] : j + 1;
                    pos.clear();
                    for (int u = 0; u < n; u++)
                        if (unitLabels[i][u] == label) pos.push_back(u);
                    permuteAmong(list, pos, p);
                }
            } else if (flags[i + 1] == 0 && i == 0) {
                for (int j = 0; j < groupsPerLevel[0]; j++) RndList(n, list);
            }
        }
}

void RndListMantelRestricted(int N, int* list, int m)
{
    identity(N, list);
    if (m < 2) return;
    std::vector<int> rho;
    drawPermutation(m, rho);
    // Number of the pair (a, b), a < b, 0-based objects, counted row by row from 1.
    const auto pairNumber = [m](int a, int b) {
        if (a > b) std::swap(a, b);
        return a * m - a * (a + 1) / 2 + (b - a);
    };
    int entry = 0;
    for (int j = 0; j < m - 1; j++)
        for (int k = j + 1; k < m; k++, entry++)
            if (entry < N) list[entry] = pairNumber(rho[j] - 1, rho[k] - 1);
}
