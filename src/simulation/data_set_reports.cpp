// The per-data-set report of "FinalSimulatedData.txt": what was generated for the data set,
// the state of the model at its last step, the correspondence analysis of W, and what the
// sampling and the removal of empty communities left for the analyses.
#include "simulation/simulated_data_set.h"

#include "measures/rao.h"
#include "numeric/arrays.h"
#include "numeric/matrix_algebra.h"
#include "numeric/ordination.h"
#include "numeric/printers.h"
#include "numeric/standardization.h"
#include "numeric/statistics.h"
#include "session/globals.h"

#include <algorithm>
#include <vector>

namespace {

// Caps the axes in the score matrices and the correlation blocks; the eigenvalue lines print every
// axis the analysis returned.
constexpr int maxReportedAxes = 6;

// With n = 0 both values print as 0, because min_element on an empty range returns its end
// pointer, which must not be read.
void PutMinMax(FILE* f, const int* v, int n)
{
    const int lo = n > 0 ? *std::min_element(v, v + n) : 0;
    const int hi = n > 0 ? *std::max_element(v, v + n) : 0;
    std::fprintf(f, "\nMinimum richness:\t%d\tMaximum richness:\t%d\n", lo, hi);
}

const char* InteractionCaption(const SimulationSettings& s)
{
    return s.squaredInteractionsOpt ? "(interaction values defined by the squared product of the factors involved)\n"
                                    : "(interaction values defined by the product of the factors involved)\n";
}

// Prints only the inputs generated for this data set, judged by the one-letter source codes in the
// settings; an input with another code leaves no trace in the report. Each block tests its own
// code, so the blocks combine freely but keep a fixed order.
void PutGenerated(FILE* f, const SimulatedDataSet& x)
{
    const SimulationSettings& s = x.s;
    const int O = x.O, t = x.t, N = x.N;
    if (s.traitSource == 'c') {
        std::fprintf(f, "\n\nTrait data (scaled by the range 0-1, %d OTUs in rows and %d traits in columns):\n", O, t);
        PrintMatrixTab(f, O, t, x.scaled, sDigits);
        std::fprintf(f, "\n\nTrait data (standardized to Z scores, %d OTUs in rows and %d traits in columns):\n", O, t);
        PrintMatrixTab(f, O, t, x.B, sDigits);
        std::fprintf(f, "\nTrait means (%d traits):\n", t);
        PrintVectorTab(f, t, x.mean, sDigits);
        std::fprintf(f, "\nTrait standard deviations (%d traits):\n", t);
        PrintVectorTab(f, t, x.sd, sDigits);
        std::fputs("\nCorrelation matrix between traits in generated trait data:\n", f);
        PrintMatrixTab(f, t, t, x.traitCorr, sDigits);
    }
    if (s.dispersalOpt && s.dispersalSource == 'r') {
        std::fprintf(f, "\nRandomly generated seed dispersal kernel parameters (%d OTUs, center and slope of "
                     "the logistic function):\n", O);
        PrintMatrixTab(f, O, 2, x.dispersal, sDigits);
    } else if (s.dispersalOpt && s.dispersalSource == 't') {
        std::fprintf(f, "\nSeed dispersal kernel center parameter of the logistic function (%d OTUs) was "
                     "copied from trait %d, and the slope parameter was randomly generated.\n", O, s.dispersalTrait);
        PrintMatrixTab(f, O, 2, x.dispersal, sDigits);
    }
    if (s.fecunditySource == 'r') {
        std::fprintf(f, "\nRandomly generated relative fecundity for %d OTUs:\n", O);
        PrintVectorTab(f, O, x.fecundity.data(), sDigits);
    }
    if (s.siteSource == 'r' || s.siteSource == 'g') {
        // Both alternatives must keep exactly one %d, since the single argument N serves whichever
        // is chosen. The coordinates are stored as N rows of 2 and printed transposed, hence 2 x N
        // in the heading.
        std::fprintf(f, s.siteSource == 'r' ? "\nRandomly generated site coordinates (2 x %d community sites):\n"
                                            : "\nGrid of site coordinates (2 x %d community sites):\n", N);
        PrintMatrixTab_T(f, N, 2, x.coords, sDigits);
    }
    if (s.inertiaSource == 'r') {
        std::fprintf(f, "\nRandomly generated site inertia parameters (%d sites, center and slope of the "
                     "logistic function):\n", N);
        PrintMatrixTab(f, N, 2, x.inertia, sDigits);
    }
    if (s.survivalSource == 'r') {
        std::fprintf(f, "\nRandomly generated parameters (center and slope) of the logistic function relating "
                     "probability of survival to distance between OTU traits and expected community traits "
                     "for %d OTUs (per trait):", O);
        // The heading above ends without a line break because each trait's block starts with one.
        for (int k = 0; k < t; ++k) {
            std::fprintf(f, "\nTrait %d:\n", k + 1);
            PrintMatrixTab(f, O, 2, x.survival[k], sDigits);
        }
    }
    if (s.densitySource == 'r') {
        std::fprintf(f, "\nRandomly generated density dependence parameters for %d OTUs, with center and "
                     "slope of the logistic function:\n", O);
        PrintMatrixTab(f, O, 2, x.density, sDigits);
    }
    if (s.lifespanSource == 'r') {
        std::fprintf(f, "\nRandomly generated maximum lifespan for %d OTUs:\n", O);
        PrintVectorTab(f, O, x.lifespan.data());
    }
    if (s.ageSource == 'r') {
        std::fprintf(f, "\nRandomly generated age-related survivorship curve parameters for %d OTUs, with the "
                     "center and slope of the logistic function for the probabilities:\n", O);
        PrintMatrixTab(f, O, 2, x.age, sDigits);
    }
}

// Needs a finished run. The lists belong to different moments: the first richness list is taken at
// thresholdStep, extinctions and colonizations are counted after it, and abundance, age and the
// second richness list describe lastStep.
void PutModelState(FILE* f, const SimulatedDataSet& x)
{
    const SimulationSettings& s = x.s;
    const int N = x.N, O = x.O;
    const double thr = s.threshold;
    std::fprintf(f, "\nCommunity data matrix at step %d, for %d community sites in rows and %d OTUs in columns:\n",
                 x.lastStep, N, O);
    // Row N of abundance holds the totals per OTU, printed separately below. Passing N as the row
    // count keeps those totals from appearing as one more community.
    PrintMatrixTab(f, N, O, x.abundance, sDigits);
    std::fputs("\nAbundance in each community:\n", f);
    PrintVectorTab(f, N, x.siteAbundance.data());
    int total = 0;
    for (int v : x.siteAbundance) total += v;
    std::fprintf(f, "Total abundance:\t%d\n", total);
    // One proportion applies to two limits, hence thr twice in the arguments. With 0.5, a capacity
    // of 2000 and 10000 steps allowed, it stands for 1000 individuals or 5000 steps.
    std::fprintf(f, "\nOTU richness in each community (at step %d, when either %g of the average maximum "
                 "number of individuals per community or %g of the specified maximum number of individual "
                 "colonization/extinction iterations were reached):\n", x.thresholdStep, thr, thr);
    PrintVectorTab(f, N, x.richnessThreshold.data());
    PutMinMax(f, x.richnessThreshold.data(), N);
    std::fprintf(f, "\nAbundance of each OTU in the metacommunity (at final step %d):\n", x.lastStep);
    PrintVectorTab(f, O, x.abundance[N], sDigits);
    std::fprintf(f, "\nAverage age matrix at step %d, for %d community sites in rows and %d OTUs in columns:\n",
                 x.lastStep, N, O);
    PrintMatrixTab(f, N, O, x.meanAge, sDigits);
    std::fputs("\nAverage age of individuals in each community:\n", f);
    // Column O of meanAge holds the mean per community, one value in each row and not side by side
    // in memory, so a loop prints it instead of PrintVectorTab. The means per OTU follow from row
    // N, stopping before column O.
    for (int i = 0; i < N; ++i) std::fprintf(f, "%.*g\t", sDigits, x.meanAge[i][O]);
    std::fputs("\n", f);
    std::fputs("\nAverage age of individuals of each OTU across communities:\n", f);
    for (int o = 0; o < O; ++o) std::fprintf(f, "%.*g\t", sDigits, x.meanAge[N][o]);
    std::fputs("\n", f);
    std::fprintf(f, "\nTotal number of OTU extinctions in each community (after step %d, when either %g of the "
                 "average maximum number of individuals per community or %g of the specified maximum number "
                 "of individual colonization/extinction iterations were reached):\n", x.thresholdStep, thr, thr);
    PrintVectorTab(f, N, x.extinctions.data());
    std::fprintf(f, "\nTotal number of OTU colonizations in each community (after step %d, when either %g of "
                 "the average maximum number of individuals per community or %g of the specified maximum "
                 "number of individual colonization/extinction iterations were reached):\n",
                 x.thresholdStep, thr, thr);
    PrintVectorTab(f, N, x.colonizations.data());
    std::fprintf(f, "\nOTU richness in each community (at final step %d):\n", x.lastStep);
    PrintVectorTab(f, N, x.richness.data());
    PutMinMax(f, x.richness.data(), N);
}

// Prints the environment as it stood at step 1 and at the last step, so the effect of feedback can
// be read off the pair, then the expected CWMs and the extrapolation that belong to the last step.
void PutEnvironment(FILE* f, const SimulatedDataSet& x)
{
    const SimulationSettings& s = x.s;
    const int N = x.N, t = x.t;
    // The option decides how many rows are printed: P with interactions, F without. Four factors
    // have 4 x 3 / 2 = 6 pairs, so 10 rows are printed instead of 4.
    if (s.interactionsOpt) {
        std::fprintf(f, "\nEcosystem data matrix at step 1 (%d ecosystem variables and their interactions in "
                     "rows, and %d community sites in columns):\n", x.P, N);
        PrintMatrixTab(f, x.P, N, x.initialEnv, sDigits);
        std::fprintf(f, "\nEcosystem data matrix at step %d (%d ecosystem variables and their interactions in "
                     "rows, and %d community sites in columns):\n", x.lastStep, x.P, N);
        std::fputs(InteractionCaption(s), f);
        PrintMatrixTab(f, x.P, N, x.E, sDigits);
    } else {
        std::fprintf(f, "\nEcosystem data matrix at step 1 (%d ecosystem variables in rows and %d community "
                     "sites in columns):\n", x.F, N);
        PrintMatrixTab(f, x.F, N, x.initialEnv, sDigits);
        std::fprintf(f, "\nEcosystem data matrix at step %d (%d ecosystem variables in rows and %d community "
                     "sites in columns):\n", x.lastStep, x.F, N);
        PrintMatrixTab(f, x.F, N, x.E, sDigits);
    }
    std::fprintf(f, "\nExpected community weighted means (CWM) at step %d, standardized to Z scores according "
                 "to mean and standard deviations in the trait matrix, for %d traits in rows and %d community "
                 "sites in columns:\n", x.lastStep, t, N);
    PrintMatrixTab(f, t, N, x.cwmExpected, sDigits);
    std::fprintf(f, "\nAmount of extrapolation (if any, when positive was larger than the maximum, when negative "
                 "was smaller than the minimum trait value) at step %d, based on standardized to Z scores "
                 "according to mean and standard deviations in the trait matrix, for %d traits in rows and %d "
                 "community sites in columns:\n", x.lastStep, t, N);
    PrintMatrixTab(f, t, N, x.extrapolation, sDigits);
}

// Transposes the community matrix to OTUs in rows, turns it into deviations from expectation,
// forms the O x O cross products and decomposes them. The community scores of each reported axis
// are then correlated with the community descriptors. The diversity index and the two coefficients
// at the end do not depend on the ordination.
void PutCorrespondenceAnalysis(FILE* f, const SimulatedDataSet& x)
{
    const int N = x.N, O = x.O, t = x.t;
    std::fprintf(f, "\nCommunity weighted means (CWM) at final step %d, for %d traits in rows and %d community "
                 "sites in columns (possible empty communities NOT removed).", x.lastStep, t, N);
    std::fputs(x.s.ageWeightingOpt ? "\nAbundances of OTUs were weighted by their age in the communities:\n"
                                   : "\nAbundances of OTUs were NOT weighted by their age in the communities:\n", f);
    PrintMatrixTab(f, t, N, x.cwmActual, sDigits);

    MatrixOwner work;
    // V and scores have room for O axes, one per row, with a column per OTU in V and per community
    // in scores.
    double** Wt = work.Make(O, N);
    double** C = work.Make(O, O);
    double** V = work.Make(O, O);
    double** scores = work.Make(O, N);
    std::vector<double> lambda(O);
    // Only the N community rows are read, so the totals in row N stay out of the analysis. The
    // deviations overwrite Wt in place and the cross products must come after them; the ordination
    // call is also given the raw counts.
    TransposeMatrix(N, O, x.abundance, Wt);
    DeviationsExpectationsMV(O, N, Wt, Wt);
    CrossProductMV(O, N, Wt, C);
    int nAxes = 0;
    bool ok = true;
    OrdinationLib_D(O, N, x.abundance, C, V, scores, &nAxes, lambda.data(), &ok, 3, 1, 2);
    std::fputs("\nOrdination (Correspondende Analysis, CA) of OTU composition matrix W:", f);
    WriteEigenvalueLines(f, nAxes, lambda.data(), O);
    // nAxes is set by the ordination call, so the cap can be applied only now. Nine axes give 6
    // and two give 2; none gives 0, and the correlation loop is then skipped.
    const int shown = std::min(nAxes, maxReportedAxes);
    std::fputs("\nCA scores of OTUs on the first ordination components:\n", f);
    PrintMatrixTab(f, shown, O, V, sDigits);
    std::fputs("\nCA scores of communities on the first ordination components:\n", f);
    PrintMatrixTab(f, shown, N, scores, sDigits);
    std::fputs("\nCorrelation coefficients between CA ordination community scores and other community or "
               "ecosystem descriptors:\n", f);
    std::vector<double> ages(N);
    for (int i = 0; i < N; ++i) ages[i] = x.meanAge[i][O];
    for (int a = 0; a < shown; ++a) {
        std::fprintf(f, "Axis:\t%d\n", a + 1);
        // The counts are integers and the correlation routine reads doubles, so this list and the
        // three below are converted first.
        std::vector<double> totals(x.siteAbundance.begin(), x.siteAbundance.end());
        std::fprintf(f, "Total abundance in each community:\t%g\n", Correlation2VecMV(N, scores[a], totals.data()));
        std::fprintf(f, "Average age of individuals in each community:\t%g\n",
                     Correlation2VecMV(N, scores[a], ages.data()));
        std::vector<double> rich(x.richness.begin(), x.richness.end());
        std::fprintf(f, "OTU richness in each community (at final step %d):\t%g\n", x.lastStep,
                     Correlation2VecMV(N, scores[a], rich.data()));
        std::vector<double> ext(x.extinctions.begin(), x.extinctions.end());
        std::fprintf(f, "Total number of OTU extinctions in each community (after step %d):\t%g\n", x.thresholdStep,
                     Correlation2VecMV(N, scores[a], ext.data()));
        std::vector<double> col(x.colonizations.begin(), x.colonizations.end());
        std::fprintf(f, "Total number of OTU colonizations in each community (after step %d):\t%g\n",
                     x.thresholdStep, Correlation2VecMV(N, scores[a], col.data()));
        for (int k = 0; k < t; ++k)
            std::fprintf(f, "CWM trait %d at final step %d:\t%g\n", k + 1, x.lastStep,
                         Correlation2VecMV(N, scores[a], x.cwmActual[k]));
        // Runs to P, not F, so interaction rows are correlated too. Numbers beyond F in the text
        // are pairs of factors: with F = 3, variable 4 is the pair (1,2).
        for (int v = 0; v < x.P; ++v)
            std::fprintf(f, "Ecosystem variable %d at final step %d:\t%g\n", v + 1, x.lastStep,
                         Correlation2VecMV(N, scores[a], x.E[v]));
    }
    std::fprintf(f, "\nGini-Simpson index for %d community sites based on composition matrix W:\n", N);
    std::vector<double> gini(N);
    // Works on the relative composition, not on counts, so weighting by age changes the index as
    // well. By the Gini-Simpson formula two OTUs with shares of 0.5 give 1 - 0.25 - 0.25 = 0.5.
    for (int i = 0; i < N; ++i) gini[i] = RaoIndex_Simpson(O, x.relComposition[i], nullptr, false, false);
    PrintVectorTab(f, N, gini.data(), sDigits);
    std::vector<double> order(N), totals(x.siteAbundance.begin(), x.siteAbundance.end()),
        rich(x.richnessThreshold.begin(), x.richnessThreshold.end());
    // The community number serves as a variable, so the coefficients show a trend along the order
    // of the sites. Richness is the one recorded at the threshold here, whereas the axis blocks
    // above use the final one.
    for (int i = 0; i < N; ++i) order[i] = i + 1;
    std::fputs("\nCorrelation coefficient between total abundance and community order:\t", f);
    std::fprintf(f, "%g\n", Correlation2VecMV(N, totals.data(), order.data()));
    std::fputs("Correlation coefficient between OTU richness and community order:\t", f);
    std::fprintf(f, "%g\n", Correlation2VecMV(N, rich.data(), order.data()));
}

} // namespace

