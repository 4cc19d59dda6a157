/*
 * Saves and restores the analysis record of a session as plain text fields that are known only by
 * their position. Tables of pointers to global variables fix much of that order, and the writer
 * and the reader walk the same tables, while the fields between them are listed by hand on both
 * sides and must be kept in step. The arrays being filled are allocated by the data loader and
 * sized by nch, ncsm and tcst, so the data file has to be loaded before the record is read. A
 * reload therefore releases, loads, resets the options and only then reads the track.
 */
#include "session/track_file.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "numeric/checked_input.h"
#include "session/data_file.h"
#include "session/formatted_data.h"
#include "session/globals.h"

namespace {

// The result-file names and the result flags of the analysis record, in file order.
char* const resultNames[] = {whichEnvRese, whichEnvScores, whichEnvRank, whichHier,
                             whichCstRese, whichNRese,     whichPRese,   whichRo,
                             whichProbRo,  whichScores,    whichProbN,   whichReClus,
                             whichCstClus, whichAOCScor,   whichComplexity, whichVelocity,
                             whichRoVelComplex};
// The flags are stored as bare numbers, so inserting, dropping or swapping an entry shifts the
// meaning of all later fields in existing files. Such a change needs a new versionTrack, which
// makes the reader skip the old records.
int* const resultFlags[] = {&hasEnvRese,       &hasEnvScores,    &hasEnvRank,  &hasHier,
                            &hasCstRese,       &hasNRese,        &hasPRese,    &hasRo,
                            &hasProbRo,        &hasScores,       &hasProbN,    &hasReClus,
                            &hasCstClus,       &hasAOCScor,      &hasVegOrdiCorrel,
                            &hasEnvOrdiCorrel, &hasComplexity,   &hasVelocity,
                            &hasRoVelComplex,  &hasRoVelComplexPROB};
int* const hierarchyOptions[] = {&isHierarchical, &traitBasedOpt};
int* const resemblanceOptions[] = {&optEnvStruct, &rese_opt, &reseCstOpt, &partOpt};
int* const resemblanceTypes[] = {&reseTypeOrd, &reseTypeClus, &reseTypeEv,   &reseTypeRnd,
                                 &reseTypeERank, &cohe,       &groupDissMeth, &empir_opt,
                                 &keepRichness};
// SMWSize has already been set by the data file when the record is read, and the value recorded
// here then replaces it.
int* const closingOptions[] = {&doDistrib,  &adjacentRelOpt,   &whichLevelCst,
                               &poolCSTopt, &clusMethPoolCSTs, &SMWSize};
// The options of the record that start at 0. SMWSize, also recorded, belongs to the data file.
int* const zeroAtStart[] = {&isHierarchical, &traitBasedOpt, &optEnvStruct, &rese_opt, &reseCstOpt,
                            &partOpt, &reseTypeOrd, &reseTypeClus, &reseTypeEv, &reseTypeRnd,
                            &reseTypeERank, &cohe, &groupDissMeth, &empir_opt, &keepRichness,
                            &whichPartAOC, &whichPartCstAOC, &doDistrib, &adjacentRelOpt,
                            &whichLevelCst, &poolCSTopt, &clusMethPoolCSTs, &fuzzy};

// Number of units at the level of OTU partition i: rcst[level - 1]; -1 when the level or
// that count lies outside the data set (the reader refuses such a record).
int UnitsAtLevel(int i)
{
    // Levels count from 1: level 1 takes rcst[0], and with nch = 3 a level of 4 gives -1.
    const int level = whichLevelGrCstP[i];
    if (level < 1 || level > nch) return -1;
    const int units = rcst[level - 1];
    return units >= 0 && units <= tcst ? units : -1;
}

// The record's integers, read in file order into the variables listed.
void ReadInts(DataFile& file, int* const* vars, int n)
{
    for (int i = 0; i < n; ++i) *vars[i] = file.Int();
}

// Taking the array by reference lets the compiler supply its length, so a table can grow without a
// count being edited. A plain pointer would not compile here.
template <class T, size_t N>
constexpr int Count(T (&)[N])
{
    return static_cast<int>(N);
}

}  // namespace

