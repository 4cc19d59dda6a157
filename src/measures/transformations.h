// Data transformations by option code: a scalar transformation of every value, then a
// column adjustment, then a row adjustment, applied in place to an nRows x nCols matrix.
// -999 entries are left as they are; a code of 0, or one not offered by the form called,
// leaves the data unchanged at that stage.
//
// Scalar codes: 1 presence (v > 0 becomes 1), 2 sqrt(|v|), 3 log10(v + 1) for v > 0.
// Column and row codes: 1 unit sum, 2 centred and divided by sqrt(n - 1), 3 centred,
// 4 unit length, 5 centred then unit length, 6 chi-square deviations from the
// expectations of the whole matrix, 7 range ((x - min) / (max - min) per column,
// x / (max - min) per row), 8 equal-width class codes, 9 ranks (ties get their mean rank),
// 10 Hellinger; row code 11 Beals smoothing of the rows; column code 12 deviations from
// the group means of each column.
#pragma once

// Column codes 1-5, 7-10, row codes 1-11 (row code 11 smooths with bealsType, bealsSelf
// and bealsUnitSum). nClassesCol and nClassesRow are the class counts of code 8. Returns 1.
int DataTransformationsLib(int nRows, int nCols, double** X, int scalar, int colOpt, int rowOpt,
                           int nClassesCol, int nClassesRow, int bealsType, bool bealsSelf,
                           bool bealsUnitSum);
// The same, also column code 12 with groups (nRows labels). Returns 1.
int DataTransformationsLib(int nRows, int nCols, double** X, int scalar, int colOpt, int rowOpt,
                           int nClassesCol, int nClassesRow, int bealsType, bool bealsSelf,
                           bool bealsUnitSum, const int* groups);
// Column codes 1-10 and row codes 1-10, without Beals smoothing or group deviations.
// Returns 1.
int DataTransformationsLib_D(int nRows, int nCols, double** X, int scalar, int colOpt,
                             int rowOpt, int nClassesCol, int nClassesRow);
