/*
 * Turns the settings and matrices of a simulation experiment into tab-separated text files.
 * CreateSimulationResultFiles has to run first: it empties the files that AppendSimulatedMatrices
 * later opens for appending, and writes the settings once. AppendSimulatedMatrices then adds one
 * captioned block per data set, while WriteFinalResultsHeading writes to a stream that its caller
 * has opened and still has to close. Files opened here go through OpenSimulationFile, which throws
 * instead of returning null, so the writers do not test their streams. The digits setting, rule
 * line, version text, seed and processor count come from the session globals.
 */
#include "simulation/simulation_output.h"

#include "numeric/printers.h"
#include "numeric/progress.h"
#include "session/globals.h"

#include <omp.h>

namespace {

// The text passed as what is itself the printf format and must hold exactly two floating-point
// conversions, the minimum first. A percent sign meant literally would have to be doubled.
void PutRange(FILE* f, const char* what, const SimRange& r)
{
    std::fprintf(f, what, r.min, r.max);
}

// Each row is one OTU or site and holds the centre in column 0 and the slope in column 1 of a
// logistic function.
void PutPairs(FILE* f, int rows, double** m) { PrintMatrixTab(f, rows, 2, m, sDigits); }

// Each group of settings is reported by its source letter: either the table that was specified or
// the range from which values are drawn. Only the members of the chosen source are read, so a
// table pointer matters only when its letter is set. A new source letter needs its own branch
// here, otherwise it falls into the last one.
void WriteHeading(FILE* f, const SimulationSettings& s)
{
    const int t = s.nTraits, O = s.nOTUs, N = s.nSites, F = s.nFactors, P = s.nPredictors;
    // Product traits are the last p of the t traits, so t - p is the number of base traits. With 5
    // traits of which 2 are products, the correlation matrix is 3 x 3 and the products are
    // reported as traits 4 and 5.
    const int p = s.nProductTraits;
    std::fprintf(f, "%s\n", lineL);
    std::fputs("SIMULATION OF COMMUNITY ASSEMBLY\n", f);
    std::fprintf(f, "%s\n", version);
    TimeStamp(f);
    std::fprintf(f, "%s\n", lineL);
    std::fprintf(f, "\nRandom generator seed: %u\n", rseed);

    // With source 'c' only the correlations are known at this point, because the trait values are
    // generated. With the other source the values themselves are printed, and the means and
    // deviations below them allow the original scale to be recovered as z times deviation plus
    // mean.
    if (s.traitSource == 'c') {
        std::fprintf(f, "\nSpecified trait correlation matrix (%d traits x %d traits, file %s): \n",
                     t - p, t - p, s.traitFile);
        std::fputs(s.traitDistribution == 1 ? "Trait data generated with UNIFORM distribution\n"
                                            : "Trait data generated with NORMAL distribution\n", f);
        PrintMatrixTab(f, t - p, t - p, s.traitCorrelation, sDigits);
        if (p > 0) {
            std::fputs("\nTraits generated as the product of other traits: \n", f);
            // The stored pairs count traits from 0 and the file counts them from 1. A pair {0, 2}
            // for the first product of 5 traits with 2 products is written as trait 4 = traits 1 x
            // 3.
            for (int i = 0; i < p; ++i)
                std::fprintf(f, "Trait\t%d\t=\ttraits\t%d\tx\t%d\n", t - p + i + 1,
                             s.productPairs[i][0] + 1, s.productPairs[i][1] + 1);
        }
    } else {
        std::fprintf(f, "\nSpecified trait data (standardized to Z scores, %d OTUs in rows and %d "
                     "traits in columns):\n", O, t);
        PrintMatrixTab(f, O, t, s.traitData, sDigits);
        std::fprintf(f, "\nTrait means (%d traits):\n", t);
        PrintVectorTab(f, t, s.traitMean, sDigits);
        std::fprintf(f, "\nTrait standard deviations (%d traits):\n", t);
        PrintVectorTab(f, t, s.traitSD, sDigits);
    }

    // The sentences on dispersal and priority that end without a line break rely on the next text
    // starting with one. A section inserted between them has to begin with a line break as well.
    if (!s.dispersalOpt) {
        std::fputs("\nDispersal limitation WAS NOT CONSIDERED in the metacommunity simulation.", f);
    } else {
        std::fputs("\nDispersal limitation WAS CONSIDERED in the metacommunity simulation.", f);
        // Shared by the two sources that draw the slope from a range. It serves as the format of
        // PutRange, so its two %g must stay in the order minimum, maximum.
        const char* slopeLine = "Specified range for the negative slope of the logistic function "
                                "for the dispersal kernel:\tminimum=\t%g\tmaximum=\t%g\n";
        // Source 'd' gives centre and slope for each OTU, and 'r' gives a range for both. In the
        // remaining case a trait supplies the centre, so only the slope has a range to report.
        if (s.dispersalSource == 'd') {
            std::fprintf(f, "\nSpecified parameters for local dispersal kernel (center and slope of "
                         "the logistic function) for %d OTUs:\n", O);
            for (int o = 0; o < O; ++o)
                std::fprintf(f, "%g\t%g\n", s.dispersalPara[o][0], s.dispersalPara[o][1]);
        } else if (s.dispersalSource == 'r') {
            PutRange(f, "\nSpecified range for the center of antisymmetry of the logistic function "
                        "for the dispersal kernel (0-1):\tminimum=\t%g\tmaximum=\t%g\n", s.dispersalCentre);
            PutRange(f, slopeLine, s.dispersalSlope);
        } else {
            // The trait number is printed as it is held, without the +1 that the product pairs
            // need.
            std::fprintf(f, "\nTrait %d values used as center of antisymmetry of the logistic function "
                         "for the dispersal kernel.\n", s.dispersalTrait);
            PutRange(f, slopeLine, s.dispersalSlope);
        }
    }

    std::fputs(s.priorityOpt
                   ? "\nPriority effect WAS CONSIDERED in the metacommunity simulation (i.e., the "
                     "probability of available seeds in the community site was weighted by the "
                     "abundance of the target OTU, either locally or from the surrounding communities)."
                   : "\nPriority effect WAS NOT CONSIDERED in the metacommunity simulation (i.e., the "
                     "probability of available seeds in the community site was NOT weighted by the "
                     "abundance of the target OTU, neither locally nor in the surrounding communities).", f);

    // The letter for specified values is 'f' here, whereas the other per-OTU tables of this
    // heading use 'd'.
    if (s.fecunditySource == 'f') {
        std::fprintf(f, "\nSpecified fecundity for %d OTUs:\n", O);
        PrintVectorTab(f, O, s.fecundity, sDigits);
    } else {
        std::fprintf(f, "\nSpecified minimum and maximum fecundity to be generated at random:\t%g\t%g\n",
                     s.fecundityRange.min, s.fecundityRange.max);
    }
    std::fputs("\nThe effect of FECUNDITY is not implemented\n", f);

    std::fprintf(f, "\nNumber of sites: %d\n", N);
    std::fprintf(f, "Number of OTUs: %d\n", O);
    if (s.siteSource == 'c') {
        std::fprintf(f, "\nSpecified site coordinates (2 x %d community sites, file %s):\n", N,
                     s.coordinatesFile);
        PrintMatrixTab_T(f, N, 2, s.coordinates, sDigits);
    }

    // Source 'c' means that the environment is generated, so its distribution and spatial
    // structure are described. Otherwise the initial values were read from a file and are printed
    // in full.
    if (s.envSource == 'c') {
        // With spatial mode 'p' the factor correlations are neither printed nor read, and the
        // strength of each factor is listed further down instead.
        if (s.spatialMode != 'p') {
            std::fprintf(f, "\nSpecified correlation matrix between environmental factors (%d factors "
                         "x %d factors, file %s): \n", F, F, s.envFile);
            PrintMatrixTab(f, F, F, s.factorCorrelation, sDigits);
        }
        std::fputs(s.envDistribution == 1 ? "Environmental data generated with UNIFORM distribution\n"
                                          : "Environmental data generated with NORMAL distribution\n", f);
        if (s.spatialMode == 'p') {
            std::fputs("Generated data are spatially autocorrelated with the following "
                       "autocorrelation strength:\n", f);
            // Mode 'p' reports a fractional strength per factor and mode 'i' a whole number of
            // cells per factor, hence the different conversions. Both arrays need F entries, but
            // only the one of the current mode is read.
            for (int k = 0; k < F; ++k) std::fprintf(f, "Factor %d: %g\n", k + 1, s.grain[k]);
        } else if (s.spatialMode == 'i') {
            std::fputs("Generated data are spatially autocorrelated by setting the number of cells in "
                       "adjacent rows (or columns) in the grid taking identical values:\n", f);
            for (int k = 0; k < F; ++k) std::fprintf(f, "Factor %d: %d\n", k + 1, s.blockSize[k]);
        } else {
            std::fputs("Generated data are NOT spatially autocorrelated\n", f);
        }
    } else {
        std::fprintf(f, "\nInitial ecosystem conditions (%d factors x %d sites, file %s):\n", F, N,
                     s.envFile);
        // The matrix as read has factors in rows and sites in columns. The environment in
        // SimulatedMatrices is the other way round, with communities in rows.
        PrintMatrixTab(f, F, N, s.envRead, sDigits);
    }

    // Both formats take the same three arguments in the same order, so a change to one must be
    // made in the other. The caption counts the F factors, but the matrix below it has P columns,
    // which include the interactions: 3 factors with all their pairs give 6 columns.
    std::fprintf(f, s.interactionsOpt
                        ? "\nParameters for linear models of community responses to ecosystem conditions "
                          "(%d traits by %d ecosystem predictor variables (and their interactions), file %s): \n"
                        : "\nParameters for linear models of community responses to ecosystem conditions "
                          "(%d traits by %d ecosystem predictor variables, file %s): \n",
                 t, F, s.responseFile);
    PrintMatrixTab(f, t, P, s.responsePara, sDigits);
    std::fprintf(f, "\nParameters for linear models of community effects on ecosystem conditions (%d "
                 "ecosystem variables by %d predictor traits, %s): \n", F, t, s.effectFile);
    // The sentence follows the feedback flag alone; the parameters are not examined again here.
    std::fputs(s.feedbackOpt ? "(according to these parameters, simulations DID include feedback)\n"
                             : "(all parameters were zero, thus simulations DID NOT include feedback)\n", f);
    PrintMatrixTab(f, F, t, s.effectPara, sDigits);

    // The inertia table has one row per site, N in all, while the survival, density and age tables
    // have one row per OTU.
    if (s.inertiaSource == 'd') {
        std::fprintf(f, "\nSpecified parameters center and slope of the logistic function relating "
                     "probability of change to distance between current and expected value for "
                     "ecosystem variables in %d sites (file %s):\n", N, s.inertiaFile);
        PutPairs(f, N, s.inertiaPara);
    } else {
        PutRange(f, "\nSpecified range for the center of antisymmetry (0-1) of the logistic function "
                    "for site inertia probability:\tminimum=\t%g\tmaximum=\t%g\n", s.inertiaCentre);
        PutRange(f, "Specified range for the negative slope of the logistic function for site inertia "
                    "probability:\tminimum=\t%g\tmaximum=\t%g\n", s.inertiaSlope);
    }

    std::fprintf(f, "\nTraits with non-zero parameters for community responses to ecosystem "
                 "conditions (0/1 for the %d traits): \n", t);
    PrintVectorTab(f, t, s.respondingTraits);
    std::fprintf(f, "\nEnvironmental variables with non-zero parameters for community effects on "
                 "ecosystem conditions (0/1 for %d environmental variables): \n", F);
    PrintVectorTab(f, F, s.factorHasEffect);

    if (s.survivalSource == 'd') {
        std::fprintf(f, "\nSpecified parameters center and slope of the logistic the function relating "
                     "probability of survival to distance between OTU traits and expected community "
                     "traits for %d OTUs (file %s):\n", O, s.survivalFile);
        // The survival parameters have a level more than the other tables: trait, then OTU, then
        // centre and slope. One block of O rows is written for each of the t traits, products
        // included.
        for (int k = 0; k < t; ++k) {
            std::fprintf(f, "Trait %d:\n", k + 1);
            PutPairs(f, O, s.survivalPara[k]);
        }
    } else {
        PutRange(f, "\nSpecified range for the center of antisymmetry (0-1) of the logistic function "
                    "for survival probability:\tminimum=\t%g\tmaximum=\t%g\n", s.survivalCentre);
        PutRange(f, "Specified range for the negative slope of the logistic function for survival "
                    "probability:\tminimum=\t%g\tmaximum=\t%g\n", s.survivalSlope);
    }

    if (s.densitySource == 'd') {
        std::fprintf(f, "\nSpecified density dependence parameters for %d OTUs, with the center and "
                     "slope of the logistic function for the probabilities:\n", O);
        PutPairs(f, O, s.densityPara);
    } else {
        PutRange(f, "\nSpecified range for the center of antisymmetry (0-1) of the logistic function "
                    "for density dependence:\tminimum=\t%g\tmaximum=\t%g\n", s.densityCentre);
        PutRange(f, "Specified range for the negative slope of the logistic function for density "
                    "dependence:\tminimum=\t%g\tmaximum=\t%g\n", s.densitySlope);
    }

    if (s.lifespanSource == 'd') {
        std::fprintf(f, "\nSpecified maximum lifespan for %d OTUs:\n", O);
        PrintVectorTab(f, O, s.lifespan);
    } else {
        // The lifespan limits are integers printed with %d, so PutRange, which passes the
        // floating-point members of a SimRange, cannot be used for them.
        std::fprintf(f, "\nSpecified minimum and maximum lifespan to be generated at random:\t%d\t%d\n",
                     s.lifespanMin, s.lifespanMax);
    }

    if (s.ageSource == 'd') {
        std::fprintf(f, "\nSpecified age-related survivorship curve parameters for %d OTUs, with the "
                     "center and slope of the logistic function for the probabilities:\n", O);
        PutPairs(f, O, s.agePara);
    } else {
        PutRange(f, "\nSpecified range for the center of antisymmetry (0-1) of the logistic function "
                    "for age-related survivorship curves:\tminimum=\t%g\tmaximum=\t%g\n", s.ageCentre);
        PutRange(f, "Specified range for the negative slope of the logistic function for age-related "
                    "survivorship curve:\tminimum=\t%g\tmaximum=\t%g\n", s.ageSlope);
    }

    std::fprintf(f, "\nSpecified maximum average number of individuals per community:\t%d\n", s.maxAverage);
    std::fprintf(f, "Specified duration of the simulation (in years):\t%d\n", s.years);
    std::fprintf(f, "Specified number of iterations (cycles of colonization and extinction) per "
                 "year:\t%d\n", s.iterationsPerYear);
    // The threshold is a proportion of the maximum average printed above. By the wording of the
    // line, a maximum of 200 with a threshold of 0.9 corresponds to an average of 180 individuals
    // per community.
    std::fprintf(f, "Specified threshold (proportion) of maximum average number of individuals per "
                 "community after which OTU richness is recorded and colonization/extinction events "
                 "are recorded:\t%g\n", s.threshold);
}

} // namespace

