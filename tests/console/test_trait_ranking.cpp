// The trait ranking (analysis menu K) end to end: the dialogue, the file named after the
// criterion, and the ranking file checked against a brute-force evaluation of every trait
// subset written here from the criteria's definitions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "console/data_fixture.h"
#include "console/run_kelbor.h"

namespace {

using Matrix = std::vector<std::vector<double>>;

// ---- The fixture ranking_sixFormda.txt, read back from its text. ----
struct Data {
    int nT = 0, nO = 0, nC = 0;
    Matrix B;    // OTUs x traits
    Matrix W;    // OTUs x communities
    Matrix E;    // communities x variables
    Matrix F;    // OTUs x OTUs phylogenetic similarity
    std::vector<std::string> labels;
};

Data ReadFixture(const std::string& text)
{
    std::istringstream s(text);
    std::string line, tok;
    Data d;
    std::getline(s, line);  // title
    s >> d.nT;
    for (int j = 0; j < d.nT; j++) {
        s >> tok;
        d.labels.push_back(tok);
    }
    for (int j = 0; j < 3 * d.nT; j++) s >> tok;  // types, ranges, states
    s >> d.nC;
    for (int c = 0; c < d.nC; c++) s >> tok;
    s >> d.nO;
    for (int c = 0; c < d.nC + 7; c++) s >> tok;
    s >> tok;  // layout tag
    d.B.assign(d.nO, std::vector<double>(d.nT));
    d.W.assign(d.nO, std::vector<double>(d.nC));
    for (auto& row : d.B)
        for (double& x : row) s >> x;
    for (auto& row : d.W)
        for (double& x : row) s >> x;
    int nE = 0;
    s >> nE;
    if (nE > 0) {
        for (int i = 0; i < 2 + 2 * nE + 1; i++) s >> tok;  // tag, option, types, labels, file
        d.E.assign(d.nC, std::vector<double>(nE));
        for (int v = 0; v < nE; v++)
            for (int c = 0; c < d.nC; c++) s >> d.E[c][v];
    }
    int nSpp = 0, smw = 0, phyl = 0, form = 0;
    s >> nSpp >> tok >> smw >> phyl;
    if (phyl) {
        s >> form;
        d.F.assign(d.nO, std::vector<double>(d.nO));
        for (auto& row : d.F)
            for (double& x : row) s >> x;
    }
    return d;
}

const Data& Six()
{
    static const Data d = ReadFixture(DataFixture("ranking_sixFormda.txt"));
    return d;
}

// ---- Brute force, from the definitions. ----
Matrix Transposed(const Matrix& A)
{
    Matrix T(A[0].size(), std::vector<double>(A.size()));
    for (size_t i = 0; i < A.size(); i++)
        for (size_t j = 0; j < A[0].size(); j++) T[j][i] = A[i][j];
    return T;
}
Matrix UnitRows(Matrix A)
{
    for (auto& row : A) {
        double t = 0;
        for (double x : row) t += x;
        for (double& x : row) x /= t;
    }
    return A;
}
Matrix Product(const Matrix& A, const Matrix& B)
{
    Matrix C(A.size(), std::vector<double>(B[0].size(), 0.0));
    for (size_t i = 0; i < A.size(); i++)
        for (size_t k = 0; k < B.size(); k++)
            for (size_t j = 0; j < B[0].size(); j++) C[i][j] += A[i][k] * B[k][j];
    return C;
}
// Euclidean distances between rows.
Matrix Euclid(const Matrix& X)
{
    Matrix D(X.size(), std::vector<double>(X.size(), 0.0));
    for (size_t i = 0; i < X.size(); i++)
        for (size_t j = 0; j < X.size(); j++) {
            double s = 0;
            for (size_t k = 0; k < X[0].size(); k++) s += (X[i][k] - X[j][k]) * (X[i][k] - X[j][k]);
            D[i][j] = std::sqrt(s);
        }
    return D;
}
// Pearson correlation of the pairs i < j (the Mantel statistic).
double Mantel(const Matrix& A, const Matrix& B)
{
    std::vector<double> a, b;
    for (size_t i = 0; i < A.size(); i++)
        for (size_t j = i + 1; j < A.size(); j++) {
            a.push_back(A[i][j]);
            b.push_back(B[i][j]);
        }
    double ma = 0, mb = 0;
    for (size_t i = 0; i < a.size(); i++) ma += a[i], mb += b[i];
    ma /= a.size(), mb /= b.size();
    double sab = 0, saa = 0, sbb = 0;
    for (size_t i = 0; i < a.size(); i++) {
        sab += (a[i] - ma) * (b[i] - mb);
        saa += (a[i] - ma) * (a[i] - ma);
        sbb += (b[i] - mb) * (b[i] - mb);
    }
    return sab / std::sqrt(saa * sbb);
}
double Partial(double rxy, double rxz, double ryz)
{
    return (rxy - rxz * ryz) / std::sqrt((1 - rxz * rxz) * (1 - ryz * ryz));
}
// Gower similarity over the subset's quantitative traits: mean of 1 - |a - b| / range.
Matrix Gower(const Data& d, const std::vector<int>& subset)
{
    Matrix S(d.nO, std::vector<double>(d.nO, 0.0));
    for (int k : subset) {
        double lo = 1e300, hi = -1e300;
        for (int i = 0; i < d.nO; i++) lo = std::min(lo, d.B[i][k]), hi = std::max(hi, d.B[i][k]);
        for (int i = 0; i < d.nO; i++)
            for (int j = 0; j < d.nO; j++) S[i][j] += (1 - std::fabs(d.B[i][k] - d.B[j][k]) / (hi - lo)) / subset.size();
    }
    return S;
}
// Fuzzy belonging with each OTU its own type: each row of S as shares of its total.
Matrix FuzzyOwnTypes(const Matrix& S) { return UnitRows(S); }
// Community-weighted means of the subset's traits (W to unit totals), columns to unit length.
Matrix Traits(const Data& d, const std::vector<int>& subset)
{
    Matrix Bs(d.nO, std::vector<double>(subset.size()));
    for (int i = 0; i < d.nO; i++)
        for (size_t k = 0; k < subset.size(); k++) Bs[i][k] = d.B[i][subset[k]];
    Matrix T = Product(UnitRows(Transposed(d.W)), Bs);
    for (size_t k = 0; k < subset.size(); k++) {
        double s = 0;
        for (auto& row : T) s += row[k] * row[k];
        for (auto& row : T) row[k] /= std::sqrt(s);
    }
    return T;
}
Matrix FuzzyX(const Data& d, const std::vector<int>& subset)
{
    return Product(UnitRows(Transposed(d.W)), FuzzyOwnTypes(Gower(d, subset)));
}
// Rao entropy of each community: sum over ordered pairs of p_i p_j sqrt(1 - s_ij).
Matrix Rao(const Data& d, const Matrix& S)
{
    const Matrix P = UnitRows(Transposed(d.W));
    Matrix R(d.nC, std::vector<double>(1, 0.0));
    for (int c = 0; c < d.nC; c++)
        for (int i = 0; i < d.nO; i++)
            for (int j = 0; j < d.nO; j++) R[c][0] += P[c][i] * P[c][j] * std::sqrt(std::max(0.0, 1 - S[i][j]));
    return R;
}
Matrix Manhattan(const Matrix& X)
{
    Matrix D(X.size(), std::vector<double>(X.size(), 0.0));
    for (size_t i = 0; i < X.size(); i++)
        for (size_t j = 0; j < X.size(); j++) D[i][j] = std::fabs(X[i][0] - X[j][0]);
    return D;
}

// Every subset of 1 .. n items, by size and, within a size, in lexicographic order.
std::vector<std::vector<int>> AllSubsets(int n, int kMin, int kMax)
{
    std::vector<std::vector<int>> all;
    for (int k = kMin; k <= kMax; k++) {
        std::vector<int> s(k);
        for (int i = 0; i < k; i++) s[i] = i;
        for (;;) {
            all.push_back(s);
            int i = k - 1;
            while (i >= 0 && s[i] == n - k + i) i--;
            if (i < 0) break;
            s[i]++;
            for (int j = i + 1; j < k; j++) s[j] = s[j - 1] + 1;
        }
    }
    return all;
}

std::string Labels(const Data& d, const std::vector<int>& s)
{
    std::string t;
    for (int k : s) t += d.labels[k] + "\t";
    return t;
}

struct Evaluated {
    std::vector<int> subset;
    double value;
};

std::string Format(const char* fmt, double v)
{
    char b[64];
    std::snprintf(b, sizeof b, fmt, v);
    return b;
}

// The body of a ranking file expected from the brute force: the per-size lines, the list
// of the best and the per-size summary of the subset ranking.
std::string ExpectedSubsetRanking(const Data& d, const std::vector<Evaluated>& all, bool absolute,
                                  const std::string& listHeading, int kMax)
{
    auto key = [&](double v) { return absolute ? std::fabs(v) : v; };
    std::string perSize, summary, list = listHeading;
    for (int k = 1; k <= kMax; k++) {
        const Evaluated* best = nullptr;
        for (const Evaluated& e : all)
            if (int(e.subset.size()) == k && (!best || key(e.value) > key(best->value))) best = &e;
        perSize += "Ranking criterion value, and optimal subset with " + std::to_string(k) + " traits: \t" +
                   Format("%-12.6g", best->value) + "\t" + Labels(d, best->subset) + "\n";
        summary += Format("%-13.6g", best->value) + "\t" + Labels(d, best->subset) + "\n";
    }
    std::vector<Evaluated> sorted;
    for (const Evaluated& e : all)
        if (key(e.value) > 0) sorted.push_back(e);
    std::stable_sort(sorted.begin(), sorted.end(),
                     [&](const Evaluated& a, const Evaluated& b) { return std::fabs(a.value) > std::fabs(b.value); });
    if (sorted.size() > 100) sorted.resize(100);
    for (const Evaluated& e : sorted) list += Format("%-12.6g", e.value) + "\t" + Labels(d, e.subset) + "\n";
    return perSize + list +
           "\n\nTrait subsets with maximum rank for each number of traits:\nTRC         \tSubset of traits\n" + summary;
}

// The field as a number (trailing blanks of a padded field allowed).
bool AsNumber(std::string field, double* value)
{
    while (!field.empty() && field.back() == ' ') field.pop_back();
    if (field.empty()) return false;
    char* end = nullptr;
    *value = std::strtod(field.c_str(), &end);
    return *end == 0;
}

// Compares two texts line by line and field by field (tab-separated): numbers within
// a relative 1e-5 (the file holds 6 significant digits), other fields exactly.
void ExpectSameReport(const std::string& actual, const std::string& expected)
{
    const std::vector<std::string> a = Lines(actual), e = Lines(expected);
    ASSERT_EQ(a.size(), e.size()) << actual;
    for (size_t i = 0; i < a.size(); i++) {
        std::vector<std::string> fa, fe;
        std::stringstream sa(a[i]), se(e[i]);
        std::string f;
        while (std::getline(sa, f, '\t')) fa.push_back(f);
        while (std::getline(se, f, '\t')) fe.push_back(f);
        ASSERT_EQ(fa.size(), fe.size()) << "line " << i << ": " << a[i] << " vs " << e[i];
        for (size_t j = 0; j < fa.size(); j++) {
            double va = 0, ve = 0;
            const bool numbers = AsNumber(fa[j], &va) && AsNumber(fe[j], &ve);
            if (numbers)
                EXPECT_NEAR(va, ve, 1e-5 * std::max(1.0, std::fabs(ve))) << "line " << i << ": " << a[i];
            else
                EXPECT_EQ(fa[j], fe[j]) << "line " << i;
        }
    }
}

// The part of text from the first line that starts with `from` to the line before the
// first line that starts with `to` (to the end when empty).
std::string Between(const std::string& text, const std::string& from, const std::string& to)
{
    const size_t a = text.find(from);
    if (a == std::string::npos) return "";
    const size_t b = to.empty() ? std::string::npos : text.find(to, a);
    return text.substr(a, b == std::string::npos ? std::string::npos : b - a);
}

// ---- Running the ranking. ----
struct Answers {
    int criterion = 1;
    std::string groups = "1 2 3 4 5 6 7 8";  // each OTU its own type
    int fuzzy = 1;
    int congruence = 1;
    bool resemblanceAsked = true;  // not for criteria 10 and 16
    int resemblance = 6;
    char mantel = 'm';
    bool environment = true;  // the E-variables question
    bool quantitative = true; // the log question
    std::string traits;  // the 0/1 answer per trait; empty: all traits
    char standardize = 'y';
    int kMin = 1, kMax = 6;
    char intermediate = 'n';
    std::string before;  // answers before the criterion (refused criteria)

