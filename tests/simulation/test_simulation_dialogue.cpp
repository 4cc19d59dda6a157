#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "common/console_capture.h"
#include "common/temp_folder.h"
#include "numeric/arrays.h"
#include "session/globals.h"
#include "simulation/simulation_dialogue.h"

namespace {

void Write(const std::string& name, const std::string& text)
{
    std::ofstream(name) << text;
}

// z-scores of v with the population deviation sqrt(SS / n).
std::vector<double> ZScores(std::vector<double> v)
{
    double mean = 0, ss = 0;
    for (double x : v) mean += x;
    mean /= double(v.size());
    for (double x : v) ss += (x - mean) * (x - mean);
    for (double& x : v) x = (x - mean) / std::sqrt(ss / double(v.size()));
    return v;
}

// Settings of 3 sites, 3 OTUs, 2 traits and 2 factors with interactions whose every input
// comes from a file, each file written with recognisable values.
struct AllFromFiles {
    TempFolder folder;
    SimulationSettings s;
    AllFromFiles()
    {
        s.nSites = 3, s.nOTUs = 3, s.nTraits = 2, s.nFactors = 2, s.nPredictors = 3;
        s.interactionsOpt = true;
        s.traitSource = 't';
        s.dispersalOpt = true;
        s.dispersalSource = s.survivalSource = s.densitySource = s.lifespanSource = s.ageSource = 'd';
        s.inertiaSource = 'd';
        s.fecunditySource = 'f';
        s.siteSource = 'c';
        s.envSource = 'e';
        const struct {
            char* name;
            const char* file;
            const char* text;
        } files[] = {
            {s.traitFile, "sim_traits.txt", "2 5\n4 5\n6 8\n"},
            {s.dispersalFile, "sim_dispersal.txt", "0.1 -1\n0.2 -2\n0.3 -3\n"},
            {s.survivalFile, "sim_survival.txt", "0.4 -4\n0.5 -5\n0.6 -6\n\n0.7 -7\n0.8 -8\n0.9 -9\n"},
            {s.densityFile, "sim_density.txt", "0.11 -1.1\n0.22 -2.2\n0.33 -3.3\n"},
            {s.fecundityFile, "sim_fecundity.txt", "0.5 0.25 1\n"},
            {s.lifespanFile, "sim_lifespan.txt", "3 0.5 7.9\n"},
            {s.ageFile, "sim_age.txt", "0.15 -15\n0.25 -25\n0.35 -35\n"},
            {s.coordinatesFile, "sim_coordinates.txt", "1 2 3\n10 20 30\n"},
            {s.inertiaFile, "sim_inertia.txt", "0.61 -6.1\n0.62 -6.2\n0.63 -6.3\n"},
            {s.envFile, "sim_environment.txt", "0 1\n1 3\n2 8\n"},
            {s.responseFile, "sim_response.txt", "1 0 0\n0 0 0\n"},
            {s.effectFile, "sim_effect.txt", "0 0\n0 2\n"},
        };
        for (const auto& f : files) {
            std::strcpy(f.name, f.file);
            Write(f.file, f.text);
        }
    }
    ~AllFromFiles() { ReleaseSimulationSettings(&s); }
};

} // namespace

// Every file layout: rows per OTU or site, survival trait by trait, coordinates all X then
// all Y, the environment by site kept by factor, lifespans truncated; what is derived.
TEST(ReadSimulationInputFiles, EveryLayoutLandsWhereItBelongs)
{
    AllFromFiles x;
    ReadSimulationInputFiles(&x.s);
    const SimulationSettings& s = x.s;
    // Raw 2, 4, 6: mean 4, standard deviation 2 (n - 1), z-scores with sqrt(SS / n).
    EXPECT_DOUBLE_EQ(s.traitMean[0], 4);
    EXPECT_DOUBLE_EQ(s.traitSD[0], 2);
    EXPECT_DOUBLE_EQ(s.traitMean[1], 6);
    EXPECT_DOUBLE_EQ(s.traitSD[1], std::sqrt(3.0));
    const std::vector<double> z0 = ZScores({2, 4, 6}), z1 = ZScores({5, 5, 8});
    for (int o = 0; o < 3; o++) {
        EXPECT_NEAR(s.traitData[o][0], z0[o], 1e-12);
        EXPECT_NEAR(s.traitData[o][1], z1[o], 1e-12);
        EXPECT_EQ(s.traitRaw[o][0], 2 + 2 * o);
    }
    EXPECT_NEAR(s.traitMin[0], -1.224744871391589, 1e-12);
    EXPECT_NEAR(s.traitMax[1], z1[2], 1e-12);
    EXPECT_NEAR(s.traitMin[1], z1[0], 1e-12);

    EXPECT_EQ(s.dispersalPara[2][0], 0.3);
    EXPECT_EQ(s.dispersalPara[2][1], -3);
    EXPECT_EQ(s.survivalPara[0][2][1], -6);
    EXPECT_EQ(s.survivalPara[1][0][0], 0.7);
    EXPECT_EQ(s.survivalPara[1][2][1], -9);
    EXPECT_EQ(s.densityPara[1][1], -2.2);
    EXPECT_EQ(s.fecundity[1], 0.25);
    EXPECT_EQ(s.lifespan[0], 3);
    EXPECT_EQ(s.lifespan[1], 0);
    EXPECT_EQ(s.lifespan[2], 7);
    EXPECT_EQ(s.agePara[2][0], 0.35);
    for (int j = 0; j < 3; j++) {
        EXPECT_EQ(s.coordinates[j][0], j + 1);
        EXPECT_EQ(s.coordinates[j][1], 10 * (j + 1));
        EXPECT_EQ(s.inertiaPara[j][0], 0.61 + 0.01 * j);
    }
    // The environment as read, by factor; the initial environment with the interaction row
    // (x1 - min x1) x2 = (0, 3, 16) formed from the raw values, then every row standardized.
    const double f1[] = {0, 1, 2}, f2[] = {1, 3, 8};
    const std::vector<double> rows[3] = {ZScores({0, 1, 2}), ZScores({1, 3, 8}), ZScores({0, 3, 16})};
    for (int j = 0; j < 3; j++) {
        EXPECT_EQ(s.envRead[0][j], f1[j]);
        EXPECT_EQ(s.envRead[1][j], f2[j]);
        for (int p = 0; p < 3; p++) EXPECT_NEAR(s.initialEnv[p][j], rows[p][j], 1e-12) << p << j;
    }
    EXPECT_EQ(s.respondingTraits[0], 1);
    EXPECT_EQ(s.respondingTraits[1], 0);
    EXPECT_EQ(s.factorHasEffect[0], 0);
    EXPECT_EQ(s.factorHasEffect[1], 1);
    EXPECT_TRUE(s.feedbackOpt);
}

