#include "shell/menus.h"

#include <omp.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "numeric/checked_input.h"
#include "numeric/console.h"
#include "numeric/progress.h"
#include "session/answers.h"
#include "session/globals.h"
#include "session/preferences.h"
#include "shell/session_menu.h"
#include "simulation/simulation_dialogue.h"

namespace {

void PrintMainMenu()
{
    std::fprintf(out, "\n\n\n\n");
    std::fprintf(out, "%s\n", version);
    std::fprintf(out, "%s\n", lineL);
    std::fprintf(out, "Main menu:\n");
    std::fprintf(out, "   N  start new session\n");
    std::fprintf(out, "   O  attach to old session\n");
    std::fprintf(out, "   A  metacommunity data simulation\n");
    std::fprintf(out, "   S  set preferences\n");
    std::fprintf(out, "   X  exit \n");
    std::fprintf(out, "%s\n", lineL);
    std::fprintf(out, "Type option: ");
}

// N (create or empty the track file) or O (the track file must exist): names the
// session, opens its track file and runs the session. A track file that does not open
// is reported by fopenck; the user presses RETURN and the main menu comes back.
// Returns false in that case.
bool StartSession(bool isNew)
{
    std::fprintf(out, "Enter session name: ");
    ReadStringIn("%s\n", tempName);
    std::strncpy(sessionShortName, tempName, sessionNameKept);
    sessionShortName[sessionNameKept] = '\0';
    GetVolumeNameIn(volumeName);
    std::strcpy(sessionName, sessionShortName);
    std::snprintf(whichTrack, sizeof whichTrack, "%s%s", sessionName, trackExt);
    trackFp = fopenck(whichTrack, volumeName, isNew ? "w" : "r+");
    if (trackFp == nullptr) {
        Wait();
        return false;
    }
    std::fclose(trackFp);
    trackFp = nullptr;
    IFSession();
    return true;
}

} // namespace

void ApplyThreadPreference()
{
    omp_set_num_threads(nProcessors != 0 ? nProcessors : omp_get_num_procs());
}

void MainMenu()
{
    ReadPreferences();
    ClearLine();
    for (;;) {
        PrintMainMenu();
        const int choice = std::toupper(ReadCharIn("N O S A X"));
        std::fprintf(out, "\n\n");
        ApplyThreadPreference();
        switch (choice) {
        case 'N':
        case 'O':
            if (!StartSession(choice == 'N')) continue;
            break;
        case 'A':
            IFAssemblyRulesSimulation_EnvFeedback_TypeI_II_Error();
            break;
        case 'S':
            SetPreferences();
            break;
        case 'X':
            break;
        }
        if (saveStruct == 'y')
            std::snprintf(whichStructures, sizeof whichStructures, "%s%s", sessionName, structExt);
        if (choice == 'X') std::exit(0);
    }
}
