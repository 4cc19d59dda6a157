#include "session/import.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "numeric/arrays.h"
#include "numeric/missing_value.h"
#include "numeric/checked_input.h"
#include "numeric/console.h"
#include "numeric/trait_states.h"
#include "session/answers.h"
#include "session/data_file.h"
#include "session/formatted_data.h"
#include "session/globals.h"
#include "session/menu_head.h"
#include "session/species_maps.h"

namespace {

// Capacity of a typed data file name (at most 150 characters).
constexpr int fileNameMax = 150;
// Species names are read into rows of this size (at most 70 characters are kept).
constexpr int speciesRowSize = 75;

// A raw data file named by the user: its name and the open file, closed with the handle
// (a failed import closes every raw file it opened).
struct RawFile {
    char name[fileNameMax + 1] = "";
    DataFile file;

    void Open()
    {
        FILE* fp = ReadDataFileName(name);  // fills name
        file.Adopt(fp, name);
    }
    bool IsOpen() const { return file.IsOpen(); }
    // One number, a whole token: taking the number that begins "12cm" would leave "cm" to be
    // read as the next value or label.
    double Number() { return file.Number(); }
    // Ends the run as at the end of the file, before anything is allocated, when the file
    // cannot hold the given number of values (a count typed far beyond the data).
    void RequireValues(int64_t values) { file.RequireValues(values); }
    // After the last value and label: anything but blanks left means the counts given were
    // smaller than the data, which would otherwise shift silently into labels and values.
    // The one exception is the caption "SIMULATION DATA:" that the simulation writes below
    // each simulated matrix it appends to its files: it ends the first data set's matrix,
    // so those files import as they are written. Nothing is read from the file afterwards.
    void RequireEnd()
    {
        if (!file.AnythingLeft()) return;
        std::string first, second;
        if (file.Token(first) && first == "SIMULATION" && file.Token(second) && second == "DATA:") return;
        std::fprintf(stderr, "\nFile %s holds more values than the counts given.\n", name);
        file.Fail();
    }
    void Close() { file.Close(); }
};

int AskCount(const char* prompt)
{
    std::fprintf(out, "%s", prompt);
    return static_cast<int>(ReadNumberIn("%d\n", "-", 1, 2147483647));
}

// "1 given by default / 2 read labels at the end of file ...": the answer, 1 or 2.
int AskLabelSource(const char* title, const char* fileName, const char* defaultLine)
{
    std::fprintf(out, "%s", title);
    std::fprintf(out, "%s", defaultLine);
    std::fprintf(out, "   2  read labels at the end of file %s\n", fileName);
    return AskOption("1 2");
}

// Labels "1", "2", ... or n tokens read after the matrix in the raw file.
void FillLabels(int source, int n, char** labels, RawFile& file)
{
    for (int i = 0; i < n; ++i) {
        if (source == 1)
            std::snprintf(labels[i], labelSize, "%d", i + 1);
        else
            file.file.Label(labels[i], labelSize - 1);
    }
}

void PrintLabels(const char* head, int n, char** labels)
{
    std::fprintf(out, "%s", head);
    for (int i = 0; i < n; ++i) std::fprintf(out, "%s\t", labels[i]);
    std::fprintf(out, "\n");
}

void ReadTraits(RawFile& bFile)
{
    std::fprintf(out, "%s\n", lineL);
    tcst = AskCount("Number of OTUs: ");
    nch = AskCount("Enter number of traits (characters): ");
    bFile.RequireValues(int64_t{tcst} * nch);
    onsta = newVector<int>(nch + 1);
    chtype = newVector<int>(nch + 1);
    chrange = newVector<double>(nch + 1);
    chLabel = newMatrix<char>(nch + 1, labelSize);
    csm_Float = newMatrix<double>(tcst, nch);
    traitGroups = newVector<int>(nch);

    const int labelSource = AskLabelSource("Labels for traits: \n", bFile.name,
                                           "   1  given by default \n");
    std::fprintf(out, "Trait matrix (B) format (OTUs = Operational Taxonomic Units): \n");
    std::fprintf(out, "   1  OTUs as columns / traits as rows \n");
    std::fprintf(out, "   2  OTUs as rows / traits as columns \n");
    if (AskOption("1 2") == 1) {
        for (int k = 0; k < nch; ++k)
            for (int i = 0; i < tcst; ++i) csm_Float[i][k] = bFile.Number();
    } else {
        for (int i = 0; i < tcst; ++i)
            for (int k = 0; k < nch; ++k) csm_Float[i][k] = bFile.Number();
    }
    FillLabels(labelSource, nch, chLabel, bFile);
    bFile.RequireEnd();
    bFile.Close();

    do {
        std::fprintf(out, "Trait type (1 for dichotomous, 2 for nominal, 3 for interval or ratio "
                          "scale, 4 for ordinal): \n");
        PrintLabels("Traits:     \t", nch, chLabel);
    } while (!ReadLongInput(nch, chtype, "trait types", "1 2 3 4"));

    std::fprintf(out, "Wish to specify groups of traits? 0/1 ");
    hasTraitGroups = ReadOptionIn("0 1");
    if (hasTraitGroups) {
        do {
            PrintLabels("Traits:     \t", nch, chLabel);
        } while (!ReadLongInput(nch, traitGroups, "trait groups", nullptr));
    }
}

void ReadPhylogeny(RawFile& fFile)
{
    std::fprintf(out, "%s\n", lineL);
    std::fprintf(out, "Format of phylogenetic resemblance matrix:\n");
    std::fprintf(out, "   1  a full matrix of phylogenetic distances of %d OTUs by %d OTUs (e.g. as "
                      "given by PHYLOCOM)\n", tcst, tcst);
    std::fprintf(out, "   2  a full matrix of phylogenetic similarities of %d OTUs by %d OTUs in "
                      "the 0-1 range\n", tcst, tcst);
    std::fprintf(out, "   3  a half, lower-diagonal matrix of phylogenetic similarities of %d OTUs "
                      "by %d OTUs in the 0-1 range\n", tcst, tcst);
    const int format = AskOption("1 2 3");
    const int64_t n = tcst;
    fFile.RequireValues(format == 3 ? n * (n + 1) / 2 : n * n);
    phylogenyRese = newMatrix<double>(tcst, tcst);
    double** F = phylogenyRese;
    switch (format) {
    case 1: {
        phylogenyMatrixType = 3;
        double largest = 0;
        for (int i = 0; i < tcst; ++i)
            for (int j = 0; j < tcst; ++j) {
                F[i][j] = fFile.Number();
                if (j >= i) largest = std::max(largest, F[i][j]);
            }
        if (largest > 1) {
            for (int i = 0; i < tcst; ++i)
                for (int j = 0; j < tcst; ++j) F[i][j] /= largest;
            std::fprintf(out, "\nPhylogenetic distances were normalized to values in the range "
                              "[0,1] by Dnorm = D/Dmax\n");
        }
        break;
    }
    case 2:
        phylogenyMatrixType = 1;
        for (int i = 0; i < tcst; ++i)
            for (int j = 0; j < tcst; ++j) F[i][j] = fFile.Number();
        break;
    default:
        phylogenyMatrixType = 1;
        for (int i = 0; i < tcst; ++i)
            for (int j = 0; j <= i; ++j) F[i][j] = F[j][i] = fFile.Number();
        break;
    }
    fFile.RequireEnd();
    fFile.Close();
}

// Community counts of a composition given as one vector per community: none negative,
// and together not more than the OTUs (each community takes the next OTUs in order).
bool CountsFitOTUs()
{
    long long total = 0;
    for (int c = 0; c < ncsm; ++c) {
        if (ncst[c] < 0) return false;
        total += ncst[c];
    }
    return total <= tcst;
}

void ReadComposition(RawFile& wFile)
{
    std::fprintf(out, "%s\n", lineL);
    ncsm = AskCount("Enter number of communities:    ");
    const int labelSource = AskLabelSource("Labels for communities: \n", wFile.name,
                                           "   1  given by default \n");
    std::fprintf(out, "Format of matrix (W) with OTUs performances: \n");
    std::fprintf(out, "   1  Communities as rows \n");
    std::fprintf(out, "   2  Communities as columns\n");
    std::fprintf(out, "   3  Community data is a vector of OTUs performances in each community\n");
    const int layout = AskOption("1 2 3");
    // Given by communities or by OTUs, W holds a value per OTU and community; given as
    // vectors, the OTUs counted for the communities. The file must hold them (and the labels
    // read from it) before W and the labels are allocated.
    const int64_t labelsInFile = labelSource == 2 ? ncsm : 0;
    if (layout != 3) wFile.RequireValues(int64_t{tcst} * ncsm + labelsInFile);
    ncst = newVector<int>(ncsm);
    if (layout == 3) {
        for (;;) {
            std::fprintf(out, "Number of OTUs in each community:\n");
            std::fprintf(out, "Communities:       \t");
            for (int c = 0; c < ncsm; ++c) std::fprintf(out, "%d\t", c + 1);
            std::fprintf(out, "\n");
            if (ReadLongInput(ncsm, ncst, "number of OTUs", nullptr) && CountsFitOTUs()) break;
        }
        int64_t counted = 0;
        for (int c = 0; c < ncsm; ++c) counted += ncst[c];
        wFile.RequireValues(counted + labelsInFile);
    }
    reLabel = newMatrix<char>(ncsm, labelSize);
    cadat = newMatrix<double>(tcst, ncsm);
    if (layout == 1) {
        for (int c = 0; c < ncsm; ++c)
            for (int i = 0; i < tcst; ++i) cadat[i][c] = wFile.Number();
    } else if (layout == 2) {
        for (int i = 0; i < tcst; ++i)
            for (int c = 0; c < ncsm; ++c) cadat[i][c] = wFile.Number();
    } else {
        int otu = 0;
        for (int c = 0; c < ncsm; ++c)
            for (int t = 0; t < ncst[c]; ++t) cadat[otu++][c] = wFile.Number();
    }
    FillLabels(labelSource, ncsm, reLabel, wFile);
    wFile.RequireEnd();
    wFile.Close();

    for (int c = 0; c < ncsm; ++c) {
        bool empty = true;
        for (int i = 0; i < tcst && empty; ++i) empty = cadat[i][c] == 0 || cadat[i][c] == missingValue;
        if (empty)
            std::fprintf(out, "\nPlease check matrix W. Sampling unit %s has all values zero or "
                              "missing (-999), which will generate unreliable results.", reLabel[c]);
    }
}

void ReadSpecies(RawFile& sFile)
{
    nSpp = tcst;
    std::snprintf(whichSpp, sizeof whichSpp, "%s", sFile.name);
    std::fprintf(out, "%s\n", lineL);
    std::fprintf(out, "Species labels are: \n");
    std::fprintf(out, "   1  the first 4 characters preceding each species name\n");
    std::fprintf(out, "   2  to be created by the program\n");
    const int option = AskOption("1 2");
    sFile.RequireValues(tcst);  // a name per OTU
    spp = newMatrix<char>(tcst, speciesRowSize);
    for (int i = 0; i < tcst; ++i)
        sFile.file.SpaceLine(spp[i], labelSize - 1);
    sFile.Close();
    sppRelMap = newMatrix<char>(tcst, ncsm);
    cstSppMap = newMatrix<char>(tcst, tcst);
    CheckSpecies(option);
    SpeciesReleveMap();
}

void AskEnvironmentTypes()
{
    std::fprintf(out, "Types of variables: \n   1 only quantitative variables, same units \n   2 only "
                      "quantitative variables, different units \n   3 only qualitative, non binary "
                      "variables\n   4 only binary variables\n   5 several types \n");
    optEnvVarType = AskOption("1 2 3 4 5");
    temEnvBin = temEnvQual = temEnvQuant = 0;
    auto all = [](int type) {
        for (int j = 0; j < nenv; ++j) envVarType[j] = type;
    };
    switch (optEnvVarType) {
    case 1:
    case 2:
        all(3);
        temEnvQuant = 1;
        return;
    case 3:
        all(2);
        temEnvQual = 1;
        return;
    case 4:
        all(1);
        temEnvBin = 1;
        return;
    default:
        break;
    }
    for (;;) {
        do {
            std::fprintf(out, "Enter variable type (1:binary, 2:nominal, 3:quantitative interval or "
                              "ratio scale, 4:ordinal): \n");
            PrintLabels("Variable:    \t", nenv, envLabel);
        } while (!ReadLongInput(nenv, envVarType, "variable type", "1 2 3 4"));
        temEnvBin = temEnvQual = temEnvQuant = 0;
        for (int j = 0; j < nenv; ++j) {
            if (envVarType[j] == 1) temEnvBin = 1;
            if (envVarType[j] == 2) temEnvQual = 1;
            if (envVarType[j] == 3 || envVarType[j] == 4) temEnvQuant = 1;
        }
        const bool mixed = (temEnvQual && (temEnvQuant || temEnvBin)) || (temEnvQuant && temEnvBin);
        if (mixed) return;
        std::fprintf(out, "Data not mixed as indicated!!!\n");
        std::fprintf(out, "Wish to correct manually? y/n ");
        if (ReadCharIn("y n") == 'y') continue;
        if (temEnvQual)
            optEnvVarType = 3;
        else if (temEnvQuant)
            optEnvVarType = 2;
        else if (temEnvBin)
            optEnvVarType = 4;
        return;
    }
}

// The values of E (communities x variables) from the file, by communities or, when the
// user says so (asked only with several variables), by variables.
void ReadEnvironmentValues(RawFile& file, int communities, int variables, double** E)
{
    bool byVariables = false;
    if (variables > 1) {
        std::fprintf(out, "Data entered by communities(N) or by variables(T)?: ");
        byVariables = ReadCharIn("n t") == 't';
    }
    if (byVariables) {
        for (int j = 0; j < variables; ++j)
            for (int c = 0; c < communities; ++c) E[c][j] = file.Number();
    } else {
        for (int c = 0; c < communities; ++c)
            for (int j = 0; j < variables; ++j) E[c][j] = file.Number();
    }
}

void ReadEnvironment(RawFile& eFile)
{
    std::fprintf(out, "%s\n", lineL);
    nenv = AskCount("Number of environmental variables: ");
    std::snprintf(envName, sizeof envName, "%s", eFile.name);
    const int labelSource = AskLabelSource("Labels for environmental variables: \n", eFile.name,
                                           "   1  given by default\n");
    eFile.RequireValues(int64_t{ncsm} * nenv + (labelSource == 2 ? nenv : 0));
    env = newMatrix<double>(ncsm, nenv);
    envLabel = newMatrix<char>(nenv, labelSize);
    envVarType = newVector<int>(nenv);
    ReadEnvironmentValues(eFile, ncsm, nenv, env);
    FillLabels(labelSource, nenv, envLabel, eFile);
    eFile.RequireEnd();
    eFile.Close();

    for (int c = 0; c < ncsm; ++c) {
        bool missing = true;
        for (int j = 0; j < nenv && missing; ++j) missing = env[c][j] == missingValue;
        if (missing)
            std::fprintf(out, "\nPlease check matrix E. Sampling unit %s has all values missing "
                              "(-999), which will generate unreliable results.", reLabel[c]);
    }
    AskEnvironmentTypes();
}

// The import's own arrays, released with the extents it allocated them with (the
// species maps were allocated for one species per OTU).
void ReleaseImported(int speciesRows)
{
    ReleaseVector(onsta);
    ReleaseVector(chtype);
    ReleaseVector(chrange);
    ReleaseMatrix(chLabel, nch + 1);
    ReleaseMatrix(csm_Float, tcst);
    ReleaseVector(traitGroups);
    ReleaseMatrix(phylogenyRese, tcst);
    ReleaseVector(ncst);
    ReleaseMatrix(reLabel, ncsm);
    ReleaseMatrix(cadat, tcst);
    ReleaseMatrix(spp, speciesRows);
    ReleaseMatrix(sppRelMap, speciesRows);
    ReleaseMatrix(cstSppMap, tcst);
    ReleaseMatrix(env, ncsm);
    ReleaseMatrix(envLabel, nenv);
    ReleaseVector(envVarType);
}

}  // namespace

