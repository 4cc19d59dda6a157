// The metacommunity simulation experiment end to end from main-menu key A: the result
// files, the rejection proportions recounted from "Summary.txt", the simulated matrices
// imported as a session, and the data sets that cannot be analysed.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "common/text_search.h"
#include "console/data_fixture.h"
#include "console/run_kelbor.h"

namespace {

// The answers of one experiment, each member the text typed at its question (blocks of
// several questions hold their answers on separate lines).
struct Experiment {
    // The defaults describe a complete experiment that runs to the end, so a test overrides just
    // the members it is about. A member must hold as many lines as the questions it covers: one
    // line too few or too many shifts all later answers onto the wrong questions.
    std::string sites = "30", otus = "20", traits = "2";
    std::string traitAnswers = "c\nn\ntraitcorr.txt\nn";  // generated traits, no products, normal
    std::string dispersal = "n";
    std::string siteAnswers = "r";
    std::string factors = "1";
    std::string environment = "c\nfactorcorr.txt\nn\nn";  // generated, normal, no zeroed factor
    std::string interactions = "n";
    std::string response = "response.txt", effect = "effect.txt";
    std::string inertia = "r\n0.2 0.8\n-5 -1";
    std::string ageWeighting = "n";
    std::string survival = "r\n0.1 0.2\n-20 -10";
    std::string density = "r\n0.2 0.8\n-5 -1";
    std::string fecundity = "r\n0.2 0.8";
    std::string lifespan = "r\n1 5";
    std::string age = "r\n0.2 0.8\n-5 -1";
    // The first line of the power answer turns the repeated experiment on; the next two are the
    // number of data sets and alpha. The default is therefore 20 data sets judged at 0.05, while
    // "n" simulates a single data set and has no further lines.
    std::string duration = "10\n10\n30\n0.5";      // individuals, years, iterations, threshold
    std::string power = "y\n20\n0.05";             // or "n"
    std::string save = "n";
    std::string seed = "2\n1234";
    std::string sampling = "f\ny\nb";               // full set, trimming, Beals
    // Analysis settings: no partition, fuzzy types, Mantel on Euclidean distances, 2 axes of
    // Y, all traits and OTUs, unit totals, permutations, taxa shuffle unrestricted, no
    // bootstrap, no detail; then no combinations and all variables.
    std::string analysis = "0\n1\n1\n6\nm\n2\n1\n1\ny\n99\nt\n0\nn\nn\nn\n1";
    std::string threads;  // preferred processors set first when not empty
    // Typed after the last analysis answer, to leave the program from the main menu. A test whose
    // analysis asks more questions must put those answers in the analysis member, or this key
    // would be taken as one of them.
    std::string after = "X";

