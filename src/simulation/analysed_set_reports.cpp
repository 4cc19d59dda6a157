// The description of an analysed simulated data set in "FinalSimulatedData.txt": how its
// communities were formed, their composition and diversity, the principal coordinates of W
// and of Y with their correlations, and the diversity lines of each analysis's results.
#include "simulation/simulated_data_set.h"

#include "measures/rao.h"
#include "numeric/printers.h"
#include "numeric/statistics.h"
#include "session/globals.h"

#include <algorithm>
#include <vector>

namespace {

// Caps the axes whose scores and correlations are printed. The eigenvalue lines still receive the
// full number of axes, so a set with 9 axes passes on 9 eigenvalues but shows scores for 6.
constexpr int maxReportedAxes = 6;

// Partitions the diversity of an n by nOTUs composition matrix and prints alpha, beta and gamma
// beside their equivalent values; the proportional beta has no second value. The order of the
// output arguments decides which number lands under which label, so the call and the print lines
// must be changed together.
void PutDiversity(FILE* f, int n, int nOTUs, double** W)
{
    double alpha, beta, gamma, alphaEq, betaMult, gammaEq, betaProp;
    DiversityPartition(n, nOTUs, W, nullptr, &alpha, &beta, &gamma, &alphaEq, &betaMult, &gammaEq, &betaProp);
    std::fprintf(f, "Mean alpha diversity across communities:\t%g\t%g\n", alpha, alphaEq);
    std::fprintf(f, "Beta diversity across communities:\t%g\t%g\n", beta, betaMult);
    std::fprintf(f, "Gamma diversity:\t%g\t%g\n", gamma, gammaEq);
    std::fprintf(f, "Beta proportional diversity:\t%g\n", betaProp);
}

// Fills one index per row of W, a row being the composition of one community, and prints them once
// all are known. The null argument leaves that row as the only data the index works on.
void PutGiniSimpson(FILE* f, int n, int nOTUs, double* const* W)
{
    std::vector<double> gini(n);
    for (int i = 0; i < n; ++i) gini[i] = RaoIndex_Simpson(nOTUs, W[i], nullptr, false, false);
    PrintVectorTab(f, n, gini.data(), sDigits);
}

// The diversity descriptors and the Gini-Simpson index of the communities of a composition
// matrix; lead goes before the first heading, the names describe the matrix in each heading.
void PutDiversityOf(FILE* f, int n, int nOTUs, double** W, const char* lead, const char* descriptorsName,
                    const char* giniName)
{
    // lead stands first in the format so that the caller decides on the blank lines before the
    // block: two newlines for W, one for Y and X.
    std::fprintf(f, "%sDiversity descriptors of %s of %d communities by %d OTUs (based on de Bello et al. J. Veg. "
                 "Sci. 2010, when relevant, Jost (2007) equivalent values are shown):\n", lead, descriptorsName, n,
                 nOTUs);
    PutDiversity(f, n, nOTUs, W);
    std::fprintf(f, "\nGini-Simpson index for %d community sites based on %s:\n", n, giniName);
    PutGiniSimpson(f, n, nOTUs, W);
}

// Prints one ordination in four parts: eigenvalues, scores, correlations with the OTUs, and
// correlations with the CWM traits and ecosystem variables. composition is indexed by community
// and then OTU, scores by axis and then community. A row scores[a] can therefore be correlated as
// it is, while the values of an OTU must first be gathered into a vector.
void PutOrdination(FILE* f, const SimulatedDataSet& x, double** composition, double** scores, int nAxes,
                   const std::vector<double>& lambda, const char* title, const char* basis)
{
    const int n = x.nCommunities, O = x.nOTUs;
    std::fputs(title, f);
    WriteEigenvalueLines(f, nAxes, lambda.data(), n);
    // With fewer than six axes their real number is used, so that scores is not read past its last
    // row: 3 axes give 3 rows, 9 give 6.
    const int shown = std::min(nAxes, maxReportedAxes);
    std::fprintf(f, "\nPCOA scores of communities on the first ordination components (based on %s):\n", basis);
    PrintMatrixTab(f, shown, n, scores, sDigits);
    std::fprintf(f, "\nCorrelation coefficients between PCOA ordination community scores and %d OTUs (based on "
                 "%s):\n", O, basis);
    // One buffer serves both the OTU loop and the CWM loop; all n values are overwritten before
    // each correlation that reads it.
    std::vector<double> column(n);
    for (int a = 0; a < shown; ++a) {
        std::fprintf(f, "Axis:\t%d\t", a + 1);
        for (int o = 0; o < O; ++o) {
            for (int i = 0; i < n; ++i) column[i] = composition[i][o];
            std::fprintf(f, "%g\t", Correlation2VecMV(n, scores[a], column.data()));
        }
        std::fputs("\n", f);
    }
    std::fprintf(f, "\nCorrelation coefficients between PCOA ordination community scores (based on %s) and "
                 "other community or ecosystem descriptors:\n", basis);
    for (int a = 0; a < shown; ++a) {
        std::fprintf(f, "Axis:\t%d\n", a + 1);
        for (int k = 0; k < x.t; ++k) {
            for (int i = 0; i < n; ++i) column[i] = x.cwmA[i][k];
            std::fprintf(f, "CWM trait %d at final step %d:\t%g\n", k + 1, x.lastStep,
                         Correlation2VecMV(n, scores[a], column.data()));
        }
        // EA holds one variable per row, so a row goes straight into the correlation without the
        // copy the CWM values need. The bound P takes in the interaction rows as well as the F
        // factors.
        for (int v = 0; v < x.P; ++v)
            std::fprintf(f, "Ecosystem variable %d at final step %d:\t%g\n", v + 1, x.lastStep,
                         Correlation2VecMV(n, scores[a], x.EA[v]));
    }
}

} // namespace