void OpenEnv(char* fileName, int nCommunities, int* nVariables, double*** E)
{
    nenv = *nVariables = AskCount("Number of environmental variables: ");
    envLabel = newMatrix<char>(nenv, labelSize);
    envVarType = newVector<int>(nenv);
    std::fprintf(out, "Labels for environmental variables: \n");
    std::fprintf(out, "   1  given by default\n");
    std::fprintf(out, "   2  typed\n");
    if (AskOption("1 2") == 1) {
        for (int j = 0; j < nenv; ++j) std::snprintf(envLabel[j], labelSize, "%d", j + 1);
    } else {
        do {
            std::fprintf(out, "Enter labels for variables (max. %d letters, digits or combination):\n",
                         labelSize - 1);
        } while (!ReadLongInput(nenv, labelSize - 1, envLabel, "labels"));
    }
    RawFile file;
    do {
        std::fprintf(out, "Environmental variables filename: ");
        ReadLineIn(file.name, fileNameMax);
        FILE* fp = fopenck(file.name, nullptr, "r");
        file.file.Adopt(fp, file.name);
    } while (!file.IsOpen());
    std::snprintf(fileName, fileNameMax + 1, "%s", file.name);
    std::snprintf(envName, sizeof envName, "%s", file.name);
    file.RequireValues(int64_t{nCommunities} * nenv);
    *E = newMatrix<double>(nCommunities, nenv);
    ReadEnvironmentValues(file, nCommunities, nenv, *E);
    file.RequireEnd();
    file.Close();
    AskEnvironmentTypes();
}

