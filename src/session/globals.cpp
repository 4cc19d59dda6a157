/*
 * Holds the one process-wide copy of a session's state: counts, data arrays, selections,
 * partitions, options, result flags and file names, all as plain globals. OpenFormda sets the
 * counts, points the globals at newly allocated arrays and then calls NoteSessionExtents, which
 * records the counts those arrays were made with. FreeGlobals2 releases by that record, so the
 * live counts may change in between. OpenFormda overwrites the pointers without releasing what
 * they held, so FreeGlobals2 has to run before another data set is loaded. FreeGlobals1 only
 * clears results and partition counts, and InitGlobals sets the starting preferences.
 */
#include "session/globals.h"

#include <climits>
#include <cstring>

#include "numeric/arrays.h"
#include "numeric/console.h"
#include "numeric/printers.h"

// ---- Dimensions ----
int tcst = 0;
// Communities are the columns of cadat but the rows of env, so this count bounds a different index
// in each.
int ncsm = 0;
int nch = 0;
int nenv = 0;
int nSpp = 0;
// Columns of phylogenyData, read only for phylogeny form 2. Extents leaves it out because
// releasing that matrix takes its row count, tcst.
int nClados = 0;

// ---- Data matrices and phylogeny ----
double** csm_Float = nullptr;
double** cadat = nullptr;
double** env = nullptr;
bool hasPhylogeny = false;
// Forms 1 and 3 are read as a square OTU-by-OTU matrix into phylogenyRese. Form 2 is read as
// variables per OTU into phylogenyData, and the reader then allocates phylogenyRese without
// filling it.
int phylogenyMatrixType = 0;
double** phylogenyRese = nullptr;
double** phylogenyData = nullptr;
int* phylogenyVarType = nullptr;

// ---- Descriptions ----
char** chLabel = nullptr;
int* chtype = nullptr;
double* chrange = nullptr;
int* onsta = nullptr;
int hasTraitGroups = 0;
// Allocated on loading even when hasTraitGroups is 0, so test the flag and not the pointer.
int* traitGroups = nullptr;
char** reLabel = nullptr;
int* ncst = nullptr;
int emptyReleves = 0;
char** envLabel = nullptr;
int* envVarType = nullptr;
int optEnvVarType = 0;
// Derived from envVarType by SetEnvironmentFlags (types 1, 2 and 3 in this order); they go stale
// if the types change without another call.
int temEnvBin = 0, temEnvQual = 0, temEnvQuant = 0;
char envName[332] = "";
char** spp = nullptr;
// Indexed [OTU][species], while sppRelMap is [species][community]. Rows are allocated exactly as
// wide as the map, with no place for a terminator, so they must not be handled as C strings.
char** cstSppMap = nullptr;
char** sppRelMap = nullptr;
// ReadSpecies passes the literal limit 150 for this buffer, not its sizeof, so shrinking the array
// means changing that call too.
char whichSpp[160] = "";
char dataName[320] = "";
int SMWSize = 1;
// The length 7 is repeated as a literal where the formatted file is written and where its
// remaining size is checked; all must change together.
double ca_code[7] = {0, 0, 0, 0, 0, 0, 0};

// ---- Selections ----
double* weight = nullptr;
int* weight_OTUs = nullptr;
int* relSelect = nullptr;
// Holds max(ncsm, nenv) entries: with 12 communities and 5 variables it has 12. It therefore
// exists even when there are no environmental variables.
int* eVarSelect = nullptr;
int* partition_OTUs = nullptr;
int* nGrPoly = nullptr;
int* rcst = nullptr;
int* nchor = nullptr;
// Indexed [trait][OTU], the reverse of csm_Float, which is why it is released with the trait
// count.
int** cstTrack = nullptr;

