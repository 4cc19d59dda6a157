/*
 * Simulates a metacommunity in steps: traits filter OTUs by environment, seeds disperse, and each
 * site gains at most one individual and loses at most one. MetacommunitySimulation drives the loop
 * on the caller's record, with scratch arrays in a ModelWork. Establishment and Mortality both use
 * the filter's survival probabilities; the composition they leave gives the community weighted
 * trait means (CWM), from which Feedback changes the environment for a later filtering.
 * Abundances, totals, birth lists and mean birth steps describe the same individuals and must
 * change together. The step files share one handle, so one is closed before the next opens.
 */
#include "simulation/assembly_model.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "measures/distances.h"
#include "numeric/arrays.h"
#include "numeric/checked_input.h"
#include "numeric/helpers.h"
#include "numeric/matrix_algebra.h"
#include "numeric/printers.h"
#include "numeric/progress.h"
#include "numeric/random_lists.h"
#include "numeric/standardization.h"
#include "numeric/statistics.h"
#include "simulation/logistic.h"

namespace {

// |z| above which a standardized factor value counts as an outlier and is set to 0.
constexpr double outlierLimit = 3;

// The working arrays of one run, allocated at its start and released at its end.
struct ModelWork {
    // The sizes are kept because the destructor has to hand them to the freeing functions.
    int N, O, t, F, P;
    int** seeds;           // [N][O+1], column O the site's total
    double*** dispersal;   // [O][N][N] symmetric, diagonal 0 (with dispersal limitation)
    double*** distance;    // [t][N][O] raw trait distances
    double*** scaled;      // [t][N][O] distances over the common divisor
    double*** survival;    // [t][N][O]
    double** combined;     // [N][O]
    // Row N covers an OTU over all sites and column O a site over all OTUs. Birth steps are
    // averaged rather than ages because a birth step stays fixed, while an age would have to be
    // renewed at each step.
    double** meanBirth;    // [N+1][O+1], layout of meanAge
    double* relDensity;    // [N]
    // The CWM against which the next change is measured: the expected values at the first step,
    // afterwards the realised ones of the step before.
    double** previousCWM;  // [t][N]
    double** change;       // [t][N]
    double** effects;      // [F][N]
    // Flags are written for factor rows alone; interaction rows are standardized without them.
    int** outliers;        // [P][N]
    double** weighted;     // [N][O] age-weighted abundances
    double** composition;  // [N][t] relative composition x traits
    // Birth step of each individual of a cell, in order of arrival (cell = site * O + OTU).
    std::vector<std::vector<int>> births;