void IFFormat()
{
    tcst = nch = nSpp = ncsm = nenv = 0;
    SMWSize = 1;
    hasPhylogeny = false;
    hasTraitGroups = 0;
    Menu("SPECIFYING THE AVAILABLE INPUT DATA:\n");
    std::fprintf(out, "For each data specified below indicate by 0/1 which are available\n\n");
    std::fprintf(out, "OTUs = Operational Taxonomic Units, refer to species, populations, "
                      "individuals or other taxonomic rank\n");
    std::fprintf(out, "A matrix (B) with trait description of OTUs should be always specified.\n");
    RawFile bFile, fFile, wFile, sFile, eFile;
    bFile.Open();
    std::fprintf(out, "A matrix (F) with phylogenetic resemblances of the OTUs 0/1\t");
    if (ReadOptionIn("0 1") == 1) fFile.Open();
    std::fprintf(out, "A matrix (W) with records of OTUS in commmunities should be always specified.\n");
    wFile.Open();
    std::fprintf(out, "Species names of OTUs 0/1\t");
    if (ReadOptionIn("0 1") == 1) sFile.Open();
    std::fprintf(out, "A matrix (E) with ecosystem variables of the community sites 0/1\t");
    if (ReadOptionIn("0 1") == 1) eFile.Open();

    ReadTraits(bFile);
    hasPhylogeny = fFile.IsOpen();
    if (hasPhylogeny) ReadPhylogeny(fFile);
    ReadComposition(wFile);
    if (sFile.IsOpen()) ReadSpecies(sFile);
    if (eFile.IsOpen()) ReadEnvironment(eFile);

    CountStates(nch, tcst, onsta, csm_Float);
    std::snprintf(dataName, sizeof dataName, "%s", bFile.name);
    WriteFormda(tcst, whichFormda, dataName, csm_Float, cadat);
    ReleaseImported(sFile.name[0] ? tcst : 0);
}
