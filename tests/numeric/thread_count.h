// Restores the OpenMP thread count when a scope ends, however the test leaves it (an ASSERT
// returns early): Threads restore; or Threads one(1).
#pragma once

#include <omp.h>

struct Threads {
    int saved = omp_get_max_threads();
    Threads() = default;
    explicit Threads(int n) { omp_set_num_threads(n); }
    ~Threads() { omp_set_num_threads(saved); }
    Threads(const Threads&) = delete;
    Threads& operator=(const Threads&) = delete;
};
