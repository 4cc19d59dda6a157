// The global session state: the loaded data set (counts, matrices, labels, types, maps),
// the selections and partitions of the analyses, the analysis options, the preferences,
// the session's file names and the program's constant texts. Only the main thread
// touches it. The console streams `in` and `out` live in numeric/console.h and the
// printers' wrap width `maxColsPrint` in numeric/printers.h.
//
// Conventions: a matrix is an array of row pointers from dim2D; a label is a char array
// of 71 (at most 70 characters); a flag holds 0 or 1; -999 marks a missing value.
#pragma once

#include <cstdio>
#include <ctime>

// Size of a label buffer: at most 70 characters and the terminating zero.
constexpr int labelSize = 71;
// Largest number of community partitions and of OTU partitions kept.
constexpr int maxPartitions = 10;
// Size of a group-label buffer (at most 4 characters) and of a partition label (20).
constexpr int groupLabelSize = 5;
constexpr int partLabelSize = 21;
// Capacity of the file-name buffers (whichTrack, whichFormda, ...).
constexpr int fileNameSize = 160;
// Characters of a typed session name that are kept.
constexpr int sessionNameKept = 90;

// ---- Dimensions of the loaded data set ----
extern int tcst;    // OTUs (rows of B and W)
extern int ncsm;    // communities (columns of W, rows of E)
extern int nch;     // traits (columns of B)
extern int nenv;    // environmental variables (columns of E); 0 = no matrix E
extern int nSpp;    // species named for the OTUs; 0 = no species data
extern int nClados; // phylogenetic variables (phylogeny of form 2)

// ---- Data matrices and phylogeny ----
extern double** csm_Float;       // B [tcst][nch]
extern double** cadat;           // W [tcst][ncsm], OTU by OTU
extern double** env;             // E [ncsm][nenv], only when nenv > 0
extern bool hasPhylogeny;
extern int phylogenyMatrixType;  // 1 similarity matrix, 2 phylogenetic variables, 3 distance matrix
extern double** phylogenyRese;   // F [tcst][tcst] (forms 1 and 3)
extern double** phylogenyData;   // [tcst][nClados] (form 2)
extern int* phylogenyVarType;    // [nClados], type code 1-4

// ---- Descriptions of traits, communities, variables and species ----
extern char** chLabel;      // [nch] labels
extern int* chtype;         // [nch] 1 binary, 2 nominal, 3 interval or ratio, 4 ordinal
extern double* chrange;     // [nch] range of each quantitative trait, 0 for other types
extern int* onsta;          // [nch] number of distinct states
extern int hasTraitGroups;
extern int* traitGroups;    // [nch] group number of each trait
extern char** reLabel;      // [ncsm] community labels
extern int* ncst;           // [ncsm] OTUs present in each community
extern int emptyReleves;    // communities without any OTU
extern char** envLabel;     // [nenv] labels
extern int* envVarType;     // [nenv] 1 binary, 2 nominal, 3 quantitative, 4 ordinal
// Kind of E: 1 quantitative same units, 2 quantitative different units, 3 qualitative,
// 4 binary, 5 several types.
extern int optEnvVarType;
extern int temEnvBin, temEnvQual, temEnvQuant; // E holds variables of type 1, 2, 3
extern char envName[332];   // file matrix E came from
extern char** spp;          // [nSpp] species names (blanks allowed)
extern char** cstSppMap;    // [tcst][nSpp] '1' when the OTU belongs to the species, else '0'
extern char** sppRelMap;    // [nSpp][ncsm] '1' when the species occurs in the community
extern char whichSpp[160];  // file the species names came from
extern char dataName[320];  // title of the data set
extern int SMWSize;         // half-size of a split moving window; 1 otherwise
extern double ca_code[7];   // translating values of the cover-abundance codes

