/*
 * Builds zero-filled arrays of up to five dimensions as pointer arrays whose rows are separate
 * blocks. Each multi-dimensional allocator checks an estimate of the whole array against physical
 * memory, allocates its pointer level and fills it through the allocator one dimension lower, down
 * to dim1D_Clear. A refused request ends the process in OutOfMemory, so callers get no null to
 * test. The release functions walk the same levels, trusting the extents passed in.
 * MemoryCheckWith stands apart and searches for the largest block a trial function grants.
 */
#include "numeric/arrays.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include <unistd.h>

namespace {

[[noreturn]] void OutOfMemory()
{
    std::fputs("\nOUT OF MEMORY !!!\n", stderr);
    std::fputs("\nPress RETURN to exit.\n", stderr);
    std::fputs("\a", stderr);
    int c;
    // Stopping at end of input as well as at Return keeps a run with closed input from looping
    // here forever.
    while ((c = std::fgetc(stdin)) != EOF && c != '\n') {
    }
    std::exit(1);
}

bool TryMalloc(uint64_t bytes)
{
    if (bytes > static_cast<uint64_t>(SIZE_MAX)) return false;
    void* p = std::malloc(static_cast<size_t>(bytes));
    if (p == nullptr) return false;
    std::free(p);
    return true;
}

// Bookkeeping of the allocator per block (size and alignment), counted in the estimates of
// nested arrays.
constexpr uint64_t blockOverhead = 16;

uint64_t PhysicalMemory()
{
    static const uint64_t bytes = [] {
        const long pages = sysconf(_SC_PHYS_PAGES);
        const long pageSize = sysconf(_SC_PAGESIZE);
        if (pages <= 0 || pageSize <= 0) return UINT64_MAX;  // unknown: no limit of our own
        return static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize);
    }();
    return bytes;
}

// a * b + c, saturated at UINT64_MAX.
uint64_t SaturatedMulAdd(uint64_t a, uint64_t b, uint64_t c)
{
    // Dividing tests for overflow without causing it; b = 0 is excluded to avoid a division by
    // zero.
    if (b != 0 && a > (UINT64_MAX - c) / b) return UINT64_MAX;
    return a * b + c;
}

// Bytes of n blocks of blockBytes each behind an array of n pointers (negative n: no bytes,
// the allocator refuses it).
uint64_t RowsBytes(int64_t n, uint64_t blockBytes)
{
    if (n < 0) return 0;
    // With 8-byte pointers, 3 rows of 4 doubles give 3 * (48 + 8) + 16 = 184 bytes, each row being
    // 4 * 8 + 16 = 48.
    return SaturatedMulAdd(static_cast<uint64_t>(n), blockBytes + sizeof(void*), blockOverhead);
}

uint64_t BlockBytes(int64_t n, uint64_t elemSize)
{
    if (n < 0) return 0;
    return SaturatedMulAdd(static_cast<uint64_t>(n), elemSize, blockOverhead);
}

} // namespace

void RequireMemory(uint64_t bytes)
{
    if (bytes > PhysicalMemory()) OutOfMemory();
}

void* dim1D_Clear(int64_t count, uint64_t elemSize)
{
    const int64_t n = count;
    // Tested before the cast to unsigned, which would turn -1 into a huge count.
    if (n < 0) OutOfMemory();
    if (elemSize != 0 && static_cast<uint64_t>(n) > SIZE_MAX / elemSize) OutOfMemory();
    const size_t bytes = static_cast<size_t>(n) * static_cast<size_t>(elemSize);
    // Comes before the allocation because new may succeed on memory the system cannot back, and
    // memset then writes to every byte.
    RequireMemory(bytes);
    char* block = nullptr;
    try {
        // Allocated as char, so free1D must release it as char; no constructors run, and elements
        // start as plain zero bytes.
        block = new char[bytes];
    } catch (const std::bad_alloc&) {
        OutOfMemory();
    }
    std::memset(block, 0, bytes);
    return block;
}

void* dim1D(uint64_t elemSize, int64_t count)
{
    // The two functions take their arguments in opposite order, and a swap would compile silently
    // since both are integers.
    return dim1D_Clear(count, elemSize);
}

void* dim2D(uint64_t elemSize, int64_t n1, int64_t n2)
{
    RequireMemory(RowsBytes(n1, BlockBytes(n2, elemSize)));
    void** a = static_cast<void**>(dim1D(sizeof(void*), n1));
    for (int64_t i = 0; i < n1; i++) a[i] = dim1D(elemSize, n2);
    return a;
}