// The returned stream is never null, and the caller has to close it. Because a failure leaves by
// an exception, the callers here close one file before they open the next, so none of their own
// streams is left open.
FILE* OpenSimulationFile(const char* name, const char* mode)
{
    FILE* f = fopenck(name, nullptr, mode);
    if (!f) throw 4;
    return f;
}

// Opening with "w" and closing at once leaves an empty file, without which the blocks of this run
// would follow those of an earlier one. The trait-type and OTU files are not in the list because
// AppendSimulatedMatrices rewrites them from the start each time.
void CreateSimulationResultFiles(const SimulationSettings& settings)
{
    const char* emptied[] = {"B_Simulated.txt", "W_Simulated.txt", "W_Age-weighted_Simulated.txt",
                             "E_Simulated.txt", "Summary.txt"};
    for (const char* name : emptied) {
        // This compares pointers, not text, which works because name is a copy of the array
        // element. The index 2 must follow the age-weighted name if the list is reordered. Without
        // age weighting, a file of that name already in the folder stays untouched.
        if (!settings.ageWeightingOpt && name == emptied[2]) continue;
        std::fclose(OpenSimulationFile(name, "w"));
    }
    FILE* f = OpenSimulationFile("FinalSimulatedData.txt", "w");
    WriteHeading(f, settings);
    std::fclose(f);
}

