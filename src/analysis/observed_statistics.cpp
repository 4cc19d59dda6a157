/*
 * Computes the observed statistics of the test for the data set held in the record: matrix
 * correlations and partial correlations, pseudo-F values per factor, or one multiple regression,
 * as opt_ro selects. FunctionalPhyl_Stats_Lib builds the community matrices T, V, Z, X and P
 * first, then the diversity vectors R, G and F, and turns them into statistics as soon as their
 * inputs are ready. Its steps share the matrices of one FunctionalPhyl_Stats_Lib_Input, so a step
 * may run only after those that fill what it reads. Correlations go to the stat array, while
 * pseudo-F values and regression results go to arrays the record points to. Partial coefficients
 * come either from pairwise coefficients or, for the Procrustes option, from residual matrices
 * formed by PartialOver.
 */
#include "analysis/observed_statistics.h"

#include "measures/deviations.h"
#include "measures/distances.h"
#include "measures/matrix_comparison.h"
#include "measures/rao.h"
#include "numeric/arrays.h"
#include "numeric/linear_models.h"
#include "numeric/matrix_algebra.h"
#include "numeric/missing_value.h"
#include "numeric/partial_correlation.h"
#include "numeric/printers.h"
#include "numeric/standardization.h"
#include "numeric/statistics.h"
#include "numeric/sums_of_squares.h"
#include "numeric/work_arrays.h"

#include <cmath>
#include <cstdarg>
#include <vector>

// Allocates the work matrices for the dimensions of rec and keeps copies of those dimensions,
// because the destructor needs the row counts when rec is no longer at hand. An object therefore
// fits only evaluations with these same dimensions.
FunctionalPhyl_Stats_Lib_Input::FunctionalPhyl_Stats_Lib_Input(
    const PermTest_FunctionalPhyl_Correl_Input& rec)
    : procrustes(new ProcrustesWork), ncsm(rec.ncsm), nOTU(rec.nOTU), nch(rec.nch),
      nEnv(rec.nEnv)
{
    const int n = rec.ncsm;
    // Number of diversity responses appended to the traits in the regression: R alone, or R and F
    // when the phylogeny is included.
    nDivResponses = rec.includePhylogeny ? 2 : 1;
    Bnorm = newMatrix<double>(rec.nOTU, rec.nch);
    // The two columns beyond the traits are reserved for R and F in the regression of step 21.
    // With nch = 5, traits use columns 0 to 4, R column 5 and F column 6.
    T = newMatrix<double>(n, rec.nch + 2);
    X = newMatrix<double>(n, rec.nTypes);
    P = newMatrix<double>(n, rec.nTaxa);
    Wlocal = newMatrix<double>(n, rec.nOTU);
    divVector = newVector<double>(n);
    // Each diversity vector is held twice: as an n x 1 matrix, the form the comparisons take for
    // communities in rows, and as a 1 x n matrix, which the trace prints on one line. Both must be
    // filled together.
    Rcol = newMatrix<double>(n, 1);
    Rrow = newMatrix<double>(1, n);
    Fcol = newMatrix<double>(n, 1);
    Frow = newMatrix<double>(1, n);
    G = newVector<double>(n);
    Gcol = newMatrix<double>(n, 1);
    Grow = newMatrix<double>(1, n);
    V = newMatrix<double>(n, rec.nch);
    Z = newMatrix<double>(n, rec.nch);
    for (double*** D : {&DX, &DT, &DR, &DG, &DV, &DZ, &DRaoPhyl, &DP}) *D = newMatrix<double>(n, n);
    // Factors come first here, unlike in E, so that one row can be handed to PseudoF as the group
    // vector of a factor.
    anovaGroups = newMatrix<int>(rec.nEnv, n);
    regFitted = newMatrix<double>(n, rec.nch + 2);
    regTotalSS = newVector<double>(rec.nch + 2);
}

// free2D is given the number of rows, so the matrices are grouped by row count: nOTU, ncsm, 1 and
// nEnv. A matrix added to the constructor must join the group with its own row count.
FunctionalPhyl_Stats_Lib_Input::~FunctionalPhyl_Stats_Lib_Input()
{
    free2D(Bnorm, nOTU);
    for (double** m : {T, X, P, Wlocal, Rcol, Fcol, Gcol, V, Z, DX, DT, DR, DG, DV, DZ, DRaoPhyl,
                       DP, regFitted})
        free2D(m, ncsm);
    for (double** m : {Rrow, Frow, Grow}) free2D(m, 1);
    free1D(divVector);
    free1D(G);
    free2D(anovaGroups, nEnv);
    free1D(regTotalSS);
}

