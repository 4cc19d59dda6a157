// The head every menu and dialogue starts with.
#pragma once

// Prints a menu head: the title in 47 columns, the session's short name right-justified
// in 23 (unless sessionName is "NULL"), and the rule.
void Menu(const char* title);
