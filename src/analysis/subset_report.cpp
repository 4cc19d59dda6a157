/*
 * Turns the finished test record of one trait subset into report text on d.print.
 * WriteSubsetReport works out whether the subset holds a qualitative trait, passes that flag to
 * the section writers, and picks the section that matches opt_ro: correlations, regression or
 * analysis of variance. Diversity follows in every mode, and ordinations close the report for
 * matrix correlations. The writers share the session globals and the arrays of d, some of which
 * the record also points to, so the order of the sections matters: after a bootstrap the observed
 * data are formed again between the diversity and the ordinations.
 */
#include "analysis/subset_report.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "analysis/statistics_catalogue.h"
#include "analysis/trait_helpers.h"
#include "measures/rao.h"
#include "numeric/helpers.h"
#include "numeric/matrix_algebra.h"
#include "numeric/ordination.h"
#include "numeric/printers.h"
#include "numeric/standardization.h"
#include "numeric/statistics.h"
#include "session/globals.h"

namespace {

using Record = PermTest_FunctionalPhyl_Correl_Input;

// format must contain exactly one string conversion; it lets a caller change the padding of the
// labels while the choice of traits stays in one place.
void WriteSubsetLabels(FILE* f, const FunctionalAnalysisData& d, const char* format = "%s\t")
{
    for (int k = 0; k < nch; k++)
        if (d.selection[size_t(k)] == 1) std::fprintf(f, format, chLabel[k]);
}

// A statistic's line: its label text, then observed value, P, SES, E, LL, UL and the
// asymmetry-based P-value, each from its block of the record.
void WriteStatistic(FILE* f, const Record& rec, int k, const char* text)
{
    // The catalogue number k decides where every value is read, so the text and k must name the
    // same statistic; nothing here checks that they agree.
    const StatisticResults s = ResultsOf(rec, k);
    std::fprintf(f, "%s\t%g\tP=\t%g\tSES=\t%g\tE=\t%g\tLL=\t%g\tUL=\t%g\tasymmetry-based P-value=\t%g\n", text,
                 s.observed, s.p, s.ses, s.expected, s.lower, s.upper, s.asymP);
}

// Runs before the other sections and changes d.T on the way.
void WriteDetailedMatrices(FILE* f, FunctionalAnalysisData& d, const Record& rec, bool nominal)
{
    std::fprintf(f, "\nTraits:\t");
    WriteSubsetLabels(f, d);
    std::fprintf(f, "\n");
    // Trait averages are left out when the subset holds a qualitative trait; matrix X is written
    // in both cases.
    if (!nominal) {
        std::fprintf(f, "\nMatrix T with trait averages at community level (%d communities x %d traits):\n", ncsm, nch);
        PrintMatrix(f, ncsm, nch, d.T, sDigits, 0);
        std::fprintf(f, "\n");
        // Normalizes in place, so d.T, and rec.T with it, no longer holds plain averages from here
        // on. Later sections do not read d.T: the ordinations form their own averages, and the
        // array is filled anew for the next subset.
        NormalizeColsSelectedRowsMV(ncsm, nch, d.T, d.T, relSelect);
        std::fprintf(f, "\nMatrix T with normalized traits at community level (%d communities x %d traits adjusted to unit length):\n",
                     ncsm, nch);
        PrintMatrix(f, ncsm, nch, d.T, sDigits, 0);
        std::fprintf(f, "\n");
    }
    // The same choice as in FillRecord and WriteOrdinations: the record's X belongs to fuzzy types
    // only when fuzzy is 3, otherwise the crisp composition is shown. The three places have to
    // change together.
    if (fuzzy == 3) {
        std::fprintf(f, "Pooled performance matrix X (%d communities x %d types) after fuzzy-weighting by the selected traits.\n",
                     ncsm, d.nTypes);
        std::fprintf(f, "Selected traits:\t");
        WriteSubsetLabels(f, d);
        std::fprintf(f, "\n");
        PrintMatrix(f, ncsm, d.nTypes, rec.X, sDigits, 0);
        std::fprintf(f, "\n");
    } else {
        std::fprintf(f, "\nPooled performance matrix X (%d communities x %d crisp types):\n", ncsm, d.nTypes);
        PrintMatrix(f, ncsm, d.nTypes, d.crispX, sDigits, 0);
        std::fprintf(f, "\n");
    }
}

// Describes the settings that hold for the whole run, which is why the caller asks for it with the
// first tested subset only.
void WriteNotes(FILE* f, const Record& rec)
{
    // Names the statistic of the chosen mode; a mode outside 1 to 5 gets no introduction and the
    // remaining notes still follow.
    switch (opt_ro) {
    case 1:
        if (opt_MatrixCorr == 'r') {
            std::fprintf(f, "\n\nThe statistics shown below are Rd matrix correlations (Omelka & Hudecovaa 2013). ");
            std::fprintf(f, squareDistMatrixOpt
                                ? "Squared dissimilarities were used, thus the statistic is equivalent to the RV coefficient of Escoufier (1973).\n"
                                : "Unsquared dissimilarities were used.\n");
        } else {
            std::fprintf(f, "\n\nThe statistics shown below are Mantel type matrix correlations. ");
            std::fprintf(f, squareDistMatrixOpt ? "Squared dissimilarities were used.\n" : "Unsquared dissimilarities were used.\n");
        }
        break;
    case 2: std::fprintf(f, "\nThe statistics shown below are Procrustes correlations (traceW).\n"); break;
    case 3: std::fprintf(f, "\nThe statistics shown below are RV coefficients (Escoufier 1973).\n"); break;
    case 4: std::fprintf(f, "\nThe statistics shown below are the r square and regression coefficients.\n"); break;
    case 5: std::fprintf(f, "\nThe statistics shown below are pseudo-F values (between/within groups sum of squares).\n"); break;
    default: break;
    }
    // Explains the columns that WriteStatistic prints, so it is limited to the three modes that
    // call it.
    if (opt_ro >= 1 && opt_ro <= 3) {
        std::fprintf(f, "Each statistics is followed by the corresponding p-value, standardized effect size (SES), expected value obtained under H0, ");
        // The percent sign is passed as a character argument, which gives "95% confidence
        // interval" without an escape in the text. In the bootstrap wording it must come before
        // niter, matching the order of the conversions.
        if (doBootstrapOpt)
            std::fprintf(f, "95%c confidence interval of the observed value obtained in %d bootstrap samples, and asymmetry-based P-value.\n",
                         '%', niter);
        else
            std::fprintf(f, "95%c confidence interval under H0, and asymmetry-based P-value.\n", '%');
        if (oneMatrixPermPartialCorr)
            std::fprintf(f, "The tests for partial correlation involved the permutation of only the first matrix (according to Hastel et al. 2009 and Hastel & Selvut 2010).\n");
        else
            std::fprintf(f, "The tests for partial correlation involved the permutation of both matrices based on the same traits matrix B, so that based on the null model the same permutations affected simultaneously T, X and R matrices.\n");
        std::fprintf(f, nonParametricSES_opt ? "Standardized effect sizes (SES) shown below are non-parametric.\n"
                                             : "Standardized effect sizes (SES) shown below are parametric.\n");
    }
    // The letter t stands for the taxa shuffle; any other value is described as a site shuffle in
    // the last branch.
    if (optTaxaSiteShuffle == 't') {
        std::fprintf(f, "\nProbability of finding more extreme correlations involving matrices T, X and P under null models described in Hastel et al. (2009) and Hastel & Selvut (2010).\n");
        std::fprintf(f, "Null model involved (1) permutation among OTUs vectors in matrix B for those correlations involving matrices T and X, (2) permutation among vectors in matrix Q for those correlations involving matrix P (ro(PE), ro(PT) and ro(PE.X)), and (3) identical permutation among row vectors in both matrices U and Q, for ro(PX) and ro(PX.T). Matrix W and, if present, environmental matrix E are not permuted.\n");
        std::fprintf(f, "Null model based on taxa shuffle, i.e. among OTU vectors in the traits (and if the case phylogenetic) matrix, ");
        std::fprintf(f, doBootstrapOpt ? "which was combined with a BOOTSTRAP sample of compositional matrix W and, if present, the corresponding environmental matrix E.\n"
                                       : "keeping compositional matrix W and, if present, environmental matrix E constant.\n");
        // Three wordings: the same shuffle as for the other statistics, a within-plot shuffle on
        // fuzzy-weighted composition, or a within-plot shuffle on present OTUs. The middle one
        // looks at the record's flag, which FillRecord sets only when each type is one OTU.
        if (!withinPlotPermDiversityOpt)
            std::fprintf(f, "For testing functional diversity, used the same procedure described above for the other statistics.\n");
        else if (rec.useFDFuzzyWeightedOpt)
            std::fprintf(f, "For testing functional diversity used instead a permuted fuzzy-weighted composition combined with a modified within-plot taxa shuffle permutation among locally present OTUs (Botta-Dukat & Czucz 2016).\n");
        else
            std::fprintf(f, "For testing functional diversity used instead modified within-plot taxa shuffle permutation among locally present OTUs (Botta-Dukat & Czucz 2016).\n");
        // The grouping vector is printed only when the permutations are restricted by it, with one
        // group number per OTU.
        if (optRestrictPermutNullModel == 1) {
            std::fprintf(f, "Permutations of OTUs: Restricted within the following groups:\nNesting groups for %d OTUs:\t", tcst);
            PrintVectorTab(f, tcst, nestingMembershipOTUs);
        } else {
            std::fprintf(f, "Permutations of OTUs: Unrestricted\n");
        }
    } else {
        std::fprintf(f, "Null model based on site shuffle, i.e. among community vectors in the resulting matrix of communities by weighted mean traits, fuzzy-weighted composition, Beals smoothed composition, functional diversity, and phylogenetic diversity, keeping constant the trait and phylogenetic matrices.\n");
    }
    std::fprintf(f, "Probability of an OTU occurring in a community was NOT weighted by its frequency in the community set.\n");
    if (opt_ro >= 1 && opt_ro <= 3) {
        // The byte escapes spell the less-or-equal and greater-or-equal signs in UTF-8. A
        // hexadecimal escape runs on as long as hexadecimal digits follow, so the space after each
        // one has to stay.
        if (twoTailedTest)
            std::fprintf(f, "Permutation tests of non-partial matrix correlations generated one-tailed P-values.\nPermutation tests of partial matrix correlations generated P-values according to the observed value of the correlation being larger or smaller than the median of values found under the null hypothesis. If smaller than the median, P(valueH0 \xe2\x89\xa4 obs), if larger or equal, P(valueH0 \xe2\x89\xa5 obs) was computed.\n");
        else
            std::fprintf(f, "Permutation tests of all matrix correlations generated one-tailed P-values, even for partial correlations.\n");
    }
    // Reads the record's flag and not the session option, so the text states which composition the
    // test was told to use: the option alone is not enough when types are not single OTUs.
    if (rec.useFDFuzzyWeightedOpt)
        std::fprintf(f, "\nThe correlations involving functional or phylognetic diversity were computed with FUZZY-WEIGHTED composition X (or P).\n");
    else
        std::fprintf(f, "\nThe correlations involving functional or phylogenetic diversity were computed with composition matrix W.\n");
    std::fprintf(f, functionalDiversityRaoOpt ? "Functional (and phylogenetic) diversity measured by RAO entropy.\n"
                                              : "Functional (and phylogenetic) diversity measured by Euclidean Diversity Coefficient (EDC, Champely & Chessel 2002).\n");
    // The iteration count and the seed are printed with the results so that a run can be set up
    // again with the same values.
    std::fprintf(f, "\nNumber of iterations for permutation tests: %d\n", niter);
    std::fprintf(f, "Random generator seed: %u\n", rseed);
}

// Two conditions decide which lines appear. Statistics with E in their label need environmental
// variables, and those with T in their label are skipped for a subset with a qualitative trait.
// The order of the calls is the order of the report, which differs from the catalogue order.
void WriteCorrelationStatistics(FILE* f, const FunctionalAnalysisData& d, const Record& rec, bool nominal)
{
    namespace s = statistic;
    const bool env = nenv > 0;
    if (env && !nominal) WriteStatistic(f, rec, s::TE, "Convergence (TCAP): r(TE)=");
    if (env) WriteStatistic(f, rec, s::XE, "Both TCAP and Divergence (TDAP): r(XE)=");
    if (env && !nominal) WriteStatistic(f, rec, s::XE_T, "TDAP: r(XE.T)=");
    if (env) {
        // These three need no trait averages, so they are written for qualitative traits as well.
        WriteStatistic(f, rec, s::RE, "Alpha trait divergence (correlation between ecosystem variables and functional diversity): r(RE)=");
        WriteStatistic(f, rec, s::RE_G, "Alpha trait divergence after controlling taxonomic diversity (partial correlation between ecosystem variables and functional diversity, considering taxonomic diversity as covariable): r(RE_G)=");
        WriteStatistic(f, rec, s::GE, "Alpha divergence (correlation between ecosystem variables and Gini-Simpson taxonomic diversity): r(GE)=");
    }
    if (env && !nominal) WriteStatistic(f, rec, s::XE_TR, "Beta divergence indicated by partial correlation: r(XE.TR)=");
    if (env) WriteStatistic(f, rec, s::VE, "Beta trait divergence (correlation between ecosystem variables (E) and squared deviations of observed T from predicted T on E): r(VE)=");
    // From here to the detail block the statistics compare with Y instead of E, so they do not
    // depend on env.
    std::fprintf(f, "\nCorrelations with Beals smoothed community matrix (Y) considering OTU's co-occurences weighted by their abundances according to DeCaceres&Legendre (2008):\n");
    if (!nominal) WriteStatistic(f, rec, s::TY, "r(TY)=");
    WriteStatistic(f, rec, s::XY, "r(XY)=");
    if (!nominal) {
        WriteStatistic(f, rec, s::XY_T, "r(XY.T)=");
        WriteStatistic(f, rec, s::XY_TR, "r(XY.TR)=");
    }
    WriteStatistic(f, rec, s::RY, "r(RY)=");
    // Repeats the type count, traits and type sizes beside the statistics when details are wanted.
    // The sizes are those counted on the crisp belonging, also when the types are fuzzy.
    if (printDetail == 1) {
        std::fprintf(f, fuzzy == 0 ? "\nNumber of crisp types:\t%d\nTraits:\t" : "\nNumber of fuzzy types:\t%d\nTraits:\t", d.nTypes);
        WriteSubsetLabels(f, d, "%-2s\t");
        std::fprintf(f, "\nNumber of OTUs in each type:\t");
        for (int n : d.typeSizes) std::fprintf(f, "%d\t", n);
        std::fprintf(f, "\n");
        if (env) {
            std::fprintf(f, "\nSelected ecological variables (factors or effects):\t");
            // envIndex holds the numbers of the selected variables in the full list, so the labels
            // are looked up through it.
            for (int v : d.envIndex) std::fprintf(f, "%s\t", envLabel[v]);
            std::fprintf(f, "\n");
        }
    }
    // Everything below reads results that exist only when the phylogeny entered the test.
    if (!d.phylogeny) return;
    // Written by hand because its line has an extra piece of text between the expected value and
    // the limits; the values still come through the catalogue.
    const StatisticResults bf = ResultsOf(rec, s::BF);
    std::fprintf(f, "\nPhylogenetic signal at OTU (species) level ro(BF) = \t%g\tP=\t%g\tSES=\t%g\tE=\t%g\t95%c confidence interval under H0\tLL=\t%g\tUL=\t%g\tasymmetry-based P-value=\t%g\n",
                 bf.observed, bf.p, bf.ses, bf.expected, '%', bf.lower, bf.upper, bf.asymP);
    std::fprintf(f, "\nPhylogenetically structured assembly patterns (PSAP):\n");
    // The same two conditions apply again. ro(PX) stands under neither, as it involves no E and no
    // averages T.
    if (env) WriteStatistic(f, rec, s::PE, "Correlation of PSAP to ecological variables: ro(PE)=");
    if (!nominal) WriteStatistic(f, rec, s::PT, "Correlation of PSAP to TCAP: ro(PT)=");
    WriteStatistic(f, rec, s::PX, "Correlation of PSAP to both TCAP and TDAP: ro(PX)=");
    if (!nominal) WriteStatistic(f, rec, s::PX_T, "Correlation of PSAP to TDAP: ro(PX.T)=");
    if (env && !nominal) WriteStatistic(f, rec, s::TE_P, "Removing phylogeny from TCAP: ro(TE.P)=");
    if (env) WriteStatistic(f, rec, s::XE_P, "Removing phylogeny from both TCAP and TDAP: ro(XE.P)=");
    if (env && !nominal) {
        WriteStatistic(f, rec, s::XE_TP, "Removing phylogeny from TDAP: ro(XE.TP)=");
        WriteStatistic(f, rec, s::PE_T, "Removing TCAP from phylogeny: ro(PE.T)=");
    }
    if (env) {
        WriteStatistic(f, rec, s::PE_X, "Removing TCAP and TDAP from phylogeny: ro(PE.X)=");
        WriteStatistic(f, rec, s::FE, "Alpha divergence (correlation between environmental variables and phylogenetic diversity): r(FE)=");
    }
}

// Writes the coefficients of one response, one line per environmental variable and then the
// intercept. response is a column number of the regression arrays: 0 to nch - 1 for the traits,
// nch for functional and nch + 1 for phylogenetic diversity.
void WriteFactorLines(FILE* f, const FunctionalAnalysisData& d, const Record& rec, int response)
{
    // Row j of the coefficients belongs to the j-th selected variable, not to variable j of the
    // full list. With envIndex 2 and 5, row 1 is printed with the label of variable 5.
    for (int j = 0; j < d.nE; j++)
        std::fprintf(f, "Factor:\t%s\tcoeff=\t%g\tp-value=\t%g\tSES=\t%g\tE=\t%g\n", envLabel[d.envIndex[size_t(j)]],
                     rec.regCoef[j][response], rec.regPValueCoef[j][response], rec.regSesCoef[j][response],
                     rec.regExpectedCoef[j][response]);
    std::fprintf(f, "Intercept=\t%g\n", rec.regIntercept[response]);
}

// Walks over the responses in the column order of the arrays from AllocateModeArrays: traits
// first, then functional diversity at nch and phylogenetic diversity at nch + 1. The caller makes
// sure that there are environmental variables.
void WriteRegression(FILE* f, const FunctionalAnalysisData& d, const Record& rec, bool nominal)
{
    std::fprintf(f, "\n\nREGRESSION MODELS");
    std::fprintf(f, "\nFor each response variable, the r square, and regression coefficients for each environmental factor, and corresponding p-values are shown below:\n");
    if (!nominal)
        for (int s = 0; s < nch; s++) {
            // Unselected traits keep their place in the arrays, so s remains the trait number and
            // is not renumbered within the subset.
            if (d.selection[size_t(s)] != 1) continue;
            std::fprintf(f, "\nTrait:\t%s\tr-square=\t%g\tp-value=\t%g\tSES=\t%g\tE=\t%g\n", chLabel[s], rec.regR2[s],
                         rec.regPValueR2[s], rec.regSesR2[s], rec.regExpectedR2[s]);
            WriteFactorLines(f, d, rec, s);
        }
    std::fprintf(f, "\nFunctional diversity:\t\tr-square=\t%g\tp-value=\t%g\n", rec.regR2[nch], rec.regPValueR2[nch]);
    WriteFactorLines(f, d, rec, nch);
    // The place nch + 1 is allocated in any case, but is read only when the phylogeny entered the
    // test.
    if (d.phylogeny) {
        std::fprintf(f, "\nPhylogenentic diversity:\t\tr-square=\t%g\tp-value=\t%g\tSES=\t%g\tE=\t%g\n", rec.regR2[nch + 1],
                     rec.regPValueR2[nch + 1], rec.regSesR2[nch + 1], rec.regExpectedR2[nch + 1]);
        WriteFactorLines(f, d, rec, nch + 1);
    }
}

// F, P, S and E are the same field taken from the four blocks of observed values, P-values, effect
// sizes and expected values. Mixing fields in one call would combine results of different
// responses.
void WritePseudoF(FILE* f, const char* label, const Record& rec, const double* F, const double* P, const double* S,
                  const double* E, int j)
{
    (void)rec;
    std::fprintf(f, "Factor:\t%s\tPseudo-F=\t%g\tp-value=\t%g\tSES=\t%g\tE=\t%g\n", label, F[j], P[j], S[j], E[j]);
}

// Lists the factor states first and then one pseudo-F line per factor for each response.
// Multivariate responses are T, X and P; functional and phylogenetic diversity are single
// variables.
void WriteAnova(FILE* f, const FunctionalAnalysisData& d, const Record& rec, bool nominal)
{
    std::fprintf(f, "\n\nANALYSIS OF VARIANCE\n");
    std::fprintf(f, "Selected communities:\n");
    for (int c = 0; c < ncsm; c++) std::fprintf(f, "%d\t", relSelect[c]);
    std::fprintf(f, "\n");
    std::fprintf(f, "\nSelected traits:\t");
    WriteSubsetLabels(f, d);
    std::fprintf(f, "\n");
    std::fprintf(f, "\nSelected factors and observation states in %d communities:\n", ncsm);
    for (int j = 0; j < d.nE; j++) {
        std::fprintf(f, "Factor:\t%s\tStates:\t", envLabel[d.envIndex[size_t(j)]]);
        // In this mode FillRecord points rec.E to the variables as read, so the values are factor
        // states. The cast drops any decimals: 2.0 is printed as 2.
        for (int c = 0; c < ncsm; c++) std::fprintf(f, "%d\t", static_cast<int>(rec.E[c][j]));
        std::fprintf(f, "\n");
    }
    // The letters name blocks here, while the same letters after the dot name responses. F.R is
    // the observed pseudo-F of functional diversity, F.F that of phylogenetic diversity and P.P
    // the P-value of matrix P.
    const AnovaArrays &F = rec.anovaF, &P = rec.anovaPValue, &S = rec.anovaSes, &E = rec.anovaExpected;
    auto label = [&](int j) { return envLabel[d.envIndex[size_t(j)]]; };
    if (!nominal) {
        std::fprintf(f, "\nMANOVA using matrix T (community weighted means) as multivariate response:\n");
        // Each factor gets its multivariate line followed directly by its lines for the single
        // traits, so the two levels stay together.
        for (int j = 0; j < d.nE; j++) {
            WritePseudoF(f, label(j), rec, F.T, P.T, S.T, E.T, j);
            std::fprintf(f, "ANOVA for each selected individual trait the pseudo-F (between/within groups sum of squares) and corresponding p-values are shown below:\n");
            for (int s = 0; s < nch; s++) {
                // The trait columns cover all nch traits; only those of the subset are written.
                if (d.selection[size_t(s)] != 1) continue;
                std::fprintf(f, "Trait:\t%s\tPseudo-F=\t%g\tp-value=\t%g\tSES=\t%g\tE=\t%g\n", chLabel[s], F.traits[j][s],
                             P.traits[j][s], S.traits[j][s], E.traits[j][s]);
            }
            std::fprintf(f, "\n");
        }
    }
    std::fprintf(f, "MANOVA using matrix X (fuzzy-weighted community composition using all selected traits) as multivariate response:\n");
    for (int j = 0; j < d.nE; j++) WritePseudoF(f, label(j), rec, F.X, P.X, S.X, E.X, j);
    // The P and F fields are written only with a phylogeny; the lines for X and R do not depend on
    // it.
    if (d.phylogeny) {
        std::fprintf(f, "MANOVA using matrix P (phylogenetically fuzzy-weighted community composition) as multivariate response:\n");
        for (int j = 0; j < d.nE; j++) WritePseudoF(f, label(j), rec, F.P, P.P, S.P, E.P, j);
    }
    std::fprintf(f, "\nANOVA using functional diversity (using all selected traits) as univariate response:\n");
    for (int j = 0; j < d.nE; j++) WritePseudoF(f, label(j), rec, F.R, P.R, S.R, E.R, j);
    if (d.phylogeny) {
        std::fprintf(f, "ANOVA using phylogenetic diversity as univariate response:\n");
        for (int j = 0; j < d.nE; j++) WritePseudoF(f, label(j), rec, F.F, P.F, S.F, E.F, j);
    }
}

// A diversity vector over the communities: Rao entropy (raoForm) or the Euclidean diversity
// coefficient of the rows of X, with the resemblance between their columns.
std::vector<double> Diversity(double** X, double** resemblance, bool isDissim, bool sqrtD, bool raoForm, bool relativize)
{
    // One value per community. X needs tcst columns that stand for the same OTUs as the
    // resemblance, so callers with X or P first check that types or taxa are OTUs.
    std::vector<double> v(size_t(std::max(ncsm, 1)), 0.0);
    RaoIndex_Weight_Matrix(ncsm, tcst, X, resemblance, v.data(), isDissim, sqrtD, weight_OTUs, restrictRaoWithinOpt != 0,
                           relativize, raoForm);
    return v;
}

// Writes effective numbers, 1 / (1 - value): a diversity of 0 gives 1, and 0.75 gives 4. With a
// second vector b it writes the difference of the two effective numbers.
void WriteJostLine(FILE* f, const char* heading, const std::vector<double>& a, const std::vector<double>* b)
{
    std::fprintf(f, "%s", heading);
    for (int c = 0; c < ncsm; c++) {
        // For redundancy each diversity is converted before subtracting. With D = 0.75 and Rf =
        // 0.5 the result is 4 - 2 = 2, whereas converting the difference 0.25 would give about
        // 1.33.
        const double x = 1.0 / (1.0 - a[size_t(c)]);
        std::fprintf(f, "%g\t", b ? x - 1.0 / (1.0 - (*b)[size_t(c)]) : x);
    }
}

// The plain indices come first, then the measures from X where they apply, the residuals V, the
// phylogenetic part and finally the effective numbers. D, FR and PR are printed as they were
// formed before the test.
void WriteDiversity(FILE* f, FunctionalAnalysisData& d, const Record& rec)
{
    // Uses the session option, not the record's narrower flag, so the coefficient on W is still
    // written when types are not single OTUs. The blocks on X and P make their own checks.
    const bool extra = !functionalDiversityRaoOpt || useFDFuzzyWeightedOpt;
    std::fprintf(f, "\n\nDIVERSITY");
    std::fprintf(f, "\nOTU richness in each community:\n");
    PrintVectorTab(f, ncsm, d.richness.data());
    std::fprintf(f, "\nMinimum richness:\t%d\tMaximum richness:\t%d\n", minVector(ncsm, d.richness.data()),
                 maxVector(ncsm, d.richness.data()));
    std::fprintf(f, "\nGini-Simpson index (D) within each community (equivalent to Rao quadratic entropy with null, crisp, similarities, and based on composition matrix W):\n");
    PrintVectorTab(f, ncsm, d.D.data(), sDigits);
    std::fprintf(f, sqrtDissimOpt_RaoTraits
                        ? "\nRao quadratic entropy within each community, using composition matrix W, considering trait dissimilarities [D=sqrt(1-GowerIndex)] between OTUs (Rf):\n"
                        : "\nRao quadratic entropy within each community, using composition matrix W, considering trait dissimilarities [D=1-GowerIndex] between OTUs (Rf):\n");
    // Takes the same arguments as the call in EvaluateSubset, from which FR was derived. Change
    // both calls together, or the printed Rf and FR would follow different definitions. The first
    // false says that d.Sb holds similarities.
    RaoIndex_Weight_Matrix(ncsm, tcst, d.W_TCAP, d.Sb, d.Rf.data(), false, sqrtDissimOpt_RaoTraits, weight_OTUs,
                           restrictRaoWithinOpt != 0, false);
    PrintVectorTab(f, ncsm, d.Rf.data(), sDigits);
    std::fprintf(f, "\nFunctional redundancy in each community (FR = D-Rf):\n");
    PrintVectorTab(f, ncsm, d.FR.data(), sDigits);

    // Diversities from X read its columns as OTUs: written only with one type per OTU, on
    // the rows of X as shares of their totals.
    if (extra) {
        // Without this check the columns of X would be types, and d.Sb, which compares OTUs, would
        // not fit them.
        if (d.typesAreOTUs) {
            std::fprintf(f, "\nFunctional diversity (Rao entropy) computed using fuzzy-weighted composition matrix X:\n");
            // The returned vector is a temporary that lives until the print call has ended, so its
            // pointer may be passed on directly but must not be stored. The two last flags ask for
            // the Rao form on rows scaled to shares.
            PrintVectorTab(f, ncsm, Diversity(rec.X, d.Sb, false, sqrtDissimOpt_RaoTraits, true, true).data(), sDigits);
        }
        std::fprintf(f, "\nFunctional diversity (Euclidean Diversity Coefficient, Champely & Chessel 2002) computed using composition matrix W:\n");
        // W is used without scaling the rows to shares, unlike the calls with X and P, which pass
        // true as the last argument.
        PrintVectorTab(f, ncsm, Diversity(d.W_TCAP, d.Sb, false, sqrtDissimOpt_RaoTraits, false, false).data(), sDigits);
        if (d.typesAreOTUs) {
            std::fprintf(f, "\nFunctional diversity (Euclidean Diversity Coefficient, Champely & Chessel 2002) computed using fuzzy-weighted composition matrix X:\n");
            PrintVectorTab(f, ncsm, Diversity(rec.X, d.Sb, false, sqrtDissimOpt_RaoTraits, false, true).data(), sDigits);
        }
    }

    const int nE = d.nE;
    std::fprintf(f, "\n\nSquared residuals (V) in the regression of T on %d environmental factors E, for %d traits by %d communities):\n",
                 nE, nch, ncsm);
    // The heading announces traits by communities, while d.V is held with communities as rows,
    // hence a different printing routine from the one used for T and X.
    PrintMatrixTab_T(f, ncsm, nch, d.V, sDigits);
    std::fprintf(f, "\n");

    if (d.phylogeny) {
        std::fprintf(f, "\n\nPHYLOGENETIC DIVERSITY");
        // The heading tells whether the phylogenetic input was already a dissimilarity or had to
        // be transformed from a similarity.
        std::fprintf(f, d.SfIsDissim
                            ? "\nRao quadratic entropy (Rp) within each community, considering phylogenetic dissimilarities between OTUs, and based on composition matrix W:\n"
                            : "\nRao quadratic entropy (Rp) within each community, considering phylogenetic dissimilarities obtained by transformation of input similarities [D= sqrt(1-S)] between OTUs, and based \xc3\xa5on composition matrix W:\n");
        PrintVectorTab(f, ncsm, d.Rp.data(), sDigits);
        std::fprintf(f, "\nPhylogenetic redundancy in each community (PR = D-Rp):\n");
        PrintVectorTab(f, ncsm, d.PR.data(), sDigits);
    }

    std::fprintf(f, "\n\nDiversity using Jost (2006) correction");
    // The same indices as above, now as effective numbers. A null last argument means a single
    // diversity; the redundancy lines pass a second vector to subtract.
    WriteJostLine(f, "\nGini-Simpson index (D) within each community (equivalent to Rao quadratic entropy with null, crisp, dissimilarties, and based on composition matrix W):\n",
                  d.D, nullptr);
    WriteJostLine(f, "\nRao quadratic entropy within each community, considering trait dissimilarties (Qf) and based on composition matrix W:\n",
                  d.Rf, nullptr);
    WriteJostLine(f, "\nFunctional redundancy in each community (FR = D-Qf):\n", d.D, &d.Rf);
    if (d.phylogeny) {
        std::fprintf(f, "\n\nPHYLOGENETIC DIVERSITY");
        WriteJostLine(f, "\nRao quadratic entropy (Qp) within each community, considering phylogenetic dissimilarties and based on composition matrix W:\n",
                      d.Rp, nullptr);
        WriteJostLine(f, "\nPhylogenetic redundancy in each community (PR = D-Qp):\n", d.D, &d.Rp);
        // Follows the same rule as for the traits: the measure on W is always part of this block,
        // the two on P only when each taxon is one OTU.
        if (extra) {
            if (d.taxaAreOTUs) {
                std::fprintf(f, "\nPhylogenetic diversity (Euclidean Diversity Coefficient, Champely & Chessel 2002) computed using fuzzy-weighted composition matrix P:\n");
                // The resemblance is the phylogenetic one and may be of either kind, so
                // d.SfIsDissim is passed where the trait calls pass a fixed false. The square-root
                // option is the phylogenetic one too.
                PrintVectorTab(f, ncsm, Diversity(d.P, phylogenyRese, d.SfIsDissim, sqrtDissimOpt_RaoPhyl, false, true).data(), sDigits);
            }
            std::fprintf(f, "\nPhylogenetic diversity (Euclidean Diversity Coefficient, Champely & Chessel 2002) computed using composition matrix W:\n");
            PrintVectorTab(f, ncsm, Diversity(d.W_TCAP, phylogenyRese, d.SfIsDissim, sqrtDissimOpt_RaoPhyl, false, false).data(), sDigits);
            if (d.taxaAreOTUs) {
                std::fprintf(f, "\nPhylogenetic diversity  (Rao entropy) computed using fuzzy-weighted composition matrix P:\n");
                PrintVectorTab(f, ncsm, Diversity(d.P, phylogenyRese, d.SfIsDissim, sqrtDissimOpt_RaoPhyl, true, true).data(), sDigits);
            }
        }
    }
}

// ---- ordinations (matrix correlation only) ----

struct Ordination {
    // Owns scores, so the pointer is valid as long as the Ordination itself.
    MatrixOwner owner;
    double** scores = nullptr;
    std::vector<double> lambda;
    // Number of axes found. It starts at 0, and every loop over axes is bounded by it.
    int nAxes = 0;
    // Performs the ordination at once, from a matrix X with communities as rows and the
    // resemblance D between those communities.
    Ordination(int nCols, double** X, double** D)
    {
        double** V = owner.Make(ncsm, ncsm);
        // Each row is an axis and each column a community, so scores[t] is the whole axis t. There
        // cannot be more axes than communities, hence the square size.
        scores = owner.Make(ncsm, ncsm);
        lambda.assign(size_t(std::max(ncsm, 1)), 0.0);
        bool ok = false;
        OrdinationLib_D(ncsm, nCols, X, D, V, scores, &nAxes, lambda.data(), &ok, 1, 3, 1);
    }
    // Number of axes to print: with maxComponents at 5 and only 3 axes found, 3 are shown. The
    // eigenvalue lines ignore this limit and list all axes.
    int Shown() const { return std::min(maxComponents, nAxes); }
};

void WriteEigenvalues(FILE* f, const char* title, const Ordination& o)
{
    double sum = 0;
    // The total takes positive eigenvalues only. Eigenvalues 3 and 1 add up to 4 and are printed
    // as 75 and 25 percent.
    for (int a = 0; a < o.nAxes; a++)
        if (o.lambda[size_t(a)] > 0) sum += o.lambda[size_t(a)];
    std::fprintf(f, "%s", title);
    // The threshold is a literal in the text; the count beside it is the one returned by the
    // ordination. Changing the number here changes only what is printed.
    std::fprintf(f, "\nNumber of eigenvalues > %g: \t%d", 1e-06, o.nAxes);
    std::fprintf(f, "\nEigenvalues:\t");
    // sDigits gives the number of significant digits through the star in the format, so it must
    // come before the value.
    for (int a = 0; a < o.nAxes; a++) std::fprintf(f, "%8.*g\t", sDigits, o.lambda[size_t(a)]);
    std::fprintf(f, "\nPercentage:\t");
    for (int a = 0; a < o.nAxes; a++) std::fprintf(f, "%8.*g\t", sDigits, 100.0 * o.lambda[size_t(a)] / sum);
    std::fprintf(f, "\n");
}

// Axes are numbered from 1 for the reader, while the arrays start at 0. With n at 0 only the head
// text is written.
void WriteAxesHeader(FILE* f, const char* head, int n)
{
    std::fprintf(f, "%s", head);
    for (int a = 1; a <= n; a++) std::fprintf(f, "\t%d", a);
    std::fprintf(f, "\n");
}

// Rows "Axis:\t<t>\t" with the correlation of the axis with each column of M.
void WriteAxisColumnRows(FILE* f, const Ordination& o, int nShown, double** M, int nCols)
{
    for (int t = 0; t < nShown; t++) {
        std::fprintf(f, "Axis:\t%d\t", t + 1);
        // The two flags tell how each vector lies in its matrix: true takes row t of the scores,
        // false takes column j of M. Both then run over the communities.
        for (int j = 0; j < nCols; j++) std::fprintf(f, "%g\t", Correlation2SelectedVecMV(ncsm, true, t, o.scores, false, j, M));
        std::fprintf(f, "\n");
    }
}

// The "Axes" table: one row per column of M (labels), one correlation per axis.
void WriteColumnAxisTable(FILE* f, const Ordination& o, int nShown, double** M, const std::vector<int>& columns,
                          char* const* labels)
{
    // The transposed layout of WriteAxisColumnRows: here the axes are the columns of the table.
    WriteAxesHeader(f, "Axes", nShown);
    for (size_t r = 0; r < columns.size(); r++) {
        // Labels are taken by the position r in the list, not by columns[r], so labels has to run
        // parallel to columns. The traits can use chLabel directly because their list is simply 0
        // to nch - 1.
        std::fprintf(f, "%s", labels[r]);
        for (int t = 0; t < nShown; t++)
            std::fprintf(f, "\t%g", Correlation2SelectedVecMV(ncsm, true, t, o.scores, false, columns[r], M));
        std::fprintf(f, "\n");
    }
}

// Correlates the axes of one ordination (rows) with those of the Beals ordination (columns).
// rowFormat must contain exactly one integer conversion, for the axis number.
void WriteAgainstY(FILE* f, const Ordination& o, int nShown, const Ordination& y, int aY, const char* rowFormat)
{
    WriteAxesHeader(f, "PCOA axis of Y", aY);
    for (int t = 0; t < nShown; t++) {
        std::fprintf(f, rowFormat, t + 1);
        // Both flags are true because both vectors are axes, which are stored as rows.
        for (int u = 0; u < aY; u++) std::fprintf(f, "\t%g", Correlation2SelectedVecMV(ncsm, true, t, o.scores, true, u, y.scores));
        std::fprintf(f, "\n");
    }
}

// Ordinates Y first, since the sections on X and P compare their axes with those of Y. The
// correlation tables with averages and environment use the same prepared lists in all three
// sections.
void WriteOrdinations(FILE* f, FunctionalAnalysisData& d, const Record& rec, bool nominal)
{
    MatrixOwner scratch;
    double** cwm = scratch.Make(ncsm, nch);
    // Averages of all traits, not just the subset's: the selection argument is null and the values
    // come from d.B. d.T would not do, as it is formed for the selected traits and may have been
    // normalized by the detailed printout.
    MatrixProdSelectMV_Adjust_Weight(ncsm, tcst, tcst, nch, d.W_TCAP, d.B, cwm, nullptr, weight_OTUs);
    std::vector<int> allTraits(static_cast<size_t>(nch));
    for (int k = 0; k < nch; k++) allTraits[size_t(k)] = k;
    // envColumns and envLabels are filled in one loop so that they stay parallel, as
    // WriteColumnAxisTable needs. Columns of d.E count the selected variables, hence j there and
    // envIndex for the label.
    std::vector<int> envColumns(size_t(d.nE));
    std::vector<char*> envLabels;
    for (int j = 0; j < d.nE; j++) {
        envColumns[size_t(j)] = j;
        envLabels.push_back(envLabel[d.envIndex[size_t(j)]]);
    }

    // Kept as a named object, because the lambda below compares the other ordinations with it.
    const Ordination y(tcst, d.Y, d.DY);
    const int a = y.Shown();
    WriteEigenvalues(f, "\n\nOrdination (Principal Coordinates Analysis, PCOA) of BEALS smoothed composition matrix Y:", y);
    std::fprintf(f, "\nPCOA scores of Beals-transformed communities on the first %d ordination components:\n", a);
    PrintMatrixTab(f, a, ncsm, y.scores, sDigits);
    std::fprintf(f, "\nCorrelation coefficients between PCOA ordination scores of Beals-transformed communities and %d OTUs:\n", tcst);
    WriteAxisColumnRows(f, y, a, d.Y, tcst);
    // The averages are left out for a subset with a qualitative trait; the remaining tables are
    // written regardless.
    if (!nominal) {
        std::fprintf(f, "\nCorrelation coefficients between PCOA ordination scores of Beals-transformed communities and community weighted mean (CWM) traits:\n");
        WriteColumnAxisTable(f, y, a, cwm, allTraits, chLabel);
    }
    std::fprintf(f, "\nCorrelation coefficient between PCOA ordination scores of Beals-transformed communities and diversity measures:\n");
    WriteAxesHeader(f, "Axes", a);
    std::fprintf(f, "Rao quadratic entropy");
    // One axis is one row of scores, so it can be passed as a plain vector against the diversity
    // of the communities. rec.R is the functional diversity of the record.
    for (int t = 0; t < a; t++) std::fprintf(f, "\t%g", Correlation2VecMV(ncsm, y.scores[t], rec.R));
    std::fprintf(f, "\n");
    std::fprintf(f, "Gini-Simpson index");
    for (int t = 0; t < a; t++) std::fprintf(f, "\t%g", Correlation2VecMV(ncsm, y.scores[t], d.D.data()));
    std::fprintf(f, "\n");
    std::fprintf(f, "Squared residuals (V) in the regression of T on E");
    // Values are grouped by axis, with the selected traits in order inside each group: 2 axes and
    // 3 traits give 6 values, the first 3 for axis 1.
    for (int t = 0; t < a; t++)
        for (int s = 0; s < nch; s++)
            if (d.selection[size_t(s)] == 1)
                std::fprintf(f, "\t%g", Correlation2SelectedVecMV(ncsm, true, t, y.scores, false, s, d.V));
    std::fprintf(f, "\n");
    // With no environmental variables the heading is skipped together with its table.
    if (d.nE > 0) {
        std::fprintf(f, "\nCorrelation coefficients between PCOA ordination scores of Beals-transformed communities and environmental variables:\n");
        WriteColumnAxisTable(f, y, a, d.E, envColumns, envLabels.data());
    }

    // The ordination of a fuzzy-weighted composition M (X of the types or P of the taxa):
    // subject names its communities in the headings, letter the matrix.
    auto writeWeighted = [&](const Ordination& o, const char* eigenTitle, const char* scoresHeading,
                             const char* subject, char letter, double** M, int nCols) {
        // scoresHeading receives this number, so it must contain exactly one integer conversion;
        // eigenTitle is printed as plain text.
        const int shown = o.Shown();
        WriteEigenvalues(f, eigenTitle, o);
        std::fprintf(f, scoresHeading, shown);
        PrintMatrixTab(f, shown, ncsm, o.scores, sDigits);
        std::fprintf(f, "\nCorrelation coefficients between PCOA ordination scores of %s and %d OTUs:\n", subject, nCols);
        // M must be the matrix that was ordinated and nCols its number of columns, or the
        // correlations would describe other data than the axes.
        WriteAxisColumnRows(f, o, shown, M, nCols);
        if (!nominal) {
            std::fprintf(f, "\nCorrelation coefficients between PCOA ordination scores of %s and community weighted means (CWM):\n", subject);
            WriteColumnAxisTable(f, o, shown, cwm, allTraits, chLabel);
        }
        if (d.nE > 0) {
            std::fprintf(f, "\nCorrelation coefficients between PCOA ordination scores of %s and ecosystem descriptors:\n", subject);
            WriteColumnAxisTable(f, o, shown, d.E, envColumns, envLabels.data());
        }
        std::fprintf(f, "\nCorrelation coefficients between PCOA ordination scores of %s (%c) and PCOA ordination scores of Beals-transformed communities (Y):\n", subject, letter);
        // Builds the row format at run time, for example "PCOA axis %d of X". The string must stay
        // alive during the call below, which only receives its pointer.
        const std::string rowFormat = std::string("PCOA axis %d of ") + letter;
        WriteAgainstY(f, o, shown, y, a, rowFormat.c_str());
    };

    // X: the record's fuzzy-weighted composition, or the crisp one.
    double** X = fuzzy == 3 ? rec.X : d.crispX;
    double** DX = scratch.Make(ncsm, ncsm);
    // X changes with every subset, so its resemblance is computed here, whereas Y and P bring
    // theirs along in d.DY and d.DP.
    NominalReseNonHier(ncsm, d.nTypes, X, DX, rese_opt);
    // The ordination is a temporary that exists until the call returns; the lambda only reads it
    // through a reference.
    writeWeighted(Ordination(d.nTypes, X, DX),
                  "\n\nOrdination (Principal Coordinates Analysis, PCOA) of FUZZY_WEIGHTED composition matrix X:",
                  "\nPCOA scores of fuzzy-weighted communities on the first %d ordination components:\n",
                  "fuzzy-weighted communities", 'X', X, d.nTypes);

    // The last section concerns P alone, so nothing is left to write without a phylogeny.
    if (!d.phylogeny) return;
    writeWeighted(Ordination(nTaxa, d.P, d.DP),
                  "\n\nOrdination (Principal Coordinates Analysis, PCOA) of composition matrix P fuzzy-weighted by OTUs PHYLOGENETIC similarites:",
                  "\nPCOA scores of communities based on fuzzy-weighted PHYLOGENETIC composition, on the first %d ordination components:\n",
                  "fuzzy-weighted PHYLOGENETIC composition", 'P', d.P, nTaxa);
}

}  // namespace

