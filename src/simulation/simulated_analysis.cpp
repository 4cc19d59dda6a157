// The data-set loop of the simulation experiment: for every simulated data set, fresh
// traits, sites, environment and model parameters, one run of the assembly model, the
// analysed data set (full, a random sample of sites or pooled grid blocks, without empty
// communities and, when asked, without absent OTUs), its Beals smoothing, and one
// permutation test per analysis with its reports and rejection counts.
#include "simulation/assembly_model.h"
#include "simulation/generators.h"
#include "simulation/logistic.h"
#include "simulation/rejections.h"
#include "simulation/simulated_data_set.h"
#include "simulation/simulation_dialogue.h"
#include "simulation/simulation_output.h"
#include "simulation/simulation_reports.h"
#include "simulation/simulation_settings.h"
#include "simulation/step_files.h"

#include "analysis/engine.h"
#include "analysis/functional_data.h"
#include "analysis/trait_helpers.h"
#include "measures/beals.h"
#include "measures/distances.h"
#include "measures/gower.h"
#include "numeric/arrays.h"
#include "numeric/class_coding.h"
#include "numeric/console.h"
#include "numeric/fuzzy_belonging.h"
#include "numeric/matrix_algebra.h"
#include "numeric/ordination.h"
#include "numeric/printers.h"
#include "numeric/progress.h"
#include "numeric/random_lists.h"
#include "numeric/standardization.h"
#include "numeric/statistics.h"
#include "session/answers.h"
#include "session/globals.h"

#include <gsl/gsl_randist.h>
#include <gsl/gsl_rng.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// A drawn logistic centre of exactly 0 has no admissible slope; it moves to 0.01.
double UsableCentre(double centre) { return centre == 0 ? 0.01 : centre; }

// Centres of n logistic sets, then their slopes.
void DrawLogisticSets(int n, const SimRange& centre, const SimRange& slope, double** para)
{
    // Two passes, so the stream gives n centres and then n slopes; one merged loop would change
    // the results for a given seed. The slope pass reads the stored centre, already moved off 0,
    // because the slope bound divides by it.
    for (int i = 0; i < n; ++i) para[i][0] = UsableCentre(RndLogisticCentre(centre.min, centre.max));
    for (int i = 0; i < n; ++i)
        para[i][1] = RndLogisticSlopeAdjusted(slope.min, slope.max, para[i][0]);
}

// ---- Steps 1 and 2: traits and random parameters ----

void FormTraits(SimulatedDataSet& x)
{
    // Fills x.B with the traits by OTU, x.scaled with their range-scaled form, and the mean, sd
    // and limits of each trait. scaled is needed whatever the source, since DrawParameters can
    // take dispersal centres from it.
    const SimulationSettings& s = x.s;
    const int O = x.O, t = x.t;
    if (s.traitSource == 'c') {
        // Product traits take the last columns: with t = 5 and two products, columns 0 to 2 are
        // drawn and 3 and 4 are products. They are formed from range-scaled columns and then
        // standardised with the rest, so scaling, products and standardisation have to keep this
        // order.
        const int nBase = t - s.nProductTraits;
        CorrToData_New(O, nBase, s.traitCorrelation, x.base, s.traitDistribution);
        RangeColsAdjMV(O, nBase, x.base, x.scaled);
        for (int i = 0; i < s.nProductTraits; ++i)
            for (int o = 0; o < O; ++o)
                x.scaled[o][nBase + i] = x.scaled[o][s.productPairs[i][0]] * x.scaled[o][s.productPairs[i][1]];
        ZStandardizationColsMV(O, t, x.scaled, x.B);
        TransposeMatrix(O, t, x.B, x.Bt);
        for (int k = 0; k < t; ++k) {
            MeanStDev(O, x.Bt[k], &x.mean[k], &x.sd[k]);
            x.tmin[k] = *std::min_element(x.Bt[k], x.Bt[k] + O);
            x.tmax[k] = *std::max_element(x.Bt[k], x.Bt[k] + O);
        }
        CorrelationMV(t, O, x.Bt, x.traitCorr);
    } else {
        for (int o = 0; o < O; ++o) std::copy(s.traitData[o], s.traitData[o] + t, x.B[o]);
        RangeColsAdjMV(O, t, x.B, x.scaled);
        // Entered traits keep their own scale, and their statistics come from the settings, so
        // these must belong to the same traitData. traitCorr is not filled on this path.
        std::copy(s.traitMean, s.traitMean + t, x.mean);
        std::copy(s.traitSD, s.traitSD + t, x.sd);
        std::copy(s.traitMin, s.traitMin + t, x.tmin);
        std::copy(s.traitMax, s.traitMax + t, x.tmax);
    }
}

