#include "numeric/clustering.h"

#include "numeric/arrays.h"
#include "numeric/matrix_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <vector>

namespace {

// n - 1 fusion records with their member arrays.
struct Records {
    std::vector<clusterReport> rep;
    std::vector<std::vector<int>> members;
    explicit Records(int n) : rep(n - 1), members(n - 1, std::vector<int>(n, 0))
    {
        for (int i = 0; i < n - 1; i++) {
            rep[i] = clusterReport{};
            rep[i].members = members[i].data();
        }
    }
    std::set<int> Set(int s) const { return {rep[s].members, rep[s].members + rep[s].nMembers}; }
};

struct Square : TestMatrix<double> {
    int n;
    explicit Square(int size) : TestMatrix<double>(size, size), n(size) {}
};

// Euclidean distances between points of the plane (upper triangle and mirror).
void Distances(const std::vector<std::pair<double, double>>& pts, Square& D)
{
    for (int i = 0; i < D.n; i++)
        for (int j = 0; j < D.n; j++)
            D.m[i][j] = std::hypot(pts[i].first - pts[j].first, pts[i].second - pts[j].second);
}

void Line(const std::vector<double>& x, Square& D)
{
    for (int i = 0; i < D.n; i++)
        for (int j = 0; j < D.n; j++) D.m[i][j] = std::fabs(x[i] - x[j]);
}

// Five points without ties among their distances or group linkages.
const std::vector<std::pair<double, double>> kFive = {{0, 0}, {1, 0}, {5, 1}, {6, 3}, {2, 7}};

// Brute-force agglomeration: at each step compute the linkage of every pair of current
// groups from the original distances and join the best pair.
enum class Link { Single, Complete, Average, Ward };

double Linkage(Link link, const std::set<int>& a, const std::set<int>& b, const Square& D)
{
    auto ss = [&](const std::set<int>& s) {  // sum of squares of a set: sum of d^2 / m
        double t = 0;
        for (int x : s)
            for (int y : s)
                if (x < y) t += D.m[x - 1][y - 1] * D.m[x - 1][y - 1];
        return t / s.size();
    };
    double lo = std::numeric_limits<double>::infinity(), hi = 0, sum = 0;
    for (int x : a)
        for (int y : b) {
            const double d = D.m[x - 1][y - 1];
            lo = std::min(lo, d);
            hi = std::max(hi, d);
            sum += d;
        }
    switch (link) {
    case Link::Single: return lo;
    case Link::Complete: return hi;
    case Link::Average: return sum / (a.size() * b.size());
    case Link::Ward: {
        std::set<int> u = a;
        u.insert(b.begin(), b.end());
        return ss(u) - ss(a) - ss(b);
    }
    }
    return 0;
}

// The pair of current groups with the smallest linkage (the first in scan order on ties).
struct BestPair {
    size_t i = 0, j = 1;
    double value = 0;
};
BestPair Best(Link link, const std::vector<std::set<int>>& groups, const Square& D)
{
    BestPair b;
    b.value = Linkage(link, groups[0], groups[1], D);
    for (size_t i = 0; i < groups.size(); i++)
        for (size_t j = i + 1; j < groups.size(); j++) {
            const double v = Linkage(link, groups[i], groups[j], D);
            if (v < b.value) b = {i, j, v};
        }
    return b;
}

} // namespace

TEST(LinkageClustering, FusionsAgreeWithBruteForceAgglomeration)
{
    const int n = 5;
    const struct {
        int method;
        Link link;
    } cases[] = {{1, Link::Single}, {2, Link::Complete}, {4, Link::Average}};
    Square D(n);
    Distances(kFive, D);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method);
        Records rec(n);
        LinkageCluster(n, D.m, rec.rep.data(), true, false, c.method, true);
        std::vector<std::set<int>> groups;
        for (int i = 1; i <= n; i++) groups.push_back({i});
        for (int s = 0; s < n - 1; s++) {
            const BestPair pair = Best(c.link, groups, D);
            const size_t bi = pair.i, bj = pair.j;
            const double best = pair.value;
            std::set<int> joined = groups[bi];
            joined.insert(groups[bj].begin(), groups[bj].end());
            EXPECT_NEAR(rec.rep[s].level, best, 1e-12) << "fusion " << s;
            EXPECT_EQ(rec.Set(s), joined) << "fusion " << s;
            EXPECT_EQ(rec.rep[s].node, n + 1 + s);
            // The first joined group's members come first, closed by lastOfFirst.
            const int firstSize = static_cast<int>(groups[bi].size());
            EXPECT_EQ(rec.rep[s].lastOfFirst, rec.rep[s].members[firstSize - 1]);
            EXPECT_EQ(std::set<int>(rec.rep[s].members, rec.rep[s].members + firstSize), groups[bi]);
            groups[bi] = joined;
            groups.erase(groups.begin() + bj);
        }
    }
    // R itself was only read.
    EXPECT_DOUBLE_EQ(D.m[0][1], 1);
}

