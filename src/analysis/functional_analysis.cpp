/*
 * Prepares a whole functional analysis and then hands it to the loop over trait subsets.
 * IFHierarchicalAccum names the output files, resets the session flags, runs the settings dialogue
 * and calls PFTs_ScalingUp, which fills one FunctionalAnalysisData in a fixed order: environment,
 * composition copies, Beals smoothing, ordination, phylogeny, traits. The helpers pass data on
 * through that struct and through the session globals, so each step counts on the matrices formed
 * before it. Report text goes to d.print between the computations, and therefore shows a matrix as
 * it stands at that moment. The matrices are allocated through d.owner and live as long as the
 * struct does.
 */
#include "analysis/functional_analysis.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

#include "analysis/functional_data.h"
#include "analysis/settings_dialogue.h"
#include "analysis/subset_loop.h"
#include "analysis/trait_helpers.h"
#include "measures/beals.h"
#include "measures/distances.h"
#include "measures/gower.h"
#include "measures/rao.h"
#include "numeric/arrays.h"
#include "numeric/checked_input.h"
#include "numeric/console.h"
#include "numeric/fuzzy_belonging.h"
#include "numeric/group_counting.h"
#include "numeric/matrix_algebra.h"
#include "numeric/missing_value.h"
#include "numeric/ordination.h"
#include "numeric/printers.h"
#include "numeric/progress.h"
#include "numeric/random_lists.h"
#include "numeric/standardization.h"
#include "numeric/subsets.h"
#include "numeric/trait_states.h"
#include "session/globals.h"
#include "session/track_file.h"

// Each matrix is released with the row count it was allocated with, which is why Make stores the
// pair. Pointers obtained from Make must not be freed elsewhere or used once the owner is gone.
MatrixOwner::~MatrixOwner()
{
    for (auto& m : matrices_) free2D(m.first, m.second);
}

double** MatrixOwner::Make(int rows, int cols)
{
    // Both dimensions are raised to at least 1, so an empty selection still yields a valid
    // pointer: with nE = 0, E becomes an ncsm x 1 matrix. The raised row count is the one
    // recorded, because the destructor must free exactly what was allocated.
    rows = std::max(rows, 1);
    double** m = newMatrix<double>(rows, std::max(cols, 1));
    matrices_.emplace_back(m, rows);
    return m;
}

