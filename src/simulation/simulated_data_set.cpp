#include "simulation/simulated_data_set.h"

#include "numeric/arrays.h"

SimulatedDataSet::SimulatedDataSet(const SimulationSettings& settings)
    : s(settings), N(settings.nSites), O(settings.nOTUs), t(settings.nTraits),
      F(settings.nFactors), P(settings.nPredictors)
{
    B = own.Make(O, t);
    scaled = own.Make(O, t);
    base = own.Make(O, t);
    Bt = own.Make(t, O);
    traitCorr = own.Make(t, t);
    mean = own.Make(1, t)[0];
    sd = own.Make(1, t)[0];
    tmin = own.Make(1, t)[0];
    tmax = own.Make(1, t)[0];
    E = own.Make(P, N);
    initialEnv = own.Make(P, N);
    siteEnv = own.Make(N, P);
    coords = own.Make(N, 2);
    generated = own.Make(N, F);
    abundance = own.Make(N + 1, O);
    relComposition = own.Make(N, O);
    meanAge = own.Make(N + 1, O + 1);
    cwmExpected = own.Make(t, N);
    cwmActual = own.Make(t, N);
    extrapolation = own.Make(t, N);
    for (std::vector<int>* v : {&siteAbundance, &richness, &richnessThreshold, &extinctions,
                                &colonizations, &richnessA})
        v->assign(N, 0);
    dispersal = own.Make(O, 2);
    inertia = own.Make(N, 2);
    density = own.Make(O, 2);
    age = own.Make(O, 2);
    survival = newArray3D<double>(t, O, 2);
    fecundity.assign(O, 0);
    lifespan.assign(O, 0);
    wa = own.Make(N, O);
    ww = own.Make(N, O);
    envA = own.Make(N, P);
    cwmA = own.Make(N, t);
    cwmExpA = own.Make(N, t);
    coordA = own.Make(N, 2);
    envVar = own.Make(N, P);
    cwmVar = own.Make(N, t);
    poolingMap.assign(N, 0);
    Ban = own.Make(O, t);
    relA = own.Make(N, O);
    waTrim = own.Make(N, O);
    Y = own.Make(N, O);
    M = own.Make(O, O);
    EA = own.Make(P, N);
    otuOrder.assign(O, 0);
    DW = own.Make(N, N);
    DY = own.Make(N, N);
    scoresY = own.Make(N, N);
    Sb = own.Make(O, O);
    U = own.Make(O, O);
    Esel = own.Make(N, P);
    DE = own.Make(N, N);
    T = own.Make(N, t + 2);
    X = own.Make(N, O);
    V = own.Make(N, t);
    Z = own.Make(N, t);
    R = own.Make(1, N)[0];
    G = own.Make(1, N)[0];
    regR2 = own.Make(1, t + 2)[0];
    regIntercept = own.Make(1, t + 2)[0];
    regPR2 = own.Make(1, t + 2)[0];
    regSesR2 = own.Make(1, t + 2)[0];
    regExpR2 = own.Make(1, t + 2)[0];
    regCoef = own.Make(P, t + 2);
    regPCoef = own.Make(P, t + 2);
    regSesCoef = own.Make(P, t + 2);
    regExpCoef = own.Make(P, t + 2);
    for (AnovaArrays* a : {&anovaF, &anovaP, &anovaSes, &anovaExp}) {
        a->X = own.Make(1, P)[0];
        a->T = own.Make(1, P)[0];
        a->R = own.Make(1, P)[0];
        a->traits = own.Make(P, t);
    }
}


SimulatedDataSet::~SimulatedDataSet() { free3D(survival, s.nTraits, s.nOTUs); }
