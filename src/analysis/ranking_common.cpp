/*
 * Prepares the fixed matrices of a trait subset search, hands out the subsets in blocks and keeps
 * the strongest results. A RankingInputs object turns the session globals into matrices once; for
 * a subset, SelectSubsetTraits screens the traits and FormSubsetBelonging averages the cached
 * Gower similarities and forms the OTU belonging. NextSubsets and ParallelFor supply the blocks
 * and the threads, and BestList ranks the values offered to it. The output helpers read the same
 * globals, so the session's counts and options must stay fixed while a RankingInputs object lives.
 */
#include "analysis/ranking_common.h"

#include <cinttypes>
#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include <omp.h>

#include "measures/distances.h"
#include "measures/beals.h"
#include "measures/gower.h"
#include "numeric/arrays.h"
#include "numeric/checked_input.h"
#include "numeric/fuzzy_belonging.h"
#include "numeric/group_counting.h"
#include "numeric/matrix_algebra.h"
#include "numeric/missing_value.h"
#include "numeric/ordination.h"
#include "numeric/printers.h"
#include "numeric/standardization.h"
#include "numeric/subsets.h"
#include "numeric/trait_states.h"
#include "session/globals.h"

int64_t RankingSubsetTotal(int nTraits, int kMin, int kMax)
{
    int64_t total = 0;
    for (int k = std::max(kMin, 1); k <= kMax; k++) {
        const int64_t c = BinomialCoefficient(nTraits, k);
        // The room left is tested before adding, because signed overflow is undefined; a total too
        // large stays at INT64_MAX. With 4 traits and sizes 1 to 2 the sum is 4 + 6 = 10.
        total = c > INT64_MAX - total ? INT64_MAX : total + c;
    }
    return total;
}

std::string RankingProgressText(int64_t counter, int64_t total, int k)
{
    // The fixed text takes 25 characters, two signed 64-bit numbers at most 40 and the int at most
    // 11, so 96 leaves room for the terminator.
    char text[96];
    std::snprintf(text, sizeof text, "Iteration: %" PRId64 " of %" PRId64 ", Traits: %d", counter, total, k);
    return text;
}

const char* RankingCriterionText(int criterion)
{
    // The option table's entries 21 to 24 do not describe the rankings of those numbers.
    switch (criterion) {
    case 21: return "21 (r(XY))";
    case 22: return "22 (r(TY))";
    case 23: return "23 (r(XY.T))";
    case 24: return "24 (dark diversity: r(SE))";
    default: break;
    }
    if (criterion < 1 || criterion > 20) return "";
    const char* text = opt_structInfo[criterion - 1];
    return text ? text : "";
}

BestList::BestList() : slots_(kRankingSlots), other_(kRankingSlots), order_(kRankingSlots) {}

bool BestList::Offer(double value, bool absolute, int types, int size, const int* traits)
{
    const double entry = slots_[0].value;
    // Empty slots hold 0, so a value of 0 does not enter even while the list is filling. A NaN
    // fails both comparisons and is turned away, which also keeps the sort's ordering valid.
    const bool beats = absolute ? std::fabs(value) > std::fabs(entry) : value > entry;
    if (!beats) return false;
    slots_[0].value = value;
    slots_[0].types = types;
    // The labels are copied because SubsetSearch::Run reuses its subset buffer for the next block.
    slots_[0].traits.assign(traits, traits + size);
    // Ascending absolute values; a stable order keeps an equal value entered earlier above
    // the newcomer in slot 0, so ties stand in the order the subsets were evaluated.
    for (int i = 0; i < kRankingSlots; i++) order_[size_t(i)] = i;
    std::stable_sort(order_.begin(), order_.end(), [this](int a, int b) {
        return std::fabs(slots_[size_t(a)].value) < std::fabs(slots_[size_t(b)].value);
    });
    // order_ is a permutation, so each slot is moved from exactly once. Sorting indices and moving
    // the records afterwards avoids copying the trait vectors; the emptied ones left in other_
    // after the swap are overwritten by the next entry.
    for (int i = 0; i < kRankingSlots; i++) other_[size_t(i)] = std::move(slots_[size_t(order_[size_t(i)])]);
    slots_.swap(other_);
    return true;
}

