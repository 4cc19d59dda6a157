// The functional analysis (key H of the analysis menu) end to end: the settings dialogue as
// a user types it, the print file, the random-results file and the track file, on the
// example data set and on small fixtures whose observed statistics are worked out
// independently (R, with the lines beside the numbers).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "common/text_search.h"
#include "console/data_fixture.h"
#include "console/run_kelbor.h"

namespace {

// The answers joined by line ends.
std::string Typed(const std::vector<std::string>& answers)
{
    std::string t;
    for (const std::string& a : answers) t += a + "\n";
    return t;
}

// The raw fixtures: 6 OTUs with height, SLA (quantitative) and clonal (binary), 6
// communities; E either a gradient (moisture, pH: quantitative, same units) or factors
// (soil: nominal, grazed: binary); optionally a phylogeny of distances.
struct Fixture {
    std::string session = "s";
    std::string environment = "functional_environment_gradient.txt";  // "" = no E
    std::string kind = "1";      // kind of E; 5 with the types nominal, binary
    bool phylogeny = true;

    void PlaceIn(const KelborFolder& folder) const
    {
        folder.Write("traits.txt", DataFixture("functional_traits.txt"));
        folder.Write("composition.txt", DataFixture("functional_composition.txt"));
        if (!environment.empty()) folder.Write("environment.txt", DataFixture(environment));
        if (phylogeny) folder.Write("phylogeny.txt", DataFixture("functional_phylogeny.txt"));
    }
    // The import into a new session; the session menu follows.
    std::string Import() const
    {
        std::string t = Typed({"N", session, "1", "traits.txt"});
        t += phylogeny ? "1\nphylogeny.txt\n" : "0\n";
        t += "composition.txt\n0\n";
        t += environment.empty() ? "0\n" : "1\nenvironment.txt\n";
        t += Typed({"6", "3", "2", "2", "k", "3 3 1", "y", "0"});
        if (phylogeny) t += "1\n";
        t += Typed({"6", "2", "2"});
        if (!environment.empty()) {
            t += Typed({"2", "2", "n", kind});
            if (kind == "5") t += Typed({"k", "2 1", "y"});
        }
        return t;
    }
};

// The answers of "FUNCTIONAL ANALYSIS SETTINGS" for the fixtures, in the order asked.
struct Settings {
    std::string partition = "0";
    std::string types = "k\n1 2 3 4 5 6";
    std::string fuzzy = "1";
    std::string congruence = "1";
    std::string resemblance = "6";         // matrix correlation and analysis of variance
    std::string correlation = "m";         // matrix correlation: "m", or "r" and the squares
    std::string communities = "1";         // analysis of variance
    std::string groupingVariables = "1 0"; // analysis of variance
    std::string variables = "1";           // the other measures, with E
    std::string axes = "1";
    std::string logTransform = "n";
    std::string traits = "1";
    std::string combinations = "n";
    std::string otus = "1";
    std::string standardize = "y";
    std::string iterations = "99";
    std::string nullModel = "t\n0";        // then the bootstrap question of the taxa shuffle
    std::string bootstrap = "n";
    std::string seed = "2\n7";
    std::string detail = "n";
    std::string intermediate;              // asked when the preferences save random data
    std::string printFile;                 // asked when the print file exists
    bool environment = true;

    std::string Text() const
    {
        std::string t = Typed({"H", partition, types, fuzzy, congruence});
        const bool anova = congruence.back() == '5';
        if (congruence.back() == '1' || anova) t += resemblance + "\n";
        if (congruence.back() == '1') t += correlation + "\n";
        if (anova) {
            t += communities + "\n";
            if (environment) t += groupingVariables + "\n";
        } else if (environment) {
            t += variables + "\n";
        }
        t += Typed({axes, logTransform, traits, combinations, otus, standardize, iterations, nullModel});
        if (nullModel[0] == 't' && !anova) t += bootstrap + "\n";
        t += Typed({seed, detail});
        if (!intermediate.empty()) t += intermediate + "\n";
        if (!printFile.empty()) t += printFile + "\n";
        return t;
    }
};

const std::string leave = "C\nC\nX\n";

// The value after the label on the print file's line of a statistic.
double Observed(const std::string& file, const std::string& label)
{
    const size_t at = file.find(label);
    if (at == std::string::npos) {
        ADD_FAILURE() << "no line " << label;
        return 0;
    }
    return std::strtod(file.c_str() + at + label.size(), nullptr);
}

// The tab-separated numbers of the line after the heading.
std::vector<double> VectorAfter(const std::string& file, const std::string& heading)
{
    std::vector<double> v;
    const size_t at = file.find(heading);
    if (at == std::string::npos) {
        ADD_FAILURE() << "no heading " << heading;
        return v;
    }
    const char* p = file.c_str() + at + heading.size();
    while (*p && *p != '\n') {
        char* end = nullptr;
        const double x = std::strtod(p, &end);
        if (end == p) break;
        v.push_back(x);
        p = end;
        while (*p == '\t') p++;
    }
    return v;
}

// The print file without the lines that hold times (time stamps are masked already).
std::string WithoutTimes(const std::string& file)
{
    std::string kept;
    for (const std::string& line : Lines(file))
        if (line.rfind("Elapsed time", 0) != 0) kept += line + "\n";
    return kept;
}

// Runs that test: a loaded machine slows the permutation loops of several threads a lot.
KelborRunOptions Long()
{
    KelborRunOptions options;
    options.timeoutSeconds = 250;
    return options;
}

// A preferences file with the start values, but for the lines given (line 1 is the tag):
// 6 saving random data, 8 matching absences, 10 diversity from X, 11 Rao entropy (0: the
// Euclidean diversity coefficient), 19 processors.
std::string Preferences(const std::vector<std::pair<int, std::string>>& changed)
{
    std::vector<std::string> lines = {"02Dec2022", "0", "6", "6", "n", "n", "n", "1", "0", "0",
                                      "1",         "1", "0", "1", "1", "0", "1", "2", "0"};
    for (const auto& [line, value] : changed) lines[size_t(line - 1)] = value;
    return Typed(lines) + "Sat Dec 26 10:00:00 2026\n";
}

}  // namespace

