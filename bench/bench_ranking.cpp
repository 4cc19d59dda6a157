// The exhaustive trait ranking at the size of a small study: every subset of 12 traits (4095
// subsets) of 40 OTUs (each its own type, fuzzy belonging) in 25 communities, ranked by
// r(XE), on 1 and 8 threads. The ranking file goes to the temporary folder.
#include "analysis/trait_ranking.h"
#include "numeric/arrays.h"
#include "numeric/progress.h"
#include "session/globals.h"

#include <benchmark/benchmark.h>
#include <omp.h>

#include <cstdio>
#include <random>

namespace {

constexpr int kOtus = 40;
constexpr int kCommunities = 25;
constexpr int kTraits = 12;
constexpr int kVariables = 2;

// Loads a generated data set into the session state, with the settings of a ranking by
// criterion 1 (Mantel correlation, Euclidean distances, W to unit totals).
void LoadGeneratedData()
{
    static bool loaded = false;
    if (loaded) return;
    loaded = true;
    InitIFLibG();
    std::mt19937 gen(12);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    tcst = kOtus;
    ncsm = kCommunities;
    nch = kTraits;
    nenv = kVariables;
    cadat = newMatrix<double>(tcst, ncsm);
    csm_Float = newMatrix<double>(tcst, nch);
    env = newMatrix<double>(ncsm, nenv);
    for (int i = 0; i < tcst; i++)
        for (int c = 0; c < ncsm; c++) cadat[i][c] = u(gen) < 0.4 ? 0.0 : std::floor(1 + 9 * u(gen));
    for (int c = 0; c < ncsm; c++) cadat[c % tcst][c] += 1;
    for (int i = 0; i < tcst; i++)
        for (int k = 0; k < nch; k++) csm_Float[i][k] = 1 + 19 * u(gen);
    for (int c = 0; c < ncsm; c++)
        for (int v = 0; v < nenv; v++) env[c][v] = 10 * u(gen);
    chLabel = newMatrix<char>(nch, labelSize);
    for (int k = 0; k < nch; k++) std::snprintf(chLabel[k], labelSize, "t%d", k + 1);
    envLabel = newMatrix<char>(nenv, labelSize);
    for (int v = 0; v < nenv; v++) std::snprintf(envLabel[v], labelSize, "e%d", v + 1);
    chtype = newVector<int>(nch);
    chrange = newVector<double>(nch);
    weight = newVector<double>(nch);
    for (int k = 0; k < nch; k++) chtype[k] = 3, weight[k] = 1.0;
    envVarType = newVector<int>(nenv);
    eVarSelect = newVector<int>(nenv);
    for (int v = 0; v < nenv; v++) envVarType[v] = 3, eVarSelect[v] = 1;
    weight_OTUs = newVector<int>(tcst);
    partition_OTUs = newVector<int>(tcst);
    for (int i = 0; i < tcst; i++) weight_OTUs[i] = 1, partition_OTUs[i] = i + 1;
    optEnvVarType = 1;
    temEnvQual = 0;
    opt_struct = 1;
    opt_ro = 1;
    opt_MatrixCorr = 'm';
    squareDistMatrixOpt = 0;
    rese_opt = 6;
    fuzzy = 3;
    optUnitTotalAdjust1 = optUnitTotalAdjust2 = 1;
    nMinTraitsChRank = 1;
    nMaxTraitsChRank = kTraits;
    nMinCSTGroupsChRank = nMaxCSTGroupsChRank = kOtus;
    printRankIntermedResults = 'n';
    saveStruct = saveRndData = 'n';
    std::snprintf(sessionName, sizeof sessionName, "bench");
    std::snprintf(whichChorder, sizeof whichChorder, "/tmp/benchChRank_TDAP_TCAP.txt");
}

void BM_RankAllSubsetsOf12Traits(benchmark::State& state)
{
    LoadGeneratedData();
    const int saved = omp_get_max_threads();
    omp_set_num_threads(int(state.range(0)));
    for (auto _ : state) ChRankLib(10);
    omp_set_num_threads(saved);
    state.SetItemsProcessed(state.iterations() * 4095);
}

}  // namespace

BENCHMARK(BM_RankAllSubsetsOf12Traits)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
