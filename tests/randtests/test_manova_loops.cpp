// The randomization loops of the analysis of variance: probabilities against full
// enumeration, the same P at any thread count and in the serial twin, and the counting
// rules of the cells.
#include "randtests/manova.h"

#include "numeric/console.h"
#include "numeric/random_lists.h"
#include "numeric/thread_count.h"
#include "randtests/manova_design.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <numeric>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Between-group sum of squares of 1-D data from the group means: sum of n_g (m_g - m)^2,
// which equals the distance-based Qb on Euclidean distances.
double ClassicQb(const std::vector<double>& x, const std::vector<int>& labels)
{
    const int n = static_cast<int>(x.size());
    double m = 0;
    for (double v : x) m += v / n;
    std::map<int, double> sum;
    std::map<int, int> size;
    for (int u = 0; u < n; u++) {
        sum[labels[u]] += x[u];
        size[labels[u]]++;
    }
    double qb = 0;
    for (const auto& [g, k] : size) qb += k * (sum[g] / k - m) * (sum[g] / k - m);
    return qb;
}

std::vector<int> Cells(const std::vector<int>& a, const std::vector<int>& b)
{
    std::vector<int> c(a.size());
    for (size_t u = 0; u < a.size(); u++) c[u] = a[u] * 10 + b[u];
    return c;
}

// The statistics of the two-factor design with data x: A, B, interaction, all factors.
std::vector<double> TwoFactorStats(const std::vector<double>& x, const std::vector<int>& a, const std::vector<int>& b)
{
    const double qa = ClassicQb(x, a), qb = ClassicQb(x, b), cells = ClassicQb(x, Cells(a, b));
    return {qa, qb, cells - qa - qb, cells};
}

ManovaDesign::Coordinates Column(const std::vector<double>& x)
{
    ManovaDesign::Coordinates c;
    for (double v : x) c.push_back({v});
    return c;
}

// Sends the console stream to a temporary file while it stands.
struct QuietConsole {
    FILE* saved = out;
    QuietConsole() { out = std::tmpfile(); }
    ~QuietConsole()
    {
        std::fclose(out);
        out = saved;
    }
    QuietConsole(const QuietConsole&) = delete;
    QuietConsole& operator=(const QuietConsole&) = delete;
};

struct Snapshot {
    std::vector<double> p;
    double pOther;
    std::vector<double> contrastP;
    unsigned long nextDraw;
    bool operator==(const Snapshot& o) const
    {
        return p == o.p && pOther == o.pOther && contrastP == o.contrastP && nextDraw == o.nextDraw;
    }
};

Snapshot Take(RandomizationTestManova& t, const manovaInput& in)
{
    Snapshot s;
    const manovaResults res = t.GetManovaResults();
    for (int i = 0; i <= in.nFactors; i++)
        for (int j = i; j <= in.nFactors; j++) s.p.push_back(res.probabilities[i][j]);
    s.pOther = res.pOther;
    if (in.optContrasts)
        for (int f = 0; f < in.nFactors; f++)
            for (int c = 0; c < in.nContrasts[f]; c++) s.contrastP.push_back(res.contrastResults[f][c][1]);
    // Where the program-wide generator stands after the run.
    s.nextDraw = gsl_rng_get(r);
    return s;
}

}  // namespace

