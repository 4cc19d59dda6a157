#include "session/formatted_data.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include "numeric/arrays.h"
#include "numeric/checked_input.h"
#include "numeric/printers.h"
#include "numeric/progress.h"
#include "session/globals.h"
#include "numeric/trait_states.h"
#include "session/data_file.h"

const char formdaLayoutTag[] = "25Jun2016";
const char formdaPreviousTag[] = "18Jan2008";
const char formdaSectionedTag[] = "07Jul2011";

namespace {

// B and W always keep 6 significant digits, whatever the preference sDigits.
constexpr int dataDigits = 6;

// A map entry is the character '1' or '0'; anything else (a zero-filled entry) is
// written as '0' so the map stays in line when it is read back.
char MapChar(char c) { return c == '1' ? '1' : '0'; }

uint64_t Values(int64_t n) { return BytesOfValues(static_cast<uint64_t>(n)); }

// The species section: its file name and nSpp names (a value each), the species-by-community
// and the OTU-by-species maps (a character per entry).
uint64_t SpeciesBytes(int64_t species, int64_t communities, int64_t otus)
{
    return Values(species + 1) + static_cast<uint64_t>(species) * static_cast<uint64_t>(communities + otus);
}

// Each reader below first checks that the rest of the file can hold what the counts just read
// call for, so that a hand-edited count ends the reading before anything is allocated for it.

// Traits: labels, types, ranges and numbers of states.
void ReadTraitDescriptions(DataFile& file)
{
    nch = file.Count();
    file.RequireValues(4 * int64_t{nch});
    chLabel = newMatrix<char>(nch, labelSize);
    file.Labels(nch, chLabel, labelSize - 1);
    chtype = newVector<int>(nch);
    file.Ints(nch, chtype);
    chrange = newVector<double>(nch);
    for (int k = 0; k < nch; ++k) chrange[k] = file.Double();
    onsta = newVector<int>(nch);
    file.Ints(nch, onsta);
}

// Communities: labels; then the number of OTUs, the OTUs per community and the cover codes.
void ReadCommunityDescriptions(DataFile& file)
{
    ncsm = file.Count();
    file.RequireValues(2 * int64_t{ncsm} + 1);  // labels, tcst, OTUs per community
    reLabel = newMatrix<char>(ncsm, labelSize);
    file.Labels(ncsm, reLabel, labelSize - 1);
    tcst = file.Count();
    // OTUs per community, the cover codes, then W and B (or a token of trait codes per OTU).
    file.RequireValues(ncsm + 7 + int64_t{tcst} * ncsm + (nch > 0 ? tcst : 0));

    AllocateSessionVectors();
    file.Ints(ncsm, ncst);
    for (double& c : ca_code) c = file.Double();
}

// B and W after the layout tag, or, in the oldest layout, per OTU a token of trait codes and
// its composition values. True for the current layout.
bool ReadTraitsAndComposition(DataFile& file)
{
    cadat = newMatrix<double>(tcst, ncsm);
    csm_Float = newMatrix<double>(tcst, nch);
    std::string tag = file.RequiredToken();
    const bool current = tag == formdaLayoutTag;
    if (current || tag == formdaPreviousTag) {
        file.Matrix(tcst, nch, csm_Float);
        file.Matrix(tcst, ncsm, cadat);
    } else {
        for (int i = 0; i < tcst; ++i) {
            if (i > 0) tag = file.RequiredToken();
            DecodeTraitPairs(tag, nch, csm_Float[i]);
            for (int j = 0; j < ncsm; ++j) cadat[i][j] = file.Double();
        }
    }
    return current;
}

void ReadEnvironment(DataFile& file)
{
    file.RequireValues(int64_t{nenv} * (ncsm + 1) + 1);  // labels, the file name, E
    envVarType = newVector<int>(nenv);
    envLabel = newMatrix<char>(nenv, labelSize);
    char first[labelSize];
    file.Label(first, labelSize - 1);
    int firstLabel = 0;
    if (std::strcmp(first, versionFormda) == 0) {
        optEnvVarType = file.Int();
        file.Ints(nenv, envVarType);
    } else {
        // Untagged section: its first token is the first label, every variable is
        // quantitative in its own units.
        optEnvVarType = 2;
        for (int j = 0; j < nenv; ++j) envVarType[j] = 3;
        std::strcpy(envLabel[0], first);
        firstLabel = 1;
    }
    file.Labels(nenv - firstLabel, envLabel + firstLabel, labelSize - 1);
    // The file name is a line field: it may hold blanks (a merge joins two names).
    file.Line(envName, static_cast<int>(sizeof envName) - 1);
    env = newMatrix<double>(ncsm, nenv);
    for (int j = 0; j < nenv; ++j)
        for (int i = 0; i < ncsm; ++i) env[i][j] = file.Double();
}

void ReadSpecies(DataFile& file)
{
    file.RequireRoom(SpeciesBytes(nSpp, ncsm, tcst));
    spp = newMatrix<char>(nSpp, labelSize);
    sppRelMap = newMatrix<char>(nSpp, ncsm);
    cstSppMap = newMatrix<char>(tcst, nSpp);
    file.Line(whichSpp, 150);
    for (int s = 0; s < nSpp; ++s) file.SpaceLine(spp[s], labelSize - 1);
    file.Map(nSpp, ncsm, sppRelMap);
    file.Map(tcst, nSpp, cstSppMap);
}

void ReadPhylogeny(DataFile& file)
{
    phylogenyMatrixType = file.Int();
    if (phylogenyMatrixType == 1 || phylogenyMatrixType == 3) {
        file.RequireValues(int64_t{tcst} * tcst);
        phylogenyRese = newMatrix<double>(tcst, tcst);
        file.Matrix(tcst, tcst, phylogenyRese);
    } else if (phylogenyMatrixType == 2) {
        nClados = file.Count();
        file.RequireValues(int64_t{nClados} * (tcst + 1));
        phylogenyRese = newMatrix<double>(tcst, tcst);
        phylogenyData = newMatrix<double>(tcst, nClados);
        phylogenyVarType = newVector<int>(nClados);
        file.Ints(nClados, phylogenyVarType);
        file.Matrix(tcst, nClados, phylogenyData);
    } else {
        file.Fail();  // no such form of phylogeny
    }
}

// The items added to the layout over time: where the file ends, the items are absent.
void ReadLaterItems(DataFile& file, bool current)
{
    SMWSize = 1;
    hasPhylogeny = false;
    hasTraitGroups = 0;
    traitGroups = newVector<int>(nch);
    std::string token;
    if (!file.Token(token)) return;
    // "SMW" and its size, or, in files without it, already the phylogeny flag; any other
    // token is refused.
    int flag = 0;
    bool flagRead = false;
    if (token == "SMW") {
        SMWSize = file.Int();
    } else {
        char* end = nullptr;
        const long v = std::strtol(token.c_str(), &end, 10);
        if (end == token.c_str() || *end != '\0') file.Fail();
        flag = static_cast<int>(v);
        flagRead = true;
    }
    if (!flagRead) flagRead = std::fscanf(file.stream(), "%d", &flag) == 1;
    if (flagRead && flag != 0) {
        hasPhylogeny = true;
        ReadPhylogeny(file);
    }
    // The trait-group flag may be absent (the file ends), but when present it is read as any
    // other number.
    if (current && file.AnythingLeft()) {
        hasTraitGroups = file.Int() != 0;
        if (hasTraitGroups) file.Ints(nch, traitGroups);
    }
}

// Syncs the folder that holds path (best effort: a folder that cannot be opened is left).
void SyncFolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

}  // namespace

