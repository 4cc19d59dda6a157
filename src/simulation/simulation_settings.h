// The settings of one metacommunity simulation experiment: the answers of its dialogue,
// the names of the input files and the data read from them (with what is derived from
// those data once per experiment), and the choices of the analyses of the simulated data.
//
// Extents: N sites, O OTUs, t traits (p of them products of two base traits), F factors,
// P predictors (F, or F + F(F-1)/2 with interactions). Arrays are zero-filled from the
// numeric allocators; an array whose source was not a file stays null.
#pragma once

#include "numeric/checked_input.h"

// Size of a file-name buffer of the dialogue (ReadDataFileName keeps 150 characters).
constexpr int simFileNameSize = 151;

// One pair of bounds typed in the dialogue (for centres, slopes, fecundities).
struct SimRange {
    double min = 0;
    double max = 0;
};

struct SimulationSettings {
    // ---- Sizes ----
    int nSites = 0;           // N (g x g on a grid)
    int nOTUs = 0;            // O
    int nTraits = 0;          // t
    // ---- Traits ----
    char traitSource = 0;     // 't' file of trait values, 'c' correlations (traits generated)
    int nProductTraits = 0;   // p; the base traits are the first t - p
    int traitDistribution = 0; // 1 uniform, 2 normal (generated traits)
    // ---- Dispersal ----
    bool dispersalOpt = false;
    char dispersalSource = 0; // 'd' file, 'r' random, 't' centre from a trait
    SimRange dispersalCentre, dispersalSlope;
    int dispersalTrait = 0;   // 1-based trait giving the centres (source 't')
    bool priorityOpt = false;
    // ---- Sites ----
    char siteSource = 0;      // 'c' file, 'r' random, 'g' grid
    int gridSide = 0;         // g; 0 when the sites are not a grid
    // ---- Environment ----
    int nFactors = 0;         // F
    char envSource = 0;       // 'e' file, 'c' generated from factor correlations
    char spatialMode = 0;     // 0 none, 'p' grain per factor, 'i' block size per factor
    double* grain = nullptr;  // [F] with 'p'
    int* blockSize = nullptr; // [F] with 'i', from 1 to g
    int envDistribution = 0;  // 1 uniform, 2 normal (generated environment)
    int* zeroedFactors = nullptr; // [F] 1 = all initial values 0 (generated environment)
    bool interactionsOpt = false;
    bool squaredInteractionsOpt = false;
    int nPredictors = 0;      // P
    // ---- Logistic parameters and life history ----
    char inertiaSource = 0;   // 'd' file, 'r' random
    SimRange inertiaCentre, inertiaSlope;
    bool ageWeightingOpt = false;
    char survivalSource = 0;  // 'd' file, 'r' random
    SimRange survivalCentre, survivalSlope;
    char densitySource = 0;   // 'd' file, 'r' random
    SimRange densityCentre, densitySlope;
    char fecunditySource = 0; // 'f' file, 'r' random (reported only; no effect on the model)
    SimRange fecundityRange;
    char lifespanSource = 0;  // 'd' file, 'r' random
    int lifespanMin = 0, lifespanMax = 0; // years
    char ageSource = 0;       // 'd' file, 'r' random
    SimRange ageCentre, ageSlope;
    // ---- Duration and recording ----
    int maxAverage = 0;       // maximum average individuals per community
    int capacity = 0;         // N x maxAverage
    int years = 0;
    int iterationsPerYear = 0; // after the saturation adjustment
    int nIterations = 0;      // years x iterationsPerYear
    double threshold = 0;     // recording threshold, 0 to 1
    // ---- Experiment ----
    bool powerMode = false;   // evaluate type I error or power
    int nDataSets = 1;
    double alpha = 0;         // 0 outside power mode
    bool saveAnswer = false;
    bool saveSteps = false;       // save answer and not power mode
    bool printPerDataSet = false; // save answer or not power mode
    // ---- Sampling of each simulated data set ----
    char samplingMode = 0;    // 'f' full, 's' random sample, 'p' pooled grid blocks
    int sampleSize = 0;       // n with 's'
    int pooledRows = 0;       // k with 'p'
    int blocksPerSide = 0;    // b with 'p'; the analysed communities are b x b
    char trimAnswer = 0;      // 'y' or 'n'
    char bealsAnswer = 0;     // 'b' Beals-smoothed Y, 'w' composition
    // ---- Input file names (as typed) ----
    char traitFile[simFileNameSize] = {};       // trait data or trait correlations
    char dispersalFile[simFileNameSize] = {};
    char coordinatesFile[simFileNameSize] = {};
    char envFile[simFileNameSize] = {};         // initial environment or factor correlations
    char responseFile[simFileNameSize] = {};
    char effectFile[simFileNameSize] = {};
    char inertiaFile[simFileNameSize] = {};
    char survivalFile[simFileNameSize] = {};
    char densityFile[simFileNameSize] = {};
    char fecundityFile[simFileNameSize] = {};
    char lifespanFile[simFileNameSize] = {};
    char ageFile[simFileNameSize] = {};
    // ---- Data read from the files, and what is derived from them ----
    double** traitRaw = nullptr;    // [O][t] trait file as read
    double** traitData = nullptr;   // [O][t] z-scores of the trait file (generated: per data set)
    double* traitMean = nullptr;    // [t] of the raw trait file values (MeanStDev)
    double* traitSD = nullptr;      // [t]
    double* traitMin = nullptr;     // [t] of the standardized traits
    double* traitMax = nullptr;     // [t]
    double** traitCorrelation = nullptr; // [t-p][t-p] base-trait correlations
    int** productPairs = nullptr;   // [p][2] 0-based base traits of each product trait
    double** dispersalPara = nullptr;   // [O][2] centre, slope (file)
    double** coordinates = nullptr;     // [N][2] X, Y of each site (file)
    double** envRead = nullptr;         // [F][N] initial environment as read (file)
    double** initialEnv = nullptr;      // [P][N] standardized initial environment (file)
    double** factorCorrelation = nullptr; // [F][F] (generated environment)
    double** responsePara = nullptr;    // [t][P]
    double** effectPara = nullptr;      // [F][t]
    double** inertiaPara = nullptr;     // [N][2] (file)
    double*** survivalPara = nullptr;   // [t][O][2] (file)
    double** densityPara = nullptr;     // [O][2] (file)
    double* fecundity = nullptr;        // [O] (file)
    int* lifespan = nullptr;            // [O] whole years (file)
    double** agePara = nullptr;         // [O][2] (file)
    int* respondingTraits = nullptr;    // [t] 1 when some response parameter is non-zero
    int* factorHasEffect = nullptr;     // [F] 1 when some effect parameter is non-zero
    bool feedbackOpt = false;           // some effect parameter is non-zero
};