// Writes the squared residuals of each response in Y regressed on the columns of F; an observed
// 0.5 with a fitted 0.3 gives 0.04. Complete data take the direct regression, which works in the
// caller's reusable storage, and data with gaps go to SqDevPredicted.
void SquaredDeviations(int n, int nResp, int nFact, double** Y, double** F, double** Out,
                       RegressionWork& work)
{
    // One missing value anywhere in Y or F sends the whole matrix down the other path, not just
    // its row or column.
    auto complete = [n](int cols, double** A) {
        for (int i = 0; i < n; i++)
            for (int j = 0; j < cols; j++)
                if (isMissing(A[i][j])) return false;
        return true;
    };
    if (!complete(nResp, Y) || !complete(nFact, F)) {
        SqDevPredicted(n, nResp, nFact, Y, F, Out);
        return;
    }
    // Sizes are kept at one or more so that the buffers are never empty when there are no factors
    // or responses.
    double** B = work.coefficients.rows(nFact > 0 ? nFact : 1, nResp);
    double** fitted = work.fitted.rows(n, nResp);
    work.intercepts.resize(size_t(nResp > 0 ? nResp : 1));
    work.r2.resize(work.intercepts.size());
    regression(n, nResp, nFact, Y, F, B, work.intercepts.data(), fitted, work.r2.data());
    for (int i = 0; i < n; i++)
        for (int j = 0; j < nResp; j++) {
            const double d = Y[i][j] - fitted[i][j];
            Out[i][j] = d * d;
        }
}

// The fuzzy form reads column j of X, and of P when the phylogeny is included, as OTU j. The
// option alone is therefore not enough: the column counts must equal nOTU.
bool UsesFuzzyDiversity(const PermTest_FunctionalPhyl_Correl_Input& rec)
{
    return rec.useFDFuzzyWeightedOpt && rec.nTypes == rec.nOTU &&
           (!rec.includePhylogeny || rec.nTaxa == rec.nOTU);
}

// Between-group over within-group dissimilarity, the latter obtained as total minus between, with
// no division by degrees of freedom: qb = 2 and qt = 10 give 2 / 8 = 0.25. totalSS may be null
// when the caller has no use for the total.
double PseudoF(const PermTest_FunctionalPhyl_Correl_Input& rec, double** D, const int* groups,
               double* totalSS)
{
    double qb = 0, qt = 0;
    BetweenGrSqDissim(rec.ncsm, D, groups, &qb, &qt, rec.relSelect, false);
    if (totalSS) *totalSS = qt;
    return qb / (qt - qb);
}

// Supplies the record's weighting and index options to the Rao computation, leaving to the caller
// what differs between traits and phylogeny: the composition C, the OTU matrix D, whether D holds
// dissimilarities, and the root and rescaling choices. One value per community goes to out.
void FunctionalDiversity(const PermTest_FunctionalPhyl_Correl_Input& rec, double** C,
                         double** D, bool isDissim, bool sqrtD, bool rescale, double* out)
{
    RaoIndex_Weight_Matrix(rec.ncsm, rec.nOTU, C, D, out, isDissim, sqrtD, rec.weight_OTUs,
                           rec.restrictRaoWithinOpt, rescale, rec.functionalDiversityRaoOpt);
}

// Takes each data set both as raw columns (a and b of them) and as a resemblance matrix.
// FunctionalPhyl_Stats_Lib refreshes DX in each evaluation, but its other community distance
// matrices only when opt_ro is 1 or 5, so under other options DA and DB need not describe A and B.
double CompareData(const PermTest_FunctionalPhyl_Correl_Input& rec, int a, int b, double** A,
                   double** B, double** DA, double** DB)
{
    return MatrixCorrelationLib(rec.ncsm, a, b, A, B, DA, DB, rec.squareDistMatrixOpt,
                                rec.opt_MatrixCorr);
}