// ---- Partitions ----
int nPart = 0;
char** partLabel = nullptr;
int* nGroupsP = nullptr;
int** groupRelP = nullptr;
char*** grLabelP = nullptr;
int whichPart = 0;
int nGroups = 0;
// Points into a row of groupRelP (row 0 after loading) and owns nothing, so it must never be
// released itself. grLabel, groupCst and grCstLabel work the same way.
int* groupRel = nullptr;
char** grLabel = nullptr;
int nPartCst = 0;
char** partCstLabel = nullptr;
int* nGroupsCstP = nullptr;
int** groupCstP = nullptr;
char*** grCstLabelP = nullptr;
int* whichLevelGrCstP = nullptr;
int whichCstPart = 0;
int nCstGroups = 0;
int* groupCst = nullptr;
char** grCstLabel = nullptr;
int whichLevelGrCST = 1;

// ---- Analysis options ----
int optmain = 0;
int optmain1 = 0;
int partOpt = 0;
int fuzzy = 0;
double fuzziness = 0;
int rese_opt = 0, reseCstOpt = 0;
int poolCSTopt = 0, clusMethPoolCSTs = 0, traitBasedOpt = 0, isHierarchical = 0, whichLevelCst = 0;
int opt_ro = 0;
char opt_MatrixCorr = 0;
int squareDistMatrixOpt = 0;
int niter = 0;
unsigned int rseed = 0;
int seedOpt = 0;
int doBootstrapOpt = 0;
int optTaxaSiteShuffle = 0;
int optRestrictPermutNullModel = 0;
int* nestingMembershipOTUs = nullptr;
int optWeightedNullModel = 0;
int printDetail = 0;
int printIntermPermResults = 0;
char zarazeMode[2] = "";
int restrictRaoWithinOpt = 0;
int nPCOA_Y_for_Z = 1;
int nTaxa = 0;
int includePhylogeny = 0;
int fuzzyPhyl = 0;
int* partition_OTUs_Phyl = nullptr;
int opt_struct = 0, rankingAlgorithm = 0, nMinTraitsChRank = 0, nMaxTraitsChRank = 0;
int nMinCSTGroupsChRank = 0, nMaxCSTGroupsChRank = 0, nCSTGroupsChRankRedundancy = 0;
int printRankIntermedResults = 0, reseCSTopt = 0, nKeepTrack = 0;
int OTUsTypesAreSpecies = 0, logTraitOpt = 0, doTraitCombOpt = 0, keepAdditivity = 0;
int optCoVariable = 0, optRndTests = 0, optUnitTotalAdjust1 = 0, optUnitTotalAdjust2 = 0;
int whichObj = 0;
int printReseFree = 0, printPRese = 0, printNRese = 0;
time_t time0 = 0;

// ---- Track record ----
char whichEnvRese[160] = "NULL", whichEnvScores[160] = "NULL", whichEnvRank[160] = "NULL",
     whichHier[160] = "NULL", whichCstRese[160] = "NULL", whichNRese[160] = "NULL",
     whichPRese[160] = "NULL", whichRo[160] = "NULL", whichProbRo[160] = "NULL",
     whichScores[160] = "NULL", whichProbN[160] = "NULL", whichReClus[160] = "NULL",
     whichCstClus[160] = "NULL", whichAOCScor[160] = "NULL", whichComplexity[160] = "NULL",
     whichVelocity[160] = "NULL", whichRoVelComplex[160] = "NULL";
// A name above can outlast its flag: FreeGlobals1 zeroes hasRo, for example, while whichRo keeps
// its text.
int hasEnvRese = 0, hasEnvScores = 0, hasEnvRank = 0, hasHier = 0, hasCstRese = 0,
    hasNRese = 0, hasPRese = 0, hasRo = 0, hasProbRo = 0, hasScores = 0, hasProbN = 0,
    hasReClus = 0, hasCstClus = 0, hasAOCScor = 0, hasVegOrdiCorrel = 0,
    hasEnvOrdiCorrel = 0, hasComplexity = 0, hasVelocity = 0, hasRoVelComplex = 0,
    hasRoVelComplexPROB = 0;
