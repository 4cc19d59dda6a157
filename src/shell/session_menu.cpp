#include "shell/session_menu.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include <sys/stat.h>

#include "analysis/functional_analysis.h"
#include "numeric/checked_input.h"
#include "numeric/console.h"
#include "numeric/progress.h"
#include "analysis/ranking_settings.h"
#include "session/answers.h"
#include "session/formatted_data.h"
#include "session/derive.h"
#include "session/globals.h"
#include "session/import.h"
#include "shell/menus.h"
#include "session/merge.h"
#include "session/preferences.h"
#include "session/track_file.h"

namespace {

// Characters of another session's name typed in "DATA FOR SESSION" that are kept.
constexpr size_t otherSessionKept = 100;

void SetStructuresName()
{
    if (saveStruct == 'y') std::snprintf(whichStructures, sizeof whichStructures, "%s%s", sessionName, structExt);
}

void LoadData()
{
    OpenFormda(1);
    ReadTrack();
}

// Reads another session's name (one token, first 100 characters kept) and returns the
// name of its formatted data file.
std::string ReadOtherSessionFormda()
{
    ReadStringIn("%s\n", tempName);
    return std::string(tempName).substr(0, otherSessionKept) + formdaExt;
}

// True when the file opens for reading (else the can't-open message has been printed).
bool Opens(const std::string& name)
{
    FILE* fp = fopenck(name.c_str(), volumeName, "r");
    if (!fp) return false;
    std::fclose(fp);
    return true;
}

// True when the data file `name` is this session's own formatted data file, the one a
// derivation or a merge writes: the same name, or the same file reached by another path.
// Such a source would be replaced by what is derived from it, under the feet of every
// session that uses it as it is.
bool IsOwnDataFile(const std::string& name)
{
    const std::string own = std::string(volumeName) + sessionName + formdaExt;
    const std::string other = std::string(volumeName) + name;
    if (own == other) return true;
    struct stat a, b;
    return stat(own.c_str(), &a) == 0 && stat(other.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
           a.st_ino == b.st_ino;
}

// Refuses this session's own data file as the source of new data; true when refused.
bool RefusedAsSource(const std::string& name)
{
    if (!IsOwnDataFile(name)) return false;
    std::fprintf(out, "\nFile %s is this session's own formatted data file: its data can only be used as "
                      "it is.\n",
                 name.c_str());
    return true;
}

void SetFormdaName(const std::string& name)
{
    std::snprintf(whichFormda, sizeof whichFormda, "%s", name.c_str());
}

// Choice 2: another session's data. 0 when the session got data, 1 to return to the
// main menu, -1 to show the options again.
int UseOtherSession()
{
    std::fprintf(out, "\nEnter name of the session from which data is to be extracted: ");
    const std::string name = ReadOtherSessionFormda();
    if (!Opens(name)) return -1;
    SetFormdaName(name);
    std::fprintf(out, "\nUse file %s:\n", whichFormda);
    std::fprintf(out, "   1  as it is \n");
    std::fprintf(out, "   2  modified \n");
    std::fprintf(out, "   3  return to main menu \n");
    std::fprintf(out, "Type option no.: ");
    const int choice = static_cast<int>(ReadNumberIn("%d\n", "1 2 3"));
    std::fprintf(out, "\n\n");
    if (choice == 3) return 1;
    if (choice == 2) {
        if (RefusedAsSource(name)) return -1;
        PickSomeFormda();  // writes this session's own file and names it in whichFormda
    } else {
        OpenFormda(1);  // reads the file, so a damaged one stops here
        ClearLine();
    }
    FreeGlobals2();  // the session loads the data again once it has its track file
    WriteTrack(0);
    FreeGlobals1();
    return 0;
}

// Choice 3: merge two sessions. The first session's data are loaded and joined with the
// second's into this session's file. True when the session got data; otherwise the
// first session's data are released and the options shown again.
bool MergeSessions()
{
    std::fprintf(out, "\nEnter names of the sessions from which data is to be merged:");
    std::fprintf(out, "\nFirst session name: ");
    const std::string first = ReadOtherSessionFormda();
    if (!Opens(first) || RefusedAsSource(first)) return false;
    SetFormdaName(first);
    OpenFormda(1);
    ClearLine();
    std::fprintf(out, "Second session name: ");
    std::string second = ReadOtherSessionFormda();
    if (Opens(second) && !RefusedAsSource(second)) {
        std::snprintf(dataName, sizeof dataName, "%s", first.c_str());
        if (MergeFormda(&second[0]) == 1) {
            WriteTrack(0);
            FreeGlobals1();
            FreeGlobals2();
            return true;
        }
    }
    FreeGlobals2();
    return false;
}

}  // namespace

int SetFormda()
{
    Menu("DATA FOR SESSION");
    for (;;) {
        std::fprintf(out, "Options:\n");
        std::fprintf(out, "   1  format raw data \n");
        std::fprintf(out, "   2  use formatted data from another session\n");
        std::fprintf(out, "   3  merge formatted data from two sessions\n");
        std::fprintf(out, "   4  return to main menu \n");
        std::fprintf(out, "Type option no.: ");
        const int choice = static_cast<int>(ReadNumberIn("%d\n", "1 2 3 4"));
        switch (choice) {
        case 1:
            std::snprintf(whichFormda, sizeof whichFormda, "%s%s", sessionName, formdaExt);
            IFFormat();
            WriteTrack(0);
            return 0;
        case 2: {
            const int result = UseOtherSession();
            if (result >= 0) return result;
            break;
        }
        case 3:
            if (MergeSessions()) return 0;
            break;
        default:
            return 1;
        }
    }
}

void IFSession()
{
    SetStructuresName();
    FILE* track = fopenck(whichTrack, volumeName, "r");
    if (!track) throw 4;
    // An empty track file marks a session without data.
    const bool empty = std::fscanf(track, "%159s", whichFormda) != 1;
    std::fclose(track);
    if (empty && SetFormda() == 1) return;

    LoadData();
    do {
        Menu("SESSION MENU");
        std::fprintf(out, "Options:\n");
        std::fprintf(out, "   V  analysis of community structures\n");
        std::fprintf(out, "   S  set preferences\n");
        std::fprintf(out, "   C  return to main menu \n");
        std::fprintf(out, "Type option: ");
        optmain1 = std::toupper(ReadCharIn("V S C"));
        std::fprintf(out, "\n\n");
        if (optmain1 == 'V') {
            do {
                if (dirtyOrig == 1) ReloadSessionData();
                Menu("ANALYSIS OF COMMUNITY STRUCTURES");
                std::fprintf(out, "Options:\n");
                std::fprintf(out, "   H  functional analysis \n");
                std::fprintf(out, "   K  ranking traits (find optimal trait subset) \n");
                std::fprintf(out, "   C  return to session menu \n");
                std::fprintf(out, "Type option: ");
                optmain = std::toupper(ReadCharIn("H K C"));
                std::fprintf(out, "\n");
                if (optmain == 'K') IFChOrderSearch();
                if (optmain == 'H') IFHierarchicalAccum();
            } while (optmain != 'C');
        } else if (optmain1 == 'S') {
            SetPreferences();
        }
        SetStructuresName();
    } while (optmain1 != 'C');
    FreeGlobals1();
    FreeGlobals2();
}
