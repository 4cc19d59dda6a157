// Community-weighted products at the size of a typical data set: W of 500 OTUs x 200
// communities (passed as communities x OTUs) against B of 500 OTUs x 10 traits, on 1 and 8
// threads.
#include "numeric/arrays.h"
#include "numeric/matrix_algebra.h"

#include <benchmark/benchmark.h>
#include <omp.h>

#include <random>
#include <vector>

namespace {

constexpr int kOtus = 500;
constexpr int kCommunities = 200;
constexpr int kTraits = 10;

struct Data {
    double** W = newMatrix<double>(kCommunities, kOtus);
    double** B = newMatrix<double>(kOtus, kTraits);
    double** C = newMatrix<double>(kCommunities, kTraits);
    std::vector<int> weight = std::vector<int>(kOtus, 1);
    Data()
    {
        std::mt19937 gen(1);
        std::uniform_real_distribution<double> u(0.0, 1.0);
        // Sparse composition, as in field data; a few missing trait values.
        for (int i = 0; i < kCommunities; i++)
            for (int k = 0; k < kOtus; k++) W[i][k] = u(gen) < 0.3 ? 100 * u(gen) : 0.0;
        for (int k = 0; k < kOtus; k++)
            for (int j = 0; j < kTraits; j++) B[k][j] = u(gen) < 0.02 ? missingValue : u(gen);
    }
    ~Data()
    {
        free2D(W, kCommunities);
        free2D(B, kOtus);
        free2D(C, kCommunities);
    }
};

// Runs product(d) on state.range(0) threads.
template <class Product>
void OnThreads(benchmark::State& state, Product product)
{
    static Data d;
    const int saved = omp_get_max_threads();
    omp_set_num_threads(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        product(d);
        benchmark::DoNotOptimize(d.C[0][0]);
    }
    omp_set_num_threads(saved);
}

void BM_AdjustWeight(benchmark::State& state)
{
    OnThreads(state, [](Data& d) {
        MatrixProdSelectMV_Adjust_Weight(kCommunities, kOtus, kOtus, kTraits, d.W, d.B, d.C, nullptr,
                                         d.weight.data());
    });
}

void BM_AdjustPairWeight(benchmark::State& state)
{
    OnThreads(state, [](Data& d) {
        MatrixProdSelectMV_Adjust_Weight(kCommunities, kOtus, kOtus, kTraits, d.W, d.B, d.C, nullptr,
                                         d.weight.data(), false);
    });
}

void BM_MatrixProdMV(benchmark::State& state)
{
    static Data d;
    for (auto _ : state) {
        MatrixProdMV(kCommunities, kOtus, kOtus, kTraits, d.W, d.B, d.C);
        benchmark::DoNotOptimize(d.C[0][0]);
    }
}

} // namespace

BENCHMARK(BM_AdjustWeight)->Arg(1)->Arg(8)->UseRealTime();
BENCHMARK(BM_AdjustPairWeight)->Arg(1)->Arg(8)->UseRealTime();
BENCHMARK(BM_MatrixProdMV);
