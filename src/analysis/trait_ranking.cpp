/*
 * Scores trait subsets by one congruence criterion and writes the best ones to the ranking file.
 * ChRankLib sets the shared options, opens the files and builds a TraitRanking, whose inputs are
 * loaded once and then only read during the search. Run hands callbacks to the subset search: one
 * evaluates a subset in the workspace of its thread, another writes the result out and updates the
 * best of its size and the overall list. An evaluation goes from the selected traits to
 * community-level matrices, then to their distance matrices when matrix correlation is chosen, and
 * last to a single number. The workspaces are reused from subset to subset, so whatever the
 * criterion reads must be rewritten first.
 */
#include "analysis/trait_ranking.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "analysis/observed_statistics.h"
#include "analysis/ranking_common.h"
#include "analysis/trait_helpers.h"
#include "measures/distances.h"
#include "measures/entropy.h"
#include "measures/matrix_comparison.h"
#include "measures/rao.h"
#include "measures/resemblance.h"
#include "numeric/arrays.h"
#include "numeric/work_arrays.h"
#include "numeric/fuzzy_belonging.h"
#include "numeric/matrix_algebra.h"
#include "numeric/partial_correlation.h"
#include "numeric/printers.h"
#include "numeric/progress.h"
#include "numeric/random_lists.h"
#include "numeric/standardization.h"
#include "session/globals.h"

namespace {

// Criterion codes.
enum : int { RE = 1, XE_TR, SE, PX, PT, PX_T, XY, TY, XY_T, XE, TE, XE_T };

// Partial criteria compete by absolute value, starting from 0; the others compete by signed value,
// starting from -DBL_MAX.
bool IsPartial(int code) { return code == XE_TR || code == PX_T || code == XY_T || code == XE_T; }
// Must name the same codes whose cases in Criterion read T or DT, because Evaluate fills these two
// only when this holds. A code added there but not here would be scored on what an earlier subset
// left in the workspace.
bool NeedsT(int code)
{
    return code == XE_TR || code == PT || code == PX_T || code == TY || code == XY_T || code == TE ||
           code == XE_T;
}
// Concerns the distances DX only: X itself is formed for every code. The same test decides whether
// Run insists on a valid rese_opt and whether the heading describes the composition options.
bool NeedsDX(int code)
{
    return code == XE_TR || code == PX || code == PX_T || code == XY || code == XY_T || code == XE ||
           code == XE_T;
}
bool NeedsRao(int code) { return code == RE || code == XE_TR; }
bool UsesPhylogeny(int code) { return code == PX || code == PT || code == PX_T; }
bool UsesBeals(int code) { return code == XY || code == TY || code == XY_T; }
// Decides only whether the heading lists the selected ecological variables.
bool UsesEnvironment(int code) { return code == RE || code == XE_TR || code == SE || code == XE || code == TE || code == XE_T; }

// The statistic's name in the intermediate lines, by code.
const char* const statisticName[13] = {"",      "r(RE)", "r(XE.TR)", "r(SE)", "r(PX)",  "r(PT)", "r(PX.T)",
                                       "r(XY)", "r(TY)", "r(XY.T)",  "r(XE)", "r(TE)", "r(XE.T)"};
// The heading of the list of the best, by code.
const char* const listHeading[13] = {
    "",
    "\n\nTrait subsets with maximum correlation ro(RE):\nTRC\toptimal subset of traits\n",
    "\n\nTrait subsets with maximum partial correlation ro(XE.TR):\nTRC\toptimal subset of traits\n",
    "\n\nTrait subsets with maximum correlation ro(SE):\nTRC\toptimal subset of traits\n",
    "\n\nTrait subsets with maximum correlation ro(PX):\nTRC\toptimal subset of traits\n",
    "\n\nTrait subsets with maximum correlation ro(PT):\nTRC\toptimal subset of traits\n",
    "\n\nTrait subsets with maximum correlation ro(PX.T):\nTRC\toptimal subset of traits\n",
    "\n\nTrait subsets with maximum correlation ro(XY):\nTRC\toptimal subset of traits\n",
    "\n\nTrait subsets with maximum correlation ro(TY):\nTRC\toptimal subset of traits\n",
    "\n\nTrait subsets with maximum partial correlation ro(XY.T):\nTRC\toptimal subset of traits\n",
    "\n\nTrait subsets with maximum partial correlation ro(XE):\nTRC\toptimal subset of traits\n",
    "\n\nTrait subsets with maximum partial correlation ro(TE):\nTRC\toptimal subset of traits\n",
    "\n\nTrait subsets with maximum partial correlation ro(XE.T):\nTRC\toptimal subset of traits\n"};

// One thread's work arrays, allocated once for the whole search.
struct Workspace {
    // T has a column for each of the nch traits, not just for the k of the subset, so sel must
    // accompany it wherever the unselected columns have to be left out. The length of sel is kept
    // at 1 or more even when there are no traits.
    explicit Workspace(int g)
        : T(ncsm, nch), DT(ncsm, ncsm), S(tcst, tcst), U(tcst, g), X(ncsm, g), DX(ncsm, ncsm), R(ncsm, 1),
          DR(ncsm, ncsm), dark(ncsm, 1), DS(ncsm, ncsm), sel(size_t(std::max(nch, 1)))
    {
    }
    ScopedMatrix T, DT, S, U, X, DX, R, DR, dark, DS;
    std::vector<int> sel;
};

// What one evaluation hands over to the apply step. The text line travels with the value, so
// Evaluate itself has no need to touch the ranking file.
struct Result {
    bool evaluated = false;
    double value = 0.0;
    std::string line;  // the intermediate line, when asked for
};

class TraitRanking {
public:
    explicit TraitRanking(int code)
        : code_(code), in_(true, true, UsesPhylogeny(code), UsesBeals(code)), g_(in_.g)
    {
        // The pooled composition does not depend on the trait subset, so it is formed once here
        // and shared by all evaluations. For other codes both pointers stay null.
        if (code_ == SE && g_ >= 1) {
            // Dark diversity compares X with the composition pooled into the same types.
            crispU_ = newMatrix<double>(tcst, g_);
            pooledW_ = newMatrix<double>(ncsm, g_);
            CrispBelonging(tcst, g_, partition_OTUs, crispU_);
            MatrixProd(ncsm, tcst, tcst, g_, in_.W0, crispU_, pooledW_);
        }
    }
    // Each matrix is freed with the row count it was allocated with: tcst for crispU_, ncsm for
    // pooledW_.
    ~TraitRanking()
    {
        if (crispU_) free2D(crispU_, tcst);
        if (pooledW_) free2D(pooledW_, ncsm);
    }

