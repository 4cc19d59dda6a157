// The standalone Mantel test on 200 objects with 999 permutations (observed data included),
// on one thread and on eight. The two distance matrices come from a closed form, so that the
// same test can be timed elsewhere on the same numbers:
//   x[i][d] = (i * 0.6180339887 * (d + 1)) mod 1,  i = 0 .. 199, d = 0 .. 2
//   y[i][d] = x[i][d] + 0.3 sin(7 i + d),            d = 0 .. 1
//   D1 = Euclidean distances of the rows of x, D2 those of y.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <cmath>

#include "numeric/arrays.h"
#include "numeric/random_lists.h"
#include "randtests/permutation_tests.h"

namespace {

constexpr int kObjects = 200;

double** Distances(int n, int p, double (*coordinate)(int, int))
{
    double** D = newMatrix<double>(n, n);
    for (int i = 0; i < n; i++)
        for (int j = 0; j < n; j++) {
            double s = 0.0;
            for (int d = 0; d < p; d++) {
                const double t = coordinate(i, d) - coordinate(j, d);
                s += t * t;
            }
            D[i][j] = std::sqrt(s);
        }
    return D;
}

double X(int i, int d)
{
    return std::fmod(i * 0.6180339887 * (d + 1), 1.0);
}

double Y(int i, int d)
{
    return X(i, d) + 0.3 * std::sin(7.0 * i + d);
}

void BM_ProbMantel(benchmark::State& state)
{
    omp_set_num_threads(static_cast<int>(state.range(0)));
    double** D1 = Distances(kObjects, 3, X);
    double** D2 = Distances(kObjects, 2, Y);
    InitRndNumberGenerator(1);
    double rObserved = 0.0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ProbMantel(kObjects, 999, D1, D2, &rObserved));
        benchmark::ClobberMemory();
    }
    state.counters["r"] = rObserved;
    free2D(D2, kObjects);
    free2D(D1, kObjects);
}
BENCHMARK(BM_ProbMantel)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond);

} // namespace