int optEnvStruct = 0, cohe = 0, groupDissMeth = 0, empir_opt = 0, keepRichness = 0,
    whichPartAOC = 0, whichPartCstAOC = 0, doDistrib = 0, adjacentRelOpt = 0,
    reseTypeOrd = 0, reseTypeClus = 0, reseTypeEv = 0, reseTypeRnd = 0, reseTypeERank = 0,
    envVecTrOpt = 0;

// ---- Preferences ----
int isHierarchicalPref = 0;
// Used for B and W in the sectioned layout only; the other layout writes them with a fixed 6
// digits. InitGlobals repeats this default and those of many preferences below, so a new default
// has to be set in both places.
int sDigits = 6;
int maxComponents = 6;
int saveStruct = 'n', saveRndData = 'n', showMemory = 'n';
int countDoubleAbsence = 1;
bool withinPlotPermDiversityOpt = false;
bool useFDFuzzyWeightedOpt = false;
bool functionalDiversityRaoOpt = true;
bool sqrtDissimOpt_RaoTraits = true;
bool sqrtDissimOpt_RaoPhyl = false;
bool BealsIncludeOpt = true;
bool twoTailedTest = true;
bool oneMatrixPermPartialCorr = false;
bool nonParametricSES_opt = true;
double overfitFactorPCARegr = 2.0;
int nProcessors = 0;

// ---- Session files and constant texts ----
const char version[71] = "CHARACTER-BASED COMMUNITY ANALYSIS                    KELBOR v.2.12.32";
// Room for 70 characters and the terminator; C++ rejects a longer literal here.
const char lineL[71] = "----------------------------------------------------------------------";
char sessionName[160] = "";
char sessionShortName[sessionNameKept + 1] = "";
char volumeName[96] = "";
char tempName[15000] = "";
FILE* trackFp = nullptr;
char whichTrack[160] = "NULL", whichFormda[160] = "NULL", whichZaraze[160] = "NULL",
     whichChorder[160] = "NULL";
char whichStructures[160] = "", whichRndData[160] = "";
const char trackExt[] = "Trk.txt";
const char formdaExt[] = "Formda.txt";
const char zarazeExt[] = "Zaraze.txt";
const char hierExt[] = "Hie.txt";
const char structExt[] = "Str.txt";
const char rndDataExt[] = "RDa.txt";
const char KELBORPrefsName[] = "KELBOR.prf";
const char versionPref[] = "02Dec2022";
const char versionTrack[] = "07Jul17";
// Marks the environmental section, not the whole file. If this text changed, ReadEnvironment would
// take the tag in existing files for the first variable's label and treat every variable as type
// 3.
const char versionFormda[] = "97Sep08";
int dirtyOrig = 0;

// ---- Option texts ----
const char* const fuzzyInfo[4] = {"none (crisp)", "fuzzy global", "fuzzy pairwise",
                                  "fuzzy (fuzzy belonging of OTUs to types)"};
// Here the index equals the number in the text, since entry 0 is "none".
const char* const clusMethInfo[6] = {"0 (none)",
                                     "1 (single linkage)",
                                     "2 (complete linkage)",
                                     "3 (sum of squares)",
                                     "4 (average linkage UPGMA)",
                                     "5 (average linkage WPGMA)"};
const char* const YesNotInfo[2] = {"not", "yes"};
// The number in the text is the index plus one: rese_optInfo[5] reads "6 (Euclidean distance)".
const char* const rese_optInfo[12] = {"1 (information divergence within rows)",
                                      "2 (information divergence mutual)",
                                      "3 (cross product uncentered data)",
                                      "4 (cross product centered data)",
                                      "5 (correlation coefficient)",
                                      "6 (Euclidean distance)",
                                      "7 (relative Euclidean distance)",
                                      "8 (absolute value function)",
                                      "9 (relative absolute value function)",
                                      "10 (chord distance)",
                                      "",
                                      ""};
