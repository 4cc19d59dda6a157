// The program-wide random-number generator and the index lists that build the null data
// of permutation and bootstrap tests.
//
// A list holds n 1-based unit numbers: entry i = u means that unit u takes position i + 1.
// Every draw is gsl_rng_uniform_int(r, m); the sequences depend on that call and on the
// order of the draws, so with one seed the same lists come out in the same order.
// The generator has no lock: no two threads may draw from one generator at the same moment.
// A thread may draw from a generator of its own through a DrawFrom guard (see
// numeric/thread_streams.h for parallel loops that keep the one-thread draw order).
#pragma once

#include <gsl/gsl_rng.h>

// The program-wide MT19937 generator. It exists from program start (GSL's default seed)
// and is replaced by each InitRndNumberGenerator.
extern gsl_rng* r;

// The generator this thread draws from: the one of the innermost DrawFrom guard standing
// on this thread, else r. Code that draws on its own (gsl_rng_uniform_int, gsl_ran_*)
// takes its generator from here, so that it follows the same guards.
gsl_rng* CurrentGenerator();

// While it stands, every draw of this thread through the routines below (and through
// CurrentGenerator) comes from g instead of r. Guards nest; other threads are unaffected.
class DrawFrom {
public:
    explicit DrawFrom(gsl_rng* g);
    ~DrawFrom();
    DrawFrom(const DrawFrom&) = delete;
    DrawFrom& operator=(const DrawFrom&) = delete;

private:
    gsl_rng* previous_;
};

// Replaces r by a new MT19937 generator seeded with gsl_rng_set(seed).
void InitRndNumberGenerator(unsigned long seed);

// A uniform integer from a to b.
int RndIntegers(int a, int b);

// A random permutation of 1 .. n (forward Fisher-Yates, n - 1 draws).
void RndList(int n, int* list);
// The same shuffle applied to the list's current contents.
void RndListSpecified(int n, int* list);
// Shuffles the current contents by n exchanges, each with any position.
void RndListPartial(int n, int* list);

// The selected positions receive a random permutation of their own 1-based position
// numbers (not of the list's previous contents); other entries are untouched.
void RndListSelect(int n, int* list, const bool* selection);
// The same for the positions whose selection is exactly 1.
void RndListSelect(int n, int* list, const int* selection);
// As RndListSelect (selection non-zero) with the permutation drawn now and copied into
// stored (draw true) or taken from stored (draw false); order (1 .. k in some order, k the
// number of selected positions) says in which order the selected positions are written.
// An order that is not a permutation of 1 .. k draws afresh as RndListSelect does.
void RndListSelectSynchronized(int n, int* list, const char* selection, const int* order, int* stored,
                               bool draw);

// n draws with replacement from 1 .. n.
void RndListBootstrap(int n, int* list);
// n draws with replacement from 1 .. N.
void RndListBootstrapN(int N, int n, int* list);

// Within-group permutation, then whole groups as blocks when all groups have one size.
void RndListNestedNew(int n, const int* groups, int* list);
// mode 1 within groups, 2 groups as blocks, 3 both.
void RndListNestedNew(int n, const int* groups, int mode, int* list);
// Within A groups (withinA), then B groups as blocks (blocksB, when all of one size).
void RndListNestedNew(int n, bool withinA, const int* groupsA, bool blocksB, const int* groupsB, int* list);
// The design permutation: within A groups, B groups as blocks, or (blocksWithinA) the B
// groups of each A group exchanged as blocks among themselves. Unequal B sizes, or a B group
// spread over several A groups, skip the block step.
void RndListNestedNew(int n, bool withinA, const int* groupsA, bool blocksB, const int* groupsB, bool blocksWithinA,
                      int* list);
// The design permutation with, when synchronized, the permutation drawn for the first A group
// reused for every later A group of the same size (order as in RndListSelectSynchronized).
void RndListNestedSynchronized(int n, bool withinA, const int* groupsA, bool blocksB, const int* groupsB,
                               bool blocksWithinA, int* list, bool synchronized, const int* order);
// The design permutation over the selected units only (selection non-zero); unselected units
// keep their position. Unequal block sizes print a message on `out` and skip the block step.
void RndListNestedSelect(int n, bool withinA, const int* groupsA, bool blocksB, const int* groupsB,
                         bool blocksWithinA, int* list, const char* selection);
// Permutations within the groups of the flagged levels of a hierarchy of groupings:
// labels[i][j] is the label of group j of level i (null: 1 .. groupsPerLevel[i]),
// unitLabels[i][u] the label of unit u at level i. The list is not reset.
void RndListNested(int n, int levels, const int* flags, const int* groupsPerLevel, const int* const* labels,
                   const int* const* unitLabels, int* list);
// For a distance matrix of m objects with N = m(m - 1)/2 pairs numbered row by row from 1:
// the pair list of a random permutation of the objects.
void RndListMantelRestricted(int N, int* list, int m);