void AllocateSessionVectors()
{
    nchor = newVector<int>(nch);
    weight = newVector<double>(nch);
    rcst = newVector<int>(nch);
    nGrPoly = newVector<int>(nch);
    weight_OTUs = newVector<int>(tcst);
    partition_OTUs = newVector<int>(tcst);
    relSelect = newVector<int>(ncsm);
    partLabel = newMatrix<char>(maxPartitions, partLabelSize);
    nGroupsP = newVector<int>(maxPartitions);
    groupRelP = newMatrix<int>(maxPartitions, ncsm);
    grLabelP = newArray3D<char>(maxPartitions, ncsm, groupLabelSize);
    groupRel = groupRelP[0];
    grLabel = grLabelP[0];
    partCstLabel = newMatrix<char>(maxPartitions, partLabelSize);
    nGroupsCstP = newVector<int>(maxPartitions);
    groupCstP = newMatrix<int>(maxPartitions, tcst);
    grCstLabelP = newArray3D<char>(maxPartitions, tcst, groupLabelSize);
    whichLevelGrCstP = newVector<int>(maxPartitions);
    groupCst = groupCstP[0];
    grCstLabel = grCstLabelP[0];
    cstTrack = newMatrix<int>(nch, tcst);
    ncst = newVector<int>(ncsm);
}