namespace {

// The answers of the README's "printf '...' | kelbor" lines, in their order, line ends
// unescaped.
std::vector<std::string> ReadmeAnswers()
{
    std::vector<std::string> answers;
    const std::string readme = DataFixture("../../README.md");
    const std::string start = "    printf '";
    for (size_t at = readme.find(start); at != std::string::npos; at = readme.find(start, at + 1)) {
        const size_t end = readme.find("' | kelbor", at);
        std::string typed = readme.substr(at + start.size(), end - at - start.size());
        for (size_t n = typed.find("\\n"); n != std::string::npos; n = typed.find("\\n", n + 1)) typed.replace(n, 2, "\n");
        answers.push_back(typed);
    }
    return answers;
}

}  // namespace

TEST(FunctionalAnalysis, ExampleDataWithTheReadmeAnswers)
{
    // The README's example section: the import, then one functional analysis of every
    // trait subset of sizes 1 to 3, each given at once as the README shows.
    const std::vector<std::string> answers = ReadmeAnswers();
    ASSERT_EQ(answers.size(), 2u);
    KelborFolder folder;
    for (const char* name : {"traits.txt", "composition.txt", "species.txt", "environment.txt"})
        folder.Write(name, DataFixture(std::string("../../examples/grassland/") + name));
    ASSERT_EQ(folder.Run(answers[0], Long()).status, 0);
    KelborRunOptions options;
    options.timeoutSeconds = 280;
    const KelborResult run = folder.Run(answers[1], options);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(Contains(run.out, "\n\nResults on file grasslandZaraze.txt\n"));
    // The analysis menu comes back after the results.
    const size_t results = run.out.find("Results on file");
    EXPECT_NE(run.out.find("ANALYSIS OF COMMUNITY STRUCTURES", results), std::string::npos);

    const std::string file = folder.Read("grasslandZaraze.txt");
    const std::string rule(70, '-');
    EXPECT_EQ(file.rfind("\nCHARACTER-BASED COMMUNITY ANALYSIS                    KELBOR v.2.12.32\n" + rule +
                             "\nEXPLORATION OF COMMUNITY DATA STRUCTURES\n" + rule + "\n<time>\n"
                             "Session:          grassland\nFormatted data:   grasslandFormda.txt\nUnformatted data: ",
                         0),
              0u);
    EXPECT_TRUE(Contains(file, "Trait set:       \tform\tclonal\theight\tSLA\tseedmass\tflowering\t\n"));
    EXPECT_TRUE(Contains(file, "\nQuantitative traits were log_e-transformed for all analyses.\n"));
    EXPECT_TRUE(Contains(file, "Number of types examined: \t40\n"));
    EXPECT_TRUE(Contains(file, "\nEcological variables (factors or effects):\tmoisture\tpH\tgrazing\tsoiltype\t\n"));
    // 6 + 15 + 20 subsets, each with its traits line; the notes once.
    EXPECT_EQ(Count(file, "\n\nTRAITS:\t"), 41);
    EXPECT_EQ(Count(file, "\nNumber of iterations for permutation tests: 999\nRandom generator seed: 12345\n"), 1);
    EXPECT_TRUE(Contains(file, "\n\nTRAITS:\tform\t\n\n"));
    EXPECT_TRUE(Contains(file, "\n\nTRAITS:\tSLA\tseedmass\tflowering\t\n\n"));
    // A subset with the nominal growth form has no line of T.
    const size_t formOnly = file.find("\n\nTRAITS:\tform\t\n\n");
    const size_t next = file.find("\n\nTRAITS:\t", formOnly + 1);
    EXPECT_EQ(file.substr(formOnly, next - formOnly).find("r(TE)"), std::string::npos);
    EXPECT_NE(file.find("Convergence (TCAP): r(TE)=", next), std::string::npos);
    EXPECT_TRUE(Contains(file, "\nElapsed time for the analyses: "));
    const std::string end = "seconds\nMaximum number of processors used by KELBOR: 1\n\n";
    ASSERT_GT(file.size(), end.size());
    EXPECT_EQ(file.substr(file.size() - end.size()), end);

    // The track file holds the analysis record now.
    const std::vector<std::string> track = Lines(folder.Read("grasslandTrk.txt"));
    ASSERT_GT(track.size(), 40u);
    EXPECT_EQ(track[0], "grasslandFormda.txt");
    EXPECT_EQ(track[1], "07Jul17");
    EXPECT_EQ(track[5], "grasslandHie.txt");
    EXPECT_TRUE(folder.Exists("grasslandRDa.txt"));
    EXPECT_EQ(folder.Read("grasslandRDa.txt"), "");  // no intermediate results asked
}

