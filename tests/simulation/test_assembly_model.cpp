#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/temp_folder.h"
#include "common/text_search.h"
#include "numeric/arrays.h"
#include "numeric/random_lists.h"
#include "numeric/thread_count.h"
#include "simulation/assembly_model.h"

namespace {

// A slope steep enough that the logistic is exactly 1 before its centre and exactly 0 past it.
constexpr double step = -1e9;

// The model's record with every array allocated for N sites, O OTUs, t traits, F factors
// (P predictors), released at the end of the test. Defaults make every probability 1: all
// logistic centres at 0.5 with the step slope, lifespans long, capacity large.
struct Record {
    int N, O, t, F, P;
    MetacommunitySimulation_Input in;

    Record(int n, int o, int traits, int f, bool interactions = false)
        : N(n), O(o), t(traits), F(f), P(interactions ? f + f * (f - 1) / 2 : f)
    {
        in.nDataSets = in.currentDataSet = 1;
        in.nSites = N, in.nOTUs = O, in.nTraits = t, in.nEnvFactors = F, in.nPredictors = P;
        in.capacity = 100 * N;
        in.nIterations = 10;
        in.nIterationsPerYear = 1;
        in.interactionsOpt = interactions;
        in.precision = 6;
        in.siteAbundance = newVector<int>(N);
        in.lifespan = newVector<int>(O);
        in.responsePara = newMatrix<double>(t, P);
        in.effectPara = newMatrix<double>(F, t);
        in.coordinates = newMatrix<double>(N, 2);
        in.relComposition = newMatrix<double>(N, O);
        in.abundance = newMatrix<double>(N + 1, O);
        in.meanAge = newMatrix<double>(N + 1, O + 1);
        in.envData = newMatrix<double>(P, N);
        in.traitData = newMatrix<double>(O, t);
        in.cwmExpected = newMatrix<double>(t, N);
        in.cwmActual = newMatrix<double>(t, N);
        in.traitMin = newVector<double>(t);
        in.traitMax = newVector<double>(t);
        in.survivalPara = newArray3D<double>(t, O, 2);
        in.dispersalPara = newMatrix<double>(O, 2);
        in.densityPara = newMatrix<double>(O, 2);
        in.agePara = newMatrix<double>(O, 2);
        in.inertiaPara = newMatrix<double>(N, 2);
        in.factorHasEffect = newVector<int>(F);
        in.richnessThreshold = newVector<int>(N);
        in.richnessFinal = newVector<int>(N);
        in.extinctions = newVector<int>(N);
        in.colonizations = newVector<int>(N);
        for (int o = 0; o < O; o++) {
            in.lifespan[o] = 1000000;
            for (double** m : {in.dispersalPara, in.densityPara, in.agePara}) m[o][0] = 0.5, m[o][1] = step;
            for (int k = 0; k < t; k++) in.survivalPara[k][o][0] = 0.5, in.survivalPara[k][o][1] = step;
        }
        for (int j = 0; j < N; j++) {
            in.inertiaPara[j][0] = 0.5, in.inertiaPara[j][1] = step;
            in.coordinates[j][0] = j, in.coordinates[j][1] = 0;
        }
    }
    ~Record()
    {
        free1D(in.siteAbundance);
        free1D(in.lifespan);
        free2D(in.responsePara, t);
        free2D(in.effectPara, F);
        free2D(in.coordinates, N);
        free2D(in.relComposition, N);
        free2D(in.abundance, N + 1);
        free2D(in.meanAge, N + 1);
        free2D(in.envData, P);
        free2D(in.traitData, O);
        free2D(in.cwmExpected, t);
        free2D(in.cwmActual, t);
        free1D(in.traitMin);
        free1D(in.traitMax);
        free3D(in.survivalPara, t, O);
        free2D(in.dispersalPara, O);
        free2D(in.densityPara, O);
        free2D(in.agePara, O);
        free2D(in.inertiaPara, N);
        free1D(in.factorHasEffect);
        free1D(in.richnessThreshold);
        free1D(in.richnessFinal);
        free1D(in.extinctions);
        free1D(in.colonizations);
    }
    Record(const Record&) = delete;
    Record& operator=(const Record&) = delete;
};

std::string ReadFile(const std::string& name)
{
    std::ifstream f(name);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

bool StartsWith(const std::string& text, const std::string& start) { return text.compare(0, start.size(), start) == 0; }

const char* const stepFileNames[] = {"EnvData.txt", "EnvDataOutliers.txt", "CWM_Expected.txt", "Distances.txt",
                                     "Prob.txt", "DensityDependence_AgeRelatedProb.txt", "DispersalProb.txt",
                                     "SeedRain.txt", "CommunityData.txt", "AverageAge.txt", "CWM.txt"};

// Three sites on one factor whose standardized values are -a, 0, a (a = sqrt(1.5), the
// z-scores of 0, 1, 2); one OTU with trait 0.3; expected CWM = the factor; the CWM change
// feeds back on the factor with coefficient 1. Every probability is 0 or 1:
//  - step 1: distances 1.5247, 0.3, 0.9247 over the largest, 1.5247, are 1, 0.197, 0.606, so
//    only site 2 (below the survival centre 0.5) lets the OTU establish; the CWM becomes
//    (0, 0.3, 0), a change of (a, 0.3, -a). With the largest effect a, sites 1 and 3 (at
//    effect/a = 1, past their inertia centre 0.5) and site 2 (0.245, past its centre 0.1)
//    take the whole effect: the factor becomes (0, 0.3, 0), standardized (-1/sqrt2, sqrt2,
//    -1/sqrt2).
//  - step 2 (no new year: 3 steps per year): one more individual at site 2, none dies; the
//    CWM does not change, so neither does the factor. Mean birth step 1.5: age 0.5/3 years.
//  - step 3 (new year): the filter is formed again from the changed factor: distances
//    1.0071, 1.1142, 1.0071 over 1.1142 all pass the centre, so survival is 0 everywhere;
//    the individual drawn at site 2 dies (1 - 1 x 1 x 0 = 1).
//  - step 4: the last one dies, a local extinction; an empty metacommunity is never stable.
struct HandWorked : Record {
    explicit HandWorked(int steps) : Record(3, 1, 1, 1)
    {
        const double a = std::sqrt(1.5);
        in.envData[0][0] = -a, in.envData[0][1] = 0, in.envData[0][2] = a;
        in.traitData[0][0] = in.traitMin[0] = in.traitMax[0] = 0.3;
        in.responsePara[0][0] = 1;
        in.effectPara[0][0] = 1;
        in.factorHasEffect[0] = 1;
        in.feedbackOpt = true;
        in.lifespan[0] = 10;
        in.inertiaPara[1][0] = 0.1;
        in.nIterations = steps;
        in.nIterationsPerYear = 3;
        in.threshold = 0;
    }
};

} // namespace

TEST(MetacommunitySimulation, HandWorkedRunStepByStep)
{
    const double r2 = std::sqrt(2.0), a = std::sqrt(1.5);
    const struct {
        int steps, total, site2;
        double age2Low, age2High;  // the mean age at site 2 lies in [low, high]
        double cwmExpected[3];
        int extinctions;
    } expected[] = {
        {1, 1, 1, 0, 0, {-a, 0, a}, 0},
        {2, 2, 2, 1.0 / 6, 1.0 / 6, {-a, 0, a}, 0},
        // which of the two individuals died is a random draw: the survivor was born at step 1 or 2
        {3, 1, 1, 1.0 / 3, 2.0 / 3, {-1 / r2, r2, -1 / r2}, 0},
        {4, 0, 0, 0, 0, {-1 / r2, r2, -1 / r2}, 1},
    };
    for (const auto& e : expected) {
        SCOPED_TRACE("steps " + std::to_string(e.steps));
        HandWorked run(e.steps);
        InitRndNumberGenerator(7);
        EXPECT_TRUE(MetacommunitySimulation(&run.in));
        EXPECT_EQ(run.in.nSteps, e.steps + 1);
        EXPECT_EQ(run.in.totalAbundance, e.total);
        EXPECT_EQ(run.in.siteAbundance[0], 0);
        EXPECT_EQ(run.in.siteAbundance[1], e.site2);
        EXPECT_EQ(run.in.siteAbundance[2], 0);
        EXPECT_EQ(run.in.abundance[3][0], e.total);
        EXPECT_EQ(run.in.thresholdStep, 1);
        EXPECT_EQ(run.in.richnessThreshold[1], 0);
        EXPECT_EQ(run.in.colonizations[1], 1);
        EXPECT_EQ(run.in.extinctions[1], e.extinctions);
        for (double age : {run.in.meanAge[1][0], run.in.meanAge[1][1], run.in.meanAge[3][0]}) {
            EXPECT_GE(age, e.age2Low - 1e-12);
            EXPECT_LE(age, e.age2High + 1e-12);
            if (e.age2Low == e.age2High) {
                EXPECT_NEAR(age, e.age2Low, 1e-12);
            }
        }
        EXPECT_NEAR(run.in.envData[0][0], -1 / r2, 1e-12);
        EXPECT_NEAR(run.in.envData[0][1], r2, 1e-12);
        EXPECT_NEAR(run.in.envData[0][2], -1 / r2, 1e-12);
        for (int j = 0; j < 3; j++) EXPECT_NEAR(run.in.cwmExpected[0][j], e.cwmExpected[j], 1e-12) << j;
        EXPECT_NEAR(run.in.cwmActual[0][1], e.total > 0 ? 0.3 : 0, 1e-15);
        EXPECT_EQ(run.in.relComposition[1][0], e.total > 0 ? 1 : 0);
    }
}

// The same run with step files: one block or line per step, deaths only at steps 3 and 4.
TEST(MetacommunitySimulation, StepFilesFollowTheRun)
{
    TempFolder folder;
    HandWorked run(4);
    run.in.saveSteps = true;
    InitRndNumberGenerator(7);
    MetacommunitySimulation(&run.in);
    EXPECT_EQ(run.in.stepFile, nullptr);
    const std::string env = ReadFile("EnvData.txt");
    // Each step's lines show the factor before that step's feedback.
    EXPECT_TRUE(StartsWith(env, "1\t1\t-1.22474\t\n1\t2\t0\t\n1\t3\t1.22474\t\n2\t1\t-0.707107\t\n2\t2\t1.41421\t\n"))
        << env;
    EXPECT_EQ(Count(env, "\n"), 12);  // 4 steps x 3 sites
    const std::string community = ReadFile("CommunityData.txt");
    EXPECT_EQ(Count(community, "BEFORE mortality"), 4);
    EXPECT_EQ(Count(community, "AFTER mortality"), 2);
    EXPECT_NE(community.find("\nCommunity data matrix at step 3, AFTER mortality, for 3 community sites in rows and "
                             "1 OTUs in columns:\n0\t\n1\t\n0\t\n\nAbundance in each community:\n0\t1\t0\t\n"
                             "\nAbundance of each OTU across communities:\n1\t\nTotal abundance:\t1\n"),
              std::string::npos);
    const std::string ages = ReadFile("AverageAge.txt");
    EXPECT_NE(ages.find("\nAverage age data matrix at step 2, AFTER mortality, for 3 community sites in rows and 1 "
                        "OTUs in columns:\n0\t\n0.166667\t\n0\t\n\nAverage age of individuals in each community:\n"
                        "0\t0.166667\t0\t\n\nAverage age of individuals of each OTU across communities:\n0.166667\t\n"),
              std::string::npos);
    const std::string prob = ReadFile("Prob.txt");
    EXPECT_NE(prob.find("at step 1, for 3 community sites in rows and 1 OTUs in columns, per trait and combined for all "
                        "traits:\nTRAIT 1:\n0\t\n1\t\n0\t\n"),
              std::string::npos);
    EXPECT_NE(prob.find("at step 3, for 3 community sites in rows and 1 OTUs in columns, per trait and combined for all "
                        "traits:\nTRAIT 1:\n0\t\n0\t\n0\t\n"),
              std::string::npos);
    // Seed rain at step 1 and at the new-year step 3 only.
    EXPECT_EQ(Count(ReadFile("SeedRain.txt"), "Matrix of seed rain for 3 communities and 1 OTUs:\n1\t\n1\t\n1\t\n"), 2);
    EXPECT_TRUE(StartsWith(ReadFile("CWM.txt"), "1\t1\t0\t\n1\t2\t0.3\t\n1\t3\t0\t\n2\t1\t"));
}

// The stop test counts steps whose total changed by less than 0.01 % once the threshold is
// reached: an empty metacommunity is never stable, and small relative changes are real
// numbers, not integer quotients.
TEST(MetacommunitySimulation, StopTestInRealNumbersNeverOnAnEmptyMetacommunity)
{
    {
        // Every individual dies in its birth step (density centre 0: any density is past it).
        Record run(2, 2, 1, 1);
        run.in.densityPara[0][0] = run.in.densityPara[1][0] = 0;
        run.in.nIterations = 200;
        InitRndNumberGenerator(1);
        MetacommunitySimulation(&run.in);
        EXPECT_EQ(run.in.nSteps, 201);
        EXPECT_EQ(run.in.totalAbundance, 0);
    }
    {
        // One individual more at every step and none dies: 1/total stays above 0.0001.
        Record run(1, 1, 1, 1);
        run.in.capacity = 1000000;
        run.in.nIterations = 1000;
        InitRndNumberGenerator(1);
        MetacommunitySimulation(&run.in);
        EXPECT_EQ(run.in.nSteps, 1001);
        EXPECT_EQ(run.in.totalAbundance, 1000);
        EXPECT_NEAR(run.in.meanAge[0][0], (1000 - 500.5), 1e-9);  // births 1..1000, step 1000
    }
    {
        // A full site: each step one arrives and one dies, so the total stays put and the run
        // stops once the stable steps exceed 2 % of the iterations (2 of 100).
        Record run(1, 1, 1, 1);
        run.in.capacity = 1;
        run.in.densityPara[0][0] = 1.5;  // density 1 survives, density 2 dies
        run.in.nIterations = 100;
        InitRndNumberGenerator(1);
        MetacommunitySimulation(&run.in);
        EXPECT_EQ(run.in.totalAbundance, 1);
        EXPECT_EQ(run.in.nSteps, 5);  // steps 2, 3, 4 are stable; the third exceeds the limit 2
    }
}

// Co-located sites with dispersal limitation: every scaled distance is 0, so the kernel is
// logistic(0) = 1 / (1 + exp(4 slope centre)) = 1 / (1 + exp(-2.4)) for centre 0.3, slope -2.
// With an empty metacommunity each OTU starts from one seed at one site.
TEST(MetacommunitySimulation, CoLocatedSitesWithDispersalRunToTheEnd)
{
    TempFolder folder;
    Record run(2, 2, 1, 1);
    run.in.coordinates[1][0] = 0;
    run.in.dispersalOpt = true;
    for (int o = 0; o < 2; o++) run.in.dispersalPara[o][0] = 0.3, run.in.dispersalPara[o][1] = -2;
    run.in.saveSteps = true;
    InitRndNumberGenerator(3);
    MetacommunitySimulation(&run.in);
    EXPECT_EQ(run.in.nSteps, 11);
    char value[32];
    std::snprintf(value, sizeof value, "%.6g", 1 / (1 + std::exp(-2.4)));
    const std::string matrix = std::string("0\t") + value + "\t\n" + value + "\t0\t\n";
    EXPECT_EQ(ReadFile("DispersalProb.txt"),
              "Iteration:\t1:\n\nDispersal probability matrix for OTU 1 between 2 communities pairwise:\n" + matrix +
                  "\nDispersal probability matrix for OTU 2 between 2 communities pairwise:\n" + matrix);
    const std::string seeds = ReadFile("SeedRain.txt");
    const std::string heading = "Matrix of seed rain for 2 communities and 2 OTUs:\n";
    const size_t at = seeds.find(heading);
    ASSERT_NE(at, std::string::npos);
    const std::string first = seeds.substr(at + heading.size(), 10);
    EXPECT_TRUE(first == "1\t1\t\n0\t0\t\n" || first == "0\t0\t\n1\t1\t\n" || first == "1\t0\t\n0\t1\t\n" ||
                first == "0\t1\t\n1\t0\t\n")
        << first;
}

// Priority effects: a site where the OTU lives gets as many seeds as it has individuals; a
// site without it gets a x p seeds from a source of a individuals, p = 1 - (1 - d)^a. Two
// sites 1 apart (scaled distance 1), kernel centre 0.5 and slope -1: d = 1 / (1 + e^2);
// the one seed of the first year lands on one site and grows to 5 individuals by step 6,
// the next seed rain: 5 x (1 - (1 - d)^5) = 2.35, so 2 seeds at the other site.
TEST(MetacommunitySimulation, PrioritySeedNumbersFollowAbundanceAndTheKernel)
{
    TempFolder folder;
    Record run(2, 1, 1, 1);
    run.in.dispersalOpt = run.in.priorityOpt = true;
    run.in.dispersalPara[0][0] = 0.5, run.in.dispersalPara[0][1] = -1;
    run.in.nIterations = 6;
    run.in.nIterationsPerYear = 6;
    run.in.saveSteps = true;
    InitRndNumberGenerator(9);
    MetacommunitySimulation(&run.in);
    const double d = 1 / (1 + std::exp(2.0));
    ASSERT_EQ(std::lround(5 * (1 - std::pow(1 - d, 5))), 2);
    const std::string seeds = ReadFile("SeedRain.txt");
    const std::string heading = "Iteration:\t1\tAbundance:\t5:\nMatrix of seed rain for 2 communities and 1 OTUs:\n";
    const size_t at = seeds.find(heading);
    ASSERT_NE(at, std::string::npos) << seeds;
    const std::string matrix = seeds.substr(at + heading.size(), 6);
    EXPECT_TRUE(matrix == "5\t\n2\t\n" || matrix == "2\t\n5\t\n") << matrix;
    EXPECT_EQ(Count(seeds, "Matrix of seed rain"), 2);  // steps 1 and 6
    EXPECT_EQ(run.in.totalAbundance, 7);  // one more at each site in step 6
}

// A lifespan of 0 gives age-related survival 0 without evaluating age 0 over lifespan 0.
TEST(MetacommunitySimulation, LifespanZeroGivesAgeSurvivalZero)
{
    TempFolder folder;
    Record run(1, 2, 1, 1);
    run.in.lifespan[0] = run.in.lifespan[1] = 0;
    run.in.saveSteps = true;
    run.in.nIterations = 5;
    InitRndNumberGenerator(3);
    MetacommunitySimulation(&run.in);
    EXPECT_EQ(run.in.nSteps, 6);
    EXPECT_EQ(run.in.totalAbundance, 0);  // every individual dies in its birth step
    const std::string text = ReadFile("DensityDependence_AgeRelatedProb.txt");
    EXPECT_EQ(Count(text, "\tIndividual age (years):\t0\tAge-related survival probability:\t0\n"), 5);
}

// After feedback changes a factor, the interaction row is formed again from the changed
// factors and standardized: (x1 - min x1) x2 of the final factors, as z-scores.
TEST(MetacommunitySimulation, FeedbackFormsTheInteractionRowsAgain)
{
    Record run(3, 1, 1, 2, true);
    const double a = std::sqrt(1.5);
    const double f1[] = {-a, 0, a}, f2[] = {a, -a, 0};
    for (int j = 0; j < 3; j++) run.in.envData[0][j] = f1[j], run.in.envData[1][j] = f2[j];
    run.in.envData[2][0] = run.in.envData[2][1] = run.in.envData[2][2] = 7;  // stale on purpose
    run.in.traitData[0][0] = run.in.traitMin[0] = run.in.traitMax[0] = 0.3;
    run.in.responsePara[0][0] = 1;
    run.in.effectPara[0][0] = 1;
    run.in.factorHasEffect[0] = 1;
    run.in.feedbackOpt = true;
    run.in.inertiaPara[1][0] = 0.1;
    run.in.nIterations = 1;
    InitRndNumberGenerator(7);
    MetacommunitySimulation(&run.in);
    // Factor 1 changed as in the hand-worked run; factor 2 has no effect and stays.
    EXPECT_NEAR(run.in.envData[0][1], std::sqrt(2.0), 1e-12);
    double product[3], mean = 0, ss = 0;
    const double minimum = std::min({run.in.envData[0][0], run.in.envData[0][1], run.in.envData[0][2]});
    for (int j = 0; j < 3; j++) {
        EXPECT_EQ(run.in.envData[1][j], f2[j]);
        product[j] = (run.in.envData[0][j] - minimum) * run.in.envData[1][j];
        mean += product[j] / 3;
    }
    for (double v : product) ss += (v - mean) * (v - mean);
    for (int j = 0; j < 3; j++) EXPECT_NEAR(run.in.envData[2][j], (product[j] - mean) / std::sqrt(ss / 3), 1e-12) << j;
}

// Interaction rows: pair k of factors a < b in the order 1x2, 1x3, 2x3 gets (x_a - min_a) x_b.
TEST(FormInteractionRows, PairsInLabelOrder)
{
    for (bool squared : {false, true}) {
        double rows[6][3] = {{1, 2, 4}, {0, -1, 3}, {5, 1, 2}};
        double* env[6];
        for (int i = 0; i < 6; i++) env[i] = rows[i];
        FormInteractionRows(3, 3, env, squared);
        // (x1 - 1) x2 = (0, -1, 9); (x1 - 1) x3 = (0, 1, 6); (x2 + 1) x3 = (5, 0, 8)
        const double expected[3][3] = {{0, -1, 9}, {0, 1, 6}, {5, 0, 8}};
        for (int k = 0; k < 3; k++)
            for (int j = 0; j < 3; j++)
                EXPECT_EQ(rows[3 + k][j], squared ? expected[k][j] * expected[k][j] : expected[k][j]) << k << j;
    }
}

// A fixed seed gives the same simulated data twice, on 1 and on 8 threads (dispersal,
// priority effects, interactions, feedback and random-looking probabilities).
TEST(MetacommunitySimulation, SameSeedSameDataOnOneAndEightThreads)
{
    auto simulate = [](int threads, bool priority) {
        Threads use(threads);
        Record run(6, 4, 2, 2, true);
        run.in.dispersalOpt = true;
        run.in.priorityOpt = priority;
        run.in.feedbackOpt = true;
        run.in.interactionsOpt = true;
        run.in.capacity = 60;
        run.in.nIterations = 300;
        run.in.nIterationsPerYear = 5;
        run.in.threshold = 0.3;
        for (int j = 0; j < 6; j++) {
            run.in.coordinates[j][0] = (j * 37) % 11, run.in.coordinates[j][1] = (j * 17) % 7;
            run.in.inertiaPara[j][0] = 0.2 + 0.1 * j, run.in.inertiaPara[j][1] = -3;
            for (int k = 0; k < 2; k++) run.in.envData[k][j] = std::sin(1.0 + j + 3 * k);
        }
        FormInteractionRows(2, 6, run.in.envData, false);
        for (int o = 0; o < 4; o++) {
            for (int k = 0; k < 2; k++) {
                run.in.traitData[o][k] = std::cos(o + 2.0 * k);
                run.in.survivalPara[k][o][0] = 0.6, run.in.survivalPara[k][o][1] = -2 - o;
            }
            run.in.dispersalPara[o][0] = 0.4, run.in.dispersalPara[o][1] = -3;
            run.in.densityPara[o][0] = 0.7, run.in.densityPara[o][1] = -4;
            run.in.agePara[o][0] = 0.8, run.in.agePara[o][1] = -5;
            run.in.lifespan[o] = 5 + o;
        }
        for (int k = 0; k < 2; k++) run.in.traitMin[k] = -1, run.in.traitMax[k] = 1;
        for (int k = 0; k < 2; k++)
            for (int p = 0; p < 3; p++) run.in.responsePara[k][p] = 0.5 - 0.3 * p + k;
        run.in.effectPara[0][0] = 0.4, run.in.effectPara[1][1] = -0.6;
        run.in.factorHasEffect[0] = run.in.factorHasEffect[1] = 1;
        InitRndNumberGenerator(42);
        MetacommunitySimulation(&run.in);
        std::vector<double> data{double(run.in.totalAbundance), double(run.in.nSteps), double(run.in.thresholdStep)};
        for (int j = 0; j <= 6; j++)
            for (int o = 0; o <= 4; o++) {
                if (o < 4) data.push_back(run.in.abundance[j][o]);
                data.push_back(run.in.meanAge[j][o]);
            }
        for (int p = 0; p < 3; p++)
            for (int j = 0; j < 6; j++) data.push_back(run.in.envData[p][j]);
        for (int j = 0; j < 6; j++) data.push_back(run.in.extinctions[j]), data.push_back(run.in.colonizations[j]);
        return data;
    };
    for (bool priority : {false, true}) {
        const std::vector<double> one = simulate(1, priority);
        EXPECT_GT(one[0], 0) << "the metacommunity should not be empty";
        EXPECT_EQ(one, simulate(1, priority));
        EXPECT_EQ(one, simulate(8, priority));
    }
}