TEST(LinkageClustering, PointsOnALine)
{
    // 0, 1, 3, 7: single linkage joins at 1, 2, 4; complete at 1, 3, 7.
    const struct {
        int method;
        double levels[3];
    } cases[] = {{1, {1, 2, 4}}, {2, {1, 3, 7}},
                 // UPGMA: {0,1}; c at (3+2)/2 = 2.5; d at (7+6+4)/3
                 {4, {1, 2.5, 17.0 / 3}},
                 // WPGMA: {0,1}; c at 2.5; d at ((7+6)/2 + 4)/2
                 {5, {1, 2.5, 5.25}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method);
        Square D(4);
        Line({0, 1, 3, 7}, D);
        Records rec(4);
        LinkageCluster(4, D.m, rec.rep.data(), true, false, c.method, false);
        for (int s = 0; s < 3; s++) {
            EXPECT_DOUBLE_EQ(rec.rep[s].level, c.levels[s]);
            EXPECT_EQ(rec.rep[s].node, 5 + s);
        }
        EXPECT_DOUBLE_EQ(rec.rep[1].branch1, c.levels[1] - c.levels[0]);
        EXPECT_DOUBLE_EQ(rec.rep[1].branch2, c.levels[1]);
        EXPECT_EQ(rec.rep[2].nMembers, 4);
        EXPECT_EQ(rec.rep[2].lastOfFirst, 3);
    }
}

TEST(LinkageClustering, SimilaritiesTiesAndSquareRoots)
{
    // Similarities 1 - d/10 on the line 0, 1, 3, 7: single linkage joins the most similar.
    Square S(4);
    Line({0, 1, 3, 7}, S);
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++) S.m[i][j] = 1 - S.m[i][j] / 10;
    Records sim(4);
    LinkageCluster(4, S.m, sim.rep.data(), false, false, 1, true);
    EXPECT_DOUBLE_EQ(sim.rep[0].level, 0.9);
    EXPECT_DOUBLE_EQ(sim.rep[1].level, 0.8);
    EXPECT_DOUBLE_EQ(sim.rep[2].level, 0.6);

    // Equal smallest dissimilarities: the pair met first in row order joins first.
    Square T(4);
    Line({0, 2, 5, 7}, T);
    Records tie(4);
    LinkageCluster(4, T.m, tie.rep.data(), true, false, 1, true);
    EXPECT_EQ(tie.Set(0), (std::set<int>{1, 2}));
    EXPECT_EQ(tie.Set(1), (std::set<int>{3, 4}));

    // Squared distances of the line 0, 1, 3, 7 with sqrtLevel.
    Square Q(4);
    Line({0, 1, 3, 7}, Q);
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++) Q.m[i][j] *= Q.m[i][j];
    Records single(4), upgma(4);
    LinkageCluster(4, Q.m, single.rep.data(), true, true, 1, true);
    EXPECT_DOUBLE_EQ(single.rep[2].level, 4);  // sqrt of the minimum 16
    LinkageCluster(4, Q.m, upgma.rep.data(), true, true, 4, true);
    EXPECT_DOUBLE_EQ(upgma.rep[1].level, 2.5);  // mean of the roots 3 and 2, not sqrt(6.5)
    EXPECT_DOUBLE_EQ(upgma.rep[2].level, 17.0 / 3);
}