void PrintSubsetLabels(FILE* f, int k, const int* traits)
{
    for (int i = 0; i < k; i++) std::fprintf(f, "%s\t", chLabel[traits[i] - 1]);
}

void AppendSubsetLabels(std::string& text, int k, const int* traits)
{
    for (int i = 0; i < k; i++) {
        text += chLabel[traits[i] - 1];
        text += '\t';
    }
}

void AppendFormat(std::string& text, const char* format, ...)
{
    char buffer[512];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (n < 0) return;
    // vsnprintf returns the full length without the terminator, so 511 characters still fit the
    // stack buffer and 512 take the second pass.
    if (size_t(n) < sizeof buffer) {
        text.append(buffer, size_t(n));
        return;
    }
    std::string big(size_t(n) + 1, '\0');
    // The first vsnprintf has used up args, so the list is started afresh before formatting again.
    va_start(args, format);
    std::vsnprintf(&big[0], big.size(), format, args);
    va_end(args);
    // Only n characters are appended, which keeps the terminator in big out of text.
    text.append(big.data(), size_t(n));
}

int CommunityReseOption()
{
    return rese_opt >= 6 && rese_opt <= 10 ? rese_opt : 6;
}

namespace {

// DE from the variables of E in use: Euclidean distances for quantitative variables in the
// same units; after standardisation for other units, binary variables, or several types
// without nominal ones; Gower dissimilarity otherwise. E is standardised in place when it
// is; Gower works on a copy, since it ranks ordinal variables.
void FormEnvironmentResemblance(int n, int p, double** E, const int* types, double** DE)
{
    // Without variables DE is left just as it was allocated.
    if (p == 0) return;
    if (optEnvVarType == 1) {
        EucliDistMV(n, p, E, DE);
    } else if (optEnvVarType == 2 || optEnvVarType == 4 || (optEnvVarType == 5 && temEnvQual == 0)) {
        // Input and output are the same matrix, so the caller's E holds standardised values from
        // here on; RankingInputs keeps the untouched ones in Eraw.
        CorrAdj(n, p, E, E);
        EucliDistMV(n, p, E, DE);
    } else {
        double** copy = newMatrix<double>(n, p);
        double** S = newMatrix<double>(n, n);
        CopyMatrix<double>(n, p, E, copy);
        GowerMVOpt(n, p, types, copy, S, nullptr, nullptr, countDoubleAbsence);
        // Gower gives similarities, whereas the Euclidean branches give distances; the conversion
        // makes DE a dissimilarity in every branch.
        ProbToDissim(n, S, DE);
        free2D(S, n);
        free2D(copy, n);
    }
}

}  // namespace

