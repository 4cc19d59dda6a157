// Reports of the randomization analysis of variance: the analysis-of-variance report in its
// Qb and F forms, in English and Portuguese, the report of the statistic constructor, and the
// intermediate table whose rows reproduce the probabilities.
#include "randtests/manova.h"

#include "numeric/printed_text.h"
#include "numeric/thread_count.h"
#include "randtests/manova_design.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The report with its time stamp (the fifth line) replaced by "<time>".
std::string WithoutTime(const std::string& text)
{
    // The counter starts at 0, so k == 4 is the fifth line. The report opens with an empty line,
    // then a rule, the title, a second rule and the time stamp, so that empty line counts as the
    // first.
    std::istringstream lines(text);
    std::string line, out;
    for (int k = 0; std::getline(lines, line); k++) out += (k == 4 ? std::string("<time>") : line) + "\n";
    // getline drops the line ends and the loop gives one back to every line, the last included. If
    // the text did not end in a newline, the extra one is taken off, so a missing final newline
    // still shows as a difference. The test for empty text comes first because back() needs at
    // least one character.
    if (!text.empty() && text.back() != '\n') out.pop_back();
    return out;
}

// The reports use two rule widths: 79 dashes around the title and under the heads of the
// intermediate table, 78 dashes between the sections of a results table. The comparisons are
// exact, so the two cannot be exchanged.
const std::string kRule79(79, '-');
const std::string kRule78(78, '-');

}  // namespace

TEST(ManovaReport, AnalysisOfVarianceForms)
{
    // x = 0, 1, 5, 7 in two groups: Qt = (1 + 25 + 49 + 16 + 36 + 4)/4 = 32.75, the groups'
    // Qw 1/2 and 4/2, Qb = 30.25. With x = 0, 0, 5, 5 every Qw is 0 and F has no value.
    Threads one(1);
    // Each case compares the whole report, including the line "Maximum number of threads: 1", so
    // the guard above has to hold the thread count at 1 while the cases run.
    struct Case {
        const char* name;
        std::vector<double> x;
        bool optF;
        int language;
        std::string table;
    };
    // Builds the five opening lines in the form WithoutTime leaves them, with "<time>" as the
    // fifth. A change in the number of lines here must go with a change of the index tested there.
    const auto heading = [](const std::string& title) { return "\n" + kRule79 + "\n" + title + "\n" + kRule79 + "\n<time>\n"; };
    // The first case gives Qw = 0.5 + 2 = 2.5 and Qt = 30.25 + 2.5 = 32.75. In the second the
    // group means are 0 and 5 about a mean of 2.5, so Qb = 4 * 6.25 = 25 and Qw = 0. The F column
    // then holds "-" in place of a quotient, while P is still printed as 1. Spaces and tabs are
    // part of what is compared.
    const Case cases[] = {
        {"Qb, English",
         {0, 1, 5, 7},
         false,
         0,
         heading("RANDOMIZATION TEST") +
             "Elapsed time: 1.5 seconds\n"
             "Maximum number of threads: 1\n"
             "Number of random permutations plus observed data set: 1\n"
             "Random number generation initializer: 12345\n"
             "Group partition of sampling units:\n"
             "Sampling units:    u1 u2 u3 u4\n"
             "Factor A: \n"
             "Groups:            1 1 2 2\n"
             "\n"
             "Permuted data were vectors of raw data.\n"
             "Randomization restrictions:none\n"
             "\n\n"
             "Source of variation   \tSum of squares(Q)   \t P(QbNULL>=Qb)\n" +
             kRule78 +
             "\n\n"
             "Factor A: \n"
             "Between groups        \t               30.25\t1\n"
             "Within groups         \t                 2.5\n" +
             kRule78 +
             "\n"
             "Total                 \t               32.75\n"},
        {"F without within variation, Portuguese",
         {0, 0, 5, 5},
         true,
         2,
         heading("TESTE DE ALEATORIZACAO") +
             "Tempo decorrido: 1.5 seconds\n"
             "Maximum number of threads: 1\n"
             "Numero de permutacoes aleatorias mais dados observados: 1\n"
             "Inicializador da geracao de numeros aleatorios: 12345\n"
             "Particao das unidades amostrais em grupos:\n"
             "Unidades amostrais:  u1 u2 u3 u4\n"
             "Fator A: \n"
             "Grupos:              1 1 2 2\n"
             "\n"
             "Dados usados foram vetores de dados brutos.\n"
             "Restricoes na aleatorizacao:\tnenhuma\n"
             "\n\n"
             "Fonte de variacao     \tSoma de quadrados(Q)\t     F=Qb/Qw\t P(FNULL>=F)\n" +
             kRule78 +
             "\n"
             "Fator A:\n"
             "Entre grupos          \t                  25\t           -\t1\n"
             "Dentro de grupos      \t                   0\n" +
             kRule78 +
             "\n"
             "Total                 \t                  25\n"},
    };
    for (const Case& c : cases) {
        // Each value becomes a unit with one coordinate. The indices are fixed, so every case must
        // supply four values, to match the four group labels.
        ManovaDesign design({{c.x[0]}, {c.x[1]}, {c.x[2]}, {c.x[3]}}, {{1, 1, 2, 2}});
        // The observed data set is the only one counted, so P is 1 in both tables whatever the
        // random generator gives.
        design.in.nPermutations = 1;
        design.in.optF = c.optF;
        design.in.language = c.language;
        RandomizationTestManova t(&design.in);
        // A measured time would differ from run to run, so a fixed one is set before printing. 1.5
        // is exact in binary and prints without rounding digits.
        t.SetElapsedTime(1.5f);
        const std::string text =
            Printed([&](FILE* f) { t.PrintManovaResults(f, design.in.unitNames, design.in.digits); });
        EXPECT_EQ(WithoutTime(text), c.table) << c.name;
    }
}