void* dim3D(uint64_t elemSize, int64_t n1, int64_t n2, int64_t n3)
{
    RequireMemory(RowsBytes(n1, RowsBytes(n2, BlockBytes(n3, elemSize))));
    void** a = static_cast<void**>(dim1D(sizeof(void*), n1));
    for (int64_t i = 0; i < n1; i++) a[i] = dim2D(elemSize, n2, n3);
    return a;
}

void* dim4D(uint64_t elemSize, int64_t n1, int64_t n2, int64_t n3, int64_t n4)
{
    RequireMemory(RowsBytes(n1, RowsBytes(n2, RowsBytes(n3, BlockBytes(n4, elemSize)))));
    void** a = static_cast<void**>(dim1D(sizeof(void*), n1));
    for (int64_t i = 0; i < n1; i++) a[i] = dim3D(elemSize, n2, n3, n4);
    return a;
}

void* dim5D(uint64_t elemSize, int64_t n1, int64_t n2, int64_t n3, int64_t n4, int64_t n5)
{
    RequireMemory(RowsBytes(n1, RowsBytes(n2, RowsBytes(n3, RowsBytes(n4, BlockBytes(n5, elemSize))))));
    void** a = static_cast<void**>(dim1D(sizeof(void*), n1));
    for (int64_t i = 0; i < n1; i++) a[i] = dim4D(elemSize, n2, n3, n4, n5);
    return a;
}

void free1D(void* a)
{
    delete[] static_cast<char*>(a);
}

void free2D(void* a, int64_t n1)
{
    if (a == nullptr) return;
    void** p = static_cast<void**>(a);
    // Rows go first, since their addresses are stored in the block freed last. An n1 smaller than
    // at allocation leaks rows; a larger one reads past the pointers.
    for (int64_t i = 0; i < n1; i++) free1D(p[i]);
    free1D(a);
}

void free3D(void* a, int64_t n1, int64_t n2)
{
    if (a == nullptr) return;
    void** p = static_cast<void**>(a);
    for (int64_t i = 0; i < n1; i++) free2D(p[i], n2);
    free1D(a);
}

void free4D(void* a, int64_t n1, int64_t n2, int64_t n3)
{
    if (a == nullptr) return;
    void** p = static_cast<void**>(a);
    for (int64_t i = 0; i < n1; i++) free3D(p[i], n2, n3);
    free1D(a);
}

void free5D(void* a, int64_t n1, int64_t n2, int64_t n3, int64_t n4)
{
    if (a == nullptr) return;
    void** p = static_cast<void**>(a);
    for (int64_t i = 0; i < n1; i++) free4D(p[i], n2, n3, n4);
    free1D(a);
}

uint32_t MemoryCheckWith(bool (*tryAllocate)(uint64_t bytes))
{
    // Doubling search for the largest obtainable block, then a refinement that halves
    // its step after each answer. Sizes are kept in 64 bits and capped at what the
    // 32-bit result can hold; the number of trials is bounded.
    const uint64_t cap = 0xFFFFFFFFull;
    uint64_t size = 1000;
    double e = 1.0;
    int d = 1;
    bool obtained = false, refining = false;
    for (int tries = 0; d <= 30 && tries < 64 && size > 0; tries++) {
        if (tryAllocate(size * 1024ull)) {
            if (!refining) {
                obtained = true;
                if (size >= cap) {
                    size = cap;
                    break;
                }
                size = size * 2 > cap ? cap : size * 2;
            } else {
                e /= 2;
                d++;
                double next = static_cast<double>(size) * (1 + e);
                size = next >= static_cast<double>(cap) ? cap : static_cast<uint64_t>(next);
            }
        } else if (obtained) {
            // If 4000 succeeds and 8000 fails, e drops to 0.5 and the next trial is 8000 / 1.5 =
            // 5333; a success there leads to 5333 * 1.25 = 6666.
            e /= 2;
            d++;
            refining = true;
            size = static_cast<uint64_t>(static_cast<double>(size) / (1 + e));
        } else {
            // Nothing has succeeded yet: 1000 falls to 500, 250 and so on, reaching 0 after ten
            // failures, which ends the loop.
            size >>= 1;
        }
    }
    // The guard keeps 0 and 1 from wrapping round in the unsigned subtraction.
    return size < 2 ? 0u : static_cast<uint32_t>(size - 2);
}

uint32_t MemoryCheck()
{
    return MemoryCheckWith(TryMalloc);
}
