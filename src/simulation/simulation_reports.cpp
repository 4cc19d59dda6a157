/*
 * Writes the statistics of the simulated data sets as text, both as self-contained summary lines
 * and as readable sections, and finally the rejection probabilities over all data sets. Nothing is
 * tested here: values come from the result structures of one data set or from RejectionCounters.
 * The analysis option selects the layout: 4 for regression, 5 for analysis of variance, otherwise
 * matrix correlations. Traits are addressed by their full number, with index nTraits standing for
 * functional diversity in regressions, while results of one data set are packed by selected
 * predictor. Streams belong to the caller, and labels and most options are session globals.
 */
#include "simulation/simulation_reports.h"

#include "numeric/printers.h"
#include "session/globals.h"

namespace {

// The label of predictor v: the factor's label, empty for an interaction row.
const char* PredictorLabel(int v) { return envLabel && envLabel[v] ? envLabel[v] : ""; }

// Names and values alternate between tabs, so each value lands in its own column when the line is
// imported. "P=" carries the member p and "P-value=" the member asymP, which are two separate
// results.
void PutSevenValues(FILE* f, const char* label, const StatisticResult& r)
{
    std::fprintf(f, "%s=\t%g\tP=\t%g\tSES=\t%g\tE=\t%g\tLL=\t%g\tUL=\t%g\tP-value=\t%g\n", label,
                 r.value, r.p, r.ses, r.expected, r.lower, r.upper, r.asymP);
}

// The same enumerator picks the label and the result, so the two cannot drift apart. The lead is
// written as plain text, not as a format, and may be empty when the label says enough.
void PutStatisticLine(FILE* f, const char* lead, const SimulatedResults& results,
                      SimulatedStatistic s)
{
    std::fputs(lead, f);
    PutSevenValues(f, simulatedStatistics[s].label, results[s]);
}

// Repeats the data set, traits and factors on every line, so that each summary line can be
// filtered or sorted on its own. Selected names are separated by spaces and therefore share one
// tab column. No tab is written at the end; the caller adds it before the values.
void PutSummaryPrefix(FILE* f, int dataSet, const AnalysisSelection& sel)
{
    std::fprintf(f, "Simulated data\t%d\tTraits:\t", dataSet);
    for (int j = 0; j < sel.nTraits; ++j)
        if (sel.traits[j]) std::fprintf(f, "%s ", chLabel[j]);
    std::fputs("\tEnvFactors:\t", f);
    for (int v = 0; v < sel.nPredictors; ++v) {
        if (!sel.predictors[v]) continue;
        // Predictors from nFactors onward are interactions, which have no label and are named by
        // their factor numbers instead. With 3 factors, predictor index 4 is interaction 1 and is
        // written as "1x3".
        if (v < sel.nFactors) {
            std::fprintf(f, "%s ", PredictorLabel(v));
        } else {
            int a, b;
            InteractionPair(sel.nFactors, v - sel.nFactors, &a, &b);
            std::fprintf(f, "%dx%d ", a, b);
        }
    }
}

// "\t%d" for each factor number and, with interactions, "\t%dx%d " for each pair.
void PutPredictorNumbers(FILE* f, int nFactors, int nPredictors)
{
    for (int v = 0; v < nFactors; ++v) std::fprintf(f, "\t%d", v + 1);
    // The loop does not run when there are no interactions. For 3 factors and 6 predictors the
    // whole list reads 1, 2, 3, 1x2, 1x3, 2x3.
    for (int k = 0; k < nPredictors - nFactors; ++k) {
        int a, b;
        InteractionPair(nFactors, k, &a, &b);
        std::fprintf(f, "\t%dx%d ", a, b);
    }
}

// Unselected entries are written too, as 0. Since every entry starts with a tab, the flags line up
// under the numbers of the line above.
void PutFlags(FILE* f, int n, const int* flags)
{
    for (int i = 0; i < n; ++i) std::fprintf(f, "\t%d", flags[i]);
}

// The lead is a format that must take the data set as %d and then the label as %s. A line without
// a name, as for functional diversity, still needs the %s and passes an empty label.
void PutFourValues(FILE* f, const char* lead, int dataSet, const char* label, const char* name,
                   double value, double p, double ses, double expected)
{
    std::fprintf(f, lead, dataSet, label);
    std::fprintf(f, "%s=\t%g\tp-value=\t%g\tSES=\t%g\tE=\t%g\n", name, value, p, ses, expected);
}

// Writes one r-square line for each response, followed by one line for each selected predictor.
// The response arrays must have nTraits + 1 entries, because the last one belongs to functional
// diversity.
void SummaryRegression(FILE* f, int dataSet, const AnalysisSelection& sel,
                       const RegressionResults& reg)
{
    for (int j = 0; j <= sel.nTraits; ++j) {
        // The trait flags have only nTraits entries, so the bound is tested before the flag is
        // read. Functional diversity has no flag and is always reported.
        if (j < sel.nTraits && !sel.traits[j]) continue;
        if (j < sel.nTraits)
            PutFourValues(f, "\nSimulated data\t%d\tCWM trait:\t%s\t", dataSet, chLabel[j],
                          "r-square", reg.r2[j], reg.pR2[j], reg.sesR2[j], reg.expectedR2[j]);
        else
            PutFourValues(f, "Simulated data\t%d\tFunctional diversity:\t%s\t", dataSet, "",
                          "r-square", reg.r2[j], reg.pR2[j], reg.sesR2[j], reg.expectedR2[j]);
        // Here v walks over all predictors and s counts the selected ones, which is how the
        // coefficient rows are packed. With flags 1, 0, 1 the third predictor reads row 1. The
        // count starts again for each response because every response uses the same rows.
        for (int v = 0, s = 0; v < sel.nPredictors; ++v) {
            if (!sel.predictors[v]) continue;
            PutFourValues(f, "Simulated data\t%d\tFactor:\t%s\t", dataSet, PredictorLabel(v),
                          "coeff", reg.coef[s][j], reg.pCoef[s][j], reg.sesCoef[s][j],
                          reg.expectedCoef[s][j]);
            ++s;
        }
    }
}

// Writes one pseudo-F line per selected predictor for one response matrix. A non-null perTrait
// adds the univariate tests of each selected trait below it; the callers pass it for T only, since
// X and R have no per-trait results.
void SummaryAnovaResponse(FILE* f, int dataSet, const AnalysisSelection& sel,
                          const AnovaResponse& r, const AnovaResults* perTrait)
{
    for (int v = 0, s = 0; v < sel.nPredictors; ++v) {
        if (!sel.predictors[v]) continue;
        PutFourValues(f, "Simulated data\t%d\tFactor:\t%s\t", dataSet, PredictorLabel(v),
                      "Pseudo-F", r.F[s], r.p[s], r.ses[s], r.expected[s]);
        if (perTrait)
            for (int j = 0; j < sel.nTraits; ++j)
                if (sel.traits[j])
                    PutFourValues(f, "Simulated data\t%d\tCWM trait:\t%s\t", dataSet, chLabel[j],
                                  "Pseudo-F", perTrait->traitF[s][j], perTrait->traitP[s][j],
                                  perTrait->traitSes[s][j], perTrait->traitExpected[s][j]);
        ++s;
    }
}

// The readable counterpart of SummaryAnovaResponse, with the same packing: s advances only past
// selected predictors. The lines carry no data set number, so they depend on the section in which
// they are placed.
void ResultsAnovaResponse(FILE* f, const AnalysisSelection& sel, const AnovaResponse& r,
                          const AnovaResults* perTrait)
{
    for (int v = 0, s = 0; v < sel.nPredictors; ++v) {
        if (!sel.predictors[v]) continue;
        std::fprintf(f, "Factor:\t%s\tPseudo-F=\t%g\tp-value=\t%g\tSES=\t%g\tE=\t%g\n",
                     PredictorLabel(v), r.F[s], r.p[s], r.ses[s], r.expected[s]);
        if (perTrait) {
            std::fputs("ANOVA for each selected individual trait the pseudo-F (between/within groups "
                       "sum of squares) and corresponding p-values are shown below:\n", f);
            for (int j = 0; j < sel.nTraits; ++j)
                if (sel.traits[j])
                    std::fprintf(f, "Trait:\t%s\tPseudo-F=\t%g\tp-value=\t%g\tSES=\t%g\tE=\t%g\n",
                                 chLabel[j], perTrait->traitF[s][j], perTrait->traitP[s][j],
                                 perTrait->traitSes[s][j], perTrait->traitExpected[s][j]);
        }
        ++s;
    }
}

// The arguments t and p are the row numbers of the trait subset and the predictor subset whose
// counters are read, not a statistic or a probability.
void ProbabilitiesCorrelations(FILE* f, const RejectionCounters& c, int64_t t, int64_t p)
{
    // Binds the two subset rows, so that the lines below name only the statistic they report.
    auto P = [&](SimulatedStatistic s) { return c.Statistic(t, p, s); };
    std::fprintf(f, "\n\nConvergence (TCAP): r(TE)\tP=\t%g\nBoth TCAP and Divergence (TDAP): "
                 "r(XE)\tP=\t%g\nTDAP: r(XE.T)\tP=\t%g\n", P(simTE), P(simXE), P(simXE_T));
    // The factor limits the number of predictors in the PCA regression by n/f. With 30 communities
    // and a factor of 10, that gives 3 predictors.
    if (opt_ro == 2)
        std::fprintf(f, "Factor (f) for limiting the number of predictors in PCA regression in "
                     "relation to sample size n (number of predictors = n/f): %g\n",
                     overfitFactorPCARegr);
    // The order of the arguments has to follow the order of the conversions in this long text. All
    // are doubles, so an exchanged pair would compile and print plausible numbers under the wrong
    // names.
    std::fprintf(f, "Alpha functional divergence (correlation between ecosystem variables and "
                 "functional diversity): r(RE)\tP=\t%g\nAlpha functional divergence after "
                 "controlling taxonomic diversity (partial correlation between ecosystem variables "
                 "and functional diversity, using Gini-Simpson as covariable): r(RE.G)\tP=\t%g\n"
                 "Beta divergence (correlation between ecosystem variables and community "
                 "contribution to beta diversity: r(VE)\tP=\t%g\nBeta divergence (based on partial "
                 "correlation): r(XE.TR)\tP=\t%g\n", P(simRE), P(simRE_G), P(simVE), P(simXE_TR));
    std::fprintf(f, "Alpha divergence (correlation between ecosystem variables and Gini-Simpson "
                 "taxonomic diversity): r(GE)\tP=\t%g\n", P(simGE));
    std::fputs("\nCorrelations with Beals smoothed community matrix (Y) considering OTU's "
               "co-occurences weighted by their abundances:\n", f);
    // The labels come from the shared table, and the order of the lines is that of this list.
    for (SimulatedStatistic s : {simTY, simXY, simXY_T, simXY_TR, simRY, simZY})
        std::fprintf(f, "%s\tP=\t%g\n", simulatedStatistics[s].label, P(s));
    std::fputs("\nCorrelation between species co-occurrence probabilities used for Beals smoothing "
               "(M) and species trait similarities (U):\n", f);
    std::fprintf(f, "r(UM)\tP=\t%g\n", P(simUM));
}

// Uses the same order as the regression results of a single data set: the selected traits, then
// functional diversity at index nTraits, each followed by its coefficients.
void ProbabilitiesRegression(FILE* f, const RejectionCounters& c, int64_t t, int64_t p,
                             const ProbabilitiesContext& ctx, const int* traits,
                             const int* predictors)
{
    std::fputs("\n\nFor each CWM trait and functional diversity as response variables, the "
               "corresponding probabilities of H0 rejection of regression adjustment (r-square) "
               "and beta coefficients are shown below:\n", f);
    for (int j = 0; j <= ctx.nTraits; ++j) {
        if (j < ctx.nTraits && !traits[j]) continue;
        if (j < ctx.nTraits)
            std::fprintf(f, "\nCMW trait:\t%s\tr-square\tP=\t%g\n", chLabel[j], c.RegressionR2(t, p, j));
        else
            std::fprintf(f, "\nFunctional diversity:\t\tr-square\tP=\t%g\n", c.RegressionR2(t, p, j));
        // The coefficient counters are addressed by the full predictor number v, unlike the
        // variance counters, which are addressed by the position among the selected factors.
        for (int v = 0; v < ctx.nPredictors; ++v)
            if (predictors[v])
                std::fprintf(f, "Factor:\tcoeff\tP=\t%g\n", c.RegressionCoef(t, p, v, j));
    }
}

// Only the first nFactors predictors are visited, so interactions do not appear in this section.
// The three tests over T, X and R each restart the count of selected factors, because they share
// the same numbering.
void ProbabilitiesAnova(FILE* f, const RejectionCounters& c, int64_t t, int64_t p,
                        const ProbabilitiesContext& ctx, const int* traits, const int* predictors)
{
    std::fputs("\n\nANALYSIS OF VARIANCE\n", f);
    std::fputs("\nSelected traits:\t", f);
    for (int j = 0; j < ctx.nTraits; ++j)
        if (traits[j]) std::fprintf(f, "%s\t", chLabel[j]);
    std::fputs("\n", f);
    std::fputs("\nSelected factors and observation states in the communities:\n", f);
    for (int v = 0; v < ctx.nFactors; ++v)
        if (predictors[v]) std::fprintf(f, "Factor:\t%s\t", PredictorLabel(v));
    std::fputs("\n", f);
    // The counters of the s-th selected factor stand at s.
    std::fputs("\nMANOVA using matrix T (community weighted means) as multivariate response:\n", f);
    for (int v = 0, s = 0; v < ctx.nFactors; ++v) {
        if (predictors[v]) {
            std::fprintf(f, "Factor:\t%s\tPseudo-F\tP=\t%g\n", PredictorLabel(v), c.AnovaT(t, p, s));
            std::fputs("ANOVA for each selected individual trait using pseudo-F (between/within "
                       "groups sum of squares):\n", f);
            // The trait index stays the full trait number, while the factor index is the packed s.
            for (int j = 0; j < ctx.nTraits; ++j)
                if (traits[j])
                    std::fprintf(f, "Trait:\t%s\tPseudo-F\tP=\t%g\n", chLabel[j],
                                 c.AnovaTrait(t, p, s, j));
            ++s;
        }
        std::fputs("\n", f);
    }
    std::fputs("MANOVA using matrix X (fuzzy-weighted community composition using all selected "
               "traits) as multivariate response:\n", f);
    // The count s advances inside the call, which runs only for selected factors. Moving the
    // increment into the loop header would shift the results after the first unselected factor.
    for (int v = 0, s = 0; v < ctx.nFactors; ++v)
        if (predictors[v])
            std::fprintf(f, "Factor:\t%s\tPseudo-F\tP=\t%g\n", PredictorLabel(v), c.AnovaX(t, p, s++));
    std::fputs("\nANOVA using funtional diversity (using all selected traits) as univariate "
               "response:\n", f);
    for (int v = 0, s = 0; v < ctx.nFactors; ++v)
        if (predictors[v])
            std::fprintf(f, "Factor:\t%s\tPseudo-F\tP=\t%g\n", PredictorLabel(v), c.AnovaR(t, p, s++));
}

// Tells whether a subset row selects anything. It stops at the first non-zero flag, and an empty
// row gives false.
bool HoldsOne(int n, const int* flags)
{
    for (int i = 0; i < n; ++i)
        if (flags[i]) return true;
    return false;
}

} // namespace

