// Information content of a distribution of abundances as the mean length, in bits, of an
// optimal prefix (Huffman) code for its relative frequencies, and the linear
// interpolation of a series of sampling units onto a regular time or spatial scale.
#pragma once

#include <cstdint>

// A Huffman code table; every array is 1-based with 4N - 1 entries, allocated by the
// caller. Symbols are 1 .. N, internal nodes N + 1, N + 2, ...
struct huffcode {
    uint32_t* codeBits;     // per symbol: bit l set when the l-th step towards the root is a right branch
    uint32_t* codeLengths;  // per symbol: number of bits (0 for a symbol of frequency 0)
    uint32_t* left;         // per internal node (numbered from 1): the first node joined
    uint32_t* right;        // per internal node: the second node joined
    uint32_t nSymbols;      // N
    uint32_t root;          // number of the last node formed
};

// Sifts the node at heap position i down so that the smallest frequency is on top
// (heap and freq 1-based; n entries on the heap).
void hufapp(uint32_t* heap, const uint32_t* freq, uint32_t n, uint32_t i);
// Builds the Huffman code of the N frequencies freq[1..N]; longest receives the 0-based
// number of the first symbol with the longest code, maxLength that length.
void hufmak(const uint32_t* freq, uint32_t N, uint32_t* longest, uint32_t* maxLength,
            huffcode* code);

// Expected code length, in bits, of the relative frequencies of the positive entries of
// v (entries <= 0, -999 included, have frequency 0); 0 with fewer than 3 positive entries.
double ComplexityVector(int n, const double* v);
// The same, also writing each entry's code length (0 for entries without frequency).
double ComplexityVectorHuffCode(int n, const double* v, int* codeLengths);
// ComplexityVector of the row totals of A (-999 entries left out of the totals).
double ComplexityRows(int rows, int cols, const double* const* A);

// Interpolates the n x p series X, measured at the strictly increasing times t, linearly
// at the m new times s; a new time that is not a whole number between the whole parts
// of t[0] and t[n-1] gets 0, and results below 0.00001 become 0. Writes the result to
// "Interpolated.txt" in the current folder. Returns 1; 0, with no file written, when the
// times do not increase, m < 1, or the file cannot be created.
int Interpolate(int n, int p, const double* const* X, const double* t, int m, const double* s,
                int digits);
// The same on the regular scale from the whole part of t[0] with the given step (> 0).
int Interpolate(int n, int p, const double* const* X, const double* t, double step, int digits);
