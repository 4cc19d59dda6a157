// The main menu and the head every other menu and dialogue starts with.
#pragma once

// Prints a menu head: the title in 47 columns, the session's short name right-justified
// in 23 (unless sessionName is "NULL"), and the rule.
void Menu(const char* title);

// Sets the number of OpenMP threads to the preference nProcessors, or to the number of
// processors when it is 0.
void ApplyThreadPreference();

// Reads the preferences, then runs the main menu until X, which ends the process with
// status 0. Never returns.
[[noreturn]] void MainMenu();
