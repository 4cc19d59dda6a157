// The iterations of a test allocate nothing: a test of 40 evaluations makes as many
// allocations as one of 10. Counts every operator new of this test program.
#include "analysis/engine.h"

#include "analysis/engine_fixture.h"
#include "numeric/random_lists.h"
#include "numeric/thread_count.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<long> allocations{0};
}

void* operator new(std::size_t n)
{
    allocations++;
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
// The library's temporary buffers (std::stable_sort) take the nothrow forms: they must come
// from the same heap as the deletes below.
void* operator new(std::size_t n, const std::nothrow_t&) noexcept
{
    allocations++;
    return std::malloc(n ? n : 1);
}
void* operator new[](std::size_t n, const std::nothrow_t& tag) noexcept { return operator new(n, tag); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

using namespace engine_fixture;

namespace {

struct Mode {
    const char* name;
    int opt_ro;
    char corr, shuffle;
    bool phylogeny, within, bootstrap;
};

long AllocationsOfATest(const Mode& m, int niter)
{
    Data d;
    PermTest_FunctionalPhyl_Correl_Input rec = d.Record(niter, m.opt_ro, m.corr, m.phylogeny);
    rec.optTaxaSiteShuffle = m.shuffle;
    rec.withinPlotPermDiversityOpt = m.within;
    rec.doBootstrapOpt = m.bootstrap;
    InitRndNumberGenerator(8);
    const long before = allocations;
    PermTest_FunctionalPhyl_Correl(&rec);
    return allocations - before;
}

}  // namespace

TEST(PermutationEngineAllocations, TheIterationLoopAllocatesNothing)
{
    Threads one(1);
    const Mode modes[] = {
        {"Mantel, taxa shuffle, phylogeny", 1, 'm', 't', true, false, false},
        {"Mantel, within-plot shuffle", 1, 'm', 't', false, true, false},
        {"Mantel, site shuffle", 1, 'm', 's', true, false, false},
        {"Rd", 1, 'r', 't', false, false, false},
        {"Procrustes", 2, 'm', 't', true, false, false},
        {"RV", 3, 'm', 't', true, false, false},
        {"regression", 4, 'm', 't', true, false, false},
        {"analysis of variance", 5, 'm', 't', true, false, false},
        {"bootstrap", 1, 'm', 't', false, false, true},
    };
    for (const Mode& m : modes) {
        AllocationsOfATest(m, 10);  // work arrays kept by the thread grow here
        EXPECT_EQ(AllocationsOfATest(m, 10), AllocationsOfATest(m, 40)) << m.name;
    }
}
