// Analysis-of-variance sums of squares computed directly from an n x n matrix D of
// dissimilarities between sampling units, without coordinates. Every routine reads only the
// upper triangle D[j][k], j < k. With squared true D already holds squared dissimilarities;
// otherwise each entry is squared before use. The sum of squares of a set of m units is
// SS = (1/m) x the sum of d^2 over its pairs (0 for an empty set).
// int membership and selection vectors count an entry of exactly 1; bool ones any true entry.
// Contrast coefficients are indexed by group label - 1: above 0 the positive side, below 0
// the negative side, 0 out of the contrast.
#pragma once

// SS of all n units.
double SumSqDissim(int n, const double* const* D, bool squared);
// SS of the member units.
double WithinGrSqDissim(int n, const double* const* D, const int* members, bool squared);
double WithinGrSqDissim(int n, const double* const* D, const bool* members, bool squared);
// *Qt = SS of the selected units (all when select is null); returns and writes to *Qb the
// between-group SS: Qt minus the SS of each group of selected units sharing a label.
double BetweenGrSqDissim(int n, const double* const* D, const int* labels, double* Qb, double* Qt,
                         const int* select, bool squared);
// SS of a contrast between groups: SS(contrast) - SS(positive side) - SS(negative side).
double GrContrastSqDissim(int n, const double* const* D, const int* labels,
                          const int* coefficients, bool squared);
// The same; *within = SS(positive side) + SS(negative side).
double GrContrastSS(int n, const double* const* D, const int* labels, const int* coefficients,
                    bool squared, double* within);
// The same from three membership vectors: the contrast's units, its positive and its
// negative side.
double GrContrastSS(int n, const double* const* D, const int* const* sets, bool squared,
                    double* within);
double GrContrastSS(int n, const double* const* D, const bool* const* sets, bool squared,
                    double* within);
// Q (g x g, upper triangle): the diagonal holds each group's SS (labels 1 .. g), Q[i][j] the
// between-group SS of the pair of groups i + 1 and j + 1.
void BetweenGrSSPairwise(int n, const double* const* D, double** Q, const int* labels, int g,
                         bool squared);
// Qt = SS of all units, Qb = Qt minus the SS of each membership vector in groups; when
// doContrasts, for contrast i (three membership vectors) Qc[i][0] = its SS and Qc[i][2] =
// its within part.
void GroupSqDissimWZ3(int n, const double* const* D, bool squared, int nGroups,
                      const int* const* groups, const int* const* const* contrasts, double* Qb,
                      double* Qt, int nContrasts, double** Qc, bool doContrasts);
void GroupSqDissimWZ3(int n, const double* const* D, bool squared, int nGroups,
                      const bool* const* groups, const bool* const* const* contrasts, double* Qb,
                      double* Qt, int nContrasts, double** Qc, bool doContrasts);
// Multifactor partition: Q[i][i] main effect of factor i (labels[i] one label per unit),
// Q[j][k] (j < k) the interaction of factors j and k (the largest double when it cannot be
// estimated), *Qcells the SS between the cells of all factors, *Qres = *Qt - *Qcells; contrast
// j of factor i (coefficients contrasts[i][j]) into Qc[i][j]. D holds squared dissimilarities
// when squared, else cross products. *saturated: every unit is its own cell; *incomplete:
// fewer cells than level combinations while some cell holds two or more units.
void Manova(int n, const double* const* D, int nFactors, const int* const* labels,
            const int* select, double* Qcells, double** Q, double* Qres, double* Qt,
            const int* nContrasts, const int* const* const* contrasts, double** Qc, bool squared,
            bool* saturated, bool* incomplete);
// Residuals R (n x p) of the coordinates X from an additive model of 1, 2 or 3 factors
// (model), the factors' 1-based numbers in factors; levels[f][u] is the level code of unit u
// for factor f, levelCodes[f] its nLevels[f] codes.
void Residuals(int n, int p, int nFactors, const int* const* levels, const int* nLevels,
               const int* const* levelCodes, const double* const* X, double** R, int model,
               const int* factors);
// *count += 1 when *a >= *b.
void CompareLambda(const double* a, const double* b, double* count);
// out[i-1][k-1] (i < k, labels 1 .. g) = mean dissimilarity between the units of groups i
// and k; the diagonal and the lower triangle are not written.
void CentroidDist(int n, const double* const* D, const int* labels, int g, double** out);
// Mean dissimilarity between selected units (all when select is null) with different labels.
double AverageDissim(int n, const double* const* D, const int* labels, const int* select);
// Mean of the upper triangle.
double AverageResemblance(int n, const double* const* R);
// Mean, over every ordered pair of different groups (a, b) and every selected unit of a, of
// its smallest dissimilarity to a selected unit of b.
double NearNeighDist(int n, const double* const* D, const int* labels, const int* select);
