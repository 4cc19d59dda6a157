// Main-menu key A: the metacommunity simulation experiment from its dialogue to its end.
#include "numeric/random_lists.h"
#include "session/globals.h"
#include "simulation/generators.h"
#include "simulation/simulation_dialogue.h"

namespace {

// The settings and the session state of one experiment, released however it ends (a
// thrown code unwinds through here on its way to start-up).
struct Experiment {
    SimulationSettings settings;
    ~Experiment()
    {
        ReleaseSimulationSessionState(settings);
        ReleaseSimulationSettings(&settings);
        ReleaseSpatialFactors();
    }
};

} // namespace

void IFAssemblyRulesSimulation_EnvFeedback_TypeI_II_Error()
{
    Experiment x;
    SimulationDialogue(&x.settings);
    InitRndNumberGenerator(rseed);
    ReadSimulationInputFiles(&x.settings);
    RunSimulationExperiment(&x.settings);
}
