// Random draws inside a parallel loop that come out as in the one-thread run.
//
// A permutation test draws its lists iteration after iteration from one generator, so with
// one seed the P-values depend only on that order. To run the iterations on several
// threads without changing a single draw, ThreadStreams first makes the one-thread
// sequence of draws in a serial pre-pass, calling the same drawing routines in the same
// order (not a count of draws: a routine that rejects and redraws consumes a variable
// number of outputs), and records the generator's state where each block of iterations
// starts. Each block then replays its draws from its own copy, without a lock:
//
//     ThreadStreams streams(niter, omp_get_max_threads(), [&](int64_t) { RndList(n, scratch); });
//     #pragma omp parallel for schedule(dynamic, 1)
//     for (int b = 0; b < streams.Blocks(); ++b) {
//         DrawFrom use(streams.Generator(b));
//         for (int64_t i = streams.Block(b).begin; i < streams.Block(b).end; ++i) {
//             RndList(n, list);          // the list iteration i gets with one thread
//             ...
//         }
//     }
//
// The blocks are fixed when the streams are made, so any team size (one thread included)
// gives the same lists to the same iterations. After the pre-pass the program-wide
// generator r stands where the one-thread run leaves it. The pre-pass's drawIteration must
// make exactly the draws of the replayed iteration, and nothing else.
#pragma once

#include <gsl/gsl_rng.h>

#include <cstdint>
#include <functional>
#include <vector>

// Iterations begin .. end - 1 of a loop.
struct IterationBlock {
    int64_t begin = 0;
    int64_t end = 0;
};

// The iterations of block b when n iterations are cut into `blocks` contiguous blocks of
// sizes differing by at most one, the larger ones first.
IterationBlock BlockOf(int64_t n, int blocks, int b);

class ThreadStreams {
public:
    // Runs drawIteration(i) for i = 0 .. n - 1 in order, drawing from CurrentGenerator()
    // (r unless a DrawFrom guard stands), and keeps a copy of that generator's state at
    // the start of each of `blocks` blocks (at least 1, at most n when n > 0).
    ThreadStreams(int64_t n, int blocks, const std::function<void(int64_t)>& drawIteration);
    ~ThreadStreams();
    ThreadStreams(const ThreadStreams&) = delete;
    ThreadStreams& operator=(const ThreadStreams&) = delete;

    int Blocks() const { return static_cast<int>(starts_.size()); }
    IterationBlock Block(int b) const { return BlockOf(n_, Blocks(), b); }
    // The generator standing where block b starts; each block's copy is its own, to be
    // drawn from by one thread at a time.
    gsl_rng* Generator(int b) const { return starts_[static_cast<size_t>(b)]; }

private:
    int64_t n_;
    std::vector<gsl_rng*> starts_;
};