void FormEnvironment(SimulatedDataSet& x)
{
    // x.E holds one predictor per row and one site per column, while generated is sites by
    // factors. Entered data are copied into E afresh for each data set, because E itself is handed
    // to the model.
    const SimulationSettings& s = x.s;
    const int N = x.N, F = x.F, P = x.P;
    if (s.envSource != 'c') {
        for (int v = 0; v < P; ++v) std::copy(s.initialEnv[v], s.initialEnv[v] + N, x.E[v]);
        return;
    }
    if (s.spatialMode == 'p') {
        CorrToData_SpatialAutocorrRows(N, F, s.factorCorrelation, x.coords, s.grain, x.generated,
                                       s.envDistribution);
    } else if (s.spatialMode == 'i') {
        // Each factor is laid out in square blocks that share one draw, cut off at the grid's
        // edge: with g = 5 and k = 2 blocks start at 0, 2 and 4, and the last is one cell wide.
        // blockSize must be at least 1, or the loops do not advance. The factors are drawn
        // independently here; factorCorrelation is not used.
        const int g = s.gridSide;
        for (int f = 0; f < F; ++f) {
            const int k = s.blockSize[f];
            for (int r0 = 0; r0 < g; r0 += k)
                for (int c0 = 0; c0 < g; c0 += k) {
                    const double value = s.envDistribution == 1 ? gsl_rng_uniform(r) - 0.5
                                                                : gsl_ran_gaussian(r, 1);
                    for (int rr = r0; rr < std::min(r0 + k, g); ++rr)
                        for (int cc = c0; cc < std::min(c0 + k, g); ++cc) x.generated[rr * g + cc][f] = value;
                }
        }
    } else {
        CorrToData_New(N, F, s.factorCorrelation, x.generated, s.envDistribution);
    }
    // Zeroing after the draws leaves the random stream the same whichever factors are zeroed. It
    // comes before the interaction rows are formed, so that they see the zeros.
    for (int f = 0; f < F; ++f)
        if (s.zeroedFactors && s.zeroedFactors[f])
            for (int i = 0; i < N; ++i) x.generated[i][f] = 0;
    for (int f = 0; f < F; ++f)
        for (int i = 0; i < N; ++i) x.E[f][i] = x.generated[i][f];
    if (s.interactionsOpt) FormInteractionRows(F, N, x.E, s.squaredInteractionsOpt);
    ZStandardizationRowsMV(P, N, x.E, x.E);
    for (int v = 0; v < P; ++v) std::copy(x.E[v], x.E[v] + N, x.initialEnv[v]);
}

void DrawParameters(SimulatedDataSet& x)
{
    // The order of these sections fixes which random numbers each parameter gets. FormTraits must
    // have run, as trait-based dispersal reads x.scaled, and the coordinates must precede
    // FormEnvironment, whose spatial generator reads them.
    const SimulationSettings& s = x.s;
    const int N = x.N, O = x.O, t = x.t;
    if (s.dispersalOpt && s.dispersalSource == 'r') {
        DrawLogisticSets(O, s.dispersalCentre, s.dispersalSlope, x.dispersal);
    } else if (s.dispersalOpt && s.dispersalSource == 't') {
        for (int o = 0; o < O; ++o) {
            // dispersalTrait counts from 1. The OTU's scaled trait serves as its centre, moved
            // inward at exactly 0 or 1 because RndLogisticSlopeAdjusted divides by the centre and
            // by the centre minus 1.
            double c = x.scaled[o][s.dispersalTrait - 1];
            x.dispersal[o][0] = c == 0 ? 0.01 : (c == 1 ? 0.99 : c);
        }
        for (int o = 0; o < O; ++o)
            x.dispersal[o][1] = RndLogisticSlopeAdjusted(s.dispersalSlope.min, s.dispersalSlope.max,
                                                         x.dispersal[o][0]);
    } else if (s.dispersalPara) {
        for (int o = 0; o < O; ++o) std::copy(s.dispersalPara[o], s.dispersalPara[o] + 2, x.dispersal[o]);
    }
    if (s.siteSource == 'r') {
        for (int i = 0; i < N; ++i) x.coords[i][0] = 100 * gsl_rng_uniform(r);
        for (int i = 0; i < N; ++i) x.coords[i][1] = 100 * gsl_rng_uniform(r);
    } else if (s.siteSource == 'g') {
        const int g = s.gridSide;
        // Coordinates count from 1 and the site index from 0: with g = 4, a = 2 and b = 3 fill
        // site 6. FormEnvironment uses the same row-major order (rr * g + cc), so the two must
        // change together or block values would land on the wrong sites.
        for (int a = 1; a <= g; ++a)
            for (int b = 1; b <= g; ++b) {
                x.coords[(a - 1) * g + b - 1][0] = a;
                x.coords[(a - 1) * g + b - 1][1] = b;
            }
    } else {
        for (int i = 0; i < N; ++i) std::copy(s.coordinates[i], s.coordinates[i] + 2, x.coords[i]);
    }
    FormEnvironment(x);
    if (s.inertiaSource == 'r')
        DrawLogisticSets(N, s.inertiaCentre, s.inertiaSlope, x.inertia);
    else
        for (int i = 0; i < N; ++i) std::copy(s.inertiaPara[i], s.inertiaPara[i] + 2, x.inertia[i]);
    if (s.survivalSource == 'r') {
        // Unlike in DrawLogisticSets, centre and slope alternate here, trait by trait within each
        // OTU. The array is indexed by trait, then OTU, then 0 for the centre and 1 for the slope.
        for (int o = 0; o < O; ++o)
            for (int k = 0; k < t; ++k) {
                x.survival[k][o][0] = UsableCentre(RndLogisticCentre(s.survivalCentre.min, s.survivalCentre.max));
                x.survival[k][o][1] = RndLogisticSlopeAdjusted(s.survivalSlope.min, s.survivalSlope.max,
                                                               x.survival[k][o][0]);
            }
    } else {
        for (int k = 0; k < t; ++k)
            for (int o = 0; o < O; ++o) std::copy(s.survivalPara[k][o], s.survivalPara[k][o] + 2, x.survival[k][o]);
    }
    if (s.densitySource == 'r')
        DrawLogisticSets(O, s.densityCentre, s.densitySlope, x.density);
    else
        for (int o = 0; o < O; ++o) std::copy(s.densityPara[o], s.densityPara[o] + 2, x.density[o]);
    if (s.fecunditySource == 'r')
        for (int o = 0; o < O; ++o)
            x.fecundity[o] = s.fecundityRange.min + gsl_rng_uniform(r) * (s.fecundityRange.max - s.fecundityRange.min);
    else if (s.fecundity)
        std::copy(s.fecundity, s.fecundity + O, x.fecundity.begin());
    if (s.lifespanSource == 'r') {
        // gsl_rng_uniform_int returns 0 to spread - 1, so limits of 3 and 8 give lifespans of 3 to
        // 7. Equal limits skip the call, because GSL rejects a range of 0, and give the minimum.
        const int spread = s.lifespanMax - s.lifespanMin;
        for (int o = 0; o < O; ++o)
            x.lifespan[o] = s.lifespanMin + (spread > 0 ? static_cast<int>(gsl_rng_uniform_int(r, spread)) : 0);
    } else {
        std::copy(s.lifespan, s.lifespan + O, x.lifespan.begin());
    }
    if (s.ageSource == 'r')
        DrawLogisticSets(O, s.ageCentre, s.ageSlope, x.age);
    else
        for (int o = 0; o < O; ++o) std::copy(s.agePara[o], s.agePara[o] + 2, x.age[o]);
}