TEST(FunctionalAnalysis, ObservedValuesWithAPhylogenyAgreeWithR)
{
    // R: B <- rbind(c(10,2,1), c(14,3.5,0), c(20,1.5,1), c(25,4,0), c(32,2.5,1), c(40,5,0));
    //    W the composition (communities by OTUs), Wr <- W / rowSums(W); E the gradient;
    //    Dp <- the phylogenetic distances / 8.
    //    T <- Wr %*% B; T <- sweep(T, 2, sqrt(colSums(T^2)), "/"); cor(dist(T), dist(E))
    //    S <- 1 - Dp; P <- Wr %*% (S / rowSums(S)); cor(dist(P), dist(E))
    //    F <- rowSums((Wr %*% Dp) * Wr); cor(dist(F), dist(E))
    //    Sb <- 1 - as.matrix(cluster::daisy(data.frame(B), metric="gower", type=list(symm=3)))
    //    Rf <- rowSums((Wr %*% sqrt(1 - Sb)) * Wr); cor(dist(Rf), dist(E))
    KelborFolder folder;
    const Fixture fixture;
    fixture.PlaceIn(folder);
    const KelborResult run = folder.Run(fixture.Import() + "V\n" + Settings().Text() + leave, Long());
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string file = folder.Read("sZaraze.txt");
    EXPECT_NEAR(Observed(file, "Convergence (TCAP): r(TE)=\t"), 0.762109131351182, 1e-6);
    EXPECT_NEAR(Observed(file, "Correlation of PSAP to ecological variables: ro(PE)=\t"), 0.637950676980515, 1e-6);
    EXPECT_NEAR(Observed(file, "phylogenetic diversity): r(FE)=\t"), 0.604139108452456, 1e-6);
    EXPECT_NEAR(Observed(file, "functional diversity): r(RE)=\t"), 0.5227859133608, 1e-6);

    const std::vector<double> D{0.531250, 0.700000, 0.677686, 0.743802, 0.662722, 0.745562};  // 1 - rowSums(Wr^2)
    const std::vector<double> Rf{0.381078, 0.458905, 0.508573, 0.519029, 0.482265, 0.543606};
    const std::vector<double> Rp{0.242188, 0.450000, 0.489669, 0.574380, 0.505917, 0.618343};  // F above
    const std::vector<double> gini = VectorAfter(file, "and based on composition matrix W):\n");
    const std::vector<double> rao = VectorAfter(file, "between OTUs (Rf):\n");
    const std::vector<double> phylo = VectorAfter(file, "between OTUs, and based on composition matrix W:\n");
    ASSERT_EQ(gini.size(), 6u);
    ASSERT_EQ(rao.size(), 6u);
    ASSERT_EQ(phylo.size(), 6u);
    for (int c = 0; c < 6; c++) {
        EXPECT_NEAR(gini[c], D[c], 1e-6);
        EXPECT_NEAR(rao[c], Rf[c], 1e-6);
        EXPECT_NEAR(phylo[c], Rp[c], 1e-6);
    }
    EXPECT_TRUE(Contains(file, "\nPhylogeny: Is considered\n\n"));
    EXPECT_TRUE(Contains(file, "Phylogenetic signal at OTU (species) level ro(BF) = \t"));
}