namespace {

// The "yes"/"not" text of a preference flag: any value but 1 reads "not" (the matching
// absences preference keeps what the preferences file holds, 2 included).
const char* YesNot(int flag) { return flag == 1 ? YesNotInfo[1] : YesNotInfo[0]; }

// Packs the selected variables into consecutive columns. With eVarSelect = 1, 0, 1 the index list
// becomes 0, 2, nE is 2, and column 1 of Eraw holds column 2 of env. envTypes runs parallel to
// envIndex, so both must be filled in the same pass. E and DE are only allocated here;
// FormEnvironmentResemblance gives them their values.
void SelectEnvironment(FunctionalAnalysisData& d)
{
    d.envIndex.clear();
    d.envTypes.clear();
    for (int v = 0; v < nenv; v++)
        if (eVarSelect[v] == 1) {
            d.envIndex.push_back(v);
            d.envTypes.push_back(envVarType[v]);
        }
    d.nE = int(d.envIndex.size());
    d.E = d.owner.Make(ncsm, d.nE);
    d.Eraw = d.owner.Make(ncsm, d.nE);
    d.DE = d.owner.Make(ncsm, ncsm);
    for (int c = 0; c < ncsm; c++)
        for (int a = 0; a < d.nE; a++) d.Eraw[c][a] = env[c][d.envIndex[size_t(a)]];
}

// Reports the options in force before the composition copies are transformed. It needs the flags
// otusExcluded, tcapWeighted, phylogeny and reseDY, and a filled W_Beals, so the caller sets these
// first.
void WriteHeading(const FunctionalAnalysisData& d)
{
    FILE* f = d.print;
    // The program version heads a file opened for writing from scratch; with another mode, such as
    // appending, it is left out.
    if (zarazeMode[0] == 'w') std::fprintf(f, "\n%s\n", version);
    std::fprintf(f, "%s\n", lineL);
    std::fprintf(f, "EXPLORATION OF COMMUNITY DATA STRUCTURES\n");
    std::fprintf(f, "%s\n", lineL);
    TimeStamp(f);
    std::fprintf(f, "Session:          %s\n", sessionName);
    std::fprintf(f, "Formatted data:   %s\n", whichFormda);
    std::fprintf(f, "Unformatted data: %s\n\n", dataName);

    std::fprintf(f, "Trait set:       \t");
    for (int k = 0; k < nch; k++) std::fprintf(f, "%s\t", chLabel[k]);
    std::fprintf(f, "\nNumber of states:\t");
    for (int k = 0; k < nch; k++) std::fprintf(f, "%d\t", onsta[k]);
    std::fprintf(f, "\nTrait type:      \t");
    for (int k = 0; k < nch; k++) std::fprintf(f, "%d\t", chtype[k]);
    std::fprintf(f, "\nTrait weights:   \t");
    for (int k = 0; k < nch; k++) std::fprintf(f, "%g\t", weight[k]);

    // The statement that no log was taken appears only when there are quantitative traits it could
    // apply to.
    if (logTraitOpt)
        std::fprintf(f, "\nQuantitative traits were log_e-transformed for all analyses.\n");
    else if (HasQuantTrait(nch, chtype))
        std::fprintf(f, "\nQuantitative traits were NOT log_e-transformed for all analyses.\n");
    std::fprintf(f, "\nCommunity data matrix W adjusted to unit totals prior to trait convergence (TCAP) and diversity computations.\n");
    if (optUnitTotalAdjust2)
        std::fprintf(f, "Community data matrix W adjusted to unit totals prior to evaluation of TDAP.\n");
    else
        std::fprintf(f, "Community data matrix W NOT adjusted to unit totals prior to evaluation of TDAP.\n");
    std::fprintf(f, "Clustering method defining types: none (groups were specified by the user).\n");
    std::fprintf(f, "Resemblance function between OTUs: %s\n", reseCSToptInfo[0]);
    std::fprintf(f, "Gower index modified to count matching absences in binary traits? %s\n", YesNot(countDoubleAbsence));
    std::fprintf(f, "Functional diversity computed on square root transformed trait dissimilarities? %s\n",
                 YesNot(sqrtDissimOpt_RaoTraits));
    if (d.phylogeny) {
        std::fprintf(f, "Phylogenetic diversity computed on square root transformed phylogenetic dissimilarities? %s\n",
                     YesNot(sqrtDissimOpt_RaoPhyl));
        std::fprintf(f, "\nPhylogeny: Is considered\n\n");
    } else {
        std::fprintf(f, "\nPhylogeny: Is NOT considered\n\n");
    }
    bool someZero = false;
    for (int k = 0; k < nch; k++) someZero = someZero || weight[k] == 0.0;
    if (someZero) {
        std::fprintf(f, "Traits considered in the computation of OTUs resemblance:\n");
        for (int k = 0; k < nch; k++)
            if (weight[k] > 0.0) std::fprintf(f, "%s\t", chLabel[k]);
    } else {
        std::fprintf(f, "All traits were considered in the computation of resemblance between OTUs.\n");
    }
    // The label has two outcomes: setting 3 has its own text, and any other value is reported with
    // entry 0.
    std::fprintf(f, "\nFuzzy transformation: \t%s\n", fuzzyInfo[fuzzy == 3 ? 3 : 0]);
    std::fprintf(f, "Number of types examined: \t%d\n", nGrPoly[0]);

    if (opt_ro == 1 && opt_MatrixCorr == 'm') {
        std::fprintf(f, "\nCorrelation function between matrices: \t%s (Mantel)\n", opt_roInfo[0]);
    } else if (opt_ro == 1) {
        // This text ends without a newline because the next call completes the line with the form
        // of the dissimilarities.
        std::fprintf(f, "\nCorrelation function between matrices: \t%s (Rd Omelkaa & Hudecovaa 2013) ", opt_roInfo[0]);
        std::fprintf(f, squareDistMatrixOpt ? "with squared dissimilarities\n" : "with unsquared dissimilarities\n");
    } else if (opt_ro == 2 || opt_ro == 3) {
        std::fprintf(f, "\nMatrix correlation function between matrices: \t%s\n", opt_roInfo[opt_ro - 1]);
    }
    if (opt_ro == 1 || opt_ro == 5) {
        // Resemblance codes start at 1 while the text table starts at 0, hence the subtraction. In
        // this branch reseDY equals rese_opt.
        std::fprintf(f, "Resemblance option between communities: %s\n", rese_optInfo[d.reseDY - 1]);
    } else if (opt_ro == 2) {
        std::fprintf(f, "Factor (f) for limiting the number of predictors in PCA regression in relation to sample size n (number of predictors = n/f): %g\n",
                     overfitFactorPCARegr);
    }

    std::fprintf(f, "\nNumber of communities: %d\n", ncsm);
    if (printDetail == 1) {
        std::fprintf(f, "Community labels: ");
        for (int c = 0; c < ncsm; c++) std::fprintf(f, "%-6s", reLabel[c]);
        std::fprintf(f, "\n");
    }
    if (!d.otusExcluded) {
        std::fprintf(f, "\nAll OTUs were equally considered in the computation of functional diversity, Gini-Simpson diversity, and matrices T, X and P.\n");
    } else {
        std::fprintf(f, "\nOTUs weights (zero ones not considered in the computation of functional diversity, Gini-Simpson diversity, and matrices T, X and P):\n");
        for (int i = 0; i < tcst; i++) std::fprintf(f, "%d\t", weight_OTUs[i]);
        if (d.tcapWeighted)
            std::fprintf(f, "\nScale was maintained, but additivity is lost for complementary sets of OTUs' weights.\n");
        else
            std::fprintf(f, "\nAdditivity was maintained but the scales of T, X, P and diversity measures are not comparable between complementary sets of OTUs' weights.\n");
        if (restrictRaoWithinOpt)
            std::fprintf(f, "\nFuzzy-weighting and functional diversity RESTRICTED to dis-similarities WITHIN subset of selected OTUs.\n");
        else
            std::fprintf(f, "\nFuzzy-weighting and functional diversity included dis-similarities WITHIN subset of selected OTUs and also BETWEEN selected and unselected subsets of OTUs.\n");
    }
    if (printDetail == 1) {
        std::fprintf(f, "\nCommunity matrix W with %d communities by %d OTUs: \n", ncsm, tcst);
        // W_Beals still holds the untransformed community table at this point, since the caller
        // fills it from cadat just before the heading is written.
        PrintMatrix(f, ncsm, tcst, d.W_Beals, sDigits, 0);
        std::fprintf(f, "\n");
    }
}

// The principal coordinates of n objects from their resemblance D (and the p data columns of
// X, when X is not null), D read as OrdinationLib_D's resemblance `form`: the first maxAxes
// axes (all when there are fewer) as an n x axes matrix of owner, objects in rows.
double** PrincipalCoordinates(MatrixOwner& owner, int n, int p, double** X, double** D, int form, int maxAxes,
                              int* axes)
{
    // The full n x n work matrices belong to a local owner and are released on return; only the
    // trimmed score matrix goes to the caller's owner and outlives the call.
    MatrixOwner scratch;
    double** V = scratch.Make(n, n);
    double** scores = scratch.Make(n, n);
    std::vector<double> lambda(size_t(std::max(n, 1)));
    bool ok = false;
    int nAxes = 0;
    OrdinationLib_D(n, p, X, D, V, scores, &nAxes, lambda.data(), &ok, 1, form, 1);
    *axes = std::min(nAxes, maxAxes);
    double** kept = owner.Make(n, *axes);
    // The ordination delivers axes in rows and objects in columns, so the copy transposes while it
    // trims. With 10 axes found and maxAxes 4, columns 0 to 3 are kept and *axes is 4.
    for (int i = 0; i < n; i++)
        for (int a = 0; a < *axes; a++) kept[i][a] = scores[a][i];
    return kept;
}

// Derives the phylogenetic counterparts of the trait matrices: ordination scores, fuzzy belonging
// Q, pooled matrix P, diversity Rp and community resemblance DP. It must run after
// FormCompositionCopies, because P is built from W_TDAP and Rp from W_TCAP.
void PreparePhylogeny(FunctionalAnalysisData& d)
{
    FILE* f = d.print;
    // Matrix type 3 holds dissimilarities, while types 1 and 2 are handled as similarities. The
    // flag must reach each routine that reads phylogenyRese, or near and distant OTUs would be
    // swapped.
    d.SfIsDissim = phylogenyMatrixType == 3;
    // For type 2 the resemblance does not exist yet and is computed from the phylogenetic
    // variables. This has to come first, since the ordination, Q and Rp all read phylogenyRese.
    if (phylogenyMatrixType == 2) {
        MatrixOwner scratch;
        double** variables = scratch.Make(tcst, nClados);  // ordinal variables are ranked in the copy
        CopyMatrix(tcst, nClados, phylogenyData, variables);
        GowerMVOpt(tcst, nClados, phylogenyVarType, variables, phylogenyRese, nullptr, nullptr, 0);
    }
    // Form 3 tells the ordination that the matrix holds dissimilarities, form 5 that it holds
    // similarities. The largest int as limit means that no axis is cut off.
    d.scoresPhyl = PrincipalCoordinates(d.owner, tcst, tcst, nullptr, phylogenyRese, d.SfIsDissim ? 3 : 5,
                                        std::numeric_limits<int>::max(), &d.nAxesPhyl);
    if (printDetail == 1) {
        std::fprintf(f, "\nPCoA scores based on the phylogenetic resemblance matrix with %d OTUs by %d ordination dimensions: \n",
                     tcst, d.nAxesPhyl);
        PrintMatrixTab(f, tcst, d.nAxesPhyl, d.scoresPhyl, sDigits);
    }
    d.Q = d.owner.Make(tcst, nTaxa);
    FuzzyBelonging(tcst, nTaxa, phylogenyRese, partition_OTUs_Phyl, d.Q, d.SfIsDissim);
    PartitionColumnFlags(partition_OTUs_Phyl, nTaxa, d.taxonSelected, d.taxaAreOTUs);
    // Columns of taxa without a selected OTU are zeroed and the rows rescaled to unit sum. A row
    // 0.5, 0.3, 0.2 whose third taxon is deselected becomes 0.5, 0.3, 0 and then 0.625, 0.375, 0.
    // Missing cells are skipped, because multiplying them would destroy the code that marks them
    // as missing.
    if (d.otusExcluded) {
        for (int i = 0; i < tcst; i++)
            for (int t = 0; t < nTaxa; t++)
                if (!isMissing(d.Q[i][t])) d.Q[i][t] *= d.taxonSelected[size_t(t)];
        UnitSumRowsAdjMV(tcst, nTaxa, d.Q, d.Q);
    }
    d.P = d.owner.Make(ncsm, nTaxa);
    MatrixProdSelectMV_Adjust_Weight(ncsm, tcst, tcst, nTaxa, d.W_TDAP, d.Q, d.P, nullptr, weight_OTUs,
                                     restrictRaoWithinOpt != 0);
    d.Rp.assign(size_t(ncsm), 0.0);
    RaoIndex_Weight_Matrix(ncsm, tcst, d.W_TCAP, phylogenyRese, d.Rp.data(), d.SfIsDissim, sqrtDissimOpt_RaoPhyl,
                           weight_OTUs, restrictRaoWithinOpt != 0, false, functionalDiversityRaoOpt);
    d.DP = d.owner.Make(ncsm, ncsm);
    // DP takes the same resemblance code as DY, so the two community matrices are on a common
    // footing.
    NominalReseNonHier(ncsm, nTaxa, d.P, d.DP, d.reseDY);

    if (phylogenyMatrixType == 2) {
        std::fprintf(f, "\nVariable types in the phylogeny matrix with %d OTUs by %d phylogenetic variables: \n", tcst, nClados);
        PrintVectorTab(f, nClados, phylogenyVarType);
    }
    if (printDetail == 1) {
        if (phylogenyMatrixType == 2) {
            std::fprintf(f, "\nPhylogeny matrix with %d OTUs by %d phylogenetic variables: \n", tcst, nClados);
            PrintMatrix(f, tcst, nClados, phylogenyData, sDigits, 0);
            std::fprintf(f, "\n");
            std::fprintf(f, "\nSimilarity matrix (Gower index) between %d OTUs, based on %d phylogenetic variables:\n", tcst, nClados);
        } else if (phylogenyMatrixType == 1) {
            std::fprintf(f, "\nSimilarity matrix, in the range 0-1, between %d OTUs based on their phylogeny:\n", tcst);
        } else {
            std::fprintf(f, "\nDissimilarity matrix, in the range 0-1, between %d OTUs based on their phylogeny:\n", tcst);
        }
        // The full square is printed, so the lower triangle is completed first. This changes
        // phylogenyRese itself, and is done only for the detailed report, after the computations
        // above have read it.
        UpperToLowerMatrix(tcst, phylogenyRese);
        PrintMatrixTab(f, tcst, tcst, phylogenyRese, sDigits);
        std::fprintf(f, "\nPartition vector of %d OTUs in %d taxa:\n", tcst, nTaxa);
        PrintVectorTab(f, tcst, partition_OTUs_Phyl);
        std::fprintf(f, "\nFuzzy belonging of %d OTUs (rows) in %d taxa (columns) according to their phylogeny:\n", tcst, nTaxa);
        PrintMatrix(f, tcst, nTaxa, d.Q, sDigits, 0);
        std::fprintf(f, "\n");
        std::fprintf(f, "\nPooled performance matrix P (%d communities x %d taxa) after fuzzy-weighting by the specified phylogeny:\n",
                     ncsm, nTaxa);
        PrintMatrix(f, ncsm, nTaxa, d.P, sDigits, 0);
        std::fprintf(f, "\n");
    }
}

// Keeps two versions of the trait table. B holds each trait, while Bw has the same values with
// zero-weight traits set to 0, missing cells included, so that those traits carry no variation.
void PrepareTraits(FunctionalAnalysisData& d)
{
    d.B = d.owner.Make(tcst, nch);
    d.Bw = d.owner.Make(tcst, nch);
    for (int i = 0; i < tcst; i++)
        for (int k = 0; k < nch; k++) {
            double v = csm_Float[i][k];
            // Only traits of type 3 are transformed, and their values must be positive for the
            // logarithm to be finite. Missing cells pass through unchanged so that later isMissing
            // tests still recognise them.
            if (logTraitOpt && chtype[k] == 3 && !isMissing(v)) v = std::log(v);
            d.B[i][k] = v;
            d.Bw[i][k] = weight[k] > 0.0 ? v : 0.0;
        }
    if (printDetail == 1) {
        std::fprintf(d.print, "\nTrait matrix B with %d OTUs by %d traits: \n", tcst, nch);
        PrintMatrix(d.print, tcst, nch, d.B, sDigits, 0);
        std::fprintf(d.print, "\n");
    }
}

// Must follow FormEnvironmentResemblance: E is printed as that function left it, which means
// adjusted values when it applied CorrAdj. DE is printed only under opt_ro 1.
void WriteEnvironment(const FunctionalAnalysisData& d)
{
    if (nenv <= 0) return;
    FILE* f = d.print;
    std::fprintf(f, "\nEcological variables (factors or effects):\t");
    for (int v : d.envIndex) std::fprintf(f, "%s\t", envLabel[v]);
    std::fprintf(f, "\n");
    if (printDetail != 1) return;
    std::fprintf(f, "\nMatrix E with ecological variables (%d communities x %d variables):\n", ncsm, d.nE);
    PrintMatrix(f, ncsm, d.nE, d.E, sDigits, 0);
    std::fprintf(f, "\n");
    if (opt_ro == 1) {
        std::fprintf(f, "Resemblance matrix (DE) between community sites based on ecological variables:\n");
        PrintLowerHalfMatrixTab(f, ncsm, d.DE, sDigits);
    }
}

}  // namespace

