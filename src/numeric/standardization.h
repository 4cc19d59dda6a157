// Centring, scaling and standardization of the rows or columns of a data matrix, and the
// correlations and covariances between rows built from them.
// Arguments are (rows, cols, source, result), except for the adjustments CorrAdj,
// UnitSum*Adj* and Hellinger*AdjMV, which take (rows, cols, result, source). Every routine
// computes its statistics before writing, so source and result may be the same matrix.
// In the MV routines -999 (compared exactly) takes no part in any statistic; "kept" means
// the result holds -999 there, "untouched" that the result entry is not written.
// A divisor of 0 is replaced by 1 where noted "(0: 1)", so a row of zeros stays zeros.
#pragma once

// ---- Centring ----

// x − mean of the row / column (-999 counted as a number). Return 1.
int CenterRows(int rows, int cols, const double* const* A, double** B);
int CenterCols(int rows, int cols, const double* const* A, double** B);
// x − mean over the values; -999 kept. Return 1.
int CenterRowsMV(int rows, int cols, const double* const* A, double** B);
int CenterColsMV(int rows, int cols, const double* const* A, double** B);
// (x − mean) / √(k − 1) over the k values, so that cross products are covariances; 0 when
// k = 1; -999 kept. The column form takes the root in single precision. Return 1.
int CenterRowsCovMV(int rows, int cols, const double* const* A, double** B);
int CenterColsCovMV(int rows, int cols, const double* const* A, double** B);
// y = x − mean (-999 counted); returns the mean.
double CenterVector(int n, const double* x, double* y);
// Per column, x − the mean of its group's values; groups holds one label per row (any
// integers; groups are matched by label). -999 kept. Returns 1.
int DeviationsGroupMeansMV(int rows, int cols, const double* const* X, double** Y,
                           const int* groups);
// Per row, with m the mean of its positive entries (0 if none): entries ≤ 0 become 0,
// positive entries become x − m (type 1) or m (type 2) and stay unwritten for other types.
int DataPartitionQualQuant(int rows, int cols, const double* const* A, double** B, int type);

// ---- Unit length and z-scores ----

// x / √Σx² per row / column (0: 1), -999 counted. Return 1.
int NormalizeRows(int rows, int cols, const double* const* A, double** B);
int NormalizeMatrixRows(int rows, int cols, const double* const* A, double** B);
int NormalizeCols(int rows, int cols, const double* const* A, double** B);
// x / √Σx² over the values (0: 1); -999 kept. Return 1.
int NormalizeRowsMV(int rows, int cols, const double* const* A, double** B);
int NormalizeColsMV(int rows, int cols, const double* const* A, double** B);
// Per column, x / √Σx² over the values of the rows with sel = 1 (0: 1); the entries of the
// other rows become -999; -999 kept. Returns 1.
int NormalizeColsSelectedRowsMV(int rows, int cols, const double* const* A, double** B,
                                const int* sel);
// y = x / √Σx² over the values (0: 1); -999 positions of y untouched. Returns 1.
int NormalizeVector(int n, const double* x, double* y);
// Per row, (x − mean) / √(SS / cols) with the mean and SS = Σ(x − mean)² over the values but
// the full row length as divisor (0: 1); -999 kept. With flag, flags[i][j] = 1 where the
// absolute result exceeds limit, else 0 (0 at missing entries). Returns 1.
int ZStandardizationRowsMV(int rows, int cols, const double* const* A, double** B,
                           bool flag = false, double limit = 0, int** flags = nullptr);
// Per column, the same with the full column length (rows) as divisor. Returns 1.
int ZStandardizationColsMV(int rows, int cols, const double* const* A, double** B);
// The vector form: (x − mean) / √(SS / n); with flag, flags[i] = 1 where the absolute result
// exceeds limit, else 0 (0 at missing entries). -999 kept. Returns 1.
int ZStandardizationVectorMV(int n, const double* x, double* z, bool flag = false,
                             double limit = 0, int* flags = nullptr);
// (x − mean[i]) / sd[i] per row with given means and deviations; -999 untouched.
// Returns rows.
int ZStandardizationRowsMV(int rows, int cols, const double* mean, const double* sd,
                           const double* const* A, double** B);
// (x − mean[j]) / sd[j] per column; -999 untouched. Returns cols.
int ZStandardizationColsMV(int rows, int cols, const double* mean, const double* sd,
                           const double* const* A, double** B);
// Result first: per column (x − mean) / √Σ(x − mean)² over the values (0: 1), each result
// rounded to single precision, so cross products of two columns are correlations;
// -999 positions untouched. Returns 1.
int CorrAdj(int rows, int cols, double** B, const double* const* A);

// ---- Relative scalings ----

// Result first: x / the row / column total (0: 1), -999 counted. Return 1.
int UnitSumRowsAdj(int rows, int cols, double** B, const double* const* A);
int UnitSumColsAdj(int rows, int cols, double** B, const double* const* A);
// Result first: x / the total of the values (0: 1); -999 kept. Return 1.
int UnitSumRowsAdjMV(int rows, int cols, double** B, const double* const* A);
int UnitSumColsAdjMV(int rows, int cols, double** B, const double* const* A);
// y = x / the total of the values (0: 1); -999 kept. Returns n.
int UnitSumVectorAdjMV(int n, const double* x, double* y);
// Result first: √(x / the total of the values) (0: 1); -999 kept. Return 1.
int HellingerRowsAdjMV(int rows, int cols, double** B, const double* const* A);
int HellingerColsAdjMV(int rows, int cols, double** B, const double* const* A);
// y = x / the largest value, the largest starting at the smallest positive normal float;
// -999 kept. Returns n.
int MaxAdjMV(int n, const double* x, double* y);
// Per row, x / (max − min) of the values (0: 1), the minimum not subtracted; -999 kept.
int RangeRowsAdjMV(int rows, int cols, const double* const* A, double** B);
// Per column, (x − min) / (max − min) of the values (0: 1); -999 kept.
int RangeColsAdjMV(int rows, int cols, const double* const* A, double** B);
// Chi-square deviations from expectation with the totals of the values:
// (x T − r_i c_j) / (√(r_i c_j) T) where r_i > 0 and c_j > 0, x elsewhere; -999 kept.
int DeviationsExpectationsMV(int rows, int cols, const double* const* A, double** B);

// ---- Correlations and covariances between rows ----

// Σ(x − m_x)(y − m_y) around the plain means.
double CenteredCrossProduct2Vec(int n, const double* x, const double* y);
// Pearson correlation of two centred and unit-length vectors; 0 for a constant vector.
double Correlation2Vec(int n, const double* x, const double* y);
// Covariances between the rows of X, both triangles written. Returns 1.
int CovarianceMV(int rows, int cols, const double* const* X, double** C);
// Correlations between the rows of X: the whole matrix when X holds no -999, otherwise the
// pairwise correlations in the upper triangle and the diagonal only. Returns 1.
int CorrelationMV(int rows, int cols, const double* const* X, double** R);
// X holds n1 + n2 rows of p values. Each row of a copy is centred and scaled to unit length
// over its values; R (n2 × n1): R[j][i] = the cross product over the pairs of row i and
// row n1 + j. Returns 1.
int CorrelationPartition(int n1, int n2, int p, const double* const* X, double** R);