    std::string Text() const
    {
        std::string t = "O\ns\nV\nK\n" + before + std::to_string(criterion) + "\nk\n" + groups + "\n" +
                        std::to_string(fuzzy) + "\n" + std::to_string(congruence) + "\n";
        if (congruence == 1 && resemblanceAsked) t += std::to_string(resemblance) + "\n";
        if (congruence == 1) t += std::string(1, mantel) + "\n" + (mantel == 'r' ? "n\n" : "");
        if (environment) t += "1\n";
        t += "2\n";
        if (quantitative) t += "n\n";
        t += (traits.empty() ? "1\n" : "2\n" + traits + "\n") + std::string(1, standardize) + "\n" + std::to_string(kMin) + "\n" + std::to_string(kMax) + "\n" +
             std::string(1, intermediate) + "\n\nC\nC\nX\n";
        return t;
    }
};

// A preferences file with the defaults but for the structures switch, the count of matching
// absences, the number of processors and the random-results switch.
std::string Preferences(char saveStruct, int doubleAbsence, int processors, char saveRandom = 'n')
{
    return "02Dec2022\n0\n6\n6\n" + std::string(1, saveStruct) + "\n" + std::string(1, saveRandom) + "\nn\n" +
           std::to_string(doubleAbsence) +
           "\n0\n0\n1\n1\n0\n1\n1\n0\n1\n2\n" + std::to_string(processors) + "\nMon Dec 21 10:00:00 2026\n";
}

// The file without its elapsed-time line.
std::string WithoutElapsedTime(const std::string& text)
{
    std::string out;
    for (const std::string& line : Lines(text))
        if (line.rfind("Elapsed time", 0) != 0) out += line + "\n";
    return out;
}

class RankingTest : public ::testing::Test {
protected:
    void UseData(const std::string& fixture)
    {
        folder_.Write("data.txt", DataFixture(fixture));
        folder_.Write("sTrk.txt", "data.txt\n07Jul17\n");
    }
    void SetUp() override { UseData("ranking_sixFormda.txt"); }
    KelborResult Run(const Answers& a) const { return folder_.Run(a.Text()); }
    KelborFolder folder_;
};

// Every subset of the used traits (all but `unused`, -1 for none) with its criterion value.
std::vector<Evaluated> EvaluateAll(const Data& d, const std::function<double(const std::vector<int>&)>& criterion,
                                   int unused = -1)
{
    std::vector<Evaluated> all;
    for (const std::vector<int>& s : AllSubsets(d.nT, 1, d.nT))
        if (std::find(s.begin(), s.end(), unused) == s.end()) all.push_back({s, criterion(s)});
    return all;
}

// Each subset criterion computed from its definition, the ranking file's results. One data
// set has a trait that duplicates another (exact ties: the subset enumerated first comes
// first), and one run leaves a trait out.
TEST_F(RankingTest, SubsetRankingsEqualABruteForceEvaluationOfEverySubset)
{
    struct Case {
        int criterion;
        const char* fixture;
        int unused;  // trait left out, -1 for none
        const char* file;
        bool resemblanceAsked, absolute;
        std::function<double(const Data&, const std::vector<int>&)> value;
        const char* listHeading;
        const char* criterionLine;
    };
    auto rTE = [](const Data& d, const std::vector<int>& s) { return Mantel(Euclid(Traits(d, s)), Euclid(d.E)); };
    auto rXE = [](const Data& d, const std::vector<int>& s) { return Mantel(Euclid(FuzzyX(d, s)), Euclid(d.E)); };
    auto rXT = [](const Data& d, const std::vector<int>& s) {
        return Mantel(Euclid(FuzzyX(d, s)), Euclid(Traits(d, s)));
    };
    const char* const xeHeading = "\n\nTrait subsets with maximum partial correlation ro(XE):\nTRC\toptimal subset of traits\n";
    const char* const xeLine =
        "Trait ranking criterion (TRC): 1 (both trait-divergence and trait-convergence assembly patterns)\n";
    const Case cases[] = {
        {1, "ranking_sixFormda.txt", -1, "sChRank_TDAP_TCAP.txt", true, false, rXE, xeHeading, xeLine},
        {1, "ranking_tiesFormda.txt", -1, "sChRank_TDAP_TCAP.txt", true, false, rXE, xeHeading, xeLine},
        {1, "ranking_sixFormda.txt", 2, "sChRank_TDAP_TCAP.txt", true, false, rXE, xeHeading, xeLine},
        {10, "ranking_sixFormda.txt", -1, "sChRank_TCAP.txt", false, false, rTE,
         "\n\nTrait subsets with maximum partial correlation ro(TE):\nTRC\toptimal subset of traits\n",
         "Trait ranking criterion (TRC): 10 (Trait-convergence assembly patterns, TCAP)\n"},
        {9, "ranking_sixFormda.txt", -1, "sChRank_TDAP.txt", true, true,
         [&](const Data& d, const std::vector<int>& s) { return Partial(rXE(d, s), rXT(d, s), rTE(d, s)); },
         "\n\nTrait subsets with maximum partial correlation ro(XE.T):\nTRC\toptimal subset of traits\n",
         "Trait ranking criterion (TRC): 9 (Trait-divergence assembly patterns, TDAP)\n"},
        {16, "ranking_sixFormda.txt", -1, "sChRank_AlphaDivergence.txt", false, false,
         [](const Data& d, const std::vector<int>& s) { return Mantel(Manhattan(Rao(d, Gower(d, s))), Euclid(d.E)); },
         "\n\nTrait subsets with maximum correlation ro(RE):\nTRC\toptimal subset of traits\n",
         "Trait ranking criterion (TRC): 16 (alpha divergence: ro(RE))\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.criterion) + " " + c.fixture + " " + std::to_string(c.unused));
        UseData(c.fixture);
        const Data d = ReadFixture(DataFixture(c.fixture));
        Answers a;
        a.criterion = c.criterion;
        a.resemblanceAsked = c.resemblanceAsked;
        if (c.unused >= 0) {
            for (int j = 0; j < d.nT; j++) a.traits += j == c.unused ? "0\n" : "1\n";
            a.kMax = d.nT - 1;
        }
        const KelborResult run = Run(a);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_NE(run.out.find(std::string("\n\nResults on file ") + c.file + "\n"), std::string::npos);
        const std::string file = folder_.Read(c.file);
        EXPECT_NE(file.find(c.criterionLine), std::string::npos);
        EXPECT_NE(file.find(c.unused < 0 ? "\nAll traits were considered.\n"
                                         : "\nTraits that were considered:\nt1 t2 t4 t5 t6 \n"),
                  std::string::npos);
        const std::vector<Evaluated> all =
            EvaluateAll(d, [&](const std::vector<int>& s) { return c.value(d, s); }, c.unused);
        ExpectSameReport(Between(file, "Ranking criterion value, and optimal subset with 1 traits", "\nElapsed time"),
                         ExpectedSubsetRanking(d, all, c.absolute, c.listHeading, a.kMax));
    }
}

// Beta niche conservation ro(PT) x ro(TE) of every subset from its definition: the file
// opens with the summary of the best subset of each size, followed by the whole report,
// banner, title, both lists of the 100 best and the elapsed time included.
TEST_F(RankingTest, NicheConservationRankingOpensWithItsSummaryAndKeepsTheWholeReport)
{
    const Data& d = Six();
    const Matrix DE = Euclid(d.E);
    const Matrix DP = Euclid(Product(UnitRows(Transposed(d.W)), UnitRows(d.F)));
    const std::vector<Evaluated> all = EvaluateAll(d, [&](const std::vector<int>& s) {
        const Matrix DT = Euclid(Traits(d, s));
        return Mantel(DP, DT) * Mantel(DE, DT);
    });
    Answers a;
    a.criterion = 14;
    const KelborResult run = Run(a);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("\n\nResults on file sChRank_BetaNicheConserv.txt\n"), std::string::npos);
    const std::string file = folder_.Read("sChRank_BetaNicheConserv.txt");

    std::string labels, types, values, perSize;
    for (int k = 1; k <= d.nT; k++) {
        const Evaluated* best = nullptr;
        for (const Evaluated& e : all)
            if (int(e.subset.size()) == k && (!best || e.value > best->value)) best = &e;
        labels += Labels(d, best->subset) + "\n";
        types += "8    \t";
        values += Format("%-13.6g", best->value) + "\t";
        perSize += "Ranking criterion values, groups and optimal subset with " + std::to_string(k) + " traits: \t" +
                   Format("%-12.6g", best->value) + "\t8 groups\t" + Labels(d, best->subset) + "\n";
    }
    std::vector<Evaluated> sorted;
    for (const Evaluated& e : all)
        if (e.value > 0) sorted.push_back(e);
    std::stable_sort(sorted.begin(), sorted.end(), [](const Evaluated& x, const Evaluated& y) { return x.value > y.value; });
    std::string list;
    for (const Evaluated& e : sorted) list += Format("%-12.6g", e.value) + "\t8 groups\t" + Labels(d, e.subset) + "\n";
    for (size_t i = sorted.size(); i < 100; i++) list += "0           \t0 groups\t\n";
    const std::string rule(70, '-');
    const std::string top = labels + "\n" + types + "\n" + values + "\n" +
                            "CHARACTER-BASED COMMUNITY ANALYSIS                    KELBOR v.2.12.32\n\n" + rule +
                            "\nTRAIT SUBSET OPTIMIZATION\n" + rule + "\n<time>\nSession:        s \nFormatted data: data.txt \n";
    ExpectSameReport(file.substr(0, top.size()), top);
    EXPECT_NE(file.find("Trait ranking criterion (TRC): 14 (beta niche conservation: ro(PT) * ro(TE))\nPooling of OTUs: 2 "
                        "(polythetic)\n"),
              std::string::npos);
    ExpectSameReport(Between(file, "Ranking criterion values, groups", "Elapsed time"),
                     perSize +
                         "\n\nTrait subsets and number of types with maximum matrix correlation:\nTRC\tn groups\toptimal "
                         "subset of traits\n" +
                         list +
                         "\n\nTrait subsets with maximum matrix correlation (only optimal number of types "
                         "presented):\nTRC\tn groups\toptimal subset of traits\n" +
                         list);
    const std::vector<std::string> lines = Lines(file);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().rfind("Elapsed time: ", 0), 0u) << lines.back();
}