void SetEnvironmentFlags()
{
    temEnvBin = temEnvQual = temEnvQuant = 0;
    for (int j = 0; j < nenv; ++j) {
        if (envVarType[j] == 1) temEnvBin = 1;
        if (envVarType[j] == 2) temEnvQual = 1;
        if (envVarType[j] == 3) temEnvQuant = 1;
    }
}

void DecodeTraitPairs(const std::string& token, int n, double* row)
{
    for (int k = 0; k < n; ++k) {
        char pair[3] = {0, 0, 0};
        for (int c = 0; c < 2; ++c) {
            const size_t at = 2 * static_cast<size_t>(k) + c;
            if (at < token.size()) pair[c] = token[at];
        }
        row[k] = static_cast<float>(std::atof(pair));
    }
}

SafeOutputFile::SafeOutputFile(const char* name, const char* folder, int openFailureCode)
    : path_(std::string(folder ? folder : "") + name)
{
    const std::string tempName = std::string(name) + ".tmp";
    tempPath_ = std::string(folder ? folder : "") + tempName;
    fp_ = fopenck(tempName.c_str(), folder, "w");
    if (!fp_) throw openFailureCode;
}

SafeOutputFile::~SafeOutputFile() { Discard(); }

void SafeOutputFile::Put(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int n = std::vfprintf(fp_, format, args);
    va_end(args);
    if (n < 0) Fail();
}

void SafeOutputFile::Check()
{
    if (std::ferror(fp_)) Fail();
}

void SafeOutputFile::Commit()
{
    Check();
    // The bytes reach the disk before the name moves, so a power loss leaves the old file or
    // the new one, never an empty one; the folder is synced so that the rename lasts too.
    const bool flushed = std::fflush(fp_) == 0 && !std::ferror(fp_) && fsync(fileno(fp_)) == 0;
    const bool closed = std::fclose(fp_) == 0;
    fp_ = nullptr;
    if (!flushed || !closed || std::rename(tempPath_.c_str(), path_.c_str()) != 0) {
        std::remove(tempPath_.c_str());
        throw 3;
    }
    SyncFolderOf(path_);
}

void SafeOutputFile::Fail()
{
    Discard();
    throw 3;
}

void SafeOutputFile::Discard()
{
    if (fp_) {
        std::fclose(fp_);
        fp_ = nullptr;
        std::remove(tempPath_.c_str());
    }
}

void TrimTrailingBlanks(char* s)
{
    size_t n = std::strlen(s);
    while (n > 0 && (s[n - 1] == ' ' || s[n - 1] == '\t')) s[--n] = '\0';
}