// ---- Step 3: the model ----

int RunModel(SimulatedDataSet& x, int dataSet)
{
    // The model gets pointers into x and writes its results there, so only the values that in
    // holds itself, thresholdStep and nSteps, are read back. Returns the number of steps, from
    // which the caller derives the last one.
    const SimulationSettings& s = x.s;
    // x is reused from one data set to the next, so abundances are cleared first; the matrix has N
    // + 1 rows, hence the inclusive bound.
    for (int i = 0; i <= x.N; ++i) std::fill(x.abundance[i], x.abundance[i] + x.O, 0.0);
    std::fill(x.siteAbundance.begin(), x.siteAbundance.end(), 0);
    MetacommunitySimulation_Input in;
    in.nDataSets = s.nDataSets;
    in.currentDataSet = dataSet;
    in.siteAbundance = x.siteAbundance.data();
    in.nSites = x.N;
    in.nTraits = x.t;
    in.nOTUs = x.O;
    in.nEnvFactors = x.F;
    in.nPredictors = x.P;
    in.capacity = s.capacity;
    in.nIterations = s.nIterations;
    in.nIterationsPerYear = s.iterationsPerYear;
    in.dispersalOpt = s.dispersalOpt;
    in.priorityOpt = s.priorityOpt;
    in.lifespan = x.lifespan.data();
    in.threshold = s.threshold;
    in.responsePara = s.responsePara;
    in.effectPara = s.effectPara;
    in.coordinates = x.coords;
    in.relComposition = x.relComposition;
    in.abundance = x.abundance;
    in.meanAge = x.meanAge;
    in.envData = x.E;
    in.traitData = x.B;
    in.cwmExpected = x.cwmExpected;
    in.cwmActual = x.cwmActual;
    in.traitMin = x.tmin;
    in.traitMax = x.tmax;
    in.survivalPara = x.survival;
    in.dispersalPara = x.dispersal;
    in.densityPara = x.density;
    in.agePara = x.age;
    in.inertiaPara = x.inertia;
    in.factorHasEffect = s.factorHasEffect;
    in.feedbackOpt = s.feedbackOpt;
    in.richnessThreshold = x.richnessThreshold.data();
    in.richnessFinal = x.richness.data();
    in.extinctions = x.extinctions.data();
    in.colonizations = x.colonizations.data();
    in.saveSteps = s.saveSteps;
    in.interactionsOpt = s.interactionsOpt;
    in.squaredInteractionsOpt = s.squaredInteractionsOpt;
    in.ageWeightingOpt = s.ageWeightingOpt;
    in.precision = sDigits;
    MetacommunitySimulation(&in);
    x.thresholdStep = in.thresholdStep;
    if (s.saveSteps) {
        std::fprintf(out, "\n\nEcosystem data at every step saved on file %s\n", "EnvData.txt");
        std::fprintf(out, "Dispersal probabilities at every step saved on file %s\n", "DispersalProb.txt");
        std::fprintf(out, "Expected CWM at every step saved on file %s\n", "CWM_Expected.txt");
        std::fprintf(out, "Distances between OTU trait and expected community mean traits at each site, at every step "
                    "saved on file %s\n", "Distances.txt");
        std::fprintf(out, "Probabilities of survival of each OTU based on the environmental conditions at each site, at "
                    "every step saved on file %s\n", "Prob.txt");
        std::fprintf(out, "Density dependence and age-related survival probabilities for each community at every "
                    "extinction step saved on file %s\n", "DensityDependence_AgeRelatedProb.txt");
        std::fprintf(out, "Community data at every step saved on file %s\n", "CommunityData.txt");
        if (s.ageWeightingOpt)
            std::fprintf(out, "Age-weighted OTU abundances (community data) at every step saved on file %s\n",
                        "CommunityDataWeightedByAge.txt");
        std::fprintf(out, "Average ages at every step saved on file %s\n", "AverageAge.txt");
        std::fprintf(out, "Actual community weighted means (CWM) at every step saved on file %s\n", "CWM.txt");
    }
    // Step 4: how far the expected CWM leaves the trait range, and the final richness.
    for (int k = 0; k < x.t; ++k)
        for (int j = 0; j < x.N; ++j) {
            // The distance keeps its sign: with trait limits -2 and 2 an expected mean of 2.5
            // gives 0.5, one of -3 gives -1, and one inside gives 0.
            const double c = x.cwmExpected[k][j];
            x.extrapolation[k][j] = c > x.tmax[k] ? c - x.tmax[k] : (c < x.tmin[k] ? c - x.tmin[k] : 0);
        }
    // richness was also handed to the model as richnessFinal; this count replaces what is there,
    // so that it agrees with the abundance matrix.
    for (int j = 0; j < x.N; ++j) {
        x.richness[j] = 0;
        for (int o = 0; o < x.O; ++o) x.richness[j] += x.abundance[j][o] > 0;
    }
    // Step 6: the environment by site.
    TransposeMatrix(x.P, x.N, x.E, x.siteEnv);
    return in.nSteps;
}

