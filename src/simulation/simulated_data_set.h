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
    std::vector<int> rowOrigin;  // site (from 0) of each analysed row, or its block with pooling
    int lastStep = 0, thresholdStep = 0;
    int nCommunities = 0, nOTUs = 0, removed = 0;
    double **wa, **ww, **envA, **cwmA, **cwmExpA, **coordA, **Ban, **relA, **waTrim, **Y, **M, **EA;
    std::vector<int> otuOrder, richnessA;
    // analyses
    double **DW, **DY, **scoresY, **Sb, **U, **Esel, **DE;
    int nAxesY = 0;
    // principal coordinates of W and Y over the analysed communities: scores [axis][community]
    double **pcoaW, **pcoaY;
    std::vector<double> lambdaW, lambdaY;
    int nAxesW = 0, nAxesYAll = 0;
    // engine outputs
    double **T, **X, **V, **Z;
    double *R, *G;
    double *regR2, *regIntercept, *regPR2, *regSesR2, *regExpR2;
    double **regCoef, **regPCoef, **regSesCoef, **regExpCoef;
    AnovaArrays anovaF, anovaP, anovaSes, anovaExp;
};


// Forming the analysed data set from the model's outputs, in this order:
// the full set, a random sample of sites (RndList) or the pooled grid blocks, as site-major rows;
void SampleSites(SimulatedDataSet& x);
// the empty communities moved past the analysed rows (their number kept in `removed`);
void RemoveEmptyCommunities(SimulatedDataSet& x);
// the absent OTUs moved to the end when trimming, with the analysed traits, abundances,
// relative composition and environment by predictor.
void TrimOTUs(SimulatedDataSet& x);
// A per-OTU vector of the experiment (null: all 1) in the order of the analysed OTUs.
std::vector<int> InAnalysedOrder(const SimulatedDataSet& x, const int* v);
// A 0/1 selection of the N sites (null: all 1) for the analysed communities: a pooled block
// is selected when all its sites are.
std::vector<int> SelectionOfAnalysedRows(const SimulatedDataSet& x, const int* sites);

// The description of the analysed data set at its first analysis (with printDetail or in
// single mode): sampling, trimming, pooled blocks, composition, diversity and the
// principal coordinates of W and Y.
void WriteAnalysedSetReport(FILE* f, const SimulatedDataSet& x);
// The diversity of the engine's X (after the selection lines of the results).
void WriteDiversityOfX(FILE* f, const SimulatedDataSet& x);
// The functional diversity from W and from X, and the correlations of the richness and of
// the engine's R with the axes of Y (after the six statistics with E).
void WriteFunctionalDiversity(FILE* f, const SimulatedDataSet& x, const int* otuWeights);

// The eigenvalue lines of an ordination: the axes kept, their eigenvalues and their
// percentages of the sum of the n positive eigenvalues.
void WriteEigenvalueLines(FILE* f, int nAxes, const double* lambda, int n);

// The per-data-set report (with per-data-set reports): the generated data and parameters,
// the model's state and the correspondence analysis of W, written right after the model.
void WriteSimulatedDataReport(FILE* f, const SimulatedDataSet& x, int dataSet);
// The report on the sampled sites (random sample only), written after the sampling.
void WriteSampleReport(FILE* f, const SimulatedDataSet& x, int nSampled);
// The report on the removed empty communities, written after their removal.
void WriteRemovalReport(FILE* f, const SimulatedDataSet& x);