RankingInputs::RankingInputs(bool selectedVariablesOnly, bool logTraits, bool withPhylogeny, bool withBeals)
    : phylogeny(withPhylogeny), beals(withBeals)
{
    // E and DE.
    for (int v = 0; v < nenv; v++)
        if (!selectedVariablesOnly || eVarSelect[v] == 1) {
            // eVars maps the compact column v of E back to its column in env: with variables 0 and
            // 2 in use, column 1 of E is env column 2.
            eVars.push_back(v);
            eTypes.push_back(envVarType[v]);
        }
    nE = int(eVars.size());
    // At least one column is allocated, so the matrix exists even when no variable is in use.
    E = newMatrix<double>(ncsm, std::max(nE, 1));
    Eraw = newMatrix<double>(ncsm, std::max(nE, 1));
    for (int c = 0; c < ncsm; c++)
        for (int v = 0; v < nE; v++) E[c][v] = Eraw[c][v] = env[c][eVars[v]];
    DE = newMatrix<double>(ncsm, ncsm);
    // This must follow the filling of both E and Eraw, since it may standardise E in place.
    FormEnvironmentResemblance(ncsm, nE, E, eTypes.data(), DE);

    // W0 and W1: W transposed, communities in rows.
    W0 = newMatrix<double>(ncsm, tcst);
    W1 = newMatrix<double>(ncsm, tcst);
    TransposeMatrix<double>(tcst, ncsm, cadat, W0);
    // W1 is copied before W0 is scaled, so the two unit-total options act independently on the
    // same raw data.
    CopyMatrix<double>(ncsm, tcst, W0, W1);
    if (optUnitTotalAdjust2) UnitSumRowsAdjMV(ncsm, tcst, W0, W0);
    if (optUnitTotalAdjust1) UnitSumRowsAdjMV(ncsm, tcst, W1, W1);

    if (beals) {
        Y = newMatrix<double>(ncsm, tcst);
        DY = newMatrix<double>(ncsm, ncsm);
        // Beals smoothing starts from W0 after its optional scaling, so Y depends on
        // optUnitTotalAdjust2 and not on optUnitTotalAdjust1.
        BealsSmoothing(ncsm, tcst, W0, W0, Y, BealsIncludeOpt, 0);
        NominalReseNonHier(ncsm, tcst, Y, DY, CommunityReseOption());
    }

    // B': quantitative traits log_e-transformed when asked, unused traits zeroed.
    RangeStates(nch, tcst, csm_Float, chtype, chrange);
    Bp = newMatrix<double>(tcst, nch);
    for (int i = 0; i < tcst; i++)
        for (int k = 0; k < nch; k++) {
            double b = csm_Float[i][k];
            // Missing values skip the logarithm so that their marker survives for later isMissing
            // tests. The result goes to Bp only; csm_Float stays untransformed for the Gower cache
            // below.
            if (logTraits && logTraitOpt && chtype[k] == 3 && !isMissing(b)) b = std::log(b);
            Bp[i][k] = weight[k] > 0 ? b : 0.0;
        }

    if (phylogeny) {
        F = newMatrix<double>(tcst, tcst);
        // Form 2 computes F from phylogenetic variables, working on the copy Fvars so that the
        // session's phylogenyData is not handed to the Gower routine. The other forms supply F
        // ready made.
        if (phylogenyMatrixType == 2) {
            Fvars = newMatrix<double>(tcst, nClados);
            CopyMatrix<double>(tcst, nClados, phylogenyData, Fvars);
            GowerMVOpt(tcst, nClados, phylogenyVarType, Fvars, F, nullptr, nullptr, 0);
        } else {
            CopyMatrix<double>(tcst, tcst, phylogenyRese, F);
        }
        Q = newMatrix<double>(tcst, std::max(nTaxa, 1));
        P = newMatrix<double>(ncsm, std::max(nTaxa, 1));
        DP = newMatrix<double>(ncsm, ncsm);
        // The last argument tells FuzzyBelonging that F holds dissimilarities, as in form 3; forms
        // 1 and 2 hold similarities.
        if (fuzzyPhyl == 1)
            FuzzyBelonging(tcst, nTaxa, F, partition_OTUs_Phyl, Q, phylogenyMatrixType == 3);
        else
            CrispBelonging(tcst, nTaxa, partition_OTUs_Phyl, Q);
        // P pools the OTU columns of W0 into taxa through Q, so W0 must already have its final
        // scaling and Q must be filled.
        MatrixProdSelectMV_Adjust_Weight(ncsm, tcst, tcst, nTaxa, W0, Q, P, nullptr, weight_OTUs);
        NominalReseNonHier(ncsm, nTaxa, P, DP, CommunityReseOption());
    }

    // The similarities are stored per trait, so that each subset later needs only an average over
    // its selected traits. chrange must have been set by RangeStates above.
    gower_similarityPartial(nch, csm_Float, tcst, cache, chtype, chrange, weight);

    CountGroupsNew(tcst, partition_OTUs, &g, nullptr);
}

