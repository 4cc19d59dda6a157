// The step-by-step files of a simulation with step files: their creation with their
// headings (the model appends to them), and "TraitData.txt" with the traits as read and
// their z-scores. Files that do not open throw 4.
#pragma once

#include "simulation/simulation_settings.h"

// Creates (empties) the step files in their order, with the headings of those that have one.
void CreateStepFiles(const SimulationSettings& settings);

// Creates "TraitData.txt" with the trait file as read, or the base-trait correlations and
// the product traits.
void WriteTraitDataFile(const SimulationSettings& settings);

// Appends the z-score block (traits [O][t], means, deviations) to "TraitData.txt" and
// reports the file on the console.
void AppendTraitZScores(int nOTUs, int nTraits, const double* const* traits, const double* mean,
                        const double* sd);