namespace {

void PutLabels(SafeOutputFile& file, int n, char* const* labels)
{
    for (int i = 0; i < n; ++i) file.Put("%s\t", labels[i]);
    file.Put("\n");
}

// n integers, each in the given format ("%d\t" or "%2d\t"), then the line end.
void PutInts(SafeOutputFile& file, int n, const int* values, const char* format = "%d\t")
{
    for (int i = 0; i < n; ++i) file.Put(format, values[i]);
    file.Put("\n");
}

void PutZeros(SafeOutputFile& file, int n)
{
    for (int i = 0; i < n; ++i) file.Put("0\t");
    file.Put("\n");
}

// rows x cols values, each "%g\t", one line per row.
void PutRowsG(SafeOutputFile& file, int rows, int cols, double* const* m)
{
    for (int i = 0; i < rows; ++i) {
        for (int j = 0; j < cols; ++j) file.Put("%g\t", m[i][j]);
        file.Put("\n");
    }
}

// The rows of a '0'/'1' map, one line each.
void PutMap(SafeOutputFile& file, int rows, int cols, char* const* map)
{
    for (int i = 0; i < rows; ++i) {
        for (int j = 0; j < cols; ++j) file.Put("%c", MapChar(map[i][j]));
        file.Put("\n");
    }
}

template <class T>
void PutMatrix(SafeOutputFile& file, int rows, int cols, T* const* m, int digits)
{
    PrintMatrixTab(file.stream(), rows, cols, m, digits);
    file.Check();
}

// The writer of both precisions: only the format of the trait types differs.
template <class T>
void WriteFormdaOf(int count, const char* name, const char* title, T** B, T** W,
                   const char* typeFormat)
{
    SafeOutputFile file(name, volumeName, 3);
    file.Put("%s \n", title);
    file.Put("%d \n", nch);
    PutLabels(file, nch, chLabel);
    PutInts(file, nch, chtype, typeFormat);
    PutZeros(file, nch);  // ranges: recomputed by the data check and the analyses
    PutInts(file, nch, onsta);
    file.Put("%d \n", ncsm);
    PutLabels(file, ncsm, reLabel);
    file.Put("%d \n", count);
    PutZeros(file, ncsm);  // OTUs per community: recounted by the data check
    PutZeros(file, 7);     // cover-abundance codes
    file.Put("\n");
    file.Put("%s \n", formdaLayoutTag);
    PutMatrix(file, count, nch, B, dataDigits);
    file.Put("\n");
    PutMatrix(file, count, ncsm, W, dataDigits);
    file.Put("\n");

    file.Put("%d \n", nenv);
    if (nenv > 0) {
        file.Put("%s \n", versionFormda);
        file.Put("%d \n", optEnvVarType);
        PutInts(file, nenv, envVarType);
        PutLabels(file, nenv, envLabel);
        file.Put("%s \n", envName);
        for (int j = 0; j < nenv; ++j) {  // one line per variable
            for (int i = 0; i < ncsm; ++i) file.Put("%g\t", env[i][j]);
            file.Put("\n");
        }
    }

    file.Put("%d \n", nSpp);
    if (nSpp > 0) {
        file.Put("%s \n", whichSpp);
        for (int s = 0; s < nSpp; ++s) file.Put("%-s\n", spp[s]);
        PutMap(file, nSpp, ncsm, sppRelMap);
        PutMap(file, count, nSpp, cstSppMap);
    }

    file.Put("SMW %d\n", SMWSize);
    file.Put("%d\n", hasPhylogeny ? 1 : 0);
    if (hasPhylogeny) {
        file.Put("%d\n", phylogenyMatrixType);
        if (phylogenyMatrixType == 2) {
            file.Put("%d\n", nClados);
            PutInts(file, nClados, phylogenyVarType);
            PutRowsG(file, count, nClados, phylogenyData);
        } else {
            PutRowsG(file, count, count, phylogenyRese);
        }
    }
    file.Put("%d\n", hasTraitGroups);
    if (hasTraitGroups) PutInts(file, nch, traitGroups);

    TimeStamp(file.stream());
    file.Commit();
}

}  // namespace

void WriteFormda(int count, const char* name, const char* title, double** B, double** W)
{
    WriteFormdaOf(count, name, title, B, W, "%d\t");
}

void WriteFormda(int count, const char* name, const char* title, float** B, float** W)
{
    WriteFormdaOf(count, name, title, B, W, "%2d\t");
}

