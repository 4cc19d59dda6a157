// A zero-filled row-pointer matrix for the tests, released at the end of its scope and filled
// from nested lists: TestMatrix<double> a{{1, 2}, {3, 4}}.
#pragma once

#include "numeric/arrays.h"

#include <initializer_list>

template <class T>
struct TestMatrix {
    int rows, cols;
    T** m;
    TestMatrix(int r, int c) : rows(r), cols(c), m(newMatrix<T>(r, c)) {}
    TestMatrix(std::initializer_list<std::initializer_list<T>> values)
        : TestMatrix(static_cast<int>(values.size()), static_cast<int>(values.begin()->size()))
    {
        int i = 0;
        for (const auto& row : values) {
            int j = 0;
            for (T v : row) m[i][j++] = v;
            i++;
        }
    }
    ~TestMatrix() { free2D(m, rows); }
    TestMatrix(const TestMatrix&) = delete;
    TestMatrix& operator=(const TestMatrix&) = delete;
    T* operator[](int i) const { return m[i]; }
    void Fill(T v)
    {
        for (int i = 0; i < rows; i++)
            for (int j = 0; j < cols; j++) m[i][j] = v;
    }
};
