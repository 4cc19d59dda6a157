/*
 * Runs the scalar, column and row stages in that order on one matrix, each overwriting X, so a
 * later stage works on the values the earlier one left. Every public form passes through Transform
 * and differs in the Form it supplies, which switches column code 6, row code 11 and column code
 * 12 on or off; a code switched off leaves the data alone without an error. Classes and ranks have
 * one row-wise worker, which columns reach through a transposed copy.
 */
#include "measures/transformations.h"

#include <cmath>
#include <vector>

#include "measures/beals.h"
#include "numeric/class_coding.h"
#include "numeric/missing_value.h"
#include "numeric/progress.h"
#include "numeric/ranks.h"
#include "numeric/standardization.h"

namespace {

// What each form of the entry point offers beyond the shared codes.
struct Form {
    bool columnExpectations;  // column code 6
    bool beals;               // row code 11
    // Borrowed, not copied; a null pointer turns column code 12 into a no-op.
    const int* groups;        // column code 12 when not null
};

void Scalar(int nRows, int nCols, double** X, int code)
{
    // Without this exit, code 0 would reach the last branch below and take logarithms of the
    // positive values.
    if (code < 1 || code > 3) return;
    for (int i = 0; i < nRows; ++i) {
        for (int j = 0; j < nCols; ++j) {
            double& v = X[i][j];
            // The marker is compared exactly and has to be skipped first: code 2 would otherwise
            // turn -999 into about 31.6.
            if (v == missingValue) continue;
            if (code == 1) {
                // Zeros and negative values are kept, so -2 stays -2.
                if (v > 0) v = 1;
            } else if (code == 2) {
                v = std::sqrt(std::fabs(v));
            } else if (v > 0) {
                // A value of 9 becomes 1; values at or below zero are not changed.
                v = std::log10(v + 1);
            }
        }
    }
}

// Class codes (code 8) or ranks (code 9) of every row of A (rows x cols) in place.
void CodeRows(int rows, int cols, double** A, int code, int nClasses)
{
    // One scratch row serves every row: ranks are written here and then copied back, so the
    // ranking never overwrites values it still has to read.
    std::vector<double> result(cols);
    for (int i = 0; i < rows; ++i) {
        if (code == 8) {
            ClassesMV(cols, A[i], A[i], nClasses);
        } else {
            RankVectorAdjMV(cols, A[i], result.data());
            for (int j = 0; j < cols; ++j) A[i][j] = result[j];
        }
    }
}

// Codes 8 and 9 per column: on a transposed copy, one row per column.
void CodeColumns(int nRows, int nCols, double** X, int code, int nClasses)
{
    // The cast widens the product before it is formed: 50000 x 50000 cells would overflow an int.
    // T points into this block, so it must not be resized while T is in use.
    std::vector<double> cells(static_cast<size_t>(nCols) * nRows);
    std::vector<double*> T(nCols);
    for (int j = 0; j < nCols; ++j) {
        T[j] = cells.data() + static_cast<size_t>(j) * nRows;
        for (int i = 0; i < nRows; ++i) T[j][i] = X[i][j];
    }
    // The extents are swapped because each column of X is now a row of length nRows.
    CodeRows(nCols, nRows, T.data(), code, nClasses);
    for (int j = 0; j < nCols; ++j)
        for (int i = 0; i < nRows; ++i) X[i][j] = T[j][i];
}

void Columns(int nRows, int nCols, double** X, int code, int nClasses, const Form& form)
{
    switch (code) {
    case 1: UnitSumColsAdjMV(nRows, nCols, X, X); break;
    case 2: CenterColsCovMV(nRows, nCols, X, X); break;
    case 3: CenterColsMV(nRows, nCols, X, X); break;
    case 4: NormalizeColsMV(nRows, nCols, X, X); break;
    case 5:
        // Centring has to come first, because centring after scaling would change the length
        // again: (1, 3) becomes (-1, 1), then about (-0.71, 0.71).
        CenterColsMV(nRows, nCols, X, X);
        NormalizeColsMV(nRows, nCols, X, X);
        break;
    case 6:
        if (form.columnExpectations) DeviationsExpectationsMV(nRows, nCols, X, X);
        break;
    case 7: RangeColsAdjMV(nRows, nCols, X, X); break;
    case 8:
    case 9: CodeColumns(nRows, nCols, X, code, nClasses); break;
    case 10: HellingerColsAdjMV(nRows, nCols, X, X); break;
    case 12:
        if (form.groups) DeviationsGroupMeansMV(nRows, nCols, X, X, form.groups);
        break;
    default: break;
    }
}

void Rows(int nRows, int nCols, double** X, int code, int nClasses, const Form& form,
          int bealsType, bool bealsSelf, bool bealsUnitSum)
{
    switch (code) {
    case 1: UnitSumRowsAdjMV(nRows, nCols, X, X); break;
    case 2: CenterRowsCovMV(nRows, nCols, X, X); break;
    case 3: CenterRowsMV(nRows, nCols, X, X); break;
    case 4: NormalizeRowsMV(nRows, nCols, X, X); break;
    case 5:
        CenterRowsMV(nRows, nCols, X, X);
        NormalizeRowsMV(nRows, nCols, X, X);
        break;
    case 6: DeviationsExpectationsMV(nRows, nCols, X, X); break;
    case 7: RangeRowsAdjMV(nRows, nCols, X, X); break;
    case 8:
    case 9: CodeRows(nRows, nCols, X, code, nClasses); break;
    case 10: HellingerRowsAdjMV(nRows, nCols, X, X); break;
    case 11:
        // The sampling units are smoothed by their own co-occurrences: X is data,
        // reference and result.
        if (form.beals)
            BealsSmoothing(nRows, nCols, X, X, X, false, 0, nullptr, bealsSelf, bealsType,
                           bealsUnitSum);
        break;
    default: break;
    }
}

int Transform(int nRows, int nCols, double** X, int scalar, int colOpt, int rowOpt,
              int nClassesCol, int nClassesRow, int bealsType, bool bealsSelf, bool bealsUnitSum,
              const Form& form)
{
    HandleEventInfoWhere("DataTransformationsLib");
    Scalar(nRows, nCols, X, scalar);
    Columns(nRows, nCols, X, colOpt, nClassesCol, form);
    Rows(nRows, nCols, X, rowOpt, nClassesRow, form, bealsType, bealsSelf, bealsUnitSum);
    return 1;
}

}  // namespace