    // Joins the answers into the whole keyboard input of one run. Members carry no final newline
    // because it is added here; one typed inside a member separates two answers.
    std::string Text() const
    {
        // With threads set to "8" the input starts S, M, 8, C, A: the processor setting is made
        // and left before the experiment is started. Without it the first key is A.
        std::string t = threads.empty() ? "A\n" : "S\nM\n" + threads + "\nC\nA\n";
        // The order of this list is the order of the questions, not merely that of the
        // declarations. A new member has no effect until its address is placed here at the
        // position where its question is asked.
        for (const std::string* s : {&sites, &otus, &traits, &traitAnswers, &dispersal, &siteAnswers, &factors,
                                     &environment, &interactions, &response, &effect, &inertia, &ageWeighting,
                                     &survival, &density, &fecundity, &lifespan, &age, &duration, &power, &save,
                                     &seed, &sampling, &analysis, &after})
            t += *s + "\n";
        return t;
    }
};

// Gives each test its own folder with the input files that the default answers name. Output files
// stay in that folder after a run, so tests read them from there, and a second run in one test
// replaces the results of the first.
class SimulationExperiment : public ::testing::Test {
protected:
    // The names written here are the ones typed in the default answers. A test that needs other
    // contents writes the same name again before Run, which leaves the answers unchanged.
    void SetUp() override
    {
        folder_.Write("traitcorr.txt", DataFixture("simexp_traitcorr.txt"));
        folder_.Write("factorcorr.txt", DataFixture("simexp_factorcorr.txt"));
        folder_.Write("response.txt", DataFixture("simexp_response_none.txt"));
        folder_.Write("effect.txt", DataFixture("simexp_effect_none.txt"));
    }
    // Plays the answers through the program in the test's folder. The status has to be checked
    // before the result files are read, since a failed run can leave them incomplete or absent.
    KelborResult Run(const Experiment& e, int timeout = 120) const
    {
        KelborRunOptions options;
        options.timeoutSeconds = timeout;
        return folder_.Run(e.Text(), options);
    }
    KelborFolder folder_;
};

// The P-value of each statistic in every line of "Summary.txt".
std::map<std::string, std::vector<double>> SummaryPValues(const std::string& summary)
{
    // Keyed by the label without its equals sign, for example "r(TE)", so the keys match those of
    // FinalProportions. The values of a label keep the order of the lines, one per analysed data
    // set.
    std::map<std::string, std::vector<double>> p;
    for (const std::string& line : Lines(summary)) {
        // The 13 skips "\tEnvFactors:\t" itself, so the first "=\t" found after it belongs to the
        // statistic. The later "\tP=\t" also contains "=\t", which is why the search must go
        // forward from here and not back from the end of the line.
        const size_t eq = line.find("=\t", line.find("\tEnvFactors:\t") + 13);
        // The label runs from the last tab before the equals sign: in "\tEnvFactors:\t1
        // \tr(TE)=\t" the factor list "1 " is passed over and "r(TE)" remains.
        const size_t start = line.rfind('\t', eq - 1) + 1;
        p[line.substr(start, eq - start)].push_back(std::atof(line.c_str() + line.find("\tP=\t") + 4));
    }
    return p;
}

// The proportions of the final tables: the label before "\tP=\t" and the value after it.
std::map<std::string, double> FinalProportions(const std::string& final)
{
    std::map<std::string, double> shares;
    // The analyses printed earlier in the file have P-values of their own, so reading starts at
    // the heading of the final tables. The heading must be present: substr throws when find
    // returns npos.
    const size_t from = final.find("PROBABILITIES OF Ho REJECTION");
    for (const std::string& line : Lines(final.substr(from))) {
        const size_t p = line.find("\tP=\t");
        if (p == std::string::npos) continue;
        // Searching backwards from the P column finds the label nearest to it, whatever text
        // precedes it on the line. A line with "r(TE)\tP=\t0.35" gives the key "r(TE)" and the
        // value 0.35. A label met twice would keep its last value, and the count of labels checked
        // by the caller would come out too low.
        const size_t r = line.rfind("r(", p);
        shares[line.substr(r, p - r)] = std::atof(line.c_str() + p + 4);
    }
    return shares;
}

TEST_F(SimulationExperiment, RejectionProportionsAreTheShareOfPValuesAtOrBelowAlpha)
{
    const KelborResult run = Run(Experiment());
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string summary = folder_.Read("Summary.txt");
    const std::string final = folder_.Read("FinalSimulatedData.txt");
    const auto pValues = SummaryPValues(summary);
    // Both maps must hold the same 15 labels before they are compared, because the lookups with
    // at() below throw on a label that is absent.
    ASSERT_EQ(pValues.size(), 15u);
    const auto shares = FinalProportions(final);
    ASSERT_EQ(shares.size(), 15u);
    // Every analysed data set gave one line per statistic; the proportions are over them.
    const int analysed = static_cast<int>(pValues.at("r(TE)").size());
    // Each of the 20 requested data sets must be accounted for, either by a line per statistic in
    // the summary or by a message that it was not analysed. With 2 messages, for instance, the
    // proportions would be over 18.
    EXPECT_EQ(analysed + Count(final, "not analysed.\n"), 20);
    EXPECT_TRUE(Contains(final, "based on " + std::to_string(analysed) + " tests using 99 permutations each:"));
    for (const auto& [label, ps] : pValues) {
        ASSERT_EQ(static_cast<int>(ps.size()), analysed) << label;
        int rejected = 0;
        // A P-value equal to alpha counts as a rejection. The small margin keeps a 0.05 read from
        // text on the rejecting side despite binary rounding.
        for (double p : ps) rejected += p <= 0.05 + 1e-9;
        // The conversion to double prevents an integer division, which would turn 3 rejections in
        // 20 into 0 instead of 0.15. The tolerance covers the digits lost when the proportion is
        // printed.
        EXPECT_NEAR(shares.at(label), double(rejected) / analysed, 1e-6) << label;
    }
    // Without saving, the power experiment writes no matrices.
    EXPECT_EQ(folder_.Read("B_Simulated.txt"), "");
    EXPECT_EQ(folder_.Read("W_Simulated.txt"), "");
    EXPECT_FALSE(folder_.Exists("W_Age-weighted_Simulated.txt"));
    EXPECT_FALSE(folder_.Exists("TraitData.txt"));
    // Searching backwards from position 0 can match nowhere but at the start, so this demands that
    // the file begins with the header. The seed shown is the second line of the default seed
    // answer.
    EXPECT_EQ(final.rfind(std::string(70, '-') + "\nSIMULATION OF COMMUNITY ASSEMBLY\nCHARACTER-BASED COMMUNITY "
                                                 "ANALYSIS                    KELBOR v.2.12.32\n<time>\n" +
                              std::string(70, '-') + "\n\nRandom generator seed: 1234\n", 0), 0u);
    EXPECT_TRUE(Contains(final, "\nSIMULATION OF COMMUNITY ASSEMBLY\nFINAL RESULTS\n"));
}

TEST_F(SimulationExperiment, OneAndEightThreadsWriteTheSameFiles)
{
    Experiment e;
    e.threads = "1";
    ASSERT_EQ(Run(e).status, 0);
    // The second run writes to the same file names, so the results with one thread must be read
    // before it starts.
    const std::string summary1 = folder_.Read("Summary.txt");
    std::string final1 = folder_.Read("FinalSimulatedData.txt");
    e.threads = "8";
    ASSERT_EQ(Run(e).status, 0);
    std::string final8 = folder_.Read("FinalSimulatedData.txt");
    EXPECT_EQ(folder_.Read("Summary.txt"), summary1);
    // Only the elapsed time and the processors line may differ.
    for (std::string* f : {&final1, &final8}) {
        // Rebuilds the text without the two lines that depend on the machine or the thread count.
        // All other lines, including the numbers, must agree exactly, with no tolerance: the
        // thread count may not change the random draws or the order of the results.
        std::string kept;
        for (const std::string& line : Lines(*f))
            if (line.rfind("Elapsed time", 0) != 0 && line.rfind("Maximum number of processors", 0) != 0)
                kept += line + "\n";
        *f = kept;
    }
    EXPECT_EQ(final8, final1);
    // The file is read again here because the processors line was removed from final8 above.
    EXPECT_TRUE(Contains(folder_.Read("FinalSimulatedData.txt"), "Maximum number of processors the program used: 8\n"));
}

// The text before the caption that follows each matrix in a simulated-data file.
std::string MatrixOnly(const std::string& text) { return text.substr(0, text.find("\nSIMULATION DATA:")); }

// Takes one simulated data set through three runs: the experiment writes the matrices, the import
// builds a session from them, and the session is analysed. The statistics at both ends must agree,
// which shows that the written files hold the data that were analysed.
TEST_F(SimulationExperiment, SimulatedMatricesImportAsASessionAndAnalyseLikeAnyData)
{
    Experiment e;
    e.power = "n";
    folder_.Write("response.txt", DataFixture("simexp_response_trait1.txt"));
    ASSERT_EQ(Run(e).status, 0);
    const std::string B = folder_.Read("B_Simulated.txt"), W = folder_.Read("W_Simulated.txt");
    const std::string E = folder_.Read("E_Simulated.txt");
    // The captions name the analysed sizes.
    const size_t communities = Lines(MatrixOnly(W)).size();
    const size_t otus = Lines(MatrixOnly(B)).size();
    // Three communities are the least that the experiment analyses; with fewer the comparison
    // below would have no statistics to work on.
    ASSERT_GE(communities, 3u);
    EXPECT_TRUE(Contains(B, "\nSIMULATION DATA:\t1\nMatrix above contains trait data (z-scores standardized, " +
                                std::to_string(otus) + " OTUs in rows and 2 traits in columns).\n\n"));
    EXPECT_TRUE(Contains(W, "non-empty community sites in rows and " + std::to_string(otus) + " OTUs in columns.\n"));
    EXPECT_TRUE(Contains(W, ", for " + std::to_string(communities) + " non-empty community sites"));
    EXPECT_TRUE(Contains(E, "(" + std::to_string(communities) + " non-empty community sites in rows, 1 ecosystem "
                            "variables in columns).\n\n"));
    EXPECT_EQ(folder_.Read("TraitTypes_Simulated.txt"), "3\t3\t");
    // The OTU file numbers the analysed OTUs from 1 without gaps, one per line, so its length
    // follows the rows of B and not the number simulated.
    std::string ids;
    for (size_t o = 1; o <= otus; ++o) ids += std::to_string(o) + "\n";
    EXPECT_EQ(folder_.Read("OTUs_Simulated.txt"), ids);

    // The import reads the files as they are written, the caption below each matrix ending
    // it; the trait types and the OTU types come from the companion files.
    const std::string n = std::to_string(otus), c = std::to_string(communities);
    // The session is named sim, and the next run opens it under that name, so the import has to
    // succeed first. The counted numbers of OTUs and communities are typed as answers because they
    // depend on the simulation.
    const KelborResult imported = folder_.Run("N\nsim\n1\nB_Simulated.txt\n0\nW_Simulated.txt\n0\n1\nE_Simulated.txt\n" + n +
                                              "\n2\n1\n2\nf\n"
                                              "TraitTypes_Simulated.txt\ny\n0\n" + c + "\n1\n1\n1\n1\n2\nC\nX\n");
    ASSERT_EQ(imported.status, 0) << imported.err;
    const KelborResult analysed = folder_.Run("O\nsim\nV\nH\n0\nf\nOTUs_Simulated.txt\n1\n1\n6\nm\n1\n2\nn\n1\nn\n1\n"
                                              "y\n99\nt\n0\nn\n2\n1234\nn\nC\nC\nX\n");
    ASSERT_EQ(analysed.status, 0) << analysed.err;
    // The observed statistics equal those of the simulation's own analysis (values
    // written at six significant digits, so equal to about 1e-5).
    const std::string zaraze = folder_.Read("simZaraze.txt"), summary = folder_.Read("Summary.txt");
    // The labels include the equals sign and tab, so adding their length to the position found
    // lands on the number. The summary holds a single data set here, so the first match is the
    // right one.
    for (const char* label : {"r(TE)=\t", "r(XE)=\t", "r(XE.T)=\t"}) {
        ASSERT_TRUE(Contains(zaraze, label)) << label;
        const double session = std::atof(zaraze.c_str() + zaraze.find(label) + std::strlen(label));
        const double simulated = std::atof(summary.c_str() + summary.find(label) + std::strlen(label));
        // The tolerance is absolute for small values and grows with larger ones: a statistic of
        // 0.5 may differ by 3e-5.
        EXPECT_NEAR(session, simulated, 2e-5 * (1 + std::abs(simulated))) << label;
    }
}

TEST_F(SimulationExperiment, DataSetsWithoutIndividualsAreReportedAndNotCounted)
{
    // Every individual dies in its birth step: no community holds anyone at the end.
    Experiment e;
    e.power = "y\n2\n0.05";
    e.density = "d\ndensity.txt";
    folder_.Write("density.txt", DataFixture("simexp_density_dying.txt"));
    const KelborResult run = Run(e);
    ASSERT_EQ(run.status, 0) << run.err;
    // The same sentence must appear on the screen and in the results file, once with each data set
    // number in front.
    const std::string message = ": fewer than 3 non-empty communities or 2 OTUs, not analysed.\n";
    for (const char* d : {"1", "2"}) {
        EXPECT_TRUE(Contains(run.out, std::string("\nSIMULATED DATA ") + d + message));
        EXPECT_TRUE(Contains(folder_.Read("FinalSimulatedData.txt"), std::string("\nSIMULATED DATA ") + d + message));
    }
    const std::string final = folder_.Read("FinalSimulatedData.txt");
    EXPECT_TRUE(Contains(final, "Number of simulated data sets:\t2\nNumber of data sets not analysed:\t2\n"));
    // With both data sets left out there is no number of tests to divide by, so the tables of
    // proportions must be missing altogether rather than show zeros.
    EXPECT_FALSE(Contains(final, "PROBABILITIES OF Ho REJECTION"));
    EXPECT_EQ(folder_.Read("Summary.txt"), "");
}

TEST_F(SimulationExperiment, ProcrustesAnalysisOrdinatesWAndYWithoutAResemblanceAnswer)
{
    // Procrustes asks no resemblance question: the ordinations use Euclidean distances.
    Experiment e;
    e.power = "n";
    // Compared with the default answers, the third one is 2 instead of 1, and the 6 and m that
    // follow it there are gone. Leaving them in would push all later answers out of step.
    e.analysis = "0\n1\n2\n2\n1\n1\ny\n99\nt\n0\nn\nn\nn\n1";
    const KelborResult run = Run(e);
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string final = folder_.Read("FinalSimulatedData.txt");
    int blocks = 0;
    for (const std::string& title : {std::string("(Principal Coordinates Analysis, PCOA) of composition matrix W:"),
                                     std::string("(Principal Coordinates Analysis, PCOA) of Beals smoothed composition "
                                                 "matrix Y:")}) {
        const size_t at = final.find(title);
        ASSERT_NE(at, std::string::npos) << title;
        // The search starts at the title, so each ordination is judged by the count printed below
        // it and not by that of the other matrix. The 32 used next is the length of this caption
        // with its tab.
        const size_t n = final.find("Number of eigenvalues >0.0001: \t", at);
        EXPECT_GT(std::atoi(final.c_str() + n + 32), 0) << title;
        ++blocks;
    }
    EXPECT_EQ(blocks, 2);
    EXPECT_TRUE(Contains(final, "\n\nThe statistics shown below are Procrustes correlations (traceW).\n"));
}

TEST_F(SimulationExperiment, DrawnDispersalCentresOfZeroMoveToOneHundredth)
{
    Experiment e;
    e.power = "n";
    // A range from 0 to 0 forces each drawn centre to be exactly zero, so the replacement is
    // exercised for all 20 OTUs and does not depend on the seed.
    e.dispersal = "y\nr\n0 0\n-2 -1\nn";
    const KelborResult run = Run(e);
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string final = folder_.Read("FinalSimulatedData.txt");
    const std::string head = "\nRandomly generated seed dispersal kernel parameters (20 OTUs, center and slope of the "
                             "logistic function):\n";
    const size_t at = final.find(head);
    ASSERT_NE(at, std::string::npos);
    std::string rows;
    // The slope is the same in all rows too, although the range typed for it is -2 to -1. The
    // comparison is on text, so a change in the printed digits fails as well.
    for (int o = 0; o < 20; ++o) rows += "0.01\t-172.669\t\n";
    EXPECT_EQ(final.substr(at + head.size(), rows.size()), rows);
}

// Eight factors give 8 x 7 / 2 = 28 pairs, hence 36 predictors. The response file therefore needs
// 3 rows of 36 values, while the effect file stays at 8 by 3, without the interactions.
TEST_F(SimulationExperiment, ManyInteractionRowsWithOneEvaluationAndAlphaOne)
{
    // 8 factors with their 28 interaction rows: the counters are sized by the analysis,
    // not by every subset of 36 predictors; every P-value is 1 with one evaluation.
    Experiment e;
    e.traits = "3";
    e.traitAnswers = "c\nn\ntraitcorr3.txt\nn";
    e.factors = "8";
    e.environment = "c\nfactorcorr8.txt\nn\nn";
    e.interactions = "y\nn";
    e.survival = "r\n0.2 0.8\n-5 -1";
    // With alpha at 1 a P-value of 1 still counts as a rejection, so the proportions are 1 as
    // well. That lets one check serve both the results of single data sets and the final tables.
    e.power = "y\n2\n1";
    e.analysis = "0\n1\n1\n6\nm\n2\n1\n1\ny\n1\nt\n0\nn\nn\nn\n1";
    folder_.Write("traitcorr3.txt", DataFixture("simexp_traitcorr3.txt"));
    folder_.Write("factorcorr8.txt", DataFixture("simexp_factorcorr8.txt"));
    folder_.Write("response.txt", DataFixture("simexp_response_none_3x36.txt"));
    folder_.Write("effect.txt", DataFixture("simexp_effect_none_8x3.txt"));
    const KelborResult run = Run(e);
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string final = folder_.Read("FinalSimulatedData.txt");
    int values = 0;
    // The whole file is read here, not just the final tables, so the P-values of the individual
    // analyses are covered too.
    for (const std::string& line : Lines(final)) {
        const size_t p = line.find("\tP=\t");
        if (p == std::string::npos) continue;
        EXPECT_EQ(std::atof(line.c_str() + p + 4), 1.0) << line;
        ++values;
    }
    // Guards against a loop that matched no lines and so tested nothing. On failure the last 1500
    // characters of the screen output are shown, or all of it when shorter.
    EXPECT_GT(values, 15) << run.out.substr(run.out.size() > 1500 ? run.out.size() - 1500 : 0);
    EXPECT_TRUE(Contains(final, "based on 2 tests using 1 permutations each:"));
    // 7x8 is the last of the 28 pairs, so finding it right before the weights shows that the list
    // of predictors was printed to its end.
    EXPECT_TRUE(Contains(final, "\t7x8 \nWeights:"));
}

TEST_F(SimulationExperiment, SingleDataSetWithStepFilesAndAgeWeighting)
{
    Experiment e;
    e.power = "n";
    // Saving the steps and weighting by age are switched on together because some of the files,
    // such as CommunityDataWeightedByAge.txt, need both.
    e.save = "y";
    e.ageWeighting = "y";
    const KelborResult run = Run(e);
    ASSERT_EQ(run.status, 0) << run.err;
    for (const char* name : {"EnvData.txt", "EnvDataOutliers.txt", "CWM_Expected.txt", "Distances.txt", "Prob.txt",
                             "DensityDependence_AgeRelatedProb.txt", "DispersalProb.txt", "SeedRain.txt",
                             "CommunityData.txt", "CommunityDataWeightedByAge.txt", "AverageAge.txt", "CWM.txt",
                             "TraitData.txt", "W_Age-weighted_Simulated.txt"})
        EXPECT_TRUE(folder_.Exists(name)) << name;
    EXPECT_TRUE(Contains(run.out, "\n\nEcosystem data at every step saved on file EnvData.txt\n"));
    EXPECT_TRUE(Contains(run.out, "Age-weighted OTU abundances (community data) at every step saved on file "
                                  "CommunityDataWeightedByAge.txt\n"));
    const std::string final = folder_.Read("FinalSimulatedData.txt");
    EXPECT_TRUE(Contains(final, "\n\nSIMULATED DATA 1\n\nTrait data (scaled by the range 0-1, 20 OTUs in rows and 2 "
                                "traits in columns):\n"));
    EXPECT_TRUE(Contains(final, "\nAbundances of OTUs were weighted by their age in the communities:\n"));
    EXPECT_TRUE(Contains(final, "\n\nRESULTS WITH SIMULATED DATA 1"));
    // The final results summarise repeated data sets, so a single one must end with its own
    // results and leave that section out.
    EXPECT_FALSE(Contains(final, "FINAL RESULTS"));
    EXPECT_EQ(Lines(folder_.Read("Summary.txt")).size(), 15u);
    // The age-weighted relative abundances of each community sum to 1.
    const std::string aged = folder_.Read("W_Age-weighted_Simulated.txt");
    // The caption below the matrix is cut off first; its words would be read as a row without
    // numbers and give a sum of 0.
    for (const std::string& line : Lines(aged.substr(0, aged.find("\nSIMULATION DATA:")))) {
        std::istringstream values(line);
        double sum = 0;
        for (double v; values >> v;) sum += v;
        EXPECT_NEAR(sum, 1, 1e-4) << line;
    }
}

TEST_F(SimulationExperiment, CombinationSweepAnalysesEveryTraitSubsetAndAsksToRepeat)
{
    // Traits in subsets of 1 or 2, the one factor: subsets {1}, {2}, {1, 2}; the last rows
    // hold the full sets, so the repeat question follows; answered y once, then n. The
    // settings asked again include the log question, since every trait is quantitative now.
    Experiment e;
    e.power = "n";
    // The first pass ends with y for the combinations, the limits 2 and 1, and y to repeat. The
    // second has one answer more, the n to the log question after its first 2, and ends with n so
    // that the program returns to the menu.
    e.analysis = "0\n1\n1\n6\nm\n2\n1\n1\ny\n99\nt\n0\nn\nn\ny\n2\n1\ny\n"
                 "0\n1\n1\n6\nm\n2\nn\n1\n1\ny\n99\nt\n0\nn\nn\ny\n2\n1\nn";
    const KelborResult run = Run(e);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Count(run.out, "\nRepeat analyses with the same simulated data? y/n "), 2);
    const std::string summary = folder_.Read("Summary.txt");
    // Two passes over three trait subsets with 15 statistics each make 90 lines: the repeated
    // analysis adds to the summary and does not replace it.
    EXPECT_EQ(Lines(summary).size(), 2u * 3 * 15);
    // The tab after the trait list keeps the prefixes apart: "1 \t" does not match the line of the
    // subset "1 2 \t". A count of 2 means one line from each pass.
    for (const char* prefix : {"Simulated data\t1\tTraits:\t1 \tEnvFactors:\t1 \tr(TE)=",
                               "Simulated data\t1\tTraits:\t2 \tEnvFactors:\t1 \tr(TE)=",
                               "Simulated data\t1\tTraits:\t1 2 \tEnvFactors:\t1 \tr(TE)="})
        EXPECT_EQ(Count(summary, prefix), 2) << prefix;
}