TEST(SumOfSquaresClustering, FusionsAgreeWithBruteForceWard)
{
    const int n = 5;
    Square D(n);
    Distances(kFive, D);
    Records rec(n);
    SumSqCluster(n, D.m, rec.rep.data(), false);
    std::vector<std::set<int>> groups;
    for (int i = 1; i <= n; i++) groups.push_back({i});
    auto ss = [&](const std::set<int>& s) {
        double t = 0;
        for (int x : s)
            for (int y : s)
                if (x < y) t += D.m[x - 1][y - 1] * D.m[x - 1][y - 1];
        return t / s.size();
    };
    for (int s = 0; s < n - 1; s++) {
        const BestPair pair = Best(Link::Ward, groups, D);
        const size_t bi = pair.i, bj = pair.j;
        const double best = pair.value;
        std::set<int> joined = groups[bi];
        joined.insert(groups[bj].begin(), groups[bj].end());
        EXPECT_EQ(rec.Set(s), joined) << "fusion " << s;
        EXPECT_NEAR(rec.rep[s].criterion, best, 1e-9) << "fusion " << s;
        EXPECT_NEAR(rec.rep[s].level, ss(joined), 1e-9) << "fusion " << s;
        EXPECT_NEAR(rec.rep[s].branch1, ss(joined) - ss(groups[bi]), 1e-9);
        EXPECT_NEAR(rec.rep[s].branch2, ss(joined) - ss(groups[bj]), 1e-9);
        groups[bi] = joined;
        groups.erase(groups.begin() + bj);
    }
}

TEST(SumOfSquaresClustering, LineAndSquaredInput)
{
    // 0, 1, 10, 11: {1,2} and {3,4} at 0.5 (criterion 0.5), the last at 101 (criterion 100).
    Square D(4);
    Line({0, 1, 10, 11}, D);
    Records plain(4), squared(4);
    SumSqCluster(4, D.m, plain.rep.data(), false);
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++) D.m[i][j] *= D.m[i][j];
    SumSqCluster(4, D.m, squared.rep.data(), true);
    for (const Records* r : {&plain, &squared}) {
        const double levels[3] = {0.5, 0.5, 101}, crit[3] = {0.5, 0.5, 100};
        for (int s = 0; s < 3; s++) {
            EXPECT_DOUBLE_EQ(r->rep[s].level, levels[s]);
            EXPECT_DOUBLE_EQ(r->rep[s].criterion, crit[s]);
        }
        EXPECT_EQ(r->Set(0), (std::set<int>{1, 2}));
        EXPECT_EQ(r->Set(1), (std::set<int>{3, 4}));
        EXPECT_DOUBLE_EQ(r->rep[2].branch1, 100.5);
    }
}

TEST(SumOfSquaresClustering, InfiniteDissimilaritiesStillMakeValidFusions)
{
    Square D(3);
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++) D.m[i][j] = i == j ? 0 : std::numeric_limits<double>::infinity();
    Records rec(3);
    SumSqCluster(3, D.m, rec.rep.data(), true);
    EXPECT_EQ(rec.Set(0), (std::set<int>{1, 2}));
    EXPECT_EQ(rec.Set(1), (std::set<int>{1, 2, 3}));
    EXPECT_EQ(rec.rep[1].node, 5);
}

TEST(SumOfSquaresClustering, RestrainedToAdjacentGroups)
{
    // The line 0, 5, 6, 20 where object 1 is adjacent only to 3, and 2 to 3 and 4.
    Square D(4);
    Line({0, 5, 6, 20}, D);
    int adjData[4][4] = {{0, 0, 1, 0}, {0, 0, 1, 1}, {0, 0, 0, 0}, {0, 0, 0, 0}};
    int* adj[4] = {adjData[0], adjData[1], adjData[2], adjData[3]};
    Records rec(4);
    SumSqClusterRestrained(4, D.m, adj, rec.rep.data(), false);
    // Adjacent pairs: (1,3) 36, (2,3) 1, (2,4) 225: {2,3} first; then {2,3} is adjacent to
    // 1 and 4: the centroid 5.5 is closer to 0 (criterion 2/3 * 30.25) than to 20.
    EXPECT_EQ(rec.Set(0), (std::set<int>{2, 3}));
    EXPECT_EQ(rec.Set(1), (std::set<int>{1, 2, 3}));
    EXPECT_NEAR(rec.rep[1].criterion, 2.0 / 3 * 30.25, 1e-12);
    EXPECT_EQ(rec.rep[2].nMembers, 4);
    EXPECT_EQ(adjData[0][1], 0);  // the caller's adjacency is left as given

    // Two separate adjacent pairs: the last fusion cannot happen and is marked empty; the
    // partition into one group stops at two.
    int sepData[4][4] = {{0, 1, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 1}, {0, 0, 0, 0}};
    int* sep[4] = {sepData[0], sepData[1], sepData[2], sepData[3]};
    Records part(4);
    SumSqClusterRestrained(4, D.m, sep, part.rep.data(), false);
    EXPECT_EQ(part.rep[2].nMembers, 0);
    int labels[4];
    EXPECT_EQ(GetClusterPartitionNew(4, 1, labels, part.rep.data(), 3), 2);
    EXPECT_EQ(std::vector<int>(labels, labels + 4), (std::vector<int>{1, 1, 2, 2}));
}