// Prints the first nAxes of the n eigenvalues, so nAxes must not exceed n. The 0.0001 in the text
// is fixed wording: the count comes from the caller and is not checked against the values here.
void WriteEigenvalueLines(FILE* f, int nAxes, const double* lambda, int n)
{
    // The base of the percentages is the sum of the positive values among all n, not just the
    // printed ones. For 3, 1 and -0.5 with nAxes = 2 the base is 4, giving 75 and 25. With nAxes =
    // 0 nothing is divided.
    double positive = 0;
    for (int a = 0; a < n; ++a)
        if (lambda[a] > 0) positive += lambda[a];
    std::fprintf(f, "\nNumber of eigenvalues >0.0001: \t%d", nAxes);
    std::fputs("\nEigenvalues:\t", f);
    for (int a = 0; a < nAxes; ++a) std::fprintf(f, "%8.*g\t", sDigits, lambda[a]);
    std::fputs("\nPercentage:\t", f);
    for (int a = 0; a < nAxes; ++a) std::fprintf(f, "%8.*g\t", sDigits, 100 * lambda[a] / positive);
    std::fputs("\n", f);
}

// Appends to an open file and leaves it open for the caller. None of the arrays that the sample
// and removal reports print is read, so this report does not depend on sampling, only on the model
// having run.
void WriteSimulatedDataReport(FILE* f, const SimulatedDataSet& x, int dataSet)
{
    std::fprintf(f, "\n\nSIMULATED DATA %d", dataSet);
    PutGenerated(f, x);
    PutModelState(f, x);
    PutEnvironment(f, x);
    PutCorrespondenceAnalysis(f, x);
}

