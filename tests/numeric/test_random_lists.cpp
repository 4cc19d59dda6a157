#include "numeric/random_lists.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <numeric>
#include <set>
#include <string>
#include <vector>

#include "numeric/console.h"
#include "numeric/printed_text.h"

namespace {

using List = std::vector<int>;

// An independent MT19937 generator with the same seed: the reference draws.
class Reference {
public:
    explicit Reference(unsigned long seed) : g_(gsl_rng_alloc(gsl_rng_mt19937)) { gsl_rng_set(g_, seed); }
    ~Reference() { gsl_rng_free(g_); }
    Reference(const Reference&) = delete;
    Reference& operator=(const Reference&) = delete;
    int draw(int m) { return static_cast<int>(gsl_rng_uniform_int(g_, static_cast<unsigned long>(m))); }
    // Forward Fisher-Yates written out: i = 0 .. n-2 exchanges i and i + uniform_int(n - i).
    List shuffle(List v)
    {
        for (int i = 0; i + 1 < static_cast<int>(v.size()); i++) std::swap(v[i], v[i + draw(static_cast<int>(v.size()) - i)]);
        return v;
    }
    List permutation(int n)
    {
        List v(n);
        std::iota(v.begin(), v.end(), 1);
        return shuffle(v);
    }

private:
    gsl_rng* g_;
};

List iota1(int n)
{
    List v(n);
    std::iota(v.begin(), v.end(), 1);
    return v;
}

bool isPermutation(List v)
{
    std::sort(v.begin(), v.end());
    return v == iota1(static_cast<int>(v.size()));
}

// The next draw of r, to see whether a routine drew anything.
int nextDraw(int m = 1000000)
{
    return static_cast<int>(gsl_rng_uniform_int(r, m));
}

// Captures what a routine prints on the console stream `out`.
template <class F>
std::string capturedOut(F f)
{
    return Printed([&](FILE* file) {
        FILE* saved = out;
        out = file;
        f();
        out = saved;
    });
}

}  // namespace

// Exits 0 when a list drawn before any initialization equals one drawn after seeding with 0.
void drawBeforeAndAfterInitialization()
{
    int before[5], after[5];
    RndList(5, before);
    InitRndNumberGenerator(0);
    RndList(5, after);
    Reference gslDefault(4357);  // GSL maps the seed 0 to 4357
    const List b(before, before + 5), a(after, after + 5);
    std::exit(b == a && a == gslDefault.permutation(5) ? 0 : 1);
}

TEST(RandomListsDeathTest, GeneratorExistsBeforeTheFirstInitialization)
{
    // Run in a fresh process so that no earlier test has drawn from r.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(drawBeforeAndAfterInitialization(), testing::ExitedWithCode(0), "");
}

TEST(RandomLists, DrawsFollowGslUniformIntInOrder)
{
    // One script of calls against the same draws made by hand from a second generator.
    InitRndNumberGenerator(20240611);
    Reference ref(20240611);

    List list(12);
    RndList(12, list.data());
    EXPECT_EQ(list, ref.permutation(12));

    List contents = {10, 20, 30, 40, 50, 60};
    RndListSpecified(6, contents.data());
    EXPECT_EQ(contents, ref.shuffle({10, 20, 30, 40, 50, 60}));

    List boot(9);
    RndListBootstrap(9, boot.data());
    for (int i = 0; i < 9; i++) EXPECT_EQ(boot[i], 1 + ref.draw(9)) << i;

    List bootN(4);
    RndListBootstrapN(30, 4, bootN.data());
    for (int i = 0; i < 4; i++) EXPECT_EQ(bootN[i], 1 + ref.draw(30)) << i;

    List partial = {5, 6, 7, 8};
    RndListPartial(4, partial.data());
    List want = {5, 6, 7, 8};
    for (int i = 0; i < 4; i++) std::swap(want[i], want[ref.draw(4)]);
    EXPECT_EQ(partial, want);

    EXPECT_EQ(RndIntegers(-3, 3), -3 + ref.draw(7));

    // Selected positions 1, 3, 4 (0-based): RndList(3) decides which position number goes where.
    List sel = iota1(6);
    const bool mask[6] = {false, true, false, true, true, false};
    RndListSelect(6, sel.data(), mask);
    const List p = ref.permutation(3);
    const int positions[3] = {2, 4, 5};  // 1-based
    List wantSel = iota1(6);
    for (int j = 0; j < 3; j++) wantSel[positions[j] - 1] = positions[p[j] - 1];
    EXPECT_EQ(sel, wantSel);

    EXPECT_EQ(nextDraw(), ref.draw(1000000));  // nothing more was drawn than the script says
}