int DataTransformationsLib(int nRows, int nCols, double** X, int scalar, int colOpt, int rowOpt,
                           int nClassesCol, int nClassesRow, int bealsType, bool bealsSelf,
                           bool bealsUnitSum)
{
    return Transform(nRows, nCols, X, scalar, colOpt, rowOpt, nClassesCol, nClassesRow,
                     bealsType, bealsSelf, bealsUnitSum, Form{false, true, nullptr});
}

int DataTransformationsLib(int nRows, int nCols, double** X, int scalar, int colOpt, int rowOpt,
                           int nClassesCol, int nClassesRow, int bealsType, bool bealsSelf,
                           bool bealsUnitSum, const int* groups)
{
    // With null groups this behaves exactly like the form without them.
    return Transform(nRows, nCols, X, scalar, colOpt, rowOpt, nClassesCol, nClassesRow,
                     bealsType, bealsSelf, bealsUnitSum, Form{false, true, groups});
}

int DataTransformationsLib_D(int nRows, int nCols, double** X, int scalar, int colOpt,
                             int rowOpt, int nClassesCol, int nClassesRow)
{
    // The Beals arguments are fillers, unread because row code 11 is off in this form.
    return Transform(nRows, nCols, X, scalar, colOpt, rowOpt, nClassesCol, nClassesRow, 0, false,
                     false, Form{true, false, nullptr});
}
