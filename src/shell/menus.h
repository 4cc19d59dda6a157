// The main menu and the thread-count preference it applies before every choice.
#pragma once

#include "session/menu_head.h"

// Sets the number of OpenMP threads to the preference nProcessors, or to the number of
// processors when it is 0.
void ApplyThreadPreference();

// Reads the preferences, then runs the main menu until X, which ends the process with
// status 0. Never returns.
[[noreturn]] void MainMenu();