TEST_F(SimulationExperiment, RegressionAndAnovaProportionsAreRecountedFromSummary)
{
    // Summary lists each data set's P-values in the order of the final tables: per response
    // its r square and coefficient (regression), or T, each trait, X and R (analysis of
    // variance).
    struct Case {
        const char* analysis;
        // Regression has three responses with two values each, which makes 6. Analysis of variance
        // has T, two traits, X and R, which makes 5.
        size_t valuesPerDataSet;
    } const cases[] = {
        {"0\n1\n4\n2\n1\n1\ny\n99\nt\n0\nn\nn\nn\n1", 6},
        {"0\n1\n5\n6\n1\n2\n1\n1\ny\n99\nt\n0\nn\nn\n1", 5},
    };
    for (const Case& c : cases) {
        Experiment e;
        e.power = "y\n12\n0.05";
        e.analysis = c.analysis;
        folder_.Write("response.txt", DataFixture("simexp_response_trait1.txt"));
        const KelborResult run = Run(e);
        ASSERT_EQ(run.status, 0) << run.err;
        // Grouping by data set number keeps the values in file order, so position k means the same
        // statistic in all data sets. Data sets that were not analysed have no entry, and the size
        // of the map is the number of tests.
        std::map<int, std::vector<double>> byDataSet;
        for (const std::string& line : Lines(folder_.Read("Summary.txt"))) {
            // An empty line has to be skipped before the fixed offset is applied, as 15, the
            // length of "Simulated data" and its tab, would point beyond its end.
            if (line.empty()) continue;
            const int d = std::atoi(line.c_str() + 15);
            byDataSet[d].push_back(std::atof(line.c_str() + line.find("p-value=\t") + 9));
        }
        const std::string final = folder_.Read("FinalSimulatedData.txt");
        // The proportions are matched by position and not by label, so this list and the summary
        // must follow the same order.
        std::vector<double> shares;
        for (const std::string& line : Lines(final.substr(final.find("PROBABILITIES OF Ho REJECTION")))) {
            const size_t p = line.find("\tP=\t");
            if (p != std::string::npos) shares.push_back(std::atof(line.c_str() + p + 4));
        }
        ASSERT_EQ(shares.size(), c.valuesPerDataSet);
        ASSERT_FALSE(byDataSet.empty());
        EXPECT_TRUE(Contains(final, "based on " + std::to_string(byDataSet.size()) + " tests"));
        for (size_t k = 0; k < shares.size(); ++k) {
            int rejected = 0;
            for (const auto& [d, ps] : byDataSet) {
                // The length is checked before ps[k] is read, since a data set with too few values
                // would be indexed past its end.
                ASSERT_EQ(ps.size(), c.valuesPerDataSet) << d;
                rejected += ps[k] <= 0.05 + 1e-9;
            }
            EXPECT_NEAR(shares[k], double(rejected) / byDataSet.size(), 1e-6) << c.analysis << " " << k;
        }
    }
}

