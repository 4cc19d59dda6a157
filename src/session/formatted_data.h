// The formatted data file of a session: the whole data set (traits, communities,
// environment, species, phylogeny, trait groups) in one text file that the import,
// the derivation and the merge write and that every opening of a session reads.
#pragma once

#include <cstdio>
#include <string>

// Layout tags of the formatted data file and of its environmental section.
extern const char formdaLayoutTag[];     // "25Jun2016": the current layout
extern const char formdaPreviousTag[];   // "18Jan2008": as current, without trait groups

// A file written under a temporary name in its folder and renamed over the real one
// only when every write, the flush and the close have succeeded. A failed write removes
// the temporary file, leaves the real one as it was and ends the run with code 3; a
// file that cannot be created ends it with openFailureCode (after the can't-open
// message).
class SafeOutputFile {
public:
    SafeOutputFile(const char* name, const char* folder, int openFailureCode);
    SafeOutputFile(const SafeOutputFile&) = delete;
    SafeOutputFile& operator=(const SafeOutputFile&) = delete;
    ~SafeOutputFile();

    FILE* stream() const { return fp_; }
    // One formatted write, checked.
    void Put(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Checks the stream after writes that other routines made on stream().
    void Check();
    // Flushes, closes and moves the file into place.
    void Commit();

private:
    [[noreturn]] void Fail();
    void Discard();

    std::string path_, tempPath_;
    FILE* fp_ = nullptr;
};

// Writes the data set to the file `name` (in the session folder): `count` OTUs with the
// trait matrix B (count x nch) and the composition W (count x ncsm); everything else
// comes from the global session state. The file is written under a temporary name and
// moved into place only when complete, so a failure leaves an existing file untouched.
// A failed write, or a file that cannot be created, ends the run with code 3.
void WriteFormda(int count, const char* name, const char* title, double** B, double** W);
// The same layout from single-precision matrices, the trait types written "%2d\t".
void WriteFormda(int count, const char* name, const char* title, float** B, float** W);

// Reads the file named in whichFormda into the global session state, allocating every
// session array. Code 4 when it does not open, code 2 when it ends early or a number
// does not convert. `full` is always 1 (read the whole file).
void OpenFormda(int full);

// Tag of the sectioned layout of the formatted data file.
extern const char formdaSectionedTag[];  // "07Jul2011"

// A data set in sections (traits, phylogeny, communities, species, environment), each
// present or not. Matrices are row-pointer arrays; labels and names are label buffers.
struct kelborInput {
    char fileName[260];
    int hasTraits, hasPhylogeny, hasSpecies, hasEnvironment, hasCommunities;
    char traitsTitle[260], phylogenyTitle[260], speciesTitle[260], communitiesTitle[260];
    char environmentTitle[260];
    int nOTUs, nTraits, nCommunities, nSpecies, nVariables;
    double** B;  // [nOTUs][nTraits]
    double** W;  // [nOTUs][nCommunities]
    double** E;  // [nCommunities][nVariables]
    double** F;  // [nOTUs][nOTUs] phylogenetic similarities
    char** speciesNames;
    char** traitLabels;
    char** communityLabels;
    char** variableLabels;
    int* traitTypes;
    int* variableTypes;
    int envOption;                // kind of E, as optEnvVarType
    char** speciesCommunityMap;   // [nSpecies][nCommunities] '0'/'1'
    char** otuSpeciesMap;         // [nOTUs][nSpecies] '0'/'1'
};

// Writes the record in the sectioned layout to whichFormda (in the session folder):
// the tag, the OTU count, each section's presence flag with, when present, its title
// and content, and the time stamp. Every write is tested (code 3); the file replaces
// an existing one only when complete.
void WriteFormda(kelborInput* data);

// Reads whichFormda in the sectioned layout into the global session state and the
// record, whose arrays are then those of the session (released with them by
// FreeGlobals2), and allocates the session vectors as OpenFormda(1) does. A file that
// does not begin with the sectioned tag is read by OpenFormda(full) instead, leaving
// the record as it was. A phylogeny section is taken as similarities; the numbers of
// trait states are counted from B.
void OpenFormda(kelborInput* data, int full);




// Removes the blanks at the end of a text in place.
void TrimTrailingBlanks(char* s);

// Allocates, zero-filled for the current counts, the selection, partition and work vectors
// of a loaded data set (ncst included, eVarSelect not: it waits for nenv); the current
// partitions are the first ones.
void AllocateSessionVectors();
// Sets temEnvBin, temEnvQual and temEnvQuant from the types of E's variables (type 4
// raises none of them).
void SetEnvironmentFlags();
// One OTU of the oldest layout: its codes of n traits, two characters per trait, as
// numbers rounded to single precision.
void DecodeTraitPairs(const std::string& token, int n, double* row);
