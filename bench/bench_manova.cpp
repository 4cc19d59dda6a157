// The randomization analysis of variance of one factor with 4 groups of 50 units, on the
// Euclidean distances of 5 variables, with 999 permutations, on 1 and 8 threads.
// The variables are x[i][k] = frac((i + 1) * (k + 1) * 0.6180339887) plus 0.3 on the first
// variable of group 2, so that R can time adonis2 on the same distances:
//   i <- 1:200; X <- sapply(1:5, function(k) (i * k * 0.6180339887) %% 1)
//   g <- factor(rep(1:4, each=50)); X[g == 2, 1] <- X[g == 2, 1] + 0.3
//   system.time(vegan::adonis2(dist(X) ~ g, permutations = 999))
#include "numeric/arrays.h"
#include "randtests/manova.h"

#include <benchmark/benchmark.h>
#include <omp.h>

#include <cmath>
#include <vector>

namespace {

constexpr int kUnits = 200;
constexpr int kVariables = 5;

struct Design {
    double** X = newMatrix<double>(kUnits, kVariables);
    double** D = newMatrix<double>(kUnits, kUnits);
    std::vector<int> labels = std::vector<int>(kUnits);
    int* factors[1] = {labels.data()};
    manovaInput in;
    Design()
    {
        for (int i = 0; i < kUnits; i++) {
            labels[i] = 1 + i / 50;
            for (int k = 0; k < kVariables; k++) {
                X[i][k] = std::fmod((i + 1) * (k + 1) * 0.6180339887, 1.0);
                if (labels[i] == 2 && k == 0) X[i][k] += 0.3;
            }
        }
        for (int i = 0; i < kUnits; i++)
            for (int j = 0; j < kUnits; j++) {
                double s = 0;
                for (int k = 0; k < kVariables; k++) s += (X[i][k] - X[j][k]) * (X[i][k] - X[j][k]);
                D[i][j] = std::sqrt(s);
            }
        in.nUnits = kUnits;
        in.nVariables = kVariables;
        in.nPermutations = 1000;
        in.distances = D;
        in.rawData = X;
        in.nFactors = 1;
        in.factorLabels = factors;
        in.seedInConstructor = true;
        in.seed = 1;
    }
    ~Design()
    {
        free2D(X, kUnits);
        free2D(D, kUnits);
    }
};

void BM_ManovaOneFactor(benchmark::State& state)
{
    static Design d;
    const int saved = omp_get_max_threads();
    omp_set_num_threads(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        RandomizationTestManova t(&d.in);
        benchmark::DoNotOptimize(t.GetManovaResults().probabilities[0][0]);
    }
    omp_set_num_threads(saved);
}

}  // namespace

BENCHMARK(BM_ManovaOneFactor)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