// Works in a fixed order: sampling, trimming, the tables of a pooled set, then W with its
// diversity and ordination, then the same for Y. Matrix X is left to the two functions below,
// which a caller can run after it has formed X.
void WriteAnalysedSetReport(FILE* f, const SimulatedDataSet& x)
{
    const SimulationSettings& s = x.s;
    const int n = x.nCommunities, O = x.nOTUs;
    // Any mode other than 's' and 'p' is reported as the full metacommunity. In the pooled text
    // x.N counts the sites before pooling and n the communities left for the analyses.
    if (s.samplingMode == 's')
        std::fprintf(f, "\nThe analyses shown below were performed using a random sample with %d communities of "
                     "the simulated metacommunity.\n", n);
    else if (s.samplingMode == 'p')
        std::fprintf(f, "\nThe analyses shown below were performed using the full simulated metacommunity with "
                     "the %d community sites pooled according to spatial proximity (at every %d in each row and "
                     "column in the grid), resulting in %d pooled communities.\n", x.N, s.pooledRows, n);
    else
        std::fprintf(f, "\nThe analyses shown below were performed using the full simulated metacommunity with "
                     "%d communities.\n", n);
    // The trait table is printed just for a trimmed set. O is then the number of OTUs that remain,
    // and Ban must have a row for each of them.
    if (s.trimAnswer == 'y') {
        std::fprintf(f, "\nNumber of OTUs: %d (OTUs not present in any community were trimmed).\n", O);
        std::fprintf(f, "\n\nTrait data (standardized to Z scores, %d OTUs in rows and %d traits in columns):\n",
                     O, x.t);
        PrintMatrixTab(f, O, x.t, x.Ban, sDigits);
    } else {
        std::fprintf(f, "\nNumber of OTUs: %d (OTUs not present in any community were NOT trimmed).\n", O);
    }
    if (s.samplingMode == 'p') {
        std::fprintf(f, "\nPooled community data matrix, for %d community sites in rows and %d OTUs in columns:\n",
                     n, O);
        PrintMatrixTab(f, n, O, x.waTrim, sDigits);
        std::fprintf(f, "\nPooling map of %d community sites into %d pooled communities:\n", x.N, n);
        // The map has one entry per original site, hence x.N values here, where the other tables
        // of this branch run over the n pooled communities.
        PrintVectorTab(f, x.N, x.poolingMap.data());
        std::fputs("\nOTU richness in each community:\n", f);
        PrintVectorTab(f, n, x.richnessA.data());
        // On an empty range min_element and max_element return the end, which must not be
        // dereferenced, so zero communities give 0 for both. The range stops at n rather than at
        // the end of the vector, so later entries would not count.
        const int lo = n > 0 ? *std::min_element(x.richnessA.begin(), x.richnessA.begin() + n) : 0;
        const int hi = n > 0 ? *std::max_element(x.richnessA.begin(), x.richnessA.begin() + n) : 0;
        std::fprintf(f, "Minimum richness:\t%d\tMaximum richness:\t%d\n", lo, hi);
        if (s.interactionsOpt) {
            std::fprintf(f, "\nEcosystem data matrix (%d ecosystem variables and their interaction(s) in rows and %d "
                         "pooled community sites in columns):\n", x.P, n);
            PrintMatrixTab(f, x.P, n, x.EA, sDigits);
        } else {
            std::fprintf(f, "\nEcosystem data matrix (%d ecosystem variables in rows and %d pooled community sites in "
                         "columns):\n", x.F, n);
            PrintMatrixTab(f, x.F, n, x.EA, sDigits);
        }
        std::fprintf(f, "\nWithin pooled units variance of ecosystem variables (%d ecosystem variables in rows and "
                     "%d community sites in columns):\n", x.F, n);
        // envVar, cwmA and cwmVar hold one community per row, whereas their headings announce the
        // variables in rows. PrintMatrixTab_T is given the stored shape, here n by F, and turns it
        // on output; the plain printer would contradict the heading.
        PrintMatrixTab_T(f, n, x.F, x.envVar, sDigits);
        std::fprintf(f, "\nCommunity weighted means (CWM) for %d traits in rows and %d pooled communities in "
                     "columns:\n", x.t, n);
        PrintMatrixTab_T(f, n, x.t, x.cwmA, sDigits);
        std::fprintf(f, "\nWithin pooled units CWM variance (%d CWM in rows and %d community sites in columns):\n",
                     x.t, n);
        PrintMatrixTab_T(f, n, x.t, x.cwmVar, sDigits);
    }
    // Both formats take the number of communities and then the number of OTUs, so one argument
    // list fits either of them.
    std::fprintf(f, s.samplingMode == 's'
                        ? "\nRandom sample of community data matrix with %d community sites in rows and %d OTUs in "
                          "columns (normalised to unit community total:\n"
                        : "\nCommunity data matrix with %d community sites in rows and %d OTUs in columns "
                          "(normalised to unit community total:\n", n, O);
    PrintMatrixTab(f, n, O, x.relA, sDigits);
    PutDiversityOf(f, n, O, x.relA, "\n\n", "composition matrix W", "composition matrix W");
    PutOrdination(f, x, x.relA, x.pcoaW, x.nAxesW, x.lambdaW,
                  "\nOrdination (Principal Coordinates Analysis, PCOA) of composition matrix W:", "composition matrix W");
    // The blocks below keep their Beals titles even when W has taken the place of Y, so this note
    // has to come before the first of them.
    if (s.bealsAnswer == 'w')
        std::fputs("\n\nNOTE THAT in all analyses below involving Beals transformed composition matrix Y, including "
                   "ordinations, it has been replaced by the original composition matrix (W) (e.g., matrix Y used "
                   "for the correlation r(XY) was actually matrix W).\n", f);
    PutDiversityOf(f, n, O, x.Y, "\n", "Beals smoothed composition matrix Y", "Beals-smoothed composition matrix Y");
    // WriteFunctionalDiversity uses the same nAxesYAll and pcoaY, so an axis number means the same
    // axis in both parts of the report.
    PutOrdination(f, x, x.Y, x.pcoaY, x.nAxesYAll, x.lambdaY,
                  "\nOrdination (Principal Coordinates Analysis, PCOA) of Beals smoothed composition matrix Y:",
                  "Beals-smoothed composition matrix Y");
}