TEST(ManovaReport, StatisticReport)
{
    // ANOSIM of x = 0, 1, 5, 7: the within pairs hold ranks 1 and 2, the between pairs 3 to
    // 6, so R = (4.5 - 1.5)/(6/2) = 1.
    Threads one(1);
    ManovaDesign design({{0}, {1}, {5}, {7}}, {{1, 1, 2, 2}});
    design.in.nPermutations = 1;
    // The nesting groups cross the factor: units 1 and 3 form one, units 2 and 4 the other. The
    // expected text shows these labels twice, below the groups of factor A and again under the
    // randomization restrictions.
    design.SetNesting({1, 2, 1, 2});
    // The second argument selects the statistic; with 4 the report names ANOSIM and prints R in
    // place of the table of sums of squares.
    RandomizationTestManova t(&design.in, 4);
    t.SetElapsedTime(2);
    const std::string text = Printed([&](FILE* f) { t.PrintManovaResults(f, design.in.unitNames, 6, false, 0); });
    // This form has its own layout, so the table of the previous test cannot be reused: the row of
    // groups is spaced differently, the nesting labels have a row of their own, and the 78-dash
    // rule follows the last nesting label on the same line.
    EXPECT_EQ(WithoutTime(text), "\n" + kRule79 + "\nRANDOMIZATION TEST\n" + kRule79 +
                                     "\n<time>\n"
                                     "Elapsed time: 2 seconds\n"
                                     "Maximum number of threads: 1\n"
                                     "Number of random permutations plus observed data: 1\n"
                                     "Random number generation initializer: 12345\n"
                                     "Group partition of sampling units:\n"
                                     "Sampling units:    u1 u2 u3 u4\n"
                                     "Factor A: \n"
                                     "Groups:              1 1 2 2\n"
                                     " 1 2\n"
                                     "\n"
                                     "(*) Probabilities P generated for the ANOSIM statistic (R, Clarke 1993).\n"
                                     "\n"
                                     "Randomization restrictions:\n"
                                     "Random permutation within nesting groups:\t 1 2 1 2" +
                                     kRule78 +
                                     "\n"
                                     "Factor A:\n"
                                     "ANOSIM R:\t1\tP(R_Rnd>=R):\t1\n");
}