// Tells which group columns contain at least one OTU of positive weight, and whether the columns
// coincide with the OTUs. For groups 2, 5, 2, 7 with weights 1, 0, 1, 1 the distinct labels are 2,
// 5, 7 and the flags 1, 0, 1. Labels need not be consecutive, since a column is found by the rank
// of its label.
void PartitionColumnFlags(const int* groups, int nGroups, std::vector<int>& flag, bool& perOTU)
{
    std::vector<int> distinct(size_t(std::max(tcst, 1)));
    int n = 0;
    CountGroupsNew(tcst, groups, &n, distinct.data());
    flag.assign(size_t(std::max(nGroups, 1)), 0);
    for (int i = 0; i < tcst; i++) {
        // The binary search requires the distinct labels in ascending order. The rank it gives is
        // the column index; ranks beyond nGroups are ignored below, which keeps the write inside
        // flag.
        const int k = int(std::lower_bound(distinct.begin(), distinct.begin() + n, groups[i]) - distinct.begin());
        if (k < nGroups && weight_OTUs[i] > 0) flag[size_t(k)] = 1;
    }
    // Strictly increasing labels, as many as there are OTUs, mean that column i is OTU i. Labels
    // 1, 3, 2 also separate three OTUs, but fail the test because the columns would be in another
    // order than the OTUs.
    perOTU = nGroups == tcst;
    for (int i = 1; perOTU && i < tcst; i++) perOTU = groups[i] > groups[i - 1];
}