// n is the number of sampled communities and must match the rows filled in richnessA, envA and
// cwmA. The two matrices keep communities in rows, the reverse of the model's environment and CWM
// matrices, so they are printed transposed to give the file one layout.
void WriteSampleReport(FILE* f, const SimulatedDataSet& x, int n)
{
    std::fputs("\nOTU richness in each sampled community:\n", f);
    PrintVectorTab(f, n, x.richnessA.data());
    PutMinMax(f, x.richnessA.data(), n);
    if (x.s.interactionsOpt) {
        std::fprintf(f, "\nEcosystem data matrix (%d ecosystem variables and their interaction(s) in rows and %d "
                     "sampled community sites in columns):\n", x.P, n);
        PrintMatrixTab_T(f, n, x.P, x.envA, sDigits);
        std::fputs(InteractionCaption(x.s), f);
    } else {
        std::fprintf(f, "\nEcosystem data matrix (%d ecosystem variables in rows and %d sampled community sites "
                     "in columns):\n", x.F, n);
        PrintMatrixTab_T(f, n, x.F, x.envA, sDigits);
    }
    std::fprintf(f, "\nCommunity weighted means (CWM) for %d traits in rows and %d sampled community sites in "
                 "columns:\n", x.t, n);
    PrintMatrixTab_T(f, n, x.t, x.cwmA, sDigits);
}