// Uses the same block as W and Y, which lets the figures of the three matrices be compared line by
// line. x.X must have been formed before the call.
void WriteDiversityOfX(FILE* f, const SimulatedDataSet& x)
{
    const int n = x.nCommunities, O = x.nOTUs;
    PutDiversityOf(f, n, O, x.X, "\n", "fuzzy-weighted composition matrix X", "fuzzy-weighted composition matrix X");
}

// Computes the functional diversity of each community from W and again from X, with the same
// dissimilarities Sb and OTU weights, and correlates the two results. The last lines relate
// richness and functional diversity to the ordination axes of Y.
void WriteFunctionalDiversity(FILE* f, const SimulatedDataSet& x, const int* otuWeights)
{
    const int n = x.nCommunities, O = x.nOTUs;
    std::vector<double> fdW(n), fdX(n);
    RaoIndex_Weight_Matrix(n, O, x.relA, x.Sb, fdW.data(), false, sqrtDissimOpt_RaoTraits, otuWeights,
                           restrictRaoWithinOpt, false, functionalDiversityRaoOpt);
    MatrixOwner work;
    // X can give weight to an OTU that is absent from a community, and such cells are set to 0 in
    // this copy. With W (0.5, 0.5, 0) and X (0.4, 0.4, 0.2) the row becomes (0.4, 0.4, 0), which
    // no longer sums to 1. x.X keeps its values.
    double** present = work.Make(n, O);
    for (int i = 0; i < n; ++i)
        for (int o = 0; o < O; ++o) present[i][o] = x.relA[i][o] > 0 ? x.X[i][o] : 0;
    RaoIndex_Weight_Matrix(n, O, present, x.Sb, fdX.data(), false, sqrtDissimOpt_RaoTraits, otuWeights,
                           restrictRaoWithinOpt, true, functionalDiversityRaoOpt);
    std::fprintf(f, functionalDiversityRaoOpt
                        ? "\nFunctional diversity (Rao entropy) for %d community sites computed using composition "
                          "matrix W:\n"
                        : "\nFunctional diversity (Euclidean Diversity Coefficient, Champely&Chessel 2002) for %d "
                          "community sites computed using using composition matrix W:\n", n);
    PrintVectorTab(f, n, fdW.data(), sDigits);
    std::fprintf(f, functionalDiversityRaoOpt
                        ? "\nFunctional diversity (Rao entropy) for %d community sites computed using fuzzy-weighted "
                          "composition matrix X:\n"
                        : "\nFunctional diversity (Euclidean Diversity Coefficient, Champely&Chessel 2002) for %d "
                          "community sites computed using fuzzy-weighted composition matrix X:\n", n);
    PrintVectorTab(f, n, fdX.data(), sDigits);
    std::fprintf(f, "\nCorrelation (Pearson coefficient) between functional diversity computed using composition "
                 "matrix W and fuzzy-weighted composition X:\t%g\n", Correlation2VecMV(n, fdW.data(), fdX.data()));
    std::fputs("\n", f);
    // The richness values are whole numbers and the correlation takes doubles, so the first n are
    // converted once, ahead of the loop over the axes.
    std::vector<double> richness(x.richnessA.begin(), x.richnessA.begin() + n);
    for (int a = 0; a < std::min(x.nAxesYAll, maxReportedAxes); ++a) {
        std::fprintf(f, "Correlation between final OTU richness in communities and PCOA ordination axis\t%d of "
                     "composition matrix Y:\t%g\n", a + 1, Correlation2VecMV(n, richness.data(), x.pcoaY[a]));
        // x.R is read from the data set and must be filled before this function runs; fdW and fdX
        // do not enter this line.
        std::fprintf(f, "Correlation between functional diversity and PCOA ordination axis\t%d of composition "
                     "matrix Y:\t%g\n", a + 1, Correlation2VecMV(n, x.R, x.pcoaY[a]));
    }
}