RankingInputs::~RankingInputs()
{
    // The row counts come from the globals ncsm and tcst, which must still have the values they
    // had at construction. The matrices tested for null below exist only when phylogeny or beals
    // was asked for.
    free2D(E, ncsm);
    free2D(Eraw, ncsm);
    free2D(DE, ncsm);
    free2D(W0, ncsm);
    free2D(W1, ncsm);
    free2D(Bp, tcst);
    if (Y) free2D(Y, ncsm);
    if (DY) free2D(DY, ncsm);
    if (F) free2D(F, tcst);
    if (Fvars) free2D(Fvars, tcst);
    if (Q) free2D(Q, tcst);
    if (P) free2D(P, ncsm);
    if (DP) free2D(DP, ncsm);
}

void WriteRankingHeadingTop(FILE* f)
{
    std::fprintf(f, "%s\n\n", version);
    std::fprintf(f, "%s\n", lineL);
    std::fprintf(f, "TRAIT SUBSET OPTIMIZATION\n");
    std::fprintf(f, "%s\n", lineL);
    TimeStamp(f);
    std::fprintf(f, "Session:        %s \n", sessionName);
    std::fprintf(f, "Formatted data: %s \n", whichFormda);
}

void WriteCorrelationMeasure(FILE* f)
{
    std::fprintf(f, "Correlation measure: %s\n", opt_ro >= 1 && opt_ro <= 6 ? opt_roInfo[opt_ro - 1] : "");
    // The matrix correlation and squaring lines apply to opt_ro 1 alone, so other measures end
    // here.
    if (opt_ro != 1) return;
    if (opt_MatrixCorr == 'm') std::fprintf(f, "Mantel type matrix correlations. ");
    if (opt_MatrixCorr == 'r') std::fprintf(f, "Rd matrix correlations (Omelka & Hudecovaa 2013). ");
    std::fprintf(f, squareDistMatrixOpt ? "Squared distances were used.\n" : "Unsquared distances were used.\n");
}

void WriteTypesCompositionOptions(FILE* f)
{
    std::fprintf(f, "Fuzzy transformation: %s\n", fuzzy >= 0 && fuzzy <= 3 ? fuzzyInfo[fuzzy] : "");
    if (opt_ro == 1)
        std::fprintf(f, "Resemblance option between communities: %s\n",
                     rese_opt >= 1 && rese_opt <= 12 ? rese_optInfo[rese_opt - 1] : "");
}

bool SomeTraitUnused()
{
    for (int j = 0; j < nch; j++)
        if (weight[j] == 0) return true;
    return false;
}

const char* DoubleAbsenceText()
{
    return countDoubleAbsence == 1 ? YesNotInfo[1] : YesNotInfo[0];
}

FILE* CreateRankingFile(const char* name)
{
    FILE* f = fopenck(name, volumeName, "w");
    // The int exception unwinds the stack, so objects such as RankingInputs are released if a
    // caller catches it; CreateRandomResultsFile instead exits at once.
    if (!f) throw 4;
    return f;
}

FILE* CreateRandomResultsFile()
{
    // Null here means that no file was wanted, not that opening failed, so callers must test the
    // pointer before using it.
    if (saveRndData != 'y') return nullptr;
    std::snprintf(whichRndData, sizeof whichRndData, "%s%s", sessionName, rndDataExt);
    FILE* f = fopenck(whichRndData, volumeName, "w");
    if (!f) std::exit(1);
    return f;
}

void PrintTraitAverages(FILE* st, int k, const int* traits, double** T, bool normalised)
{
    if (normalised) {
        std::fprintf(st,
                     "\nMatrix with normalized traits at community level (%d communities x %d traits adjusted to "
                     "unit length):\n",
                     ncsm, nch);
    } else {
        std::fprintf(st, "\nTraits:\t");
        PrintSubsetLabels(st, k, traits);
        std::fprintf(st, "\n");
        std::fprintf(st,
                     optUnitTotalAdjust1 ? "\nMatrix with trait averages at community level (%d communities x %d traits):\n"
                                         : "\nMatrix with trait totals at community level (%d communities x %d traits):\n",
                     ncsm, nch);
    }
    // All nch columns are printed, not only the k traits of the subset.
    PrintMatrix(st, ncsm, nch, T, sDigits, 0);
    std::fprintf(st, "\n");
}