    void Run(FILE* rank, FILE* structures);

private:
    // Takes both forms of each side: the matrices M1 and M2 with p1 and p2 columns, and their
    // distances D1 and D2. The workspace distances DT, DR and DX are rebuilt for a subset only
    // when opt_ro is 1, so under other settings they hold nothing current.
    double Corr(int p1, int p2, double** M1, double** M2, double** D1, double** D2) const
    {
        return MatrixCorrelationLib(ncsm, p1, p2, M1, M2, D1, D2, squareDistMatrixOpt != 0, opt_MatrixCorr);
    }
    void Evaluate(const int* traits, int k, Workspace& w, Result& result, FILE* st) const;
    double Criterion(Workspace& w) const;
    void WriteHeading(FILE* f) const;

    int code_;
    // Must stay declared before g_, since members are initialized in declaration order and g_ is
    // copied from in_.g.
    RankingInputs in_;
    int g_;
    double** crispU_ = nullptr;
    double** pooledW_ = nullptr;
};

// Works on what Evaluate has just left in w, so it can only be called at the end of an evaluation.
double TraitRanking::Criterion(Workspace& w) const
{
    const int nE = in_.nE;
    double** E = in_.E;
    double** DE = in_.DE;
    // With Procrustes the partial criteria pass their covariates to PartialMatrixCorrelation;
    // otherwise they are assembled from pairwise correlations.
    const bool procrustes = opt_ro == 2;
    const double ratio = overfitFactorPCARegr;
    switch (code_) {
    case RE:
        return Corr(1, nE, w.R, E, w.DR, DE);
    case XE_TR: {
        // T is restricted to the subset through sel, while R has a single column and needs no
        // selection.
        if (procrustes)
            return PartialMatrixCorrelation(ncsm, g_, nE, w.X, E, 2, ratio,
                                            {MatrixCovariate{nch, w.sel.data(), w.T}, MatrixCovariate{1, nullptr, w.R}});
        const double rTE = Corr(nch, nE, w.T, E, w.DT, DE);
        const double rXT = Corr(g_, nch, w.X, w.T, w.DX, w.DT);
        const double rXE = Corr(g_, nE, w.X, E, w.DX, DE);
        const double rRE = Corr(1, nE, w.R, E, w.DR, DE);
        const double rXR = Corr(g_, 1, w.X, w.R, w.DX, w.DR);
        const double rTR = Corr(nch, 1, w.T, w.R, w.DT, w.DR);
        // A second-order partial correlation in two steps: R is first removed from XE, XT and TE,
        // then T is removed from the result. The correlation of interest comes first in each call,
        // followed by the two that involve the controlled matrix. If R were uncorrelated with X, T
        // and E, the inner calls would return rXE, rXT and rTE unchanged, leaving the plain XE.T.
        return PartialCorrelation(PartialCorrelation(rXE, rXR, rRE), PartialCorrelation(rXT, rXR, rTR),
                                  PartialCorrelation(rTE, rTR, rRE));
    }
    case SE:
        return Corr(1, nE, w.dark, E, w.DS, DE);
    case PX:
        return Corr(nTaxa, g_, in_.P, w.X, in_.DP, w.DX);
    case PT:
        return Corr(nTaxa, nch, in_.P, w.T, in_.DP, w.DT);
    case PX_T:
        if (procrustes)
            return PartialMatrixCorrelation(ncsm, nTaxa, g_, in_.P, w.X, 2, ratio,
                                            {MatrixCovariate{nch, w.sel.data(), w.T}});
        // The order is PX, then XT and PT, the two correlations with the controlled matrix T.
        return PartialCorrelation(Corr(nTaxa, g_, in_.P, w.X, in_.DP, w.DX), Corr(g_, nch, w.X, w.T, w.DX, w.DT),
                                  Corr(nTaxa, nch, in_.P, w.T, in_.DP, w.DT));
    case XY:
        return Corr(g_, tcst, w.X, in_.Y, w.DX, in_.DY);
    case TY:
        return Corr(nch, tcst, w.T, in_.Y, w.DT, in_.DY);
    case XY_T:
        if (procrustes)
            return PartialMatrixCorrelation(ncsm, g_, tcst, w.X, in_.Y, 2, ratio,
                                            {MatrixCovariate{nch, w.sel.data(), w.T}});
        return PartialCorrelation(Corr(g_, tcst, w.X, in_.Y, w.DX, in_.DY), Corr(g_, nch, w.X, w.T, w.DX, w.DT),
                                  Corr(nch, tcst, w.T, in_.Y, w.DT, in_.DY));
    case XE:
        return Corr(g_, nE, w.X, E, w.DX, DE);
    case TE:
        return Corr(nch, nE, w.T, E, w.DT, DE);
    case XE_T:
        if (procrustes)
            return PartialMatrixCorrelation(ncsm, g_, nE, w.X, E, 2, ratio, {MatrixCovariate{nch, w.sel.data(), w.T}});
        return PartialCorrelation(Corr(g_, nE, w.X, E, w.DX, DE), Corr(g_, nch, w.X, w.T, w.DX, w.DT),
                                  Corr(nch, nE, w.T, E, w.DT, DE));
    default:
        // Not reached through ChRankLib, which turns away codes outside RE to XE_T.
        return 0.0;
    }
}

// Runs for one subset on one thread. The object is const here and shared between threads;
// everything computed goes into w and result, and only the optional structures file st is written
// besides.
void TraitRanking::Evaluate(const int* traits, int k, Workspace& w, Result& result, FILE* st) const
{
    result.evaluated = false;
    result.line.clear();
    // A refused subset leaves evaluated false, and the apply step then neither prints nor ranks
    // it. On success sel holds the selection flags used below.
    if (!SelectSubsetTraits(k, traits, g_, w.sel)) return;
    const bool matrixCorrelation = opt_ro == 1;

    if (NeedsT(code_)) {
        // The unit-total option switches between W1 and W0 for T only; X below is always formed
        // from W0.
        MatrixProdSelectMV_Adjust_Weight(ncsm, tcst, tcst, nch, optUnitTotalAdjust1 ? in_.W1 : in_.W0, in_.Bp, w.T,
                                         w.sel.data(), weight_OTUs);
        // The averages are printed twice, here as computed and again after the normalization,
        // which overwrites T in place.
        if (st) PrintTraitAverages(st, k, traits, w.T, false);
        NormalizeCols(ncsm, nch, w.T, w.T);
        NormalizeColsMV(ncsm, nch, w.T, w.T);
        if (st) PrintTraitAverages(st, k, traits, w.T, true);
        if (matrixCorrelation) {
            // Code 6 asks for Euclidean distance on the normalized columns.
            NominalReseNonHier(ncsm, nch, w.T, w.DT, 6);
            if (st) PrintCommunityResemblance(st, "Resemblance matrix between communities based on selected traits (matrix T):\n", w.DT);
        }
    }

    // Produces both S and U for this subset, so it has to precede the product that gives X from U
    // and the Rao entropies taken from S.
    FormSubsetBelonging(in_, k, traits, w.sel.data(), g_, w.S, w.U, st);
    MatrixProdSelectMV_Adjust_Weight(ncsm, tcst, tcst, g_, in_.W0, w.U, w.X, nullptr, weight_OTUs,
                                     restrictRaoWithinOpt != 0);
    if (st) PrintBelonging(st, g_, w.U);

    if (NeedsRao(code_)) {
        // Reduces each community to one number, which is why R enters the correlations as a matrix
        // with one column.
        for (int c = 0; c < ncsm; c++)
            w.R[c][0] = RaoIndex_Weight(tcst, in_.W0[c], w.S, false, sqrtDissimOpt_RaoTraits, weight_OTUs,
                                        restrictRaoWithinOpt != 0);
        if (matrixCorrelation) {
            AbsValFunctionMV(ncsm, 1, w.R, w.DR);
            if (st) {
                std::fprintf(st, "\nResemblance matrix DR comparing communities based on their Rao entropy expressed "
                                 "as equivalent numbers of OTUs (Jost 2007): \n");
                PrintLowerHalfMatrixTab(st, ncsm, w.DR, sDigits);
                std::fprintf(st, "\n");
            }
        }
    }
    if (code_ == SE) {
        // One value per community, summed over the g_ types: how far the composition X of this
        // subset lies from the pooled composition of the same community. Needs X, hence its place
        // after the product above.
        for (int c = 0; c < ncsm; c++) w.dark[c][0] = SumAbsDeviations(g_, pooledW_[c], w.X[c], false);
        EucliDistMV(ncsm, 1, w.dark, w.DS);
    }
    if (matrixCorrelation && NeedsDX(code_)) {
        // Run has already stopped the program if rese_opt is below 1 at this point.
        ResemblanceLib(ncsm, g_, w.X, w.DX, 1, TranslateReseOpt_KELBOR_PANDOR(rese_opt), nullptr, 0, 0, 0, false);
        if (st)
            PrintCommunityResemblance(
                st, "Resemblance matrix between communities based on composition of types (matrix X):\n", w.DX);
    }

    result.value = Criterion(w);
    result.evaluated = true;
    if (printRankIntermedResults == 'y') {
        AppendFormat(result.line, "%s=\t%g\tTraits:\t", statisticName[code_], result.value);
        AppendSubsetLabels(result.line, k, traits);
        result.line += '\n';
    }
}

void TraitRanking::WriteHeading(FILE* f) const
{
    WriteRankingHeadingTop(f);
    std::fprintf(f, optUnitTotalAdjust1
                        ? "Community data matrix W adjusted to unit totals prior to trait convergence evaluation.\n"
                        : "Community data matrix W NOT adjusted to unit totals prior to trait convergence evaluation.\n");
    std::fprintf(f, optUnitTotalAdjust2
                        ? "Community data matrix W adjusted to unit totals prior to fuzzy weighting.\n"
                        : "Community data matrix W NOT adjusted to unit totals prior to fuzzy weighting.\n");
    // This text follows opt_struct, whereas the statistic computed follows code_, so the two
    // settings must agree when the ranking starts.
    std::fprintf(f, "Trait ranking criterion (TRC): %s\n", RankingCriterionText(opt_struct));
    WriteCorrelationMeasure(f);
    std::fprintf(f, "Resemblance function between OTUs: %s\n", reseCSToptInfo[0]);
    std::fprintf(f, "Gower similarity modified to count matching absences in binary traits? %s\n", DoubleAbsenceText());
    if (NeedsRao(code_))
        std::fprintf(f, "Rao entropy based on traits computed on square root transformed dissimilarities? %s\n",
                     YesNotInfo[sqrtDissimOpt_RaoTraits ? 1 : 0]);
    std::fprintf(f, "Ranking algorithm: %s\n", rankingAlgorithmInfo[1]);
    if (NeedsDX(code_)) {
        WriteTypesCompositionOptions(f);
    }
    if (SomeTraitUnused()) {
        std::fprintf(f, "Traits that were considered:\n");
        for (int j = 0; j < nch; j++)
            if (weight[j] > 0) std::fprintf(f, "%-3s", chLabel[j]);
        std::fprintf(f, "\n");
    } else {
        std::fprintf(f, "All traits were considered.\n");
    }
    // Nothing is printed when the log option is off and no trait is quantitative.
    if (logTraitOpt)
        std::fprintf(f, "Quantitative traits were log_e-transformed for all analyses.\n");
    else if (HasQuantTrait(nch, chtype))
        std::fprintf(f, "Quantitative traits were NOT log_e-transformed for all analyses.\n");
    if (UsesEnvironment(code_)) {
        std::fprintf(f, "Selected ecological variables (factors or effects):\t");
        for (int v : in_.eVars) std::fprintf(f, "%s\t", envLabel[v]);
        std::fprintf(f, "\n");
    }
    if (printRankIntermedResults == 'y') {
        // The width sDigits + 6 matches that of the values in the list of the best; with sDigits 4
        // the column is 10 characters wide.
        std::fprintf(f, "\n%-*s\t", sDigits + 6, "TRC");
        std::fprintf(f, "Trait subset used:\n");
    }
}

void TraitRanking::Run(FILE* rank, FILE* st)
{
    if (st) PrintStructuresSetUp(st, in_, "communities", UsesPhylogeny(code_));
    WriteHeading(rank);
    std::fflush(rank);
    // Only matrix correlation builds DX, so an undefined resemblance option does not matter for
    // the other measures.
    if (opt_ro == 1 && NeedsDX(code_) && rese_opt < 1) {
        std::fprintf(stderr, "Undefined resemblance option!\n");
        std::exit(1);
    }

    const bool partial = IsPartial(code_);
    // The comparison with the start value is strict. A partial criterion of exactly 0 therefore
    // does not become the best of its size, whereas any finite signed value beats -DBL_MAX.
    const double start = partial ? 0.0 : -DBL_MAX;
    const int kMax = nMaxTraitsChRank;
    // Indexed directly by subset size, so entry 0 is unused; the bound at 0 keeps the vector
    // non-empty if kMax is negative.
    std::vector<double> best(size_t(std::max(kMax, 0) + 1), start);
    std::vector<std::vector<int>> bestTraits(best.size());
    BestList list;

    const int threads = RankingThreads(st != nullptr);
    const auto work = RankingWorkspaces<Workspace>(threads, g_);

    // An empty trait list means that no subset of this size has beaten the start value, and is
    // reported as none.
    auto printSize = [&](int k) {
        if (bestTraits[size_t(k)].empty())
            std::fprintf(rank, "none\n");
        else {
            PrintSubsetLabels(rank, k, bestTraits[size_t(k)].data());
            std::fprintf(rank, "\n");
        }
    };

    SubsetSearch<Result> search;
    search.sizeStart = [&](int k) { best[size_t(k)] = start; };
    // The thread number picks the workspace, which keeps concurrent evaluations from overwriting
    // each other's matrices.
    search.evaluate = [&](const int* traits, int k, int thread, Result& r) {
        Evaluate(traits, k, *work[size_t(thread)], r, st);
    };
    search.apply = [&](const int* traits, int k, const Result& r) {
        if (!r.evaluated) return;
        if (!r.line.empty()) std::fputs(r.line.c_str(), rank);
        const double v = r.value;
        // For a partial criterion, values 0.3 and then -0.5 leave -0.5 as the best, stored with
        // its sign; for a signed one 0.3 stays. Ties keep the subset that came first, and a NaN
        // loses every comparison.
        const bool beats = partial ? std::fabs(v) > std::fabs(best[size_t(k)]) : v > best[size_t(k)];
        if (beats) {
            best[size_t(k)] = v;
            bestTraits[size_t(k)].assign(traits, traits + k);
        }
        list.Offer(v, partial, g_, k, traits);
    };
    search.sizeEnd = [&](int k) {
        std::fprintf(rank, "Ranking criterion value, and optimal subset with %d traits: \t%-*.*g\t", k, sDigits + 6,
                     sDigits, best[size_t(k)]);
        printSize(k);
        std::fflush(rank);
    };
    search.Run(nch, nMinTraitsChRank, kMax, threads);

    std::fputs(listHeading[code_], rank);
    // Slots are printed from the highest index down to 1, and slot 0 is left out. Slots without
    // traits are skipped, as happens when fewer subsets were ranked than there are slots.
    for (int slot = kRankingSlots - 1; slot >= 1; slot--) {
        const RankedSubset& s = list.Slot(slot);
        if (s.traits.empty()) continue;
        std::fprintf(rank, "%-*.*g\t", sDigits + 6, sDigits, s.value);
        PrintSubsetLabels(rank, int(s.traits.size()), s.traits.data());
        std::fprintf(rank, "\n");
    }
    std::fprintf(rank, "\n\nTrait subsets with maximum rank for each number of traits:\n%-*s\tSubset of traits\n",
                 sDigits + 6, "TRC");
    // Repeats the best of each size from the values kept during the search; starts at 1 at the
    // lowest, since size 0 has no subset.
    for (int k = std::max(nMinTraitsChRank, 1); k <= kMax; k++) {
        std::fprintf(rank, "%-13.*g\t", sDigits, best[size_t(k)]);
        printSize(k);
    }
}

}  // namespace