// Counts the OTUs with a value above 0 in at least one analysed community. nOTUs cannot stand in
// for it, because absent OTUs stay in the matrix unless their removal was asked for.
int PresentOTUs(const SimulatedDataSet& x)
{
    int n = 0;
    for (int o = 0; o < x.nOTUs; ++o) {
        bool found = false;
        for (int i = 0; i < x.nCommunities && !found; ++i) found = x.waTrim[i][o] > 0;
        n += found;
    }
    return n;
}

// ---- Steps 14 to 19: one analysis ----

void FormCommunityResemblances(SimulatedDataSet& x)
{
    // Turns the compositions relA and Y into dissimilarities and then into ordination axes, kept
    // in x. Nothing here depends on the selected traits or predictors, so one call serves every
    // combination; Y must have been filled before.
    const int n = x.nCommunities, O = x.nOTUs;
    // Codes outside 6 to 10 fall back to 6: a rese_opt of 3 gives 6, while 8 stays 8.
    const int code = rese_opt >= 6 && rese_opt <= 10 ? rese_opt : 6;
    MatrixOwner work;
    double** Vw = work.Make(n, n);
    bool ok = true;
    NominalReseNonHier(n, O, x.relA, x.DW, code);
    OrdinationLib_D(n, O, x.relA, x.DW, Vw, x.pcoaW, &x.nAxesW, x.lambdaW.data(), &ok, 1, 3, 1);
    NominalReseNonHier(n, O, x.Y, x.DY, code);
    OrdinationLib_D(n, O, x.Y, x.DY, Vw, x.pcoaY, &x.nAxesYAll, x.lambdaY.data(), &ok, 1, 3, 1);
    // Limits the axes passed to the test, while nAxesYAll keeps the full number: 12 axes with a
    // limit of 5 leave 5. pcoaY is axis by community, so the copy also transposes it.
    x.nAxesY = std::min(x.nAxesYAll, nPCOA_Y_for_Z);
    for (int c = 0; c < n; ++c)
        for (int a = 0; a < x.nAxesY; ++a) x.scoresY[c][a] = x.pcoaY[a][c];
}

// results is a copy, but regression and anova hold pointers to arrays of the SimulatedDataSet,
// which the next RunTest in the same mode overwrites. An outcome must therefore be counted and
// written before another test runs.
struct AnalysisOutcome {
    SimulatedResults results;
    RegressionResults regression;
    AnovaResults anova;
};

