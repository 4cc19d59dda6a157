// The row-pointer matrix of the tests: made by newMatrix, released at the end of its scope,
// zero-filled, filled with one value, or filled from nested lists:
// TestMatrix<double> a{{1, 2}, {3, 4}}. A copy holds its own rows.
#pragma once

#include "numeric/arrays.h"

#include <initializer_list>
#include <utility>
#include <vector>

template <class T>
struct TestMatrix {
    int rows, cols;
    T** m;
    TestMatrix(int r, int c) : rows(r), cols(c), m(newMatrix<T>(r, c)) {}
    TestMatrix(int r, int c, T fill) : TestMatrix(r, c) { Fill(fill); }
    TestMatrix(std::initializer_list<std::initializer_list<T>> values)
        : TestMatrix(static_cast<int>(values.size()), values.size() ? static_cast<int>(values.begin()->size()) : 0)
    {
        int i = 0;
        for (const auto& row : values) {
            int j = 0;
            for (T v : row) m[i][j++] = v;
            i++;
        }
    }
    TestMatrix(const TestMatrix& o) : TestMatrix(o.rows, o.cols)
    {
        for (int i = 0; i < rows; i++)
            for (int j = 0; j < cols; j++) m[i][j] = o.m[i][j];
    }
    TestMatrix(TestMatrix&& o) noexcept : rows(o.rows), cols(o.cols), m(std::exchange(o.m, nullptr)) {}
    TestMatrix& operator=(const TestMatrix&) = delete;
    ~TestMatrix()
    {
        if (m) free2D(m, rows);
    }
    T** get() const { return m; }
    T* operator[](int i) const { return m[i]; }
    void Fill(T v)
    {
        for (int i = 0; i < rows; i++)
            for (int j = 0; j < cols; j++) m[i][j] = v;
    }
    // The entries of row i, or of column j, as a vector.
    std::vector<T> row(int i) const { return std::vector<T>(m[i], m[i] + cols); }
    std::vector<T> col(int j) const
    {
        std::vector<T> v(rows);
        for (int i = 0; i < rows; i++) v[i] = m[i][j];
        return v;
    }
};

// The matrix of doubles that most tests use.
using Matrix = TestMatrix<double>;
