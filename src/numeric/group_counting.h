// Counting the groups of a labelling: groups are numbered by the ascending order of their
// labels (group k is the k-th smallest distinct label), whatever the labels' values.
#pragma once

// nGroups = number of distinct labels among labels[0..n-1]; distinct (room for n) receives
// them in ascending order.
void CountGroups(int n, const int* labels, int* nGroups, int* distinct);
// The same; distinct may be null, and then the list is not formed.
void CountGroupsNew(int n, const int* labels, int* nGroups, int* distinct);
// The same over the elements whose select entry is exactly 1; with none selected nGroups = 0
// and distinct is left untouched.
void CountGroupsSelect(int n, const int* labels, const int* select, int* nGroups, int* distinct);
