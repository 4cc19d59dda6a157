/*
 * Walks through the trait subsets and runs one permutation test per subset on shared working
 * arrays. RunTraitSubsets allocates those arrays once and marks the current subset in d.selection;
 * EvaluateSubset then forms the trait similarity, the belonging to types and the diversities,
 * lends the arrays to a fresh record, runs the test and hands the record to the report. The order
 * matters, because each step reads what the previous one left in d, and the next subset overwrites
 * it. The output file is closed and reopened around each test, so d.print must be read again
 * afterwards.
 */
#include "analysis/subset_loop.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>

#include "analysis/engine.h"
#include "analysis/subset_report.h"
#include "analysis/test_record.h"
#include "measures/rao.h"
#include "numeric/checked_input.h"
#include "numeric/fuzzy_belonging.h"
#include "numeric/group_counting.h"
#include "numeric/matrix_algebra.h"
#include "numeric/missing_value.h"
#include "numeric/printers.h"
#include "numeric/progress.h"
#include "numeric/standardization.h"
#include "numeric/subsets.h"
#include "session/globals.h"

namespace {

// The arrays of the regression and the analysis of variance, allocated once for every
// subset's record.
struct ModeArrays {
    // Owns the matrices handed out below; the record only borrows pointers, so this object has to
    // outlive every use of the record's mode arrays.
    MatrixOwner owner;
    std::vector<std::vector<double>> vectors;
    double* Vector(int n)
    {
        // Growing the outer vector moves the inner ones without moving their buffers, so pointers
        // returned earlier stay valid. The minimum length of 1 gives a usable address even when n
        // is 0.
        vectors.emplace_back(size_t(std::max(n, 1)), 0.0);
        return vectors.back().data();
    }
    void Anova(AnovaArrays& a, int nE)
    {
        a.X = Vector(nE);
        a.T = Vector(nE);
        // One row per environmental variable and one column per trait; the other members hold one
        // value per environmental variable.
        a.traits = owner.Make(nE, nch);
        a.P = Vector(nE);
        a.R = Vector(nE);
        a.F = Vector(nE);
    }
};

// Other values of opt_ro allocate nothing here, since only the regression and the analysis of
// variance use these arrays.
void AllocateModeArrays(PermTest_FunctionalPhyl_Correl_Input& rec, ModeArrays& m, int nE)
{
    if (opt_ro == 4) {
        // Two places follow the traits: index nch is functional diversity and nch + 1 phylogenetic
        // diversity. With 5 traits, 0 to 4 are the traits, 5 and 6 the diversities.
        rec.regR2 = m.Vector(nch + 2);
        rec.regIntercept = m.Vector(nch + 2);
        rec.regPValueR2 = m.Vector(nch + 2);
        rec.regSesR2 = m.Vector(nch + 2);
        rec.regExpectedR2 = m.Vector(nch + 2);
        // Rows are environmental variables and columns are responses, in the same order as regR2.
        rec.regCoef = m.owner.Make(nE, nch + 2);
        rec.regPValueCoef = m.owner.Make(nE, nch + 2);
        rec.regSesCoef = m.owner.Make(nE, nch + 2);
        rec.regExpectedCoef = m.owner.Make(nE, nch + 2);
    } else if (opt_ro == 5) {
        m.Anova(rec.anovaF, nE);
        m.Anova(rec.anovaPValue, nE);
        m.Anova(rec.anovaSes, nE);
        m.Anova(rec.anovaExpected, nE);
    }
}

// The record of one subset's test: a fresh record whose result arrays are the driver's.
void FillRecord(PermTest_FunctionalPhyl_Correl_Input& rec, FunctionalAnalysisData& d, FILE* rndFile)
{
    rec.niter = niter;
    rec.nch = nch;
    // A pointer into the driver's vector, like those taken from R, D and Rp below: none of these
    // vectors may be resized while the record is in use.
    rec.selectedTraits = d.selection.data();
    rec.nOTU = tcst;
    rec.nAxesY = d.nAxesY;
    rec.nTypes = d.nTypes;
    rec.nTaxa = nTaxa;
    rec.nEnv = d.nE;
    rec.ncsm = ncsm;
    rec.relSelect = relSelect;
    rec.B = d.Bw;
    rec.Sb = d.Sb;
    // The analysis of variance reads factor states: the selected variables as read.
    rec.E = opt_ro == 5 ? d.Eraw : d.E;
    // Fuzzy belonging is used only when fuzzy is 3. Otherwise the crisp one is taken, in its
    // rescaled copy when OTUs are excluded; FormBelonging fills that copy only in that case.
    rec.U = fuzzy == 3 ? d.U : d.otusExcluded ? d.crispUWeighted : d.crispU;
    rec.DE = d.DE;
    rec.DY = d.DY;
    rec.W_TDAP = d.W_TDAP;
    rec.W_TCAP = d.W_TCAP;
    rec.Y = d.Y;
    rec.scoresY = d.scoresY;
    rec.M = d.M;
    rec.includePhylogeny = d.phylogeny;
    // Without phylogeny these fields keep the values the record was constructed with.
    if (d.phylogeny) {
        rec.nAxesPhyl = d.nAxesPhyl;
        rec.scoresPhyl = d.scoresPhyl;
        rec.Sf = phylogenyRese;
        rec.Q = d.Q;
        rec.P = d.P;
        rec.F = d.Rp.data();
        rec.SfIsDissim = d.SfIsDissim;
    }
    rec.T = d.T;
    rec.X = d.X;
    rec.R = d.R.data();
    rec.G = d.D.data();
    rec.V = d.V;
    rec.Z = d.Z;
    rec.opt_ro = opt_ro;
    rec.opt_MatrixCorr = opt_MatrixCorr;
    rec.squareDistMatrixOpt = squareDistMatrixOpt != 0;
    rec.overfitFactorPCARegr = overfitFactorPCARegr;
    rec.printIntermPermResults = printIntermPermResults != 0;
    rec.sqrtDissimOpt_RaoTraits = sqrtDissimOpt_RaoTraits;
    rec.sqrtDissimOpt_RaoPhyl = sqrtDissimOpt_RaoPhyl;
    rec.optRestrictPermutNullModel = optRestrictPermutNullModel;
    rec.nestingMembershipOTUs = nestingMembershipOTUs;
    rec.optTaxaSiteShuffle = optTaxaSiteShuffle;
    rec.twoTailedTest = twoTailedTest;
    rec.oneMatrixPermPartialCorr = oneMatrixPermPartialCorr;
    rec.nonParametricSES_opt = nonParametricSES_opt;
    rec.weight_OTUs = weight_OTUs;
    rec.restrictRaoWithinOpt = restrictRaoWithinOpt != 0;
    rec.doBootstrapOpt = doBootstrapOpt != 0;
    // Diversity from X (and P) reads their columns as OTUs: only with one type per OTU.
    rec.useFDFuzzyWeightedOpt = useFDFuzzyWeightedOpt && d.typesAreOTUs;
    rec.withinPlotPermDiversityOpt = withinPlotPermDiversityOpt;
    rec.functionalDiversityRaoOpt = functionalDiversityRaoOpt;
    rec.rndFile = rndFile;
}

void WriteSubsetTraits(FILE* f, const FunctionalAnalysisData& d)
{
    for (int k = 0; k < nch; k++)
        if (d.selection[size_t(k)] == 1) std::fprintf(f, "%s\t", chLabel[k]);
}

// Belonging of the OTUs to the types from the subset's similarities; with excluded OTUs the
// columns of types without a selected OTU are zeroed and the rows rescaled, in U and in the
// weighted copy of the crisp belonging that the test takes (the printouts count the types'
// members on the crisp belonging itself).
void FormBelonging(FunctionalAnalysisData& d)
{
    // A fresh copy for every subset, so the helpers work on d.labels and not on the session's
    // partition vector.
    d.labels.assign(partition_OTUs, partition_OTUs + tcst);
    CrispBelonging(tcst, d.nTypes, d.labels.data(), d.crispU);
    FuzzyBelonging(tcst, d.nTypes, d.Sb, d.labels.data(), d.U, false);
    // crispUWeighted is left unfilled on this path; FillRecord makes the same test before choosing
    // it.
    if (!d.otusExcluded) return;
    CopyMatrix(tcst, d.nTypes, d.crispU, d.crispUWeighted);
    for (double** U : {d.U, d.crispUWeighted}) {
        // Missing degrees are skipped, because multiplying the missing-value code by 0 would turn
        // it into an ordinary zero. A row 0.2, 0.3, 0.5 whose third type is switched off becomes
        // 0.2, 0.3, 0 and, after rescaling to unit sum, 0.4, 0.6, 0.
        for (int i = 0; i < tcst; i++)
            for (int t = 0; t < d.nTypes; t++)
                if (!isMissing(U[i][t])) U[i][t] *= d.typeSelected[size_t(t)];
        UnitSumRowsAdjMV(tcst, d.nTypes, U, U);
    }
}

void WriteTypesDetail(FunctionalAnalysisData& d)
{
    FILE* f = d.print;
    const int nLabels = int(d.distinctLabels.size());
    std::fprintf(f, "\nPartition vector of %d OTUs in %d specified types:\n", tcst, d.nTypes);
    PrintVectorTab(f, tcst, d.labels.data());
    if (OTUsTypesAreSpecies) {
        std::fprintf(f, "\nThe types are species (# labels are used later in these results to identify the species) :\n");
        std::fprintf(f, "#\tSpecies\n");
        // Bounded by both counts, because the number of distinct labels found may differ from the
        // number of types.
        for (int t = 0; t < std::min(d.nTypes, nLabels); t++) {
            // The labels are species numbers.
            const int label = d.distinctLabels[size_t(t)];
            // Species labels start at 1 and the names at index 0; a label outside 1 to nSpp is
            // printed with an empty name.
            std::fprintf(f, "%d\t%s\n", label, label >= 1 && label <= nSpp ? spp[label - 1] : "");
        }
    }
    std::fprintf(f, "\nFuzzy degrees of belonging (matrix U) of %d OTUs (rows) in %d types (columns):\n", tcst, d.nTypes);
    PrintMatrix(f, tcst, d.nTypes, d.U, sDigits, 0);
    std::fprintf(f, "\n");
}

// Mean trait values of the members of each crisp type, over the members whose value is
// known (-999 when none is).
void WriteAverageTraits(FunctionalAnalysisData& d)
{
    FILE* f = d.print;
    MatrixOwner scratch;
    double** average = scratch.Make(d.nTypes, nch);
    for (int t = 0; t < d.nTypes; t++)
        for (int k = 0; k < nch; k++) {
            double sum = 0;
            int known = 0;
            for (int i = 0; i < tcst; i++) {
                // Crisp membership is exactly 1. Values come from d.B, not from the d.Bw that the
                // test receives. Members with values 2, missing and 4 average to 3.
                if (d.crispU[i][t] != 1.0 || isMissing(d.B[i][k])) continue;
                sum += d.B[i][k];
                known++;
            }
            average[t][k] = known > 0 ? sum / known : missingValue;
        }
    std::fprintf(f, "\nLabels of %d specified types:\n", int(d.distinctLabels.size()));
    PrintVectorTab(f, int(d.distinctLabels.size()), d.distinctLabels.data());
    std::fprintf(f, "\nNumber of OTUs in each type:\n");
    PrintVectorTab(f, d.nTypes, d.typeSizes.data());
    std::fprintf(f, "\n");
    std::fprintf(f, "\nAverage trait matrix (%d types x %d traits):\n", d.nTypes, nch);
    PrintMatrix(f, d.nTypes, nch, average, sDigits, 0);
    std::fprintf(f, "\n");
}

// One subset's test and report; false when the partition gives no test.
bool EvaluateSubset(FunctionalAnalysisData& d, bool first)
{
    FILE* f = d.print;
    // Rebuilds d.Sb for the traits marked in d.selection; the belonging and the Rao diversity
    // below both depend on it.
    gower_similarityAverage(nch, tcst, d.cache, d.Sb, d.selection.data());
    if (printDetail == 1) {
        std::fprintf(f, "\n\nTRAITS:\t");
        WriteSubsetTraits(f, d);
        std::fprintf(f, "\n");
        std::fprintf(f, "\nSimilarity matrix between %d OTUs, based on %d traits:\n", tcst, d.subsetSize);
        // Transposed in place for the printout and transposed back afterwards, so that the test
        // gets d.Sb as it was built.
        TransposeSqMatrix(tcst, d.Sb, d.Sb);
        PrintLowerHalfMatrixTab(f, tcst, d.Sb, sDigits);
        TransposeSqMatrix(tcst, d.Sb, d.Sb);
    }
    // Leaves before any test or report; the caller then keeps its first flag, so the notes wait
    // for a subset that is tested.
    if (d.nTypes < 2 || d.nTypes > tcst) return false;

    FormBelonging(d);
    // The crisp pooled composition, which the report uses whenever fuzzy is not 3.
    MatrixProdSelectMV_Adjust_Weight(ncsm, tcst, tcst, d.nTypes, d.W_TDAP, d.crispU, d.crispX, nullptr, weight_OTUs,
                                     restrictRaoWithinOpt != 0);
    RaoIndex_Weight_Matrix(ncsm, tcst, d.W_TCAP, d.Sb, d.Rf.data(), false, sqrtDissimOpt_RaoTraits, weight_OTUs,
                           restrictRaoWithinOpt != 0, false);
    for (int c = 0; c < ncsm; c++) {
        // Redundancy is the part of D not expressed in Rf: 0.6 and 0.45 give 0.15. A slightly
        // negative difference is cut to 0.
        d.FR[size_t(c)] = std::max(0.0, d.D[size_t(c)] - d.Rf[size_t(c)]);
        if (d.phylogeny) d.PR[size_t(c)] = std::max(0.0, d.D[size_t(c)] - d.Rp[size_t(c)]);
    }
    int nLabels = 0;
    // Sized for the extreme case of a different label for every OTU, then cut to the number of
    // labels found.
    d.distinctLabels.assign(size_t(tcst), 0);
    CountGroupsNew(tcst, d.labels.data(), &nLabels, d.distinctLabels.data());
    d.distinctLabels.resize(size_t(nLabels));
    d.typeSizes.assign(size_t(d.nTypes), 0);
    for (int t = 0; t < d.nTypes; t++)
        for (int i = 0; i < tcst; i++) d.typeSizes[size_t(t)] += d.crispU[i][t] == 1.0;
    if (printDetail == 1) {
        WriteTypesDetail(d);
        WriteAverageTraits(d);
    }

    // Hands the buffered text to the system before the test starts.
    std::fflush(f);
    // Mode "w" starts the trace of random results again for each tested subset, so it holds the
    // latest one.
    FILE* rndFile = fopenck(whichRndData, volumeName, "w");
    if (!rndFile) std::exit(1);
    d.clockMark = difftime_Clock_Init();

    // Both objects live until this function returns, which keeps the mode arrays valid while the
    // report reads them.
    PermTest_FunctionalPhyl_Correl_Input rec;
    ModeArrays modeArrays;
    FillRecord(rec, d, rndFile);
    AllocateModeArrays(rec, modeArrays, d.nE);
    PermTest_FunctionalPhyl_Correl(&rec);

    std::fclose(rndFile);
    std::fclose(f);
    // Reopened in append mode to continue after the text already written. The new handle must go
    // into d.print, since the report and the caller write through it.
    d.print = f = fopenck(whichZaraze, volumeName, "a");
    if (!f) throw 4;

    // d.T was lent to the test as working space. It is formed again for the selected traits, so
    // the report does not depend on what the test left there.
    MatrixProdSelectMV_Adjust_Weight(ncsm, tcst, tcst, nch, d.W_TCAP, d.Bw, d.T, d.selection.data(), weight_OTUs);
    WriteSubsetReport(d, rec, first);
    return true;
}

}  // namespace

