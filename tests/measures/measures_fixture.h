// The matrix of the measures tests: the numeric tests' zero-filled row-pointer matrix, which
// may also start filled with one value and be copied.
#pragma once

#include "numeric/matrix_fixture.h"

struct Matrix : TestMatrix<double> {
    using TestMatrix<double>::TestMatrix;
    Matrix(int r, int c, double fill) : TestMatrix<double>(r, c) { Fill(fill); }
    Matrix(const Matrix& o) : TestMatrix<double>(o.rows, o.cols)
    {
        for (int i = 0; i < rows; i++)
            for (int j = 0; j < cols; j++) m[i][j] = o.m[i][j];
    }
    Matrix& operator=(const Matrix&) = delete;
};
