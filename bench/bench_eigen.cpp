// Eigen-decomposition of a symmetric matrix of the size an ordination of 200 communities meets.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <random>

#include "numeric/arrays.h"
#include "numeric/eigen.h"

namespace {

double** randomSymmetricMatrix(int n)
{
    std::mt19937 gen(12345);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    double** A = newMatrix<double>(n, n);
    for (int i = 0; i < n; i++)
        for (int j = 0; j <= i; j++) A[i][j] = A[j][i] = u(gen);
    return A;
}

// The argument is the number of OpenMP threads; the decomposition itself runs in GSL on the
// calling thread, so the thread count shows whether anything around it depends on it.
void BM_EigenHouseholderQL_GSL_D(benchmark::State& state)
{
    const int n = 200;
    omp_set_num_threads(static_cast<int>(state.range(0)));
    double** A = randomSymmetricMatrix(n);
    double** V = newMatrix<double>(n, n);
    double* lambda = newVector<double>(n);
    for (auto _ : state) {
        benchmark::DoNotOptimize(EigenHouseholderQL_GSL_D(n, A, V, lambda));
        benchmark::ClobberMemory();
    }
    free1D(lambda);
    free2D(V, n);
    free2D(A, n);
}
BENCHMARK(BM_EigenHouseholderQL_GSL_D)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond);

void BM_EigenJacobi(benchmark::State& state)
{
    const int n = 200;
    double** A = randomSymmetricMatrix(n);
    double** V = newMatrix<double>(n, n);
    double* lambda = newVector<double>(n);
    for (auto _ : state) {
        benchmark::DoNotOptimize(Eigen(n, A, V, lambda));
        benchmark::ClobberMemory();
    }
    free1D(lambda);
    free2D(V, n);
    free2D(A, n);
}
BENCHMARK(BM_EigenJacobi)->Unit(benchmark::kMillisecond);

void BM_SingValueDecomp(benchmark::State& state)
{
    const int n = 200;
    double** A = randomSymmetricMatrix(n);
    double** U = newMatrix<double>(n, n);
    double** V = newMatrix<double>(n, n);
    double* s = newVector<double>(n);
    for (auto _ : state) {
        benchmark::DoNotOptimize(SingValueDecomp(n, n, A, U, s, V));
        benchmark::ClobberMemory();
    }
    free1D(s);
    free2D(V, n);
    free2D(U, n);
    free2D(A, n);
}
BENCHMARK(BM_SingValueDecomp)->Unit(benchmark::kMillisecond);

}  // namespace