TEST(FunctionalAnalysis, AnalysisOfVarianceOnANominalAndABinaryFactor)
{
    // Two analyses in one run: soil (nominal), then grazed (binary 0 0 1 1 0 1) appended to
    // the same file. Pseudo-F = Qb / (Qt - Qb) on the Euclidean distances of T.
    // R: library(vegan); T as in the phylogeny test;
    //    a <- adonis2(dist(T) ~ factor(g)); a$SumOfSqs[1] / a$SumOfSqs[2]  (and per column of T)
    KelborFolder folder;
    Fixture fixture;
    fixture.environment = "functional_environment_factors.txt";
    fixture.kind = "5";
    fixture.phylogeny = false;
    fixture.PlaceIn(folder);
    Settings soil;
    soil.congruence = "5";
    Settings grazed = soil;
    grazed.groupingVariables = "0 1";
    grazed.printFile = "a";
    const KelborResult run = folder.Run(fixture.Import() + "V\n" + soil.Text() + grazed.Text() + leave, Long());
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string file = folder.Read("sZaraze.txt");
    EXPECT_EQ(Count(file, "EXPLORATION OF COMMUNITY DATA STRUCTURES\n"), 2);
    EXPECT_EQ(Count(file, "KELBOR v.2.12.32"), 1);  // no banner when appending

    const size_t second = file.find("EXPLORATION OF COMMUNITY DATA STRUCTURES", file.find("EXPLORATION") + 1);
    const std::string first = file.substr(0, second), last = file.substr(second);
    EXPECT_TRUE(Contains(first, "Factor:\tsoil\tStates:\t1\t1\t2\t3\t2\t3\t\n"));
    EXPECT_NEAR(Observed(first, "as multivariate response:\nFactor:\tsoil\tPseudo-F=\t"), 2.63186520933289, 1e-5);
    EXPECT_NEAR(Observed(first, "Trait:\theight\tPseudo-F=\t"), 5.89503842085184, 1e-5);
    EXPECT_NEAR(Observed(first, "Trait:\tsla\tPseudo-F=\t"), 1.65472597743658, 1e-5);
    EXPECT_NEAR(Observed(first, "Trait:\tclonal\tPseudo-F=\t"), 1.09898058304042, 1e-5);
    // The binary factor keeps its states although its column is standardized for DE.
    EXPECT_TRUE(Contains(last, "Factor:\tgrazed\tStates:\t0\t0\t1\t1\t0\t1\t\n"));
    EXPECT_NEAR(Observed(last, "as multivariate response:\nFactor:\tgrazed\tPseudo-F=\t"), 0.354246974270574, 1e-5);
    EXPECT_NEAR(Observed(last, "Trait:\tclonal\tPseudo-F=\t"), 1.05699774617431, 1e-5);
    EXPECT_TRUE(Contains(first, "\nThe statistics shown below are pseudo-F values (between/within groups sum of squares).\n"));
    // No bootstrap question under the analysis of variance.
    EXPECT_FALSE(Contains(run.out, "Bootstrap resampling"));
}

TEST(FunctionalAnalysis, DialogueQuestionsInOrderWithTheirRefusals)
{
    KelborFolder folder;
    const Fixture fixture;
    fixture.PlaceIn(folder);
    Settings s;
    s.partition = "3\n0";        // 3 is not an option
    s.congruence = "0\n6\n1";    // refused by the answer check
    s.resemblance = "5\n10";     // 5 is not a community resemblance code
    s.correlation = "r\ny";
    s.axes = "0\n9\n2";          // 1 to 6 OTUs
    s.otus = "2\n1 1 1 0 1 1\nn\nn";
    s.iterations = "19";
    const KelborResult run = folder.Run(fixture.Import() + "V\n" + s.Text() + leave, Long());
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> questions = {
        "FUNCTIONAL ANALYSIS SETTINGS",
        "Data partition type of community data (Williams & Dale 1962):\n   0  perform no partition (use mixed data)\n"
        "   1  use quantitative component\n   2  use qualitative component\nType option no.: ",
        "\nTrait-based scaling-up from population to communities:\nThe partition of OTUs into types should be specified.\n",
        "Read group memberships from file (f) or from the keyboard (k)? f/k ",
        "Enter the group of each OTU:\nOTU:    \t1\t2\t3\t4\t5\t6\nGroups: ",
        "\nFuzzy set adjustment:\n   0  no adjustment (crisp belonging of OTUs to types)\n"
        "   1  fuzzy types (fuzzy belonging of OTUs to types)\nType option no.: ",
        "\nMeasuring congruence using\n  1 matrix correlation (Mantel or Rd Omelka & Hudecovaa 2013)\n",
        "\nSpecify resemblance function between communities:\nResemblance function option:\n\t6   Euclidean distance\n"
        "\t10  chord distance\nType option no.: ",
        "Compute Mantel (m) or Rd (Omelkaa&Hudecovaa 2013) matrix correlation (r)? m/r ",
        "Use squared distances for matrix correlation so that the Rd will be equivalent to the RV coefficient? y/n ",
        "\nVariables in matrix E to be considered in the analysis:\n   1  all variables \n   2  select variables \nType option no.: ",
        "Specify the number of PCOA dimensions of Beals transformed OTU composition to be used as predictors in the "
        "regression for computation of Z beta diversity: ",
        "Wish to log_e-transform quantitative traits? y/n ",
        "\nTraits in matrix B to be used in the analysis:\n   1  all traits \n   2  select traits \nType option no.: ",
        "Perform the analysis of trait combinations? y/n ",
        "\nOTUs in matrix B to be used in the analysis (useful for partitioning community structure):\n",
        "Enter 0 for exclusion or 1 for inclusion for 6 OTUs\n",
        "Restrict fuzzy-weighting and diversity measures to within subset of selected OTUs? y/n ",
        "Despite excluding OTUs, keep the original scale in community weighted means and diversity measures? y/n ",
        "\nStandardize community data matrix (matrix W) to unit total in each community? y/n ",
        "Enter number of iterations in permutation tests of final statistics: ",
        "Null model based on taxa (t) shuffle, which is recommended, or site (s) suffle? t/s ",
        "OTU permutation restrictions: \n\t(0) none\n\t(1) permutations restricted within groups of OTUs to be specified\n\t\tEnter option: ",
        "Bootstrap resampling of communities: y/n ",
        "\nInitialization of the random number generator: \n   1  automatic (taken from the clock)\n"
        "   2  specified by the user\nType option no.: ",
        "\nEnter seed (integer in the 0 to 4294967295 interval):\n",
        "\nShow detailed results of the functional analysis y/n ",
        "\n\nResults on file sZaraze.txt\n",
    };
    size_t at = 0;
    for (const std::string& q : questions) {
        const size_t found = run.out.find(q, at);
        ASSERT_NE(found, std::string::npos) << "missing or out of order: " << q;
        at = found + q.size();
    }
    EXPECT_FALSE(Contains(run.out, "This session has a previous"));
    EXPECT_EQ(Count(run.out, "\nMeasuring congruence using\n"), 1);  // refused numbers are read again
    for (const char* refused : {"\nIncorrect input = 3. Reenter.\nAccepted input: 0 1 2\n",
                                "\nIncorrect input = 0. Reenter.\nAccepted input: 1 2 3 4 5\n",
                                "\nIncorrect input = 6. Reenter.\nAccepted input: 1 2 3 4 5\n",
                                "\nIncorrect input = 5. Reenter.\nAccepted input: 6 7 8 9 10\n",
                                "\nIncorrect input = 9. Reenter.\nAccepted input: 1 to 6\n"})
        EXPECT_TRUE(Contains(run.err, refused)) << refused;

    const std::string file = folder.Read("sZaraze.txt");
    EXPECT_TRUE(Contains(file, "\nCorrelation function between matrices: \tmatrix correlation (Mantel or Rd) (Rd Omelkaa & "
                               "Hudecovaa 2013) with squared dissimilarities\n"));
    EXPECT_TRUE(Contains(file, "Resemblance option between communities: 10 (chord distance)\n"));
    EXPECT_TRUE(Contains(file, "\nOTUs weights (zero ones not considered in the computation of functional diversity, "
                               "Gini-Simpson diversity, and matrices T, X and P):\n1\t1\t1\t0\t1\t1\t"));
    EXPECT_TRUE(Contains(file, "\nAdditivity was maintained but the scales of T, X, P and diversity measures are not "
                               "comparable between complementary sets of OTUs' weights.\n"));
    EXPECT_TRUE(Contains(file, "The statistics shown below are Rd matrix correlations (Omelka & Hudecovaa 2013). Squared "
                               "dissimilarities were used, thus the statistic is equivalent to the RV coefficient of "
                               "Escoufier (1973).\n"));
}