TEST(RandomLists, SameSeedGivesTheSameListsCallForCall)
{
    const auto run = [](unsigned long seed) {
        InitRndNumberGenerator(seed);
        std::vector<List> lists;
        const int groups[8] = {1, 1, 2, 2, 3, 3, 4, 4};
        const bool mask[8] = {true, false, true, true, false, true, true, true};
        for (int rep = 0; rep < 3; rep++) {
            List a(8), b(8), c(8), d = iota1(8);
            RndList(8, a.data());
            RndListBootstrap(8, b.data());
            RndListNestedNew(8, groups, c.data());
            RndListSelect(8, d.data(), mask);
            lists.insert(lists.end(), {a, b, c, d});
        }
        return lists;
    };
    const auto first = run(7);
    EXPECT_EQ(run(7), first);
    EXPECT_NE(run(8), first);
}

TEST(RandomLists, PermutationListsArePermutations)
{
    InitRndNumberGenerator(3);
    for (int n : {2, 3, 17, 200}) {
        List list(n);
        RndList(n, list.data());
        EXPECT_TRUE(isPermutation(list)) << n;
    }
    // n = 1 draws nothing and gives (1); n = 0 writes nothing.
    Reference ref(3);
    for (int n : {2, 3, 17, 200}) ref.permutation(n);
    int one = 0;
    RndList(1, &one);
    EXPECT_EQ(one, 1);
    RndList(0, nullptr);
    EXPECT_EQ(nextDraw(), ref.draw(1000000));
}

TEST(RandomLists, AllPermutationsOfThreeAreEquallyLikely)
{
    // A Fisher-Yates with a wrong range (e.g. always exchanging with a later entry) makes some
    // orders impossible or twice as likely.
    InitRndNumberGenerator(99);
    std::map<List, int> counts;
    const int draws = 60000;
    for (int i = 0; i < draws; i++) {
        List list(3);
        RndList(3, list.data());
        counts[list]++;
    }
    ASSERT_EQ(counts.size(), 6u);
    double chi2 = 0;
    for (const auto& [perm, count] : counts) chi2 += (count - draws / 6.0) * (count - draws / 6.0) / (draws / 6.0);
    EXPECT_LT(chi2, 20.5);  // chi-square, 5 df: P(> 20.5) < 0.001
}

TEST(RandomLists, BootstrapDrawsWithReplacementWithinRange)
{
    InitRndNumberGenerator(11);
    std::set<int> seen;
    bool repeated = false;
    for (int rep = 0; rep < 50; rep++) {
        List list(20);
        RndListBootstrap(20, list.data());
        for (int v : list) {
            ASSERT_GE(v, 1);
            ASSERT_LE(v, 20);
            seen.insert(v);
        }
        if (std::set<int>(list.begin(), list.end()).size() < list.size()) repeated = true;
    }
    EXPECT_TRUE(repeated);
    EXPECT_EQ(seen.size(), 20u);  // both ends of the range are reached
}

