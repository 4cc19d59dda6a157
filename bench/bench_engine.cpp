// One full functional-analysis test as the engine runs it: taxa shuffle, Mantel correlations
// (opt_ro 1 'm'), no phylogeny, 999 iterations, on 200 communities x 100 OTUs x 5
// quantitative traits x 3 environmental variables drawn with a fixed seed; 1 and 8 threads.
#include "analysis/engine.h"
#include "measures/distances.h"
#include "numeric/arrays.h"
#include "numeric/random_lists.h"

#include <benchmark/benchmark.h>
#include <omp.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

// Types and taxa both use kOtus as their count, so each OTU is its own type and taxon; kAxesY only
// sizes the columns of scoresY.
constexpr int kCommunities = 200, kOtus = 100, kTraits = 5, kEnv = 3, kAxesY = 3;

// Owns the input and output matrices that a record points into, so it must outlive every record
// made by Record().
struct EngineData {
    double** W = newMatrix<double>(kCommunities, kOtus);
    double** B = newMatrix<double>(kOtus, kTraits);
    double** Sb = newMatrix<double>(kOtus, kOtus);
    double** U = newMatrix<double>(kOtus, kOtus);
    double** E = newMatrix<double>(kCommunities, kEnv);
    double** DE = newMatrix<double>(kCommunities, kCommunities);
    double** Y = newMatrix<double>(kCommunities, kOtus);
    double** DY = newMatrix<double>(kCommunities, kCommunities);
    double** scoresY = newMatrix<double>(kCommunities, kAxesY);
    double** M = newMatrix<double>(kOtus, kOtus);
    double** T = newMatrix<double>(kCommunities, kTraits + 2);
    double** X = newMatrix<double>(kCommunities, kOtus);
    double** V = newMatrix<double>(kCommunities, kTraits);
    double** Z = newMatrix<double>(kCommunities, kTraits);
    std::vector<double> R = std::vector<double>(kCommunities), G = R;
    std::vector<int> selected = std::vector<int>(kTraits, 1), relSelect = std::vector<int>(kCommunities, 1),
                     weight = std::vector<int>(kOtus, 1);

    EngineData()
    {
        // One generator feeds all the tables in turn, so adding, removing or reordering a draw
        // changes every value drawn after it.
        std::mt19937 gen(20261226);
        std::uniform_real_distribution<double> u(0.0, 1.0);
        // Sparse composition (about 60 % zeros), every community with some OTU; rows of unit sum.
        for (int i = 0; i < kCommunities; i++) {
            double total = 0;
            for (int k = 0; k < kOtus; k++) {
                W[i][k] = u(gen) < 0.6 ? 0.0 : 100 * u(gen);
                total += W[i][k];
            }
            // An empty row would make the division below 0 / 0. The chained assignment gives the
            // community one OTU and sets the total to match, for example community 150 gets OTU
            // 50.
            if (total == 0) W[i][i % kOtus] = total = 1;
            for (int k = 0; k < kOtus; k++) W[i][k] /= total;
        }
        for (int k = 0; k < kOtus; k++)
            for (int j = 0; j < kTraits; j++) B[k][j] = u(gen);
        // Gower similarity of the traits (each in 0..1) and a fuzzy belonging from it.
        for (int a = 0; a < kOtus; a++) {
            double total = 0;
            for (int b = 0; b < kOtus; b++) {
                double d = 0;
                for (int j = 0; j < kTraits; j++) d += std::fabs(B[a][j] - B[b][j]);
                // Traits lie in 0..1, so their range is taken as 1 and d / kTraits is the mean
                // difference: differences summing to 1.5 over 5 traits give 0.7.
                Sb[a][b] = 1 - d / kTraits;
                // The eighth power favours close OTUs: 0.7 falls to about 0.06 while the diagonal
                // stays 1. The row total is therefore at least 1 and can divide the row.
                U[a][b] = std::pow(Sb[a][b], 8);
                total += U[a][b];
                M[a][b] = u(gen);
            }
            for (int b = 0; b < kOtus; b++) U[a][b] /= total;
        }
        for (int i = 0; i < kCommunities; i++) {
            for (int f = 0; f < kEnv; f++) E[i][f] = u(gen);
            // Y is the composition plus a little noise, so its distances stay related to those of
            // W.
            for (int k = 0; k < kOtus; k++) Y[i][k] = W[i][k] + 0.01 * u(gen);
            for (int a = 0; a < kAxesY; a++) scoresY[i][a] = u(gen) - 0.5;
        }
        // The distances need E and Y complete, so they come after the loop that fills them.
        EucliDist(kCommunities, kEnv, E, DE);
        EucliDist(kCommunities, kOtus, Y, DY);
    }
    ~EngineData()
    {
        // free2D needs the row count each matrix was allocated with, hence one list by communities
        // and one by OTUs.
        for (double** m : {W, E, DE, Y, DY, scoresY, T, X, V, Z}) free2D(m, kCommunities);
        for (double** m : {B, Sb, U, M}) free2D(m, kOtus);
    }

    PermTest_FunctionalPhyl_Correl_Input Record()
    {
        PermTest_FunctionalPhyl_Correl_Input r;
        // niter counts the observed data as one, so the engine forms 998 null values.
        r.niter = 999, r.nch = kTraits, r.selectedTraits = selected.data(), r.nOTU = kOtus;
        r.nAxesY = kAxesY, r.nTypes = kOtus, r.nTaxa = kOtus, r.nEnv = kEnv, r.ncsm = kCommunities;
        r.relSelect = relSelect.data(), r.B = B, r.Sb = Sb, r.E = E, r.U = U, r.DE = DE, r.DY = DY;
        r.W_TDAP = W, r.W_TCAP = W, r.Y = Y, r.scoresY = scoresY, r.M = M;
        r.opt_ro = 1, r.opt_MatrixCorr = 'm', r.optTaxaSiteShuffle = 't';
        r.T = T, r.X = X, r.R = R.data(), r.G = G.data(), r.V = V, r.Z = Z;
        r.weight_OTUs = weight.data();
        return r;
    }
};

void BM_EngineFullTest(benchmark::State& state)
{
    // Static, so the data are built once, outside the timed loop, and both thread counts test the
    // same numbers.
    static EngineData d;
    const int saved = omp_get_max_threads();
    omp_set_num_threads(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        PermTest_FunctionalPhyl_Correl_Input rec = d.Record();
        // Reseeding inside the loop makes each pass repeat the same draws, so the reported values
        // do not depend on how many passes the benchmark chooses.
        InitRndNumberGenerator(1);
        PermTest_FunctionalPhyl_Correl(&rec);
        benchmark::DoNotOptimize(rec.pValue[0]);
        // Observed Mantel correlations, to set beside vegan::mantel on the same matrices.
        state.counters["r(TE)"] = rec.obsStat[1];
        state.counters["r(XE)"] = rec.obsStat[0];
        // pValue and obsStat are filled through different catalogue orders (orderB and orderA), so
        // an index valid in one need not fit the other.
        state.counters["P(TE)"] = rec.pValue[1];
    }
    omp_set_num_threads(saved);
}
// Real time is measured because the work is spread over OpenMP threads, whose CPU time the main
// thread's clock would miss.
BENCHMARK(BM_EngineFullTest)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