TEST(FunctionalAnalysis, CongruenceMeasuresThatDoNotSuitEShowTheOptionsAgain)
{
    // E with a nominal variable: Procrustes, RV and regression bring the options back
    // without a message; the site shuffle asks no restriction or bootstrap question.
    KelborFolder folder;
    Fixture fixture;
    fixture.environment = "functional_environment_factors.txt";
    fixture.kind = "5";
    fixture.PlaceIn(folder);
    Settings s;
    s.congruence = "2\n3\n4\n1";
    s.nullModel = "s";
    s.iterations = "9";
    const KelborResult run = folder.Run(fixture.Import() + "V\n" + s.Text() + leave, Long());
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Count(run.out, "\nMeasuring congruence using\n"), 4);
    EXPECT_FALSE(Contains(run.err, "Incorrect input"));
    EXPECT_FALSE(Contains(run.out, "OTU permutation restrictions"));
    const std::string file = folder.Read("sZaraze.txt");
    EXPECT_TRUE(Contains(file, "Null model based on site shuffle, i.e. among community vectors"));
}

TEST(FunctionalAnalysis, AnExistingPrintFileIsErasedOrAppendedTo)
{
    KelborFolder folder;
    const Fixture fixture;
    fixture.PlaceIn(folder);
    Settings s;
    s.iterations = "9";
    ASSERT_EQ(folder.Run(fixture.Import() + "V\n" + s.Text() + leave, Long()).status, 0);
    s.printFile = "w";
    KelborResult run = folder.Run("O\ns\nV\n" + s.Text() + leave, Long());
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(Contains(run.out, "\nThis session has a previous sZaraze.txt file.\nOptions:\n   w  erase file and create a new one\n"
                                  "   a  append results to same file\nType option: "));
    const std::string erased = folder.Read("sZaraze.txt");
    EXPECT_EQ(Count(erased, "EXPLORATION OF COMMUNITY DATA STRUCTURES\n"), 1);
    s.printFile = "A";
    ASSERT_EQ(folder.Run("O\ns\nV\n" + s.Text() + leave, Long()).status, 0);
    const std::string appended = folder.Read("sZaraze.txt");
    EXPECT_EQ(appended.substr(0, erased.size()), erased);
    EXPECT_EQ(Count(appended, "EXPLORATION OF COMMUNITY DATA STRUCTURES\n"), 2);
    EXPECT_EQ(Count(appended, "KELBOR v.2.12.32"), 1);
    // The same seed gives the same results: the appended run repeats the first after its banner.
    const std::string rule(70, '-');
    EXPECT_EQ(WithoutTimes(appended.substr(erased.size())), WithoutTimes(erased.substr(erased.find(rule))));
}