void WriteSubsetReport(FunctionalAnalysisData& d, const Record& rec, bool first)
{
    FILE* f = d.print;
    // True when the subset contains a qualitative trait. It is found once per subset, because
    // another selection can give another answer, and every section receives the same value.
    const bool nominal = HasQualitTraitSelect(nch, chtype, d.selection.data());
    // Comes first because it prints the matrices behind the results; it leaves d.T normalized,
    // which the later sections do not rely on.
    if (printDetail == 1) WriteDetailedMatrices(f, d, rec, nominal);
    if (first) WriteNotes(f, rec);
    // The label line separates the subsets when combinations are tried.
    if (doTraitCombOpt) {
        std::fprintf(f, "\n\nTRAITS:\t");
        WriteSubsetLabels(f, d);
        std::fprintf(f, "\n\n");
    }
    // The three ranges of opt_ro exclude each other, so at most one of these sections is written.
    // Regression and analysis of variance also need environmental variables, while the
    // correlations make that check line by line.
    if (opt_ro >= 1 && opt_ro <= 3) WriteCorrelationStatistics(f, d, rec, nominal);
    if (opt_ro == 4 && nenv > 0) WriteRegression(f, d, rec, nominal);
    if (opt_ro == 5 && nenv > 0) WriteAnova(f, d, rec, nominal);
    WriteDiversity(f, d, rec);
    // Bootstrap samples change the composition and environment data held in d. Without this step
    // the following subset would start from the last sample.
    if (doBootstrapOpt) {
        // The next subset, and the tables below, start from the observed data.
        FormCompositionCopies(d);
        FormBealsSmoothing(d);
        FormEnvironmentResemblance(d);
    }
    // Has to stay after the block above, since it reads the composition, the Beals matrix with its
    // resemblance and the environmental variables from d.
    if (opt_ro == 1) WriteOrdinations(f, d, rec, nominal);
}
