// Zero-filled nested arrays: every array of the program is allocated here.
// A matrix is an array of row pointers, each row allocated on its own, so rows can be
// swapped or passed on as vectors. Extents are not stored: callers carry them.
#pragma once

#include <cstddef>
#include <cstdint>

// A matrix of doubles stored as row pointers.
using rowMatrix = double**;

// Extents are 64-bit counts, so a size computed beyond the int range reaches the allocator whole
// (and takes the out-of-memory exit) instead of wrapping; a negative extent takes that exit too.

// Worker behind dim1D: count elements of elemSize bytes, all zero. Note the argument order.
void* dim1D_Clear(int64_t count, uint64_t elemSize);
// count zeroed elements of elemSize bytes; never returns null (out of memory ends the run).
void* dim1D(uint64_t elemSize, int64_t count);
void* dim2D(uint64_t elemSize, int64_t n1, int64_t n2);
void* dim3D(uint64_t elemSize, int64_t n1, int64_t n2, int64_t n3);
void* dim4D(uint64_t elemSize, int64_t n1, int64_t n2, int64_t n3, int64_t n4);
void* dim5D(uint64_t elemSize, int64_t n1, int64_t n2, int64_t n3, int64_t n4, int64_t n5);

// Release a vector, a matrix of rows rows or a 3-D array of n1 x n2 rows and null the
// pointer (a null one is skipped).
template <class T>
inline void ReleaseVector(T*& a);
template <class T>
inline void ReleaseMatrix(T**& a, int64_t rows);
template <class T>
inline void ReleaseArray3D(T***& a, int64_t n1, int64_t n2);

// Release functions take the outer extents used at allocation.
void free1D(void* a);
void free2D(void* a, int64_t n1);
void free3D(void* a, int64_t n1, int64_t n2);
void free4D(void* a, int64_t n1, int64_t n2, int64_t n3);
void free5D(void* a, int64_t n1, int64_t n2, int64_t n3, int64_t n4);

// Takes the out-of-memory exit when bytes exceed the physical memory of the machine, before
// anything is allocated or touched (the allocators check every request themselves; callers
// check the total of a set of arrays that they allocate one by one).
void RequireMemory(uint64_t bytes);

// Estimate, in kilobytes, of the largest block that can currently be allocated.
uint32_t MemoryCheck();

// MemoryCheck with the allocation trial injected (returns true when a block of
// the given number of bytes could be had); used to test the search itself.
uint32_t MemoryCheckWith(bool (*tryAllocate)(uint64_t bytes));

// Typed conveniences over the allocators above (same memory, same release functions).
template <class T>
inline T* newVector(int64_t n) { return static_cast<T*>(dim1D(sizeof(T), n)); }
template <class T>
inline T** newMatrix(int64_t n1, int64_t n2) { return static_cast<T**>(dim2D(sizeof(T), n1, n2)); }
template <class T>
inline T*** newArray3D(int64_t n1, int64_t n2, int64_t n3) { return static_cast<T***>(dim3D(sizeof(T), n1, n2, n3)); }

template <class T>
inline void ReleaseVector(T*& a)
{
    free1D(a);
    a = nullptr;
}

template <class T>
inline void ReleaseMatrix(T**& a, int64_t rows)
{
    free2D(a, rows);
    a = nullptr;
}

template <class T>
inline void ReleaseArray3D(T***& a, int64_t n1, int64_t n2)
{
    free3D(a, n1, n2);
    a = nullptr;
}
