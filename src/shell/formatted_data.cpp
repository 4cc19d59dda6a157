/*
 * Reads and writes the text file that holds a whole data set, from traits and communities to
 * species maps, phylogeny and trait groups. The reader allocates the global arrays as soon as the
 * counts that size them are known, so the order of the fields is fixed and the writer has to
 * follow it. A tag ahead of the OTU values selects between separate numbers and an older form with
 * packed trait codes. Output goes to a temporary file that takes the place of the target only at
 * the commit, and failures to open or write are thrown as integer codes.
 */
#include "shell/formatted_data.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdarg>
#include <cstring>
#include <string>

#include "numeric/arrays.h"
#include "numeric/checked_input.h"
#include "numeric/printers.h"
#include "numeric/progress.h"
#include "shell/globals.h"

// New files carry the first tag. The reader takes the values alike under both tags, but looks for
// trait groups only under the first. Any other token is treated as the trait codes of the first
// OTU in the oldest layout, so a changed tag must be added to the reader too.
const char formdaLayoutTag[] = "25Jun2016";
const char formdaPreviousTag[] = "18Jan2008";

namespace {

// B and W always keep 6 significant digits, whatever the preference sDigits.
constexpr int dataDigits = 6;

// A map entry is the character '1' or '0'; anything else (a zero-filled entry) is
// written as '0' so the map stays in line when it is read back.
char MapChar(char c) { return c == '1' ? '1' : '0'; }

void ReadInt(FILE* fp, int* v, const char* what) { freadck(fp, "%d", v, what); }
void ReadDouble(FILE* fp, double* v, const char* what) { freadck(fp, "%lf", v, what); }

// Reads a count that sizes arrays: negative values are refused.
int ReadCount(FILE* fp, const char* what)
{
    int n = 0;
    ReadInt(fp, &n, what);
    if (n < 0) FailReading(fp, what);
    return n;
}

// Reads a whole token, however long, into text; false at the end of the file.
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
    // The blank that ended the token goes back, so the next read starts directly behind the token.
    if (c != EOF) std::ungetc(c, fp);
    return !text.empty();
}

// One OTU of the oldest layout: its trait codes, two characters per trait, as numbers
// rounded to single precision.
void DecodeTraitPairs(const std::string& token, double* row)
{
    // With nch = 4 the token "01127" gives the pairs "01", "12", "7" and "", hence 1, 12, 7 and 0:
    // a token that is too short leaves zeros and is not refused.
    for (int k = 0; k < nch; ++k) {
        char pair[3] = {0, 0, 0};
        for (int c = 0; c < 2; ++c) {
            const size_t at = 2 * static_cast<size_t>(k) + c;
            if (at < token.size()) pair[c] = token[at];
        }
        row[k] = static_cast<float>(std::atof(pair));
    }
}

// The map rows of the species section: `rows` lines of `cols` characters '0' or '1'.
void ReadMap(FILE* fp, int rows, int cols, char** map, const char* what)
{
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < cols; ++j) map[i][j] = static_cast<char>(ScanChar(fp, "0 1", what));
}

// Needs nenv > 0, because in the untagged form the token read first is stored as label 0, and
// needs ncsm to be known for the rows of env.
void ReadEnvironment(FILE* fp, const char* what)
{
    envVarType = newVector<int>(nenv);
    envLabel = newMatrix<char>(nenv, labelSize);
    char first[labelSize];
    ReadLabelToken(fp, first, labelSize - 1, what);
    int firstLabel = 0;
    if (std::strcmp(first, versionFormda) == 0) {
        ReadInt(fp, &optEnvVarType, what);
        for (int j = 0; j < nenv; ++j) ReadInt(fp, &envVarType[j], what);
    } else {
        // Untagged section: its first token is the first label, every variable is
        // quantitative in its own units.
        optEnvVarType = 2;
        for (int j = 0; j < nenv; ++j) envVarType[j] = 3;
        std::strcpy(envLabel[0], first);
        firstLabel = 1;
    }
    for (int j = firstLabel; j < nenv; ++j) ReadLabelToken(fp, envLabel[j], labelSize - 1, what);
    // The file name is a line field: it may hold blanks (a merge joins two names).
    freadlineck(fp, static_cast<int>(sizeof envName) - 1, envName, what);
    TrimTrailingBlanks(envName);
    // The array is indexed by community and then variable, but the file lists all communities of
    // one variable before the next, so the variable is the outer loop.
    env = newMatrix<double>(ncsm, nenv);
    for (int j = 0; j < nenv; ++j)
        for (int i = 0; i < ncsm; ++i) ReadDouble(fp, &env[i][j], what);
}