TEST(RandomLists, SelectPermutesSelectedPositionNumbersOnly)
{
    // On a list still 1 .. n: (0, 1, 0, 1) gives (1, 2, 3, 4) or (1, 4, 3, 2), and both occur.
    std::set<List> outcomes;
    for (unsigned long seed = 1; seed <= 20; seed++) {
        InitRndNumberGenerator(seed);
        List list = {1, 2, 3, 4};
        const bool mask[4] = {false, true, false, true};
        RndListSelect(4, list.data(), mask);
        outcomes.insert(list);
    }
    EXPECT_EQ(outcomes, (std::set<List>{{1, 2, 3, 4}, {1, 4, 3, 2}}));

    // The int form takes only entries equal to 1; selected entries receive position numbers,
    // not the old contents; other entries keep theirs.
    InitRndNumberGenerator(5);
    List list = {9, 9, 9, 9, 9};
    const int select[5] = {1, 2, 1, 0, 1};
    RndListSelect(5, list.data(), select);
    EXPECT_EQ(list[1], 9);
    EXPECT_EQ(list[3], 9);
    EXPECT_EQ(std::set<int>({list[0], list[2], list[4]}), (std::set<int>{1, 3, 5}));
}

TEST(RandomLists, NestedGroupsAndBlocks)
{
    struct Case {
        List groups;
        int mode;
        std::set<List> possible;  // every outcome allowed, all of which must occur
    };
    const std::vector<Case> cases = {
        // Unequal sizes: no block step; mode 2 leaves the list at 1 .. n.
        {{1, 1, 2, 2, 2}, 2, {{1, 2, 3, 4, 5}}},
        {{1, 1, 2, 2}, 2, {{1, 2, 3, 4}, {3, 4, 1, 2}}},
        // Labels need not be 1 .. G: group 3 = positions 2, 4, group 7 = positions 1, 3.
        {{7, 3, 7, 3}, 2, {{1, 2, 3, 4}, {2, 1, 4, 3}}},
        {{7, 3, 7, 3}, 1, {{1, 2, 3, 4}, {3, 2, 1, 4}, {1, 4, 3, 2}, {3, 4, 1, 2}}},
        {{1, 2, 1, 2}, 3,
         {{1, 2, 3, 4}, {3, 2, 1, 4}, {1, 4, 3, 2}, {3, 4, 1, 2},
          {2, 1, 4, 3}, {2, 3, 4, 1}, {4, 1, 2, 3}, {4, 3, 2, 1}}},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << tc.mode << ", groups " << testing::PrintToString(tc.groups));
        std::set<List> seen;
        for (unsigned long seed = 1; seed <= 80; seed++) {
            InitRndNumberGenerator(seed);
            List list(tc.groups.size(), -1);
            RndListNestedNew(static_cast<int>(tc.groups.size()), tc.groups.data(), tc.mode, list.data());
            seen.insert(list);
        }
        EXPECT_EQ(seen, tc.possible);
    }

    // Mode 3 with unequal groups permutes within the two groups only: group 1 draws first.
    InitRndNumberGenerator(42);
    Reference ref(42);
    const int groups[5] = {2, 1, 2, 1, 2};
    List list(5);
    RndListNestedNew(5, groups, 3, list.data());
    const List g1 = ref.permutation(2), g2 = ref.permutation(3);
    const List pos1 = {2, 4}, pos2 = {1, 3, 5};
    List want(5);
    for (int j = 0; j < 2; j++) want[pos1[j] - 1] = pos1[g1[j] - 1];
    for (int j = 0; j < 3; j++) want[pos2[j] - 1] = pos2[g2[j] - 1];
    EXPECT_EQ(list, want);
    EXPECT_EQ(nextDraw(), ref.draw(1000000));  // no block draw for unequal groups
}