TEST(ManovaLoops, ProbabilitiesMatchFullEnumeration)
{
    // Two factors crossed with two units per cell; every one of the 8! orders of the data is
    // a data set. The observed A effect is the largest possible, reached by 2 of the 70
    // splits into halves (the observed one relabelled included): the ties must count.
    const std::vector<double> x = {0, 1, 2, 3, 10, 11, 12, 14};
    const std::vector<int> a = {1, 1, 1, 1, 2, 2, 2, 2}, b = {1, 2, 1, 2, 1, 2, 2, 1};
    const std::vector<double> observed = TwoFactorStats(x, a, b);
    std::vector<int> order(8);
    std::iota(order.begin(), order.end(), 0);
    std::vector<double> hits(4, 0.0), permuted(8);
    double total = 0;
    do {
        for (int j = 0; j < 8; j++) permuted[j] = x[order[j]];
        const std::vector<double> s = TwoFactorStats(permuted, a, b);
        for (int k = 0; k < 4; k++)
            if (s[k] >= observed[k] - 1e-9 * std::fabs(observed[k])) hits[k] += 1;
        total += 1;
    } while (std::next_permutation(order.begin(), order.end()));
    // R: x <- c(0, 1, 2, 3, 10, 11, 12, 14); A <- factor(c(1,1,1,1,2,2,2,2));
    //    B <- factor(c(1,2,1,2,1,2,2,1)); h <- permute::how(complete = TRUE, maxperm = 50000)
    //    adonis2(dist(x) ~ A, permutations = h): SS 210.12, P 0.02857 (every order of the 8)
    //    adonis2(dist(x) ~ B, permutations = h): SS 0.125, P 1
    EXPECT_NEAR(observed[0], 210.125, 1e-9);
    EXPECT_NEAR(observed[1], 0.125, 1e-12);
    EXPECT_NEAR(hits[0] / total, 2.0 / 70, 1e-12);
    EXPECT_EQ(hits[1], total);

    ManovaDesign design(Column(x), {a, b});
    design.in.nPermutations = 40000;
    Threads four(4);
    RandomizationTestManova t(&design.in);
    const manovaResults res = t.GetManovaResults();
    const double got[4] = {res.probabilities[0][0], res.probabilities[1][1], res.probabilities[0][1],
                           res.probabilities[2][2]};
    for (int k = 0; k < 4; k++) {
        const double exact = hits[k] / total;
        // Four standard errors of a proportion from 40000 permutations.
        EXPECT_NEAR(got[k], exact, 4 * std::sqrt(exact * (1 - exact) / 40000) + 1e-4) << "cell " << k;
    }
    EXPECT_EQ(res.pOther, 1);  // two factors have no three-factor interaction
}

TEST(ManovaLoops, SameProbabilitiesAtAnyThreadCountAndInTheSerialTwin)
{
    struct Case {
        const char* name;
        bool nesting, bundles, bundlesWithinNesting, synchronized, balance, always, contrasts, optF;
        int factors;
    };
    const Case cases[] = {
        {"free, balanced, contrasts", false, false, false, false, true, false, true, false, 2},
        {"nesting, contrasts, balance always", true, false, false, false, true, true, true, false, 2},
        {"bundles in nesting, contrasts, balance", true, true, true, false, true, false, true, true, 2},
        {"nesting then bundles, contrasts", true, true, false, false, false, false, true, false, 3},
        {"synchronized nesting", true, false, false, true, false, false, false, false, 1},
    };
    QuietConsole quiet;  // contrasts over bundles of unequal sizes print a message per draw
    // 12 units: A with groups of 5, 4 and 3 (unequal: balancing draws samples), B in two
    // levels, C in two; nesting groups of 6, bundles of two units inside them.
    const std::vector<int> A = {1, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3}, B = {1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2},
                           C = {1, 1, 2, 2, 1, 1, 2, 2, 1, 1, 2, 2};
    for (const Case& c : cases) {
        std::vector<std::vector<int>> factors = {A, B, C};
        factors.resize(c.factors);
        ManovaDesign design(ReferencePoints(), factors);
        design.in.nPermutations = 61;
        design.in.seed = 777;
        if (c.nesting) design.SetNesting({1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2});
        if (c.bundles) design.SetBundles({1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6});
        design.in.bundlesWithinNesting = c.bundlesWithinNesting;
        design.in.synchronizedPermutations = c.synchronized;
        design.in.balanceUnequal = c.balance;
        design.in.balanceAlways = c.always;
        design.in.optF = c.optF;
        if (c.contrasts) {
            std::vector<std::vector<std::vector<double>>> k = {{{1, -1, 0}, {1, 1, -2}}, {{1, -1}}, {{-1, 1}}};
            k.resize(c.factors);
            design.SetContrasts(k);
        }
        std::vector<Snapshot> runs;
        for (int threads : {1, 2, 7}) {
            Threads guard(threads);
            RandomizationTestManova t(&design.in);
            runs.push_back(Take(t, design.in));
        }
        RandomizationTestManova serial;
        serial.RandomizationTestManova_NotThreadSafe(&design.in);
        runs.push_back(Take(serial, design.in));
        for (size_t k = 1; k < runs.size(); k++) EXPECT_TRUE(runs[k] == runs[0]) << c.name << ", run " << k;
        // Some permutation was at least as extreme as the observed data and some was not,
        // so the runs compared counted something.
        const auto& p = runs[0].p;
        EXPECT_TRUE(std::any_of(p.begin(), p.end(), [&](double v) { return v > 1.0 / 61 && v < 1; })) << c.name;
    }
}