TEST(ManovaReport, IntermediateTableRowsReproduceTheProbabilities)
{
    // Each row of the table holds one data set's statistics with 17 digits, the observed one
    // first: the rows at least as extreme as the first, over the data sets, are the P, in
    // the parallel loop and in the serial twin alike.
    for (bool parallel : {true, false}) {
        Threads one(1);
        ManovaDesign design(ReferencePoints(), {ReferenceA(), ReferenceB()});
        design.in.nPermutations = 300;
        // 17 significant digits are enough to bring a double back unchanged from its decimal text.
        // The exact comparison of the first row with the sums of squares at the end of the loop
        // depends on this.
        design.in.digits = 17;
        design.in.intermediateTable = true;
        std::FILE* f = std::tmpfile();
        // The table is written to this file while the randomization runs, so the file has to be
        // set before the test object is built and stay open until the run is over.
        design.in.report = f;
        std::vector<double> p, observed;
        // Copies the results out while the object still exists, since each branch below destroys
        // its own at the closing brace. The order A, B, A x B, all factors is that of the table's
        // columns: main effects lie on the diagonal, the interaction at [0][1], and the all-factor
        // cell at [2][2], one past the last factor.
        const auto keep = [&](RandomizationTestManova& t) {
            const manovaResults res = t.GetManovaResults();
            p = {res.probabilities[0][0], res.probabilities[1][1], res.probabilities[0][1], res.probabilities[2][2]};
            observed = {res.sumSquares[0][0], res.sumSquares[1][1], res.sumSquares[0][1], res.sumSquares[2][2]};
        };
        // The constructor that takes the input runs the parallel loop itself. The serial twin
        // starts from an empty object and runs only when its method is called.
        if (parallel) {
            RandomizationTestManova t(&design.in);
            keep(t);
        } else {
            RandomizationTestManova t;
            t.RandomizationTestManova_NotThreadSafe(&design.in);
            keep(t);
        }
        // A stream that was written to must be repositioned before it is read, and reading has to
        // start from the top of the file.
        std::rewind(f);
        std::string text;
        // The character is kept in an int so that EOF stays distinct from every byte value; it is
        // narrowed only once it is known to be a character.
        for (int ch; (ch = std::fgetc(f)) != EOF;) text.push_back(static_cast<char>(ch));
        std::fclose(f);

        std::istringstream lines(text);
        std::string line;
        // Skips whatever the report prints before the table. rfind with position 0 can match only
        // at the start of the line, so this is a prefix test. The line it stops at is left in the
        // variable for the full comparison below.
        while (std::getline(lines, line) && line.rfind("A\tB\t", 0) != 0) {
        }
        EXPECT_EQ(line, "A\tB\tA x B\tAll factors\tRandom permutations");
        std::getline(lines, line);
        EXPECT_EQ(line, kRule79);
        std::vector<std::vector<double>> rows;
        std::set<std::string> orders;
        while (std::getline(lines, line)) {
            std::istringstream fields(line);
            std::vector<double> v(4);
            // Extraction skips tabs and padding alike, so the four statistics are read without
            // regard to the column widths.
            for (double& x : v) fields >> x;
            rows.push_back(v);
            // The unit names begin with 'u' and the numbers before them contain no such letter, so
            // the first 'u' marks where the permuted order starts.
            orders.insert(line.substr(line.find('u')));
        }
        // The 300 rows include the observed data. The check must stop the test when it fails,
        // because rows[0] is read next.
        ASSERT_EQ(rows.size(), 300u);
        // Twelve units have 12! = 479001600 orders, so repeats among 300 rows should be rare. The
        // bound of 250 still tolerates some, but fails if the rows keep showing the same order.
        EXPECT_GT(orders.size(), 250u) << "each row shows its own permuted order";
        // Recounts P from the printed rows. The relative tolerance of 1e-9 lets ties count
        // although rounding may differ in the last digits. The first row always counts itself, so
        // the smallest possible result is 1/300.
        for (int k = 0; k < 4; k++) {
            int atLeast = 0;
            for (const auto& row : rows)
                if (row[k] >= rows[0][k] - 1e-9 * std::fabs(rows[0][k])) atLeast++;
            EXPECT_DOUBLE_EQ(atLeast / 300.0, p[k]) << "column " << k << (parallel ? " parallel" : " serial");
            EXPECT_EQ(rows[0][k], observed[k]);
        }
    }
}