namespace {

double Compare(const PermTest_FunctionalPhyl_Correl_Input& rec, int a, int b, double** A,
               double** B, double** DA, double** DB)
{
    return CompareData(rec, a, b, A, B, DA, DB);
}

void Distances(int n, int p, double** A, double** D) { EucliDistMV(n, p, A, D); }

// Writes the inputs and the statistics available after step 11, so it must not be called earlier.
// T is printed as it stands then, with its columns already scaled to unit length, and therefore
// differs from the plain product W x B by one factor per trait.
void TraceFirstBlock(const PermTest_FunctionalPhyl_Correl_Input& rec,
                     const FunctionalPhyl_Stats_Lib_Input& s)
{
    FILE* f = rec.rndFile;
    const int n = rec.ncsm;
    const double* st = s.stat;
    fprintf(f, "\nPERMUTATION TEST FOR CORRELATIONS ro(XE), ro(TE), ro(RE) AND ro(GE), AND "
               "PARTIAL CORRELATIONS ro(XE.T), ro(XE.TR)\n");
    fprintf(f, "INTERMEDIATE RESULTS\n");
    fprintf(f, "\nObserved trait matrix (B):\n");
    PrintMatrixTab(f, rec.nOTU, rec.nch, rec.B, 6);
    fprintf(f, "\nMatrix W (%d communities by %d OTUs):\n", n, rec.nOTU);
    PrintMatrixTab(f, n, rec.nOTU, rec.W_TCAP, 6);
    fprintf(f, "\n\nMatrix T (community weighted means traits in %d communities by %d traits) "
               "computed after B (T = W x B):\n", n, rec.nch);
    PrintMatrixTab(f, n, rec.nch, s.T, 6);
    fprintf(f, "\n\nMatrix V (squared deviations of observed T from predicted T on %d "
               "environmental factors E (%d communities by %d traits):\n", rec.nEnv, n, rec.nch);
    PrintMatrixTab(f, n, rec.nch, s.V, 6);
    fprintf(f, "\n\nMatrix Z (squared deviations of observed T from predicted T on %d principal "
               "coordinates of Y (%d communities by %d traits):\n", rec.nAxesY, n, rec.nch);
    PrintMatrixTab(f, n, rec.nch, s.Z, 6);
    // Option 1 compares distances, so the distance matrices are shown beside the coefficients;
    // options 2 and 3 work on the raw tables, so E is shown instead and only the label of the
    // coefficient differs.
    if (rec.opt_ro == 1) {
        fprintf(f, "\nResemblance matrix DT between %d communities (based on matrix T of "
                   "communities by traits):\n", n);
        PrintLowerHalfMatrixTab(f, n, s.DT, 6);
        fprintf(f, "\nResemblance matrix DE between %d communities (based on matrix E of "
                   "ecological variables by communities):\n", n);
        PrintLowerHalfMatrixTab(f, n, rec.DE, 6);
        fprintf(f, "\nMatrix correlation between DT and DE:\t%g\n", st[evaluation::TE]);
        fprintf(f, "\nResemblance matrix DV between %d communities (based on matrix V of "
                   "communities by traits):\n", n);
        PrintLowerHalfMatrixTab(f, n, s.DV, 6);
        fprintf(f, "\nMatrix correlation between DV and DE:\t%g\n", st[evaluation::VE]);
        fprintf(f, "\nResemblance matrix DZ between %d communities (based on matrix Z of "
                   "communities by traits):\n", n);
        PrintLowerHalfMatrixTab(f, n, s.DZ, 6);
        fprintf(f, "\nMatrix correlation between DZ and DY:\t%g\n", st[evaluation::ZY]);
    } else if (rec.opt_ro == 2 || rec.opt_ro == 3) {
        fprintf(f, "\nMatrix E of communities by ecological variables):\n");
        PrintMatrixTab(f, n, rec.nEnv, rec.E, 6);
        if (rec.opt_ro == 2) {
            fprintf(f, "\nProcrustes correlation between T and E:\t%g\n", st[evaluation::TE]);
            fprintf(f, "\nProcrustes  correlation between V and E:\t%g\n", st[evaluation::VE]);
            fprintf(f, "\nProcrustes  correlation between Z and Y:\t%g\n", st[evaluation::ZY]);
        } else {
            fprintf(f, "\nRV coefficient between T and E:\t%g\n", st[evaluation::TE]);
            fprintf(f, "\nRV coefficient between V and E:\t%g\n", st[evaluation::VE]);
            fprintf(f, "\nRV coefficient between Z and Y:\t%g\n", st[evaluation::ZY]);
        }
    }
    fprintf(f, "\nObserved belonging matrix (U):\n");
    PrintMatrixTab(f, rec.nOTU, rec.nTypes, rec.U, 6);
    fprintf(f, "\nObserved ro(XT)=\t%g\n", st[evaluation::XT]);
    fprintf(f, "Observed ro(XE)=\t%g\n", st[evaluation::XE]);
    fprintf(f, "Observed ro(XE.T)=\t%g\n", st[evaluation::XE_T]);
    fprintf(f, "\nObserved trait similarity matrix (Sb):\n");
    PrintMatrixTab(f, rec.nOTU, rec.nOTU, rec.Sb, 6);
    fprintf(f, "\nObserved OTU co-occurrence matrix (M):\n");
    PrintMatrixTab(f, rec.nOTU, rec.nOTU, rec.M, 6);
    // The value labelled ro(BM) is the UM entry, which step 11 obtains by comparing Sb with M.
    fprintf(f, "\nObserved ro(BM)=\t%g\n", st[evaluation::UM]);
}

// Writes the diversity vectors and their resemblance matrices, so it has to follow step 16. The
// correlations that use them are computed later and are not printed here.
void TraceSecondBlock(const PermTest_FunctionalPhyl_Correl_Input& rec,
                      const FunctionalPhyl_Stats_Lib_Input& s)
{
    FILE* f = rec.rndFile;
    const int n = rec.ncsm;
    fprintf(f, "\nObserved similarity matrix (Sb) between OTUs, based on the traits:\n:");
    PrintMatrixTab(f, rec.nOTU, rec.nOTU, rec.Sb, 6);
    fprintf(f, "\n\nRao entropy vector R (%d communities) computed after Sb:\n", n);
    PrintMatrixTab(f, 1, n, s.Rrow, 6);
    if (rec.opt_ro == 1) {
        fprintf(f, "\nResemblance matrix DR comparing communities based on their Rao entropy: \n");
        PrintLowerHalfMatrixTab(f, n, s.DR, 6);
        fprintf(f, "\n");
        fprintf(f, "\nResemblance matrix DG comparing communities based on their Gini-Simpson "
                   "taxonomic diversity: \n");
        PrintLowerHalfMatrixTab(f, n, s.DG, 6);
        fprintf(f, "\n");
    }
    if (rec.includePhylogeny) {
        if (rec.SfIsDissim)
            fprintf(f, "\nObserved dissimilarity matrix (Sf) in the range 0-1 between OTUs, based "
                       "on the phylogeny:\n:");
        else
            fprintf(f, "\nObserved similarity matrix (Sf) in the range 0-1 between OTUs, based on "
                       "the phylogeny:\n:");
        PrintMatrixTab(f, rec.nOTU, rec.nOTU, rec.Sf, 6);
        fprintf(f, "\n\nRao entropy vector R (%d communities) computed after Sf:\n", n);
        PrintMatrixTab(f, 1, n, s.Frow, 6);
        if (rec.opt_ro == 1) {
            fprintf(f, "\nResemblance matrix DRaoPhyl comparing communities after based on their "
                       "Rao entropy using phylogenetic distances: \n");
            PrintLowerHalfMatrixTab(f, n, s.DRaoPhyl, 6);
        }
        fprintf(f, "\n");
    }
}

}  // namespace

