/*
 * Checks that random draws made block by block on several threads equal those of one serial run
 * from the same seed. SerialDraws gives the reference; ReplayedDraws sets up one generator per
 * block, and a DrawFrom guard routes each block's draws to it. Both also hand back one further
 * draw, which shows where the shared generator was left. The block arithmetic and the nesting of
 * guards have tests of their own.
 */
#include "numeric/thread_streams.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <cstdint>
#include <vector>

#include "numeric/random_lists.h"
#include "numeric/thread_count.h"

namespace {

TEST(ThreadStreams, BlocksCoverTheIterationsInOrderWithSizesWithinOne)
{
    struct Case {
        int64_t n;
        int blocks;
    };
    // 10 in 3 must give one block of 4 and two of 3; 3 in 8 leaves five blocks empty.
    for (const Case c : {Case{10, 3}, Case{3, 8}, Case{0, 4}, Case{1000, 7}, Case{8, 8}, Case{5, 1}}) {
        int64_t next = 0, smallest = c.n, largest = 0;
        for (int b = 0; b < c.blocks; ++b) {
            const IterationBlock block = BlockOf(c.n, c.blocks, b);
            // Each block starting where the last one ended rules out gaps and overlaps.
            EXPECT_EQ(block.begin, next) << c.n << " in " << c.blocks;
            next = block.end;
            smallest = std::min(smallest, block.end - block.begin);
            largest = std::max(largest, block.end - block.begin);
        }
        EXPECT_EQ(next, c.n);
        EXPECT_LE(largest - smallest, 1);
    }
}

// Iteration i draws a permutation of 6, then a variable number of further integers (as a
// routine that rejects and redraws does), so a count of draws per iteration would not do.
constexpr int listLength = 6;
void DrawIteration(std::vector<int>& out)
{
    int list[listLength];
    RndList(listLength, list);
    out.assign(list, list + listLength);
    const int extra = RndIntegers(0, 3);
    for (int k = 0; k < extra; ++k) out.push_back(RndIntegers(1, 100));
}

std::vector<std::vector<int>> SerialDraws(unsigned long seed, int64_t n, int& nextDraw)
{
    InitRndNumberGenerator(seed);
    std::vector<std::vector<int>> draws(static_cast<size_t>(n));
    for (auto& d : draws) DrawIteration(d);
    nextDraw = RndIntegers(0, 1000000);
    return draws;
}

std::vector<std::vector<int>> ReplayedDraws(unsigned long seed, int64_t n, int threads, int& nextDraw)
{
    // Must precede omp_get_max_threads() below, which reads the count set here.
    Threads team(threads);
    InitRndNumberGenerator(seed);
    std::vector<std::vector<int>> draws(static_cast<size_t>(n));
    std::vector<int> scratch;
    // The callback has to consume the same draws as the loop body; its values go to scratch and
    // are not compared.
    ThreadStreams streams(n, omp_get_max_threads(), [&](int64_t) { DrawIteration(scratch); });
#pragma omp parallel for schedule(dynamic, 1)
    for (int b = 0; b < streams.Blocks(); ++b) {
        // Dynamic scheduling may hand a block to any thread, so the generator is picked by block
        // number, and the guard is built on the thread that draws.
        DrawFrom use(streams.Generator(b));
        for (int64_t i = streams.Block(b).begin; i < streams.Block(b).end; ++i)
            DrawIteration(draws[static_cast<size_t>(i)]);
    }
    nextDraw = RndIntegers(0, 1000000);
    return draws;
}

TEST(ThreadStreams, ParallelReplayDrawsWhatTheOneThreadRunDrawsAndLeavesTheGeneratorThere)
{
    for (const int64_t n : {int64_t{1}, int64_t{5}, int64_t{97}}) {
        int serialNext = 0;
        const auto serial = SerialDraws(20261226, n, serialNext);
        for (const int threads : {1, 3, 8}) {
            int next = 0;
            EXPECT_EQ(ReplayedDraws(20261226, n, threads, next), serial) << n << " iterations, " << threads << " threads";
            EXPECT_EQ(next, serialNext);
        }
    }
}

TEST(DrawFrom, GuardsRouteThisThreadsDrawsAndNest)
{
    InitRndNumberGenerator(7);
    gsl_rng* own = gsl_rng_alloc(gsl_rng_mt19937);
    gsl_rng_set(own, 7);
    gsl_rng* other = gsl_rng_alloc(gsl_rng_mt19937);
    gsl_rng_set(other, 7);
    {
        DrawFrom use(own);
        EXPECT_EQ(CurrentGenerator(), own);
        // Had this draw reached r, the comparison of first draws below would fail.
        RndIntegers(0, 9);
        {
            DrawFrom inner(other);
            EXPECT_EQ(CurrentGenerator(), other);
        }
        // The inner guard gives back the outer guard's generator, not r.
        EXPECT_EQ(CurrentGenerator(), own);
    }
    EXPECT_EQ(CurrentGenerator(), r);
    // r was not drawn from while the guards stood: its first draw is the seed's first.
    const unsigned long first = gsl_rng_get(r);
    gsl_rng_set(other, 7);
    EXPECT_EQ(first, gsl_rng_get(other));
    gsl_rng_free(own);
    gsl_rng_free(other);
}

}  // namespace
