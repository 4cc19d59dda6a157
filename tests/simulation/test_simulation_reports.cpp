/*
 * Checks the text that the simulation reports print, from the per-data-set summary lines to the
 * final tables of rejection shares. The report tests build results by hand, capture the output
 * through Printed, and compare it with literal text or with shares recounted from the summary
 * file. The writers also depend on global labels and options, which the fixture sets up. Counters
 * follow a fixed order: Reset first, then the counting calls, then one call that closes the data
 * set, and only then the final tables.
 */
#include "simulation/simulation_reports.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "numeric/arrays.h"
#include "numeric/printers.h"
#include "numeric/subsets.h"
#include "session/globals.h"
#include "numeric/printed_text.h"

namespace {

// Labels "1" .. "n" as the experiment gives them, extra rows left empty.
char** NumberLabels(int n, int rows)
{
    // rows must be at least n. The caller owns the matrix and has to release it with free2D,
    // passing this same row count.
    char** labels = newMatrix<char>(rows, labelSize);
    for (int i = 0; i < n; ++i) std::snprintf(labels[i], labelSize, "%d", i + 1);
    return labels;
}

// The writers take labels and opt_ro from globals instead of parameters, so each test starts from
// fresh label matrices and opt_ro = 1. Three traits and two factors are the sizes that the
// expected texts rely on.
class SimulationReports : public ::testing::Test {
protected:
    void SetUp() override
    {
        chLabel = NumberLabels(3, 3);
        // The third row has no text. The summary prefix prints the interaction as 1x2, built from
        // the pair, while the regression lines print this empty label.
        envLabel = NumberLabels(2, 3);   // 2 factors and their interaction row
        opt_ro = 1;
    }
    void TearDown() override
    {
        free2D(chLabel, 3);
        free2D(envLabel, 3);
        chLabel = envLabel = nullptr;
    }
};

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The pair index k starts at 0, but the two factors come back numbered from 1. With 4 factors, k =
// 3 is the first pair that no longer contains factor 1, namely 2 and 3.
TEST(InteractionPairs, FollowThePairOrderOfTheLabels)
{
    const int expected[][2] = {{1, 2}, {1, 3}, {1, 4}, {2, 3}, {2, 4}, {3, 4}};
    for (int k = 0; k < 6; ++k) {
        int a, b;
        InteractionPair(4, k, &a, &b);
        EXPECT_EQ(a, expected[k][0]);
        EXPECT_EQ(b, expected[k][1]);
    }
}

TEST_F(SimulationReports, SummaryHoldsFifteenPrefixedLinesInItsOwnOrder)
{
    // Factors 1 and 2 with their interaction; factor 1 and the row 1x2 selected.
    const int traits[] = {1, 0, 1}, predictors[] = {1, 0, 1};
    const AnalysisSelection sel{3, traits, 2, 3, predictors};
    SimulatedResults r;
    // Value and P depend on the index s, so a statistic printed from the wrong slot shows up. The
    // first line expects 1.5 and 0.01, which is slot 1: the printed order is not the storage
    // order.
    for (int s = 0; s < nSimulatedStatistics; ++s) r[s] = {s + 0.5, 0.01 * s, 1, 2, 3, 4, 5};
    const std::vector<std::string> lines =
        Lines(Printed([&](FILE* f) { WriteSummaryLines(f, 7, sel, 1, r, nullptr, nullptr); }));
    ASSERT_EQ(lines.size(), 15u);
    const char* order[] = {"r(TE)", "r(XE)", "r(XE.T)", "r(RE)", "r(VE)", "r(XE.TR)", "r(TY)", "r(XY)",
                           "r(XY.T)", "r(XY.TR)", "r(RY)", "r(ZY)", "r(UM)", "r(GE)", "r(RE.G)"};
    // rfind with start position 0 can match only at the beginning of the line, so this is a prefix
    // test. The numbers after the label are compared in full for the first line only.
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ(lines[i].rfind(std::string("Simulated data\t7\tTraits:\t1 3 \tEnvFactors:\t1 1x2 \t") +
                                     order[i] + "=\t", 0), 0u) << lines[i];
    EXPECT_EQ(lines[0], "Simulated data\t7\tTraits:\t1 3 \tEnvFactors:\t1 1x2 \tr(TE)=\t1.5\tP=\t0.01"
                        "\tSES=\t1\tE=\t2\tLL=\t3\tUL=\t4\tP-value=\t5");
}

TEST_F(SimulationReports, RegressionSummaryCountsTheDiversityWithEveryFactor)
{
    const int traits[] = {0, 1, 0}, predictors[] = {0, 1, 1};
    const AnalysisSelection sel{3, traits, 2, 3, predictors};
    // Responses are indexed by trait, with functional diversity in the slot after the last trait.
    // With 3 traits, trait 2 reads index 1 (0.5 and 0.02) and diversity reads index 3 (0.25 and
    // 0.03). The zeros elsewhere would reveal a wrong index.
    const double r2[] = {0, 0.5, 0, 0.25, 0}, p[] = {0, 0.02, 0, 0.03, 0}, z[5] = {};
    const double c0[] = {0, 1.5, 0, 2.5, 0}, c1[] = {0, 3.5, 0, 4.5, 0};
    // The first index is the position among the selected factors, the second is the response.
    // Factor 2 is selected first and so uses c0, giving 1.5 for the trait and 2.5 for diversity;
    // the interaction uses c1, giving 3.5 and 4.5.
    const double* coef[] = {c0, c1};
    const double* zero[] = {z, z};
    // coef is passed both as coefficients and as their p-values, which is why the expected lines
    // repeat the same number in both fields.
    const RegressionResults reg{r2, p, z, z, z, coef, coef, zero, zero};
    const std::string text =
        Printed([&](FILE* f) { WriteSummaryLines(f, 2, sel, 4, SimulatedResults(), &reg, nullptr); });
    EXPECT_EQ(text,
              "\nSimulated data\t2\tCWM trait:\t2\tr-square=\t0.5\tp-value=\t0.02\tSES=\t0\tE=\t0\n"
              "Simulated data\t2\tFactor:\t2\tcoeff=\t1.5\tp-value=\t1.5\tSES=\t0\tE=\t0\n"
              "Simulated data\t2\tFactor:\t\tcoeff=\t3.5\tp-value=\t3.5\tSES=\t0\tE=\t0\n"
              "Simulated data\t2\tFunctional diversity:\t\tr-square=\t0.25\tp-value=\t0.03\tSES=\t0\tE=\t0\n"
              "Simulated data\t2\tFactor:\t2\tcoeff=\t2.5\tp-value=\t2.5\tSES=\t0\tE=\t0\n"
              "Simulated data\t2\tFactor:\t\tcoeff=\t4.5\tp-value=\t4.5\tSES=\t0\tE=\t0\n");
}

// A statistic's label on a line of the final tables: from its last "r(" to "\tP=".
std::string LabelBeforeP(const std::string& line)
{
    // The line must contain the P field, which the caller checks first. Searching backwards from
    // it skips any earlier text: "Both TCAP and Divergence (TDAP): r(XE)\tP=\t0" gives r(XE).
    const size_t p = line.find("\tP=\t");
    const size_t r = line.rfind("r(", p);
    return line.substr(r, p - r);
}

// 0/1 flags from the "\t%d" fields after a caption.
std::string FlagsAfter(const std::string& line, const std::string& caption)
{
    // Scanning starts behind the caption and takes single characters, which is enough because each
    // weight is one digit. "Trait weights:\t1\t1\t0" becomes 110, the same form that
    // SummarySelection produces, so both can serve as map keys.
    std::string flags;
    for (size_t i = caption.size(); i < line.size(); ++i)
        if (line[i] == '0' || line[i] == '1') flags += line[i];
    return flags;
}

// Selection flags from a Summary prefix: the trait labels and the factor labels or pairs.
void SummarySelection(const std::string& line, std::string* traits, std::string* predictors)
{
    // 8 and 13 are the lengths of the two captions including their tabs. Labels within a list are
    // separated by spaces, so the next tab ends the list. "Traits:\t1 3 \tEnvFactors:\t1 1x2 \t"
    // yields 101 for both.
    const size_t t0 = line.find("Traits:\t") + 8, t1 = line.find("\tEnvFactors:\t");
    const size_t e0 = t1 + 13, e1 = line.find('\t', e0);
    *traits = "000";
    *predictors = "000";
    std::istringstream ts(line.substr(t0, t1 - t0)), es(line.substr(e0, e1 - e0));
    for (std::string w; ts >> w;) (*traits)[std::stoi(w) - 1] = '1';
    // The pair has to be tested before the conversion, because stoi would read 1x2 as 1 and flag
    // factor 1. Column 2 is right for two factors only, where the single interaction follows them.
    for (std::string w; es >> w;) (*predictors)[w == "1x2" ? 2 : std::stoi(w) - 1] = '1';
}

TEST_F(SimulationReports, ProportionsInTheFinalTablesAreRecountedFromSummary)
{
    // Combination mode: 3 traits in subsets of at most 2, factors 1 and 2 with their
    // interaction in subsets of any size; 40 data sets with P-values on the grid k / 100,
    // so that alpha = 0.05 itself is drawn often.
    const int t = 3, F = 2, P = 3, dataSets = 40;
    const double alpha = 0.05;
    // Three items have 7 non-empty subsets, so both lists get 7 rows.
    const int64_t traitRows = NumberAllCombinations(t), predictorRows = NumberAllCombinations(P);
    int** traitList = newMatrix<int>(traitRows, t);
    int** predictorList = newMatrix<int>(predictorRows, P);
    // With at most 2 traits per subset only 6 rows are filled. The remaining row selects nothing
    // and is skipped in the loop below.
    AllCombinations(traitList, traitRows, 2, t);
    AllCombinations(predictorList, predictorRows, P, P);
    RejectionCounters counters;
    counters.Reset(traitRows, predictorRows, t, P, 1);
    // The fixed seed makes runs repeatable. No expected value depends on the particular draws,
    // since the shares are recounted from what was written.
    std::mt19937 gen(17);
    std::uniform_int_distribution<int> k(1, 12);
    FILE* summary = std::tmpfile();
    for (int d = 1; d <= dataSets; ++d) {
        for (int64_t pr = 0; pr < predictorRows; ++pr)
            for (int64_t tr = 0; tr < traitRows; ++tr) {
                const AnalysisSelection sel{t, traitList[tr], F, P, predictorList[pr]};
                bool any = false;
                for (int j = 0; j < t; ++j) any = any || traitList[tr][j];
                // A row without traits is no combination to analyse. Skipping it here keeps it out
                // of both the counters and the summary.
                if (!any) continue;
                SimulatedResults r;
                for (StatisticResult& s : r) s.p = k(gen) / 100.0;
                // The counters and the summary get the same r, so the final tables and the recount
                // start from identical P-values.
                counters.CountStatistics(tr, pr, r, alpha);
                WriteSummaryLines(summary, d, sel, 1, r, nullptr, nullptr);
            }
        // Called once per data set, after all its combinations, because this count is the
        // denominator of the shares: 40 here, not 40 times the number of combinations.
        counters.DataSetAnalysed();
    }
    const ProbabilitiesContext ctx{t, F, P, 100, false, 20, false};
    const SubsetRows rows{traitRows, predictorRows, traitList, predictorList};
    const std::string final = Printed([&](FILE* f) { WriteRejectionProbabilities(f, counters, rows, ctx); });

    // Recount: the share of data sets whose P is at most alpha, per combination and statistic.
    std::map<std::string, int> rejected;
    // A stream opened for update needs a flush or a reposition between writing and reading.
    std::fflush(summary);
    std::rewind(summary);
    char buffer[1000];
    int summaryLines = 0;
    while (std::fgets(buffer, sizeof buffer, summary)) {
        const std::string line(buffer);
        std::string traits, predictors;
        SummarySelection(line, &traits, &predictors);
        // The first "=\t" behind the factor list belongs to the statistic, and the label reaches
        // back from it to the preceding tab, giving for example r(TE).
        const size_t eq = line.find("=\t", line.find("\tEnvFactors:\t") + 13);
        const size_t labelStart = line.rfind('\t', eq - 1) + 1;
        const std::string label = line.substr(labelStart, eq - labelStart);
        // The leading tab and the equals sign keep this from matching the later P-value field.
        const double p = std::stod(line.substr(line.find("\tP=\t") + 4));
        // A P equal to alpha counts as a rejection, and the small margin protects that case from
        // rounding. Adding false still creates the key with 0, so a combination that is never
        // rejected has an entry too.
        rejected[traits + "|" + predictors + "|" + label] += p <= alpha + 1e-12;
        ++summaryLines;
    }
    std::fclose(summary);
    // 6 trait rows x 7 predictor rows x 15 statistics x 40 data sets.
    EXPECT_EQ(summaryLines, 6 * 7 * 15 * dataSets);

    EXPECT_NE(final.find("based on 40 tests using 100 permutations each:"), std::string::npos);
    std::string traits, predictors;
    int blocks = 0, checked = 0;
    for (const std::string& line : Lines(final)) {
        // This caption opens a block for one combination of traits and predictors. The flags stay
        // in force for the statistic lines that follow, until the next caption replaces them.
        if (line.rfind("Trait weights:", 0) == 0) traits = FlagsAfter(line, "Trait weights:"), ++blocks;
        if (line.rfind("Weights:", 0) == 0) predictors = FlagsAfter(line, "Weights:");
        if (line.find("\tP=\t") == std::string::npos) continue;
        const std::string label = LabelBeforeP(line);
        const double written = std::stod(line.substr(line.find("\tP=\t") + 4));
        // Shares are multiples of 1/40 = 0.025, so the tolerance absorbs printed rounding but not
        // a single miscounted data set.
        EXPECT_NEAR(written, rejected[traits + "|" + predictors + "|" + label] / double(dataSets), 1e-6)
            << traits << " " << predictors << " " << label;
        ++checked;
    }
    // These totals make sure that the loop really compared something: 42 blocks with 15 statistics
    // each, 630 lines. Without them, empty output would pass.
    EXPECT_EQ(blocks, 6 * 7);
    EXPECT_EQ(checked, 6 * 7 * 15);
    free2D(traitList, traitRows);
    free2D(predictorList, predictorRows);
}

TEST_F(SimulationReports, FinalTablesOfOneAnalysisHoldItsSelection)
{
    // Outside the combination mode: one block, for the selection of the analysis.
    const int traitSel[] = {1, 1, 0}, predictorSel[] = {0, 1, 1};
    // One-element pointer arrays stand in for the subset lists, giving a single row for traits and
    // one for predictors.
    const int* traitRow[] = {traitSel};
    const int* predictorRow[] = {predictorSel};
    RejectionCounters counters;
    counters.Reset(1, 1, 3, 3, 1);
    SimulatedResults r;
    for (StatisticResult& s : r) s.p = 0.5;
    // Only r(TE) falls below alpha 0.05, so with one data set its share is 1 and the others, at
    // 0.5, are 0.
    r[simTE].p = 0.01;
    counters.CountStatistics(0, 0, r, 0.05);
    counters.DataSetAnalysed();
    opt_ro = 2;
    overfitFactorPCARegr = 5;
    BealsIncludeOpt = true;
    useFDFuzzyWeightedOpt = false;
    const ProbabilitiesContext ctx{3, 2, 3, 999, true, 12, true};
    const std::string text = Printed([&](FILE* f) {
        WriteRejectionProbabilities(f, counters, SubsetRows{1, 1, traitRow, predictorRow}, ctx);
    });
    const std::string head =
        "\n\nPROBABILITIES OF Ho REJECTION (type I error or power depending on the specified model "
        "context) based on 1 tests using 999 permutations each:"
        "\n\nCorrelation function between matrices: \tProcrustes (traceW)\n"
        "Correlations with Beals smoothed community matrix (Y) considering OTU's co-occurences "
        "weighted by their abundances (abundance of target OTU included in its own estimation).\n"
        "\nThe statistics below involving R used functional diversity computed with composition matrix W.\n"
        "\nThe analyses shown below were performed using a random sample with 12 communities of the "
        "simulated metacommunity."
        "\n\nNOTE THAT in all analyses below involving Beals transformed composition matrix Y, it has "
        "been replaced by the original composition matrix (W) (e.g., matrix Y used for the "
        "correlation r(XY) was actually matrix W).\n"
        "\nTraits:       \t1\t2\t3\nTrait weights:\t1\t1\t0"
        "\n\nEcosystem variables (and their interactions if included): \t1\t2\t1x2 \nWeights:\t0\t1\t1"
        "\n\nConvergence (TCAP): r(TE)\tP=\t1\nBoth TCAP and Divergence (TDAP): r(XE)\tP=\t0\n"
        "TDAP: r(XE.T)\tP=\t0\nFactor (f) for limiting the number of predictors in PCA regression in "
        "relation to sample size n (number of predictors = n/f): 5\n";
    // Only the beginning and the end are compared, which leaves the tables in between free to
    // change without touching this test.
    EXPECT_EQ(text.substr(0, head.size()), head);
    const std::string tail = "(U):\nr(UM)\tP=\t0\n\n";
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
    opt_ro = 1;
}

TEST_F(SimulationReports, NoProbabilitiesWhenNoDataSetWasAnalysed)
{
    const int sel[] = {1, 1, 1};
    const int* row[] = {sel};
    RejectionCounters counters;
    counters.Reset(1, 1, 3, 3, 1);
    // The data set is recorded as not analysed, so the number of analysed ones stays 0. There is
    // then no denominator for a share, and the writer must print nothing at all, not even a
    // heading.
    counters.DataSetNotAnalysed();
    const ProbabilitiesContext ctx{3, 2, 3, 99, false, 0, false};
    EXPECT_EQ(Printed([&](FILE* f) {
                  WriteRejectionProbabilities(f, counters, SubsetRows{1, 1, row, row}, ctx);
              }), "");
}

TEST_F(SimulationReports, AnovaTablesReadTheSthSelectedFactorAndPrintStatesAsIntegers)
{
    opt_ro = 5;
    // Factors 1 and 2 without interactions; only factor 2 selected, traits 1 and 3.
    const int traits[] = {1, 0, 1}, predictors[] = {0, 1};
    const AnalysisSelection sel{3, traits, 2, 2, predictors};
    // Factor results are indexed by position among the selected factors. Factor 2 is the only one
    // selected, so its values sit at index 0 and one element is enough.
    const double F[] = {2.5}, p[] = {0.04}, ses[] = {1.5}, e[] = {1};
    // Trait results, by contrast, are indexed by the trait itself. Trait 3 reads index 2 (5 and
    // 0.3), and the values of the unselected trait 2 (4 and 0.2) must not appear.
    const double tf[] = {3, 4, 5}, tp[] = {0.1, 0.2, 0.3};
    const double* traitF[] = {tf};
    const double* traitP[] = {tp};
    // traitF also fills the SES and E places of the trait results, so the expected trait lines
    // show 3 or 5 in all three fields.
    const AnovaResults anova{{F, p, ses, e}, {F, p, ses, e}, {F, p, ses, e}, traitF, traitP, traitF, traitF};
    // One row per selected community, with a column per selected factor. Three of the four
    // communities are flagged, hence three rows, printed as 1, 3 and 5 without decimals.
    const double s0[] = {1}, s1[] = {3}, s2[] = {5};
    const double* states[] = {s0, s1, s2};
    const int communities[] = {1, 1, 0, 1};
    const std::string text =
        Printed([&](FILE* f) { WriteAnovaResults(f, sel, 4, communities, 3, states, anova); });
    EXPECT_EQ(text,
              "\n\nANALYSIS OF VARIANCE\nSelected communities:\n1\t1\t0\t1\t\n"
              "\nSelected traits:\t1\t3\t\n"
              "\nSelected factors and observation states in 3 communities:\nFactor:\t2\tStates:\t1\t3\t5\t\n"
              "\nMANOVA using matrix T (community weighted means) as multivariate response:\n"
              "Factor:\t2\tPseudo-F=\t2.5\tp-value=\t0.04\tSES=\t1.5\tE=\t1\n"
              "ANOVA for each selected individual trait the pseudo-F (between/within groups sum of "
              "squares) and corresponding p-values are shown below:\n"
              "Trait:\t1\tPseudo-F=\t3\tp-value=\t0.1\tSES=\t3\tE=\t3\n"
              "Trait:\t3\tPseudo-F=\t5\tp-value=\t0.3\tSES=\t5\tE=\t5\n"
              "\nMANOVA using matrix X (fuzzy-weighted community composition using all selected "
              "traits) as multivariate response:\n"
              "Factor:\t2\tPseudo-F=\t2.5\tp-value=\t0.04\tSES=\t1.5\tE=\t1\n"
              "\nANOVA using funtional diversity (using all selected traits) as univariate response:\n"
              "Factor:\t2\tPseudo-F=\t2.5\tp-value=\t0.04\tSES=\t1.5\tE=\t1\n");

    // The final table reads the counter of the first selected factor for factor 2.
    RejectionCounters counters;
    counters.Reset(1, 1, 3, 2, 5);
    // At alpha 0.05 the factor's P of 0.04 is a rejection, while 0.1 and 0.3 for traits 1 and 3
    // are not. Over one data set this gives the shares 1, 0 and 0 expected below.
    counters.CountAnova(0, 0, 1, anova, 0.05);
    counters.DataSetAnalysed();
    const int* traitRow[] = {traits};
    const int* predictorRow[] = {predictors};
    const std::string final = Printed([&](FILE* f) {
        WriteRejectionProbabilities(f, counters, SubsetRows{1, 1, traitRow, predictorRow},
                                    ProbabilitiesContext{3, 2, 2, 9, false, 3, false});
    });
    EXPECT_NE(final.find("\nMANOVA using matrix T (community weighted means) as multivariate response:\n"
                         "\nFactor:\t2\tPseudo-F\tP=\t1\nANOVA for each selected individual trait using "
                         "pseudo-F (between/within groups sum of squares):\nTrait:\t1\tPseudo-F\tP=\t0\n"
                         "Trait:\t3\tPseudo-F\tP=\t0\n\nMANOVA using matrix X"), std::string::npos) << final;
    opt_ro = 1;
}

} // namespace
