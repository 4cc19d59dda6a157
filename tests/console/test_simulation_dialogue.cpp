// The metacommunity simulation from the main menu, as a user types it: its questions in
// order with their exact texts, the refusals of answers out of range, the end of the input
// at any of its prompts, and runs that end normally where a zero lifespan, co-located sites
// or a stale trait-group flag would once have stopped them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "console/run_kelbor.h"
#include "console/test_import_answers.h"

namespace {

// Closes standard error both when the console input runs out and when a data file cannot be read
// on. The line before it tells the two apart: a data file is named there.
const std::string fatalEndOfFile = "\nEND OF FILE !!!\n\nQuit and restart KELBOR.\n\a";

// One answer and the text the program prints before reading it.
struct Step {
    // Empty where one prompt covers several answers, as for a minimum and a maximum, and
    // throughout RandomPath, whose texts are not compared.
    std::string prompt;
    std::string answer;
};
using Path = std::vector<Step>;

// Joins the first count answers, each ended by a newline as if typed. A count below the length of
// the path gives an input that stops at a chosen question; a larger one is cut to the path.
std::string Answers(const Path& path, size_t count)
{
    std::string text;
    for (size_t i = 0; i < count && i < path.size(); i++) text += path[i].answer + "\n";
    return text;
}

// The scripted input is not echoed, so on screen the prompts follow each other directly and can be
// joined without a gap. After k answers the program has already shown the prompt for the next one,
// so Answers(path, k) goes with Prompts(path, k + 1).
std::string Prompts(const Path& path, size_t count)
{
    std::string text;
    for (size_t i = 0; i < count && i < path.size(); i++) text += path[i].prompt;
    return text;
}

bool EndsWith(const std::string& text, const std::string& end)
{
    // The length is tested first because the unsigned difference would wrap for a text shorter
    // than the ending, and compare would then throw.
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// As a correlation matrix this stands for uncorrelated variables and is positive definite, so
// generating data from it cannot fail for that reason. For n = 2 the text is "1 0 " and "0 1 " on
// two lines.
std::string Identity(int n)
{
    std::string text;
    for (int i = 0; i < n; i++) {
        for (int j = 0; j < n; j++) text += i == j ? "1 " : "0 ";
        text += "\n";
    }
    return text;
}

// The value may hold more than one number: with 3 rows, 1 column and "0.7 -3" it gives three
// lines, each with a center and a slope.
std::string Constant(int rows, int cols, const std::string& value)
{
    std::string text;
    for (int i = 0; i < rows; i++) {
        for (int j = 0; j < cols; j++) text += value + " ";
        text += "\n";
    }
    return text;
}

// Formats a number as the expected messages need it. %g keeps six significant digits, so 46340
// stays whole while 1073741823 becomes 1.07374e+09. A result longer than the buffer would be cut,
// not written past its end.
std::string Fmt(const char* format, double v)
{
    char text[64];
    std::snprintf(text, sizeof text, format, v);
    return text;
}

// Shared by the survival, density and age questions of FilePath. The dispersal and inertia
// questions word the same request differently and are therefore spelled out there.
const char perOTU[] = "Name of the file with a matrix of 3 OTU with the two parameters of the logistic function for each "
                      "OTU: \nThe parameters are: (1) center: the position of the center of antisymmetry (0 = xmin, 1 = "
                      "xmax) and (2) slope of the tangent in the center of antisymmetry of the function (<0) )\n"
                      "Enter data file name: ";

// Generated traits with a product trait, dispersal centres from a trait with priority
// effects, a 3 x 3 grid (the 4 sites answered are adjusted), generated factors in identical
// blocks with one of them zeroed, interactions, every other parameter random, lifespans
// "0 0", iterations adjusted for saturation, power mode, pooled blocks.
Path GeneratedPath()
{
    // The position of each step matters: AnswersOutOfRangeAreRefused stops after 6, 12, 13, 16 and
    // 21 answers of this path, so a step added or removed before those points shifts its cases.
    // Sizes depend on earlier answers: the grid side 3 turns 4 sites into 9, 3 traits less 1
    // product leave a 2 x 2 correlation matrix, and 3 factors with their 3 pairs make the 6
    // predictors of sim_response6.txt. The seed is the highest one accepted.
    return {
        {"Type option: ", "A"},
        {"\n\nSpecify the number of communities (sites): ", "4"},
        {"Specify the number of OTUs: ", "5"},
        {"Specify the number of traits: ", "3"},
        {"Input is a 5 OTUs x 3 traits matrix (t) or a trait x traits correlation matrix (c)? t/c ", "c"},
        {"Among the 3 traits, are some of these to be generated as the product of other two traits? y/n ", "y"},
        {"Specify the number of trait combinations: ", "1"},
        {"Name of the file with full trait correlation matrix (2 traits x 2 traits):\nEnter data file name: ",
         "sim_traitcorr.txt"},
        {"The additional 1 trait combinations to be generated should be indicated after the correlation matrix in the "
         "same file.\nGenerate OTUs x traits matrix with uniform (u) or normal (n) distribution of values in each "
         "trait? u/n ",
         "n"},
        {"Include dispersal limitation in the metacommunity simulation? y/n ", "y"},
        {"Specify for each OTU the parameters for local seed dispersal kernel (d), or generate the parameters (center "
         "and slope) of the logistic function at random (r), or use for the center parameter one among the 3 traits "
         "(t)? d/r/t ",
         "t"},
        {"Specify which trait, among 3 traits, is to be used as center of antisymmetry of the logistic function for "
         "the dispersal kernel (trait values will be normalized in the 0-1 range, as they approach one result in "
         "farther high dispersal probabilities): ",
         "3"},
        {"Specify the range for the slope (negative) in the center of antisymmetry of the logistic function for the "
         "dispersal kernel (<0, more negative values result in steeper descending): ",
         "-3"},
        {"", "-1"},
        {"Include priority effects in the metacommunity simulation (seed arrival weighting by OTU abundance)? y/n ", "y"},
        {"Specify community site coordinates (c), generate coordinates at random (r), or generate a grid of sites? "
         "c/r/g ",
         "g"},
        {"Specify the number of rows (or columns) for the grid (>= 3): ", "3"},
        {"The number of community sites was adjusted to 9.\nSpecify the number of factors: ", "3"},
        {"Specify the environmental data as a 3 factors x 9 sites matrix (e) or generate the data (c)? e/c ", "c"},
        {"Generate spatially autocorrelated factor values? y/n ", "y"},
        {"Specify for each environmental factor the grain of spatial autocorrelation (p) or the number of cells in "
         "adjacent rows (or columns) that will take identical values (i)? p/i ",
         "i"},
        {"Specify for each environmental factor the number of cells in adjacent rows (or columns) that will take "
         "identical values: ",
         "1"},
        {"", "2"},
        {"", "3"},
        {"Name of the file with full factor correlation matrix (3 factors x 3 factors):\nEnter data file name: ",
         "sim_factorcorr.txt"},
        {"Generate factors x sites matrix with uniform (u) or normal (n) distribution of values in each factor? u/n ",
         "u"},
        {"Specify factor(s) with all initial values equal to zero irrespective of the previous settings? y/n ", "y"},
        {"Specify which factors should be set to zero initial values:\nFactors:\t1\t2\t3\t\n\t\t\t", "0"},
        {"", "1"},
        {"", "0"},
        {"Consider double interactions between factors? y/n ", "y"},
        {"Use squared interaction between factors? y/n ", "n"},
        {"Name of the file with matrix of parameters for linear models of community responses to ecosystem conditions "
         "(3 traits by 6 ecosystem predictor variables and their double interaction(s)):\nEnter data file name: ",
         "sim_response6.txt"},
        {"Name of the file with matrix of parameters for linear models of community effects on ecosystem conditions (3 "
         "ecosystem variables by 3 predictor traits):\nEnter data file name: ",
         "sim_effect3.txt"},
        {"Specify for each site the parameters for the inertia to community effects on ecosystem conditions (d), or "
         "generate the parameters (center and slope) of the logistic function at random (r)? d/r ",
         "r"},
        {"Specify the minimum and maximum center of antisymmetry of the logistic function for site inertia (0-1, values "
         "approaching one result in sustained high inertia of environmental variables even under increased community "
         "changes): ",
         "0.2"},
        {"", "0.6"},
        {"Specify the range for the slope (negative) in the center of antisymmetry of the logistic function for site "
         "inertia (<0, more negative values result in steeper decrease in inertia of environmental variables affected "
         "by community changes): ",
         "-4"},
        {"", "-2"},
        {"Weight abundances of OTUs by their age in each community? y/n ", "y"},
        {"Specify for each OTU the parameters (center and slope) of the logistic function relating probability of "
         "survival to distance between OTU traits and expected community traits (d), or generate the parameters at "
         "random (r)? d/r ",
         "r"},
        {"Specify the minimum and maximum center of antisymmetry of the logistic function for the survival probability "
         "(0-1, values approaching one result in same survival probabilities for traits farther from optimal): ",
         "0.4"},
        {"", "0.8"},
        {"Specify the range for the slope (negative) in the center of antisymmetry of the logistic function for the "
         "survival probability (<0, more negative values result in steeper descending): ",
         "-5"},
        {"", "-2"},
        {"Specify for each OTU the parameters for the density dependence function (d), or generate the parameters "
         "(center and slope) of the logistic function at random (r)? d/r ",
         "r"},
        {"Specify the minimum and maximum center of antisymmetry of the logistic function for density dependence (0-1, "
         "values approaching one result in high survival probabilities at high population densities : ",
         "0.5"},
        {"", "0.9"},
        {"Specify the range for the slope (negative) in the center of antisymmetry of the logistic function for density "
         "dependence (<0, more negative values result in steeper descending): ",
         "-3"},
        {"", "-2"},
        {"Specify for each OTU the relative fecundity (f), or generate relative fecundity at random (r)? f/r ", "r"},
        {"Specify the minimum and maximum random relative fecundity values (0-1): ", "0.2"},
        {"", "0.9"},
        {"Specify for each OTU the maximum lifespan in years (d), or generate maximum lifespan at random (r)? d/r ", "r"},
        {"Specify the minimum and maximum random lifespan values (years): ", "0"},
        {"", "0"},
        {"Specify for each OTU the parameters for the age-related survivorship function (d), or generate the parameters "
         "(center and slope) of the logistic function at random (r)? d/r ",
         "r"},
        {"Specify the minimum and maximum center of antisymmetry of the logistic function for age-related survivorship "
         "(0-1, values approaching one result in high survival probabilities at old ages: ",
         "0.5"},
        {"", "0.9"},
        {"Specify the range for the slope (negative) in the center of antisymmetry of the logistic function for "
         "age-related survivorship (<0, more negative values result in steeper descending with age): ",
         "-3"},
        {"", "-2"},
        {"Specify the maximum average number of individuals per community: ", "5"},
        {"Specify the duration of the simulation (in years): ", "2"},
        {"Specify the number of iterations (cycles of colonization and extinction) per year: ", "10"},
        {"The number of iterations (cycles of colonization and extinction) per year was adjusted to 62 to secure "
         "saturation in the process.Specify the threshold (proportion) of the maximum average number of individuals "
         "per community after which OTU richness and number of OTU colonizations and extinctions are recorded: ",
         "0.5"},
        {"Evaluate type I error or power? y/n ", "y"},
        {"Specify the number of simulated data sets: ", "2"},
        {"Specify the alpha threshold for Ho rejection: ", "0.05"},
        {"Save intermediate results of power analysis? y/n ", "n"},
        {"\nInitialization of the random number generator: \n   1  automatic (taken from the clock)\n   2  specified by "
         "the user\nType option no.: ",
         "2"},
        {"\nEnter seed (integer in the 0 to 4294967295 interval):\n", "4294967295"},
        {"\nPerform the analyses using the full simulated metacommunity (f), a random sample (r), or the full "
         "metacommunity with pooled adjacent units? f/s/p ",
         "p"},
        {"Specify the number of adjacent rows (or columns) to be pooled in the grid: ", "1"},
        {"Trim OTUs absent in all simulated communities? y/n ", "y"},
        {"\nUse Beals transformed composition matrix (Y) or the composition matrix (W) in every matrix correlation "
         "involving matrix Y (e.g., XY or XW)?  b/w ",
         "w"},
    };
}

// Every input from a file, on 2 sites that share one position (all X, then all Y), one
// community too few for a sample, lifespans "0 0.5 3".
Path FilePath()
{
    // The sizes answered first, 2 sites, 3 OTUs, 2 traits and 2 factors, must agree with the files
    // written by PlaceFiles. The refused s makes one extra step: its message goes to standard
    // error, so on standard output only the bell stands between the sample question and the next
    // answer. The seed is the lowest one accepted. Saving the step-by-step development produces
    // the files whose probabilities are checked later.
    return {
        {"Type option: ", "A"},
        {"\n\nSpecify the number of communities (sites): ", "2"},
        {"Specify the number of OTUs: ", "3"},
        {"Specify the number of traits: ", "2"},
        {"Input is a 3 OTUs x 2 traits matrix (t) or a trait x traits correlation matrix (c)? t/c ", "t"},
        {"Name of the file with trait data matrix (3 OTUs x 2 traits):\nEnter data file name: ", "sim_traits.txt"},
        {"Include dispersal limitation in the metacommunity simulation? y/n ", "y"},
        {"Specify for each OTU the parameters for local seed dispersal kernel (d), or generate the parameters (center "
         "and slope) of the logistic function at random (r), or use for the center parameter one among the 2 traits "
         "(t)? d/r/t ",
         "d"},
        {"Name of the file with a matrix of 3 OTU with the two parameters of the logistic function for each OTU: \nThe "
         "parameters are: (1) center: the position of the center of antisymmetry of the function (0 = xmin, 1 = xmax) "
         "and (2) slope of the tangent in the center of antisymmetry (<0) )\nEnter data file name: ",
         "sim_dispersal.txt"},
        {"Include priority effects in the metacommunity simulation (seed arrival weighting by OTU abundance)? y/n ", "n"},
        {"Specify community site coordinates (c), generate coordinates at random (r), or generate a grid of sites? "
         "c/r/g ",
         "c"},
        {"Name of the file with X and Y coordinates for 2 sites (2 rows):\nEnter data file name: ",
         "sim_coordinates.txt"},
        {"Specify the number of factors: ", "2"},
        {"Specify the environmental data as a 2 factors x 2 sites matrix (e) or generate the data (c)? e/c ", "e"},
        {"Name of the file with matrix of 2 sites x 2 factors with initial ecosystem conditions:\nEnter data file name: ",
         "sim_environment.txt"},
        {"Consider double interactions between factors? y/n ", "n"},
        {"Name of the file with matrix of parameters for linear models of community responses to ecosystem conditions "
         "(2 traits by 2 ecosystem predictor variables): Enter data file name: ",
         "sim_response.txt"},
        {"Name of the file with matrix of parameters for linear models of community effects on ecosystem conditions (2 "
         "ecosystem variables by 2 predictor traits):\nEnter data file name: ",
         "sim_effect.txt"},
        {"Specify for each site the parameters for the inertia to community effects on ecosystem conditions (d), or "
         "generate the parameters (center and slope) of the logistic function at random (r)? d/r ",
         "d"},
        {"Name of the file with a matrix of 2 sites with the two parameters of the logistic function for each site: "
         "\nThe parameters are: (1) center: the position of the center of antisymmetry of the function (0 = xmin, 1 = "
         "xmax) and (2) slope of the tangent in the center of antisymmetry (<0) )\nEnter data file name: ",
         "sim_inertia.txt"},
        {"Weight abundances of OTUs by their age in each community? y/n ", "n"},
        {"Specify for each OTU the parameters (center and slope) of the logistic function relating probability of "
         "survival to distance between OTU traits and expected community traits (d), or generate the parameters at "
         "random (r)? d/r ",
         "d"},
        {perOTU, "sim_survival.txt"},
        {"Specify for each OTU the parameters for the density dependence function (d), or generate the parameters "
         "(center and slope) of the logistic function at random (r)? d/r ",
         "d"},
        {perOTU, "sim_density.txt"},
        {"Specify for each OTU the relative fecundity (f), or generate relative fecundity at random (r)? f/r ", "f"},
        {"Name of the file with a vector of relative fecundity values (0-1) for 3 OTUs: )\nEnter data file name: ",
         "sim_fecundity.txt"},
        {"Specify for each OTU the maximum lifespan in years (d), or generate maximum lifespan at random (r)? d/r ", "d"},
        {"Name of the file with a vector of maximum lifespan values (years) for 3 OTUs: )\nEnter data file name: ",
         "sim_lifespan.txt"},
        {"Specify for each OTU the parameters for the age-related survivorship function (d), or generate the parameters "
         "(center and slope) of the logistic function at random (r)? d/r ",
         "d"},
        {perOTU, "sim_age.txt"},
        {"Specify the maximum average number of individuals per community: ", "5"},
        {"Specify the duration of the simulation (in years): ", "1"},
        {"Specify the number of iterations (cycles of colonization and extinction) per year: ", "200"},
        {"Specify the threshold (proportion) of the maximum average number of individuals per community after which "
         "OTU richness and number of OTU colonizations and extinctions are recorded: ",
         "0"},
        {"Evaluate type I error or power? y/n ", "n"},
        {"Save step-by-step simulated community development? y/n (may generate huge files) ", "y"},
        {"\nInitialization of the random number generator: \n   1  automatic (taken from the clock)\n   2  specified by "
         "the user\nType option no.: ",
         "2"},
        {"\nEnter seed (integer in the 0 to 4294967295 interval):\n", "0"},
        // With 2 sites no sample of 3 can be drawn: only the full set is accepted.
        {"\nPerform the analyses using the full simulated metacommunity or a random sample? f/s ", "s"},
        {"\a", "f"},
        {"Trim OTUs absent in all simulated communities? y/n ", "n"},
        {"\nUse Beals transformed composition matrix (Y) or the composition matrix (W) in every matrix correlation "
         "involving matrix Y (e.g., XY or XW)?  b/w ",
         "b"},
    };
}

// The answers of the analysis settings that follow the dialogue: no partition, crisp types,
// Mantel correlations on Euclidean distances, 2 axes of Y, all traits and OTUs, 9
// permutations of the taxa, no restriction, no bootstrap, no details; no combinations, all
// variables.
const std::string hierarchyAnswers = "0\n0\n1\n6\nm\n2\n1\n1\nn\n9\nt\n0\nn\nn\n";
// The last two answers are kept apart from the others because
// AnalysisQuestionsAndBoundedSubsetSizes branches at this point and answers the combination and
// variable questions in other ways.
const std::string settingsAnswers = hierarchyAnswers + "n\n1\n";

// Writes the files of both GeneratedPath and FilePath. Their names do not overlap, so one folder
// serves either dialogue, and a test can overwrite a single file afterwards to damage one input.
void PlaceFiles(const KelborFolder& folder)
{
    // The first two lines are the correlations of the 2 base traits. The last line is the product
    // pair: trait 3 is trait 1 times trait 2.
    folder.Write("sim_traitcorr.txt", "1 0.3\n0.3 1\n1 2\n");
    folder.Write("sim_factorcorr.txt", Identity(3));
    // One row per trait and one column per predictor: the 3 factors, then their pairs 1x2, 1x3 and
    // 2x3. The row of zeros leaves the third trait without any response to the environment.
    folder.Write("sim_response6.txt", "0.5 0 0 0 0 0\n0 -0.5 0 0 0 0\n0 0 0 0 0 0\n");
    folder.Write("sim_effect3.txt", "0.2 0 0\n0 0 0\n0 0 -0.2\n");
    folder.Write("sim_traits.txt", "2 5\n4 5\n6 8\n");
    folder.Write("sim_dispersal.txt", "0.3 -2\n0.4 -2\n0.5 -2\n");
    // The first line holds both X values and the second both Y values, so the two sites lie at the
    // same point (5, 7) and their largest distance is 0. Read as one site per line, the numbers
    // would give two different points.
    folder.Write("sim_coordinates.txt", "5 5\n7 7\n");
    folder.Write("sim_environment.txt", "0 1\n1 3\n");
    folder.Write("sim_response.txt", "0.5 0\n0 0.5\n");
    folder.Write("sim_effect.txt", "0.1 0\n0 0.1\n");
    folder.Write("sim_inertia.txt", "0.5 -3\n0.5 -3\n");
    // Six pairs are written here and three for density and age, although the three questions share
    // the wording of perOTU.
    folder.Write("sim_survival.txt", Constant(6, 1, "0.6 -3"));
    folder.Write("sim_density.txt", Constant(3, 1, "0.7 -3"));
    folder.Write("sim_fecundity.txt", "0.5 0.5 0.5\n");
    // The lifespan of 0 belongs to OTU 1, whose line in the age-related probabilities is checked
    // later; 0.5 adds a lifespan shorter than one year.
    folder.Write("sim_lifespan.txt", "0 0.5 3\n");
    folder.Write("sim_age.txt", Constant(3, 1, "0.8 -3"));
}

// A short dialogue with every parameter random and the sizes given: N sites, t traits (from
// an identity correlation file), 1 factor generated from a 1 x 1 correlation file.
Path RandomPath(const std::string& sites, int traits, const std::string& maxAverage, const std::string& years,
                const std::string& perYear)
{
    const std::string t = std::to_string(traits);
    // Positions are used from outside: the refusal cases stop after 45, 47 and 53 answers, just
    // before maxAverage, just before perYear and just before the choice of the full set.
    // AnalysisQuestionsAndBoundedSubsetSizes overwrites entries 10, 12 and 15 to 17, counted from
    // 0. Random coordinates, instead of a grid, spare the questions on spatial autocorrelation,
    // and without dispersal limitation the questions on its kernel are absent as well.
    return {
        {"", "A"},      {"", sites}, {"", "4"}, {"", t}, {"", "c"}, {"", "n"}, {"", "sim_c" + t + ".txt"},
        {"", "u"},      {"", "n"},   {"", "r"}, {"", "1"}, {"", "c"}, {"", "sim_c1.txt"}, {"", "u"},
        {"", "n"},      {"", "n"},   {"", "sim_r" + t + ".txt"}, {"", "sim_e" + t + ".txt"},
        {"", "r"},      {"", "0.2"}, {"", "0.6"}, {"", "-3"}, {"", "-2"}, {"", "n"},
        {"", "r"},      {"", "0.2"}, {"", "0.6"}, {"", "-3"}, {"", "-2"},
        {"", "r"},      {"", "0.2"}, {"", "0.6"}, {"", "-3"}, {"", "-2"},
        {"", "r"},      {"", "0.2"}, {"", "0.6"},
        {"", "r"},      {"", "2"},   {"", "4"},
        {"", "r"},      {"", "0.2"}, {"", "0.6"}, {"", "-3"}, {"", "-2"},
        {"", maxAverage}, {"", years}, {"", perYear}, {"", "0.2"}, {"", "n"}, {"", "n"}, {"", "2"}, {"", "7"},
        {"", "f"},      {"", "n"},   {"", "b"},
    };
}

// Must be called with the same number of traits as RandomPath, since that number is part of the
// file names and sets the sizes of the matrices.
void PlaceRandomPathFiles(const KelborFolder& folder, int traits)
{
    const std::string t = std::to_string(traits);
    folder.Write("sim_c" + t + ".txt", Identity(traits));
    // The 1 x 1 matrix of the single factor. With one trait the line above writes the same file
    // name, which does no harm because both hold the single value 1.
    folder.Write("sim_c1.txt", "1\n");
    // Responses have one row per trait and one column for the factor, effects one row for the
    // factor and one column per trait. The zeros in the effects file keep the communities from
    // changing their environment.
    folder.Write("sim_r" + t + ".txt", Constant(traits, 1, "0.5"));
    folder.Write("sim_e" + t + ".txt", Constant(1, traits, "0"));
}

} // namespace

// The questions come in order with their exact texts, and the end of the console input at
// any of them ends the run with code 2, status 1.
TEST(SimulationDialogue, QuestionsInOrderAndEndOfInputAtEachEndsWithCodeTwo)
{
    const struct {
        const char* what;
        Path path;
    } paths[] = {{"generated", GeneratedPath()}, {"files", FilePath()}};
    for (const auto& p : paths) {
        KelborFolder folder;
        PlaceFiles(folder);
        // Each k is a separate run from the start, so every question is reached once as the one
        // where the input ends. The last k gives all answers, and the end is then met in the
        // analysis settings.
        for (size_t k = 1; k <= p.path.size(); k++) {
            SCOPED_TRACE(std::string(p.what) + " after " + std::to_string(k) + " answers");
            const KelborResult run = folder.Run(Answers(p.path, k));
            // Stops at the first run that hangs; otherwise each remaining prompt could wait for
            // its own time limit.
            ASSERT_FALSE(run.timedOut);
            EXPECT_EQ(run.status, 1);
            // Only the ending is compared, because FilePath has a refused answer whose message
            // comes earlier on standard error.
            EXPECT_TRUE(EndsWith(run.err, fatalEndOfFile)) << run.err;
            if (k < p.path.size()) {
                // A number or file-name prompt rings the bell when the input ends there.
                const std::string expected = Prompts(p.path, k + 1);
                EXPECT_TRUE(EndsWith(run.out, expected) || EndsWith(run.out, expected + "\a")) << run.out.substr(run.out.size() > 600 ? run.out.size() - 600 : 0);

            } else {
                // The dialogue is over: the analysis settings follow.
                const size_t at = run.out.find(Prompts(p.path, k));
                ASSERT_NE(at, std::string::npos);
                EXPECT_NE(run.out.find("FUNCTIONAL ANALYSIS SETTINGS", at), std::string::npos);
            }
        }
    }
}

// Both dialogues run to the end with their analyses, and key A leaves the main menu where it
// was: random lifespans "0 0" and a lifespan file "0 0.5 3" (ages over a lifespan of 0), and
// two co-located sites with dispersal limitation (distances over a largest distance of 0).
TEST(SimulationDialogue, ZeroLifespansAndCoLocatedSitesRunToTheEnd)
{
    const struct {
        const char* what;
        Path path;
    } paths[] = {{"generated", GeneratedPath()}, {"files", FilePath()}};
    for (const auto& p : paths) {
        SCOPED_TRACE(p.what);
        KelborFolder folder;
        PlaceFiles(folder);
        // The answers must fit the questions exactly: X has to be read by the main menu for the
        // run to end with status 0.
        const KelborResult run = folder.Run(Answers(p.path, p.path.size()) + settingsAnswers + "X\n");
        ASSERT_FALSE(run.timedOut);
        EXPECT_EQ(run.status, 0) << run.err;
        // A zero lifespan or a largest distance of 0 used as a divisor would turn 0 / 0 into a
        // value that is not a number, which could then spread to the results without stopping the
        // run.
        EXPECT_EQ(run.out.find("NaN"), std::string::npos);
        EXPECT_TRUE(folder.Exists("FinalSimulatedData.txt"));
    }
    // The folders of the loop are gone by now, so the file dialogue runs once more in a folder
    // whose step files can be read.
    KelborFolder folder;
    PlaceFiles(folder);
    const Path files = FilePath();
    const KelborResult run = folder.Run(Answers(files, files.size()) + settingsAnswers + "X\n");
    // With 2 sites the sample answer is refused and only the full set accepted.
    EXPECT_NE(run.err.find("\nIncorrect input = s. Reenter.\nAccepted input: f\n"), std::string::npos) << run.err;
    // The step files show the kernel at scaled distance 0: 1 / (1 + exp(4 x -2 x 0.3)).
    const std::string dispersal = folder.Read("DispersalProb.txt");
    // Center 0.3 and slope -2 come from the first line of sim_dispersal.txt, the one for OTU 1.
    // The exponent is 4 x -2 x 0.3 = -2.4, and the probability prints as 0.916827. Both sites
    // share one position, so the distance scaled by the largest distance has to come out as 0.
    EXPECT_NE(dispersal.find("OTU 1 between 2 communities pairwise:\n0\t" + Fmt("%.6g", 1 / (1 + std::exp(-2.4)))),
              std::string::npos)
        << dispersal;
    const std::string prob = folder.Read("DensityDependence_AgeRelatedProb.txt");
    // OTU 1 has a lifespan of 0, so already at age 0 its survival probability must be 0 and not
    // the outcome of dividing 0 by 0.
    EXPECT_NE(prob.find("\tOTU:\t1\tIndividual age (years):\t0\tAge-related survival probability:\t0\n"),
              std::string::npos);
}

// Answers out of range are refused with the range and read again; the ranges keep grid
// sides, capacities and iteration totals within int, leave a base trait for the products,
// and give every block of identical cells at least one cell.
TEST(SimulationDialogue, AnswersOutOfRangeAreRefused)
{
    // The largest 32-bit int, from which several limits follow. A grid of side 46340 has
    // 2147395600 sites, which fits, while side 46341 would have 2147488281. With 2 years,
    // 1073741824 iterations per year would total 2147483648, one too many.
    const int INT = 2147483647;
    const Path generated = GeneratedPath();
    // Gives the answers up to the question under test. The empty strings passed to RandomPath in
    // the cases stand behind that point and are never sent.
    auto prefix = [](const Path& path, size_t n) { return Answers(path, n); };
    // Each refused value lies just outside its range, except where the slope, the product count
    // and the minimum of a block suggest a plainer one. With 1000 sites the average is limited to
    // 2147483647 / 1000 = 2147483; with 2 sites the site count would allow more, so the limit of
    // 2147483647 / 25 = 85899345 takes over.
    const struct {
        const char* what;
        std::string input;
        std::string refused;
        std::string accepted;
    } cases[] = {
        {"grid side", prefix(generated, 16), "46341", "3 to 46340"},
        {"identical block of 0 cells", prefix(generated, 21), "0", "1 to 3"},
        {"product traits leaving no base trait", prefix(generated, 6), "3", "0 to 2"},
        {"slope above -0.01", prefix(generated, 12), "0", "-3.40282e+38 to -0.01"},
        {"maximum slope below the minimum", prefix(generated, 13), "-4", "-3 to -0.01"},
        {"capacity beyond int", prefix(RandomPath("1000", 2, "", "", ""), 45), std::to_string(INT / 1000 + 1),
         "1 to " + Fmt("%g", INT / 1000)},
        {"saturation bound beyond int", prefix(RandomPath("2", 2, "", "", ""), 45), std::to_string(INT / 25 + 1),
         "1 to " + Fmt("%g", INT / 25)},
        {"iterations beyond int", prefix(RandomPath("5", 2, "5", "2", ""), 47), "1073741824", "1 to 1.07374e+09"},
        {"sample larger than the sites", prefix(RandomPath("5", 2, "5", "2", "100"), 53) + "s\n", "6", "3 to 5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        KelborFolder folder;
        PlaceFiles(folder);
        // The cases draw on both dialogues, and those built on RandomPath use 2 traits, so both
        // sets of files are placed for every case.
        PlaceRandomPathFiles(folder, 2);
        // The refused value is the last line of input. The program asks again, finds nothing to
        // read and ends, which places the refusal directly before the closing message.
        const KelborResult run = folder.Run(c.input + c.refused + "\n");
        EXPECT_EQ(run.status, 1);
        // The message shows the number with six digits, so the typed text is converted and printed
        // the same way: 1073741824 is expected as 1.07374e+09. A refused value and its limit can
        // therefore look alike, as 85899346 and 85899345 both give 8.58993e+07.
        const std::string refusal = "\nIncorrect input = " + Fmt("%g", std::stod(c.refused)) +
                                    ". Reenter.\nAccepted input: " + c.accepted + "\n";
        EXPECT_TRUE(EndsWith(run.err, refusal + "\nEnd of file input\n" + fatalEndOfFile)) << run.err;
        EXPECT_TRUE(EndsWith(run.out, "\a")) << "the refusal rings the bell";
    }
}

// A product pair outside the base traits ends the run as an unreadable value does.
TEST(SimulationDialogue, ProductPairOutsideTheBaseTraitsEndsTheRun)
{
    KelborFolder folder;
    PlaceFiles(folder);
    // Only traits 1 and 2 are base traits here, so the pair 1 3 names a trait that is itself to be
    // generated.
    folder.Write("sim_traitcorr.txt", "1 0.3\n0.3 1\n1 3\n");
    const Path generated = GeneratedPath();
    // All answers are supplied although the run stops at the file, so the message cannot come from
    // the console input running out.
    const KelborResult run = folder.Run(Answers(generated, generated.size()));
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "\nfile sim_traitcorr.txt " + fatalEndOfFile);
}

// A trait correlation matrix that is not positive definite ends the run when the traits of
// the first data set are generated: "\ncholdc failed" on standard output, status 1.
TEST(SimulationDialogue, TraitCorrelationsNotPositiveDefiniteEndTheRun)
{
    KelborFolder folder;
    PlaceFiles(folder);
    // A correlation of 1 makes the two rows equal. In a Cholesky factorisation the second pivot is
    // then 1 - 1 x 1 = 0, which is not positive. The pair 1 2 stays valid, so the file itself is
    // accepted.
    folder.Write("sim_traitcorr.txt", "1 1\n1 1\n1 2\n");
    const Path generated = GeneratedPath();
    // The settings answers are needed too, since the matrix is factorised only when the first data
    // set is generated, after the dialogue and the settings.
    const KelborResult run = folder.Run(Answers(generated, generated.size()) + settingsAnswers + "X\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(EndsWith(run.out, "\ncholdc failed")) << run.out.substr(run.out.size() - 200);
    // Nothing appears on standard error in this case, unlike the endings caused by input that
    // cannot be read.
    EXPECT_EQ(run.err, "");
}

// Leaving a session with trait groups leaves their flag behind with the groups released;
// the simulation's analysis settings must not ask about the groups of its own traits.
TEST(SimulationDialogue, NoTraitGroupQuestionAfterASessionWithTraitGroups)
{
    KelborFolder folder;
    import_test::ImportAnswers answers;
    answers.traitGroups = "1\nk\n1 2 2\ny";
    answers.files.PlaceIn(folder);
    PlaceRandomPathFiles(folder, 2);
    const Path random = RandomPath("4", 2, "5", "1", "200");
    // C leaves the imported session for the main menu, and the simulation follows in the same
    // process. Two separate runs would prove nothing, because a flag held in memory would not
    // outlive the first.
    answers.after = "C\n" + Answers(random, random.size()) + settingsAnswers + "X\n";
    const KelborResult run = answers.Run(folder);
    ASSERT_EQ(run.status, 0) << run.err;
    // Marks where the simulation begins. The import comes before it in the same output and works
    // with trait groups of its own, so the checks below look only from here on.
    const size_t at = run.out.find("Specify the number of communities (sites): ");
    ASSERT_NE(at, std::string::npos);
    // Shows that the settings were really reached; without it, the absence of the weights question
    // would also hold for a run that stopped earlier.
    EXPECT_NE(run.out.find("Traits in matrix B to be used in the analysis:", at), std::string::npos);
    EXPECT_EQ(run.out.find("Set weights for traits inversely proportional", at), std::string::npos);
}

// The questions that follow the analysis settings dialogue: the predictor selection names
// the factors and then their pairs; in the combination mode the maximum subset sizes are
// bounded so that the subset lists and the counters stay within int (with one trait row,
// the subsets of 1 to 11 of 36 predictors number 990,134,947; of 1 to 12, 2,241,812,647).
TEST(SimulationDialogue, AnalysisQuestionsAndBoundedSubsetSizes)
{
    {
        KelborFolder folder;
        PlaceFiles(folder);
        const Path generated = GeneratedPath();
        // After the shared answers, n declines the combinations and 2 chooses to select variables.
        // The input ends there, so the list of names is the last thing shown. It has the pairs
        // 1x2, 1x3 and 2x3 but no squares, as GeneratedPath answers y to double and n to squared
        // interactions.
        const KelborResult run = folder.Run(Answers(generated, generated.size()) + hierarchyAnswers + "n\n2\n");
        EXPECT_EQ(run.status, 1);
        EXPECT_TRUE(EndsWith(run.out,
                             "Perform the analysis for trait and environmental variable combinations? y/n "
                             "\nEcosystem variables in matrix E to be used in the analysis of the simulated data:\n"
                             "   1  all variables \n   2  select variables \nType option no.: "
                             "Select variables (and their interactions if included):\n"
                             "(enter 0 for exclusion or 1 for inclusion)\n1 2 3 1x2 1x3 2x3 \n\a"))
            << run.out.substr(run.out.size() - 400);
    }
    {
        // One trait and 8 factors with their 28 pairs.
        KelborFolder folder;
        PlaceRandomPathFiles(folder, 1);
        folder.Write("sim_c8.txt", Identity(8));
        // One row for the single trait and 36 columns: 8 factors and 8 x 7 / 2 = 28 pairs.
        folder.Write("sim_r36.txt", Constant(1, 36, "0.1"));
        folder.Write("sim_e8.txt", Constant(8, 1, "0"));
        Path path = RandomPath("9", 1, "5", "1", "200");
        // Entries are found by position: 10 is the number of factors, 12 the factor correlation
        // file, 15 the question on double interactions, 16 the response file and 17 the effect
        // file.
        path[10].answer = "8";
        path[12].answer = "sim_c8.txt";
        path[15].answer = "y";
        path[16].answer = "sim_r36.txt";
        path[17].answer = "sim_e8.txt";
        // Accepting double interactions brings up one more question, on squared ones, before the
        // response file. The step is inserted last because it moves the later entries by one, and
        // the assignments above use the positions before that.
        path.insert(path.begin() + 16, Step{"", "n"});  // squared interactions
        // y asks for combinations, 1 is the largest trait subset, and 36 is the number of
        // predictors on offer, which must be refused.
        const KelborResult run = folder.Run(Answers(path, path.size()) + hierarchyAnswers + "y\n1\n36\n");
        EXPECT_EQ(run.status, 1);
        // The prompt names 36, the number of predictors, as the maximum, while the refusal gives
        // the smaller bound of 11. The first bell belongs to the refused 36, the second to the end
        // of the input.
        EXPECT_TRUE(EndsWith(run.out, "Perform the analysis for trait and environmental variable combinations? y/n "
                                      "Maximum number of traits in the trait subset (minimum: 1, maximum: 1): "
                                      "Maximum number of environmental variables in the subset (minimum: 1, "
                                      "maximum: 36): \a\a"))
            << run.out.substr(run.out.size() - 400);
        // 11 is the largest size that fits: 990,134,947 subsets are below the int limit of
        // 2,147,483,647, and allowing 12 would pass it with 2,241,812,647.
        EXPECT_TRUE(EndsWith(run.err, "\nIncorrect input = 36. Reenter.\nAccepted input: 1 to 11\n"
                                      "\nEnd of file input\n" +
                                          fatalEndOfFile))
            << run.err;
    }
}