// The analysis settings asked before the first analysis and after each repeat.
struct SimulationAnalysisChoice {
    bool combinationMode = false;   // sweep of trait and predictor subsets
    int maxTraits = 0;              // largest trait subset (combination mode)
    int maxPredictors = 0;          // largest predictor subset (combination mode)
    int traitSubsetRows = 0;        // rows of traitSubsets: subsets of 1..maxTraits of t
    int predictorSubsetRows = 0;    // rows of predictorSubsets
    int** traitSubsets = nullptr;   // [traitSubsetRows][t] 0/1 (combination mode)
    int** predictorSubsets = nullptr; // [predictorSubsetRows][P] 0/1 (combination mode)
    int* traitSelection = nullptr;  // [t] traits of the analysis (from `weight`)
    int* predictorSelection = nullptr; // [P] predictors outside the combination mode
    int nSelectedPredictors = 0;

    SimulationAnalysisChoice() = default;
    // Releases what is still held, also when a thrown code ends the experiment.
    ~SimulationAnalysisChoice();
    SimulationAnalysisChoice(const SimulationAnalysisChoice&) = delete;
    SimulationAnalysisChoice& operator=(const SimulationAnalysisChoice&) = delete;
};

// Releases every array of the settings and leaves them null.
void ReleaseSimulationSettings(SimulationSettings* settings);
// Releases the subset lists and selections of the analysis choice and leaves them null.
void ReleaseSimulationAnalysisChoice(SimulationAnalysisChoice* choice);

// Everything the experiment does after its dialogue, the seed and the input files
// (defined with the data-set loop): the result files and their heading, the session
// state (SetSimulationSessionState), the simulated data sets with their analyses and the
// final report. The caller releases the settings and the session state afterwards.
void RunSimulationExperiment(SimulationSettings* settings);