TEST_F(SimulationExperiment, PooledGridBlocksAreDescribedAndAnalysed)
{
    Experiment e;
    // The site count must agree with the grid typed next: a side of 4 gives the 16 sites. Pooling
    // at every 2 then yields 2 x 2 = 4 blocks of 4 sites.
    e.sites = "16";
    e.siteAnswers = "g\n4";
    e.environment = "c\nn\nfactorcorr.txt\nn\nn";  // no spatial structure on the grid
    e.power = "n";
    e.survival = "r\n0.2 0.8\n-5 -1";
    e.sampling = "p\n2\nn\nb";
    const KelborResult run = Run(e);
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string final = folder_.Read("FinalSimulatedData.txt");
    EXPECT_TRUE(Contains(final, "\nGrid of site coordinates (2 x 16 community sites):\n"
                                "1\t1\t1\t1\t2\t2\t2\t2\t3\t3\t3\t3\t4\t4\t4\t4\t\n"
                                "1\t2\t3\t4\t1\t2\t3\t4\t1\t2\t3\t4\t1\t2\t3\t4\t\n"));
    // The map gives the block of each site in the order of the grid columns above. Site 7 lies at
    // 2 and 3, in the first pair of rows and the second pair of columns, so it belongs to block 2;
    // site 9, at 3 and 1, opens block 3.
    EXPECT_TRUE(Contains(final, "\nPooling map of 16 community sites into 4 pooled communities:\n"
                                "1\t1\t2\t2\t1\t1\t2\t2\t3\t3\t4\t4\t3\t3\t4\t4\t\n"));
    EXPECT_TRUE(Contains(final, "with the 16 community sites pooled according to spatial proximity (at every 2 in "
                                "each row and column in the grid), resulting in 4 pooled communities.\n"));
    EXPECT_EQ(Lines(folder_.Read("Summary.txt")).size(), 15u);
}