TEST(ClusterPartitions, CutsOfAClassification)
{
    Square D(4);
    Line({0, 1, 3, 7}, D);
    Records rec(4);
    LinkageCluster(4, D.m, rec.rep.data(), true, false, 1, true);
    const struct {
        int g;
        std::vector<int> labels;
        double level;
    } cases[] = {{4, {1, 2, 3, 4}, 0}, {3, {1, 1, 2, 3}, 1}, {2, {1, 1, 1, 2}, 2},
                 {1, {1, 1, 1, 1}, 4}, {0, {1, 1, 1, 1}, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.g);
        int labels[4];
        double level = -1;
        GetClusterPartition(4, c.g, labels, rec.rep.data());
        EXPECT_EQ(std::vector<int>(labels, labels + 4), c.labels);
        GetClusterPartitionLevel(4, c.g, labels, &level, rec.rep.data(), 1);
        EXPECT_EQ(std::vector<int>(labels, labels + 4), c.labels);
        EXPECT_EQ(level, c.level);
    }
    // The next fusion after two groups joins d (group 2) into group 1.
    int labels[4], which[2] = {0, 0};
    EXPECT_EQ(GetClusterPartitionWhich(4, 2, labels, which, rec.rep.data()), 2);
    EXPECT_EQ(which[0], 1);
    EXPECT_EQ(which[1], 2);
}

TEST(ClusterPartitions, SumOfSquaresRecordsAreAppliedByLevel)
{
    // Records out of level order: for three groups the second fusion (level 0.25) is the one
    // applied, not the first (level 0.5).
    std::vector<int> m0 = {1, 2, 0, 0}, m1 = {3, 4, 0, 0}, m2 = {1, 2, 3, 4};
    clusterReport rep[3] = {};
    rep[0].level = 0.5;
    rep[0].nMembers = 2;
    rep[0].members = m0.data();
    rep[1].level = 0.25;
    rep[1].nMembers = 2;
    rep[1].members = m1.data();
    rep[2].level = 9;
    rep[2].nMembers = 4;
    rep[2].members = m2.data();
    int labels[4];
    GetClusterPartitionNew(4, 3, labels, rep, 3);
    EXPECT_EQ(std::vector<int>(labels, labels + 4), (std::vector<int>{1, 2, 3, 3}));
    GetClusterPartitionNew(4, 3, labels, rep, 1);
    EXPECT_EQ(std::vector<int>(labels, labels + 4), (std::vector<int>{1, 1, 2, 3}));
}

TEST(ClusterPartitions, RenameLabels)
{
    const struct {
        std::vector<int> in;
        int g;
        std::vector<int> out;
    } cases[] = {
        {{2, 5, 5, 9}, 3, {1, 2, 2, 3}},
        {{7, 7, 3}, 2, {2, 2, 1}},
        {{4, 4}, 3, {1, 1}},           // fewer labels than g: stops at its own count
        {{1, 1000000, 3}, 3, {1, 3, 2}},
    };
    for (const auto& c : cases) {
        std::vector<int> v = c.in;
        EXPECT_EQ(RenamePartitionLabels(static_cast<int>(v.size()), c.g, v.data()), c.g);
        EXPECT_EQ(v, c.out);
    }
}