const char* const reseCSToptInfo[2] = {"1 (Gower index)", "2 (Euclidean distance)"};
const char* const poolCSToptInfo[2] = {"1 (monothetic)", "2 (polythetic)"};
const char* const rankingAlgorithmInfo[2] = {"1 (stepwise)", "2 (all trait combinations)"};
const char* const opt_roInfo[6] = {"matrix correlation (Mantel or Rd)", "Procrustes (traceW)",
                                   "RV coefficient (Escoufier 1973)", "", "", ""};
// Also numbered from one. Some entries span two adjacent literals that the compiler joins, such as
// number 11 at index 10; a comma between the halves would make two entries and shift those after
// it.
const char* const opt_structInfo[24] = {
    "1 (both trait-divergence and trait-convergence assembly patterns)",
    "2 (convergence community groups)",
    "3 (divergence community groups)",
    "4 (trait redundancy in population data structure)",
    "5 (trait redundancy in community data structure)",
    "6 (criteria 1 and 5 combined)",
    "7 (criteria 2 and 5 combined)",
    "8 (sharpness in information structure)",
    "9 (Trait-divergence assembly patterns, TDAP)",
    "10 (Trait-convergence assembly patterns, TCAP)",
    "11 (correlation of phylogenetically structured assembly patterns, PSAP to both "
    "trait-divergence and trait-convergence assembly patterns, TDAP and TCAP)",
    "12 (correlation of phylogenetically structured assembly patterns, PSAP to "
    "trait-divergence, TDAP)",
    "13 (correlation of phylogenetically structured assembly patterns, PSAP to "
    "trait-convergence assembly patterns, TCAP)",
    "14 (beta niche conservation: ro(PT) * ro(TE))",
    "15 (alpha and beta niche conservation: ro(PX) * ro(XE))",
    "16 (alpha divergence: ro(RE))",
    "17 (beta divergence: ro(XE.TR))",
    "18 (congruence of fuzzy-weighted composition and composition predicted by DeCaceres "
    "(2008) smoothing: r(XZ))",
    "19 (trait convergence: r(TZ))",
    "20 (trait divergence: r(XZ.T))",
    "21 (correlation between 'dark diversity' (for each community, sum of absolute "
    "differences between matrices X and W) and E: r(SE))",
    "",
    "",
    ""};

namespace {

// The counts the session arrays were allocated with (see NoteSessionExtents).
struct Extents {
    bool noted = false;
    // FreeGlobals2 fills this struct by position, so the order of these counts must match its
    // initializer.
    int tcst = 0, ncsm = 0, nch = 0, nenv = 0, nSpp = 0;
};
Extents allocated;

} // namespace

// Sets preferences and partition counts but leaves the data pointers and dimensions alone, so it
// does not replace FreeGlobals2 when a data set is loaded.
void InitGlobals()
{
    in = stdin;
    out = stdout;
    sDigits = 6;
    maxComponents = 6;
    saveStruct = saveRndData = showMemory = 'n';
    countDoubleAbsence = 1;
    sqrtDissimOpt_RaoTraits = true;
    sqrtDissimOpt_RaoPhyl = false;
    BealsIncludeOpt = true;
    nonParametricSES_opt = true;
    oneMatrixPermPartialCorr = false;
    twoTailedTest = true;
    overfitFactorPCARegr = 2.0;
    nProcessors = 0;
    isHierarchicalPref = 0;
    nPCOA_Y_for_Z = 1;
    // Column counts are ints, so this value means no limit on the columns printed.
    maxColsPrint = INT_MAX;
    nGroups = nPart = nCstGroups = nPartCst = 0;
    whichLevelGrCST = 1;
    SMWSize = 1;
}

// Yields an empty folder. SafeOutputFile joins folder and name without adding a separator, so an
// empty folder gives a path relative to the current directory, and any other folder must end in a
// slash.
void GetVolumeNameIn(char* folder)
{
    folder[0] = '\0';
}

// Call it once the arrays match the current counts. If nch is noted as 10 and later lowered to 6,
// FreeGlobals2 still releases all 10 rows of chLabel.
void NoteSessionExtents()
{
    allocated.noted = true;
    allocated.tcst = tcst;
    allocated.ncsm = ncsm;
    allocated.nch = nch;
    allocated.nenv = nenv;
    allocated.nSpp = nSpp;
}