// ---- Selections and per-trait vectors ----
extern double* weight;         // [nch] trait weights (0 = trait not used)
extern int* weight_OTUs;       // [tcst] OTU selection 0/1
extern int* relSelect;         // [ncsm] community selection 0/1
extern int* eVarSelect;        // [max(ncsm, nenv)] variable selection 0/1
extern int* partition_OTUs;    // [tcst] OTU type of each OTU
extern int* nGrPoly;           // [nch] entry 0: number of OTU types
extern int* rcst;              // [nch] OTU groups per level
extern int* nchor;             // [nch] trait order 1..nch
extern int** cstTrack;         // [nch][tcst] work matrix

// ---- Partitions (community and OTU) ----
extern int nPart;              // community partitions
extern char** partLabel;       // [10][21]
extern int* nGroupsP;          // [10]
extern int** groupRelP;        // [10][ncsm] 1-based group of each community
extern char*** grLabelP;       // [10][ncsm][5]
extern int whichPart;          // current community partition, from 0
extern int nGroups;            // groups of the current community partition
extern int* groupRel;          // row of groupRelP in use
extern char** grLabel;         // row of grLabelP in use
extern int nPartCst;           // OTU partitions
extern char** partCstLabel;    // [10][21]
extern int* nGroupsCstP;       // [10]
extern int** groupCstP;        // [10][tcst]
extern char*** grCstLabelP;    // [10][tcst][5]
extern int* whichLevelGrCstP;  // [10] hierarchical level of each OTU partition
extern int whichCstPart;       // current OTU partition, from 0
extern int nCstGroups;
extern int* groupCst;          // row of groupCstP in use
extern char** grCstLabel;      // row of grCstLabelP in use
extern int whichLevelGrCST;    // level of the current OTU partition

// ---- Analysis options (written by the settings dialogues, read by the analyses) ----
extern int optmain;            // analysis under way: 'H', 'K', 'A' ('C' when left)
extern int optmain1;           // last session-menu choice 'V', 'S' or 'C'
extern int partOpt;            // 0 mixed, 1 quantitative component, 2 qualitative component
extern int fuzzy;              // 0 crisp, 3 fuzzy belonging of OTUs to types
extern double fuzziness;
extern int rese_opt, reseCstOpt; // resemblance option 1-10 between communities, between OTUs
extern int poolCSTopt, clusMethPoolCSTs, traitBasedOpt, isHierarchical, whichLevelCst;
extern int opt_ro;             // congruence measure (texts in opt_roInfo)
extern char opt_MatrixCorr;    // 'm' Mantel, 'r' Rd
extern int squareDistMatrixOpt;
extern int niter;
extern unsigned int rseed;
extern int seedOpt;
extern int doBootstrapOpt;
extern int optTaxaSiteShuffle; // 't' or 's'
extern int optRestrictPermutNullModel;
extern int* nestingMembershipOTUs; // [tcst]
extern int optWeightedNullModel;
extern int printDetail;
extern int printIntermPermResults;
extern char zarazeMode[2];     // open mode "w" or "a" of the print file
extern int restrictRaoWithinOpt;
extern int nPCOA_Y_for_Z;
extern int nTaxa;
extern int includePhylogeny;
extern int fuzzyPhyl;
extern int* partition_OTUs_Phyl;
extern int opt_struct, rankingAlgorithm, nMinTraitsChRank, nMaxTraitsChRank;
extern int nMinCSTGroupsChRank, nMaxCSTGroupsChRank, nCSTGroupsChRankRedundancy;
extern int printRankIntermedResults, reseCSTopt, nKeepTrack;
extern int OTUsTypesAreSpecies, logTraitOpt, doTraitCombOpt, keepAdditivity;
extern int optCoVariable, optRndTests, optUnitTotalAdjust1, optUnitTotalAdjust2;
extern int whichObj;           // 'r' communities, 'c' OTUs
extern int printReseFree, printPRese, printNRese;
extern time_t time0;           // start time kept by the trait ranking

// ---- Track record (read and written with the track file) ----
extern char whichEnvRese[160], whichEnvScores[160], whichEnvRank[160], whichHier[160],
    whichCstRese[160], whichNRese[160], whichPRese[160], whichRo[160], whichProbRo[160],
    whichScores[160], whichProbN[160], whichReClus[160], whichCstClus[160],
    whichAOCScor[160], whichComplexity[160], whichVelocity[160], whichRoVelComplex[160];
