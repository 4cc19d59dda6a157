/*
 * Translates between one numbering of the congruence statistics and the three position orders used
 * by the blocks of a test record. Each table row stands at the index equal to its own number, so
 * ResultsOf reaches it by direct indexing; the order columns then point into the record's arrays,
 * while r(UM) lives in scalar fields. StatisticAtPosition goes the other way by searching the same
 * rows, so a change to an order column alters both directions at once.
 */
#include "analysis/statistics_catalogue.h"

// clang-format off
const StatisticInfo statisticCatalogue[statistic::count] = {
//   #   label        report       trace        compares                                  held constant  phyl   tail abs    A   B   C  sim sum
    { 0, "r(TE)",    "r(TE)",    "ro(TE)",    "T with E",                                "-",           false, 1, false,  1,  1,  0,  1,  0},
    { 1, "r(XE)",    "r(XE)",    "ro(XE)",    "X with E",                                "-",           false, 1, false,  0,  0,  1,  0,  1},
    { 2, "r(XE.T)",  "r(XE.T)",  "ro(XE.T)",  "X with E",                                "T",           false, 0, true,   2,  2,  2,  2,  2},
    { 3, "r(XE.TR)", "r(XE.TR)", "ro(XE.TR)", "X with E",                                "T and R",     false, 0, true,   6,  6,  7,  7,  5},
    { 4, "r(RE)",    "r(RE)",    "ro(RE)",    "R with E",                                "-",           false, 1, false,  3,  3,  3,  3,  3},
    { 5, "ro(BF)",   "ro(BF)",   "ro(BF)",    "traits (B, or Sb) with phylogeny (scoresPhyl, or Sf)", "-", true, 1, false, 14, 14, 8, -1, -1},
    { 6, "r(FE)",    "r(FE)",    "ro(FE)",    "F with E",                                "-",           true,  1, false, 15, 15,  9, -1, -1},
    { 7, "ro(PE)",   "ro(PE)",   "ro(PE)",    "P with E",                                "-",           true,  1, false, 16, 16, 10, -1, -1},
    { 8, "ro(PT)",   "ro(PT)",   "ro(PT)",    "P with T",                                "-",           true,  1, false, 17, 17, 11, -1, -1},
    { 9, "ro(PX)",   "ro(PX)",   "ro(PX)",    "P with X",                                "-",           true,  1, false, 18, 18, 12, -1, -1},
    {10, "ro(PX.T)", "ro(PX.T)", "ro(PX.T)",  "P with X",                                "T",           true,  0, true,  19, 19, 13, -1, -1},
    {11, "ro(TE.P)", "ro(TE.P)", "ro(TE.P)",  "T with E",                                "P",           true,  0, true,  20, 20, 14, -1, -1},
    {12, "ro(XE.P)", "ro(XE.P)", "ro(XE.P)",  "X with E",                                "P",           true,  0, true,  21, 21, 15, -1, -1},
    {13, "ro(XE.TP)","ro(XE.TP)","ro(XE.TP)", "X with E",                                "T and P",     true,  0, true,  22, 22, 16, -1, -1},
    {14, "ro(PE.T)", "ro(PE.T)", "ro(PE.T)",  "P with E",                                "T",           true,  0, true,  23, 23, 17, -1, -1},
    {15, "ro(PE.X)", "ro(PE.X)", "ro(PE.X)",  "P with E",                                "X",           true,  0, true,  24, 24, 18, -1, -1},
    {16, "r(TY)",    "r(TY)",    "ro(TY)",    "T with Y",                                "-",           false, 1, false,  7,  8, 19,  8,  6},
    {17, "r(XY)",    "r(XY)",    "ro(XY)",    "X with Y",                                "-",           false, 1, false, 10,  9, 20,  9,  7},
    {18, "r(XY.T)",  "r(XY.T)",  "ro(XY.T)",  "X with Y",                                "T",           false, 0, true,  11, 10, 21, 10,  8},
    {19, "r(XY.TR)", "r(XY.TR)", "ro(XY.TR)", "X with Y",                                "T and R",     false, 0, true,  12, 11, 22, 11,  9},
    {20, "r(VE)",    "r(VE)",    "ro(VE)",    "V with E",                                "-",           false, 1, false,  8,  7,  6,  6,  4},
    {21, "r(RY)",    "r(RY)",    "ro(RY)",    "R with Y",                                "-",           false, 1, false, 13, 12, 23, 12, 10},
    {22, "r(ZY)",    "r(ZY)",    "ro(ZY)",    "Z with Y (scoresY under Procrustes and RV)", "-",        false, 1, false,  9, 13, 24, 13, 11},
    {23, "r(UM)",    "r(UM)",    "ro(BM)",    "trait similarity Sb with co-occurrence M", "-",          false, 1, false, -1, -1, -1, 14, 12},
    {24, "r(GE)",    "r(GE)",    "ro(GE)",    "G with E",                                "-",           false, 1, false,  4,  4,  4,  4, 13},
    {25, "r(RE.G)",  "r(RE_G)",  "ro(RE_G)",  "R with E",                                "G",           false, 0, true,   5,  5,  5,  5, 14},
};
// clang-format on

StatisticResults ResultsOf(const PermTest_FunctionalPhyl_Correl_Input& rec, int k)
{
    // k must be a catalogue number from 0 to 25: it indexes the table directly and is not checked
    // here.
    const StatisticInfo& s = statisticCatalogue[k];
    // r(UM) carries -1 in all three orders, so it has to leave here, before those values would be
    // used as array indexes below.
    if (k == statistic::UM)
        return {rec.obsUM, rec.pValueUM, rec.sesUM, rec.expectedUM, rec.lowerLimitUM,
                rec.upperLimitUM, rec.asymPValueUM};
    // The blocks do not share one order. For r(TY), number 16, the observed value is obsStat[7],
    // the P-value is pValue[8], and the other five results come from position 19 of their arrays.
    return {rec.obsStat[s.orderA], rec.pValue[s.orderB], rec.sesValue[s.orderC],
            rec.expectedValue[s.orderC], rec.lowerLimit[s.orderC], rec.upperLimit[s.orderC],
            rec.asymPValue[s.orderC]};
}

int StatisticAtPosition(char order, int pos)
{
    // Rows are tried in catalogue order. Positions within one order are unique, so at most one row
    // can match.
    for (const StatisticInfo& s : statisticCatalogue) {
        // A letter other than A, B or C yields -2, which no accepted position equals. The test pos
        // >= 0 is needed because r(UM) holds -1: without it a search for -1 would return 23. Order
        // C at position 19 returns 16.
        const int at = order == 'A' ? s.orderA : order == 'B' ? s.orderB : order == 'C' ? s.orderC : -2;
        if (at == pos && pos >= 0) return s.number;
    }
    // Also the result for an unknown letter and for position 25 or above, since the orders run
    // from 0 to 24.
    return -1;
}
