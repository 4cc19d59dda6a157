/*
 * Frees the heap arrays that one simulation experiment holds in its settings and in its analysis
 * choice. Two templates pair each free with nulling the caller's pointer, so a released array is
 * not mistaken for a live one. Matrices are freed by row count, so the size fields must still hold
 * their allocation values when a release runs.
 */
#include "simulation/simulation_settings.h"

#include "numeric/arrays.h"

namespace {

template <class T>
void Release1(T*& v)
{
    free1D(v);
    v = nullptr;
}

template <class T>
void Release2(T**& m, int rows)
{
    if (m != nullptr) free2D(m, rows);
    m = nullptr;
}

} // namespace

void ReleaseSimulationSettings(SimulationSettings* s)
{
    const int N = s->nSites, O = s->nOTUs, t = s->nTraits, F = s->nFactors;
    Release1(s->grain);
    Release1(s->blockSize);
    Release1(s->zeroedFactors);
    Release2(s->traitRaw, O);
    Release2(s->traitData, O);
    Release1(s->traitMean);
    Release1(s->traitSD);
    Release1(s->traitMin);
    Release1(s->traitMax);
    // Only base traits have correlations: 5 traits with 2 products give 3 rows here.
    Release2(s->traitCorrelation, t - s->nProductTraits);
    Release2(s->productPairs, s->nProductTraits > 0 ? s->nProductTraits : 1);  // allocated with one row at least
    Release2(s->dispersalPara, O);
    Release2(s->coordinates, N);
    Release2(s->envRead, F);
    Release2(s->initialEnv, s->nPredictors);
    Release2(s->factorCorrelation, F);
    Release2(s->responsePara, t);
    Release2(s->effectPara, F);
    Release2(s->inertiaPara, N);
    if (s->survivalPara != nullptr) free3D(s->survivalPara, t, O);
    s->survivalPara = nullptr;
    Release2(s->densityPara, O);
    Release1(s->fecundity);
    Release1(s->lifespan);
    Release2(s->agePara, O);
    Release1(s->respondingTraits);
    Release1(s->factorHasEffect);
}

void ReleaseSimulationAnalysisChoice(SimulationAnalysisChoice* c)
{
    Release2(c->traitSubsets, c->traitSubsetRows);
    Release2(c->predictorSubsets, c->predictorSubsetRows);
    Release1(c->traitSelection);
    Release1(c->predictorSelection);
    // Cleared only after the frees above, which need these counts as row numbers.
    c->traitSubsetRows = c->predictorSubsetRows = 0;
}

SimulationAnalysisChoice::~SimulationAnalysisChoice()
{
    // Also runs after an explicit release; the matrices are then null and skipped.
    ReleaseSimulationAnalysisChoice(this);
}
