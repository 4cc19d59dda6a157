/*
 * Checks the exact console text of a menu head and the OpenMP thread count set from nProcessors,
 * working through global session names, clock and preference that each test clears or puts back
 * for the next one.
 */
#include "shell/menus.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <cstring>
#include <ctime>
#include <string>

#include "numeric/progress.h"
#include "common/console_capture.h"
#include "session/globals.h"

namespace {

// As wide as a padded head: 47 title columns plus 23 for the name.
const std::string rule(70, '-');

clock_t LateClock()
{
    return 100 * CLOCKS_PER_SEC;
}

} // namespace

// The title fills 47 columns and the session's short name is right-justified in 23; the
// field is left out only when sessionName is "NULL".
TEST(Menus, HeadPadsTheTitleAndRightJustifiesTheSessionName)
{
    const std::string name90(90, 's');
    // Padding counts every character of the title, its newline too: "PREFERENCES" has 11, so 36
    // spaces follow; the title ending in a newline has 37, so 10 follow.
    struct Case {
        const char* sessionName;
        std::string shortName;
        const char* title;
        std::string expected;
    } cases[] = {
        {"", "", "PREFERENCES", "\n\nPREFERENCES" + std::string(36 + 23, ' ') + "\n" + rule + "\n"},
        {"NULL", "NULL", "SESSION MENU", "\n\nSESSION MENU" + std::string(35, ' ') + "\n" + rule + "\n"},
        {"plots", "plots", "DATA FOR SESSION",
         "\n\nDATA FOR SESSION" + std::string(31 + 18, ' ') + "plots\n" + rule + "\n"},
        {name90.c_str(), name90, "SESSION MENU",
         "\n\nSESSION MENU" + std::string(35, ' ') + name90 + "\n" + rule + "\n"},
        {"", "", "SPECIFYING THE AVAILABLE INPUT DATA:\n",
         "\n\nSPECIFYING THE AVAILABLE INPUT DATA:\n" + std::string(10 + 23, ' ') + "\n" + rule + "\n"},
    };
    for (const Case& c : cases) {
        std::strcpy(sessionName, c.sessionName);
        std::strcpy(sessionShortName, c.shortName.c_str());
        CapturedConsole console;
        Menu(c.title);
        console.Stop();
        EXPECT_EQ(console.Out(), c.expected) << c.title << " / " << c.sessionName;
    }
    sessionName[0] = sessionShortName[0] = '\0';
}

// The head starts where a progress line standing on the console started.
TEST(Menus, HeadErasesAProgressLineFirst)
{
    InitIFLibG();
    SetProcessorClock(LateClock);
    CapturedConsole console;
    HandleEventInfoWhere2("Permutation test: 1 of 9");
    Menu("PREFERENCES");
    console.Stop();
    // Put back before the ASSERT below, which would leave the test early and keep the fixed clock.
    SetProcessorClock(nullptr);
    const std::string tail = std::string(80, '\b') + "\n\nPREFERENCES";
    // Without this length check, substr could throw on short output. The first 80 characters are
    // the progress line itself.
    ASSERT_GE(console.Out().size(), 80u + tail.size());
    EXPECT_EQ(console.Out().substr(80, tail.size()), tail);
}

TEST(Menus, ThreadCountFollowsTheProcessorPreference)
{
    const int saved = nProcessors;
    // 0 stands for all processors.
    nProcessors = 0;
    ApplyThreadPreference();
    EXPECT_EQ(omp_get_max_threads(), omp_get_num_procs());
    nProcessors = 2;
    ApplyThreadPreference();
    EXPECT_EQ(omp_get_max_threads(), 2);
    nProcessors = saved;
    // Restoring the variable alone would leave OpenMP at 2 threads.
    ApplyThreadPreference();
}