// Translates the interaction index k, counted from 0, into two factor numbers counted from 1, with
// the smaller one first. Pairs are ordered 1x2, 1x3 and so on, then 2x3. With 4 factors and k = 4,
// the 3 pairs of factor 1 are skipped, leaving k = 1 among the pairs of factor 2, which gives 2x4.
// The index must not be negative; one beyond the last pair, or fewer than two factors, gives 0 and
// 0.
void InteractionPair(int nFactors, int k, int* a, int* b)
{
    for (int first = 1; first < nFactors; ++first) {
        // Factor first pairs only with the higher-numbered factors, so each pair occurs once and n
        // factors give n(n - 1)/2 pairs.
        const int pairs = nFactors - first;
        if (k < pairs) {
            *a = first;
            *b = first + 1 + k;
            return;
        }
        // What remains of k is the position among the pairs that start with the next factor.
        k -= pairs;
    }
    *a = *b = 0;
}

// The parameter opt_ro hides the global of the same name, so the layout follows what the caller
// passes. The regression results must be present for 4 and the variance results for 5, as they are
// used without a test. In the other cases both may be null and only the correlation results are
// read.
void WriteSummaryLines(FILE* f, int dataSet, const AnalysisSelection& selection, int opt_ro,
                       const SimulatedResults& results, const RegressionResults* regression,
                       const AnovaResults* anova)
{
    if (opt_ro == 4) {
        SummaryRegression(f, dataSet, selection, *regression);
    } else if (opt_ro == 5) {
        // Only T passes the full results as last argument, which adds the tests of the single
        // traits. The lines of the three responses look alike, so their order T, X, R is what
        // tells them apart.
        SummaryAnovaResponse(f, dataSet, selection, anova->T, anova);
        SummaryAnovaResponse(f, dataSet, selection, anova->X, nullptr);
        SummaryAnovaResponse(f, dataSet, selection, anova->R, nullptr);
    } else {
        // Fifteen lines are written per call, in the order of this list and not of the
        // enumeration. Programs that read the summary by position depend on it.
        for (SimulatedStatistic s : {simTE, simXE, simXE_T, simRE, simVE, simXE_TR, simTY, simXY,
                                     simXY_T, simXY_TR, simRY, simZY, simUM, simGE, simRE_G}) {
            PutSummaryPrefix(f, dataSet, selection);
            std::fputc('\t', f);
            PutSevenValues(f, simulatedStatistics[s].label, results[s]);
        }
    }
}