TEST(ManovaLoops, CountsOfCellsThatNeverOrAlwaysCount)
{
    Threads four(4);
    {
        // One group: every permutation gives Qb = 0, as the observed data; merged from four
        // threads the count is every data set.
        ManovaDesign design(ReferencePoints(), {std::vector<int>(12, 5)});
        design.in.nPermutations = 101;
        RandomizationTestManova t(&design.in);
        const manovaResults res = t.GetManovaResults();
        EXPECT_EQ(res.probabilities[0][0], 1);
        // One factor: the all-factor cell is never counted.
        EXPECT_DOUBLE_EQ(res.probabilities[1][1], 1.0 / 101);
        EXPECT_EQ(res.pOther, 1);
    }
    {
        // No permutation: every probability is 1.
        ManovaDesign design(ReferencePoints(), {ReferenceA(), ReferenceB()});
        design.in.nPermutations = 1;
        RandomizationTestManova t(&design.in);
        const manovaResults res = t.GetManovaResults();
        for (int i = 0; i <= 2; i++)
            for (int j = i; j <= 2; j++) EXPECT_EQ(res.probabilities[i][j], 1) << i << j;
    }
    for (int nF : {2, 4}) {
        // The three-factor interaction exists with three factors only: pOther stays 1.
        std::vector<std::vector<int>> f = {ReferenceA(), ReferenceB(), {1, 1, 2, 2, 1, 1, 2, 2, 1, 1, 2, 2},
                                           {1, 2, 2, 1, 1, 2, 2, 1, 1, 2, 2, 1}};
        f.resize(nF);
        ManovaDesign design(ReferencePoints(), f);
        design.in.nPermutations = 51;
        RandomizationTestManova t(&design.in);
        EXPECT_EQ(t.GetManovaResults().pOther, 1) << nF << " factors";
    }
}

TEST(ManovaLoops, UnseededGeneratorStartsAtItsDefaultSeed)
{
    // Without seeding, the object draws from the generator as it stands: at start-up a
    // generator with GSL's default seed or, before there is any, the one the first draw
    // makes with that seed; either gives what seeding with 0 gives, on one thread or more.
    ManovaDesign design(ReferencePoints(), {ReferenceA()});
    design.in.nPermutations = 201;
    design.in.seedInConstructor = false;
    for (int threads : {1, 3}) {
        Threads guard(threads);
        InitRndNumberGenerator(0);
        double seeded;
        {
            RandomizationTestManova t(&design.in);
            seeded = t.GetManovaResults().probabilities[0][0];
        }
        for (bool none : {true, false}) {
            gsl_rng_free(r);
            r = none ? nullptr : gsl_rng_alloc(gsl_rng_mt19937);
            RandomizationTestManova t(&design.in);
            EXPECT_EQ(t.GetManovaResults().probabilities[0][0], seeded) << threads << (none ? " no generator" : "");
        }
    }
}

namespace {

// The permuted orders shown in the rows of the intermediate table (unit names u1, u2 ...).
std::set<std::string> PermutedOrders(ManovaDesign& design)
{
    FILE* f = std::tmpfile();
    design.in.intermediateTable = true;
    design.in.report = f;
    {
        Threads guard;
        RandomizationTestManova t(&design.in);
    }
    std::rewind(f);
    std::string text;
    for (int c; (c = std::fgetc(f)) != EOF;) text.push_back(static_cast<char>(c));
    std::fclose(f);
    std::set<std::string> orders;
    std::istringstream lines(text.substr(text.find("Random permutations")));
    std::string line;
    std::getline(lines, line);  // the heads
    std::getline(lines, line);  // the rule
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string q, unit, order;
        std::getline(fields, q, '\t');
        while (std::getline(fields, unit, '\t')) order += unit.substr(1);
        orders.insert(order);
    }
    return orders;
}

}  // namespace

TEST(ManovaLoops, SynchronizedPermutationsReuseTheFirstNestingGroupsOrder)
{
    struct Case {
        std::vector<int> nesting;
        std::set<std::string> orders;
    };
    const Case cases[] = {{{1, 2, 1, 2}, {"1234", "3412"}}, {{1, 1, 2, 2}, {"1234", "2143"}}};
    for (const Case& c : cases) {
        ManovaDesign design({{0}, {1}, {5}, {7}}, {{1, 1, 2, 2}});
        design.in.nPermutations = 40;
        design.SetNesting(c.nesting);
        design.in.synchronizedPermutations = true;
        EXPECT_EQ(PermutedOrders(design), c.orders);
    }
}