// Rebuilds E and DE from Eraw, which stays untouched, so the function can be called again without
// adjusting values that were already adjusted.
void FormEnvironmentResemblance(FunctionalAnalysisData& d)
{
    CopyMatrix(ncsm, d.nE, d.Eraw, d.E);
    // Without selected variables there is nothing to compare, and DE keeps its previous content.
    if (d.nE == 0) return;
    // Type 2 marks a nominal variable. One such variable is enough to send option 5 to the Gower
    // branch, since its codes have no meaningful distances; without one, option 5 uses adjusted
    // values and Euclidean distance.
    const bool nominal = std::find(d.envTypes.begin(), d.envTypes.end(), 2) != d.envTypes.end();
    if (optEnvVarType == 1) {
        EucliDistMV(ncsm, d.nE, d.E, d.DE);
    } else if (optEnvVarType == 2 || optEnvVarType == 4 || (optEnvVarType == 5 && !nominal)) {
        // The adjustment is made in place, so later readers of E get the adjusted values and not
        // those of Eraw.
        CorrAdj(ncsm, d.nE, d.E, d.E);
        EucliDistMV(ncsm, d.nE, d.E, d.DE);
    } else {
        // The Gower routine ranks ordinal columns in the matrix it is given: E stays raw.
        MatrixOwner scratch;
        double** copy = scratch.Make(ncsm, d.nE);
        CopyMatrix(ncsm, d.nE, d.E, copy);
        GowerMVOpt(ncsm, d.nE, d.envTypes.data(), copy, d.DE, nullptr, nullptr, countDoubleAbsence);
        // Gower yields similarities while the Euclidean branches yield distances; the conversion
        // makes DE a dissimilarity whichever branch was taken.
        ProbToDissim(ncsm, d.DE, d.DE);
    }
}