void PrintCommunityResemblance(FILE* st, const char* heading, double** D)
{
    std::fputs(heading, st);
    PrintLowerHalfMatrixTab(st, ncsm, D, sDigits);
}

void PrintSubsetSimilarity(FILE* st, int k, const int* traits, double** S)
{
    std::fprintf(st, "\nSimilarity matrix between %d populations, based on %d traits:\n", tcst, k);
    std::fprintf(st, "Traits:\t");
    PrintSubsetLabels(st, k, traits);
    std::fprintf(st, "\n");
    PrintMatrix(st, tcst, tcst, S, sDigits, 0);
    std::fprintf(st, "\n");
}

void PrintBelonging(FILE* st, int g, double** U)
{
    std::fprintf(st, "\nPartition vector of %d populations in %d specified groups (types):\n", tcst, g);
    PrintVectorTab(st, tcst, partition_OTUs);
    std::fprintf(st, "\n");
    std::fprintf(st, "\nDegrees of belonging of %d populations (rows) in %d types (columns):\n", tcst, g);
    PrintMatrix(st, tcst, g, U, sDigits, 0);
    std::fprintf(st, "\n");
    // U may be fuzzy, so the crisp belonging is rebuilt from the partition for this output and
    // released again.
    double** crisp = newMatrix<double>(tcst, g);
    CrispBelonging(tcst, g, partition_OTUs, crisp);
    std::fprintf(st, "\nDegrees of belonging (crisp) of %d populations (rows) in %d types (columns):\n", tcst, g);
    PrintMatrix(st, tcst, g, crisp, sDigits, 0);
    std::fprintf(st, "\n");
    free2D(crisp, tcst);
}

void PrintPhylogenyStructures(FILE* st, const RankingInputs& in)
{
    if (phylogenyMatrixType == 2) {
        std::fprintf(st, "\nVariable types in the phylogeny matrix with %d OTUs by %d phylogenetic variables: \n", tcst,
                     nClados);
        PrintVectorTab(st, nClados, phylogenyVarType);
        std::fprintf(st, "\nPhylogeny matrix with %d OTUs by %d phylogenetic variables: \n", tcst, nClados);
        PrintMatrix(st, tcst, nClados, phylogenyData, sDigits, 0);
        std::fprintf(st, "\n");
        std::fprintf(st, "\nSimilarity matrix (Gower index) between %d OTUs, based on %d phylogenetic variables:\n", tcst,
                     nClados);
    } else if (phylogenyMatrixType == 1) {
        std::fprintf(st, "\nSimilarity matrix between %d OTUs:\n", tcst);
    } else {
        std::fprintf(st, "\nDissimilarity matrix between %d OTUs:\n", tcst);
    }
    // F is printed under whichever heading was chosen above; for form 2 it is the Gower matrix
    // computed from the variables, not session input.
    PrintLowerHalfMatrixTab(st, tcst, in.F, sDigits);
    std::fprintf(st, "\nPartition vector of %d OTUs in %d taxa:\n", tcst, nTaxa);
    PrintVectorTab(st, tcst, partition_OTUs_Phyl);
    std::fprintf(st, "\nFuzzy belonging of %d OTUs (rows) in %d taxa (columns) according to their phylogeny:\n", tcst,
                 nTaxa);
    PrintMatrix(st, tcst, nTaxa, in.Q, sDigits, 0);
    std::fprintf(st, "\n");
    std::fprintf(st,
                 "\nPooled performance matrix P (%d communities x %d taxa) after fuzzy-weighting by the specified "
                 "phylogeny:\n",
                 ncsm, nTaxa);
    PrintMatrix(st, ncsm, nTaxa, in.P, sDigits, 0);
    std::fprintf(st, "\n");
    std::fprintf(st, "\nResemblance matrix (DP) between communities based on matrix P, the composition of OTUs "
                     "weighted by their phylogeny:\n");
    PrintLowerHalfMatrixTab(st, ncsm, in.DP, sDigits);
}