    // Without dispersal limitation the largest array, one N by N matrix per OTU, is not allocated
    // and stays null, so code that reads it must first look at dispersalOpt.
    ModelWork(int n, int o, int traits, int f, int p, bool withDispersal)
        : N(n), O(o), t(traits), F(f), P(p), seeds(newMatrix<int>(n, o + 1)),
          dispersal(withDispersal ? newArray3D<double>(o, n, n) : nullptr),
          distance(newArray3D<double>(traits, n, o)), scaled(newArray3D<double>(traits, n, o)),
          survival(newArray3D<double>(traits, n, o)), combined(newMatrix<double>(n, o)),
          meanBirth(newMatrix<double>(n + 1, o + 1)), relDensity(newVector<double>(n)),
          previousCWM(newMatrix<double>(traits, n)), change(newMatrix<double>(traits, n)),
          effects(newMatrix<double>(f, n)), outliers(newMatrix<int>(p, n)), weighted(newMatrix<double>(n, o)),
          composition(newMatrix<double>(n, traits)), births(size_t(n) * size_t(o))
    {
    }
    ~ModelWork()
    {
        free2D(seeds, N);
        if (dispersal != nullptr) free3D(dispersal, O, N);
        free3D(distance, t, N);
        free3D(scaled, t, N);
        free3D(survival, t, N);
        free2D(combined, N);
        free2D(meanBirth, N + 1);
        free1D(relDensity);
        free2D(previousCWM, t);
        free2D(change, t);
        free2D(effects, F);
        free2D(outliers, P);
        free2D(weighted, N);
        free2D(composition, N);
    }
    // The destructor frees raw arrays, so a copy would release the same memory twice.
    ModelWork(const ModelWork&) = delete;
    ModelWork& operator=(const ModelWork&) = delete;
    // Returns the list itself, so callers change it in place. With O = 5, site 2 and OTU 3 lead to
    // element 13. Its length must equal the abundance of the cell, since Mortality uses that
    // abundance to draw a position in it.
    std::vector<int>& Births(int site, int otu) { return births[size_t(site) * size_t(O) + size_t(otu)]; }
};

// Opens a step file for appending in the record's handle; a file that does not open has
// been reported by fopenck and ends the run with code 4.
FILE* OpenStepFile(MetacommunitySimulation_Input* in, const char* name)
{
    // The handle lives in the record because Establishment and Mortality write to it without
    // opening a file. Opening a second file before closing the first would lose the first handle.
    in->stepFile = fopenck(name, nullptr, "a");
    if (in->stepFile == nullptr) throw 4;
    return in->stepFile;
}

void CloseStepFile(MetacommunitySimulation_Input* in)
{
    // Clearing the handle makes a second call harmless, as fclose must not be given a null or
    // already closed file.
    if (in->stepFile != nullptr) std::fclose(in->stepFile);
    in->stepFile = nullptr;
}

// logistic(x) on [0, 1] with the (centre, slope) pair of a parameter row.
double LogisticOf(double x, const double* para) { return Logistic(x, 0, 1, 0, 1, para[1], para[0]); }

// The first position of the running sum of counts[0 .. n-1] (truncated) that exceeds x.
template <class T>
int Pick(int n, const T* counts, int x)
{
    // Picks an index with a chance proportional to its count when x is drawn evenly from 0 to the
    // total less 1. For counts 2, 0, 3 the draws 0 and 1 give index 0 and the draws 2 to 4 give
    // index 2; a zero count does not move the sum and is passed over. The last index is returned
    // if the sum never exceeds x.
    int sum = 0;
    for (int o = 0; o < n; o++) {
        sum += static_cast<int>(counts[o]);
        if (sum > x) return o;
    }
    return n - 1;
}

// heading is a format that must take three integers in this order: step, sites, OTUs. Row N of
// abundance supplies the totals per OTU.
void WriteCommunityBlock(MetacommunitySimulation_Input* in, const char* heading, int step)
{
    const int N = in->nSites, O = in->nOTUs;
    FILE* f = OpenStepFile(in, "CommunityData.txt");
    std::fprintf(f, heading, step, N, O);
    PrintMatrixTab(f, N, O, in->abundance, in->precision);
    std::fprintf(f, "\nAbundance in each community:\n");
    PrintVectorTab(f, N, in->siteAbundance);
    std::fprintf(f, "\nAbundance of each OTU across communities:\n");
    PrintVectorTab(f, O, in->abundance[N], in->precision);
    std::fprintf(f, "Total abundance:\t%d\n", in->totalAbundance);
    CloseStepFile(in);
}

// Prints meanAge as it stands, so FormMeanAges must have run since the last birth or death. The
// site means come from column O and the OTU means from row N.
void WriteAgeBlock(MetacommunitySimulation_Input* in, const char* heading, int step)
{
    const int N = in->nSites, O = in->nOTUs;
    FILE* f = OpenStepFile(in, "AverageAge.txt");
    std::fprintf(f, heading, step, N, O);
    PrintMatrixTab(f, N, O, in->meanAge, in->precision);
    std::fprintf(f, "\nAverage age of individuals in each community:\n");
    for (int j = 0; j < N; j++) std::fprintf(f, "%.*g\t", in->precision, in->meanAge[j][O]);
    std::fprintf(f, "\n");
    std::fprintf(f, "\nAverage age of individuals of each OTU across communities:\n");
    for (int o = 0; o < O; o++) std::fprintf(f, "%.*g\t", in->precision, in->meanAge[N][o]);
    std::fprintf(f, "\n");
    CloseStepFile(in);
}

// Mean ages in years from the mean birth steps at step s.
void FormMeanAges(MetacommunitySimulation_Input* in, const ModelWork& w, int s)
{
    // The mean age is the step less the mean birth step, so no list has to be read. Births at
    // steps 3 and 7 have mean 5; at step 11 with 4 iterations a year this gives 6 / 4 = 1.5 years,
    // the mean of the single ages 2 and 1. Empty cells get age 0, because their mean birth step of
    // 0 would otherwise read as a great age.
    const int N = in->nSites, O = in->nOTUs;
    const double ipy = in->nIterationsPerYear;
    for (int j = 0; j < N; j++) {
        for (int o = 0; o < O; o++)
            in->meanAge[j][o] = in->abundance[j][o] > 0 ? (s - w.meanBirth[j][o]) / ipy : 0;
        in->meanAge[j][O] = in->siteAbundance[j] >= 1 ? (s - w.meanBirth[j][O]) / ipy : 0;
    }
    for (int o = 0; o < O; o++) in->meanAge[N][o] = in->abundance[N][o] > 0 ? (s - w.meanBirth[N][o]) / ipy : 0;
}

// Stage 2: expected CWM, trait distances and the survival probabilities they give.
void EnvironmentalFilter(MetacommunitySimulation_Input* in, ModelWork& w, bool firstStep, double largestTraitRange)
{
    const int N = in->nSites, O = in->nOTUs, t = in->nTraits, P = in->nPredictors;
    // The response parameters (traits by predictors) times the environment (predictors by sites)
    // give one expected trait mean per trait and site.
    MatrixProdMV(t, P, P, N, in->responsePara, in->envData, in->cwmExpected);
    // No realised CWM exists yet at the first step, so the expected one is taken as the starting
    // point and the first feedback responds to the gap between them.
    if (firstStep) CopyMatrix(t, N, in->cwmExpected, w.previousCWM);
    for (int k = 0; k < t; k++)
        for (int j = 0; j < N; j++)
            for (int o = 0; o < O; o++) w.distance[k][j][o] = std::fabs(in->traitData[o][k] - in->cwmExpected[k][j]);
    // One divisor serves all traits, so equal raw distances stay equal: with ranges 1 and 4, a
    // distance of 1 becomes 0.25 for either trait.
    MatrixUnitMaxTransf3D(t, N, O, w.distance, w.scaled, largestTraitRange);
    // The combined probability is a product over traits and has to start from 1. Survivals of 0.8
    // and 0.5 give 0.4, so one unsuitable trait is enough to keep an OTU out.
    for (int j = 0; j < N; j++)
        for (int o = 0; o < O; o++) w.combined[j][o] = 1;
    for (int k = 0; k < t; k++)
        for (int j = 0; j < N; j++)
            for (int o = 0; o < O; o++) {
                w.survival[k][j][o] = LogisticOf(w.scaled[k][j][o], in->survivalPara[k][o]);
                w.combined[j][o] *= w.survival[k][j][o];
            }
}

// Stage 4: the seed numbers of every site (column O their total).
void SeedRain(MetacommunitySimulation_Input* in, ModelWork& w)
{
    const int N = in->nSites, O = in->nOTUs;
    double** a = in->abundance;
    // Seeds of the year before must go first, since the priority branch adds to the cells and
    // untouched cells must count as no seed.
    for (int j = 0; j < N; j++)
        for (int o = 0; o <= O; o++) w.seeds[j][o] = 0;
    if (in->dispersalOpt) {
        // An OTU that is absent everywhere gets one seed at a random site, which starts the first
        // colonisation and lets a lost OTU return.
        for (int o = 0; o < O; o++)
            if (a[N][o] == 0) w.seeds[gsl_rng_uniform_int(r, N)][o] = 1;
        for (int j = 0; j < N; j++)
            for (int o = 0; o < O; o++) {
                if (a[N][o] <= 0) continue;
                // Where the OTU already lives, its own abundance supplies the seeds, or a single
                // seed without priority, and arrivals from other sites are not added.
                if (a[j][o] > 0) {
                    w.seeds[j][o] = in->priorityOpt ? static_cast<int>(a[j][o]) : 1;
                    continue;
                }
                for (int i = 0; i < N; i++) {
                    if (i == j || a[i][o] <= 0) continue;
                    // The chance that at least one of the source's individuals sends a seed here.
                    // With a dispersal probability of 0.1 and 3 individuals it is 1 - 0.9^3 =
                    // 0.271.
                    const double p = 1 - std::pow(1 - w.dispersal[o][j][i], a[i][o]);
                    // With priority the numbers add up over the sources, here 3 * 0.271 = 0.813,
                    // rounded to 1 seed. Without it the cell records presence alone. A random
                    // number is drawn for each occupied source even after the cell is 1, so
                    // leaving the loop early would change the random sequence of the run.
                    if (in->priorityOpt)
                        w.seeds[j][o] += static_cast<int>(std::lround(a[i][o] * p));
                    else if (p > gsl_rng_uniform(r))
                        w.seeds[j][o] = 1;
                }
            }
    } else {
        // Without dispersal limitation each OTU has one seed at each site, so all are equally
        // likely to be picked.
        for (int j = 0; j < N; j++)
            for (int o = 0; o < O; o++) w.seeds[j][o] = 1;
    }
    for (int j = 0; j < N; j++) {
        int total = 0;
        for (int o = 0; o < O; o++) total += w.seeds[j][o];
        w.seeds[j][O] = total;
    }
}

// Stage 5: at most one seed establishes per site.
void Establishment(MetacommunitySimulation_Input* in, ModelWork& w, int s, bool thresholdReached)
{
    const int N = in->nSites, O = in->nOTUs;
    double** a = in->abundance;
    for (int j = 0; j < N; j++) {
        const int total = w.seeds[j][O];
        // gsl_rng_uniform_int needs an upper bound of at least 1, so a site without seeds is
        // passed over.
        if (total < 1) continue;
        const int x = static_cast<int>(gsl_rng_uniform_int(r, total));
        const int o = Pick(O, w.seeds[j], x);
        if (in->saveSteps)
            std::fprintf(in->stepFile, "Community:\t%d\tOTU:\t%d\tSeed rain:\t%d\n", j + 1, o + 1, w.seeds[j][o]);
        const double u = gsl_rng_uniform(r);
        // The picked OTU establishes if at least one of its seeds survives the filter. With a
        // combined probability of 0.4 and 2 seeds the chance is 1 - 0.6^2 = 0.64.
        if (!(u < 1 - std::pow(1 - w.combined[j][o], w.seeds[j][o]))) continue;
        const int n = static_cast<int>(a[j][o]);
        w.Births(j, o).push_back(s);
        // The means are brought up to date with the counts from before the birth, so these lines
        // must precede the increments below. A mean of 5 over 2 births and a new one at step 11
        // give (10 + 11) / 3 = 7.
        w.meanBirth[j][o] = (w.meanBirth[j][o] * n + s) / (n + 1);
        const double nOTU = a[N][o], nSite = in->siteAbundance[j];
        w.meanBirth[N][o] = (w.meanBirth[N][o] * nOTU + s) / (nOTU + 1);
        w.meanBirth[j][O] = (w.meanBirth[j][O] * nSite + s) / (nSite + 1);
        a[j][o] += 1;
        a[N][o] += 1;
        in->siteAbundance[j]++;
        in->totalAbundance++;
        // Counts an OTU's arrival at a site where it was absent, and just from the threshold step
        // on, so that the initial filling is left out.
        if (thresholdReached && a[j][o] == 1) in->colonizations[j]++;
    }
}

// Running mean of n values after removing one of them (0 when none remains).
double MeanWithout(double mean, double n, double value)
{
    // The inverse of the update in Establishment: mean 7 over 3 births without the one at step 11
    // gives (21 - 11) / 2 = 5. n is the count before the removal, and below 2 nothing is left to
    // divide by.
    return n < 2 ? 0 : (n * mean - value) / (n - 1);
}

// Stage 8: one mortality draw per occupied site; true when someone died.
bool Mortality(MetacommunitySimulation_Input* in, ModelWork& w, int s, bool thresholdReached)
{
    const int N = in->nSites, O = in->nOTUs;
    double** a = in->abundance;
    bool death = false;
    for (int j = 0; j < N; j++) {
        if (in->siteAbundance[j] <= 0) continue;
        // Drawing one individual of the site makes the chance of an OTU proportional to its
        // abundance; a second draw then takes one of that OTU's individuals, old or young with
        // equal chance.
        const int x = static_cast<int>(gsl_rng_uniform_int(r, in->siteAbundance[j]));
        const int o = Pick(O, a[j], x);
        const double dd = LogisticOf(w.relDensity[j], in->densityPara[o]);
        if (in->saveSteps)
            std::fprintf(in->stepFile, "Community:\t%d\tDensity dependence survival probability of selected OTU\t%d:\t%g\n",
                         j + 1, o + 1, dd);
        std::vector<int>& list = w.Births(j, o);
        const int i = static_cast<int>(gsl_rng_uniform_int(r, static_cast<unsigned long>(a[j][o])));
        const int birth = list[size_t(i)];
        const double age = double(s - birth) / in->nIterationsPerYear;
        // A lifespan of 0 leaves no age at which an individual may survive (and keeps age 0
        // over lifespan 0 from being evaluated).
        const double ap = in->lifespan[o] == 0 ? 0 : LogisticOf(age / in->lifespan[o], in->agePara[o]);
        if (in->saveSteps)
            std::fprintf(in->stepFile,
                         "Community:\t%d\tOTU:\t%d\tIndividual age (years):\t%g\tAge-related survival probability:\t%g\n",
                         j + 1, o + 1, age, ap);
        const double u = gsl_rng_uniform(r);
        // The individual lives if it passes density, age and environment together. With 0.9, 0.8
        // and 0.5 the survival is 0.36, so it dies when the draw is below 0.64.
        if (!(u < 1 - dd * ap * w.combined[j][o])) continue;
        // MeanWithout expects the counts with the dying individual still included, so the three
        // means come before the decrements. Erasing from the list keeps the others in order of
        // arrival.
        w.meanBirth[j][o] = MeanWithout(w.meanBirth[j][o], a[j][o], birth);
        w.meanBirth[N][o] = MeanWithout(w.meanBirth[N][o], a[N][o], birth);
        w.meanBirth[j][O] = MeanWithout(w.meanBirth[j][O], in->siteAbundance[j], birth);
        list.erase(list.begin() + i);
        a[j][o] -= 1;
        a[N][o] -= 1;
        in->siteAbundance[j]--;
        in->totalAbundance--;
        if (thresholdReached && a[j][o] == 0) in->extinctions[j]++;
        death = true;
    }
    return death;
}

// Standardizes one environmental row over the sites, flagging outliers when flags are given.
void StandardizeRow(int nSites, double* row, int* flags)
{
    // The row is both source and target and is overwritten. A null flags pointer also switches the
    // outlier handling off.
    ZStandardizationVectorMV(nSites, row, row, flags != nullptr, outlierLimit, flags);
}

// Stage 11: the realised CWM changes the factors, damped by each site's inertia.
void Feedback(MetacommunitySimulation_Input* in, ModelWork& w)
{
    const int N = in->nSites, t = in->nTraits, F = in->nEnvFactors;
    // Forms the change of the CWM since the last step. Multiplied by the effect parameters
    // (factors by traits), it becomes one raw effect per factor and site.
    MatrixSum(t, N, t, N, in->cwmActual, w.previousCWM, w.change, -1);
    MatrixProdMV(F, t, t, N, in->effectPara, w.change, w.effects);
    for (int f = 0; f < F; f++) {
        const double largest = maxVector(N, w.effects[f]);
        const double smallest = std::fabs(minVector(N, w.effects[f]));
        // E is the largest effect in size, whatever its sign: a maximum of 0.3 and a minimum of
        // -0.5 give 0.5.
        const double E = largest > smallest ? largest : smallest;
        if (in->factorHasEffect[f] != 1) continue;
        double* env = in->envData[f];
        for (int j = 0; j < N; j++) {
            const double effect = w.effects[f][j];
            // The effect is placed on the range 0 to E, so damping depends on its size relative to
            // the strongest site. An effect of 0.2 with damping 0.75 changes the factor by 0.05.
            const double damping = Logistic(std::fabs(effect), 0, E, 0, 1, in->inertiaPara[j][1], in->inertiaPara[j][0]);
            env[j] += effect * (1 - damping);
        }
        // Adding effects shifts the mean and spread of the factor, so it is standardized again.
        // Outliers then get 0, the mean of a standardized row.
        StandardizeRow(N, env, w.outliers[f]);
        for (int j = 0; j < N; j++)
            if (w.outliers[f][j] == 1) env[j] = 0;
    }
    // This must follow the difference formed above; done earlier, the change would be zero.
    CopyMatrix(t, N, in->cwmActual, w.previousCWM);
    if (in->interactionsOpt) {
        // The interactions are products of factors and are formed anew once all factors have their
        // final values for this step. They overwrite the old rows and then need their own
        // standardization.
        FormInteractionRows(F, N, in->envData, in->squaredInteractionsOpt);
        for (int k = F; k < in->nPredictors; k++) StandardizeRow(N, in->envData[k], nullptr);
    }
}

// Runs before the step's feedback, so the environment written is the one the step worked with and
// the outlier flags are those left by the feedback before.
void WriteStepLines(MetacommunitySimulation_Input* in, const ModelWork& w, int s)
{
    const int N = in->nSites, O = in->nOTUs, t = in->nTraits, F = in->nEnvFactors;
    FILE* f = OpenStepFile(in, "EnvData.txt");
    for (int j = 0; j < N; j++) {
        std::fprintf(f, "%d\t%d\t", s, j + 1);
        for (int k = 0; k < F; k++) std::fprintf(f, "%g\t", in->envData[k][j]);
        std::fprintf(f, "\n");
    }
    CloseStepFile(in);
    f = OpenStepFile(in, "EnvDataOutliers.txt");
    for (int j = 0; j < N; j++) {
        std::fprintf(f, "%d\t%d\t", s, j + 1);
        for (int k = 0; k < F; k++) std::fprintf(f, "%d\t", w.outliers[k][j]);
        std::fprintf(f, "\n");
    }
    CloseStepFile(in);
    f = OpenStepFile(in, "CWM_Expected.txt");
    for (int j = 0; j < N; j++) {
        std::fprintf(f, "%d\t%d\t", s, j + 1);
        for (int k = 0; k < t; k++) std::fprintf(f, "%g\t", in->cwmExpected[k][j]);
        std::fprintf(f, "\n");
    }
    CloseStepFile(in);
    // Distances and probabilities are those of the latest run of EnvironmentalFilter, which can
    // lie before step s.
    f = OpenStepFile(in, "Distances.txt");
    std::fprintf(f,
                 "\nDistances (absolute difference) between OTU trait value and expected value at the community site, "
                 "at step %d, %d community sites in rows and for %d OTUs in columns (computed separatey per trait):\n",
                 s, N, O);
    for (int k = 0; k < t; k++) {
        std::fprintf(f, "Trait %d:\n", k + 1);
        PrintMatrixTab(f, N, O, w.distance[k], in->precision);
    }
    CloseStepFile(in);
    f = OpenStepFile(in, "Prob.txt");
    std::fprintf(f,
                 "\nProbabilities of survival of OTUs at the community sites, at step %d, for %d community sites in rows "
                 "and %d OTUs in columns, per trait and combined for all traits:\n",
                 s, N, O);
    for (int k = 0; k < t; k++) {
        std::fprintf(f, "TRAIT %d:\n", k + 1);
        PrintMatrixTab(f, N, O, w.survival[k], in->precision);
    }
    std::fprintf(f,
                 "\nCOMBINED probabilities of survival considering the %d traits, at step %d, for %d community sites in "
                 "rows and %d OTUs in columns:\n",
                 t, s, N, O);
    PrintMatrixTab(f, N, O, w.combined, in->precision);
    CloseStepFile(in);
}

// Called once per run, as the dispersal probabilities depend on positions and parameters that stay
// fixed during the steps.
void WriteDispersalProbabilities(MetacommunitySimulation_Input* in, const ModelWork& w)
{
    const int N = in->nSites;
    FILE* f = OpenStepFile(in, "DispersalProb.txt");
    std::fprintf(f, "Iteration:\t%d:\n", in->currentDataSet);
    for (int o = 0; o < in->nOTUs; o++) {
        std::fprintf(f, "\nDispersal probability matrix for OTU %d between %d communities pairwise:\n", o + 1, N);
        PrintMatrixTab(f, N, N, w.dispersal[o], in->precision);
    }
    CloseStepFile(in);
}

} // namespace

