// Rao's quadratic entropy (functional diversity from a resemblance between OTUs), the
// Euclidean diversity coefficient, the alpha-beta-gamma partition of diversity, local
// contributions to beta diversity and a nearest-neighbour resemblance.
//
// D is an nSp x nSp resemblance between OTUs: a dissimilarity d, or a similarity s (isDissim
// false) whose dissimilarity is 1 - s. -999 marks an unknown value or resemblance.
// Pair weights come from one int per OTU: with multiply the weight of a pair is w_j * w_k,
// otherwise 1 when w_j or w_k is 1, else 0.
#pragma once

#include <cstddef>
#include <vector>

// ---- One community (x, n values). Each sums all ordered pairs, i = j included, of
// p_i p_j f(d_ij) over the pairs where d_ij, x_i and x_j are all known, with p = x / the total
// of the known values (0 when that total is not positive). Each first mirrors D's upper
// triangle into its lower triangle, so the caller's D ends symmetric. ----

// f = d (or 1 - s), square-rooted when sqrtD.
double RaoIndex(int n, const double* x, double** D, bool isDissim, bool sqrtD);
// f = d when isDissim, else sqrt(1 - s).
double RaoIndex(int n, const double* x, double** D, bool isDissim);
// As the five-argument RaoIndex; D NULL gives the Gini-Simpson index sum_{i != j} p_i p_j.
double RaoIndex_Simpson(int n, const double* x, double** D, bool isDissim, bool sqrtD);
// f = d when isDissim, else sqrt(1 - s), times the pair weight.
double RaoIndex_Weight(int n, const double* x, double** D, bool isDissim, const int* w,
                       bool multiply);
// f as the five-argument RaoIndex, times the pair weight.
double RaoIndex_Weight(int n, const double* x, double** D, bool isDissim, bool sqrtD,
                       const int* w, bool multiply);

// ---- All communities (rows of X, nComm x nSp) into Q. Sum over the pairs j < k (D read in
// its upper triangle only), pairs with an unknown resemblance made up for in proportion
// (Q * sumAll / sumValid). relativize turns each row into shares of its known total first.
// w NULL weighs every pair 1. Return true. ----

// Rao's quadratic entropy (ordered pairs: the sum over j < k doubled).
bool RaoIndex_Weight_Matrix(int nComm, int nSp, double** X, double** D, double* Q,
                            bool isDissim, bool sqrtD, const int* w, bool multiply,
                            bool relativize);
// raoForm true: as the ten-argument form; false: half the weighted sum of squared
// dissimilarities (not doubled).
bool RaoIndex_Weight_Matrix(int nComm, int nSp, double** X, double** D, double* Q,
                            bool isDissim, bool sqrtD, const int* w, bool multiply,
                            bool relativize, bool raoForm);
// The pair terms of RaoIndex_Weight_Matrix (raoForm as there) of an nSp x nSp resemblance D,
// read from both triangles, made once for the many communities and permutations of a test.
class RaoPairTerms {
public:
    RaoPairTerms(int nSp, double** D, bool isDissim, bool sqrtD, bool raoForm);
    // No resemblance is missing.
    bool Complete() const { return complete_; }
    int Size() const { return n_; }
    bool Doubled() const { return doubled_; }
    const double& Term(int a, int b) const { return g_[size_t(a) * size_t(n_) + size_t(b)]; }

private:
    int n_;
    bool complete_ = true, doubled_;
    std::vector<double> g_;
};
// RaoIndex_Weight_Matrix(nComm, nSp, X, D', Q, isDissim, sqrtD, NULL, false, false, raoForm) of
// the table's D with D'[j][k] = D[order[j] - 1][order[k] - 1] (order NULL: D itself), within
// rounding (sums taken in another order), when the table is complete and X holds no missing
// value; only the pairs of nonzero entries of each row are visited. idx is work storage of at
// least nSp entries.
void RaoIndexPresentPairs(const RaoPairTerms& terms, int nComm, double** X, const int* order,
                          double* Q, int* idx);

// Euclidean diversity coefficient: sum over j < k of p_j p_k d_jk^2; presence turns the
// values into 0/1 first (a missing value becomes 0).
bool EuclideanDiversityCoefficient(int nComm, int nSp, double** X, double** D, double* Q,
                                   bool isDissim, const int* w, bool multiply, bool relativize,
                                   bool presence);

// Alpha (mean within-community), gamma (pooled) and beta = gamma - alpha diversity of the rows
// of W by RaoIndex_Simpson with the similarities S (Gini-Simpson when S is NULL), with their
// number equivalents 1/(1 - diversity), betaMult = gammaEq/alphaEq and
// betaProp = (gammaEq - alphaEq)/gammaEq. Returns true.
bool DiversityPartition(int nComm, int nSp, double** W, double** S, double* alpha, double* beta,
                        double* gamma, double* alphaEq, double* betaMult, double* gammaEq,
                        double* betaProp);
// Local contributions to beta diversity from the dissimilarities D (squared: D already holds
// squared dissimilarities). Returns true.
bool LCBD(int n, double** D, double* lcbd, bool squared);
// out[i] = mean of D2[i][k] over the nearest neighbours k of i in D1. Returns true.
bool NNCRD(int n, double** D1, double** D2, double* out);