TEST(FunctionalAnalysis, RandomResultsFileWhenThePreferencesAskForIt)
{
    KelborFolder folder;
    const Fixture fixture;
    fixture.PlaceIn(folder);
    folder.Write("KELBOR.prf", Preferences({{6, "y"}}));
    Settings s;
    s.iterations = "5";
    s.intermediate = "y";
    const KelborResult run = folder.Run(fixture.Import() + "V\n" + s.Text() + leave, Long());
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(Contains(run.out, "\nKELBOR preferences are set to show intermediate results of permutation tests, which "
                                  "are recommended only for small data sets or small number of permutations.\nAre you sure? y/n "));
    EXPECT_NE(folder.Read("sRDa.txt"), "");
    s.intermediate = "n";
    s.printFile = "w";
    ASSERT_EQ(folder.Run("O\ns\nV\n" + s.Text() + leave, Long()).status, 0);
    EXPECT_TRUE(folder.Exists("sRDa.txt"));
    EXPECT_EQ(folder.Read("sRDa.txt"), "");
}

TEST(FunctionalAnalysis, SameSeedSamePrintFileOnOneAndEightThreads)
{
    std::string files[2];
    for (int t = 0; t < 2; t++) {
        KelborFolder folder;
        const Fixture fixture;
        fixture.PlaceIn(folder);
        folder.Write("KELBOR.prf", Preferences({{19, t == 0 ? "1" : "8"}}));
        Settings s;
        s.combinations = "y\n1\n3";
        s.iterations = "199";
        s.bootstrap = "y";
        s.detail = "y";
        const KelborResult run = folder.Run(fixture.Import() + "V\n" + s.Text() + leave, Long());
        ASSERT_EQ(run.status, 0) << run.err;
        files[t] = WithoutTimes(folder.Read("sZaraze.txt"));
    }
    EXPECT_EQ(Count(files[0], "\n\nTRAITS:\t"), 2 * 7);  // the detail and the results line of 7 subsets
    EXPECT_EQ(files[0], files[1]);
}

TEST(FunctionalAnalysis, TwoAnalysesInARowLeaveNoOptionOfTheFirstInTheSecond)
{
    // The first analysis differs in every option it can; the second, appended in the same
    // run after the data are reloaded, must give what it gives in a session of its own.
    Settings first;
    first.partition = "1";
    first.types = "k\n1 1 2 2 3 3";
    first.fuzzy = "0";
    first.correlation = "r\nn";
    first.resemblance = "10";
    first.variables = "2\n0 1";
    first.axes = "2";
    first.logTransform = "y";
    first.traits = "2\n1 0 1";
    first.otus = "2\n1 0 1 1 1 1\ny\ny";
    first.standardize = "n";
    first.iterations = "9";
    first.nullModel = "t\n1\nk\n1 1 1 2 2 2";
    first.bootstrap = "y";
    first.seed = "2\n99";
    first.detail = "y";
    Settings second;
    second.iterations = "49";
    const Fixture fixture;

    KelborFolder both;
    fixture.PlaceIn(both);
    second.printFile = "a";
    const KelborResult run = both.Run(fixture.Import() + "V\n" + first.Text() + second.Text() + leave, Long());
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Count(run.out, "\n\nResults on file sZaraze.txt\n"), 2);
    const std::string twice = both.Read("sZaraze.txt");

    KelborFolder alone;
    fixture.PlaceIn(alone);
    second.printFile.clear();
    ASSERT_EQ(alone.Run(fixture.Import() + "V\n" + second.Text() + leave, Long()).status, 0);
    const std::string once = alone.Read("sZaraze.txt");

    const std::string heading = std::string(70, '-') + "\nEXPLORATION";
    const size_t at = twice.find(heading, twice.find(heading) + 1);
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(WithoutTimes(twice.substr(at)), WithoutTimes(once.substr(once.find(heading))));
    EXPECT_TRUE(Contains(twice.substr(0, at), "Permutations of OTUs: Restricted within the following groups:\n"
                                              "Nesting groups for 6 OTUs:\t1\t1\t1\t2\t2\t2\t\n"));
}

TEST(FunctionalAnalysis, EndOfInputAtAFileNamePromptEndsTheRun)
{
    KelborFolder folder;
    const Fixture fixture;
    fixture.PlaceIn(folder);
    const KelborResult run = folder.Run(fixture.Import() + "V\nH\n0\nf\n", Long());
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(Contains(run.err, "\nEND OF FILE !!!\n\nQuit and restart KELBOR.\n"));
    EXPECT_EQ(Count(run.out, "Read group memberships from file (f) or from the keyboard (k)? f/k "), 1);
    EXPECT_FALSE(folder.Exists("sZaraze.txt"));
}

TEST(FunctionalAnalysis, MatchingAbsencesPreferenceOtherThanOneReadsNot)
{
    KelborFolder folder;
    const Fixture fixture;
    fixture.PlaceIn(folder);
    for (int flag : {2, 0, 1}) {
        folder.Write("KELBOR.prf", Preferences({{8, std::to_string(flag)}}));
        Settings s;
        s.iterations = "9";
        if (folder.Exists("sTrk.txt")) s.printFile = "w";
        const std::string start = folder.Exists("sTrk.txt") ? "O\ns\n" : fixture.Import();
        const KelborResult run = folder.Run(start + "V\n" + s.Text() + leave, Long());
        ASSERT_EQ(run.status, 0) << run.err;
        const std::string expected = flag == 1 ? "yes" : "not";
        EXPECT_TRUE(Contains(folder.Read("sZaraze.txt"),
                             "Gower index modified to count matching absences in binary traits? " + expected + "\n"))
            << flag;
    }
}