// The two maps lie in opposite directions. With 2 species, 3 communities and 4 OTUs the file has 2
// rows of 3 characters for sppRelMap, then 4 rows of 2 for cstSppMap.
void ReadSpecies(FILE* fp, const char* what)
{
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
    // Allocated for every form, although form 2 fills only phylogenyData and reads nothing into
    // this matrix.
    phylogenyRese = newMatrix<double>(tcst, tcst);
    ReadInt(fp, &phylogenyMatrixType, what);
    if (phylogenyMatrixType == 1 || phylogenyMatrixType == 3) {
        for (int i = 0; i < tcst; ++i)
            for (int j = 0; j < tcst; ++j) ReadDouble(fp, &phylogenyRese[i][j], what);
    } else if (phylogenyMatrixType == 2) {
        nClados = ReadCount(fp, what);
        phylogenyData = newMatrix<double>(tcst, nClados);
        phylogenyVarType = newVector<int>(nClados);
        for (int k = 0; k < nClados; ++k) ReadInt(fp, &phylogenyVarType[k], what);
        for (int i = 0; i < tcst; ++i)
            for (int k = 0; k < nClados; ++k) ReadDouble(fp, &phylogenyData[i][k], what);
    } else {
        FailReading(fp, what); // no such form of phylogeny
    }
}

}  // namespace

// Folder and name are joined without a separator, so the folder has to end with its own; a null
// folder counts as empty. The temporary file lies beside the target, which lets Commit finish with
// a plain rename.
SafeOutputFile::SafeOutputFile(const char* name, const char* folder, int openFailureCode)
    : path_(std::string(folder ? folder : "") + name)
{
    const std::string tempName = std::string(name) + ".tmp";
    tempPath_ = std::string(folder ? folder : "") + tempName;
    fp_ = fopenck(tempName.c_str(), folder, "w");
    // A throw from the constructor means the destructor will not run, which is fine as no stream
    // is open yet.
    if (!fp_) throw openFailureCode;
}

// After a commit this does nothing, since fp_ is null. When an exception leaves the writer early,
// it closes and removes the unfinished temporary file.
SafeOutputFile::~SafeOutputFile() { Discard(); }

void SafeOutputFile::Put(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int n = std::vfprintf(fp_, format, args);
    va_end(args);
    if (n < 0) Fail();
}

// Meant for output that printers send straight to stream(): those writes bypass Put, so only the
// error flag of the stream tells of a failure.
void SafeOutputFile::Check()
{
    if (std::ferror(fp_)) Fail();
}

// Flushes, closes and renames in that order, because buffered text may fail to reach the disk only
// at the flush or the close. No Put may follow, as the stream is gone.
void SafeOutputFile::Commit()
{
    Check();
    const bool flushed = std::fflush(fp_) == 0 && !std::ferror(fp_);
    const bool closed = std::fclose(fp_) == 0;
    // Cleared before the possible throw, so that the destructor does not close the stream a second
    // time.
    fp_ = nullptr;
    if (!flushed || !closed || std::rename(tempPath_.c_str(), path_.c_str()) != 0) {
        std::remove(tempPath_.c_str());
        throw 3;
    }
}

// Does not return: the temporary file is removed, the target is left as it was, and code 3 is
// thrown.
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

// Works in place and turns a string of blanks into an empty one. It also takes off the blank that
// WriteFormda puts before the line end of titles and file names.
void TrimTrailingBlanks(char* s)
{
    size_t n = std::strlen(s);
    while (n > 0 && (s[n - 1] == ' ' || s[n - 1] == '\t')) s[--n] = '\0';
}