// Every other criterion runs end to end and writes its file, with the criterion's own text
// in the heading (never an empty or unrelated option text) and a result for every size.
TEST_F(RankingTest, EveryCriterionWritesItsFileWithItsHeading)
{
    struct Case {
        int criterion;
        const char* file;
        const char* text;
        const char* listHeading;  // empty: the niche-conservation layout
    };
    const Case cases[] = {
        {11, "sChRank_PSAP_X.txt", "11 (correlation of phylogenetically structured assembly patterns, PSAP to both",
         "Trait subsets with maximum correlation ro(PX):"},
        {12, "sChRank_PSAP_X_T.txt", "12 (correlation of phylogenetically structured assembly patterns, PSAP to "
                                     "trait-divergence, TDAP)",
         "Trait subsets with maximum correlation ro(PX.T):"},
        {13, "sChRank_PSAP_T.txt", "13 (correlation of phylogenetically structured assembly patterns, PSAP to "
                                   "trait-convergence assembly patterns, TCAP)",
         "Trait subsets with maximum correlation ro(PT):"},
        {15, "sChRank_AlphaBetaNicheConserv.txt", "15 (alpha and beta niche conservation: ro(PX) * ro(XE))", ""},
        {17, "sChRank_BetaDivergence.txt", "17 (beta divergence: ro(XE.TR))",
         "Trait subsets with maximum partial correlation ro(XE.TR):"},
        {21, "sChRank_roXY.txt", "21 (r(XY))", "Trait subsets with maximum correlation ro(XY):"},
        {22, "sChRank_roTY.txt", "22 (r(TY))", "Trait subsets with maximum correlation ro(TY):"},
        {23, "sChRank_roXY_T.txt", "23 (r(XY.T))", "Trait subsets with maximum partial correlation ro(XY.T):"},
        {24, "sChRank_DarkDiversity.txt", "24 (dark diversity: r(SE))", "Trait subsets with maximum correlation ro(SE):"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.criterion);
        Answers a;
        a.criterion = c.criterion;
        a.kMin = 2;
        a.kMax = 4;
        const KelborResult run = Run(a);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_NE(run.out.find(std::string("\n\nResults on file ") + c.file + "\n"), std::string::npos);
        const std::string file = folder_.Read(c.file);
        EXPECT_NE(file.find(std::string("\nTrait ranking criterion (TRC): ") + c.text), std::string::npos);
        EXPECT_EQ(file.find("dark diversity"), c.criterion == 24 ? file.find(c.text) + 4 : std::string::npos);
        EXPECT_EQ(file.find("(null)"), std::string::npos);
        EXPECT_EQ(file.find("nan"), std::string::npos);
        const char* perSize = *c.listHeading ? "Ranking criterion value, and optimal subset with "
                                             : "Ranking criterion values, groups and optimal subset with ";
        int sizes = 0;
        for (const std::string& line : Lines(file))
            if (line.rfind(perSize, 0) == 0) {
                sizes++;
                EXPECT_EQ(line.find("none"), std::string::npos) << line;
            }
        EXPECT_EQ(sizes, 3);
        if (*c.listHeading) {
            EXPECT_NE(file.find(std::string("\n\n") + c.listHeading + "\nTRC\toptimal subset of traits\n"), std::string::npos);
            EXPECT_NE(file.find("\n\nTrait subsets with maximum rank for each number of traits:\nTRC         \tSubset of "
                                "traits\n"),
                      std::string::npos);
            EXPECT_NE(file.find("\nMaximum number of processors the program used: 1\n"), std::string::npos);
        } else {
            EXPECT_EQ(file.rfind("CHARACTER-BASED COMMUNITY ANALYSIS"), file.find("CHARACTER-BASED COMMUNITY ANALYSIS"));
            EXPECT_NE(file.find("\n\nTrait subsets with maximum matrix correlation (only optimal number of types "
                                "presented):\n"),
                      std::string::npos);
        }
    }
}