// For when the trait-indexed arrays have been allocated anew with a different nch while the others
// keep their sizes.
void NoteTraitExtent()
{
    // Without an earlier note the other counts are taken as current; setting nch alone would leave
    // noted false and FreeGlobals2 would ignore it.
    if (!allocated.noted) NoteSessionExtents();
    allocated.nch = nch;
}

// Forgets results and partitions but releases no memory: the partition arrays stay allocated and
// merely count as empty.
void FreeGlobals1()
{
    std::strcpy(whichZaraze, "NULL");
    hasHier = hasCstRese = hasCstClus = hasNRese = hasPRese = hasProbN = hasRo = hasProbRo = 0;
    hasEnvRese = hasScores = hasReClus = hasAOCScor = hasEnvScores = hasEnvRank = 0;
    hasRoVelComplexPROB = hasRoVelComplex = hasVelocity = hasComplexity = 0;
    nPart = nGroups = nPartCst = nCstGroups = 0;
    whichPart = whichCstPart = 0;
    whichLevelGrCST = 1;
}

// Matrices are arrays of row pointers, so each release needs the number of rows, not of columns.
// The global counts keep their values afterwards and no longer describe any data.
void FreeGlobals2()
{
    // Without a note the arrays were allocated with the current counts.
    const Extents e = allocated.noted ? allocated : Extents{true, tcst, ncsm, nch, nenv, nSpp};

    ReleaseMatrix(chLabel, e.nch);
    ReleaseMatrix(reLabel, e.ncsm);
    ReleaseArray3D(grLabelP, maxPartitions, e.ncsm);
    ReleaseArray3D(grCstLabelP, maxPartitions, e.tcst);
    ReleaseVector(nchor);
    ReleaseVector(weight);
    ReleaseVector(weight_OTUs);
    ReleaseVector(chtype);
    ReleaseVector(traitGroups);
    ReleaseVector(chrange);
    ReleaseVector(onsta);
    ReleaseVector(ncst);
    ReleaseVector(rcst);
    ReleaseVector(nGrPoly);
    ReleaseMatrix(cadat, e.tcst);
    ReleaseMatrix(csm_Float, e.tcst);
    // The rows of env are communities; nenv, its column count, serves for the labels on the next
    // line.
    ReleaseMatrix(env, e.ncsm);
    ReleaseMatrix(envLabel, e.nenv);
    ReleaseVector(envVarType);
    ReleaseVector(relSelect);
    ReleaseVector(eVarSelect);
    ReleaseVector(nGroupsP);
    ReleaseMatrix(groupRelP, maxPartitions);
    ReleaseMatrix(partLabel, maxPartitions);
    ReleaseVector(nGroupsCstP);
    ReleaseVector(whichLevelGrCstP);
    ReleaseMatrix(groupCstP, maxPartitions);
    ReleaseMatrix(partCstLabel, maxPartitions);
    ReleaseVector(partition_OTUs);
    ReleaseVector(partition_OTUs_Phyl);
    ReleaseVector(nestingMembershipOTUs);
    ReleaseMatrix(spp, e.nSpp);
    ReleaseMatrix(sppRelMap, e.nSpp);
    ReleaseMatrix(cstSppMap, e.tcst);
    // The phylogeny and the work matrix go with the data set they belong to.
    ReleaseMatrix(phylogenyRese, e.tcst);
    ReleaseMatrix(phylogenyData, e.tcst);
    ReleaseVector(phylogenyVarType);
    ReleaseMatrix(cstTrack, e.nch);
    // The flags go with the arrays they describe: nothing may read them after the release.
    hasTraitGroups = 0;
    hasPhylogeny = false;

    // The current partitions pointed into the released rows.
    groupRel = nullptr;
    grLabel = nullptr;
    groupCst = nullptr;
    grCstLabel = nullptr;
    // Drops the note, so that old extents are not applied to arrays allocated later.
    allocated = Extents{};
}
