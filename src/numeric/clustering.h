// Agglomerative hierarchical classifications of n objects from a resemblance matrix, each
// fusion recorded in a clusterReport, and their cutting into partitions. Resemblance
// matrices are read in their upper triangle (j > i) only. Method codes: 1 single linkage,
// 2 complete linkage, 3 sum of squares, 4 average linkage UPGMA, 5 average linkage WPGMA.
#pragma once

#include <memory>
#include <string>

// One fusion of a hierarchical classification; n - 1 records describe one of n objects.
// The caller allocates members (n ints) and, for the factorial method, the four arrays.
struct clusterReport {
    double level;          // resemblance at the fusion, or the new group's sum of squares
    double criterion;      // the minimized value (sum-of-squares and factorial methods)
    int nMembers;          // objects of the new group; 0 marks a record left unfilled
    int* members;          // 1-based: those of the first joined group, then the second's
    int node;              // n + 1 for the first fusion, n + 2 for the second, ...
    int lastOfFirst;       // the last member of the first joined group
    double branch1;        // level of the new group minus that of the first joined group
    double branch2;        // the same for the second joined group
    double* firstAxis;     // factorial method: first eigenvector of the pair (2)
    double* firstScores;   // factorial method: first-component scores (m)
    double* secondAxis;    // factorial method: second eigenvector (2)
    double* secondScores;  // factorial method: second-component scores (m)
};

// Linkage clustering (methods 1, 2, 4, 5) of similarities, or of dissimilarities when
// dissim. With sqrtLevel the levels are square roots of dissimilarities (and averages are
// taken over square-rooted dissimilarities). copy false lets the routine consume R.
void LinkageCluster(int n, double** R, clusterReport* rep, bool dissim, bool sqrtLevel,
                    int method, bool copy);
// Joins groups j < k of the g groups of a working matrix (upper triangle): the resemblances
// of the kept group j are updated by the method's rule and row and column k are removed.
void LinkageFusion(int g, int* sizes, int j, int k, double** R, bool dissim, int method);
// Minimum-variance (Ward) clustering; D holds squared dissimilarities when squared.
void SumSqCluster(int n, const double* const* D, clusterReport* rep, bool squared);
// Joins groups j < k of a working matrix of squared distances (similarities when not
// dissim) by the centroid update; row and column k are removed.
void FusionMatrix(int g, int* sizes, int j, int k, double** D, bool dissim);
// Sum-of-squares clustering joining only adjacent groups (adjacency upper triangle,
// non-zero = adjacent). When no adjacent pair is left, the remaining records get
// nMembers = 0.
void SumSqClusterRestrained(int n, const double* const* D, const int* const* adjacency,
                            clusterReport* rep, bool squared);
// Joins the adjacency rows and columns of groups j < k (an entry of the kept group is the
// larger of the two); row and column k are removed.
void TopologyFusion(int g, int* sizes, int j, int k, int** adjacency);

// Factorial clustering of the n rows of X (centred and scaled to unit length first): each
// step joins the pair of rows whose 2 x 2 cross-product matrix has the smallest second
// eigenvalue (level; criterion the first) and replaces them by their first-component scores.
// The caller allocates the four factorial arrays of each record. Node and branch lengths
// are not written.
void HierFactorialClustering(int n, int m, const double* const* X, clusterReport* rep);
// Eigenvalues l1 >= l2 and eigenvectors e1, e2 (2 each) of [[x.x, x.y], [x.y, y.y]], the
// cross products over the positions without -999; l1, e1 and e2 may be null.
void HierFactorialEigen(int m, const double* x, const double* y, double* l1, double* l2,
                        double* e1, double* e2);

// Partition of the n objects into g groups, labels 1 .. g; returns the number of groups
// reached (records with nMembers = 0 are skipped).
int GetClusterPartition(int n, int g, int* labels, const clusterReport* rep);
// The same; for method 3 the fusions are applied in ascending order of their levels.
int GetClusterPartitionNew(int n, int g, int* labels, const clusterReport* rep, int method);
// As GetClusterPartitionNew; *level = level of the last fusion applied (0 when none).
int GetClusterPartitionLevel(int n, int g, int* labels, double* level, const clusterReport* rep,
                             int method);
// The g-group partition and, in which, the label (g - 1 groups) and the label (g groups) of
// the first object that the next fusion moves.
int GetClusterPartitionWhich(int n, int g, int* labels, int* which, const clusterReport* rep);
// Renumbers the labels 1 .. g in place, keeping their order; returns g.
int RenamePartitionLabels(int n, int g, int* labels);
// Rg[j][k] (k >= j) = R between the first objects of groups j + 1 and k + 1.
void TrimRese(int n, int g, const int* labels, const double* const* R, double** Rg);
// Appends the classification as a Newick tree (no closing semicolon); object k is
// names[k - 1]; with lengths, ":%g" branch lengths.
void NewickFormat(int n, const clusterReport* rep, int, const char* const* names, bool,
                  std::string& text, bool withLengths);

// A node of a binary tree.
struct TreeNode {
    int id;
    TreeNode* left;
    TreeNode* right;
    TreeNode* parent;
};
// A new tree node with that identifier and three null links.
std::unique_ptr<TreeNode> NewNode(int id);
