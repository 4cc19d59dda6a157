// Inside a session: giving a new session its data ("DATA FOR SESSION"), loading the
// formatted data file and the track file, and the session and analysis menus.
#pragma once

// Runs one session (the one named by the session globals) and returns to the main menu.
void IFSession();

// The "DATA FOR SESSION" dialogue: 0 when the session got data (its track file then
// holds at least the short form), 1 to return to the main menu without data.
int SetFormda();
