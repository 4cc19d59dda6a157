/*
 * Splits a loop into contiguous blocks and, while running its draws once in serial, stores a clone
 * of the generator for each block's start.
 */
#include "numeric/thread_streams.h"

#include <algorithm>

#include "numeric/random_lists.h"

IterationBlock BlockOf(int64_t n, int blocks, int b)
{
    const int64_t size = n / blocks;
    const int64_t larger = n % blocks;  // the first `larger` blocks hold one more
    IterationBlock block;
    // With n = 10 and 4 blocks, size and larger are both 2: 0-3, 3-6, 6-8, 8-10, ends excluded.
    block.begin = b * size + std::min<int64_t>(b, larger);
    block.end = block.begin + size + (b < larger ? 1 : 0);
    return block;
}

ThreadStreams::ThreadStreams(int64_t n, int blocks, const std::function<void(int64_t)>& drawIteration)
    : n_(std::max<int64_t>(n, 0))
{
    int count = std::max(blocks, 1);
    if (n_ > 0 && n_ < count) count = static_cast<int>(n_);
    gsl_rng* g = CurrentGenerator();
    starts_.reserve(static_cast<size_t>(count));
    for (int b = 0; b < count; ++b) {
        // Cloned before the block's draws advance g; a later copy would replay the wrong numbers.
        gsl_rng* start = gsl_rng_clone(g);
        starts_.push_back(start);
        const IterationBlock block = BlockOf(n_, count, b);
        for (int64_t i = block.begin; i < block.end; ++i) drawIteration(i);
    }
}

ThreadStreams::~ThreadStreams()
{
    for (gsl_rng* g : starts_) gsl_rng_free(g);
}