TEST(ClusterPartitions, TrimReseTakesFirstMembers)
{
    Square R(4);
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++) R.m[i][j] = 10 * i + j + 1;
    const int labels[4] = {2, 1, 2, 1};
    Square G(2);
    TrimRese(4, 2, labels, R.m, G.m);
    EXPECT_EQ(G.m[0][0], 12);  // group 1 is represented by object 1, group 2 by object 0
    EXPECT_EQ(G.m[0][1], 11);
    EXPECT_EQ(G.m[1][1], 1);
    EXPECT_EQ(G.m[1][0], 0);   // lower triangle not written
}

TEST(NewickTree, LineWithAndWithoutLengths)
{
    Square D(4);
    Line({0, 1, 3, 7}, D);
    Records rec(4);
    LinkageCluster(4, D.m, rec.rep.data(), true, false, 1, true);
    const char* names[4] = {"a", "b", "c", "d"};
    std::string text = "tree:";
    NewickFormat(4, rec.rep.data(), 0, names, false, text, false);
    EXPECT_EQ(text, "tree:(((a,b),c),d)");
    std::string lengths;
    NewickFormat(4, rec.rep.data(), 0, names, false, lengths, true);
    EXPECT_EQ(lengths, "(((a:1,b:1):1,c:2):2,d:4)");
}

TEST(NewickTree, LongNamesManyObjects)
{
    const int n = 200;
    Square D(n);
    std::vector<double> x(n);
    for (int i = 0; i < n; i++) x[i] = i * i * 0.5;
    Line(x, D);
    Records rec(n);
    LinkageCluster(n, D.m, rec.rep.data(), true, false, 1, true);
    std::vector<std::string> store(n);
    std::vector<const char*> names(n);
    for (int i = 0; i < n; i++) {
        store[i] = std::string(60, static_cast<char>('a' + i % 26)) + std::to_string(i);
        names[i] = store[i].c_str();
    }
    std::string text;
    NewickFormat(n, rec.rep.data(), 0, names.data(), false, text, true);
    EXPECT_EQ(std::count(text.begin(), text.end(), '('), n - 1);
    EXPECT_NE(text.find(store[n - 1]), std::string::npos);
    EXPECT_EQ(text.front(), '(');
}