// Refills the three community by OTU copies from cadat, which is stored the other way round, and
// gives each its own treatment. W_Beals stays raw for the smoothing. The matrices must already be
// allocated.
void FormCompositionCopies(FunctionalAnalysisData& d)
{
    for (int c = 0; c < ncsm; c++)
        for (int i = 0; i < tcst; i++) d.W_TDAP[c][i] = d.W_TCAP[c][i] = d.W_Beals[c][i] = cadat[i][c];
    // Richness is counted before any adjustment, so OTUs with zero weight count too, and later
    // partitioning or weighting cannot alter it.
    d.richness.assign(size_t(ncsm), 0);
    for (int c = 0; c < ncsm; c++)
        for (int i = 0; i < tcst; i++) d.richness[size_t(c)] += d.W_TDAP[c][i] > 0.0;

    // W_TCAP is brought to unit totals unconditionally, W_TDAP only on request. A community 2, 3,
    // 5 becomes 0.2, 0.3, 0.5. The partitioning that follows works on these adjusted values.
    UnitSumRowsAdjMV(ncsm, tcst, d.W_TCAP, d.W_TCAP);
    if (optUnitTotalAdjust2) UnitSumRowsAdjMV(ncsm, tcst, d.W_TDAP, d.W_TDAP);
    if (partOpt == 1 || partOpt == 2) {
        DataPartitionQualQuant(ncsm, tcst, d.W_TDAP, d.W_TDAP, partOpt);
        DataPartitionQualQuant(ncsm, tcst, d.W_TCAP, d.W_TCAP, partOpt);
    }
    // Weighting removes the deselected OTUs, and the second adjustment restores the unit total:
    // 0.2, 0.3, 0.5 with weights 1, 1, 0 becomes 0.2, 0.3, 0 and then 0.4, 0.6, 0. When additivity
    // is kept this step is skipped and W_TCAP retains the excluded OTUs.
    if (d.tcapWeighted) {
        for (int c = 0; c < ncsm; c++)
            for (int i = 0; i < tcst; i++) d.W_TCAP[c][i] *= weight_OTUs[i];
        UnitSumRowsAdjMV(ncsm, tcst, d.W_TCAP, d.W_TCAP);
    }
    // W_TDAP loses the excluded OTUs whether or not additivity is kept. Without the unit total
    // option the row total simply shrinks: 2, 3, 5 becomes 2, 3, 0.
    if (d.otusExcluded) {
        for (int c = 0; c < ncsm; c++)
            for (int i = 0; i < tcst; i++) d.W_TDAP[c][i] *= weight_OTUs[i];
        if (optUnitTotalAdjust2) UnitSumRowsAdjMV(ncsm, tcst, d.W_TDAP, d.W_TDAP);
    }
}