void PrintStructuresSetUp(FILE* st, const RankingInputs& in, const char* units, bool phylogeny)
{
    std::fprintf(st, "Resemblance matrix between %d %s based on %d environmental variables:\n", ncsm, units, in.nE);
    PrintLowerHalfMatrixTab(st, ncsm, in.DE, sDigits);
    if (phylogeny) PrintPhylogenyStructures(st, in);
    std::fprintf(st, "\nTrait matrix with %d OTUs by %d traits: \n", tcst, nch);
    // These are the values of B', so logged traits appear as logarithms and traits with weight 0
    // as columns of zeros.
    PrintMatrix(st, tcst, nch, in.Bp, sDigits, 0);
    std::fprintf(st, "\n");
}

bool SelectSubsetTraits(int k, const int* traits, int g, std::vector<int>& sel)
{
    for (int i = 0; i < k; i++)
        if (!(weight[traits[i] - 1] > 0)) return false;
    if (g < 2) return false;
    // Marks of the previous subset are cleared first. Trait numbers are 1-based and sel is
    // 0-based: traits 2 and 4 of five give 0, 1, 0, 1, 0.
    std::fill(sel.begin(), sel.end(), 0);
    for (int i = 0; i < k; i++) sel[size_t(traits[i] - 1)] = 1;
    return true;
}

void FormSubsetBelonging(const RankingInputs& in, int k, const int* traits, const int* sel, int g, double** S,
                         double** U, FILE* st)
{
    gower_similarityAverage(nch, tcst, in.cache, S, sel);
    // The lower triangle is filled before S is printed as a full matrix or passed to
    // FuzzyBelonging.
    UpperToLowerMatrix(tcst, S);
    if (st) PrintSubsetSimilarity(st, k, traits, S);
    // Only the fuzzy form depends on the subset; the crisp belonging follows from partition_OTUs
    // alone and is the same for every subset.
    if (fuzzy == 3)
        FuzzyBelonging(tcst, g, S, partition_OTUs, U, false);
    else
        CrispBelonging(tcst, g, partition_OTUs, U);
}

int RankingThreads(bool structures) { return structures ? 1 : std::max(1, omp_get_max_threads()); }

namespace ranking_detail {

// PermuteArray carries the position from call to call, so a size must be walked to its end through
// successive calls, with first set only on the opening one. Ten subsets with max 4 come back as 4,
// 4 and 2.
int NextSubsets(int nTraits, int k, int max, bool first, int* out, bool* done)
{
    const int64_t count = BinomialCoefficient(nTraits, k);
    int n = 0;
    *done = false;
    while (n < max) {
        // Each subset gets its own stretch of nTraits ints, of which the first k hold its labels;
        // the restart flag is passed for the first subset of the first block only.
        const int64_t number = PermuteArray(nTraits, k, out + size_t(n) * nTraits, first && n == 0);
        if (number <= 0) {
            *done = true;
            break;
        }
        n++;
        // The returned number is the subset's place in the enumeration. Reaching count sets done
        // at once, so a last block that is exactly full is not followed by an empty one.
        if (number >= count) {
            *done = true;
            break;
        }
    }
    return n;
}

void ParallelFor(int n, int threads, const std::function<void(int i, int thread)>& body)
{
    // The body runs on the caller as thread 0 and the OpenMP thread count is left alone, so
    // parallel loops inside the body keep their threads.
    if (threads <= 1) {
        for (int i = 0; i < n; i++) body(i, 0);
        return;
    }
#pragma omp parallel num_threads(threads)
    {
        // The library's own parallel loops run on this thread alone.
        omp_set_num_threads(1);
        // The thread number selects the work arrays, so no two running bodies share them. Indices
        // are handed out singly because subsets can differ in cost, and the loop's closing barrier
        // means all results are ready on return. An exception must not leave body, since OpenMP
        // does not let one cross the parallel region.
        const int thread = omp_get_thread_num();
#pragma omp for schedule(dynamic, 1)
        for (int i = 0; i < n; i++) body(i, thread);
    }
}

}  // namespace ranking_detail