TEST(ManovaLoops, BalancedSamples)
{
    // A with groups of 2, 3 and 4 units: two units of each group are selected; contrasts
    // take as many units from each side as the smaller side holds.
    ManovaDesign design({{0}, {1}, {2}, {3}, {4}, {5}, {6}, {7}, {8}}, {{1, 1, 2, 2, 2, 3, 3, 3, 3}});
    design.in.nPermutations = 1;
    design.in.balanceUnequal = true;
    design.SetContrasts({{{1, -1, 0}, {0, 1, -1}, {1, 1, 1}}});
    RandomizationTestManova t(&design.in);
    ASSERT_TRUE(t.BalancingActive());
    const std::vector<int> group = {0, 0, 1, 1, 1, 2, 2, 2, 2};
    for (int draw = 0; draw < 20; draw++) {
        t.SampleObjSelect();
        std::vector<int> perGroup(3, 0);
        for (int u = 0; u < 9; u++) perGroup[group[u]] += t.SelectedUnits()[u];
        EXPECT_EQ(perGroup, (std::vector<int>{2, 2, 2}));
        t.SampleObjSelect_Contrasts();
        // Contrast 1 vs 2: 2 units of each; 2 vs 3: 3 of each; all positive: the whole side.
        const std::vector<std::vector<int>> expected = {{2, 2, 0}, {0, 3, 3}, {2, 3, 4}};
        for (int c = 0; c < 3; c++) {
            std::vector<int> counts(3, 0);
            for (int u = 0; u < 9; u++) counts[group[u]] += t.ContrastSample(0, c)[u];
            EXPECT_EQ(counts, expected[c]) << "contrast " << c;
        }
    }

    // Equal sizes with balancing always: each group is still drawn, and every unit selected.
    ManovaDesign equal({{0}, {1}, {2}, {3}}, {{1, 1, 2, 2}});
    equal.in.nPermutations = 1;
    equal.in.balanceUnequal = equal.in.balanceAlways = true;
    RandomizationTestManova e(&equal.in);
    EXPECT_TRUE(e.BalancingActive());
    InitRndNumberGenerator(5);
    e.SampleObjSelect();
    EXPECT_TRUE(std::all_of(e.SelectedUnits(), e.SelectedUnits() + 4, [](bool s) { return s; }));
    InitRndNumberGenerator(5);
    RndList(2, std::vector<int>(2).data());
    RndList(2, std::vector<int>(2).data());
    const unsigned long afterTwoGroups = gsl_rng_get(r);
    InitRndNumberGenerator(5);
    e.SampleObjSelect();
    EXPECT_EQ(gsl_rng_get(r), afterTwoGroups);
}

TEST(ManovaLoops, UnbalancedBundleMessagePrintedOncePerDraw)
{
    // Bundles of unequal sizes: every contrast list drawn over them prints the message, the
    // parallel loop (whose pre-pass makes the same draws) as often as the serial twin.
    ManovaDesign design(ReferencePoints(), {ReferenceA()});
    design.in.nPermutations = 11;
    design.SetBundles({1, 1, 1, 2, 2, 3, 3, 3, 4, 4, 5, 5});
    design.SetContrasts({{{1, -1, 0}, {1, 0, -1}}});
    const auto messages = [&](bool parallel) {
        FILE* console = out;
        out = std::tmpfile();
        if (parallel) {
            Threads three(3);
            RandomizationTestManova t(&design.in);
        } else {
            RandomizationTestManova t;
            t.RandomizationTestManova_NotThreadSafe(&design.in);
        }
        std::rewind(out);
        std::string text;
        for (int c; (c = std::fgetc(out)) != EOF;) text.push_back(static_cast<char>(c));
        std::fclose(out);
        out = console;
        int count = 0;
        for (size_t at = 0; (at = text.find("Unbalanced design", at)) != std::string::npos; at++) count++;
        return count;
    };
    EXPECT_EQ(messages(false), 10 * 2);
    EXPECT_EQ(messages(true), 10 * 2);
}