// Smooths the raw composition in W_Beals into Y and then derives DY from Y, so DY is valid only
// for the Y of the same call. Y, M and DY must be allocated beforehand; the ordination scores of Y
// are left to the caller.
void FormBealsSmoothing(FunctionalAnalysisData& d)
{
    BealsSmoothing(ncsm, tcst, d.W_Beals, d.W_Beals, d.Y, false, 0, d.M, BealsIncludeOpt, 0, false);
    NominalReseNonHier(ncsm, tcst, d.Y, d.DY, d.reseDY);
}

// Runs the preparation from start to finish. The order matters: flags and reseDY first, because
// the heading and the composition steps read them, and RunTraitSubsets last, because it receives
// the completed struct.
void PFTs_ScalingUp()
{
    FunctionalAnalysisData d;
    d.clockMark = difftime_Clock_Init();
    std::snprintf(whichRndData, sizeof whichRndData, "%s%s", sessionName, rndDataExt);
    // A single OTU with weight zero or below switches the whole analysis to the treatment of
    // excluded OTUs. The weights enter W_TCAP itself only if, in addition, additivity is given up.
    for (int i = 0; i < tcst; i++) d.otusExcluded = d.otusExcluded || weight_OTUs[i] <= 0;
    d.tcapWeighted = d.otusExcluded && keepAdditivity == 0;
    d.phylogeny = includePhylogeny == 1;
    // DY and DP take the stored community resemblance; where the dialogue did not ask it
    // (Procrustes, RV, regression), Euclidean distance unless a community code is stored.
    d.reseDY = (opt_ro == 1 || opt_ro == 5 || (rese_opt >= 6 && rese_opt <= 10)) ? rese_opt : 6;

    InitRndNumberGenerator(rseed);

    SelectEnvironment(d);
    FormEnvironmentResemblance(d);

    d.W_TDAP = d.owner.Make(ncsm, tcst);
    d.W_TCAP = d.owner.Make(ncsm, tcst);
    d.W_Beals = d.owner.Make(ncsm, tcst);
    // The heading prints W before FormCompositionCopies has run, so W_Beals is filled here
    // already; that function later writes the same values again.
    for (int c = 0; c < ncsm; c++)
        for (int i = 0; i < tcst; i++) d.W_Beals[c][i] = cadat[i][c];

    d.print = fopenck(whichZaraze, volumeName, zarazeMode);
    // Failure to open the report ends the analysis with error code 4, before any of the
    // composition work is done.
    if (!d.print) throw 4;
    WriteHeading(d);

    FormCompositionCopies(d);
    d.Y = d.owner.Make(ncsm, tcst);
    d.M = d.owner.Make(tcst, tcst);
    d.DY = d.owner.Make(ncsm, ncsm);
    FormBealsSmoothing(d);
    d.scoresY = PrincipalCoordinates(d.owner, ncsm, tcst, d.Y, d.DY, 3, nPCOA_Y_for_Z, &d.nAxesY);

    d.Sb = d.owner.Make(tcst, tcst);
    // Only the diagonal is set, so the remaining cells have to be zero from the allocation. With
    // this identity as similarity, different OTUs are wholly unlike and Rao's index reduces to
    // Gini-Simpson diversity: proportions 0.5 and 0.5 give 1 - 0.25 - 0.25 = 0.5.
    for (int i = 0; i < tcst; i++) d.Sb[i][i] = 1.0;
    d.D.assign(size_t(ncsm), 0.0);
    RaoIndex_Weight_Matrix(ncsm, tcst, d.W_TCAP, d.Sb, d.D.data(), false, false, weight_OTUs,
                           restrictRaoWithinOpt != 0, false);

    if (printDetail == 1) {
        FILE* f = d.print;
        std::fprintf(f, "\nCommunity matrix W with %d communities by %d OTUs adjusted to unit sum within each community: \n", ncsm, tcst);
        if (d.tcapWeighted)
            std::fprintf(f, "(columns corresponding to deselected OTUs are zeroed, so that the remaining values are adjusted to keep unit total within each community)\n");
        if (partOpt == 1)
            std::fprintf(f, "(values correspond to the QUANTITATIVE component according to Williams & Dale (1962) partitioning): \n");
        else if (partOpt == 2)
            std::fprintf(f, "(values correspond to the QUALITATIVE component according to Williams & Dale (1962) partitioning): \n");
        PrintMatrix(f, ncsm, tcst, d.W_TCAP, sDigits, 0);
        std::fprintf(f, "\n");
        std::fprintf(f, "\nCommunity matrix Y with Beals (1984) smoothing of matrix W, with %d communities by %d OTUs ", ncsm, tcst);
        std::fprintf(f, BealsIncludeOpt ? "(abundance of target OTU included in its own estimation):\n"
                                        : "(abundance of target OTU NOT included in its own estimation):\n");
        PrintMatrix(f, ncsm, tcst, d.Y, sDigits, 0);
        std::fprintf(f, "\n");
    }

    if (d.phylogeny) PreparePhylogeny(d);
    PrepareTraits(d);
    WriteEnvironment(d);

    {
        // The routines get copies of the types, ranges and weights, so whatever they write, such
        // as the ranges found by RangeStates, does not reach the session globals.
        std::vector<int> types(chtype, chtype + nch);
        std::vector<double> ranges(chrange, chrange + nch);
        std::vector<double> weights(weight, weight + nch);
        RangeStates(nch, tcst, csm_Float, types.data(), ranges.data());
        gower_similarityPartial(nch, csm_Float, tcst, d.cache, types.data(), ranges.data(), weights.data());
    }

    // Only traits with positive weight take part in the combinations. With 4 such traits and
    // subset sizes from 2 to 3 there are 6 + 4 = 10 subsets; without the combination option there
    // is a single one.
    int m = 0;
    for (int k = 0; k < nch; k++) m += weight[k] > 0.0;
    d.nSubsets = 1;
    if (doTraitCombOpt) {
        d.nSubsets = 0;
        for (int k = nMinTraitsChRank; k <= nMaxTraitsChRank; k++) d.nSubsets += BinomialCoefficient(m, k);
    }

    RunTraitSubsets(d);
}