// Every block is the matrix followed by its caption, so a reader finds the data set number and the
// sizes below the numbers. The sizes are repeated each time because trimming and empty communities
// can change them between data sets. If an open fails midway, the files before it already hold the
// block of this data set and those after it do not.
void AppendSimulatedMatrices(const SimulatedMatrices& m)
{
    FILE* f = OpenSimulationFile("B_Simulated.txt", "a");
    PrintMatrixTab(f, m.nOTUs, m.nTraits, m.traits, sDigits);
    std::fprintf(f, "\nSIMULATION DATA:\t%d\nMatrix above contains trait data (z-scores standardized, "
                 "%d OTUs in rows and %d traits in columns).\n\n", m.dataSet, m.nOTUs, m.nTraits);
    std::fclose(f);

    f = OpenSimulationFile("W_Simulated.txt", "a");
    PrintMatrixTab(f, m.nCommunities, m.nOTUs, m.abundances, sDigits);
    // The step in the caption is counted from 0, so a model of 100 steps is reported at final step
    // 99.
    std::fprintf(f, "\nSIMULATION DATA:\t%d\nMatrix above contains community composition at final "
                 "simulation step %d, for %d non-empty community sites in rows and %d OTUs in columns.\n",
                 m.dataSet, m.lastStep, m.nCommunities, m.nOTUs);
    std::fclose(f);

    // A null pointer means that there is no age weighting. It should agree with the option seen by
    // CreateSimulationResultFiles, because the file was emptied only when that option was on.
    if (m.ageWeighted) {
        f = OpenSimulationFile("W_Age-weighted_Simulated.txt", "a");
        PrintMatrixTab(f, m.nCommunities, m.nOTUs, m.ageWeighted, sDigits);
        std::fprintf(f, "\nSIMULATION DATA:\t%d\nMatrix above contains age-weighted OTU relative "
                     "abundances at final simulation step %d, for %d non-empty community sites in rows "
                     "and %d OTUs in columns.\n\n", m.dataSet, m.lastStep, m.nCommunities, m.nOTUs);
        std::fclose(f);
    }

    f = OpenSimulationFile("E_Simulated.txt", "a");
    // Rows may be longer than nFactors; only the leading nFactors columns are written.
    PrintMatrixTab(f, m.nCommunities, m.nFactors, m.environment, sDigits);
    std::fprintf(f, "\nSIMULATION DATA:\t%d\nMatrix above contains ecosystem data at final step %d (%d "
                 "non-empty community sites in rows, %d ecosystem variables in columns).\n\n",
                 m.dataSet, m.lastStep, m.nCommunities, m.nFactors);
    std::fclose(f);

    // This file and the next describe only the latest data set, so they are replaced rather than
    // extended. One entry is written per trait, each followed by a tab, and the line is not ended.
    f = OpenSimulationFile("TraitTypes_Simulated.txt", "w");
    for (int j = 0; j < m.nTraits; ++j) std::fputs("3\t", f);
    std::fclose(f);

    f = OpenSimulationFile("OTUs_Simulated.txt", "w");
    // The labels number the OTUs that were analysed, in the column order of the abundance matrix.
    // After trimming, label 5 is the fifth remaining OTU and not necessarily the fifth simulated
    // one.
    for (int o = 1; o <= m.nOTUs; ++o) std::fprintf(f, "%d\n", o);
    std::fclose(f);
}

