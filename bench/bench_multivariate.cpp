// Fuzzy belonging of 500 OTUs described by 10 traits (each OTU its own type, as in the
// functional analysis without a partition) and Euclidean distances among the same 500 OTUs,
// on 1 and 8 threads.
#include "measures/distances.h"
#include "numeric/arrays.h"
#include "numeric/fuzzy_belonging.h"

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

void BM_FuzzyBelonging(benchmark::State& state)
{
    TraitData& d = Data();
    const int saved = omp_get_max_threads();
    omp_set_num_threads(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        FuzzyBelonging(kOtus, kOtus, d.S, nullptr, d.U, false);
        benchmark::DoNotOptimize(d.U[0][0]);
    }
    omp_set_num_threads(saved);
}

void BM_EucliDistMV(benchmark::State& state)
{
    TraitData& d = Data();
    const int saved = omp_get_max_threads();
    omp_set_num_threads(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        EucliDistMV(kOtus, kTraits, d.B, d.D);
        benchmark::DoNotOptimize(d.D[0][1]);
    }
    omp_set_num_threads(saved);
}

void BM_EucliDist(benchmark::State& state)
{
    TraitData& d = Data();
    const int saved = omp_get_max_threads();
    omp_set_num_threads(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        EucliDist(kOtus, kTraits, d.B, d.D);
        benchmark::DoNotOptimize(d.D[0][1]);
    }
    omp_set_num_threads(saved);
}

} // namespace

BENCHMARK(BM_FuzzyBelonging)->Arg(1)->Arg(8)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EucliDistMV)->Arg(1)->Arg(8)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EucliDist)->Arg(1)->Arg(8)->UseRealTime()->Unit(benchmark::kMicrosecond);