void ChRankLib(int code)
{
    // Returns before any file is created or any global option is changed.
    if (code < RE || code > XE_T) return;
    const double start = difftime_Clock_Init();
    FILE* rnd = CreateRandomResultsFile();
    InitRndNumberGenerator(static_cast<unsigned long>(std::time(nullptr)));
    FILE* st = saveStruct == 'y' ? CreateRankingFile(whichStructures) : nullptr;
    // Overrides the global correlation option that Corr reads, so it must come before the ranking
    // runs. With opt_ro 1 the existing setting is kept.
    if (opt_ro == 2) opt_MatrixCorr = 'p';
    if (opt_ro == 3) opt_MatrixCorr = 'v';
    nKeepTrack = 100;
    {
        // The inputs are loaded before the ranking file is created, and the inner block releases
        // them before the remaining files are closed.
        TraitRanking ranking(code);
        FILE* rank = CreateRankingFile(whichChorder);
        ranking.Run(rank, st);
        std::fprintf(rank, "\n");
        std::fprintf(rank, "Elapsed time: %g seconds\n", difftime_Clock(start));
        std::fprintf(rank, "Maximum number of processors the program used: %d\n", GetNumberActiveProcessors());
        std::fclose(rank);
    }
    if (st) std::fclose(st);
    if (rnd) std::fclose(rnd);
}

// With opt_struct 5, a loop stepping by incr_k continues at 1 and stops at 0; with opt_struct 1
// and nch 5 it continues at 4 and stops at 5.
int test_k(int a) { return opt_struct >= 4 && opt_struct <= 7 ? a > 0 : a < nch; }
// Differs from test_k in the downward case only, where 0 is still accepted.
int test_m(int a) { return opt_struct >= 4 && opt_struct <= 7 ? a >= 0 : a < nch; }
int incr_k(int a) { return opt_struct >= 4 && opt_struct <= 7 ? a - 1 : a + 1; }
// Steps against the direction of incr_k and incr_m: up for opt_struct 4 to 7, down otherwise.
int incr_i(int a) { return opt_struct >= 4 && opt_struct <= 7 ? a + 1 : a - 1; }
int incr_m(int a) { return opt_struct >= 4 && opt_struct <= 7 ? a - 1 : a + 1; }
