// Classic numerical kernels on 1-based vectors and matrices: Householder tridiagonalization,
// implicit-shift QL eigenvalues and their sorting, Gauss-Jordan elimination, Cholesky
// decomposition, quicksort with a companion vector, indexing, tie-corrected ranks and the robust
// hypotenuse. The rest of the library is 0-based; Convertn_n1 / Convertn1_n copy between the two.
//
// A 1-based vector v[nl..nh] is one block with a spare element in front (v[nl] is its second
// element). The allocators live in namespace nr because `vector` would clash with std::vector.
// tred2, tqli, eigsrt and gaussj take rowMatrix arrays with one extra row and column (element 0
// unused), as Convertn_n1 fills them; dmatrix/imatrix matrices work as well.
#pragma once

#include <cstdint>

namespace nr {

float* vector(long nl, long nh);
int* ivector(long nl, long nh);
uint32_t* lvector(long nl, long nh); // 32-bit "long" elements
char* cvector(long nl, long nh);
double* dvector(long nl, long nh);
void free_vector(float* v, long nl, long nh = 0);
void free_ivector(int* v, long nl, long nh = 0);
void free_lvector(uint32_t* v, long nl, long nh = 0);
void free_cvector(char* v, long nl, long nh = 0);
void free_dvector(double* v, long nl, long nh = 0);

// m[nrl..nrh][ncl..nch]: one block of row pointers into one contiguous block of elements.
double** dmatrix(long nrl, long nrh, long ncl, long nch);
int** imatrix(long nrl, long nrh, long ncl, long nch);
void free_matrix(float** m, long nrl, long nrh, long ncl);
void free_dmatrix(double** m, long nrl, long nrh, long ncl);
void free_imatrix(int** m, long nrl, long nrh, long ncl);
// Releases only the row-pointer block of a submatrix.
void free_submatrix(void* m, long nrl);

} // namespace nr

// Prints the message, then the request to restart, on standard error and ends the run (status 1).
[[noreturn]] void nrerror(const char* message);

// B[i + 1][j + 1] = A[i][j] (B has rows + 1 rows of cols + 1 elements).
void Convertn_n1(int rows, int cols, const double* const* A, double** B);
// B[i][j] = A[i + 1][j + 1].
void Convertn1_n(int rows, int cols, const double* const* A, double** B);

// sqrt(a*a + b*b) without overflow.
double pythag(double a, double b);

// Householder reduction of the symmetric a[1..n][1..n] to tridiagonal form: diagonal d[1..n],
// off-diagonal e[1..n] (e[1] = 0); a is replaced by the orthogonal transformation.
void tred2(double** a, int n, double* d, double* e);
// QL with implicit shifts on the tridiagonal (d, e): eigenvalues into d, eigenvectors (columns)
// accumulated into z. More than 30 iterations for one eigenvalue ends the run.
void tqli(double* d, double* e, int n, double** z);
// Sorts eigenvalues d[1..n] descending, exchanging the columns of v alike.
void eigsrt(double* d, double** v, int n);

// Gauss-Jordan elimination with full pivoting: a[1..n][1..n] becomes its inverse and
// b[1..n][1..m] the solutions. A singular matrix is reported on standard error and it carries on.
void gaussj(double** a, int n, double** b, int m);
// The same, silent: 1 on success, 0 for a singular matrix (a and b then partly transformed).
int gaussj_WZ(double** a, int n, double** b, int m);

// Cholesky decomposition of the 0-based a[0..n-1][0..n-1]: the factor's diagonal into p, the
// rest into a's lower triangle (upper triangle untouched). 1 on success; on a pivot <= 0 prints
// "\ncholdc failed" on standard output and returns 0.
int choldc(double** a, int n, double* p);

// Quicksort of arr[1..n] ascending, moving brr[1..n] alike.
void sort2(int n, double* arr, double* brr);
void sort2(int n, double* arr, int* brr);
void sort2(int n, int* arr, int* brr);
void sort2(int n, int* arr, double* brr);
// indx[1..n] such that arr[indx[1]] <= arr[indx[2]] <= ...
void indexx(int n, const double* arr, int* indx);
void indexx(int n, const int* arr, int* indx);
// Replaces the sorted w[1..n] by its ranks, ties by their mean rank; s = sum of t^3 - t over ties.
void crank(int n, double* w, double* s);
