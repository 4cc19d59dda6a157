#include "shell/session_menu.h"

// The session is not yet wired to the data files: it returns to the main menu at once.
void IFSession() {}

int SetFormda() { return 1; }
