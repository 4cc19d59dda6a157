// Eigenanalysis of symmetric matrices, singular value decomposition and statistics on
// a vector of eigenvalues.
//
// Eigenvalues come in descending order; eigenvector matrices hold one unit-length eigenvector
// per ROW (row i belongs to lambda[i]). The routines returning bool return false when some
// eigenvalue divided by the sum of all eigenvalues is below -0.001 (a clearly negative
// eigenvalue); they fill their results either way. Inputs are left untouched.
#pragma once

#include <gsl/gsl_eigen.h>
#include <gsl/gsl_matrix.h>
#include <gsl/gsl_vector.h>

// Symmetric eigen-decomposition by GSL (Householder tridiagonalization and QL). A must be a
// full symmetric n x n matrix; V (n x n) and lambda (n) are written.
bool EigenHouseholderQL_GSL_D(int n, const double* const* A, double** V, double* lambda);
// Threshold Jacobi eigen-decomposition (at most 30 sweeps); same results as above.
bool Eigen(int n, const double* const* A, double** V, double* lambda);
// The number of eigenvalues whose share of the sum of the positive ones exceeds 1e-5 per cent.
double EigenRank(int p, const double* lambda);

// A (m x n, m >= n) = U diag(s) V': U (m x n) holds the left singular vectors as columns,
// s (n) the singular values descending and V (n x n) the right singular vectors as COLUMNS.
// false, with nothing written, when the decomposition fails (m < n included).
bool SingValueDecomp(int m, int n, const double* const* A, double** U, double* s, double** V);

// The GSL storage of SingValueDecomp, kept by a caller that decomposes many matrices of one
// size (a permutation test): reallocated only when the size changes.
class SvdWork {
public:
    SvdWork() = default;
    ~SvdWork();
    SvdWork(const SvdWork&) = delete;
    SvdWork& operator=(const SvdWork&) = delete;
    // Storage for an m x n decomposition.
    void Fit(int m, int n);
    gsl_matrix *a = nullptr, *v = nullptr;
    gsl_vector *s = nullptr, *work = nullptr;

private:
    void Release();
    int m_ = 0, n_ = 0;
};
// The GSL storage of EigenHouseholderQL_GSL_D, kept by a caller that decomposes many
// matrices of one size: reallocated only when the size changes.
class EigenWork {
public:
    EigenWork() = default;
    ~EigenWork();
    EigenWork(const EigenWork&) = delete;
    EigenWork& operator=(const EigenWork&) = delete;
    void Fit(int n);
    gsl_matrix *a = nullptr, *evec = nullptr;
    gsl_vector* eval = nullptr;
    gsl_eigen_symmv_workspace* work = nullptr;

private:
    void Release();
    int n_ = 0;
};
// EigenHouseholderQL_GSL_D with the caller's work storage.
bool EigenHouseholderQL_GSL_D(int n, const double* const* A, double** V, double* lambda,
                              EigenWork& work);

// SingValueDecomp with the caller's work storage.
bool SingValueDecomp(int m, int n, const double* const* A, double** U, double* s, double** V,
                     SvdWork& work);

// Axis numbers k are 1-based; lambda holds p eigenvalues in descending order.
// Broken-stick expectation for axis k of p: (1/p) sum_{i=k..p} 1/i.
double BrokenStick(int k, int p);
// Bartlett's statistic for the equality of the eigenvalues k .. p of n observations.
double Bartlett_u(int unused, int k, const double* lambda, int n, int p);
// Chi-square upper-tail probability of Bartlett_u.
double Bartlett_uProb(int unused, int k, const double* lambda, int n, int p);
// RV-based dimensionality statistic: lambda_k / sqrt(lambda_k^2 + ... + lambda_p^2).
double RVDIM(int p, int k, const double* lambda);
// Pseudo-F of axis k: lambda_k / (lambda_(k+1) + ... + lambda_p).
double PseudoF_eig(int p, int k, const double* lambda);

// Householder-QL eigen-decomposition through the classic 1-based kernels. V must be
// (n+1) x (n+1) and lambda n+1 long; on return row i of V (columns 0 .. n-1) is the
// eigenvector of lambda[i], i < n.
bool EigenHouseholderQL(int n, const double* const* A, double** V, double* lambda);
// The relative size of the clearly negative part of the spectrum of A: the sum of
// -lambda_i / (sum of all eigenvalues) over the ratios below -0.001 (0 when none).
double EigenHouseholderQL_NegEigen(int n, const double* const* A);

// Correspondence analysis of an r x c table X of non-negative counts: lambda (r+1 entries,
// descending), chi[a] = lambda_a N, row scores [axis][row] (r x r) and column scores
// [axis][column] (r x c); axes with a non-positive eigenvalue get column scores of 0.
void AOC(int r, int c, const double* const* X, double* lambda, double* chi, double** rowScores,
         double** colScores);