// Criteria the data cannot support bring the whole menu back, without a message: without
// E and phylogeny only 21, 22 and 23 are listed, and 17 is refused like 16 is.
TEST_F(RankingTest, CriteriaTheDataCannotSupportBringTheMenuBack)
{
    UseData("ranking_noEFormda.txt");
    const std::string menu = "Trait ranking criterion maximized: \n   21  r(XY)\n   22  r(TY)\n   23  r(XY.T)\n\n21. r(XY)";
    Answers a;
    a.before = "1\n9\n16\n17\n14\n11\n24\n";
    a.criterion = 21;
    a.environment = false;
    const KelborResult run = Run(a);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    size_t count = 0;
    for (size_t at = run.out.find(menu); at != std::string::npos; at = run.out.find(menu, at + 1)) count++;
    EXPECT_EQ(count, 8u);
    EXPECT_TRUE(folder_.Exists("sChRank_roXY.txt"));
    EXPECT_FALSE(folder_.Exists("sChRank_BetaDivergence.txt"));
}

// With a nominal trait 22 is accepted although it is not listed, and 23 is refused.
TEST_F(RankingTest, ANominalTraitHidesTheTraitAverageCriteriaButKeeps22)
{
    UseData("ranking_nominalFormda.txt");
    Answers a;
    a.before = "23\n9\n";
    a.criterion = 22;
    const KelborResult run = Run(a);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out.find("   22  r(TY)\n"), std::string::npos);
    size_t count = 0;
    for (size_t at = run.out.find("Trait ranking criterion maximized: \n"); at != std::string::npos;
         at = run.out.find("Trait ranking criterion maximized: \n", at + 1))
        count++;
    EXPECT_EQ(count, 3u);
    EXPECT_TRUE(folder_.Exists("sChRank_roTY.txt"));
}