void OpenFormda(int /*full*/)
{
    FILE* fp = fopenck(whichFormda, volumeName, "r");
    if (!fp) throw 4;
    DataFile file(fp, whichFormda);
    file.Line(dataName, static_cast<int>(sizeof dataName) - 1);
    ReadTraitDescriptions(file);
    ReadCommunityDescriptions(file);
    const bool current = ReadTraitsAndComposition(file);

    nenv = file.Count();
    if (nenv > 0) ReadEnvironment(file);
    SetEnvironmentFlags();
    // One selection entry per variable, at least one per community.
    eVarSelect = newVector<int>(std::max(ncsm, nenv));

    nSpp = file.Count();
    if (nSpp > 0) ReadSpecies(file);
    ReadLaterItems(file, current);
    file.Close();
    NoteSessionExtents();
    dirtyOrig = 0;
}

namespace {

// Opens a section of the sectioned layout: "\n%d\n" with its presence flag and, when the
// section is present, its title line. Returns whether it is present.
bool PutSection(SafeOutputFile& file, int present, const char* title)
{
    file.Put("\n%d\n", present ? 1 : 0);
    if (present) file.Put("%s\n", title);
    return present != 0;
}

// Copies src into dst, cut to dst's size.
template <size_t N>
void CopyCut(char (&dst)[N], const char* src)
{
    const size_t n = std::min(std::strlen(src), N - 1);
    std::memcpy(dst, src, n);
    dst[n] = '\0';
}

// Reads a section's presence flag (0 or 1) and, when present, its title line into title
// (260 bytes); an absent section has an empty title.
int ReadSection(DataFile& file, char* title)
{
    const int present = file.Int();
    if (present != 0 && present != 1) file.Fail();
    title[0] = '\0';
    if (present) file.Line(title, 259);
    return present;
}

}  // namespace

void WriteFormda(kelborInput* d)
{
    std::snprintf(d->fileName, sizeof d->fileName, "%s", whichFormda);
    SafeOutputFile file(whichFormda, volumeName, 3);
    const int n = d->nOTUs;
    file.Put("%s\n", formdaSectionedTag);
    file.Put("%d\n", n);
    if (PutSection(file, d->hasTraits, d->traitsTitle)) {
        file.Put("%d\n", d->nTraits);
        PutLabels(file, d->nTraits, d->traitLabels);
        PutInts(file, d->nTraits, d->traitTypes);
        PutMatrix(file, n, d->nTraits, d->B, sDigits);
    }
    if (PutSection(file, d->hasPhylogeny, d->phylogenyTitle)) PutRowsG(file, n, n, d->F);
    if (PutSection(file, d->hasCommunities, d->communitiesTitle)) {
        file.Put("%d\n", d->nCommunities);
        PutLabels(file, d->nCommunities, d->communityLabels);
        PutMatrix(file, n, d->nCommunities, d->W, sDigits);  // as B
    }
    if (PutSection(file, d->hasSpecies, d->speciesTitle)) {
        file.Put("%d\n", d->nSpecies);
        for (int s = 0; s < d->nSpecies; ++s) file.Put("%s\n", d->speciesNames[s]);
        PutMap(file, d->nSpecies, d->nCommunities, d->speciesCommunityMap);
        PutMap(file, n, d->nSpecies, d->otuSpeciesMap);
    }
    if (PutSection(file, d->hasEnvironment, d->environmentTitle)) {
        file.Put("%d\n", d->nVariables);
        file.Put("%d\n", d->envOption);
        PutLabels(file, d->nVariables, d->variableLabels);
        PutInts(file, d->nVariables, d->variableTypes);
        PutRowsG(file, d->nCommunities, d->nVariables, d->E);  // one line per community
    }
    TimeStamp(file.stream());
    file.Commit();
}