// Tests one combination: the trait flags become weights for the similarity of OTUs, the flagged
// predictors are packed into Esel, and the permutation test reads both along with the resemblances
// that FormCommunityResemblances left in x. nSelected must equal the number of nonzero predictor
// flags, since it sets how many columns of Esel are used.
AnalysisOutcome RunTest(SimulatedDataSet& x, const int* traits, const int* predictors, int nSelected,
                        FILE* rndFile)
{
    const int n = x.nCommunities, O = x.nOTUs, t = x.t;
    // weight is shared by the whole program, so it is set anew for each combination; otherwise the
    // similarities would follow the previous trait subset.
    for (int j = 0; j < t; ++j) weight[j] = traits[j];
    // Sb is formed either way because it goes into the test record; the branches differ in U,
    // which comes from Sb when fuzzy is 3 and is formed without it otherwise.
    if (fuzzy == 3) {
        GowerMV(O, t, chtype, x.Ban, x.Sb, nullptr, weight);
        FuzzyBelonging(O, O, x.Sb, nullptr, x.U, false);
    } else {
        GowerMV(O, t, chtype, x.Ban, x.Sb, nullptr, weight);
        CrispBelonging(O, O, nullptr, x.U);
    }
    // v runs over all predictors, s over the selected ones: with flags {1, 0, 1} predictor 2 goes
    // to column 1. EA is predictor by community, Esel community by predictor.
    for (int v = 0, s = 0; v < x.P; ++v) {
        if (!predictors[v]) continue;
        if (opt_ro == 5) {
            std::vector<double> codes(n);
            ClassesMV(n, x.EA[v], codes.data(), 5);
            for (int i = 0; i < n; ++i) x.Esel[i][s] = codes[i];
        } else {
            for (int i = 0; i < n; ++i) x.Esel[i][s] = x.EA[v][i];
        }
        ++s;
    }
    // Class codes are labels, so the analysis of variance takes them without adjustment or
    // distances. For the other measures the adjustment overwrites Esel, and DE has to be computed
    // from the adjusted values.
    if (opt_ro != 5) {
        CorrAdj(n, nSelected, x.Esel, x.Esel);
        EucliDist(n, nSelected, x.Esel, x.DE);
    }
    // These vectors own memory that rec points to, so they have to live until the test has
    // returned.
    std::vector<int> otuWeights = InAnalysedOrder(x, weight_OTUs);
    std::vector<int> nesting = InAnalysedOrder(x, nestingMembershipOTUs);
    std::vector<int> selectedCommunities = SelectionOfAnalysedRows(x, relSelect);
    PermTest_FunctionalPhyl_Correl_Input rec;
    rec.niter = niter;
    rec.nch = t;
    rec.selectedTraits = const_cast<int*>(traits);
    rec.nOTU = rec.nTypes = O;
    rec.nAxesY = x.nAxesY;
    rec.nTaxa = nTaxa;
    rec.nEnv = nSelected;
    rec.ncsm = n;
    rec.relSelect = selectedCommunities.data();
    rec.B = x.Ban;
    rec.Sb = x.Sb;
    rec.E = x.Esel;
    rec.DE = x.DE;
    rec.U = x.U;
    rec.DY = x.DY;
    rec.Y = x.Y;
    rec.scoresY = x.scoresY;
    rec.M = x.M;
    rec.W_TDAP = rec.W_TCAP = x.relA;
    rec.T = x.T;
    rec.X = x.X;
    rec.R = x.R;
    rec.G = x.G;
    rec.V = x.V;
    rec.Z = x.Z;
    rec.opt_ro = opt_ro;
    rec.opt_MatrixCorr = opt_MatrixCorr;
    rec.squareDistMatrixOpt = squareDistMatrixOpt;
    rec.overfitFactorPCARegr = overfitFactorPCARegr;
    rec.printIntermPermResults = printIntermPermResults;
    rec.sqrtDissimOpt_RaoTraits = sqrtDissimOpt_RaoTraits;
    rec.sqrtDissimOpt_RaoPhyl = sqrtDissimOpt_RaoPhyl;
    rec.optRestrictPermutNullModel = optRestrictPermutNullModel;
    rec.nestingMembershipOTUs = nesting.data();
    rec.optTaxaSiteShuffle = optTaxaSiteShuffle;
    rec.twoTailedTest = twoTailedTest;
    rec.oneMatrixPermPartialCorr = oneMatrixPermPartialCorr;
    rec.nonParametricSES_opt = nonParametricSES_opt;
    rec.weight_OTUs = otuWeights.data();
    rec.restrictRaoWithinOpt = restrictRaoWithinOpt;
    rec.doBootstrapOpt = doBootstrapOpt;
    rec.useFDFuzzyWeightedOpt = useFDFuzzyWeightedOpt;
    rec.withinPlotPermDiversityOpt = withinPlotPermDiversityOpt;
    rec.functionalDiversityRaoOpt = functionalDiversityRaoOpt;
    rec.rndFile = rndFile;
    if (opt_ro == 4) {
        rec.regR2 = x.regR2;
        rec.regIntercept = x.regIntercept;
        rec.regPValueR2 = x.regPR2;
        rec.regSesR2 = x.regSesR2;
        rec.regExpectedR2 = x.regExpR2;
        rec.regCoef = x.regCoef;
        rec.regPValueCoef = x.regPCoef;
        rec.regSesCoef = x.regSesCoef;
        rec.regExpectedCoef = x.regExpCoef;
    } else if (opt_ro == 5) {
        rec.anovaF = x.anovaF;
        rec.anovaPValue = x.anovaP;
        rec.anovaSes = x.anovaSes;
        rec.anovaExpected = x.anovaExp;
    }
    PermTest_FunctionalPhyl_Correl(&rec);
    AnalysisOutcome out;
    out.results = ResultsFromRecord(rec);
    out.regression = {x.regR2, x.regPR2, x.regSesR2, x.regExpR2, x.regIntercept,
                      x.regCoef, x.regPCoef, x.regSesCoef, x.regExpCoef};
    out.anova = {{x.anovaF.T, x.anovaP.T, x.anovaSes.T, x.anovaExp.T},
                 {x.anovaF.X, x.anovaP.X, x.anovaSes.X, x.anovaExp.X},
                 {x.anovaF.R, x.anovaP.R, x.anovaSes.R, x.anovaExp.R},
                 x.anovaF.traits, x.anovaP.traits, x.anovaSes.traits, x.anovaExp.traits};
    return out;
}

