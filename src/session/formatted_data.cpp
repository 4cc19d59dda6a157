#include "session/formatted_data.h"

#include <algorithm>
#include <cctype>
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

const char formdaLayoutTag[] = "25Jun2016";
const char formdaPreviousTag[] = "18Jan2008";
const char formdaSectionedTag[] = "07Jul2011";

namespace {

// B and W always keep 6 significant digits, whatever the preference sDigits.
constexpr int dataDigits = 6;

// A map entry is the character '1' or '0'; anything else (a zero-filled entry) is
// written as '0' so the map stays in line when it is read back.
char MapChar(char c) { return c == '1' ? '1' : '0'; }

void ReadInt(FILE* fp, int* v, const char* what) { freadck(fp, "%d", v, what); }
void ReadDouble(FILE* fp, double* v, const char* what) { freadck(fp, "%lf", v, what); }

void ReadInts(FILE* fp, int n, int* v, const char* what)
{
    for (int i = 0; i < n; ++i) ReadInt(fp, &v[i], what);
}

void ReadMatrix(FILE* fp, int rows, int cols, double** m, const char* what)
{
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < cols; ++j) ReadDouble(fp, &m[i][j], what);
}

void ReadLabels(FILE* fp, int n, char** labels, const char* what)
{
    for (int i = 0; i < n; ++i) ReadLabelToken(fp, labels[i], labelSize - 1, what);
}

// Reads a count that sizes arrays: negative values are refused.
int ReadCount(FILE* fp, const char* what)
{
    int n = 0;
    ReadInt(fp, &n, what);
    if (n < 0) FailReading(fp, what);
    return n;
}

// Ends the reading as at the end of the file, before anything is allocated, when the rest of
// the file is shorter than the bytes that the counts just read call for (a hand-edited count).
void RequireRoom(FILE* fp, uint64_t bytes, const char* what)
{
    if (!RestOfFileHolds(fp, bytes)) FailReading(fp, what);
}

uint64_t Values(int64_t n) { return BytesOfValues(static_cast<uint64_t>(n)); }

// The species section: its file name and nSpp names (a value each), the species-by-community
// and the OTU-by-species maps (a character per entry).
uint64_t SpeciesBytes(int64_t species, int64_t communities, int64_t otus)
{
    return Values(species + 1) + static_cast<uint64_t>(species) * static_cast<uint64_t>(communities + otus);
}

// The map rows of the species section: `rows` lines of `cols` characters '0' or '1'.
void ReadMap(FILE* fp, int rows, int cols, char** map, const char* what)
{
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < cols; ++j) map[i][j] = static_cast<char>(ScanChar(fp, "0 1", what));
}

void ReadEnvironment(FILE* fp, const char* what)
{
    RequireRoom(fp, Values(int64_t{nenv} * (ncsm + 1) + 1), what);  // labels, the file name, E
    envVarType = newVector<int>(nenv);
    envLabel = newMatrix<char>(nenv, labelSize);
    char first[labelSize];
    ReadLabelToken(fp, first, labelSize - 1, what);
    int firstLabel = 0;
    if (std::strcmp(first, versionFormda) == 0) {
        ReadInt(fp, &optEnvVarType, what);
        ReadInts(fp, nenv, envVarType, what);
    } else {
        // Untagged section: its first token is the first label, every variable is
        // quantitative in its own units.
        optEnvVarType = 2;
        for (int j = 0; j < nenv; ++j) envVarType[j] = 3;
        std::strcpy(envLabel[0], first);
        firstLabel = 1;
    }
    ReadLabels(fp, nenv - firstLabel, envLabel + firstLabel, what);
    // The file name is a line field: it may hold blanks (a merge joins two names).
    freadlineck(fp, static_cast<int>(sizeof envName) - 1, envName, what);
    TrimTrailingBlanks(envName);
    env = newMatrix<double>(ncsm, nenv);
    for (int j = 0; j < nenv; ++j)
        for (int i = 0; i < ncsm; ++i) ReadDouble(fp, &env[i][j], what);
}

void ReadSpecies(FILE* fp, const char* what)
{
    RequireRoom(fp, SpeciesBytes(nSpp, ncsm, tcst), what);
    spp = newMatrix<char>(nSpp, labelSize);
    sppRelMap = newMatrix<char>(nSpp, ncsm);
    cstSppMap = newMatrix<char>(tcst, nSpp);
    freadlineck(fp, 150, whichSpp, what);
    TrimTrailingBlanks(whichSpp);
    for (int s = 0; s < nSpp; ++s) freadlineck_Space(fp, labelSize - 1, spp[s], what);
    ReadMap(fp, nSpp, ncsm, sppRelMap, what);
    ReadMap(fp, tcst, nSpp, cstSppMap, what);
}