TEST(ManovaReport, ProbabilitiesFromOtherRunsAsAMixedDesign)
{
    ManovaDesign design(ReferencePoints(), {ReferenceA(), ReferenceB()});
    design.in.nPermutations = 1;
    RandomizationTestManova t(&design.in);
    // The cells follow the layout of the results: 0.25 for A, 0.75 for B, 0.5 for A x B at [0][1]
    // and 0.0625 for all factors at [2][2]. The values differ from one another, so a probability
    // printed in the wrong row would be noticed. No check looks for the 0.125 at [0][2].
    const double row0[3] = {0.25, 0.5, 0.125}, row1[3] = {0, 0.75, 0}, row2[3] = {0, 0, 0.0625};
    const double* P[3] = {row0, row1, row2};
    // The replacement has to come before printing. The single data set of this run gave P = 1, and
    // the rows checked below must show the supplied values instead.
    EXPECT_TRUE(t.ReplaceProbabilities(P, nullptr));
    const std::string text = Printed([&](FILE* f) { t.PrintManovaResults(f, design.in.unitNames, 8, 0, nullptr, true); });
    // The explanation of the mixed design is matched as one piece, with its line breaks. It takes
    // the place of the usual sentence on the permuted data, which is why "Permuted data were" must
    // be absent. The asterisk in the table head refers to the "(*)" note at its end.
    EXPECT_NE(text.find("\nVectors of raw data were used to generate probabilities for the main effects while vectors "
                        "of residuals were used for double interactions (both factor effects removed).\nFor each main "
                        "effect permutations were restricted within the groups defined by the combination of the other "
                        "factors.\nFor the all-factor combination effect permutations were unrestricted.\n\n(*) "
                        "Probabilities P generated for sum of squares (Qb), except for interactions, where F=Qb/Qw was "
                        "used as test criterion.\n"),
              std::string::npos);
    EXPECT_EQ(text.find("Permuted data were"), std::string::npos);
    EXPECT_NE(text.find("\t P(QbNULL>=Qb) *\n"), std::string::npos);
    // Only the probabilities are replaced; the sums of squares are still those of this design. At
    // 8 digits they add up: 104.83333 + 16.083333 + 2.1666667 = 123.08333, the all-factor row.
    EXPECT_NE(text.find("\t           104.83333\t0.25\n"), std::string::npos);
    EXPECT_NE(text.find("\t           16.083333\t0.75\n"), std::string::npos);
    EXPECT_NE(text.find("A         x B        \t           2.1666667\t0.5\n"), std::string::npos);
    EXPECT_NE(text.find("\t           123.08333\t0.0625\n"), std::string::npos);
}

namespace {

// One report as read back from the text. The frequency is the number in the last column of the row
// "Between groups", here a count of data sets and not a proportion. The heading flag tells whether
// an elapsed-time line followed the report's opening line.
struct PermutationReport {
    int number = 0;
    std::vector<int> order;  // 0-based units at positions 0 ..
    double between = 0, frequency = 0;
    bool heading = false;
};

// The per-permutation reports of a run, in the order printed.
std::vector<PermutationReport> Reports(const std::string& text)
{
    // The line with the permutation number opens a new entry, and the lines after it fill the
    // latest one. The rows with the order and with the sum of squares use back() directly, so the
    // text must hold an opening line before the first of them.
    std::vector<PermutationReport> reports;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("INTERMEDIATE RESULTS Permutation ", 0) == 0) {
            reports.emplace_back();
            // 33 is the length of the prefix just matched, its final space included; the 45 used
            // for the permuted order likewise counts the tab. A change in either text needs its
            // offset changed too.
            reports.back().number = std::stoi(line.substr(33));
        } else if (line.rfind("Random permutation of sampling unit vectors:\t", 0) == 0) {
            std::istringstream units(line.substr(45));
            // Turns names into indices: "u3" loses its letter and becomes 2, which can index the
            // data directly.
            for (std::string u; units >> u;) reports.back().order.push_back(std::stoi(u.substr(1)) - 1);
        } else if (line.rfind("Elapsed time:", 0) == 0 && !reports.empty()) {
            // An elapsed-time line may also come before the first report, when there is no entry
            // to mark; the test for an empty list covers that.
            reports.back().heading = true;
        } else if (line.rfind("Between groups", 0) == 0) {
            // The row's label is padded to 22 characters. What follows is a tab, the sum of
            // squares, another tab and the count, and extraction skips the blanks between them.
            std::istringstream values(line.substr(22));
            values >> reports.back().between >> reports.back().frequency;
        }
    }
    return reports;
}

}  // namespace