TEST(FunctionalAnalysis, EighteenOfThirtySixTraitsWithoutCombinationsRunOneTest)
{
    // 4 OTUs, 36 quantitative traits, 3 communities, no E: one test on the 18 traits chosen.
    KelborFolder folder;
    std::string traits, labels, types, select;
    for (int i = 0; i < 4; i++) {
        for (int k = 0; k < 36; k++) traits += std::to_string(1 + (i * 7 + k * 3) % 11) + " ";
        traits += "\n";
    }
    for (int k = 0; k < 36; k++) {
        labels += "t" + std::to_string(k + 1) + " ";
        types += "3 ";
        select += k % 2 == 0 ? "1 " : "0 ";
    }
    folder.Write("traits.txt", traits + labels + "\n");
    folder.Write("composition.txt", "3 1 0\n1 2 4\n0 3 1\n2 0 5\na b c\n");
    const std::string import = Typed({"N", "w", "1", "traits.txt", "0", "composition.txt", "0", "0", "4", "36", "2", "2",
                                      "k", types, "y", "0", "3", "2", "2"});
    Settings s;
    s.environment = false;
    s.types = "k\n1 2 3 4";
    s.traits = "2\n" + select;
    s.iterations = "9";
    KelborRunOptions options;
    options.timeoutSeconds = 60;
    const KelborResult run = folder.Run(import + "V\n" + s.Text() + leave, options);
    ASSERT_EQ(run.status, 0) << run.err;
    ASSERT_FALSE(run.timedOut);
    const std::string file = folder.Read("wZaraze.txt");
    EXPECT_EQ(Count(file, "r(XY)=\t"), 1);
    EXPECT_FALSE(Contains(file, "r(TE)"));  // no E: no line with E
    std::string selected = "Trait weights:   \t";
    for (int k = 0; k < 36; k++) selected += k % 2 == 0 ? "1\t" : "0\t";
    EXPECT_TRUE(Contains(file, selected));
}

TEST(FunctionalAnalysis, SpeciesTypesAreNamedByTheirNumbersAndTypeMeansSkipMissingValues)
{
    // A data set of 4 OTUs in species 1, 1, 3, 3 of 3 species (species 2 has none); the
    // first trait holds 4, -999 in species 1 and -999, -999 in species 3.
    KelborFolder folder;
    folder.Write("spFormda.txt", DataFixture("functional_speciesFormda.txt"));
    folder.Write("spTrk.txt", "spFormda.txt\n07Jul17\n");
    Settings s;
    s.types = "y";
    s.fuzzy = "0";
    s.traits = "1\nn";  // and no trait-group weights
    s.iterations = "9";
    s.detail = "y";
    const KelborResult run = folder.Run("O\nsp\nV\n" + s.Text() + leave, Long());
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string file = folder.Read("spZaraze.txt");
    EXPECT_TRUE(Contains(file, "#\tSpecies\n1\tPoa annua\n3\tCarex nigra\n\n"));
    EXPECT_TRUE(Contains(file, "\nLabels of 2 specified types:\n1\t3\t\n"));
    const size_t at = file.find("\nAverage trait matrix (2 types x 3 traits):\n");
    ASSERT_NE(at, std::string::npos);
    const std::vector<std::string> rows = Lines(file.substr(at + 1));
    ASSERT_GE(rows.size(), 3u);
    EXPECT_EQ(std::strtod(rows[1].c_str(), nullptr), 4.0);
    EXPECT_EQ(std::strtod(rows[2].c_str(), nullptr), -999.0);
}

TEST(FunctionalAnalysis, DiversityFromXOnlyWhenItsColumnsAreTheOTUs)
{
    // Two types of three OTUs, diversity from X asked, the Euclidean diversity coefficient
    // and a phylogeny: X has two columns, so the diversities stay those of W and the report
    // shows no diversity of X or P; r(RE) is that of the same run without diversity from X.
    std::string files[2];
    for (int fromX = 0; fromX < 2; fromX++) {
        KelborFolder folder;
        const Fixture fixture;
        fixture.PlaceIn(folder);
        folder.Write("KELBOR.prf", Preferences({{10, std::to_string(fromX)}, {11, "0"}}));
        Settings s;
        s.types = "k\n1 1 1 2 2 2";
        const KelborResult run = folder.Run(fixture.Import() + "V\n" + s.Text() + leave, Long());
        ASSERT_EQ(run.status, 0) << run.err;
        files[fromX] = folder.Read("sZaraze.txt");
    }
    const std::string& file = files[1];
    EXPECT_TRUE(Contains(file, "\nThe correlations involving functional or phylogenetic diversity were computed with composition matrix W.\n"));
    EXPECT_FALSE(Contains(file, "computed using fuzzy-weighted composition matrix X:"));
    EXPECT_FALSE(Contains(file, "computed using fuzzy-weighted composition matrix P:"));
    EXPECT_TRUE(Contains(file, "\nFunctional diversity (Euclidean Diversity Coefficient, Champely & Chessel 2002) computed using composition matrix W:\n"));
    EXPECT_TRUE(Contains(file, "\nPhylogenetic diversity (Euclidean Diversity Coefficient, Champely & Chessel 2002) computed using composition matrix W:\n"));
    const std::string label = "functional diversity): r(RE)=\t";
    EXPECT_EQ(Observed(file, label), Observed(files[0], label));
}

