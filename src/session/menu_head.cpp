/*
 * Writes the menu head to the shared stream out; the text "NULL", not a null pointer, suppresses
 * the short name.
 */
#include "session/menu_head.h"

#include <cstdio>
#include <cstring>

#include "numeric/console.h"
#include "numeric/progress.h"
#include "session/globals.h"

void Menu(const char* title)
{
    ClearLine();
    std::fprintf(out, "\n\n");
    std::fprintf(out, "%-47s", title);
    if (std::strcmp(sessionName, "NULL") != 0) std::fprintf(out, "%23s", sessionShortName);
    std::fprintf(out, "\n%s\n", lineL);
}
