#include "shell/startup.h"

#include <gsl/gsl_errno.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "numeric/console.h"
#include "numeric/progress.h"
#include "session/globals.h"
#include "shell/menus.h"

namespace {

// What the program does, shown under the banner.
const char* const creditLines[5] = {
    "Analysis of ecological communities through the traits of their taxa:",
    "composition is weighted by trait similarity, community means and",
    "functional diversity are compared with the environment and with the",
    "phylogeny, and every link is tested by permutation. Trait subsets can",
    "be ranked. Each named session keeps its files in the current folder.",
};

// Reads console characters and drops them, up to and including the first one that ends
// the wait, or up to the end of the input.
template <class EndsWait>
void WaitOnConsole(EndsWait endsWait)
{
    int c;
    while ((c = std::fgetc(in)) != EOF && !endsWait(c)) {
    }
}

void WaitForNewline()
{
    WaitOnConsole([](int c) { return c == '\n'; });
}

void PrintBanner()
{
    std::fprintf(out, "%s\n", lineL);
    std::fprintf(out, "%s\n\n", version);
    for (const char* line : creditLines) std::fprintf(out, "%s\n", line);
    std::fprintf(out, "%s\n", lineL);
}

} // namespace

int HandleFailureCode(int code)
{
    const char* message = nullptr;
    switch (code) {
    case 2: message = "\nEND OF FILE !!!\n"; break;
    case 3: message = "\nFAIL TO PRINT ON FILE !!!\n"; break;
    case 4: message = "\nFAIL TO OPEN FILE !!!\n"; break;
    default: return 1; // an unknown failure is still a failure, reported by its status
    }
    std::fflush(out); // what the program printed before the failure comes first
    std::fputs(message, stderr);
    std::fputs("\nQuit and restart KELBOR.\n", stderr);
    std::fputs("\a", stderr);
    if (code == 3)
        WaitOnConsole([](int c) { return std::isalpha(c) != 0; });
    else
        WaitForNewline();
    return 1;
}

int HandleOutOfMemory()
{
    std::fflush(out);
    std::fputs("\nOUT OF MEMORY !!!\n", stderr);
    std::fputs("\nPress RETURN to exit.\n", stderr);
    std::fputs("\a", stderr);
    WaitForNewline();
    return 1;
}

void mainInit()
{
    int status = 0;
    try {
        gsl_set_error_handler_off();
        InitGlobals();
        InitIFLibG();
        PrintBanner();
        MainMenu();
        return;
    } catch (const std::bad_alloc&) {
        status = HandleOutOfMemory();
    } catch (int code) {
        status = HandleFailureCode(code);
    }
    std::exit(status);
}