// Runs one full evaluation of rec into s. Under opt_ro 4 and 5 the stat array is left untouched;
// under 1, 2 and 3 it is the only place that receives results.
bool FunctionalPhyl_Stats_Lib(PermTest_FunctionalPhyl_Correl_Input* rec,
                              FunctionalPhyl_Stats_Lib_Input* s)
{
    using namespace evaluation;
    // The const reference protects the record's own members, not the arrays they point to: anovaF,
    // regCoef, regIntercept and regR2 are still written through it.
    const PermTest_FunctionalPhyl_Correl_Input& r = *rec;
    const int n = r.ncsm, nch = r.nch, ro = r.opt_ro;
    const bool distances = ro == 1 || ro == 5;      // resemblance matrices of the communities
    const bool correlations = ro != 4 && ro != 5;   // the catalogue's statistics
    // These options derive partial coefficients from three pairwise ones. Option 2 removes the
    // covariates from both matrices first and compares the residuals, which is why it has separate
    // branches below.
    const bool firstOrderPartials = ro == 1 || ro == 3;
    const bool phyl = r.includePhylogeny;
    double* st = s->stat;
    const double ratio = r.overfitFactorPCARegr;
    ProcrustesWork& pw = *s->procrustes;

    // 1-2. Community-weighted traits with unit-length columns, their deviations from the
    // regressions on E and on the principal coordinates of Y.
    MatrixProdSelectMV_Adjust_Weight(n, r.nOTU, r.nOTU, nch, r.W_TCAP, r.B, s->T,
                                     r.selectedTraits, r.weight_OTUs);
    // Scaling happens in place and before the regressions, so V, Z and the distances all refer to
    // unit-length traits. Without it, a trait measured in large units would dominate the distances
    // between communities.
    NormalizeColsMV(n, nch, s->T, s->T);
    SquaredDeviations(n, nch, r.nEnv, s->T, r.E, s->V, s->deviations);
    SquaredDeviations(n, nch, r.nAxesY, s->T, r.scoresY, s->Z, s->deviations);
    // 3.
    if (distances) {
        Distances(n, nch, s->T, s->DT);
        Distances(n, nch, s->V, s->DV);
        Distances(n, nch, s->Z, s->DZ);
    }
    // 4. Pseudo-F of T, then of each selected trait alone.
    if (ro == 5) {
        // The columns of E hold group codes under this option. They are truncated to integers once
        // here, and steps 9, 10 and 20 use the same group vectors.
        for (int f = 0; f < r.nEnv; f++)
            for (int i = 0; i < n; i++) s->anovaGroups[f][i] = int(r.E[i][f]);
        for (int f = 0; f < r.nEnv; f++)
            r.anovaF.T[f] = PseudoF(r, s->DT, s->anovaGroups[f], &s->totalSS);
        for (int f = 0; f < r.nEnv; f++)
            for (int j = 0; j < nch; j++) {
                if (r.selectedTraits[j] != 1) continue;
                // DT is overwritten with the distances on a single trait, whose number counts from
                // 1. The pseudo-F of the whole of T must therefore be finished before this loop,
                // and afterwards DT no longer describes all traits. Entries of traits[f] for
                // unselected traits are not written.
                EucliDistMVSelectOne(n, nch, s->T, s->DT, j + 1);
                r.anovaF.traits[f][j] = PseudoF(r, s->DT, s->anovaGroups[f], &s->totalSS);
            }
    }
    // 5.
    if (correlations) {
        st[TE] = Compare(r, nch, r.nEnv, s->T, r.E, s->DT, r.DE);
        st[TY] = Compare(r, nch, r.nOTU, s->T, r.Y, s->DT, r.DY);
        st[VE] = Compare(r, nch, r.nEnv, s->V, r.E, s->DV, r.DE);
        // Z holds deviations from the regression on the principal coordinates of Y, so it is
        // compared with those same coordinates, not with the raw columns of Y as T is.
        st[ZY] = Compare(r, nch, r.nAxesY, s->Z, r.scoresY, s->DZ, r.DY);
    }
    // 6. Fuzzy-weighted and phylogenetically weighted composition.
    MatrixProdSelectMV_Adjust_Weight(n, r.nOTU, r.nOTU, r.nTypes, r.W_TDAP, r.U, s->X, nullptr,
                                     r.weight_OTUs, r.restrictRaoWithinOpt);
    if (phyl)
        MatrixProdSelectMV_Adjust_Weight(n, r.nOTU, r.nOTU, r.nTaxa, r.W_TDAP, r.Q, s->P, nullptr,
                                         r.weight_OTUs, r.restrictRaoWithinOpt);
    Distances(n, r.nTypes, s->X, s->DX);
    // 7-8.
    if (correlations) {
        st[XE] = Compare(r, r.nTypes, r.nEnv, s->X, r.E, s->DX, r.DE);
        st[XT] = Compare(r, r.nTypes, nch, s->X, s->T, s->DX, s->DT);
        st[XY] = Compare(r, r.nTypes, r.nOTU, s->X, r.Y, s->DX, r.DY);
    }
    if (firstOrderPartials) {
        // The first argument is the pair of interest; the other two relate each of its members to
        // the variable held constant. Here X and Y are the pair and T is the control, hence XY,
        // XT, TY.
        st[XY_T] = PartialCorrelation(st[XY], st[XT], st[TY]);
        st[XE_T] = PartialCorrelation(st[XE], st[XT], st[TE]);
    } else if (ro == 2) {
        // The covariate is a triple of column count, selection and matrix. Passing selectedTraits
        // keeps unselected columns of T out of the covariates.
        st[XE_T] = PartialMatrixCorrelation(pw, n, r.nTypes, r.nEnv, s->X, r.E, 2, ratio,
                                            {{nch, r.selectedTraits, s->T}});
        st[XY_T] = PartialMatrixCorrelation(pw, n, r.nTypes, r.nOTU, s->X, r.Y, 2, ratio,
                                            {{nch, r.selectedTraits, s->T}});
    }
    // 9.
    if (ro == 5)
        for (int f = 0; f < r.nEnv; f++) r.anovaF.X[f] = PseudoF(r, s->DX, s->anovaGroups[f], &s->totalSS);
    // 10. The phylogeny.
    if (phyl) {
        if (distances) Distances(n, r.nTaxa, s->P, s->DP);
        if (correlations) {
            // The scaled traits go to a separate matrix, because r.B is input data that the next
            // evaluation reads again.
            NormalizeColsMV(r.nOTU, nch, r.B, s->Bnorm);
            st[BF] = MatrixCorrelationLib(r.nOTU, nch, r.nAxesPhyl, s->Bnorm, r.scoresPhyl, r.Sb,
                                          r.Sf, false, r.SfIsDissim, r.squareDistMatrixOpt,
                                          r.opt_MatrixCorr);
            st[PE] = Compare(r, r.nTaxa, r.nEnv, s->P, r.E, s->DP, r.DE);
            st[PT] = Compare(r, r.nTaxa, nch, s->P, s->T, s->DP, s->DT);
            st[PX] = Compare(r, r.nTaxa, r.nTypes, s->P, s->X, s->DP, s->DX);
        }
        if (firstOrderPartials) {
            st[PX_T] = PartialCorrelation(st[PX], st[XT], st[PT]);
            st[PE_X] = PartialCorrelation(st[PE], st[PX], st[XE]);
            st[PE_T] = PartialCorrelation(st[PE], st[PT], st[TE]);
            // XE, XT and TE are all freed of P first, because the second-order XE_TP below removes
            // T from coefficients that already share the control P. Changing one of the three
            // controls would break that recursion.
            st[XE_P] = PartialCorrelation(st[XE], st[PX], st[PE]);
            st[XT_P] = PartialCorrelation(st[XT], st[PX], st[PT]);
            st[TE_P] = PartialCorrelation(st[TE], st[PT], st[PE]);
            st[XE_TP] = PartialCorrelation(st[XE_P], st[XT_P], st[TE_P]);
        } else if (ro == 2) {
            const int* sel = r.selectedTraits;
            st[PX_T] = PartialMatrixCorrelation(pw, n, r.nTaxa, r.nTypes, s->P, s->X, 2, ratio,
                                                {{nch, sel, s->T}});
            st[PE_T] = PartialMatrixCorrelation(pw, n, r.nTaxa, r.nEnv, s->P, r.E, 2, ratio,
                                                {{nch, sel, s->T}});
            st[PE_X] = PartialMatrixCorrelation(pw, n, r.nTaxa, r.nEnv, s->P, r.E, 2, ratio,
                                                {{r.nTypes, nullptr, s->X}});
            st[TE_P] = PartialMatrixCorrelation(pw, n, nch, r.nEnv, s->T, r.E, 2, ratio,
                                                {{r.nTaxa, nullptr, s->P}});
            st[XE_P] = PartialMatrixCorrelation(pw, n, r.nTypes, r.nEnv, s->X, r.E, 2, ratio,
                                                {{r.nTaxa, nullptr, s->P}});
            st[XE_TP] = PartialMatrixCorrelation(pw, n, r.nTypes, r.nEnv, s->X, r.E, 2, ratio,
                                                 {{nch, sel, s->T}, {r.nTaxa, nullptr, s->P}});
        }
        if (ro == 5)
            for (int f = 0; f < r.nEnv; f++)
                r.anovaF.P[f] = PseudoF(r, s->DP, s->anovaGroups[f], &s->totalSS);
    }
    // 11.
    if (correlations)
        st[UM] = MatrixCorrelationLib(r.nOTU, r.nOTU, r.nOTU, r.Sb, r.M, r.Sb, r.M, false, false,
                                      r.squareDistMatrixOpt, r.opt_MatrixCorr);
    // 12.
    if (r.printIntermPermResults && r.rndFile) TraceFirstBlock(r, *s);

    // 13-15. Functional, Gini-Simpson and phylogenetic diversity. The fuzzy-weighted form
    // reads X (and P) as compositions over the OTUs, so it needs one type (taxon) per OTU;
    // X keeps the community totals, so its rows are taken as shares of their totals.
    const bool fuzzy = UsesFuzzyDiversity(r);
    const bool local = fuzzy && r.withinPlotPermDiversityOpt;
    // Keeps the weights in A only for OTUs present in the community and sets the others to zero.
    // With abundances (3, 0, 1) and weights (2, 1.5, 0.5) the row becomes (2, 0, 0.5). Wlocal is
    // shared by X and P, so the diversity of one must be computed before the other is masked.
    auto localComposition = [&](double** A) {
        for (int i = 0; i < n; i++)
            for (int j = 0; j < r.nOTU; j++) s->Wlocal[i][j] = r.W_TCAP[i][j] > 0 ? A[i][j] : 0.0;
    };
    double** CR = r.W_TCAP;
    if (fuzzy) {
        if (local) localComposition(s->X);
        CR = local ? s->Wlocal : s->X;
    }
    FunctionalDiversity(r, CR, r.Sb, false, r.sqrtDissimOpt_RaoTraits, fuzzy, s->divVector);
    // divVector is only a transfer buffer: the phylogenetic diversity overwrites it below, so R
    // has to be copied out now.
    for (int i = 0; i < n; i++) s->Rcol[i][0] = s->Rrow[0][i] = s->divVector[i];
    for (int i = 0; i < n; i++) {
        // Gini-Simpson diversity is taken from the abundances themselves, whether or not the fuzzy
        // composition is in use for R.
        s->G[i] = RaoIndex_Simpson(r.nOTU, r.W_TCAP[i], nullptr, false, false);
        s->Gcol[i][0] = s->Grow[0][i] = s->G[i];
    }
    if (phyl) {
        double** CF = r.W_TCAP;
        if (fuzzy) {
            if (local) localComposition(s->P);
            CF = local ? s->Wlocal : s->P;
        }
        FunctionalDiversity(r, CF, r.Sf, r.SfIsDissim, r.sqrtDissimOpt_RaoPhyl, fuzzy,
                            s->divVector);
        for (int i = 0; i < n; i++) s->Fcol[i][0] = s->Frow[0][i] = s->divVector[i];
    }
    // 16.
    if (distances) {
        AbsValFunctionMV(n, 1, s->Rcol, s->DR);
        AbsValFunctionMV(n, 1, s->Gcol, s->DG);
        if (phyl) AbsValFunctionMV(n, 1, s->Fcol, s->DRaoPhyl);
    }
    // 17.
    if (r.printIntermPermResults && r.rndFile) TraceSecondBlock(r, *s);
    // 18-19.
    if (correlations) {
        st[RE] = Compare(r, 1, r.nEnv, s->Rcol, r.E, s->DR, r.DE);
        st[GE] = Compare(r, 1, r.nEnv, s->Gcol, r.E, s->DG, r.DE);
        st[RG] = Compare(r, 1, 1, s->Gcol, s->Rcol, s->DG, s->DR);
        st[XR] = Compare(r, r.nTypes, 1, s->X, s->Rcol, s->DX, s->DR);
        st[TR] = Compare(r, nch, 1, s->T, s->Rcol, s->DT, s->DR);
        st[RY] = Compare(r, 1, r.nOTU, s->Rcol, r.Y, s->DR, r.DY);
        if (phyl) st[FE] = Compare(r, 1, r.nEnv, s->Fcol, r.E, s->DRaoPhyl, r.DE);
    }
    if (firstOrderPartials) {
        // XE, TE and XT are each freed of R, then XE_TR removes T from those results. XY_TR
        // follows the same path and reuses XT_R, so the first-order values must be set before the
        // second-order ones.
        st[XE_R] = PartialCorrelation(st[XE], st[XR], st[RE]);
        st[TE_R] = PartialCorrelation(st[TE], st[TR], st[RE]);
        st[XT_R] = PartialCorrelation(st[XT], st[XR], st[TR]);
        st[XE_TR] = PartialCorrelation(st[XE_R], st[XT_R], st[TE_R]);
        st[XY_R] = PartialCorrelation(st[XY], st[XR], st[RY]);
        st[TY_R] = PartialCorrelation(st[TY], st[TR], st[RY]);
        st[XY_TR] = PartialCorrelation(st[XY_R], st[XT_R], st[TY_R]);
        st[RE_G] = PartialCorrelation(st[RE], st[RG], st[GE]);
    } else if (ro == 2) {
        // Option 2 removes T and R in a single step: the selected traits and the one column of R
        // form a joint covariate table.
        st[XE_TR] = PartialMatrixCorrelation(pw, n, r.nTypes, r.nEnv, s->X, r.E, 2, ratio,
                                             {{nch, r.selectedTraits, s->T}, {1, nullptr, s->Rcol}});
        st[XY_TR] = PartialMatrixCorrelation(pw, n, r.nTypes, r.nOTU, s->X, r.Y, 2, ratio,
                                             {{nch, r.selectedTraits, s->T}, {1, nullptr, s->Rcol}});
        st[RE_G] = PartialMatrixCorrelation(pw, n, 1, r.nEnv, s->Rcol, r.E, 2, ratio,
                                            {{1, nullptr, s->Gcol}});
    }
    // 20.
    if (ro == 5) {
        for (int f = 0; f < r.nEnv; f++) {
            r.anovaF.R[f] = PseudoF(r, s->DR, s->anovaGroups[f], &s->totalSS);
            if (phyl) r.anovaF.F[f] = PseudoF(r, s->DRaoPhyl, s->anovaGroups[f], &s->totalSS);
        }
    }
    // 21. Regression of the scaled traits, R and F on E.
    if (ro == 4) {
        // R, and F when present, become extra responses in the spare columns of T. With 4 traits
        // and the phylogeny the regression has 6 responses, and column 4 of the coefficients
        // belongs to R, column 5 to F.
        for (int i = 0; i < n; i++) {
            s->T[i][nch] = s->Rcol[i][0];
            if (phyl) s->T[i][nch + 1] = s->Fcol[i][0];
        }
        regression(n, nch + s->nDivResponses, r.nEnv, s->T, r.E, r.regCoef, r.regIntercept,
                   s->regFitted, r.regR2, s->regTotalSS, false, nullptr, 0, false);
    }
    return true;
}

