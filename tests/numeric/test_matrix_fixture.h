// A row-pointer matrix of doubles for the statistics and standardization tests: filled from
// nested lists or with one value, released at scope exit.
#pragma once

#include "numeric/arrays.h"

#include <initializer_list>
#include <vector>

namespace test_fixture {

class Mat {
public:
    Mat(std::initializer_list<std::initializer_list<double>> rows)
        : rows_(int(rows.size())), cols_(rows.size() ? int(rows.begin()->size()) : 0)
    {
        m_ = newMatrix<double>(rows_, cols_);
        int i = 0;
        for (const auto& r : rows) {
            int j = 0;
            for (double v : r) m_[i][j++] = v;
            i++;
        }
    }
    Mat(int rows, int cols, double fill) : rows_(rows), cols_(cols)
    {
        m_ = newMatrix<double>(rows, cols);
        for (int i = 0; i < rows; i++)
            for (int j = 0; j < cols; j++) m_[i][j] = fill;
    }
    ~Mat() { free2D(m_, rows_); }
    Mat(const Mat&) = delete;
    Mat& operator=(const Mat&) = delete;
    double** get() const { return m_; }
    double* operator[](int i) const { return m_[i]; }
    // The entries of row i, or of column j, as a vector.
    std::vector<double> row(int i) const { return std::vector<double>(m_[i], m_[i] + cols_); }
    std::vector<double> col(int j) const
    {
        std::vector<double> v(rows_);
        for (int i = 0; i < rows_; i++) v[i] = m_[i][j];
        return v;
    }

private:
    int rows_, cols_;
    double** m_;
};

} // namespace test_fixture