// dst needs room for max + 1 characters. The rest of a longer token is read and dropped: with max
// 3, "Quercus" is stored as "Que" and "rcus" is skipped, since otherwise it would be taken for the
// next label and shift all later fields.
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

// B, W and count come from the caller, everything else from the globals. The rows of cstSppMap and
// of the phylogeny arrays must therefore describe the same count OTUs in the same order as B and
// W.
void WriteFormda(int count, const char* name, const char* title, double** B, double** W)
{
    SafeOutputFile file(name, volumeName, 3);
    auto labels = [&](int n, char** l) {
        for (int i = 0; i < n; ++i) file.Put("%s\t", l[i]);
        file.Put("\n");
    };
    auto ints = [&](int n, const int* v) {
        for (int i = 0; i < n; ++i) file.Put("%d\t", v[i]);
        file.Put("\n");
    };
    // Placeholder zeros keep the later fields in their places, as the reader expects a number for
    // each entry.
    auto zeros = [&](int n) {
        for (int i = 0; i < n; ++i) file.Put("0\t");
        file.Put("\n");
    };

    file.Put("%s \n", title);
    file.Put("%d \n", nch);
    labels(nch, chLabel);
    ints(nch, chtype);
    zeros(nch);  // ranges: recomputed by the data check and the analyses
    ints(nch, onsta);
    file.Put("%d \n", ncsm);
    labels(ncsm, reLabel);
    file.Put("%d \n", count);
    zeros(ncsm);  // OTUs per community: recounted by the data check
    // The reader takes one number per element of ca_code, so this count has to agree with the size
    // of that array.
    zeros(7);     // cover-abundance codes
    file.Put("\n");
    file.Put("%s \n", formdaLayoutTag);
    PrintMatrixTab(file.stream(), count, nch, B, dataDigits);
    file.Check();
    file.Put("\n");
    PrintMatrixTab(file.stream(), count, ncsm, W, dataDigits);
    file.Check();
    file.Put("\n");

    file.Put("%d \n", nenv);
    if (nenv > 0) {
        file.Put("%s \n", versionFormda);
        file.Put("%d \n", optEnvVarType);
        ints(nenv, envVarType);
        labels(nenv, envLabel);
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
        for (int s = 0; s < nSpp; ++s) {
            for (int j = 0; j < ncsm; ++j) file.Put("%c", MapChar(sppRelMap[s][j]));
            file.Put("\n");
        }
        for (int i = 0; i < count; ++i) {
            for (int s = 0; s < nSpp; ++s) file.Put("%c", MapChar(cstSppMap[i][s]));
            file.Put("\n");
        }
    }

    // The word lets the reader tell this line from other text at the same place, as the line is
    // optional when reading.
    file.Put("SMW %d\n", SMWSize);
    file.Put("%d\n", hasPhylogeny ? 1 : 0);
    if (hasPhylogeny) {
        file.Put("%d\n", phylogenyMatrixType);
        if (phylogenyMatrixType == 2) {
            file.Put("%d\n", nClados);
            ints(nClados, phylogenyVarType);
            for (int i = 0; i < count; ++i) {
                for (int k = 0; k < nClados; ++k) file.Put("%g\t", phylogenyData[i][k]);
                file.Put("\n");
            }
        } else {
            for (int i = 0; i < count; ++i) {
                for (int j = 0; j < count; ++j) file.Put("%g\t", phylogenyRese[i][j]);
                file.Put("\n");
            }
        }
    }
    file.Put("%d\n", hasTraitGroups);
    if (hasTraitGroups) ints(nch, traitGroups);

    // The stamp follows the last field, where the reader has stopped; placed earlier it would be
    // parsed as data.
    TimeStamp(file.stream());
    file.Commit();
}

