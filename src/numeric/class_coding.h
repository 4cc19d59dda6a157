// Coding of quantitative values into k equal-width classes between a minimum and a
// maximum, and the frequency distribution over such classes. Class codes are 1 .. k,
// stored as double; the minimum falls in class 1, the maximum in class k, and a value
// exactly on an inner class boundary belongs to the lower class. out may be x itself.
// Every routine returns 1, or 0 and writes nothing when k < 1.
#pragma once

// Class codes for the given bounds; values outside them go to class 1 or k, NaN stays.
int ClassesDefinition(int n, const double* x, double* out, int k, double min, double max);
// Class codes between the smallest and the largest of the n values.
int Classes(int n, const double* x, double* out, int k);
// As ClassesDefinition, a -999 that equals neither bound written as -999.
int ClassesDefinitionMV(int n, const double* x, double* out, int k, double min, double max);
// As Classes over the values other than -999, which are kept.
int ClassesMV(int n, const double* x, double* out, int k);
// counts[j] = values in class j + 1 (bounds over all values, -999 counted, NaN skipped);
// limits, when given, receives the upper limit of each class (the last is the maximum).
int FreqDistribution(int n, const double* x, int* counts, int k, double* limits = nullptr);