TEST(FunctionalAnalysis, DiversityFromXIsTakenOnRelativeComposition)
{
    // One type per OTU, W not standardized; communities 1 and 2 hold the same relative
    // composition with totals 10 and 100, so every diversity gives them equal values.
    KelborFolder folder;
    Fixture fixture;
    fixture.PlaceIn(folder);
    folder.Write("composition.txt", "4 40 0 1 0 2\n3 30 1 0 0 3\n0 0 5 3 1 0\n1 10 3 4 2 1\n2 20 0 2 6 2\n0 0 2 1 4 5\nc1 c2 c3 c4 c5 c6\n");
    folder.Write("KELBOR.prf", Preferences({{10, "1"}}));
    Settings s;
    s.standardize = "n";
    s.iterations = "9";
    const KelborResult run = folder.Run(fixture.Import() + "V\n" + s.Text() + leave, Long());
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string file = folder.Read("sZaraze.txt");
    for (const char* heading :
         {"\nFunctional diversity (Rao entropy) computed using fuzzy-weighted composition matrix X:\n",
          "\nFunctional diversity (Euclidean Diversity Coefficient, Champely & Chessel 2002) computed using fuzzy-weighted composition matrix X:\n",
          "\nPhylogenetic diversity (Euclidean Diversity Coefficient, Champely & Chessel 2002) computed using fuzzy-weighted composition matrix P:\n",
          "\nPhylogenetic diversity  (Rao entropy) computed using fuzzy-weighted composition matrix P:\n"}) {
        const std::vector<double> v = VectorAfter(file, heading);
        ASSERT_EQ(v.size(), 6u) << heading;
        EXPECT_GT(v[0], 0.0) << heading;
        EXPECT_NEAR(v[0], v[1], 1e-5 * v[0]) << heading;
    }
}

TEST(FunctionalAnalysis, OneTypeGivesNoTestButTheHeadingAndTheClosingLines)
{
    KelborFolder folder;
    const Fixture fixture;
    fixture.PlaceIn(folder);
    Settings s;
    s.types = "k\n1 1 1 1 1 1";
    s.combinations = "y\n2\n2";
    s.detail = "y";
    const KelborResult run = folder.Run(fixture.Import() + "V\n" + s.Text() + leave, Long());
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string file = folder.Read("sZaraze.txt");
    EXPECT_TRUE(Contains(file, "Number of types examined: \t1\n"));
    EXPECT_FALSE(Contains(file, "r(XY)="));
    EXPECT_FALSE(Contains(file, "DIVERSITY"));
    // Each of the three pairs of traits still shows its traits and similarities.
    EXPECT_EQ(Count(file, "\nSimilarity matrix between 6 OTUs, based on 2 traits:\n"), 3);
    EXPECT_TRUE(Contains(file, "\n\nTRAITS:\theight\tclonal\t\n"));
    const size_t last = file.rfind("\nElapsed time for the analyses: ");
    ASSERT_NE(last, std::string::npos);
    EXPECT_EQ(file.substr(file.find('\n', last + 1)), "\nMaximum number of processors used by KELBOR: 1\n\n");
}

TEST(FunctionalAnalysis, ExcludedOTUsZeroTheTypesWithoutASelectedOTU)
{
    // Types 1 1 2 2 3 3 with OTUs 3 and 4 left out: type 2 has no selected OTU, so its
    // column of U is 0 and every row of U sums to 1 over the other two types.
    KelborFolder folder;
    const Fixture fixture;
    fixture.PlaceIn(folder);
    Settings s;
    s.types = "k\n1 1 2 2 3 3";
    s.otus = "2\n1 1 0 0 1 1\nn\nn";
    s.iterations = "9";
    s.detail = "y";
    const KelborResult run = folder.Run(fixture.Import() + "V\n" + s.Text() + leave, Long());
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string file = folder.Read("sZaraze.txt");
    const std::string heading = "\nFuzzy degrees of belonging (matrix U) of 6 OTUs (rows) in 3 types (columns):\n";
    const size_t at = file.find(heading);
    ASSERT_NE(at, std::string::npos);
    const std::vector<std::string> rows = Lines(file.substr(at + heading.size()));
    ASSERT_GE(rows.size(), 6u);
    for (int i = 0; i < 6; i++) {
        const std::vector<double> u = VectorAfter(rows[i] + "\n", "");
        ASSERT_EQ(u.size(), 3u) << rows[i];
        EXPECT_EQ(u[1], 0.0) << "OTU " << i + 1;
        EXPECT_NEAR(u[0] + u[2], 1.0, 1e-5) << "OTU " << i + 1;
    }
}