// Assigns fresh arrays to the globals without freeing earlier ones, so data already loaded must be
// released first. It also allocates the partition tables and selections that are not in this file
// but are filled later, for instance by the track.
void OpenFormda(int /*full*/)
{
    FILE* fp = fopenck(whichFormda, volumeName, "r");
    if (!fp) throw 4;
    const char* what = whichFormda;

    freadlineck(fp, static_cast<int>(sizeof dataName) - 1, dataName, what);
    TrimTrailingBlanks(dataName);

    nch = ReadCount(fp, what);
    chLabel = newMatrix<char>(nch, labelSize);
    for (int k = 0; k < nch; ++k) ReadLabelToken(fp, chLabel[k], labelSize - 1, what);
    chtype = newVector<int>(nch);
    for (int k = 0; k < nch; ++k) ReadInt(fp, &chtype[k], what);
    chrange = newVector<double>(nch);
    for (int k = 0; k < nch; ++k) ReadDouble(fp, &chrange[k], what);
    onsta = newVector<int>(nch);
    for (int k = 0; k < nch; ++k) ReadInt(fp, &onsta[k], what);

    ncsm = ReadCount(fp, what);
    reLabel = newMatrix<char>(ncsm, labelSize);
    for (int j = 0; j < ncsm; ++j) ReadLabelToken(fp, reLabel[j], labelSize - 1, what);
    tcst = ReadCount(fp, what);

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
    // A partition can have at most one group per community, so ncsm labels for each partition are
    // enough.
    grLabelP = newArray3D<char>(maxPartitions, ncsm, groupLabelSize);
    // Aliases of row 0 of the tables, not arrays of their own, so they must not be freed
    // separately.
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

    for (int j = 0; j < ncsm; ++j) ReadInt(fp, &ncst[j], what);
    for (double& c : ca_code) ReadDouble(fp, &c, what);

    cadat = newMatrix<double>(tcst, ncsm);
    csm_Float = newMatrix<double>(tcst, nch);
    std::string tag;
    // Read into a growing string because in the oldest layout this token holds two characters per
    // trait: 60 traits make 120 characters.
    if (!ReadWholeToken(fp, tag)) FailReading(fp, what);
    const bool current = tag == formdaLayoutTag;
    if (current || tag == formdaPreviousTag) {
        for (int i = 0; i < tcst; ++i)
            for (int k = 0; k < nch; ++k) ReadDouble(fp, &csm_Float[i][k], what);
        for (int i = 0; i < tcst; ++i)
            for (int j = 0; j < ncsm; ++j) ReadDouble(fp, &cadat[i][j], what);
    } else {
        // Oldest layout: per OTU a token of trait codes, then its composition values.
        for (int i = 0; i < tcst; ++i) {
            // For the first OTU the token is already in tag, read while looking for the layout;
            // reading again would skip its trait codes.
            if (i > 0 && !ReadWholeToken(fp, tag)) FailReading(fp, what);
            DecodeTraitPairs(tag, csm_Float[i]);
            for (int j = 0; j < ncsm; ++j) ReadDouble(fp, &cadat[i][j], what);
        }
    }

    nenv = ReadCount(fp, what);
    temEnvBin = temEnvQual = temEnvQuant = 0;
    if (nenv > 0) {
        ReadEnvironment(fp, what);
        for (int j = 0; j < nenv; ++j) {
            if (envVarType[j] == 1) temEnvBin = 1;
            if (envVarType[j] == 2) temEnvQual = 1;
            if (envVarType[j] == 3) temEnvQuant = 1;
        }
    }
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
    // The lines "SMW 3", "0" and "1" give SMWSize 3, no phylogeny and, under the current tag,
    // trait groups to read. If the first token is another word, SMWSize stays 1.
    if (std::fscanf(fp, "%70s", token) == 1) {
        if (std::strcmp(token, "SMW") == 0) ReadInt(fp, &SMWSize, what);
        int flag = 0;
        if (std::fscanf(fp, "%d", &flag) == 1 && flag != 0) {
            hasPhylogeny = true;
            ReadPhylogeny(fp, what);
        }
        // The tag is tested first, so under an older one no further number is consumed as a flag.
        // A nonzero flag is stored as 1, and a failed read ends in the branch that sets 0.
        if (current && std::fscanf(fp, "%d", &hasTraitGroups) == 1 && hasTraitGroups) {
            hasTraitGroups = 1;
            for (int k = 0; k < nch; ++k) ReadInt(fp, &traitGroups[k], what);
        } else {
            hasTraitGroups = 0;
        }
    }
    std::fclose(fp);
    NoteSessionExtents();
    dirtyOrig = 0;
}