void WriteRemovalReport(FILE* f, const SimulatedDataSet& x)
{
    // With nothing removed the report is this one line, and the arrays are not read.
    if (x.removed == 0) {
        std::fputs("\nThere were no empty communities to be REMOVED).\n", f);
        return;
    }
    // The extent from here on is the number of communities that remain, not N. The richness,
    // environment and realised CWM arrays are the ones WriteSampleReport prints too, so they must
    // hold the reduced data by the time of this call.
    const int n = x.nCommunities;
    std::fprintf(f, "\nOTU richness in each community (at final step %d, empty communities REMOVED):\n", x.lastStep);
    PrintVectorTab(f, n, x.richnessA.data());
    PutMinMax(f, x.richnessA.data(), n);
    if (x.s.interactionsOpt) {
        std::fprintf(f, "\nEcosystem data matrix at step %d (%d ecosystem variables and their interactions in "
                     "rows, and %d community sites in columns):\n", x.lastStep, x.P, n);
        std::fputs(InteractionCaption(x.s), f);
        PrintMatrixTab_T(f, n, x.P, x.envA, sDigits);
    } else {
        std::fprintf(f, "\nEcosystem data matrix at step %d (%d ecosystem variables in rows and %d community sites "
                     "in columns, empty communities REMOVED):\n", x.lastStep, x.F, n);
        PrintMatrixTab_T(f, n, x.F, x.envA, sDigits);
    }
    std::fprintf(f, "\nExpected community weighted means (CWM) at step %d, standardized to Z scores according to "
                 "mean and standard deviations in the trait matrix, for %d traits in rows and %d community sites "
                 "in columns (empty communities REMOVED):\n", x.lastStep, x.t, n);
    PrintMatrixTab_T(f, n, x.t, x.cwmExpA, sDigits);
    std::fprintf(f, "\nCommunity weighted means (CWM) at step %d, for %d traits in rows and %d community sites in "
                 "columns (empty communities REMOVED):\n", x.lastStep, x.t, n);
    PrintMatrixTab_T(f, n, x.t, x.cwmA, sDigits);
}