extern int hasEnvRese, hasEnvScores, hasEnvRank, hasHier, hasCstRese, hasNRese, hasPRese,
    hasRo, hasProbRo, hasScores, hasProbN, hasReClus, hasCstClus, hasAOCScor,
    hasVegOrdiCorrel, hasEnvOrdiCorrel, hasComplexity, hasVelocity, hasRoVelComplex,
    hasRoVelComplexPROB;
extern int optEnvStruct, cohe, groupDissMeth, empir_opt, keepRichness, whichPartAOC,
    whichPartCstAOC, doDistrib, adjacentRelOpt, reseTypeOrd, reseTypeClus, reseTypeEv,
    reseTypeRnd, reseTypeERank, envVecTrOpt;

// ---- Preferences (the preferences file) ----
extern int isHierarchicalPref;
extern int sDigits;                    // significant digits of printouts
extern int maxComponents;              // ordination components printed
extern int saveStruct, saveRndData, showMemory; // 'y' or 'n'
extern int countDoubleAbsence;         // Gower: count matching absences of binary traits
extern bool withinPlotPermDiversityOpt;
extern bool useFDFuzzyWeightedOpt;
extern bool functionalDiversityRaoOpt;
extern bool sqrtDissimOpt_RaoTraits;
extern bool sqrtDissimOpt_RaoPhyl;
extern bool BealsIncludeOpt;
extern bool twoTailedTest;
extern bool oneMatrixPermPartialCorr;
extern bool nonParametricSES_opt;
extern double overfitFactorPCARegr;
extern int nProcessors;                // 0 = all processors

// ---- Session files and constant texts ----
extern const char version[71];  // the banner line, 70 characters
extern const char lineL[71];    // the rule, 70 dashes
extern char sessionName[160];   // prefix of every session file name
extern char sessionShortName[sessionNameKept + 1]; // shown in menu heads
extern char volumeName[96];     // folder prefix of session files: always empty
extern char tempName[15000];    // shared token buffer of the console dialogues
extern FILE* trackFp;           // the track file while it is open
extern char whichTrack[160], whichFormda[160], whichZaraze[160], whichChorder[160];
extern char whichStructures[160], whichRndData[160];
extern const char trackExt[], formdaExt[], zarazeExt[], hierExt[], structExt[], rndDataExt[];
extern const char KELBORPrefsName[];
extern const char versionPref[], versionTrack[], versionFormda[];
extern int dirtyOrig;           // 1 after an analysis ran: reload before the next one

// ---- Option texts for reports ----
// Indexed by the code itself:
extern const char* const fuzzyInfo[4];
extern const char* const clusMethInfo[6];
extern const char* const YesNotInfo[2];
// Indexed by code - 1:
extern const char* const rese_optInfo[12];
extern const char* const reseCSToptInfo[2];
extern const char* const poolCSToptInfo[2];
extern const char* const rankingAlgorithmInfo[2];
extern const char* const opt_structInfo[24];
// Texts of the congruence measures:
extern const char* const opt_roInfo[6];

// Binds the console streams to standard input and output and sets the start values.
void InitGlobals();
// Sets the folder prefix of session files: always the empty string (the current folder).
void GetVolumeNameIn(char* folder);
// Records the current counts as the extents the session arrays were allocated with.
// Loaders call it once the arrays are in place (and again after replacing them with
// arrays of other sizes), so that FreeGlobals2 releases each array as it was allocated
// even after a data check lowers tcst or nSpp.
void NoteSessionExtents();
// Records the current nch as the extent of the per-trait arrays after they grew by a trait;
// the other extents stay as noted (the species arrays keep the rows a species check left
// behind the used ones).
void NoteTraitExtent();
// Resets the analysis record of a session that is left.
void FreeGlobals1();
// Releases every array of the loaded data set (null pointers are skipped, released
// pointers become null); the counts keep their values.
void FreeGlobals2();
