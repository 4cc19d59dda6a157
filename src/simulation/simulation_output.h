// The data files of a simulation experiment in the current folder: the heading and
// settings of "FinalSimulatedData.txt", the simulated matrices of each data set appended
// to "B_Simulated.txt", "W_Simulated.txt", "W_Age-weighted_Simulated.txt" and
// "E_Simulated.txt", and the companion files "TraitTypes_Simulated.txt" and
// "OTUs_Simulated.txt" that let the simulated data be imported as a session. Every file
// is opened and closed within one call; one that cannot be opened ends the run with code 4.
#pragma once

#include "simulation/simulation_settings.h"

#include <cstdio>

// Opens a result file of the experiment; code 4 (after the can't-open message) when it fails.
FILE* OpenSimulationFile(const char* name, const char* mode);

// Empties the matrix files and "Summary.txt", and creates "FinalSimulatedData.txt" with
// the heading and the experiment's settings.
void CreateSimulationResultFiles(const SimulationSettings& settings);

// The heading of the final results of a power experiment: the rule and titles, the trait
// correlations, the linear-model parameters, the sizes, permutations, alpha, elapsed
// wall-clock seconds and processors (with the data sets not analysed, when any).
void WriteFinalResultsHeading(FILE* f, const SimulationSettings& settings, int notAnalysed, int permutations,
                              double elapsed);

// The analysed data of one data set, as the matrix files receive them.
struct SimulatedMatrices {
    int dataSet;
    int lastStep;          // the model's nSteps - 1
    int nCommunities;      // analysed (non-empty) communities
    int nOTUs;             // analysed OTUs (after trimming)
    int nTraits, nFactors;
    const double* const* traits;       // [nOTUs][nTraits]
    const double* const* abundances;   // [nCommunities][nOTUs]
    const double* const* ageWeighted;  // [nCommunities][nOTUs] relative composition, or null
    const double* const* environment;  // [nCommunities][>= nFactors], by community
};

// Appends the data set's matrices to the matrix files and rewrites the trait-type and OTU files.
void AppendSimulatedMatrices(const SimulatedMatrices& m);
