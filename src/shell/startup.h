// Start-up and the program's only handlers for the failures that end a run: running out
// of memory and the integer codes 2 (end of a file or no readable value), 3 (a write to a
// file failed) and 4 (a file did not open) thrown by the readers and writers.
#pragma once

// Prepares the process, prints the banner and runs the main menu, which ends the process
// with status 0 on X. A failure that reaches it ends the process with status 1.
void mainInit();

// Prints the messages of failure code on standard error, waits on the console input as
// the code asks (a newline for 2 and 4, a letter for 3; never past the end of the input)
// and returns the exit status. Other codes print nothing and wait for nothing.
int HandleFailureCode(int code);

// The same for running out of memory: its messages, then a wait for a newline.
int HandleOutOfMemory();
