// Work arrays that a routine holds for its own work: matrices of doubles handed on as row
// pointers, and the work arrays each thread keeps across calls.
#pragma once

#include "numeric/arrays.h"

#include <algorithm>
#include <cstddef>
#include <vector>

// A zero-filled rows x cols matrix from newMatrix, released at the end of its scope.
class ScopedMatrix {
public:
    ScopedMatrix(int rows, int cols) : rows_(rows), m_(newMatrix<double>(rows, cols)) {}
    ~ScopedMatrix() { free2D(m_, rows_); }
    ScopedMatrix(const ScopedMatrix&) = delete;
    ScopedMatrix& operator=(const ScopedMatrix&) = delete;
    operator double**() const { return m_; }
    double* operator[](int i) const { return m_[i]; }

private:
    int rows_;
    double** m_;
};

// A row-pointer work matrix that one thread keeps across calls (thread_local): the
// permutation tests recompute their statistics once per permutation, and the matrix grows
// only when a call needs more room. Its rows are valid until the next call.
class WorkMatrix {
public:
    // A rows x cols matrix holding whatever the previous call left.
    double** rows(int r, int c)
    {
        const size_t stride = size_t(std::max(c, 1));
        if (data_.size() < size_t(r) * stride) data_.resize(size_t(r) * stride);
        pointers_.resize(size_t(std::max(r, 1)));
        for (int i = 0; i < r; i++) pointers_[i] = data_.data() + size_t(i) * stride;
        return pointers_.data();
    }
    // A zero-filled rows x cols matrix.
    double** zeroed(int r, int c)
    {
        double** m = rows(r, c);
        for (int i = 0; i < r; i++) std::fill(m[i], m[i] + c, 0.0);
        return m;
    }

private:
    std::vector<double> data_;
    std::vector<double*> pointers_;
};

// The calling thread's own T, made on its first use and kept across calls: the work arrays
// of routines that the permutation loops call in every iteration grow once per thread.
template <class T>
T& perThread()
{
    thread_local T t;
    return t;
}
