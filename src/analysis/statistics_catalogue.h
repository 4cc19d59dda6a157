// The catalogue of the 26 congruence statistics of a functional-analysis test: one table
// that the engine, the reports, the simulation and the tests all read, so that a value is
// never taken from the wrong position of a results block.
#pragma once

#include "analysis/test_record.h"

// Catalogue numbers: the engine's index of every statistic.
namespace statistic {
enum : int {
    TE = 0, XE, XE_T, XE_TR, RE, BF, FE, PE, PT, PX, PX_T, TE_P, XE_P, XE_TP, PE_T, PE_X,
    TY, XY, XY_T, XY_TR, VE, RY, ZY, UM, GE, RE_G,
    count  // 26
};
}

struct StatisticInfo {
    int number;              // catalogue number 0..25
    const char* label;       // "r(TE)", as the simulation reports write it
    const char* reportLabel; // as the functional-analysis report writes it ("r(RE_G)")
    const char* traceLabel;  // as the random-results trace writes it ("ro(BM)" for r(UM))
    const char* compares;    // the two data compared
    const char* heldConstant;  // data held constant by a partial statistic, "-" for none
    bool needsPhylogeny;     // computed only when the phylogeny enters the test
    int tail;                // tail code of Pvalue: 1 upper, 0 the side of the null median
    bool absolute;           // partial statistic: counted on absolute values with twoTailedTest
    int orderA;              // position in obsStat; -1 for r(UM) (obsUM ...)
    int orderB;              // position in pValue; -1 for r(UM)
    int orderC;              // position in sesValue, expectedValue, lowerLimit, upperLimit, asymPValue; -1 for r(UM)
    int simulationCounter;   // position among the simulation's 15 rejection counters, -1 if none
    int simulationSummary;   // line of the simulation's Summary.txt block (0..14), -1 if none
};

extern const StatisticInfo statisticCatalogue[statistic::count];

// Tail code of statistic k for Pvalue.
inline int statisticTail(int k) { return statisticCatalogue[k].tail; }

// The seven results of one statistic, read from the record's blocks at its positions.
struct StatisticResults {
    double observed, p, ses, expected, lower, upper, asymP;
};
StatisticResults ResultsOf(const PermTest_FunctionalPhyl_Correl_Input& rec, int k);

// Catalogue number of the statistic at position pos of order A, B or C ('A', 'B', 'C'); -1
// when pos is out of range.
int StatisticAtPosition(char order, int pos);