void RunTraitSubsets(FunctionalAnalysisData& d)
{
    d.nTypes = nGrPoly[0];
    PartitionColumnFlags(partition_OTUs, d.nTypes, d.typeSelected, d.typesAreOTUs);
    // Keeps one column allocated even when no types are given; EvaluateSubset still refuses such a
    // partition.
    const int nTypesCols = std::max(d.nTypes, 1);
    d.U = d.owner.Make(tcst, nTypesCols);
    d.crispU = d.owner.Make(tcst, nTypesCols);
    d.crispUWeighted = d.owner.Make(tcst, nTypesCols);
    d.crispX = d.owner.Make(ncsm, nTypesCols);
    d.Rf.assign(size_t(ncsm), 0.0);
    d.FR.assign(size_t(ncsm), 0.0);
    d.PR.assign(size_t(ncsm), 0.0);
    d.R.assign(size_t(ncsm), 0.0);
    d.T = d.owner.Make(ncsm, nch + 1);
    // Wide enough for one column per OTU as well as one per type.
    d.X = d.owner.Make(ncsm, std::max(tcst, nTypesCols));
    d.V = d.owner.Make(ncsm, nch);
    d.Z = d.owner.Make(ncsm, nch);
    d.selection.assign(size_t(nch), 0);

    // The subsets are the k-subsets of the traits with weight above 0, in lexicographic
    // order of the trait numbers.
    std::vector<int> eligible;
    // A trait with weight 0 is never selected. eligible maps a place in the combination to a trait
    // number.
    for (int k = 0; k < nch; k++)
        if (weight[k] > 0.0) eligible.push_back(k);
    const int m = int(eligible.size());
    std::vector<int> chosen(size_t(std::max(m, 1)));
    int64_t counter = 0;
    bool first = true;
    // Sizes start at 1 at the lowest and stop at the number of eligible traits, whatever the
    // requested maximum.
    for (int k = std::max(1, nMinTraitsChRank); k <= nMaxTraitsChRank && k <= m; k++) {
        const int64_t count = BinomialCoefficient(m, k);
        for (int64_t c = 0; c < count; c++) {
            // The last argument asks for the first combination; later calls advance the one held
            // in chosen, so that array must not be changed between calls. With 5 eligible traits
            // and k = 2 there are 10 rounds.
            if (PermuteArrayBinary(m, k, chosen.data(), c == 0) == 0) break;
            std::fill(d.selection.begin(), d.selection.end(), 0);
            // With eligible traits 0, 2 and 3 and chosen 1, 0, 1, traits 0 and 3 are selected.
            for (int e = 0; e < m; e++)
                if (chosen[size_t(e)] == 1) d.selection[size_t(eligible[size_t(e)])] = 1;
            d.subsetSize = k;
            counter++;
            if (doTraitCombOpt) {
                char text[96];
                std::snprintf(text, sizeof text, "Iteration: %" PRId64 " of %" PRId64 ", Traits: %d", counter, d.nSubsets, k);
                HandleEventInfoWhere2(text);
            }
            // first is cleared only after a subset has really been tested, so the explanatory
            // notes are written once.
            if (EvaluateSubset(d, first)) first = false;
        }
    }

    std::fprintf(d.print, "\nElapsed time for the analyses: %g seconds\n", difftime_Clock(d.clockMark));
    std::fprintf(d.print, "Maximum number of processors used by KELBOR: %d\n", GetNumberActiveProcessors());
    std::fprintf(d.print, "\n");
    std::fclose(d.print);
    d.print = nullptr;
}
