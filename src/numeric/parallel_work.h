// When a kernel's loop is worth a team of threads.
//
// Opening an OpenMP team costs microseconds when the machine is quiet and far more when it
// is busy, while the permutation tests call the small products and distances thousands of
// times on a few hundred rows: below this amount of work (multiply-adds or entries visited)
// the loops run on the calling thread. Each entry is computed by the same arithmetic on
// whichever thread takes it, so the results do not depend on this choice.
#pragma once

constexpr long long kParallelWork = 1LL << 16;

inline bool WorthThreads(long long work) { return work >= kParallelWork; }