TEST(RandomLists, BlocksTakeTheEntriesOfTheGroupTheirPermutationNames)
{
    // Three groups of two, labels not 1 .. G: label 2 = positions 1, 5; label 4 = 0, 3;
    // label 9 = 2, 4. Mode 3: within each group in ascending label order, then one RndList(3)
    // over the groups; group g receives, member by member, what group pi(g) held.
    const int groups[6] = {4, 2, 9, 4, 9, 2};
    const std::vector<List> members = {{1, 5}, {0, 3}, {2, 4}};  // 0-based, by ascending label
    for (unsigned long seed : {3ul, 10ul, 2024ul}) {
        SCOPED_TRACE(seed);
        InitRndNumberGenerator(seed);
        Reference ref(seed);
        List list(6);
        RndListNestedNew(6, groups, 3, list.data());
        List want = iota1(6);
        for (const List& m : members) {
            const List p = ref.permutation(2);
            for (int j = 0; j < 2; j++) want[m[j]] = m[p[j] - 1] + 1;
        }
        const List pi = ref.permutation(3);
        const List before = want;
        for (int g = 0; g < 3; g++)
            for (int j = 0; j < 2; j++) want[members[g][j]] = before[members[pi[g] - 1][j]];
        EXPECT_EQ(list, want);
        EXPECT_EQ(nextDraw(), ref.draw(1000000));
    }

    // Blocks within A: two A groups of six units, each holding three B pairs; for each A group
    // in turn one RndList(3) over its own B groups.
    const int A[12] = {1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2};
    const int B[12] = {1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6};
    for (unsigned long seed : {5ul, 77ul}) {
        SCOPED_TRACE(seed);
        InitRndNumberGenerator(seed);
        Reference ref(seed);
        List list(12);
        RndListNestedNew(12, true, A, true, B, true, list.data());
        List want = iota1(12);
        for (int a = 0; a < 2; a++) {
            const List pi = ref.permutation(3);
            for (int g = 0; g < 3; g++)
                for (int j = 0; j < 2; j++) want[6 * a + 2 * g + j] = 6 * a + 2 * (pi[g] - 1) + j + 1;
        }
        EXPECT_EQ(list, want);
        EXPECT_EQ(nextDraw(), ref.draw(1000000));
    }

    // Within A, then all B groups as blocks: one RndList(3) per A group (ascending labels),
    // then one RndList(3) over the B groups, which here cut across the A groups.
    const int A2[6] = {2, 2, 2, 1, 1, 1};
    const int B2[6] = {1, 2, 3, 1, 2, 3};
    const std::vector<List> aMembers = {{3, 4, 5}, {0, 1, 2}}, bMembers = {{0, 3}, {1, 4}, {2, 5}};
    for (unsigned long seed : {8ul, 31ul, 600ul}) {
        SCOPED_TRACE(seed);
        InitRndNumberGenerator(seed);
        Reference ref(seed);
        List list(6);
        RndListNestedNew(6, true, A2, true, B2, false, list.data());
        List want = iota1(6);
        for (const List& m : aMembers) {
            const List p = ref.permutation(3);
            for (int j = 0; j < 3; j++) want[m[j]] = m[p[j] - 1] + 1;
        }
        const List pi = ref.permutation(3);
        const List before = want;
        for (int g = 0; g < 3; g++)
            for (int j = 0; j < 2; j++) want[bMembers[g][j]] = before[bMembers[pi[g] - 1][j]];
        EXPECT_EQ(list, want);
        EXPECT_EQ(nextDraw(), ref.draw(1000000));
    }
}

TEST(RandomLists, DesignPermutationKeepsItsStrata)
{
    // Eight units: A groups of four, B pairs nested in them.
    const int A[8] = {1, 1, 1, 1, 2, 2, 2, 2};
    const int B[8] = {1, 1, 2, 2, 3, 3, 4, 4};
    const auto inA = [&](const List& l) {
        for (int i = 0; i < 8; i++)
            if (A[l[i] - 1] != A[i]) return false;
        return true;
    };
    // B pairs move whole, their two members in their order.
    const auto pairsIntact = [](const List& l) {
        for (int i = 0; i < 8; i += 2)
            if (l[i] % 2 != 1 || l[i + 1] != l[i] + 1) return false;
        return true;
    };
    std::set<List> blocksWithin, blocksAll, within;
    for (unsigned long seed = 1; seed <= 400; seed++) {
        InitRndNumberGenerator(seed);
        List l(8);
        RndListNestedNew(8, true, A, true, B, true, l.data());
        EXPECT_TRUE(isPermutation(l) && inA(l) && pairsIntact(l)) << testing::PrintToString(l);
        blocksWithin.insert(l);

        RndListNestedNew(8, false, nullptr, true, B, l.data());
        EXPECT_TRUE(isPermutation(l) && pairsIntact(l)) << testing::PrintToString(l);
        blocksAll.insert(l);

        RndListNestedNew(8, true, A, false, nullptr, false, l.data());
        EXPECT_TRUE(isPermutation(l) && inA(l)) << testing::PrintToString(l);
        within.insert(l);
    }
    EXPECT_EQ(blocksWithin.size(), 4u);  // each A group exchanges its two pairs or not
    EXPECT_EQ(blocksAll.size(), 24u);    // all 4! orders of the four pairs
    EXPECT_GT(within.size(), 200u);      // of 4! x 4! = 576

    // A B group spread over two A groups, or B groups of unequal size: the block step is skipped.
    const int Bspread[8] = {1, 1, 2, 2, 2, 2, 3, 3};
    const int Bspread2[8] = {1, 1, 2, 3, 2, 3, 4, 4};
    for (const int* b : {Bspread, Bspread2}) {
        InitRndNumberGenerator(1);
        List l(8);
        RndListNestedNew(8, true, A, true, b, true, l.data());
        EXPECT_EQ(l, iota1(8));
    }
}

