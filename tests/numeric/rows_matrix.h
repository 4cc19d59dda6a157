// A matrix held as nested vectors, handed to the routines as row pointers over its own
// copy of the values, and compared as nested vectors: RowsMatrix x({{1, 2}, {3, 4}}).
#pragma once

#include <utility>
#include <vector>

using Rows = std::vector<std::vector<double>>;

class RowsMatrix {
public:
    explicit RowsMatrix(Rows rows) : rows_(std::move(rows))
    {
        for (auto& r : rows_) ptr_.push_back(r.data());
    }
    // A zero-filled n x m matrix.
    RowsMatrix(int n, int m) : RowsMatrix(Rows(n, std::vector<double>(m, 0.0))) {}
    RowsMatrix(const RowsMatrix&) = delete;
    RowsMatrix& operator=(const RowsMatrix&) = delete;
    double** get() { return ptr_.data(); }
    const Rows& rows() const { return rows_; }

private:
    Rows rows_;
    std::vector<double*> ptr_;
};