// The subsets are evaluated on as many threads as the preferences allow; the ranking file,
// intermediate lines included, is the one a single thread writes. Structures are written in
// order, and a second run gives the same criterion values as a run without them.
TEST_F(RankingTest, RankingFilesDoNotDependOnTheThreadsOrOnTheStructuresFile)
{
    struct Case {
        int criterion, congruence;
        const char* name;
    };
    for (const Case& c : {Case{1, 1, "sChRank_TDAP_TCAP.txt"}, Case{16, 1, "sChRank_AlphaDivergence.txt"},
                          Case{14, 1, "sChRank_BetaNicheConserv.txt"}, Case{9, 2, "sChRank_TDAP.txt"}}) {
        SCOPED_TRACE(c.criterion);
        Answers a;
        a.criterion = c.criterion;
        a.congruence = c.congruence;
        a.resemblanceAsked = c.criterion != 16;
        a.intermediate = 'y';
        const std::string name = c.name;
        std::vector<std::string> files;
        for (const std::string& prefs : {Preferences('n', 1, 1), Preferences('n', 1, 8), Preferences('y', 1, 8)}) {
            folder_.Write("KELBOR.prf", prefs);
            const KelborResult run = Run(a);
            ASSERT_EQ(run.status, 0) << run.err;
            files.push_back(WithoutElapsedTime(folder_.Read(name)));
        }
        EXPECT_EQ(files[1], files[0]);
        EXPECT_EQ(files[2], files[0]);
        EXPECT_NE(folder_.Read("sStr.txt").find("Similarity matrix between 8 populations, based on 6 traits:"),
                  std::string::npos);
    }
}

