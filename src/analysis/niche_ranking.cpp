/*
 * Searches trait subsets for the one whose community resemblances agree best with phylogeny and
 * environment, while the partition of the OTUs into types stays fixed. The entry function at the
 * end opens the files, seeds the generator, builds one NicheRanking and calls its Run. Run gives
 * SubsetSearch three callbacks: one evaluates a subset in its thread's Workspace, one applies the
 * Result to the report and the best lists, and one closes each size. The correlations of an
 * evaluation live in the workspace, while the inputs, the type sizes and the one correlation no
 * subset changes are shared read-only. The report collects in a temporary file, because the
 * summary that must precede it is known only when the search ends.
 */
#include "analysis/niche_ranking.h"

#include <cfloat>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "analysis/ranking_common.h"
#include "analysis/trait_helpers.h"
#include "measures/matrix_comparison.h"
#include "numeric/arrays.h"
#include "numeric/work_arrays.h"
#include "numeric/fuzzy_belonging.h"
#include "numeric/linear_models.h"
#include "numeric/matrix_algebra.h"
#include "numeric/missing_value.h"
#include "numeric/partial_correlation.h"
#include "numeric/printers.h"
#include "numeric/random_lists.h"
#include "numeric/standardization.h"
#include "session/globals.h"

namespace {

// The fifteen values of one evaluation, in the order of the intermediate lines.
enum : int { PT, PX, XT, PX_T, XE, TE, XE_T, PE, TE_P, PE_T, XE_P, XE_PT, BetaNiche, AlphaBetaNiche, AlphaNiche, nValues };

// Indexed by the enum above, so both must keep the same order and length. A value added there
// without a name here would leave a null pointer for the %s in AppendValuesLine.
const char* const valueName[nValues] = {"ro(PT)",  "ro(PX)",  "ro(XT)",   "ro(PX.T)",    "ro(XE)",
                                        "ro(TE)",  "ro(XE.T)", "ro(PE)",  "ro(TE.P)",    "ro(PE.T)",
                                        "ro(XE.P)", "ro(XE.PT)", "roBetaNiche", "roAlphaBetaNiche", "roAlphaNiche"};

// The criterion value of opt_struct among the fifteen.
double CriterionValue(const double* v)
{
    // The sign counts: for code 14, ro(PT) = 0.6 with ro(TE) = -0.5 gives -0.3, which ranks below
    // an uncorrelated subset at 0. A code outside 11 to 15 gives every subset 0, so the first one
    // applied stays the best of its size.
    switch (opt_struct) {
    case 11: return v[PX];
    case 12: return v[PX_T];
    case 13: return v[PT];
    case 14: return v[BetaNiche];
    case 15: return v[AlphaBetaNiche];
    default: return 0.0;
    }
}

// Only Mantel and Rd correlations are computed; with another method a correlation keeps
// its previous value.
bool Computes() { return opt_MatrixCorr == 'm' || opt_MatrixCorr == 'r'; }

double Corr(double** D1, double** D2)
{
    // No data matrices are passed, just the two resemblances, so this form suits methods that work
    // from resemblances alone. Its callers test Computes first.
    return MatrixCorrelationLib(ncsm, 0, 0, nullptr, nullptr, D1, D2, squareDistMatrixOpt != 0, opt_MatrixCorr);
}


// Scratch space of one thread. An evaluation forms the matrices anew, and the next one may
// overwrite them, so nothing in them outlives the Result; v is the exception.
struct Workspace {
    explicit Workspace(int g)
        : T(ncsm, nch), DT(ncsm, ncsm), S(tcst, tcst), U(tcst, g), X(ncsm, g), DX(ncsm, ncsm),
          sel(size_t(std::max(nch, 1)))
    {
    }
    ScopedMatrix T, DT, S, U, X, DX;
    // One entry per trait, filled by SelectSubsetTraits. The trait averages and the belonging
    // matrix are both formed from it, so they describe the same subset. At least one entry is
    // allocated, even without traits.
    std::vector<int> sel;
    // Correlations keep their values from one evaluation to the next (0 at the start).
    double v[nValues] = {};
};

// What an evaluation hands to the apply step. evaluated stays false when the subset was refused,
// and then value is stale and must not be read; line is empty unless intermediate results were
// asked for.
struct Result {
    bool evaluated = false;
    double value = 0.0;
    std::string line;
};

// Labels, then the group sizes, ended by "\n": the tail of a fifteen-value line.
void AppendValuesLine(std::string& text, const double* v, int g, int k, const int* traits, const std::vector<int>& sizes)
{
    for (int i = 0; i < nValues; i++) AppendFormat(text, "%s=\t%g\t", valueName[i], v[i]);
    AppendFormat(text, "%d groups\tTraits:\t", g);
    AppendSubsetLabels(text, k, traits);
    text += "Group sizes:\t";
    for (int s : sizes) AppendFormat(text, "%d\t", s);
    text += '\n';
}

// Inputs shared by all evaluations. Evaluate is const and writes just to its workspace, its result
// and the structures file, which is what lets several threads use one object.
class NicheRanking {
public:
    NicheRanking() : in_(false, false, true, false), g_(in_.g)
    {
        // Neither DE nor DP depends on the traits, so ro(PE) is taken once here and copied into
        // each evaluation. It stays 0 for a method that is not computed.
        if (Computes()) roPE_ = Corr(in_.DE, in_.DP);
        // Group sizes and the members of each type, for the structures file.
        if (g_ >= 1) {
            // crisp_ holds 1 where an OTU belongs to a type. It is owned here and stays null
            // without types, which the destructor tests.
            crisp_ = newMatrix<double>(tcst, g_);
            CrispBelonging(tcst, g_, partition_OTUs, crisp_);
            sizes_.assign(size_t(g_), 0);
            for (int i = 0; i < tcst; i++)
                for (int t = 0; t < g_; t++)
                    if (crisp_[i][t] == 1) sizes_[size_t(t)]++;
        }
    }
    ~NicheRanking()
    {
        if (crisp_) free2D(crisp_, tcst);
    }