TEST(ManovaReport, ReportOfEachPermutation)
{
    // Balancing is active (balancing always): still one report of the observed data, before
    // the permutations, each of which then has its own report. The parallel loop shows each
    // permutation's Qb with the starting counts, the serial twin the observed Qb with the
    // counts reached so far.
    const std::vector<double> x = {0, 1, 5, 7};
    for (bool parallel : {true, false}) {
        Threads one(1);
        ManovaDesign design({{0}, {1}, {5}, {7}}, {{1, 1, 2, 2}});
        design.in.nPermutations = 6;
        design.in.reportEachPermutation = true;
        // The two groups are equal in size, so balanceUnequal alone would have nothing to even
        // out; balanceAlways keeps the balancing active all the same.
        design.in.balanceUnequal = design.in.balanceAlways = true;
        std::FILE* f = std::tmpfile();
        design.in.report = f;
        double finalCount;
        if (parallel) {
            RandomizationTestManova t(&design.in);
            // P is the count divided by the 6 data sets, so multiplying by 6 gives the count back,
            // up to rounding.
            finalCount = t.GetManovaResults().probabilities[0][0] * 6;
        } else {
            RandomizationTestManova t;
            t.RandomizationTestManova_NotThreadSafe(&design.in);
            finalCount = t.GetManovaResults().probabilities[0][0] * 6;
        }
        std::rewind(f);
        std::string text;
        for (int ch; (ch = std::fgetc(f)) != EOF;) text.push_back(static_cast<char>(ch));
        std::fclose(f);
        const std::vector<PermutationReport> reports = Reports(text);
        ASSERT_EQ(reports.size(), 6u) << parallel;
        // The observed data set counts itself, so the counts start at 1 and may never fall below
        // that.
        double previous = 1;
        for (int i = 0; i < 6; i++) {
            const PermutationReport& r = reports[i];
            EXPECT_EQ(r.number, i + 1);
            EXPECT_EQ(r.heading, i == 0);
            ASSERT_EQ(r.order.size(), 4u);
            if (i == 0 || !parallel) {
                EXPECT_DOUBLE_EQ(r.between, 30.25);
            } else {
                // Qb of the permuted data from the group means: positions 0, 1 form group 1.
                const double a = (x[r.order[0]] + x[r.order[1]]) / 2, b = (x[r.order[2]] + x[r.order[3]]) / 2;
                const double m = 13.0 / 4;
                // The sum was read from printed text with limited digits, so the tolerance is far
                // wider than rounding in the arithmetic would need.
                EXPECT_NEAR(r.between, 2 * (a - m) * (a - m) + 2 * (b - m) * (b - m), 1e-4);
            }
            if (parallel) {
                EXPECT_EQ(r.frequency, 1);
            } else {
                // A running count can only grow or stay, and after i + 1 data sets it cannot
                // exceed i + 1.
                EXPECT_GE(r.frequency, previous);
                EXPECT_LE(r.frequency, i + 1);
                previous = r.frequency;
            }
        }
        // The serial twin's last report shows the final count.
        if (!parallel) {
            EXPECT_NEAR(reports.back().frequency, finalCount, 1e-9);
        }
    }
}