TEST(FactorialClustering, PairsJoinByTheirSecondEigenvalue)
{
    // Rows 0 and 1 are nearly proportional. For unit-length centred rows the cross-product
    // matrix is [[1, r], [r, 1]], with eigenvalues 1 + |r| and 1 - |r|.
    const int n = 3, m = 4;
    const double data[3][4] = {{1, 2, 3, 4}, {2, 4, 6, 8.5}, {4, 1, 3, 0}};
    double** rows = newMatrix<double>(n, m);
    for (int i = 0; i < n; i++)
        for (int k = 0; k < m; k++) rows[i][k] = data[i][k];
    Records rec(n);
    std::vector<std::vector<double>> arrays(4 * (n - 1), std::vector<double>(m, 0.0));
    for (int s = 0; s < n - 1; s++) {
        rec.rep[s].firstAxis = arrays[4 * s].data();
        rec.rep[s].firstScores = arrays[4 * s + 1].data();
        rec.rep[s].secondAxis = arrays[4 * s + 2].data();
        rec.rep[s].secondScores = arrays[4 * s + 3].data();
    }
    HierFactorialClustering(n, m, rows, rec.rep.data());

    // Unit-length centred rows, formed here by hand.
    std::vector<std::vector<double>> z(n, std::vector<double>(m));
    for (int i = 0; i < n; i++) {
        double mean = 0, ss = 0;
        for (int k = 0; k < m; k++) mean += data[i][k] / m;
        for (int k = 0; k < m; k++) ss += (data[i][k] - mean) * (data[i][k] - mean);
        for (int k = 0; k < m; k++) z[i][k] = (data[i][k] - mean) / std::sqrt(ss);
    }
    auto dot = [&](const std::vector<double>& a, const std::vector<double>& b) {
        double s = 0;
        for (int k = 0; k < m; k++) s += a[k] * b[k];
        return s;
    };
    const double r01 = dot(z[0], z[1]);
    EXPECT_EQ(rec.Set(0), (std::set<int>{1, 2}));
    EXPECT_NEAR(rec.rep[0].level, 1 - std::fabs(r01), 1e-12);
    EXPECT_NEAR(rec.rep[0].criterion, 1 + std::fabs(r01), 1e-12);
    // The new row is the first-component score: its squared length is the first eigenvalue,
    // and it is orthogonal to the second-component score.
    std::vector<double> f(rec.rep[0].firstScores, rec.rep[0].firstScores + m);
    std::vector<double> g(rec.rep[0].secondScores, rec.rep[0].secondScores + m);
    EXPECT_NEAR(dot(f, f), rec.rep[0].criterion, 1e-12);
    EXPECT_NEAR(dot(f, g), 0, 1e-12);
    EXPECT_NEAR(std::hypot(rec.rep[0].firstAxis[0], rec.rep[0].firstAxis[1]), 1, 1e-12);

    // Second fusion: [[f.f, f.z2], [f.z2, 1]], smaller eigenvalue in closed form.
    const double a = dot(f, f), b = dot(f, z[2]), c = 1;
    const double l2 = (a + c) / 2 - std::sqrt((a - c) * (a - c) / 4 + b * b);
    EXPECT_EQ(rec.Set(1), (std::set<int>{1, 2, 3}));
    EXPECT_EQ(rec.rep[1].lastOfFirst, 2);
    EXPECT_NEAR(rec.rep[1].level, l2, 1e-12);
    free2D(rows, n);

    // The pair's eigen results directly: trace and determinant of the 2 x 2 matrix; each
    // cross product leaves out the positions where one of its two vectors is missing.
    const double x[3] = {1, 2, -999}, y[3] = {3, -1, 5};
    double l1 = 0, l2b = 0, e1[2], e2[2];
    HierFactorialEigen(3, x, y, &l1, &l2b, e1, e2);
    EXPECT_NEAR(l1 + l2b, 5 + 35, 1e-12);             // x.x = 5, y.y = 9 + 1 + 25
    EXPECT_NEAR(l1 * l2b, 5 * 35 - 1 * 1, 1e-12);     // x.y = 3 - 2 (the third left out)
    EXPECT_NEAR(e1[0] * e2[0] + e1[1] * e2[1], 0, 1e-12);
    HierFactorialEigen(3, x, y, nullptr, &l2b, nullptr, nullptr);
    EXPECT_NEAR(l2b, 20 - std::sqrt(225.0 + 1), 1e-12);
}

TEST(FusionUpdates, CentroidAndAdjacencyRules)
{
    // Three groups of one; join 0 and 1. Squared distances 1, 4, 9: the squared distance of
    // object 2 to the centroid is (4 + 9) / 2 - 1 / 4.
    Square D(3);
    D.m[0][1] = 1, D.m[0][2] = 4, D.m[1][2] = 9;
    int sizes[3] = {1, 1, 1};
    FusionMatrix(3, sizes, 0, 1, D.m, true);
    EXPECT_DOUBLE_EQ(D.m[0][1], 6.25);
    EXPECT_EQ(sizes[0], 2);
    EXPECT_EQ(sizes[1], 1);
    // Similarities: (0.5 + 0.3) / 2 + (1 - 0.8) / 4.
    Square S(3);
    S.m[0][1] = 0.8, S.m[0][2] = 0.5, S.m[1][2] = 0.3;
    int ones[3] = {1, 1, 1};
    FusionMatrix(3, ones, 0, 1, S.m, false);
    EXPECT_DOUBLE_EQ(S.m[0][1], 0.45);

    // Adjacency: the kept group takes the larger entry of the two; later groups move up.
    int a[4][4] = {{0, 0, 1, 0}, {0, 0, 0, 1}, {0, 0, 0, 0}, {0, 0, 0, 0}};
    int* adj[4] = {a[0], a[1], a[2], a[3]};
    TopologyFusion(4, nullptr, 0, 1, adj);
    EXPECT_EQ(a[0][1], 1);  // old group 2
    EXPECT_EQ(a[0][2], 1);  // old group 3, adjacent to 1 before
    EXPECT_EQ(a[1][2], 0);
}