void ReadPhylogeny(FILE* fp, const char* what)
{
    ReadInt(fp, &phylogenyMatrixType, what);
    if (phylogenyMatrixType == 1 || phylogenyMatrixType == 3) {
        RequireRoom(fp, Values(int64_t{tcst} * tcst), what);
        phylogenyRese = newMatrix<double>(tcst, tcst);
        ReadMatrix(fp, tcst, tcst, phylogenyRese, what);
    } else if (phylogenyMatrixType == 2) {
        nClados = ReadCount(fp, what);
        RequireRoom(fp, Values(int64_t{nClados} * (tcst + 1)), what);
        phylogenyRese = newMatrix<double>(tcst, tcst);
        phylogenyData = newMatrix<double>(tcst, nClados);
        phylogenyVarType = newVector<int>(nClados);
        ReadInts(fp, nClados, phylogenyVarType, what);
        ReadMatrix(fp, tcst, nClados, phylogenyData, what);
    } else {
        FailReading(fp, what); // no such form of phylogeny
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

bool ReadWholeToken(FILE* fp, std::string& text)
{
    text.clear();
    int c;
    while ((c = std::fgetc(fp)) != EOF && std::isspace(c)) {
    }
    while (c != EOF && !std::isspace(c)) {
        text.push_back(static_cast<char>(c));
        c = std::fgetc(fp);
    }
    if (c != EOF) std::ungetc(c, fp);
    return !text.empty();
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

void FailReading(FILE* fp, const char* what)
{
    checked_input_detail::FailedRead(fp, what);
}

bool AnythingLeft(FILE* fp)
{
    int c;
    while ((c = std::fgetc(fp)) != EOF && std::isspace(c)) {
    }
    if (c == EOF) return false;
    std::ungetc(c, fp);
    return true;
}

void TrimTrailingBlanks(char* s)
{
    size_t n = std::strlen(s);
    while (n > 0 && (s[n - 1] == ' ' || s[n - 1] == '\t')) s[--n] = '\0';
}

void ReadLabelToken(FILE* fp, char* dst, int max, const char* what)
{
    const std::string format = "%" + std::to_string(max) + "s";
    freadck(fp, format.c_str(), dst, what);
    dst[max] = '\0';
    int c;
    while ((c = std::fgetc(fp)) != EOF && !std::isspace(c)) {
    }
    if (c != EOF) std::ungetc(c, fp);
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
    const char* what = whichFormda;

    freadlineck(fp, static_cast<int>(sizeof dataName) - 1, dataName, what);
    TrimTrailingBlanks(dataName);

    nch = ReadCount(fp, what);
    RequireRoom(fp, Values(4 * int64_t{nch}), what);  // labels, types, ranges, states
    chLabel = newMatrix<char>(nch, labelSize);
    ReadLabels(fp, nch, chLabel, what);
    chtype = newVector<int>(nch);
    ReadInts(fp, nch, chtype, what);
    chrange = newVector<double>(nch);
    for (int k = 0; k < nch; ++k) ReadDouble(fp, &chrange[k], what);
    onsta = newVector<int>(nch);
    ReadInts(fp, nch, onsta, what);

    ncsm = ReadCount(fp, what);
    RequireRoom(fp, Values(2 * int64_t{ncsm} + 1), what);  // labels, tcst, OTUs per community
    reLabel = newMatrix<char>(ncsm, labelSize);
    ReadLabels(fp, ncsm, reLabel, what);
    tcst = ReadCount(fp, what);
    // OTUs per community, the cover codes, then W and B (or a token of trait codes per OTU).
    RequireRoom(fp, Values(ncsm + 7 + int64_t{tcst} * ncsm + (nch > 0 ? tcst : 0)), what);

    AllocateSessionVectors();

    ReadInts(fp, ncsm, ncst, what);
    for (double& c : ca_code) ReadDouble(fp, &c, what);

    cadat = newMatrix<double>(tcst, ncsm);
    csm_Float = newMatrix<double>(tcst, nch);
    std::string tag;
    if (!ReadWholeToken(fp, tag)) FailReading(fp, what);
    const bool current = tag == formdaLayoutTag;
    if (current || tag == formdaPreviousTag) {
        ReadMatrix(fp, tcst, nch, csm_Float, what);
        ReadMatrix(fp, tcst, ncsm, cadat, what);
    } else {
        // Oldest layout: per OTU a token of trait codes, then its composition values.
        for (int i = 0; i < tcst; ++i) {
            if (i > 0 && !ReadWholeToken(fp, tag)) FailReading(fp, what);
            DecodeTraitPairs(tag, nch, csm_Float[i]);
            for (int j = 0; j < ncsm; ++j) ReadDouble(fp, &cadat[i][j], what);
        }
    }

    nenv = ReadCount(fp, what);
    if (nenv > 0) ReadEnvironment(fp, what);
    SetEnvironmentFlags();
    // One selection entry per variable, at least one per community.
    eVarSelect = newVector<int>(std::max(ncsm, nenv));

    nSpp = ReadCount(fp, what);
    if (nSpp > 0) ReadSpecies(fp, what);

    // The lines that follow were added to the layout over time: where the file ends,
    // the items are absent.
    SMWSize = 1;
    hasPhylogeny = false;
    hasTraitGroups = 0;
    traitGroups = newVector<int>(nch);
    char token[labelSize];
    if (std::fscanf(fp, "%70s", token) == 1) {
        // "SMW" and its size, or, in files without it, already the phylogeny flag; any
        // other token is refused.
        int flag = 0;
        bool flagRead = false;
        if (std::strcmp(token, "SMW") == 0) {
            ReadInt(fp, &SMWSize, what);
        } else {
            char* end = nullptr;
            const long v = std::strtol(token, &end, 10);
            if (end == token || *end != '\0') FailReading(fp, what);
            flag = static_cast<int>(v);
            flagRead = true;
        }
        if (!flagRead) flagRead = std::fscanf(fp, "%d", &flag) == 1;
        if (flagRead && flag != 0) {
            hasPhylogeny = true;
            ReadPhylogeny(fp, what);
        }
        // The trait-group flag may be absent (the file ends), but when present it is
        // read as any other number.
        if (current && AnythingLeft(fp)) {
            ReadInt(fp, &hasTraitGroups, what);
            hasTraitGroups = hasTraitGroups != 0;
            if (hasTraitGroups) ReadInts(fp, nch, traitGroups, what);
        }
    }
    std::fclose(fp);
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
int ReadSection(FILE* fp, char* title, const char* what)
{
    int present = 0;
    ReadInt(fp, &present, what);
    if (present != 0 && present != 1) FailReading(fp, what);
    title[0] = '\0';
    if (present) {
        freadlineck(fp, 259, title, what);
        TrimTrailingBlanks(title);
    }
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
    const char* what = whichFormda;
    tcst = ReadCount(fp, what);

    d->hasTraits = ReadSection(fp, d->traitsTitle, what);
    nch = d->hasTraits ? ReadCount(fp, what) : 0;
    RequireRoom(fp, Values(int64_t{nch} * (tcst + 2)), what);
    chLabel = newMatrix<char>(nch, labelSize);
    chtype = newVector<int>(nch);
    csm_Float = newMatrix<double>(tcst, nch);
    ReadLabels(fp, nch, chLabel, what);
    ReadInts(fp, nch, chtype, what);
    ReadMatrix(fp, tcst, nch, csm_Float, what);

    d->hasPhylogeny = ReadSection(fp, d->phylogenyTitle, what);
    hasPhylogeny = d->hasPhylogeny != 0;
    if (hasPhylogeny) {
        phylogenyMatrixType = 1;  // the section holds no form: similarities, as imported
        RequireRoom(fp, Values(int64_t{tcst} * tcst), what);
        phylogenyRese = newMatrix<double>(tcst, tcst);
        ReadMatrix(fp, tcst, tcst, phylogenyRese, what);
    }

    d->hasCommunities = ReadSection(fp, d->communitiesTitle, what);
    ncsm = d->hasCommunities ? ReadCount(fp, what) : 0;
    RequireRoom(fp, Values(int64_t{ncsm} * (tcst + 1)), what);
    reLabel = newMatrix<char>(ncsm, labelSize);
    cadat = newMatrix<double>(tcst, ncsm);
    ReadLabels(fp, ncsm, reLabel, what);
    ReadMatrix(fp, tcst, ncsm, cadat, what);

    d->hasSpecies = ReadSection(fp, d->speciesTitle, what);
    CopyCut(whichSpp, d->speciesTitle);
    nSpp = d->hasSpecies ? ReadCount(fp, what) : 0;
    if (nSpp > 0) {
        RequireRoom(fp, SpeciesBytes(nSpp, ncsm, tcst) - 2, what);  // no file name here
        spp = newMatrix<char>(nSpp, labelSize);
        sppRelMap = newMatrix<char>(nSpp, ncsm);
        cstSppMap = newMatrix<char>(tcst, nSpp);
        for (int s = 0; s < nSpp; ++s) freadlineck_Space(fp, labelSize - 1, spp[s], what);
        ReadMap(fp, nSpp, ncsm, sppRelMap, what);
        ReadMap(fp, tcst, nSpp, cstSppMap, what);
    }

    d->hasEnvironment = ReadSection(fp, d->environmentTitle, what);
    std::snprintf(envName, sizeof envName, "%s", d->environmentTitle);
    nenv = d->hasEnvironment ? ReadCount(fp, what) : 0;
    if (nenv > 0) {
        ReadInt(fp, &optEnvVarType, what);
        RequireRoom(fp, Values(int64_t{nenv} * (ncsm + 2)), what);
        envLabel = newMatrix<char>(nenv, labelSize);
        envVarType = newVector<int>(nenv);
        env = newMatrix<double>(ncsm, nenv);
        ReadLabels(fp, nenv, envLabel, what);
        ReadInts(fp, nenv, envVarType, what);
        ReadMatrix(fp, ncsm, nenv, env, what);
    }
    std::fclose(fp);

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