TEST(RandomLists, SynchronizedWithinGroupPermutations)
{
    // Two A groups of three: the second group repeats the first group's permutation.
    const int A[6] = {1, 1, 1, 2, 2, 2};
    const int order[6] = {1, 2, 3, 4, 5, 6};
    std::set<List> seen;
    for (unsigned long seed = 1; seed <= 100; seed++) {
        InitRndNumberGenerator(seed);
        List l(6);
        RndListNestedSynchronized(6, true, A, false, nullptr, false, l.data(), true, order);
        for (int j = 0; j < 3; j++) EXPECT_EQ(l[3 + j], l[j] + 3) << testing::PrintToString(l);
        seen.insert(l);
    }
    EXPECT_EQ(seen.size(), 6u);

    // A groups of sizes 3 and 2: the stored permutation does not fit the second group, which
    // draws its own; every unit stays in its A group.
    const int A2[5] = {1, 1, 2, 2, 1};
    // An order over all units (entries above the group size) cannot be applied either.
    const int longOrder[5] = {4, 5, 1, 2, 3};
    for (const int* ord : {order, longOrder}) {
        std::set<List> outcomes;
        for (unsigned long seed = 1; seed <= 300; seed++) {
            InitRndNumberGenerator(seed);
            List l(5, 0);
            RndListNestedSynchronized(5, true, A2, false, nullptr, false, l.data(), true, ord);
            ASSERT_TRUE(isPermutation(l)) << testing::PrintToString(l);
            for (int i = 0; i < 5; i++) EXPECT_EQ(A2[l[i] - 1], A2[i]);
            outcomes.insert(l);
        }
        EXPECT_EQ(outcomes.size(), 12u);  // 3! x 2!
    }

    // RndListSelectSynchronized: a stored permutation replays the same exchange on another group.
    InitRndNumberGenerator(17);
    const char first[6] = {1, 1, 1, 0, 0, 0}, second[6] = {0, 0, 0, 1, 1, 1};
    int stored[3];
    List l = iota1(6);
    RndListSelectSynchronized(6, l.data(), first, order, stored, true);
    RndListSelectSynchronized(6, l.data(), second, order, stored, false);
    for (int j = 0; j < 3; j++) EXPECT_EQ(l[j], stored[j]);
    for (int j = 0; j < 3; j++) EXPECT_EQ(l[3 + j], stored[j] + 3);
}