// The count of matching absences stored as 2 reads as "not" in both ranking headings.
TEST_F(RankingTest, AnUnusualDoubleAbsenceSettingReadsNot)
{
    folder_.Write("KELBOR.prf", Preferences('n', 2, 1));
    for (int criterion : {1, 14}) {
        Answers a;
        a.criterion = criterion;
        a.kMax = 1;
        ASSERT_EQ(Run(a).status, 0);
    }
    EXPECT_NE(folder_.Read("sChRank_TDAP_TCAP.txt").find("binary traits? not\n"), std::string::npos);
    EXPECT_NE(folder_.Read("sChRank_BetaNicheConserv.txt").find("binary traits? not\n"), std::string::npos);
}

// A missing value of E is left out of DE in both rankings: communities 1 and 3, whose
// second variable is missing at 3, are |9.21 - 0.69| = 8.52 apart on the first alone.
TEST_F(RankingTest, AMissingEnvironmentalValueIsLeftOutOfDEInBothRankings)
{
    UseData("ranking_missingEFormda.txt");
    folder_.Write("KELBOR.prf", Preferences('y', 1, 1));
    std::vector<std::string> blocks;
    for (int criterion : {1, 14}) {
        SCOPED_TRACE(criterion);
        Answers a;
        a.criterion = criterion;
        a.kMax = 1;
        const KelborResult run = Run(a);
        ASSERT_EQ(run.status, 0) << run.err;
        const std::vector<std::string> lines = Lines(folder_.Read("sStr.txt"));
        ASSERT_GT(lines.size(), 8u);
        EXPECT_EQ(lines[0], criterion == 1 ? "Resemblance matrix between 7 communities based on 2 environmental variables:"
                                           : "Resemblance matrix between 7 relevés based on 2 environmental variables:");
        std::string block;
        for (int i = 1; i <= 7; i++) block += lines[size_t(i)] + "\n";
        blocks.push_back(block);
        EXPECT_EQ(lines[3].substr(0, lines[3].find('\t')), "8.52");
    }
    EXPECT_EQ(blocks[1], blocks[0]);
}