TEST_F(SimulationExperiment, TraitsSitesAndEnvironmentReadFromFilesAreReportedAsRead)
{
    Experiment e;
    // Three inputs that other tests draw at random come from files here, so the report can be
    // compared with known values. Their sizes must fit the default 20 OTUs, 2 traits and 30 sites.
    e.traitAnswers = "t\ntraits.txt";
    e.siteAnswers = "c\ncoordinates.txt";
    e.environment = "e\nenvironment.txt";
    e.survival = "r\n0.2 0.8\n-5 -1";
    e.power = "y\n3\n0.05";
    folder_.Write("traits.txt", DataFixture("simexp_traits_20x2.txt"));
    folder_.Write("coordinates.txt", DataFixture("simexp_coordinates_30.txt"));
    folder_.Write("environment.txt", DataFixture("simexp_environment_30.txt"));
    folder_.Write("response.txt", DataFixture("simexp_response_trait1.txt"));
    const KelborResult run = Run(e);
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string final = folder_.Read("FinalSimulatedData.txt");
    EXPECT_TRUE(Contains(final, "\nSpecified trait data (standardized to Z scores, 20 OTUs in rows and 2 traits in "
                                "columns):\n"));
    EXPECT_TRUE(Contains(final, "\nTrait means (2 traits):\n"));
    // Z-scores with the full column length as divisor: OTU 1 recomputed from the file.
    {
        std::istringstream in(DataFixture("simexp_traits_20x2.txt"));
        std::vector<double> first;
        // The file has two traits per row; just the first column is kept, because the value
        // checked is that of OTU 1 for trait 1.
        for (double a, b; in >> a >> b;) first.push_back(a);
        double mean = 0, ss = 0;
        for (double v : first) mean += v / first.size();
        // For a column 1, 2, 3 the mean is 2 and the sum of squares 2, so the first z-score is -1
        // / sqrt(2 / 3), about -1.225. Dividing by one less than the length would give -1 instead.
        for (double v : first) ss += (v - mean) * (v - mean);
        const std::string head = "traits in columns):\n";
        // The shorter heading is looked for from the start of the specified trait data, so another
        // table with the same ending earlier in the file cannot be picked up.
        const size_t at = final.find(head, final.find("\nSpecified trait data")) + head.size();
        EXPECT_NEAR(std::atof(final.c_str() + at), (first[0] - mean) / std::sqrt(ss / first.size()), 1e-5);
    }
    // The environment as read, not its z-scores.
    std::string asRead;
    std::istringstream values(DataFixture("simexp_environment_30.txt"));
    // Default stream output drops trailing zeros and keeps six significant digits, so the expected
    // text is in the form the report uses, with a tab after each value and all 30 sites on one
    // line.
    for (double v; values >> v;) {
        std::ostringstream one;
        one << v << "\t";
        asRead += one.str();
    }
    EXPECT_TRUE(Contains(final, "\nInitial ecosystem conditions (1 factors x 30 sites, file environment.txt):\n" +
                                    asRead + "\n"));
    EXPECT_TRUE(Contains(final, "\nSpecified site coordinates (2 x 30 community sites, file coordinates.txt):\n0\t7\t14\t"));
    // This caption ends in a full stop where the one checked above ends in a colon and is followed
    // by the values, so the two checks cover separate places in the report.
    EXPECT_TRUE(Contains(final, "\nInitial ecosystem conditions (1 factors x 30 sites, file environment.txt).\n"));
    // One row per trait and one column per predictor: trait 1 responds to the factor with 1 and
    // trait 2 with 0, as the response file written above specifies.
    EXPECT_TRUE(Contains(final, "\nParameters for linear models of community responses to ecosystem conditions (2 "
                                "traits by 1 ecosystem predictor variables, file response.txt): \n1\t\n0\t\n"));
    EXPECT_TRUE(Contains(final, "PROBABILITIES OF Ho REJECTION"));
}

} // namespace
