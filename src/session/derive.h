// A session's data derived from another session's ("GETTING DATA FROM ANOTHER SESSION"):
// chosen traits, OTUs, communities and environmental variables, communities pooled by
// groups, changed into the difference between paired communities or averaged over split
// moving windows, written as this session's formatted data file. Also the copy of the
// whole loaded data set that the derivation and the merge rebuild.
#pragma once

#include <string>
#include <vector>

// The loaded data set, held apart from the global session state: everything the
// formatted data file holds that is indexed by OTUs, communities, traits, variables or
// species. Map rows are strings of '0'/'1'.
struct SessionData {
    int nch = 0, ncsm = 0, tcst = 0, nenv = 0, nSpp = 0, nClados = 0;
    std::vector<std::string> chLabel;
    std::vector<int> chtype, onsta, traitGroups;
    std::vector<double> chrange;
    int hasTraitGroups = 0;
    std::vector<std::string> reLabel;
    std::vector<int> ncst;
    std::vector<std::vector<double>> B, W, E;  // B [tcst][nch], W [tcst][ncsm], E [ncsm][nenv]
    std::vector<std::string> envLabel;
    std::vector<int> envVarType;
    int optEnvVarType = 0;
    std::vector<std::string> spp;
    std::vector<std::string> cstSppMap;  // [tcst] rows of nSpp characters
    std::vector<std::string> sppRelMap;  // [nSpp] rows of ncsm characters
    bool hasPhylogeny = false;
    int phylogenyMatrixType = 0;
    std::vector<std::vector<double>> F;          // [tcst][tcst], forms 1 and 3
    std::vector<std::vector<double>> phyloData;  // [tcst][nClados], form 2
    std::vector<int> phylogenyVarType;
};

// Copies the loaded data set (at its current counts) out of the global session state.
SessionData CaptureSessionData();
// Replaces the loaded data set by d: releases the session arrays, allocates every one of
// them for d's sizes (selections and partitions zero-filled) and fills the data.
void InstallSessionData(const SessionData& d);

// The dialogue. On entry whichFormda names the other session's formatted data file (the
// other session's name followed by "Formda.txt"); on return it names this session's new
// file, which has been written, and the derived data set is loaded. The other session's
// files are only read.
void PickSomeFormda();

// Pairs count communities into count/2 units: the number of units, the 1-based unit of
// each community (unitOf) and the unit labels (at most 4 characters).
void SettingNewReleves(int count, int* nUnits, int* unitOf, char** labels);

// Y[g][h] = mean of X over the rows of row group g and the columns of column group h
// (groups numbered from 1), -999 left out and written where no value is left; with opt 1
// the result is rescaled so that its grand total equals the grand total of the sums.
void ConcentrateGroups(int nRows, int nCols, double** X, double** Y, int nRowGroups,
                       const int* rowGroup, int nColGroups, const int* colGroup, int opt);
// For each unit u and row r: Y[r][u-1] = X[r][second community of u] - X[r][first], the
// two in the order of the communities; -999 when either is -999.
void ReleveChange(int nCommunities, double** X, double** Y, int nRows, int nUnits,
                  const int* unitOf);
// Means over windows of width consecutive columns (alongRows false) or rows (true), -999
// left out and written where no value is left; *nWindows = windows formed.
void SplitMovingWinPool(int nRows, int nCols, double** X, double** Y, int width, int* nWindows,
                        bool alongRows);
