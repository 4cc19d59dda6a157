// Belonging of OTUs to types: the fuzzy belonging U built from the OTUs' similarities (the
// matrix U of the trait analysis and Q of the phylogenetic analysis), its crisp counterpart,
// and the grouping of identical OTUs. Types are numbered by the ascending order of their
// labels: column k of a belonging matrix is the type with the k-th smallest label. A null
// labelling makes each OTU its own type (labels 1 .. nOTU).
#pragma once

// U (nOTU x nTypes): each OTU's mean similarity to the distinct members of each type, as a
// share of its row (identical OTUs of one type weigh once). S holds similarities, or
// dissimilarities when dissim (the similarity is then 1 - d); only its upper triangle is
// read, and its lower triangle is overwritten with it. A missing S[i][j] adds nothing; a type
// that receives nothing stays -999. Rows in parallel, the same result for any thread count.
// Returns false, with U all -999 and S untouched, when nTypes is not the number of distinct
// labels.
bool FuzzyBelonging(int nOTU, int nTypes, double** S, const int* groups, double** U, bool dissim);
// U[i][k] = 1 for the type of OTU i, 0 elsewhere. Returns false, with U all 0, when nTypes
// is not the number of distinct labels.
bool CrispBelonging(int nOTU, int nTypes, const int* groups, double** U);
// labels (1 .. *nGroups) group the objects whose resemblance is exactly 1 (exactly 0 when
// dissim) to an earlier object.
void ClusterIdenticals(int n, const double* const* R, int* labels, int* nGroups, bool dissim);