// Lists all traits and predictors by number with their flags beneath, so a selection of traits 1
// and 3 out of 3 shows as 1, 2, 3 over 1, 0, 1. The fixed width makes the blocks of different
// subsets comparable.
void WriteSelectionLines(FILE* f, const AnalysisSelection& sel)
{
    std::fputs("\nTraits:       ", f);
    for (int j = 0; j < sel.nTraits; ++j) std::fprintf(f, "\t%d", j + 1);
    std::fputs("\nTrait weights:", f);
    PutFlags(f, sel.nTraits, sel.traits);
    std::fputs("\nEcosystem variables (and their interactions if included): ", f);
    PutPredictorNumbers(f, sel.nFactors, sel.nPredictors);
    std::fputs("\nEcosystem variable weights:                              ", f);
    PutFlags(f, sel.nPredictors, sel.predictors);
    std::fputs("\n", f);
}

// Writes the six statistics that relate the environment to the trait-based matrices and the
// diversities. The partial correlations simXE_TR and simRE_G are not part of this section;
// WriteSummaryLines includes them.
void WriteEnvironmentStatistics(FILE* f, const SimulatedResults& results)
{
    PutStatisticLine(f, "Convergence (TCAP): ", results, simTE);
    PutStatisticLine(f, "Both TCAP and Divergence (TDAP): ", results, simXE);
    PutStatisticLine(f, "TDAP: ", results, simXE_T);
    PutStatisticLine(f, "Alpha trait divergence (correlation between ecosystem variables and "
                        "functional diversity): ", results, simRE);
    PutStatisticLine(f, "Alpha taxonomic divergence (correlation between E and Gini-Simpson "
                        "taxonomic diversity): ", results, simGE);
    PutStatisticLine(f, "Beta trait divergence (correlation between E and squared residuals of the "
                        "regression of T on E): ", results, simVE);
}