namespace {

// Res = Y (n x p) minus its regression on the leading principal components of C (n x q,
// correlation scaling), at most (n - 2) / ratio of them: PCA_Regression_ResidualsSelect with
// the test's work storage, step for step.
void ResidualsOnComponents(ProcrustesWork& w, int n, int p, double** Y, int q, double** C,
                           double** Res, double ratio)
{
    // Stays zero when there are no covariate columns, in which case the regression at the end gets
    // no predictors.
    int axes = 0;
    double** scores = w.axisScores.zeroed(q > 0 ? q : 1, n);
    if (q > 0) {
        double** Z = w.standardized.zeroed(q, n);
        double** R = w.cross.zeroed(q, q);
        // Covariates are turned to lie in rows. Once each row is centred and has unit length, the
        // products between rows are correlations, so covariates with large units do not govern the
        // components.
        for (int c = 0; c < q; c++)
            for (int i = 0; i < n; i++) Z[c][i] = C[i][c];
        CenterRowsMV(q, n, Z, Z);
        NormalizeRowsMV(q, n, Z, Z);
        CrossProductMV(q, n, Z, R);
        // The principal components of the correlation matrix (as OrdinationLib_Scores forms
        // them): the axes whose eigenvalue holds more than 1e-6 % of the positive total.
        double** V = w.eigenvectors.zeroed(q, q);
        w.eigenvalues.assign(size_t(q), 0.0);
        double* lambda = w.eigenvalues.data();
        EigenHouseholderQL_GSL_D(q, R, V, lambda, w.eigen);
        double positive = 0;
        for (int a = 0; a < q; a++)
            if (lambda[a] > 0) positive += lambda[a];
        while (axes < q && 100 * lambda[axes] / positive > 1e-6) axes++;
        // Row a of V is the eigenvector of axis a; unit length puts the scores of all axes on a
        // common footing.
        for (int a = 0; a < axes; a++) {
            double ss = 0;
            for (int l = 0; l < q; l++) ss += V[a][l] * V[a][l];
            const double f = 1 / std::sqrt(ss);
            for (int l = 0; l < q; l++) V[a][l] *= f;
        }
        // Z is already centred and scaled, so this pass can shift values only by rounding; it
        // belongs to the sequence that is followed step for step.
        CenterRowsMV(q, n, Z, Z);
        NormalizeRowsMV(q, n, Z, Z);
        for (int a = 0; a < axes; a++)
            for (int k = 0; k < n; k++) {
                double s = 0;
                // A missing entry adds nothing to the score, which for a centred row amounts to
                // using the mean.
                for (int l = 0; l < q; l++)
                    if (Z[l][k] != missingValue) s += Z[l][k] * V[a][l];
                scores[a][k] = s;
            }
    }
    // Caps the number of predictors by the number of communities: n = 19 and ratio = 3 give 17 / 3
    // = 5.67, so at most 5 components are used, the leading ones.
    const double limit = (n - 2) / ratio;
    int use = axes;
    // The negated comparison also catches NaN, which arises for n = 2 with ratio 0 and ends with
    // no components. A ratio of 0 with more communities gives infinity, and then all axes are
    // kept.
    if (!(limit >= use)) use = limit > 0 ? static_cast<int>(limit) : 0;
    // Scores are stored by axis, whereas the regression wants communities in rows, so the retained
    // axes are transposed.
    double** S = w.predictors.zeroed(n, use > 0 ? use : 1);
    for (int i = 0; i < n; i++)
        for (int a = 0; a < use; a++) S[i][a] = scores[a][i];
    Regression_ResidualsSelect(n, p, use, Y, S, Res, nullptr);
}

// Joins the selected columns of all covariates into one table, takes the residuals of X1 and X2 on
// its components and compares them: Procrustes for method 2, RV for method 3, and 0 for other
// values.
double PartialOver(ProcrustesWork& work, int n, int p1, int p2, double** X1, double** X2,
                   int method, double ratio, const MatrixCovariate* covariates, int count)
{
    // This first pass only counts columns so that C can be sized. A null selection means all
    // columns: 3 selected traits out of 5 plus the single column of R give q = 4.
    int q = 0;
    for (int c = 0; c < count; c++)
        for (int k = 0; k < covariates[c].nCols; k++)
            if (!covariates[c].select || covariates[c].select[k] == 1) q++;
    double** C = work.covariates.zeroed(n, q > 0 ? q : 1);
    int at = 0;
    for (int c = 0; c < count; c++) {
        const MatrixCovariate& cov = covariates[c];
        for (int k = 0; k < cov.nCols; k++) {
            // Must skip exactly the columns the counting pass skipped; otherwise the write
            // position would run past the q columns of C.
            if (cov.select && cov.select[k] != 1) continue;
            for (int i = 0; i < n; i++) C[i][at] = cov.M[i][k];
            at++;
        }
    }
    double** R1 = work.residuals1.zeroed(n, p1 > 0 ? p1 : 1);
    double** R2 = work.residuals2.zeroed(n, p2 > 0 ? p2 : 1);
    if (count > 0) {
        // Both calls use the same scratch matrices in work, so the two residual tables have
        // storage of their own and the first survives the second call.
        ResidualsOnComponents(work, n, p1, X1, q, C, R1, ratio);
        ResidualsOnComponents(work, n, p2, X2, q, C, R2, ratio);
    }
    if (method == 2) return ProcrustesCoeff(n, p1, p2, R1, R2);
    if (method == 3) return RVcoeff(n, p1, p2, R1, R2);
    return 0;
}

}  // namespace