// Repeats the main parameters so that the final results can be read without the settings heading,
// but leaves out the ranges and per-OTU tables. The stream is neither opened nor closed here.
void WriteFinalResultsHeading(FILE* f, const SimulationSettings& s, int notAnalysed, int permutations, double elapsed)
{
    std::fprintf(f, "\n%s\n", lineL);
    std::fputs("SIMULATION OF COMMUNITY ASSEMBLY\n", f);
    std::fputs("FINAL RESULTS\n", f);
    std::fprintf(f, "%s\n", version);
    TimeStamp(f);
    std::fprintf(f, "%s\n", lineL);
    if (s.traitSource == 'c') {
        // Only the base traits have correlations, so the product traits are subtracted as in
        // WriteHeading.
        const int b = s.nTraits - s.nProductTraits;
        std::fprintf(f, "\nSpecified trait correlation matrix (%d traits x %d traits, file %s): \n", b, b,
                     s.traitFile);
        PrintMatrixTab(f, b, b, s.traitCorrelation, sDigits);
    }
    // Only the size and the file name are given here; the values themselves stand in the settings
    // heading.
    if (s.envSource != 'c')
        std::fprintf(f, "\nInitial ecosystem conditions (%d factors x %d sites, file %s).\n", s.nFactors,
                     s.nSites, s.envFile);
    std::fprintf(f, s.interactionsOpt
                        ? "\nParameters for linear models of community responses to ecosystem conditions "
                          "(%d traits by %d ecosystem predictor variables (and their double "
                          "interactions), file %s): \n"
                        : "\nParameters for linear models of community responses to ecosystem conditions "
                          "(%d traits by %d ecosystem predictor variables, file %s): \n",
                 s.nTraits, s.nFactors, s.responseFile);
    PrintMatrixTab(f, s.nTraits, s.nPredictors, s.responsePara, sDigits);
    std::fprintf(f, "\nParameters for linear models of community effects on ecosystem conditions (%d "
                 "ecosystem variables by %d predictor traits, %s): \n", s.nFactors, s.nTraits, s.effectFile);
    PrintMatrixTab(f, s.nFactors, s.nTraits, s.effectPara, sDigits);
    std::fputs("\nTraits with non-zero parameters for community responses to ecosystem conditions: \n", f);
    PrintVectorTab(f, s.nTraits, s.respondingTraits);
    std::fprintf(f, "Specified maximum average number of individuals per community:\t%d\n", s.maxAverage);
    std::fprintf(f, "Number of simulated data sets:\t%d\n", s.nDataSets);
    // The line appears only when data sets were left out, so its absence means that none was.
    if (notAnalysed > 0)
        std::fprintf(f, "Number of data sets not analysed:\t%d\n", notAnalysed);
    std::fprintf(f, "Number of random permutations in each test:\t%d\n", permutations);
    std::fprintf(f, "Alpha threshold for Ho rejection:\t%g\n", s.alpha);
    // With %g six significant digits are kept, so very long runs appear in exponent form:
    // 1234567.8 seconds becomes 1.23457e+06.
    std::fprintf(f, "Elapsed time (seconds): %g\n", elapsed);
    // A processor setting of 0 means that no number was set, and the count that OpenMP reports for
    // the machine is written instead.
    std::fprintf(f, "Maximum number of processors the program used: %d\n",
                 nProcessors ? nProcessors : omp_get_num_procs());
}