// Covers the statistics that involve the Beals smoothed matrix, and then r(UM), which compares
// OTUs instead of communities and therefore has its own heading. The leads are empty because the
// headings already explain the labels.
void WriteBealsStatistics(FILE* f, const SimulatedResults& results)
{
    std::fputs("\nCorrelations with Beals smoothed community matrix (Y) considering OTU's "
               "co-occurences weighted by their abundances. R is alpha functional diversity and V "
               "is beta diversity after controlling for OTU richness:\n", f);
    for (SimulatedStatistic s : {simTY, simXY, simXY_T, simRY}) PutStatisticLine(f, "", results, s);
    std::fputs("\nCorrelation between species trait similarities (U) and species co-occurence "
               "probabilities (M) used in Beals smoothing of species composition community matrix "
               "Y:\n", f);
    PutStatisticLine(f, "", results, simUM);
}

// Builds the description from the session options as they are now, so it must be called while they
// still hold the values used for the tests. Options 4 and 5 have no sentence on matrix
// correlation.
void WriteTestDescription(FILE* f, int nOTUs, const int* nestingGroups)
{
    if (opt_ro == 1) {
        std::fputs(opt_MatrixCorr == 'r'
                       ? "\n\nThe statistics shown below are Rd matrix correlations (Omelka & "
                         "Hudecovaa 2013). "
                       : "\n\nThe statistics shown below are Mantel type matrix correlations. ", f);
        // The remark on squared distances belongs to option 1 alone, which is why it stands inside
        // this branch.
        std::fputs(squareDistMatrixOpt ? "Squared distances were used.\n"
                                       : "Unsquared distances were used.\n", f);
    } else if (opt_ro == 2) {
        std::fputs("\n\nThe statistics shown below are Procrustes correlations (traceW).\n", f);
    } else if (opt_ro == 3) {
        std::fputs("\n\nThe statistics shown below are RV coefficients (Escoufier 1973).\n", f);
    }
    std::fputs(oneMatrixPermPartialCorr
                   ? "The tests for partial correlation involved the permutation of only the first "
                     "matrix (according to Hastel et al. 2009 and Hastel & Selvut 2010).\n"
                   : "The tests for partial correlation involved the permutation of both matrices "
                     "based on the same traits matrix B, so that based on the null model the same "
                     "permutations affected simultaneously T, X and R matrices.\n", f);
    std::fputs(nonParametricSES_opt ? "Standardized effect sizes (SES) shown below are non-parametric.\n"
                                    : "Standardized effect sizes (SES) shown below are parametric.\n", f);
    // Shuffling sites leaves the trait matrix as it is, so the description ends here. The
    // sentences on bootstrap, nesting groups and within-plot shuffling concern the shuffling of
    // taxa and would be misleading after it.
    if (optTaxaSiteShuffle == 's') {
        std::fputs("Null model based on site shuffle, i.e. among community vectors in the resulting "
                   "matrix of communities by weighted mean traits, fuzzy-weighted composition, Beals "
                   "smoothed composition, and functional diversity, keeping constant the trait "
                   "matrix.\n", f);
        return;
    }
    std::fputs("Null model based on taxa shuffle, i.e. among OTU vectors in the traits matrix, ", f);
    if (!doBootstrapOpt)
        std::fputs("keeping compositional matrix W and, if present, environmental matrix E constant.\n", f);
    else if (opt_ro != 5)
        std::fputs("which was combined with a BOOTSTRAP sample of compositional matrix W and, if "
                   "present, the corresponding environmental matrix E.\n", f);
    // The nesting groups are read only under this restriction and then need one entry for each of
    // the nOTUs OTUs.
    if (optRestrictPermutNullModel) {
        std::fprintf(f, "Permutations of OTUs: Restricted within the following groups:\nNesting "
                     "groups for %d OTUs:\t", nOTUs);
        PrintVectorTab(f, nOTUs, nestingGroups);
    } else {
        std::fputs("Permutations of OTUs: Unrestricted\n", f);
    }
    if (withinPlotPermDiversityOpt)
        std::fputs(useFDFuzzyWeightedOpt
                       ? "For testing functional diversity used instead a permuted fuzzy-weighted "
                         "composition combined with a modified within-plot taxa shuffle permutation "
                         "among locally present OTUs (Botta-Dukat & Czucz 2016).\n"
                       : "For testing functional diversity used instead modified within-plot taxa "
                         "shuffle permutation among locally present OTUs (Botta-Dukat & Czucz "
                         "2016).\n", f);
}

