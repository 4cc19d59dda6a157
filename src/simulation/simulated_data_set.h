// The arrays of one simulation experiment, allocated once for the whole experiment and
// overwritten by every simulated data set: the generated traits, sites, environment and
// model parameters, the model's outputs, the analysed data set (site-major rows, the
// analysed communities first) and the engine's output arrays.
// Extents: N sites, O OTUs, t traits, F factors, P predictors.
#pragma once

#include "simulation/simulation_settings.h"

#include "analysis/functional_data.h"
#include "analysis/test_record.h"

#include <cstdio>
#include <vector>

struct SimulatedDataSet {
    explicit SimulatedDataSet(const SimulationSettings& settings);
    ~SimulatedDataSet();
    SimulatedDataSet(const SimulatedDataSet&) = delete;
    SimulatedDataSet& operator=(const SimulatedDataSet&) = delete;

    const SimulationSettings& s;
    const int N, O, t, F, P;
    MatrixOwner own;
    // traits
    double **B, **scaled, **base, **Bt, **traitCorr;
    double *mean, *sd, *tmin, *tmax;
    // sites and environment
    double **E, **initialEnv, **siteEnv, **coords, **generated;
    // model
    double **abundance, **relComposition, **meanAge, **cwmExpected, **cwmActual, **extrapolation;
    std::vector<int> siteAbundance, richness, richnessThreshold, extinctions, colonizations;
    double **dispersal, **inertia, **density, **age;
    double*** survival;
    std::vector<double> fecundity;
    std::vector<int> lifespan;
    // analysed set, site-major (pooling: the within-block variances of E and CWM)
    double **envVar, **cwmVar;
    std::vector<int> poolingMap;
    int lastStep = 0, thresholdStep = 0;
    int nCommunities = 0, nOTUs = 0, removed = 0;
    double **wa, **ww, **envA, **cwmA, **cwmExpA, **coordA, **Ban, **relA, **waTrim, **Y, **M, **EA;
    std::vector<int> otuOrder, richnessA;
    // analyses
    double **DW, **DY, **scoresY, **Sb, **U, **Esel, **DE;
    int nAxesY = 0;
    // engine outputs
    double **T, **X, **V, **Z;
    double *R, *G;
    double *regR2, *regIntercept, *regPR2, *regSesR2, *regExpR2;
    double **regCoef, **regPCoef, **regSesCoef, **regExpCoef;
    AnovaArrays anovaF, anovaP, anovaSes, anovaExp;
};


// The per-data-set report (with per-data-set reports): the generated data and parameters,
// the model's state and the correspondence analysis of W, written right after the model.
void WriteSimulatedDataReport(FILE* f, const SimulatedDataSet& x, int dataSet);
// The report on the sampled sites (random sample only), written after the sampling.
void WriteSampleReport(FILE* f, const SimulatedDataSet& x, int nSampled);
// The report on the removed empty communities, written after their removal.
void WriteRemovalReport(FILE* f, const SimulatedDataSet& x);