// With full 0 only the first two lines are written, and the reader recognises this short form by
// finding nothing after the tag.
void WriteTrack(char full)
{
    SafeOutputFile file(whichTrack, volumeName, 4);
    trackFp = file.stream();
    file.Put("%s\n", whichFormda);
    file.Put("%s\n", versionTrack);
    if (full) {
        auto ints = [&](int* const* vars, int n) {
            for (int i = 0; i < n; ++i) file.Put("%d\n", *vars[i]);
        };
        auto vector = [&](int n, const int* v) {
            for (int i = 0; i < n; ++i) file.Put("%d ", v[i]);
            file.Put("\n");
        };
        auto labels = [&](int n, char* const* l) {
            for (int i = 0; i < n; ++i) file.Put("%s ", l[i]);
            file.Put("\n");
        };

        for (const char* name : resultNames) file.Put("%s\n", name);
        ints(hierarchyOptions, Count(hierarchyOptions));
        ints(resultFlags, Count(resultFlags));
        ints(resemblanceOptions, Count(resemblanceOptions));
        vector(nch, nchor);
        // rcst has to precede the OTU partitions, because the reader uses it to work out how many
        // entries each row of groupCstP has.
        vector(nch, rcst);
        vector(nch, nGrPoly);
        file.Put("%d\n", fuzzy);
        file.Put("%g\n", fuzziness);
        ints(resemblanceTypes, Count(resemblanceTypes));

        file.Put("%d\n", nPart);
        file.Put("%d\n", whichPart);
        labels(nPart, partLabel);
        // The group counts go before the labels so that the reader knows how many to expect:
        // counts 2 and 3 are followed by 2 labels and then 3.
        vector(nPart, nGroupsP);
        for (int i = 0; i < nPart; ++i) labels(nGroupsP[i], grLabelP[i]);
        for (int i = 0; i < nPart; ++i) vector(ncsm, groupRelP[i]);
        file.Put("%d %d \n", whichPartAOC, whichPartCstAOC);
        file.Put("%d\n", whichLevelGrCST);

        file.Put("%d\n", nPartCst);
        file.Put("%d\n", whichCstPart);
        labels(nPartCst, partCstLabel);
        vector(nPartCst, nGroupsCstP);
        for (int i = 0; i < nPartCst; ++i) labels(nGroupsCstP[i], grCstLabelP[i]);
        vector(nPartCst, whichLevelGrCstP);
        // A level without a valid unit count gives -1, which becomes an empty line, so nothing is
        // read from outside the row.
        for (int i = 0; i < nPartCst; ++i) vector(std::max(UnitsAtLevel(i), 0), groupCstP[i]);
        vector(ncsm, relSelect);
        ints(closingOptions, Count(closingOptions));
    }
    file.Commit();
    // Commit has closed the stream, so the shared pointer must not keep referring to it.
    trackFp = nullptr;
}