// Follows the packing of SummaryRegression: responses by full trait number with functional
// diversity last, coefficients by selected predictor. The lines name neither the trait nor the
// factor, so they are identified by their order and by the selection written separately.
void WriteRegressionResults(FILE* f, const AnalysisSelection& sel, const RegressionResults& reg)
{
    std::fputs("\n\nREGRESSION MODELS", f);
    std::fputs("\nFor each response variable, the r square, and regression coefficients for each "
               "environmental factor, and corresponding p-values are shown below (including SES and "
               "expected statistic under H0):\n", f);
    for (int j = 0; j <= sel.nTraits; ++j) {
        if (j < sel.nTraits && !sel.traits[j]) continue;
        // Both formats take the same four values, so only the wording depends on the response.
        // Index nTraits picks the text for functional diversity.
        std::fprintf(f, j < sel.nTraits ? "\nCWM trait:\tr-square=\t%g\tp-value=\t%g\tSES=\t%g\tE=\t%g\n"
                                        : "\nFunctional diversity:\t\tr-square=\t%g\tp-value=\t%g\tSES=\t%g\tE=\t%g\n",
                     reg.r2[j], reg.pR2[j], reg.sesR2[j], reg.expectedR2[j]);
        for (int v = 0, s = 0; v < sel.nPredictors; ++v) {
            if (!sel.predictors[v]) continue;
            std::fprintf(f, "Factor:\tcoeff=\t%g\tp-value=\t%g\tSES=\t%g\tE=\t%g\n", reg.coef[s][j],
                         reg.pCoef[s][j], reg.sesCoef[s][j], reg.expectedCoef[s][j]);
            ++s;
        }
        // There is one intercept per response, written after its coefficients and without a test.
        std::fprintf(f, "Intercept=\t%g\n", reg.intercept[j]);
    }
}