    // Writes the report into body and returns the best of each size and its types.
    void Run(FILE* body, FILE* st, std::vector<double>& best, std::vector<int>& bestTypes,
             std::vector<std::vector<int>>& bestTraits);

private:
    void Evaluate(const int* traits, int k, Workspace& w, Result& r, FILE* st) const;
    void WriteHeading(FILE* f) const;
    void PrintAverageTraits(FILE* st) const;

    RankingInputs in_;
    // Must stay declared after in_: members are initialised in declaration order, and g_ reads
    // in_.g.
    int g_;
    double roPE_ = 0.0;
    double** crisp_ = nullptr;
    std::vector<int> sizes_;
};

void NicheRanking::PrintAverageTraits(FILE* st) const
{
    // Type means over the members whose value is known (-999 when none is).
    std::fprintf(st, "\nAverage trait matrix (%d types x %d traits):\n", g_, nch);
    ScopedMatrix average(g_, nch);
    for (int t = 0; t < g_; t++)
        for (int j = 0; j < nch; j++) {
            // Averages the session's trait values, not the transformed ones, over all traits and
            // not just the subset. A type with values 2, 4 and one missing gets 6 / 2 = 3.
            double sum = 0.0;
            int known = 0;
            for (int i = 0; i < tcst; i++)
                if (crisp_[i][t] == 1 && !isMissing(csm_Float[i][j])) {
                    sum += csm_Float[i][j];
                    known++;
                }
            average[t][j] = known > 0 ? sum / known : missingValue;
        }
    PrintMatrix(st, g_, nch, average, sDigits, 0);
    std::fprintf(st, "\n");
}

// Evaluates one subset in an order that matters: T is standardized before DT, the belonging matrix
// comes before X and DX, the simple correlations before the partial ones, and the residuals last
// because they destroy DX.
void NicheRanking::Evaluate(const int* traits, int k, Workspace& w, Result& r, FILE* st) const
{
    r.evaluated = false;
    r.line.clear();
    // A refused subset leaves v untouched and the result marked as not evaluated, so the apply
    // step skips it.
    if (!SelectSubsetTraits(k, traits, g_, w.sel)) return;
    double* v = w.v;
    const bool computes = Computes();

    MatrixProdSelectMV_Adjust_Weight(ncsm, tcst, tcst, nch, optUnitTotalAdjust1 ? in_.W1 : in_.W0, in_.Bp, w.T,
                                     w.sel.data(), weight_OTUs);
    if (st) PrintTraitAverages(st, k, traits, w.T, false);
    // Standardizes T in place, so the averages as formed have to be printed before this call. DT
    // then weighs the traits on a common scale instead of by their units.
    NormalizeColsMV(ncsm, nch, w.T, w.T);
    if (st) PrintTraitAverages(st, k, traits, w.T, true);
    NominalReseNonHier(ncsm, nch, w.T, w.DT, 6);
    if (st) PrintCommunityResemblance(st, "Resemblance matrix between communities based on selected traits (matrix T):\n", w.DT);
    if (computes) v[PT] = Corr(in_.DP, w.DT);

    FormSubsetBelonging(in_, k, traits, w.sel.data(), g_, w.S, w.U, st);
    // X is formed from W0 whatever optUnitTotalAdjust1 says; that option chooses the composition
    // behind T alone.
    MatrixProdSelectMV_Adjust_Weight(ncsm, tcst, tcst, g_, in_.W0, w.U, w.X, nullptr, weight_OTUs);
    if (st) {
        PrintBelonging(st, g_, w.U);
        std::fprintf(st, "\nGroup sizes:\n");
        PrintVectorTab(st, g_, sizes_.data());
        std::fprintf(st, "\n");
        PrintAverageTraits(st);
        std::fprintf(st, "\nPooled performance matrix X (%d communities x %d types):\n", ncsm, g_);
        PrintMatrix(st, ncsm, g_, w.X, sDigits, 0);
        std::fprintf(st, "\n");
    }

    NominalReseNonHier(ncsm, g_, w.X, w.DX, rese_opt);
    if (st)
        PrintCommunityResemblance(st, "Resemblance matrix between communities based on composition of types (matrix X):\n",
                                  w.DX);
    if (computes) {
        v[PX] = Corr(in_.DP, w.DX);
        v[XT] = Corr(w.DT, w.DX);
        v[TE] = Corr(in_.DE, w.DT);
        v[XE] = Corr(in_.DE, w.DX);
    }
    // The partial correlations take the pair first, then each member's correlation with the
    // variable removed. With ro(XE) = 0.5, ro(XT) = 0.6 and ro(TE) = 0.4, ro(XE.T) is (0.5 - 0.24)
    // / sqrt(0.64 x 0.84), about 0.35.
    v[PE] = roPE_;
    v[XE_T] = PartialCorrelation(v[XE], v[XT], v[TE]);
    v[TE_P] = PartialCorrelation(v[TE], v[PT], v[PE]);
    v[PX_T] = PartialCorrelation(v[PX], v[PT], v[XT]);
    v[PE_T] = PartialCorrelation(v[PE], v[PT], v[TE]);
    // Second order: T is already removed from the three arguments and P is removed here, so XE_T,
    // PX_T and PE_T must be set before this line.
    v[XE_PT] = PartialCorrelation(v[XE_T], v[PX_T], v[PE_T]);
    v[XE_P] = PartialCorrelation(v[XE], v[PX], v[PE]);
    v[BetaNiche] = v[PT] * v[TE];
    v[AlphaBetaNiche] = v[PX] * v[XE];
    // Reported with the others, but no criterion code selects it.
    v[AlphaNiche] = v[XE_T] * v[PX_T];

    r.value = CriterionValue(v);
    r.evaluated = true;
    if (printRankIntermedResults == 'y') AppendValuesLine(r.line, v, g_, k, traits, sizes_);

    if (st) {
        std::string line = "\nTrait ranking criterion:\t";
        AppendValuesLine(line, v, g_, k, traits, sizes_);
        std::fputs(line.c_str(), st);
        // Residuals of DP on DT in a work copy, so that DP stays as formed.
        ScopedMatrix residuals(ncsm, ncsm);
        CopyMatrix<double>(ncsm, ncsm, in_.DP, residuals);
        ResidualsMatrixRegression(ncsm, w.DT, residuals, residuals);
        // The residuals are completed in the upper triangle, which is copied down because the
        // whole matrix is printed.
        UpperToLowerMatrix(ncsm, static_cast<double**>(residuals));
        std::fprintf(st, "\nResemblance matrix between communities based on phylogeny (residuals after removing the "
                         "effect of DT):\n");
        PrintMatrixTab(st, ncsm, ncsm, residuals, sDigits);
        // DX is overwritten by its own residuals. This is possible because its correlations are
        // already in v and the next evaluation forms DX again.
        ResidualsMatrixRegression(ncsm, w.DT, w.DX, w.DX);
        UpperToLowerMatrix(ncsm, static_cast<double**>(w.DX));
        std::fprintf(st, "\nResemblance matrix between communities based on traits (residuals after removing the "
                         "effect of DT):\n");
        PrintMatrixTab(st, ncsm, ncsm, w.DX, sDigits);
    }
}

void NicheRanking::WriteHeading(FILE* f) const
{
    WriteRankingHeadingTop(f);
    std::fprintf(f, optUnitTotalAdjust1
                        ? "Community data matrix W adjusted to unit totals prior to trait convergence evaluation.\n"
                        : "Community data matrix W NOT adjusted to unit totals prior to trait convergence evaluation.\n");
    std::fprintf(f, optUnitTotalAdjust2 ? "Community data matrix W adjusted to unit totals prior to evaluation.\n"
                                        : "Community data matrix W NOT adjusted to unit totals prior to evaluation.\n");
    std::fprintf(f, "Trait ranking criterion (TRC): %s\n", RankingCriterionText(opt_struct));
    // Codes 1 and 2 map to entries 0 and 1, and the range test keeps any other code from indexing
    // the table.
    std::fprintf(f, "Pooling of OTUs: %s\n", poolCSTopt >= 1 && poolCSTopt <= 2 ? poolCSToptInfo[poolCSTopt - 1] : "");
    std::fprintf(f, "Clustering method defining types: none (groups were specified by the user).\n");
    std::fprintf(f, "Resemblance function between OTUs: %s\n", reseCSToptInfo[0]);
    std::fprintf(f, "Gower index modified to count matching absences in binary traits? %s\n", DoubleAbsenceText());
    std::fprintf(f, "Ranking algorithm: %s\n", rankingAlgorithmInfo[1]);
    if (SomeTraitUnused()) {
        std::fprintf(f, "Traits considered in the computation of Gower similarity index between populations:\t");
        for (int j = 0; j < nch; j++)
            if (weight[j] > 0) std::fprintf(f, "%-3s", chLabel[j]);
        std::fprintf(f, "\n");
    } else {
        std::fprintf(f, "All traits were considered in the computation of Gower similarity index between populations.\n");
    }
    WriteTypesCompositionOptions(f);
    WriteCorrelationMeasure(f);
    if (printRankIntermedResults == 'y') {
        std::fprintf(f, "\n%-*s\t", sDigits + 6, "TRC");
        std::fprintf(f, "Groups\tTrait subset used:\n");
    }
}

void NicheRanking::Run(FILE* body, FILE* st, std::vector<double>& best, std::vector<int>& bestTypes,
                       std::vector<std::vector<int>>& bestTraits)
{
    if (st) PrintStructuresSetUp(st, in_, "relevés", true);
    WriteHeading(body);

    const int kMax = nMaxTraitsChRank;
    // Indexed by subset size, so a largest size of 4 needs five entries and entry 0 goes unused.
    // The start value lies below any finite criterion, so even a negative correlation can become
    // the best.
    best.assign(size_t(std::max(kMax, 0) + 1), -DBL_MAX);
    bestTypes.assign(best.size(), 0);
    bestTraits.assign(best.size(), {});
    BestList listA, listB;

    // Evaluate prints into the structures file as it goes, so the number of threads depends on
    // whether that file is open.
    const int threads = RankingThreads(st != nullptr);
    const auto work = RankingWorkspaces<Workspace>(threads, g_);
    // Correlations that are not computed keep their earlier values: with one workspace per
    // thread they would depend on the thread, so such runs evaluate on one thread.
    const int used = Computes() ? threads : 1;

    SubsetSearch<Result> search;
    search.evaluate = [&](const int* traits, int k, int thread, Result& r) {
        Evaluate(traits, k, *work[size_t(thread)], r, st);
    };
    search.apply = [&](const int* traits, int k, const Result& r) {
        if (!r.evaluated) return;
        if (!r.line.empty()) std::fputs(r.line.c_str(), body);
        // One number of types per subset: the subset's best is its one evaluation.
        const double v = r.value;
        listA.Offer(v, false, g_, k, traits);
        // A strict comparison: among equal values the subset applied first is kept, and a value
        // that is not a number is not taken.
        if (v > best[size_t(k)]) {
            best[size_t(k)] = v;
            bestTypes[size_t(k)] = g_;
            bestTraits[size_t(k)].assign(traits, traits + k);
        }
        listB.Offer(v, false, g_, k, traits);
    };
    search.sizeEnd = [&](int k) {
        // A size without an accepted subset still gets its line, with the start value, 0 groups
        // and the word none.
        std::fprintf(body, "Ranking criterion values, groups and optimal subset with %d traits: \t%-*.*g\t%d groups\t", k,
                     sDigits + 6, sDigits, best[size_t(k)], bestTypes[size_t(k)]);
        if (bestTraits[size_t(k)].empty())
            std::fprintf(body, "none");
        else
            PrintSubsetLabels(body, k, bestTraits[size_t(k)].data());
        std::fprintf(body, "\n");
        std::fflush(body);
    };
    search.Run(nch, nMinTraitsChRank, kMax, used);

    auto printList = [&](const char* heading, const BestList& list) {
        std::fputs(heading, body);
        for (int slot = kRankingSlots - 1; slot >= 1; slot--) {
            const RankedSubset& s = list.Slot(slot);
            std::fprintf(body, "%-*.*g\t%d groups\t", sDigits + 6, sDigits, s.value, s.types);
            PrintSubsetLabels(body, int(s.traits.size()), s.traits.data());
            std::fprintf(body, "\n");
        }
    };
    printList("\n\nTrait subsets and number of types with maximum matrix correlation:\nTRC\tn groups\toptimal subset of "
              "traits\n",
              listA);
    printList("\n\nTrait subsets with maximum matrix correlation (only optimal number of types presented):\nTRC\tn "
              "groups\toptimal subset of traits\n",
              listB);
}

}  // namespace