TEST(ManovaReport, BlockDesignWithThreeFactorsAndContrasts)
{
    // The balanced 2 x 2 x 2 design (adonis2 sums of squares in test_manova_sums.cpp): the
    // block A shows Q without P and takes no pair row, nor is there a three-factor or an
    // all-factor row; the within Q holds the block's interactions and the three-factor one:
    // 46.5 + 26.8125 + 6.5625 + 6.3125 = 86.1875.
    Threads one(1);
    // 16 units with three variables each. A changes after 8 units, B after 4 and C after 2, so
    // each of the 8 cells holds two units.
    ManovaDesign design({{1, 2, 0}, {2, 3, 1}, {0, 1, 1}, {3, 3, 0}, {5, 1, 2}, {6, 4, 2}, {4, 2, 3}, {7, 3, 1},
                         {2, 8, 0}, {3, 6, 0}, {1, 7, 4}, {4, 9, 1}, {8, 0, 2}, {5, 2, 3}, {6, 5, 1}, {9, 4, 0}},
                        {{1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2},
                         {1, 1, 1, 1, 2, 2, 2, 2, 1, 1, 1, 1, 2, 2, 2, 2},
                         {1, 1, 2, 2, 1, 1, 2, 2, 1, 1, 2, 2, 1, 1, 2, 2}});
    design.in.nPermutations = 1;
    design.in.blockDesign = true;
    design.in.optGroupMeans = true;
    // One list of contrasts per factor, in order. The list of C is empty, and its section of the
    // table then has no "Contrasts" lines.
    design.SetContrasts({{{-1, 1}}, {{1, -1}}, {}});
    RandomizationTestManova t(&design.in);
    const std::string text = Printed([&](FILE* f) { t.PrintManovaResults(f, design.in.unitNames, 8); });
    const size_t table = text.find("\n\nSource of variation");
    const size_t means = text.find("\nMean vectors of each group:\n");
    // Both positions must be found before they are used: substr throws when it starts at npos, and
    // the difference of the two would have no meaning.
    ASSERT_NE(table, std::string::npos);
    ASSERT_NE(means, std::string::npos);
    // With two groups the single contrast carries the whole effect, so its Q repeats the factor's:
    // 36.5625 for A and 95.5625 for B. The rows add up to the total: 36.5625 + 95.5625 + 4.3125 +
    // 7.5625 + 86.1875 = 230.1875.
    EXPECT_EQ(text.substr(table, means - table),
              "\n\nSource of variation   \tSum of squares(Q)   \t P(QbNULL>=Qb)\n" + kRule78 +
                  "\n\nFactor A: \n"
                  "Between groups        \t             36.5625\t\n"
                  "   Contrasts:         \n"
                  " -1 1                 \t             36.5625\n" +
                  kRule78 +
                  "\n\nFactor B: \n"
                  "Between groups        \t             95.5625\t1\n"
                  "   Contrasts:         \n"
                  " 1 -1                 \t             95.5625\t\t1\n" +
                  kRule78 +
                  "\n\nFactor C: \n"
                  "Between groups        \t              4.3125\t1\n" +
                  kRule78 +
                  "\nB         x C        \t              7.5625\t1\n"
                  "Within groups         \t             86.1875\n" +
                  kRule78 +
                  "\nTotal                 \t            230.1875\n");
    // Means of every group of the factors, then of every pair's cells, labelled by their
    // levels; units 1, 2, 9, 10 form the cell B 1 x C 1.
    const std::string tail = text.substr(means);
    // The group sizes follow from the balance: 16 units over the 2 levels of B give n = 8, and
    // over the 4 cells of B x C n = 4.
    EXPECT_NE(tail.find("Factor B:\nGroup 1 (n=8):\t"), std::string::npos);
    EXPECT_NE(tail.find("\nInteraction factors B x C:\nGroup 1 x 1 (n=4):\t"), std::string::npos);
    EXPECT_NE(tail.find("Group 2 x 2 (n=4):\t"), std::string::npos);
}

TEST(ManovaReport, MissingCombinationWarning)
{
    // Level 2 of A occurs only with level 1 of B, so three of the four cells hold units and 2 x 2
    // is empty.
    ManovaDesign design({{0}, {1}, {3}, {4}, {7}, {9}}, {{1, 1, 1, 1, 2, 2}, {1, 1, 2, 2, 1, 1}});
    design.in.nPermutations = 1;
    RandomizationTestManova t(&design.in);
    const std::string text = Printed([&](FILE* f) { t.PrintManovaResults(f, design.in.unitNames, 6); });
    EXPECT_NE(text.find("A         x B        \t"), std::string::npos);
    // The interaction row is still printed in spite of the empty cell. Matching from the tab and
    // the P of 1 makes sure the warning comes directly below a row of the table and not elsewhere
    // in the report.
    EXPECT_NE(text.find("\t1\nWarning! Data do not contain all the combinations of levels for these factors.\n"),
              std::string::npos);
}
