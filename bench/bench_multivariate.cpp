// Fuzzy belonging of 500 OTUs described by 10 traits (each OTU its own type, as in the
// functional analysis without a partition) and Euclidean distances among the same 500 OTUs,
// on 1 and 8 threads; and the silent regression of the permutation tests.
#include "measures/distances.h"
#include "numeric/arrays.h"
#include "numeric/fuzzy_belonging.h"
#include "numeric/linear_models.h"

#include <benchmark/benchmark.h>
#include <omp.h>

#include <random>

namespace {

constexpr int kOtus = 500;
constexpr int kTraits = 10;

struct TraitData {
    double** B = newMatrix<double>(kOtus, kTraits);
    double** D = newMatrix<double>(kOtus, kOtus);
    double** S = newMatrix<double>(kOtus, kOtus);
    double** U = newMatrix<double>(kOtus, kOtus);
    TraitData()
    {
        std::mt19937 gen(7);
        std::uniform_real_distribution<double> u(0.0, 1.0);
        for (int i = 0; i < kOtus; i++)
            for (int k = 0; k < kTraits; k++) B[i][k] = u(gen) < 0.01 ? -999.0 : u(gen);
        // Similarities 1 - d / max d, with a few identical OTU pairs.
        EucliDistMV(kOtus, kTraits, B, D);
        double max = 0;
        for (int i = 0; i < kOtus; i++)
            for (int j = 0; j < kOtus; j++)
                if (D[i][j] > max) max = D[i][j];
        for (int i = 0; i < kOtus; i++)
            for (int j = 0; j < kOtus; j++) S[i][j] = (i % 50 == 0 && j == i + 1) ? 1.0 : 1 - D[i][j] / max;
    }
    ~TraitData()
    {
        free2D(B, kOtus);
        free2D(D, kOtus);
        free2D(S, kOtus);
        free2D(U, kOtus);
    }
};

TraitData& Data()
{
    static TraitData d;
    return d;
}

// Runs one routine on the shared data with the thread count given as the argument.
template <void (*Run)(TraitData&)>
void OnThreads(benchmark::State& state)
{
    TraitData& d = Data();
    const int saved = omp_get_max_threads();
    omp_set_num_threads(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        Run(d);
        benchmark::ClobberMemory();
    }
    omp_set_num_threads(saved);
}

void Fuzzy(TraitData& d) { FuzzyBelonging(kOtus, kOtus, d.S, nullptr, d.U, false); }
void EuclideanMV(TraitData& d) { EucliDistMV(kOtus, kTraits, d.B, d.D); }
void Euclidean(TraitData& d) { EucliDist(kOtus, kTraits, d.B, d.D); }

// The silent regression that the engine fits in every permutation of the regression mode:
// 50 communities, 10 responses (traits and diversities) on 3 environmental variables.
void BM_Regression(benchmark::State& state)
{
    constexpr int n = 50, nResp = 10, nEnv = 3;
    double** Y = newMatrix<double>(n, nResp);
    double** E = newMatrix<double>(n, nEnv);
    double** B = newMatrix<double>(nEnv, nResp);
    double** Yhat = newMatrix<double>(n, nResp);
    double b0[nResp], r2[nResp], ss[nResp];
    std::mt19937 gen(3);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    for (int i = 0; i < n; i++) {
        for (int k = 0; k < nResp; k++) Y[i][k] = u(gen);
        for (int f = 0; f < nEnv; f++) E[i][f] = u(gen);
    }
    for (auto _ : state) {
        regression(n, nResp, nEnv, Y, E, B, b0, Yhat, r2, ss, false, nullptr, 0, false);
        benchmark::ClobberMemory();
    }
    free2D(Yhat, n);
    free2D(B, nEnv);
    free2D(E, n);
    free2D(Y, n);
}

// The residuals of the partial Procrustes correlations, fitted in every permutation: 10
// responses of 50 communities on the leading components of 6 covariates (at most 24).
void BM_PCARegression(benchmark::State& state)
{
    constexpr int n = 50, nResp = 10, nVar = 6;
    double** Y = newMatrix<double>(n, nResp);
    double** C = newMatrix<double>(n, nVar);
    double** R = newMatrix<double>(n, nResp);
    std::mt19937 gen(5);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    for (int i = 0; i < n; i++) {
        for (int k = 0; k < nResp; k++) Y[i][k] = u(gen);
        for (int f = 0; f < nVar; f++) C[i][f] = u(gen);
    }
    for (auto _ : state) {
        PCA_Regression_ResidualsSelect(n, nResp, nVar, Y, C, R, nullptr, 2, 2.0);
        benchmark::ClobberMemory();
    }
    free2D(R, n);
    free2D(C, n);
    free2D(Y, n);
}

} // namespace

BENCHMARK(OnThreads<Fuzzy>)->Name("BM_FuzzyBelonging")->Arg(1)->Arg(8)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(OnThreads<EuclideanMV>)->Name("BM_EucliDistMV")->Arg(1)->Arg(8)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(OnThreads<Euclidean>)->Name("BM_EucliDist")->Arg(1)->Arg(8)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Regression)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PCARegression)->Unit(benchmark::kMicrosecond);