// Uses the caller's storage, which spares allocations across repeated calls. Since each call
// overwrites that storage, one ProcrustesWork must not serve two calls running at the same time.
double PartialMatrixCorrelation(ProcrustesWork& work, int n, int p1, int p2, double** X1,
                                double** X2, int method, double ratio,
                                std::initializer_list<MatrixCovariate> covariates)
{
    return PartialOver(work, n, p1, p2, X1, X2, method, ratio, covariates.begin(),
                       int(covariates.size()));
}

double PartialMatrixCorrelation(int n, int p1, int p2, double** X1, double** X2, int method,
                                double ratio, std::initializer_list<MatrixCovariate> covariates)
{
    ProcrustesWork work;
    return PartialMatrixCorrelation(work, n, p1, p2, X1, X2, method, ratio, covariates);
}

// Reads count triples of int, int* and double** after the fixed arguments. The compiler does not
// check or convert them, so order and types must match exactly; a bare 0 for the selection would
// be passed as an int, not as a pointer.
double PartialMatrixCorrelation(int n, int p1, int p2, double** X1, double** X2, int method,
                                double ratio, int count, ...)
{
    std::vector<MatrixCovariate> covariates;
    va_list args;
    va_start(args, count);
    for (int k = 0; k < count; k++) {
        const int nCols = va_arg(args, int);
        const int* select = va_arg(args, int*);
        double** M = va_arg(args, double**);
        covariates.push_back({nCols, select, M});
    }
    va_end(args);
    ProcrustesWork work;
    return PartialOver(work, n, p1, p2, X1, X2, method, ratio, covariates.data(), count);
}
