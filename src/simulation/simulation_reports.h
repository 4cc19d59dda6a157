// Reports of the analyses of simulated data sets: the lines of "Summary.txt" (one per
// statistic and analysis), the test results appended to "FinalSimulatedData.txt" after
// each analysis, and the closing tables of the proportions of rejection. Every writer
// takes an open file; labels come from the global session state (`chLabel`, `envLabel`),
// the analysis options from its analysis-option globals.
#pragma once

#include "simulation/rejections.h"

#include <cstdint>
#include <cstdio>

// The traits and predictors of one analysis. Predictors are the nFactors factors, then
// with interactions one row per factor pair (1,2), (1,3), ..., (F-1,F).
struct AnalysisSelection {
    int nTraits;
    const int* traits;       // [nTraits] 1 = in the analysis
    int nFactors;
    int nPredictors;         // nFactors, or nFactors + nFactors(nFactors-1)/2
    const int* predictors;   // [nPredictors] 1 = in the analysis
};

// The 1-based factors (a, b) of interaction row k (from 0) among nFactors factors.
void InteractionPair(int nFactors, int k, int* a, int* b);

// Appends the lines of one analysis of data set `dataSet` to "Summary.txt": with
// `opt_ro` 1-3 one line per statistic, each with the selection prefix; with 4 the
// regression lines, with 5 those of the analysis of variance (the unused pointer may be null).
void WriteSummaryLines(FILE* f, int dataSet, const AnalysisSelection& selection, int opt_ro,
                       const SimulatedResults& results, const RegressionResults* regression,
                       const AnovaResults* anova);

// The trait and predictor numbers of the results block, each with its selection flags.
void WriteSelectionLines(FILE* f, const AnalysisSelection& selection);
// The statistic lines of the results block (`opt_ro` 1-3): the six correlations with E.
void WriteEnvironmentStatistics(FILE* f, const SimulatedResults& results);
// The Beals-smoothing and r(UM) lines of the results block.
void WriteBealsStatistics(FILE* f, const SimulatedResults& results);
// The method and null-model lines of the results block, from the analysis options.
void WriteTestDescription(FILE* f, int nOTUs, const int* nestingGroups);
// The regression table of the results block (`opt_ro` 4).
void WriteRegressionResults(FILE* f, const AnalysisSelection& selection,
                            const RegressionResults& regression);
// The analysis-of-variance tables of the results block (`opt_ro` 5): the community
// selection (nCommunitiesSelected entries), the class states of the selected factors by
// analysed community (states [s][community], nCommunities) and the pseudo-F tables.
void WriteAnovaResults(FILE* f, const AnalysisSelection& selection, int nSelectionEntries,
                       const int* communitySelection, int nCommunities,
                       const double* const* states, const AnovaResults& anova);

// The subset rows of the final tables: outside the combination mode one row each, the
// selection of the analysis; predictor rows outer, trait rows inner.
struct SubsetRows {
    int64_t traitRows, predictorRows;
    const int* const* traits;      // [traitRows][nTraits]
    const int* const* predictors;  // [predictorRows][nPredictors]
};

// What the closing block says about the analysis besides the counts.
struct ProbabilitiesContext {
    int nTraits, nFactors, nPredictors;
    int niter;
    bool randomSample;             // sites analysed as a random sample
    int nCommunities;              // communities analysed in the last data set
    bool bealsReplacedByW;         // the Beals question was answered w
};

// The proportions of rejection that end "FinalSimulatedData.txt": the heading with the
// number of data sets analysed, then one block per subset combination with a selection.
// Nothing when no data set was analysed.
void WriteRejectionProbabilities(FILE* f, const RejectionCounters& counters,
                                 const SubsetRows& rows, const ProbabilitiesContext& context);