// Trait correlations of the base traits, then the product pairs, stored from 0; with step
// files the trait data file shows them.
TEST(ReadSimulationInputFiles, CorrelationsWithProductTraits)
{
    AllFromFiles x;
    x.s.traitSource = 'c';
    x.s.nTraits = 3, x.s.nProductTraits = 1;
    x.s.saveSteps = true;
    Write("sim_response.txt", "1 0 0\n0 0 0\n0 0 0\n");
    Write("sim_effect.txt", "0 0 0\n0 0 0\n");
    Write("sim_survival.txt", "0.5 -1\n0.5 -1\n0.5 -1\n0.5 -1\n0.5 -1\n0.5 -1\n0.5 -1\n0.5 -1\n0.5 -1\n");
    Write("sim_traits.txt", "1 0.5\n0.5 1\n2 1\n");
    {
        CapturedConsole quiet;
        ReadSimulationInputFiles(&x.s);
    }
    EXPECT_EQ(x.s.traitCorrelation[0][1], 0.5);
    EXPECT_EQ(x.s.productPairs[0][0], 1);
    EXPECT_EQ(x.s.productPairs[0][1], 0);
    EXPECT_EQ(x.s.traitData, nullptr);  // generated for each data set
    EXPECT_FALSE(x.s.feedbackOpt);
    std::ifstream f("TraitData.txt");
    const std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "\nTrait correlation matrix (2 traits):\n1\t0.5\t\n0.5\t1\t\n"
                    "\nTraits generated as the product of other traits: \nTrait\t3\t=\ttraits\t2\tx\t1\n");
}

// A file with too few numbers, or a product pair outside the base traits, ends the run with
// code 2: the second with the report of an unreadable value.
TEST(ReadSimulationInputFiles, ShortFilesAndPairsOutsideTheBaseTraitsEndTheRun)
{
    const struct {
        const char* what;
        const char* file;
        const char* text;
        bool correlations;
        const char* err;
    } cases[] = {
        {"short trait file", "sim_traits.txt", "2 5\n4 5\n6\n", false, "\nEnd of file sim_traits.txt\n"},
        {"short lifespans", "sim_lifespan.txt", "3 4\n", false, "\nEnd of file sim_lifespan.txt\n"},
        {"pair beyond the base traits", "sim_traits.txt", "1 0.5\n0.5 1\n1 3\n", true, "\nfile sim_traits.txt "},
        {"pair 0", "sim_traits.txt", "1 0.5\n0.5 1\n0 1\n", true, "\nfile sim_traits.txt "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        AllFromFiles x;
        if (c.correlations) {
            x.s.traitSource = 'c';
            x.s.nTraits = 3, x.s.nProductTraits = 1;
        }
        Write(c.file, c.text);
        CapturedConsole console;
        EXPECT_THROW(ReadSimulationInputFiles(&x.s), int);
        console.Stop();
        EXPECT_EQ(console.Err(), c.err);
    }
}

// The experiment's session state: counts, labels "1", "2", ..., zero-filled vectors, and no
// trait-group or phylogeny flag left by a session whose arrays are gone.
TEST(SetSimulationSessionState, CountsLabelsAndNoStaleFlags)
{
    SimulationSettings s;
    s.nSites = 4, s.nOTUs = 5, s.nTraits = 2, s.nFactors = 3, s.nPredictors = 6;
    hasTraitGroups = 1;
    hasPhylogeny = true;
    SetSimulationSessionState(s);
    EXPECT_EQ(optmain, 'A');
    EXPECT_EQ(ncsm, 4);
    EXPECT_EQ(tcst, 5);
    EXPECT_EQ(nch, 2);
    EXPECT_EQ(nenv, 3);
    EXPECT_EQ(nSpp, 0);
    EXPECT_EQ(hasTraitGroups, 0);
    EXPECT_FALSE(hasPhylogeny);
    EXPECT_STREQ(chLabel[1], "2");
    EXPECT_STREQ(envLabel[2], "3");
    EXPECT_STREQ(envLabel[5], "");
    EXPECT_STREQ(reLabel[3], "4");
    EXPECT_EQ(weight_OTUs[4], 0);
    EXPECT_EQ(partition_OTUs[4], 0);
    ReleaseSimulationSessionState(s);
    EXPECT_EQ(chLabel, nullptr);
    EXPECT_EQ(relSelect, nullptr);
    EXPECT_EQ(weight, nullptr);
}