void FormInteractionRows(int nFactors, int nSites, double** env, bool squared)
{
    // The pairs follow the factors in the order of the loops: with 3 factors, rows 3, 4 and 5 hold
    // the pairs (0,1), (0,2) and (1,2). env must have room for nFactors * (nFactors - 1) / 2 such
    // rows.
    int row = nFactors;
    for (int a = 0; a < nFactors; a++) {
        // The first factor is shifted so that its smallest value is 0, which keeps two negative
        // values from giving a positive product. For a = 2 with minimum -1 and b = 0.5 the product
        // is 3 * 0.5 = 1.5, or 2.25 when squared; squaring drops the sign of b.
        const double minimum = minVector(nSites, env[a]);
        for (int b = a + 1; b < nFactors; b++, row++)
            for (int j = 0; j < nSites; j++) {
                const double v = (env[a][j] - minimum) * env[b][j];
                env[row][j] = squared ? v * v : v;
            }
    }
}

bool MetacommunitySimulation(MetacommunitySimulation_Input* in)
{
    const int N = in->nSites, O = in->nOTUs, t = in->nTraits, F = in->nEnvFactors, P = in->nPredictors;
    ModelWork w(N, O, t, F, P, in->dispersalOpt);

    // Set-up.
    const int perSite = in->capacity / N;
    // Two percent of the iterations, cut to a whole number: 120 iterations give 2. Below 50 it is
    // 0, and the first stable step ends the run.
    const int stabilityLimit = static_cast<int>(0.02 * in->nIterations);
    double largestSq = 0;
    for (int i = 0; i < N; i++)
        for (int j = i + 1; j < N; j++) {
            // Squared distances are compared, since their order is the same, and a single root is
            // taken after the loop.
            const double d = EucliDistSq2VecMV(2, in->coordinates[i], in->coordinates[j]);
            if (d > largestSq) largestSq = d;
        }
    const double largestDistance = std::sqrt(largestSq);
    if (in->dispersalOpt) {
        for (int i = 0; i < N; i++)
            for (int j = i + 1; j < N; j++) {
                // Sites that all share one position are at scaled distance 0 from each other.
                const double x = largestDistance > 0
                                     ? std::sqrt(EucliDistSq2VecMV(2, in->coordinates[i], in->coordinates[j])) /
                                           largestDistance
                                     : 0;
                for (int o = 0; o < O; o++)
                    w.dispersal[o][i][j] = w.dispersal[o][j][i] = LogisticOf(x, in->dispersalPara[o]);
            }
        if (in->saveSteps) WriteDispersalProbabilities(in, w);
    }
    // The widest range among the traits becomes the common divisor of the trait distances.
    double largestTraitRange = 0;
    for (int k = 0; k < t; k++)
        if (in->traitMax[k] - in->traitMin[k] > largestTraitRange) largestTraitRange = in->traitMax[k] - in->traitMin[k];

    // Row N holds the totals per OTU and is cleared with the sites; a leftover total would make an
    // absent OTU look present to SeedRain.
    for (int j = 0; j <= N; j++)
        for (int o = 0; o < O; o++) in->abundance[j][o] = 0;
    for (int j = 0; j < N; j++) {
        in->siteAbundance[j] = 0;
        in->richnessThreshold[j] = in->richnessFinal[j] = 0;
        in->extinctions[j] = in->colonizations[j] = 0;
    }
    in->totalAbundance = 0;
    in->thresholdStep = 0;

    bool thresholdReached = false, firstStep = true, newYear = true;
    int stableSteps = 0, lastYear = 0, s = 1;
    char progress[100];
    for (;;) {
        std::snprintf(progress, sizeof progress, "Iteration: %d %d Abundance: %d", in->nDataSets, in->currentDataSet,
                      in->totalAbundance);
        HandleEventInfoWhere2(progress);
        const int startTotal = in->totalAbundance;

        // The filter depends on envData, which changes in Feedback alone. Without feedback the
        // first evaluation therefore holds to the end; with it the filter is renewed each year,
        // although Feedback runs at each step.
        if (firstStep || (newYear && in->feedbackOpt)) EnvironmentalFilter(in, w, firstStep, largestTraitRange);

        // Passed once, on abundance or on time, whichever comes first. With capacity 1000, 400
        // iterations and threshold 0.5 that is a total above 500 or a step above 200. The time
        // condition lets a sparse run get there too.
        if (!thresholdReached && (double(in->totalAbundance) > double(in->capacity) * in->threshold ||
                                  double(s) > double(in->nIterations) * in->threshold)) {
            for (int j = 0; j < N; j++) {
                int richness = 0;
                for (int o = 0; o < O; o++) richness += in->abundance[j][o] > 0;
                in->richnessThreshold[j] = richness;
            }
            in->thresholdStep = s;
            thresholdReached = true;
        }

        // Seeds are formed once a year and serve all steps of that year, while abundances go on
        // changing.
        const bool seedRain = firstStep || newYear;
        if (seedRain) {
            if (in->saveSteps)
                std::fprintf(OpenStepFile(in, "SeedRain.txt"), "Iteration:\t%d\tAbundance:\t%d:\n", in->currentDataSet,
                             in->totalAbundance);
            SeedRain(in, w);
            if (in->saveSteps) {
                std::fprintf(in->stepFile, "Matrix of seed rain for %d communities and %d OTUs:\n", N, O);
                PrintMatrixTab(in->stepFile, N, O, w.seeds);
            }
        }

        // On a step with new seeds the file is still open from the block above; otherwise it is
        // opened here, because Establishment writes its lines to it.
        if (in->saveSteps && !seedRain) OpenStepFile(in, "SeedRain.txt");
        Establishment(in, w, s, thresholdReached);
        if (in->saveSteps) CloseStepFile(in);

        if (in->saveSteps) {
            WriteCommunityBlock(
                in,
                "\nCommunity data matrix at step %d, BEFORE mortality, for %d community sites in rows and %d OTUs in columns:\n",
                s);
            FormMeanAges(in, w, s);
            WriteAgeBlock(
                in,
                "\nAverage age data matrix at step %d, BEFORE mortality, for %d community sites in rows and %d OTUs in columns:\n",
                s);
            // Stays open for the lines that Mortality writes and is closed after it.
            std::fprintf(OpenStepFile(in, "DensityDependence_AgeRelatedProb.txt"), "Iteration:\t%d\tAbundance:\t%d:\n",
                         in->currentDataSet, in->totalAbundance);
        }

        // Densities are taken after establishment and before any death. perSite is a whole number:
        // capacity 100 over 3 sites gives 33, and 11 individuals then have density 0.333.
        for (int j = 0; j < N; j++) w.relDensity[j] = double(in->siteAbundance[j]) / perSite;
        const bool death = Mortality(in, w, s, thresholdReached);
        if (in->saveSteps) {
            CloseStepFile(in);
            if (death)
                WriteCommunityBlock(in,
                                    "\nCommunity data matrix at step %d, AFTER mortality, for %d community sites in rows "
                                    "and %d OTUs in columns:\n",
                                    s);
        }

        // Needed even when no files are saved, because the age weighting below reads these means.
        FormMeanAges(in, w, s);
        if (in->saveSteps) {
            WriteAgeBlock(in,
                          "\nAverage age data matrix at step %d, AFTER mortality, for %d community sites in rows and %d "
                          "OTUs in columns:\n",
                          s);
            WriteStepLines(in, w, s);
        }

        double** source = in->abundance;
        if (in->ageWeightingOpt) {
            // Abundance times mean age is the summed age of the cell. Individuals born in this
            // step have age 0 and add no weight.
            for (int j = 0; j < N; j++)
                for (int o = 0; o < O; o++) w.weighted[j][o] = in->abundance[j][o] * in->meanAge[j][o];
            source = w.weighted;
            if (in->saveSteps && death) {
                FILE* f = OpenStepFile(in, "CommunityDataWeightedByAge.txt");
                std::fprintf(f,
                             "\nAge-weighted abundances (community data matrix) at step %d, AFTER mortality, for %d "
                             "community sites in rows and %d OTUs in columns:\n",
                             s, N, O);
                PrintMatrixTab(f, N, O, w.weighted, in->precision);
                CloseStepFile(in);
            }
        }
        // Each trait mean is weighted by relative composition: shares 0.25 and 0.75 with trait
        // values 2 and -2 give -1. The product has sites in rows and is transposed, as the CWM
        // arrays have traits in rows.
        UnitSumRowsAdjMV(N, O, in->relComposition, source);
        MatrixProdMV(N, O, O, t, in->relComposition, in->traitData, w.composition);
        TransposeMatrix(N, t, static_cast<const double* const*>(w.composition), in->cwmActual);
        if (in->saveSteps) {
            FILE* f = OpenStepFile(in, "CWM.txt");
            for (int j = 0; j < N; j++) {
                std::fprintf(f, "%d\t%d\t", s, j + 1);
                for (int k = 0; k < t; k++) std::fprintf(f, "%g\t", in->cwmActual[k][j]);
                std::fprintf(f, "\n");
            }
            CloseStepFile(in);
        }

        if (in->feedbackOpt) Feedback(in, w);

        s++;
        firstStep = false;
        // s has already moved on, so newYear describes the coming step: with 10 iterations a year
        // it is set when s becomes 10.
        const int year = s / in->nIterationsPerYear;
        newYear = year > lastYear;
        if (newYear) lastYear = year;

        if (s > in->nIterations) break;
        // The total is compared in real numbers; an empty metacommunity is never stable.
        if (thresholdReached && in->totalAbundance > 0 &&
            std::fabs(double(startTotal) - double(in->totalAbundance)) / double(in->totalAbundance) < 0.0001) {
            // An unstable step does not reset the count, so stable steps need not follow one
            // another. At a total of 20000 a change of 1 counts as stable (0.00005), at 5000 it
            // does not (0.0002).
            stableSteps++;
            if (stableSteps > stabilityLimit) break;
        }
    }
    // s was advanced after the last step, so the value stored is one more than the number of steps
    // carried out.
    in->nSteps = s;
    return true;
}