const char noteBealsReplaced[] =
    "\n\nNOTE THAT in all analyses below involving Beals transformed composition matrix Y, it has "
    "been replaced by the original composition matrix (W) (e.g., matrix Y used for the correlation "
    "r(XY) was actually matrix W).\n";

// Writes one tested combination in one of three layouts: regression, analysis of variance or
// correlations. It reads Esel and V as the last RunTest left them in x, so it has to follow that
// call directly, with the same selections.
void WriteResultsBlock(FILE* f, const SimulatedDataSet& x, int dataSet, const int* traits,
                       const int* predictors, const AnalysisOutcome& out)
{
    const SimulationSettings& s = x.s;
    std::fprintf(f, "\n\nRESULTS WITH SIMULATED DATA %d", dataSet);
    if (s.samplingMode == 's') {
        std::fprintf(f, "\nThe analyses shown below were performed using a random sample with %d "
                     "communities of the simulated metacommunity.", x.nCommunities);
    } else {
        std::fprintf(f, "\nThe analyses shown below were performed using the full simulated "
                     "metacommunity with %d communities.", x.nCommunities);
        if (x.removed > 0)
            std::fprintf(f, "\nA total of %d empty communities were removed from the data.\n", x.removed);
    }
    if (s.bealsAnswer == 'w') std::fputs(noteBealsReplaced, f);
    WriteSelectionLines(f, AnalysisSelection{x.t, traits, x.F, x.P, predictors});
    WriteDiversityOfX(f, x);
    const std::vector<int> nesting = InAnalysedOrder(x, nestingMembershipOTUs);
    const std::vector<int> otuWeights = InAnalysedOrder(x, weight_OTUs);
    WriteTestDescription(f, x.nOTUs, nesting.data());
    const AnalysisSelection sel{x.t, traits, x.F, x.P, predictors};
    if (opt_ro == 4) {
        WriteRegressionResults(f, sel, out.regression);
    } else if (opt_ro == 5) {
        // Flags of 1 for all N sites take the place of a community selection when relSelect is
        // null.
        std::vector<int> communities(x.N, 1);
        WriteAnovaResults(f, sel, x.N, relSelect ? relSelect : communities.data(), x.nCommunities,
                          x.Esel, out.anova);
    } else {
        std::fputs(useFDFuzzyWeightedOpt
                       ? "\nThe correlations below involving R used functional diversity computed with "
                         "FUZZY-WEIGHTED composition X.\n"
                       : "\nThe correlations below involving R used functional diversity computed with "
                         "composition matrix W.\n", f);
        std::fputs(functionalDiversityRaoOpt
                       ? "Functional diversity measured by RAO entropy.\n"
                       : "Functional diversity measured by Euclidean Diversity Coefficient (EDC, "
                         "Champely&Chessel 2002).\n", f);
        if (doBootstrapOpt)
            std::fprintf(f, "\nStatistics and corresponding probabilities, standardized effect size "
                         "(SES), expected (E) statistic and 95%c confidence interval of the observed "
                         "value obtained in %d bootstrap samples, and asymmetry-based P-value.\n", '%', niter);
        else
            std::fprintf(f, "\nStatistics and corresponding probabilities, standardized effect size "
                         "(SES), expected (E) statistic and 95'%c' confidence limits under H0, and "
                         "asymmetric-based P-value:\n", '%');
        WriteEnvironmentStatistics(f, out.results);
        WriteFunctionalDiversity(f, x, otuWeights.data());
        WriteBealsStatistics(f, out.results);
        int nSel = 0;
        for (int v = 0; v < x.P; ++v) nSel += predictors[v] != 0;
        std::fprintf(f, "\n\nSquared residuals (V) in the regression of T on %d environmental factors "
                     "E, for %d traits by %d communities):\n", nSel, x.t, x.nCommunities);
        PrintMatrixTab_T(f, x.nCommunities, x.t, x.V, sDigits);
        std::fputs("\n", f);
    }
}

