// The metacommunity simulation experiment of the main menu: its console dialogue, the
// input files it names, the session state it sets for the analyses of the simulated data,
// and the analysis settings asked before the first analysis and after each repeat.
#pragma once

#include "simulation/simulation_settings.h"

// Main-menu key A: runs the whole experiment outside any session and returns to the menu.
void IFAssemblyRulesSimulation_EnvFeedback_TypeI_II_Error();

// Asks the questions of the experiment in order (sizes, traits, dispersal, sites,
// environment, models, duration, power mode, step files, seed, sampling), opening each
// named file to check it and closing it again; fills settings and the globals seedOpt and
// rseed. The end of the console input throws 2.
void SimulationDialogue(SimulationSettings* settings);

// Reads the named input files (after the seed), in the experiment's order, and derives what
// follows from them once per experiment: trait z-scores, means, deviations and ranges,
// responding traits, factors with effect, the standardized initial environment with its
// interaction rows. With step files, writes "TraitData.txt". A file with too few numbers,
// or a product pair outside the base traits, ends the run with code 2.
void ReadSimulationInputFiles(SimulationSettings* settings);

// Sets the global session state for the whole experiment (optmain 'A', the counts, labels
// "1", "2", ..., and the zero-filled trait, OTU and community vectors); clears the
// phylogeny and trait-group flags that a session left may still hold.
void SetSimulationSessionState(const SimulationSettings& settings);
// Releases what SetSimulationSessionState allocated and leaves the pointers null.
void ReleaseSimulationSessionState(const SimulationSettings& settings);

// The analysis settings: the settings dialogue in its simulation form, the trait selection
// from `weight`, every trait quantitative, then the combination question with the maximum
// subset sizes, or the predictor selection. Releases the lists of an earlier call first.
void SimulationAnalysisSettings(const SimulationSettings& settings, SimulationAnalysisChoice* choice);