// The selection list and the analysed communities have separate lengths: nSelectionEntries bounds
// communitySelection, and nCommunities bounds the rows of states. Neither may be used for the
// other array.
void WriteAnovaResults(FILE* f, const AnalysisSelection& sel, int nSelectionEntries,
                       const int* communitySelection, int nCommunities,
                       const double* const* states, const AnovaResults& anova)
{
    std::fputs("\n\nANALYSIS OF VARIANCE\n", f);
    std::fputs("Selected communities:\n", f);
    for (int i = 0; i < nSelectionEntries; ++i) std::fprintf(f, "%d\t", communitySelection[i]);
    std::fputs("\n", f);
    std::fputs("\nSelected traits:\t", f);
    for (int j = 0; j < sel.nTraits; ++j)
        if (sel.traits[j]) std::fprintf(f, "%s\t", chLabel[j]);
    std::fputs("\n", f);
    std::fprintf(f, "\nSelected factors and observation states in %d communities:\n", nCommunities);
    // The columns of states are packed by selected predictor, so s and not v is the column index.
    // With flags 0, 1 the states of the second factor stand in column 0.
    for (int v = 0, s = 0; v < sel.nPredictors; ++v) {
        if (!sel.predictors[v]) continue;
        std::fprintf(f, "Factor:\t%s\tStates:\t", PredictorLabel(v));
        // The class codes are held as doubles.
        for (int i = 0; i < nCommunities; ++i) std::fprintf(f, "%d\t", static_cast<int>(states[i][s]));
        std::fputs("\n", f);
        ++s;
    }
    // The per-trait tests are requested for T only, whose columns are the traits; the calls for X
    // and R pass null.
    std::fputs("\nMANOVA using matrix T (community weighted means) as multivariate response:\n", f);
    ResultsAnovaResponse(f, sel, anova.T, &anova);
    std::fputs("\nMANOVA using matrix X (fuzzy-weighted community composition using all selected "
               "traits) as multivariate response:\n", f);
    ResultsAnovaResponse(f, sel, anova.X, nullptr);
    std::fputs("\nANOVA using funtional diversity (using all selected traits) as univariate "
               "response:\n", f);
    ResultsAnovaResponse(f, sel, anova.R, nullptr);
}