// A ranking leaves none of its settings to the functional analysis that follows it in the
// same run: the print file is the one the analysis writes alone.
TEST_F(RankingTest, AFunctionalAnalysisAfterARankingWritesWhatItWritesAlone)
{
    const std::string analysis = "H\n0\nk\n1 2 3 4 5 6 7 8\n1\n1\n6\nm\n1\n2\nn\n1\nn\n1\ny\n9\nt\n0\nn\n2\n5\nn\n\nC\nC\nX\n";
    Answers ranking;
    ranking.criterion = 14;
    ranking.groups = "1 1 2 2 3 3 4 4";
    ranking.fuzzy = 0;
    ranking.mantel = 'r';
    ranking.standardize = 'n';
    ranking.kMin = 2;
    ranking.kMax = 3;
    std::string both = ranking.Text();
    both.resize(both.size() - std::string("C\nC\nX\n").size());
    KelborFolder alone;
    alone.Write("data.txt", DataFixture("ranking_sixFormda.txt"));
    alone.Write("sTrk.txt", "data.txt\n07Jul17\n");
    const KelborResult first = alone.Run("O\ns\nV\n" + analysis);
    ASSERT_EQ(first.status, 0) << first.err;
    const KelborResult second = folder_.Run(both + analysis);
    ASSERT_EQ(second.status, 0) << second.err;
    ASSERT_TRUE(folder_.Exists("sChRank_BetaNicheConserv.txt"));
    const std::string expected = WithoutElapsedTime(alone.Read("sZaraze.txt"));
    ASSERT_NE(expected.find("EXPLORATION OF COMMUNITY DATA STRUCTURES"), std::string::npos);
    EXPECT_EQ(WithoutElapsedTime(folder_.Read("sZaraze.txt")), expected);
}