// Wraps one analysis in its session bookkeeping. The dialogue has to finish before PFTs_ScalingUp
// reads the options, and the membership vectors may be freed only after it has returned.
void IFHierarchicalAccum()
{
    std::snprintf(whichZaraze, sizeof whichZaraze, "%s%s", sessionName, zarazeExt);
    std::snprintf(whichHier, sizeof whichHier, "%s%s", sessionName, hierExt);
    hasHier = 1;
    // Marks the other kinds of results as absent, leaving only the hierarchy flag set for the
    // session.
    hasCstRese = hasCstClus = hasNRese = hasPRese = hasScores = hasReClus = hasAOCScor = hasProbN = hasProbRo = hasRo =
        hasComplexity = hasVelocity = hasRoVelComplex = hasRoVelComplexPROB = 0;
    nCstGroups = 0;
    whichLevelGrCST = 1;

    SettingsHierarchy();

    cohe = 0;
    reseTypeOrd = reseTypeClus = reseTypeEv = reseTypeRnd = reseTypeERank = 1;
    reseCstOpt = 0;

    PFTs_ScalingUp();
    for (int j = 0; j < nch; j++) rcst[j] = nGrPoly[j];

    // The pointer is set to null after the release so that a later test for an existing vector
    // does not find a dangling one. The phylogenetic partition below is treated in the same way.
    if (optRestrictPermutNullModel == 1 && nestingMembershipOTUs) {
        free1D(nestingMembershipOTUs);
        nestingMembershipOTUs = nullptr;
    }
    if (includePhylogeny && partition_OTUs_Phyl) {
        free1D(partition_OTUs_Phyl);
        partition_OTUs_Phyl = nullptr;
    }
    // The state is marked as changed before the track file is written, after the results flags and
    // group counts have their final values.
    dirtyOrig = 1;
    WriteTrack(1);
    ClearLine();
    std::fprintf(out, "\n\nResults on file %s%s\n", volumeName, whichZaraze);
    Wait();
}
