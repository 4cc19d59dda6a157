// The individual-based model of community assembly: seeds arrive at the sites (everywhere,
// or by a logistic dispersal kernel over the site distances), establish with a probability
// set by how far their traits are from the community-weighted means that the site's
// environment predicts, and die with a probability that combines density dependence, age
// and the same filtering; the realised community-weighted means may feed back on the
// environment, damped by each site's inertia.
//
// Every array of the record belongs to the caller, who allocates it once per experiment
// with the extents given beside it (N sites, O OTUs, t traits, F factors, P predictors) and
// refills the inputs for every data set. The model keeps no state between runs.
#pragma once

#include <cstdio>

struct MetacommunitySimulation_Input {
    int nDataSets = 0;            // simulated data sets of the experiment
    int currentDataSet = 0;       // data set being simulated, from 1
    int nSteps = 0;               // out: the last step run plus one
    int* siteAbundance = nullptr; // out [N]: individuals per site
    int totalAbundance = 0;       // out: individuals in the metacommunity
    int nSites = 0;               // N
    int nTraits = 0;              // t
    int nOTUs = 0;                // O
    int nEnvFactors = 0;          // F
    int nPredictors = 0;          // P: F, plus one row per pair of factors with interactions
    int capacity = 0;             // N x the maximum average number of individuals per site
    int nIterations = 0;          // steps allowed
    int nIterationsPerYear = 0;   // steps per year
    bool dispersalOpt = false;    // dispersal limitation
    bool priorityOpt = false;     // seed numbers weighted by abundance
    int* lifespan = nullptr;      // [O] maximum lifespan in years
    double threshold = 0;         // proportion of capacity or of nIterations after which
                                  // richness, colonizations and extinctions are recorded
    double** responsePara = nullptr;  // [t][P] response of each trait's expected CWM
    double** effectPara = nullptr;    // [F][t] effect of each trait's CWM change on each factor
    double** coordinates = nullptr;   // [N][2] X and Y of each site
    double** relComposition = nullptr; // out [N][O]: rows sum to 1 (age-weighted when asked)
    double** abundance = nullptr;     // out [N+1][O]: individuals; row N the OTU totals
    double** meanAge = nullptr;       // out [N+1][O+1]: mean age in years per cell, per site
                                      // (column O) and per OTU (row N)
    double** envData = nullptr;       // in/out [P][N]: standardized environment, rows F..P-1
                                      // the interaction rows; changed by feedback
    double** traitData = nullptr;     // [O][t] traits as z-scores
    double** cwmExpected = nullptr;   // out [t][N]: responsePara x envData
    double** cwmActual = nullptr;     // out [t][N]: relative composition x traits
    double* traitMin = nullptr;       // [t] smallest standardized value of each trait
    double* traitMax = nullptr;       // [t] largest standardized value of each trait
    double*** survivalPara = nullptr; // [t][O][2] centre and slope of the survival logistic
    double** dispersalPara = nullptr; // [O][2] centre and slope of the dispersal kernel
    double** densityPara = nullptr;   // [O][2] centre and slope of density dependence
    double** agePara = nullptr;       // [O][2] centre and slope of age survivorship
    double** inertiaPara = nullptr;   // [N][2] centre and slope of each site's inertia
    int* factorHasEffect = nullptr;   // [F] 1 when the factor has a non-zero effect parameter
    bool feedbackOpt = false;         // some effect parameter is non-zero
    int thresholdStep = 0;            // out: step at which the threshold was reached (0: never)
    int* richnessThreshold = nullptr; // out [N]: OTU richness when the threshold was reached
    int* richnessFinal = nullptr;     // [N] zeroed by the model; the caller counts into it
    int* extinctions = nullptr;       // out [N]: local extinctions after the threshold
    int* colonizations = nullptr;     // out [N]: local colonizations after the threshold
    bool saveSteps = false;           // append to the step files
    bool interactionsOpt = false;     // interaction rows in envData
    bool squaredInteractionsOpt = false;
    bool ageWeightingOpt = false;     // relative composition weighted by mean age
    int precision = 0;                // significant digits of the printed step matrices
    FILE* stepFile = nullptr;         // the step file being written (the model's own)
};

// Runs one simulation of a data set; always returns true. Zeroes the outputs before the
// first step; a step file that does not open throws 4, a logistic value that is not a
// number ends the process with status 1.
bool MetacommunitySimulation(MetacommunitySimulation_Input* input);

// Fills the interaction rows F .. F + F(F-1)/2 - 1 of env [P][N]: pair k of factors a < b,
// taken in the order (1,2), (1,3), ..., (F-1,F), gets (x_a - min_a) x_b over the sites,
// squared when asked; min_a is factor a's smallest value over the sites.
void FormInteractionRows(int nFactors, int nSites, double** env, bool squared);