// Reports, for each pair of a predictor subset and a trait subset, the share of tests that
// rejected the null hypothesis. The context texts come first and once, then one block per pair.
// Every counter is read with the trait row before the predictor row, although the predictor loop
// is the outer one.
void WriteRejectionProbabilities(FILE* f, const RejectionCounters& counters,
                                 const SubsetRows& rows, const ProbabilitiesContext& ctx)
{
    // Without an analysed data set there are no tests to base a probability on, so not even the
    // heading is written.
    if (counters.Analysed() == 0) return;
    std::fprintf(f, "\n\nPROBABILITIES OF Ho REJECTION (type I error or power depending on the "
                 "specified model context) based on %d tests using %d permutations each:",
                 static_cast<int>(counters.Analysed()), ctx.niter);
    // Options 1 to 3 are the matrix correlations. The test also guards the table of names, which
    // is counted from 0, so option 1 reads entry 0.
    const bool correlations = opt_ro >= 1 && opt_ro <= 3;
    if (correlations) {
        std::fprintf(f, "\n\nCorrelation function between matrices: \t%s\n", opt_roInfo[opt_ro - 1]);
        std::fputs("Correlations with Beals smoothed community matrix (Y) considering OTU's "
                   "co-occurences weighted by their abundances ", f);
        std::fputs(BealsIncludeOpt ? "(abundance of target OTU included in its own estimation).\n"
                                   : "(abundance of target OTU NOT included in its own estimation).\n", f);
    }
    std::fputs(useFDFuzzyWeightedOpt
                   ? "\nThe statistics below involving R used functional diversity computed with "
                     "FUZZY-WEIGHTED composition X.\n"
                   : "\nThe statistics below involving R used functional diversity computed with "
                     "composition matrix W.\n", f);
    // Both texts take the number of communities as their only argument, so the same value serves
    // as sample size or as full size.
    std::fprintf(f, ctx.randomSample
                        ? "\nThe analyses shown below were performed using a random sample with %d "
                          "communities of the simulated metacommunity."
                        : "\nThe analyses shown below were performed using the full simulated "
                          "metacommunity with %d communities.", ctx.nCommunities);
    // The labels below keep the letter Y even when W took its place, so this note is needed to
    // read them correctly. It is left out for regression and variance analysis, whose sections do
    // not use Y.
    if (correlations && ctx.bealsReplacedByW)
        std::fputs("\n\nNOTE THAT in all analyses below involving Beals transformed composition "
                   "matrix Y, it has been replaced by the original composition matrix (W) (e.g., "
                   "matrix Y used for the correlation r(XY) was actually matrix W).\n", f);
    for (int64_t p = 0; p < rows.predictorRows; ++p) {
        const int* predictors = rows.predictors[p];
        // Rows that select nothing are passed over, for predictors here and for traits below. The
        // row numbers are not closed up afterwards, because p and t must still point to the
        // counters of their own rows.
        if (!HoldsOne(ctx.nPredictors, predictors)) continue;
        for (int64_t t = 0; t < rows.traitRows; ++t) {
            const int* traits = rows.traits[t];
            if (!HoldsOne(ctx.nTraits, traits)) continue;
            std::fputs("\nTraits:       ", f);
            for (int j = 0; j < ctx.nTraits; ++j) std::fprintf(f, "\t%d", j + 1);
            std::fputs("\nTrait weights:", f);
            PutFlags(f, ctx.nTraits, traits);
            std::fputs("\n\nEcosystem variables (and their interactions if included): ", f);
            PutPredictorNumbers(f, ctx.nFactors, ctx.nPredictors);
            std::fputs("\nWeights:", f);
            PutFlags(f, ctx.nPredictors, predictors);
            // The last branch takes every option other than 4 and 5, in line with
            // WriteSummaryLines. The subset flags are passed only where single traits and factors
            // are listed; a correlation uses the subset as a whole.
            if (opt_ro == 4)
                ProbabilitiesRegression(f, counters, t, p, ctx, traits, predictors);
            else if (opt_ro == 5)
                ProbabilitiesAnova(f, counters, t, p, ctx, traits, predictors);
            else
                ProbabilitiesCorrelations(f, counters, t, p);
            std::fputs("\n", f);
        }
    }
}