void OpenFormda(kelborInput* d, int full)
{
    FILE* fp = fopenck(whichFormda, volumeName, "r");
    if (!fp) throw 4;
    char tag[labelSize] = "";
    if (std::fscanf(fp, "%70s", tag) != 1 || std::strcmp(tag, formdaSectionedTag) != 0) {
        std::fclose(fp);
        OpenFormda(full);
        return;
    }
    DataFile file(fp, whichFormda);
    tcst = file.Count();

    d->hasTraits = ReadSection(file, d->traitsTitle);
    nch = d->hasTraits ? file.Count() : 0;
    file.RequireValues(int64_t{nch} * (tcst + 2));
    chLabel = newMatrix<char>(nch, labelSize);
    chtype = newVector<int>(nch);
    csm_Float = newMatrix<double>(tcst, nch);
    file.Labels(nch, chLabel, labelSize - 1);
    file.Ints(nch, chtype);
    file.Matrix(tcst, nch, csm_Float);

    d->hasPhylogeny = ReadSection(file, d->phylogenyTitle);
    hasPhylogeny = d->hasPhylogeny != 0;
    if (hasPhylogeny) {
        phylogenyMatrixType = 1;  // the section holds no form: similarities, as imported
        file.RequireValues(int64_t{tcst} * tcst);
        phylogenyRese = newMatrix<double>(tcst, tcst);
        file.Matrix(tcst, tcst, phylogenyRese);
    }

    d->hasCommunities = ReadSection(file, d->communitiesTitle);
    ncsm = d->hasCommunities ? file.Count() : 0;
    file.RequireValues(int64_t{ncsm} * (tcst + 1));
    reLabel = newMatrix<char>(ncsm, labelSize);
    cadat = newMatrix<double>(tcst, ncsm);
    file.Labels(ncsm, reLabel, labelSize - 1);
    file.Matrix(tcst, ncsm, cadat);

    d->hasSpecies = ReadSection(file, d->speciesTitle);
    CopyCut(whichSpp, d->speciesTitle);
    nSpp = d->hasSpecies ? file.Count() : 0;
    if (nSpp > 0) {
        file.RequireRoom(SpeciesBytes(nSpp, ncsm, tcst) - 2);  // no file name here
        spp = newMatrix<char>(nSpp, labelSize);
        sppRelMap = newMatrix<char>(nSpp, ncsm);
        cstSppMap = newMatrix<char>(tcst, nSpp);
        for (int s = 0; s < nSpp; ++s) file.SpaceLine(spp[s], labelSize - 1);
        file.Map(nSpp, ncsm, sppRelMap);
        file.Map(tcst, nSpp, cstSppMap);
    }

    d->hasEnvironment = ReadSection(file, d->environmentTitle);
    std::snprintf(envName, sizeof envName, "%s", d->environmentTitle);
    nenv = d->hasEnvironment ? file.Count() : 0;
    if (nenv > 0) {
        optEnvVarType = file.Int();
        file.RequireValues(int64_t{nenv} * (ncsm + 2));
        envLabel = newMatrix<char>(nenv, labelSize);
        envVarType = newVector<int>(nenv);
        env = newMatrix<double>(ncsm, nenv);
        file.Labels(nenv, envLabel, labelSize - 1);
        file.Ints(nenv, envVarType);
        file.Matrix(ncsm, nenv, env);
    }
    file.Close();

    // What the sectioned layout does not hold: no ranges, trait groups, cover-abundance
    // codes or moving window; the states are counted from B.
    std::snprintf(dataName, sizeof dataName, "%s", d->traitsTitle);
    chrange = newVector<double>(nch);
    onsta = newVector<int>(nch);
    CountStates(nch, tcst, onsta, csm_Float);
    traitGroups = newVector<int>(nch);
    hasTraitGroups = 0;
    for (double& c : ca_code) c = 0;
    SMWSize = 1;
    AllocateSessionVectors();
    SetEnvironmentFlags();
    eVarSelect = newVector<int>(std::max(ncsm, nenv));
    NoteSessionExtents();
    dirtyOrig = 0;

    std::snprintf(d->fileName, sizeof d->fileName, "%s", whichFormda);
    d->nOTUs = tcst;
    d->nTraits = nch;
    d->nCommunities = ncsm;
    d->nSpecies = nSpp;
    d->nVariables = nenv;
    d->B = csm_Float;
    d->W = cadat;
    d->E = env;
    d->F = phylogenyRese;
    d->speciesNames = spp;
    d->traitLabels = chLabel;
    d->communityLabels = reLabel;
    d->variableLabels = envLabel;
    d->traitTypes = chtype;
    d->variableTypes = envVarType;
    d->envOption = nenv > 0 ? optEnvVarType : 0;
    d->speciesCommunityMap = sppRelMap;
    d->otuSpeciesMap = cstSppMap;
}