TEST(RandomLists, NestedSelectMovesOnlySelectedUnits)
{
    const int A[8] = {1, 1, 1, 1, 2, 2, 2, 2};
    const int B[8] = {1, 1, 2, 2, 3, 3, 4, 4};
    const char sel[8] = {1, 1, 0, 1, 1, 0, 1, 1};
    for (unsigned long seed = 1; seed <= 30; seed++) {
        InitRndNumberGenerator(seed);
        List l(8);
        RndListNestedSelect(8, true, A, false, nullptr, false, l.data(), sel);
        ASSERT_TRUE(isPermutation(l));
        for (int i = 0; i < 8; i++) {
            if (!sel[i]) EXPECT_EQ(l[i], i + 1);
            else EXPECT_TRUE(sel[l[i] - 1] && A[l[i] - 1] == A[i]);
        }
    }
    // Selected members per B group: 2, 1, 1, 2: unbalanced, said on `out`, no block step.
    InitRndNumberGenerator(4);
    List l(8);
    const std::string said = capturedOut([&] { RndListNestedSelect(8, false, nullptr, true, B, false, l.data(), sel); });
    EXPECT_EQ(said, "Unbalanced design. Permutation among bundling blocks is not possible.\n");
    EXPECT_EQ(l, iota1(8));

    // B groups without selected units are ignored: the pairs 1 and 4 exchange or not.
    const char pairs[8] = {1, 1, 0, 0, 0, 0, 1, 1};
    std::set<List> outcomes;
    for (unsigned long seed = 1; seed <= 20; seed++) {
        InitRndNumberGenerator(seed);
        EXPECT_EQ(capturedOut([&] { RndListNestedSelect(8, false, nullptr, true, B, false, l.data(), pairs); }), "");
        outcomes.insert(l);
    }
    EXPECT_EQ(outcomes, (std::set<List>{iota1(8), {7, 8, 3, 4, 5, 6, 1, 2}}));
}

TEST(RandomLists, HierarchyOfLevels)
{
    // Level 0 splits five units into the groups 1 and 2; flag 1 permutes within them, and with
    // two levels that level is visited once.
    const int unitLevel0[5] = {1, 2, 1, 2, 1};
    const int* unitLabels[1] = {unitLevel0};
    const int groupsPerLevel[2] = {2, 1};
    const int flags[2] = {0, 1};
    InitRndNumberGenerator(8);
    Reference ref(8);
    List l = {50, 40, 30, 20, 10};  // not reset: every entry is reached here
    RndListNested(5, 2, flags, groupsPerLevel, nullptr, unitLabels, l.data());
    const List p1 = ref.permutation(3), p2 = ref.permutation(2);
    const List pos1 = {1, 3, 5}, pos2 = {2, 4};
    List want(5);
    for (int j = 0; j < 3; j++) want[pos1[j] - 1] = pos1[p1[j] - 1];
    for (int j = 0; j < 2; j++) want[pos2[j] - 1] = pos2[p2[j] - 1];
    EXPECT_EQ(l, want);

    // Flag 0 at level 0: one free permutation of all units per group of level 0.
    const int flagsFree[2] = {0, 0};
    RndListNested(5, 2, flagsFree, groupsPerLevel, nullptr, unitLabels, l.data());
    ref.permutation(5);
    EXPECT_EQ(l, ref.permutation(5));
}

TEST(RandomLists, MantelListMovesDistancesWithTheirObjects)
{
    // m = 3 with the object permutation (2, 1, 3) gives the pair list (1, 3, 2): find a seed
    // whose first RndList(3) is that permutation.
    unsigned long seed = 1;
    while (Reference(seed).permutation(3) != List{2, 1, 3}) seed++;
    InitRndNumberGenerator(seed);
    List three(3);
    RndListMantelRestricted(3, three.data(), 3);
    EXPECT_EQ(three, (List{1, 3, 2}));

    // m = 6: the upper triangle of the permuted distance matrix, read row by row, equals the
    // original upper triangle read through the list.
    const int m = 6, N = m * (m - 1) / 2;
    double D[m][m];
    std::vector<double> vec;
    for (int i = 0; i < m; i++)
        for (int k = 0; k < m; k++) D[i][k] = D[k][i] = (i == k) ? 0 : 10.0 * std::min(i, k) + std::max(i, k);
    for (int i = 0; i < m; i++)
        for (int k = i + 1; k < m; k++) vec.push_back(D[i][k]);
    InitRndNumberGenerator(77);
    Reference ref(77);
    List list(N);
    RndListMantelRestricted(N, list.data(), m);
    const List rho = ref.permutation(m);
    EXPECT_TRUE(isPermutation(list));
    int e = 0;
    for (int j = 0; j < m; j++)
        for (int k = j + 1; k < m; k++, e++) EXPECT_EQ(vec[list[e] - 1], D[rho[j] - 1][rho[k] - 1]) << j << "," << k;
}