// True when at least one flag is nonzero; an empty list gives false.
bool HoldsOne(int n, const int* flags)
{
    for (int i = 0; i < n; ++i)
        if (flags[i]) return true;
    return false;
}

} // namespace

// Runs the whole experiment on one SimulatedDataSet that is refilled for every data set. Each pass
// forms traits and parameters, runs the model, reduces the result to the analysed set, forms Y and
// tests the combinations of trait and predictor rows. The analysis questions come up in the first
// data set and their answers hold for the later ones, unless the user asks for a repeat. Power
// mode collects rejections in counters and reports them after the loop.
void RunSimulationExperiment(SimulationSettings* settings)
{
    const SimulationSettings& s = *settings;
    if (s.saveSteps) CreateStepFiles(s);
    CreateSimulationResultFiles(s);
    const double start = difftime_Clock_Init();
    SetSimulationSessionState(s);
    SimulatedDataSet x(s);
    SimulationAnalysisChoice choice;
    RejectionCounters counters;
    bool settingsAsked = false;
    int lastCommunities = 0;
    for (int d = 1; d <= s.nDataSets; ++d) {
        FormTraits(x);
        if (s.saveSteps && s.traitSource == 'c') AppendTraitZScores(x.O, x.t, x.B, x.mean, x.sd);
        DrawParameters(x);
        const int nSteps = RunModel(x, d);
        x.lastStep = nSteps - 1;
        if (s.printPerDataSet) {
            FILE* f = OpenSimulationFile("FinalSimulatedData.txt", "a");
            WriteSimulatedDataReport(f, x, d);
            std::fclose(f);
        }
        // The three reductions build on one another: sites are sampled, empty communities are
        // dropped, and only then are OTUs trimmed, since which OTUs are absent depends on the
        // communities kept. Each report is written before the next step changes the set.
        SampleSites(x);
        if (s.printPerDataSet && s.samplingMode == 's') {
            FILE* f = OpenSimulationFile("FinalSimulatedData.txt", "a");
            WriteSampleReport(f, x, x.nCommunities);
            std::fclose(f);
        }
        RemoveEmptyCommunities(x);
        if (s.printPerDataSet) {
            FILE* f = OpenSimulationFile("FinalSimulatedData.txt", "a");
            WriteRemovalReport(f, x);
            std::fclose(f);
        }
        TrimOTUs(x);
        lastCommunities = x.nCommunities;
        if (s.printPerDataSet) {
            MatrixOwner work;
            // At least one row is requested, because no community may be left.
            double** envByCommunity = work.Make(std::max(x.nCommunities, 1), x.P);
            for (int i = 0; i < x.nCommunities; ++i) std::copy(x.envA[i], x.envA[i] + x.P, envByCommunity[i]);
            AppendSimulatedMatrices({d, nSteps - 1, x.nCommunities, x.nOTUs, x.t, x.F, x.Ban,
                                     x.waTrim, s.ageWeightingOpt ? x.relA : nullptr, envByCommunity});
        }
        // Y must be ready before FormCommunityResemblances reads it. With 'w' it is a plain copy
        // of the composition; otherwise it is smoothed, which is skipped when no community is
        // left.
        if (s.bealsAnswer == 'w') {
            for (int i = 0; i < x.nCommunities; ++i) std::copy(x.relA[i], x.relA[i] + x.nOTUs, x.Y[i]);
        } else if (x.nCommunities > 0) {
            BealsSmoothing(x.nCommunities, x.nOTUs, x.relA, x.relA, x.Y, false, 0, x.M, BealsIncludeOpt, 0);
        }

        // The loop runs once per data set, and again when the user asks for other analyses of the
        // same data.
        bool repeat = true;
        bool formed = false;
        while (repeat) {
            repeat = false;
            if (!settingsAsked) {
                SimulationAnalysisSettings(s, &choice);
                settingsAsked = true;
                formed = false;
                const int64_t rowsT = choice.combinationMode ? choice.traitSubsetRows : 1;
                const int64_t rowsP = choice.combinationMode ? choice.predictorSubsetRows : 1;
                // Has to follow the questions, since it needs the subset rows they give, and it
                // clears all counts. Power mode offers no repeat, so there the counts run over all
                // data sets.
                counters.Reset(rowsT, rowsP, x.t, x.P, opt_ro);
            }
            // Empty selections rule out the data set only outside the combination mode; within it,
            // empty rows are skipped one by one in the loop below.
            const bool analysable = x.nCommunities >= 3 && PresentOTUs(x) >= 2 &&
                                    (choice.combinationMode ||
                                     (HoldsOne(x.t, choice.traitSelection) &&
                                      HoldsOne(x.P, choice.predictorSelection)));
            if (!analysable) {
                const char* message = "\nSIMULATED DATA %d: fewer than 3 non-empty communities or 2 "
                                      "OTUs, not analysed.\n";
                std::fprintf(out, message, d);
                FILE* f = OpenSimulationFile("FinalSimulatedData.txt", "a");
                std::fprintf(f, message, d);
                std::fclose(f);
                counters.DataSetNotAnalysed();
                break;
            }
            if (!formed) {
                FormCommunityResemblances(x);
                formed = true;
                if (printDetail == 1 || !s.powerMode) {
                    FILE* f = OpenSimulationFile("FinalSimulatedData.txt", "a");
                    WriteAnalysedSetReport(f, x);
                    std::fclose(f);
                }
            }
            const int64_t rowsT = choice.combinationMode ? choice.traitSubsetRows : 1;
            const int64_t rowsP = choice.combinationMode ? choice.predictorSubsetRows : 1;
            for (int64_t pr = 0; pr < rowsP; ++pr)
                for (int64_t tr = 0; tr < rowsT; ++tr) {
                    const int* traits = choice.combinationMode ? choice.traitSubsets[tr] : choice.traitSelection;
                    const int* predictors =
                        choice.combinationMode ? choice.predictorSubsets[pr] : choice.predictorSelection;
                    // An empty subset is not tested; its counters stay at 0 although the data set
                    // still counts as analysed.
                    if (!HoldsOne(x.t, traits) || !HoldsOne(x.P, predictors)) continue;
                    int nSelected = 0;
                    for (int v = 0; v < x.P; ++v) nSelected += predictors[v] != 0;
                    // This handle and the one for the results block append to the same file, so it
                    // is closed before the other is opened; otherwise buffered permutation output
                    // could land after or within the results.
                    FILE* rnd = printIntermPermResults ? OpenSimulationFile("FinalSimulatedData.txt", "a") : nullptr;
                    // Inside this loop out is the outcome of the test; outside it the name is the
                    // report stream again, as in the question further down.
                    const AnalysisOutcome out = RunTest(x, traits, predictors, nSelected, rnd);
                    if (rnd) std::fclose(rnd);
                    // Counted at once, because the next RunTest overwrites the arrays behind
                    // out.regression and out.anova.
                    if (s.powerMode) {
                        counters.CountStatistics(tr, pr, out.results, s.alpha);
                        if (opt_ro == 4)
                            counters.CountRegression(tr, pr, traits, predictors, out.regression, s.alpha);
                        if (opt_ro == 5) counters.CountAnova(tr, pr, nSelected, out.anova, s.alpha);
                    }
                    FILE* f = OpenSimulationFile("FinalSimulatedData.txt", "a");
                    WriteResultsBlock(f, x, d, traits, predictors, out);
                    std::fclose(f);
                    f = OpenSimulationFile("Summary.txt", "a");
                    WriteSummaryLines(f, d, AnalysisSelection{x.t, traits, x.F, x.P, predictors}, opt_ro,
                                      out.results, &out.regression, &out.anova);
                    std::fclose(f);
                }
            // Once per data set and not per combination, since this count divides the rejections
            // of each cell: 40 rejections in 200 data sets give 0.2.
            if (s.powerMode) counters.DataSetAnalysed();
            if (!s.powerMode && choice.combinationMode) {
                // The question is put only when the last trait row and the last predictor row both
                // hold a selection, that is, when the last combination was tested.
                const bool lastRowsUsed = HoldsOne(x.t, choice.traitSubsets[rowsT - 1]) &&
                                          HoldsOne(x.P, choice.predictorSubsets[rowsP - 1]);
                if (lastRowsUsed) {
                    std::fprintf(out, "\nRepeat analyses with the same simulated data? y/n ");
                    if (ReadCharIn("y n") == 'y') {
                        // Makes the next pass ask for settings again and reset the counters, while
                        // x keeps its simulated data.
                        settingsAsked = false;
                        repeat = true;
                    }
                }
            }
        }
    }

    if (s.powerMode) {
        FILE* f = OpenSimulationFile("FinalSimulatedData.txt", "a");
        WriteFinalResultsHeading(f, s, static_cast<int>(counters.NotAnalysed()), niter, difftime_Clock(start));
        const int64_t rowsT = choice.combinationMode ? choice.traitSubsetRows : 1;
        const int64_t rowsP = choice.combinationMode ? choice.predictorSubsetRows : 1;
        // Wraps the single selection as a table of one row, so that the report handles both modes
        // alike. rows points to these arrays or to the tables of choice, so both have to last
        // until the probabilities are written.
        const int* traitRow[] = {choice.traitSelection};
        const int* predictorRow[] = {choice.predictorSelection};
        const SubsetRows rows{rowsT, rowsP, choice.combinationMode ? choice.traitSubsets : traitRow,
                              choice.combinationMode ? choice.predictorSubsets : predictorRow};
        const ProbabilitiesContext ctx{s.nTraits, s.nFactors, s.nPredictors, niter, s.samplingMode == 's',
                                       lastCommunities, s.bealsAnswer == 'w'};
        WriteRejectionProbabilities(f, counters, rows, ctx);
        std::fclose(f);
    }
    // Comes after the final report, which may still read the subset tables of choice.
    ReleaseSimulationAnalysisChoice(&choice);
}