void ChRank_Phylogeny_x_Trait_Assembly()
{
    // Set before any work, since the elapsed time at the end of the report is measured from it.
    time0 = std::time(nullptr);
    FILE* rnd = CreateRandomResultsFile();
    FILE* st = saveStruct == 'y' ? CreateRankingFile(whichStructures) : nullptr;
    InitRndNumberGenerator(static_cast<unsigned long>(std::time(nullptr)));
    nKeepTrack = 100;

    std::vector<double> best;
    std::vector<int> bestTypes;
    std::vector<std::vector<int>> bestTraits;
    {
        NicheRanking ranking;
        FILE* rank = CreateRankingFile(whichChorder);
        // The report is written in full before the summary that opens the file.
        FILE* body = std::tmpfile();
        if (!body) throw 4;
        ranking.Run(body, st, best, bestTypes, bestTraits);
        std::fprintf(body, "Elapsed time: %g seconds\n", std::difftime(std::time(nullptr), time0));

        // The same sizes run through the three loops, so the columns match. Sizes 2 to 4 give
        // three lines of labels, then a row of three type counts and a row of three criterion
        // values.
        const int kMin = std::max(nMinTraitsChRank, 1);
        for (int k = kMin; k <= nMaxTraitsChRank; k++) {
            PrintSubsetLabels(rank, int(bestTraits[size_t(k)].size()), bestTraits[size_t(k)].data());
            std::fprintf(rank, "\n");
        }
        std::fprintf(rank, "\n");
        for (int k = kMin; k <= nMaxTraitsChRank; k++) std::fprintf(rank, "%-5d\t", bestTypes[size_t(k)]);
        std::fprintf(rank, "\n");
        for (int k = kMin; k <= nMaxTraitsChRank; k++) std::fprintf(rank, "%-13.*g\t", sDigits, best[size_t(k)]);
        std::fprintf(rank, "\n");

        // The stream was being written, and a repositioning is required before it is read. The
        // copy then proceeds in blocks until a read returns nothing.
        std::rewind(body);
        char buffer[65536];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, body)) > 0) std::fwrite(buffer, 1, n, rank);
        std::fclose(body);
        std::fclose(rank);
    }
    if (st) std::fclose(st);
    if (rnd) std::fclose(rnd);
}