// Takes the fields in the order WriteTrack puts them, then points the current-partition globals at
// the chosen rows. A different tag is only reported: the record is skipped and the result is still
// 1.
int ReadTrack()
{
    FILE* fp = fopenck(whichTrack, volumeName, "r");
    if (!fp) throw 4;
    trackFp = fp;
    DataFile file(fp, whichTrack);
    // This replaces whichFormda, the name that the next OpenFormda will open.
    file.Label(whichFormda, fileNameSize - 1);
    char tag[labelSize];
    file.Label(tag, labelSize - 1);
    const bool compatible = std::strcmp(tag, versionTrack) == 0;
    if (!compatible) {
        std::printf("\n\aFormda file is compatible, but other files of the session ");
        std::puts("are not compatible with this program version."
                  "                                                     ");
    }
    // Only the end of the file (a short-form track) stops the reading here. The probe
    // looks at the next character without taking it, so a first result name that begins
    // with digits (a session named after a year) is read whole.
    const bool hasRecord = compatible && file.AnythingLeft();
    if (hasRecord) {
        for (char* name : resultNames) file.Label(name, fileNameSize - 1);
        ReadInts(file, hierarchyOptions, Count(hierarchyOptions));
        ReadInts(file, resultFlags, Count(resultFlags));
        ReadInts(file, resemblanceOptions, Count(resemblanceOptions));
        file.Ints(nch, nchor);
        file.Ints(nch, rcst);
        file.Ints(nch, nGrPoly);
        fuzzy = file.Int();
        fuzziness = file.Double();
        ReadInts(file, resemblanceTypes, Count(resemblanceTypes));

        // Counts and indices that cannot belong to this data set end the reading.
        nPart = file.Bounded(0, maxPartitions);
        // Without partitions only index 0 is accepted, and it still names an allocated row,
        // because the tables have maxPartitions rows whatever nPart is.
        whichPart = file.Bounded(0, nPart > 0 ? nPart - 1 : 0);
        for (int i = 0; i < nPart; ++i) file.Label(partLabel[i], partLabelSize - 1);
        // The label table has room for ncsm groups per partition, so a larger count would run past
        // it.
        for (int i = 0; i < nPart; ++i) nGroupsP[i] = file.Bounded(0, ncsm);
        for (int i = 0; i < nPart; ++i)
            for (int g = 0; g < nGroupsP[i]; ++g) file.Label(grLabelP[i][g], groupLabelSize - 1);
        for (int i = 0; i < nPart; ++i) file.Ints(ncsm, groupRelP[i]);
        whichPartAOC = file.Int();
        whichPartCstAOC = file.Int();
        // These are views into the partition tables, not copies: a change through groupRel changes
        // groupRelP, and they must be set again whenever whichPart changes.
        nGroups = nGroupsP[whichPart];
        grLabel = grLabelP[whichPart];
        groupRel = groupRelP[whichPart];
        whichLevelGrCST = file.Int();

        nPartCst = file.Bounded(0, maxPartitions);
        whichCstPart = file.Bounded(0, nPartCst > 0 ? nPartCst - 1 : 0);
        for (int i = 0; i < nPartCst; ++i) file.Label(partCstLabel[i], partLabelSize - 1);
        for (int i = 0; i < nPartCst; ++i) nGroupsCstP[i] = file.Bounded(0, tcst);
        for (int i = 0; i < nPartCst; ++i)
            for (int g = 0; g < nGroupsCstP[i]; ++g) file.Label(grCstLabelP[i][g], groupLabelSize - 1);
        for (int i = 0; i < nPartCst; ++i) whichLevelGrCstP[i] = file.Bounded(1, nch);
        for (int i = 0; i < nPartCst; ++i) {
            // The level is already within 1..nch, but rcst came from the file unchecked. A count
            // above tcst, the length of a groupCstP row, has to stop the reading here before the
            // row is filled.
            if (UnitsAtLevel(i) < 0) file.Fail();
            file.Ints(UnitsAtLevel(i), groupCstP[i]);
        }
        nCstGroups = nGroupsCstP[whichCstPart];
        grCstLabel = grCstLabelP[whichCstPart];
        groupCst = groupCstP[whichCstPart];
        file.Ints(ncsm, relSelect);
        ReadInts(file, closingOptions, Count(closingOptions));
    }
    file.Close();
    trackFp = nullptr;
    return 1;
}

void ResetAnalysisOptions()
{
    for (char* name : resultNames) std::strcpy(name, "NULL");
    for (int* flag : resultFlags) *flag = 0;
    for (int* option : zeroAtStart) *option = 0;
    // Set apart from zeroAtStart because it is a floating-point value and that table points to
    // integers.
    fuzziness = 0;
    whichLevelGrCST = 1;
}

void ReloadSessionData()
{
    // The release has to come first, as OpenFormda assigns new arrays to the same globals without
    // freeing the old ones.
    FreeGlobals2();
    OpenFormda(1);
    ResetAnalysisOptions();
    ReadTrack();
}
