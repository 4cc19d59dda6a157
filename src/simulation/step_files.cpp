/*
 * Starts the per-step output files of a simulation in the current folder and writes the trait data
 * file. Each function opens a file, writes and closes it again, so no handle stays open between
 * calls. Mode "w" discards earlier content, while the z-scores are added with "a";
 * WriteTraitDataFile therefore has to run before AppendTraitZScores, or it would erase them. A
 * failed open throws 4 and leaves the files already created in place.
 */
#include "simulation/step_files.h"

#include <cstdio>
#include <initializer_list>

#include "numeric/checked_input.h"
#include "numeric/console.h"
#include "numeric/printers.h"
#include "session/globals.h"

namespace {

const char traitDataName[] = "TraitData.txt";

// Opens a simulation file in the current folder; one that does not open has been reported
// by fopenck and ends the run with code 4.
FILE* Open(const char* name, const char* mode)
{
    FILE* f = fopenck(name, nullptr, mode);
    if (f == nullptr) throw 4;
    return f;
}

} // namespace

void CreateStepFiles(const SimulationSettings& s)
{
    FILE* f = Open("EnvData.txt", "w");
    std::fprintf(f,
                 "Ecosystem data matrix (simulation steps and community sites in rows, %d environmental variables in "
                 "columns):\n",
                 s.nFactors);
    std::fclose(f);
    f = Open("EnvDataOutliers.txt", "w");
    std::fprintf(f,
                 "Incidence of outliers with absolute z-scores larger than the threshold (%g) found in ecosystem data "
                 "matrix (simulation steps and community sites in rows, %d environmental variables in columns):\n",
                 3.0, s.nFactors);
    std::fclose(f);
    f = Open("CWM_Expected.txt", "w");
    std::fprintf(f,
                 "Expected community weighted means (CWM), standardized to Z scores according to mean and standard "
                 "deviations in the trait matrix matrix (simulation steps and community sites in rows, %d traits in "
                 "columns):\n",
                 s.nTraits);
    std::fclose(f);
    // These files get no heading; opening and closing them empties what an earlier run left, so
    // that later appended rows start from nothing.
    for (const char* name : {"Distances.txt", "Prob.txt", "DensityDependence_AgeRelatedProb.txt", "DispersalProb.txt",
                             "SeedRain.txt", "CommunityData.txt"})
        std::fclose(Open(name, "w"));
    // Without age weighting the file is not touched, so one from an earlier run keeps its old
    // content.
    if (s.ageWeightingOpt) std::fclose(Open("CommunityDataWeightedByAge.txt", "w"));
    std::fclose(Open("AverageAge.txt", "w"));
    f = Open("CWM.txt", "w");
    std::fprintf(f, "Community weighted means (CWM), (simulation steps and community sites in rows, %d traits in columns):\n",
                 s.nTraits);
    std::fclose(f);
}

void WriteTraitDataFile(const SimulationSettings& s)
{
    FILE* f = Open(traitDataName, "w");
    // Source 't' needs traitRaw filled; any other source prints traitCorrelation instead, as
    // generated traits have no values read from a file.
    if (s.traitSource == 't') {
        std::fprintf(f, "Trait data (not standardized, %d OTUs in rows and %d traits in columns):\n", s.nOTUs, s.nTraits);
        PrintMatrixTab(f, s.nOTUs, s.nTraits, s.traitRaw, sDigits);
    } else {
        // Product traits are numbered after the base traits. With 5 traits and 2 products, base is
        // 3 and the products print as traits 4 and 5; a stored pair (0, 2) for the first prints as
        // "Trait 4 = traits 1 x 3", since the pairs are 0-based.
        const int base = s.nTraits - s.nProductTraits;
        std::fprintf(f, "\nTrait correlation matrix (%d traits):\n", base);
        PrintMatrixTab(f, base, base, s.traitCorrelation, sDigits);
        if (s.nProductTraits > 0) {
            std::fprintf(f, "\nTraits generated as the product of other traits: \n");
            for (int i = 0; i < s.nProductTraits; i++)
                std::fprintf(f, "Trait\t%d\t=\ttraits\t%d\tx\t%d\n", base + i + 1, s.productPairs[i][0] + 1,
                             s.productPairs[i][1] + 1);
        }
    }
    std::fclose(f);
}

void AppendTraitZScores(int nOTUs, int nTraits, const double* const* traits, const double* mean, const double* sd)
{
    // Append mode keeps the raw data or correlations written before; each further call adds
    // another block.
    FILE* f = Open(traitDataName, "a");
    std::fprintf(f, "\nTrait data (standardized to Z scores, %d OTUs in rows and %d traits in columns):\n", nOTUs, nTraits);
    PrintMatrixTab(f, nOTUs, nTraits, traits, sDigits);
    std::fprintf(f, "\nTrait means (%d traits):\n", nTraits);
    PrintVectorTab(f, nTraits, mean, sDigits);
    std::fprintf(f, "\nTrait standard deviations (%d traits):\n", nTraits);
    PrintVectorTab(f, nTraits, sd, sDigits);
    std::fclose(f);
    // Reached only once the file is closed, because a failed open has already thrown.
    std::fprintf(out, "\n\nTrait data (standardized to Z scores) saved on file %s\n", traitDataName);
}