// With a single OTU type nothing is evaluated: every size reports "none" (the plain
// criterion's start value beside it) and the lists stay empty; the niche-conservation
// summary then has empty label lines, 0 types and the start value. The random-results
// file the preferences ask for is left behind empty.
TEST_F(RankingTest, OneOTUTypeEvaluatesNothingAndReportsNone)
{
    folder_.Write("KELBOR.prf", Preferences('n', 1, 1, 'y'));
    Answers a;
    a.groups = "4 4 4 4 4 4 4 4";
    a.kMin = 2;
    a.kMax = 3;
    ASSERT_EQ(Run(a).status, 0);
    const std::string subsets = folder_.Read("sChRank_TDAP_TCAP.txt");
    EXPECT_NE(subsets.find("Ranking criterion value, and optimal subset with 2 traits: \t-1.79769e+308\tnone\n"
                           "Ranking criterion value, and optimal subset with 3 traits: \t-1.79769e+308\tnone\n\n\n"
                           "Trait subsets with maximum partial correlation ro(XE):\nTRC\toptimal subset of traits\n\n\n"
                           "Trait subsets with maximum rank for each number of traits:\nTRC         \tSubset of traits\n"
                           "-1.79769e+308\tnone\n-1.79769e+308\tnone\n\nElapsed time: "),
              std::string::npos)
        << subsets;
    EXPECT_TRUE(folder_.Exists("sRDa.txt"));
    EXPECT_EQ(folder_.Read("sRDa.txt"), "");

    a.criterion = 14;
    ASSERT_EQ(Run(a).status, 0);
    const std::string niche = folder_.Read("sChRank_BetaNicheConserv.txt");
    EXPECT_EQ(niche.rfind("\n\n\n0    \t0    \t\n-1.79769e+308\t-1.79769e+308\t\nCHARACTER-BASED", 0), 0u) << niche;
    EXPECT_NE(niche.find("optimal subset with 2 traits: \t-1.79769e+308\t0 groups\tnone\n"), std::string::npos);
}

}  // namespace
