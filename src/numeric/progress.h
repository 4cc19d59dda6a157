// The progress line (one console line rewritten in place while long computations run),
// the elapsed-time marks of the reports, the time stamp of the result files, the wait for
// RETURN, and a few processor and memory reports.
//
// The progress line and its clocks are program-wide and unlocked: only one thread at a time
// may be inside HandleEventInfoWhere2 or ClearLine.
#pragma once

#include <cstdio>
#include <ctime>

// The progress line is redrawn at most once per this many processor-clock ticks (5 ms).
constexpr clock_t kProgressRefreshTicks = 5 * CLOCKS_PER_SEC / 1000;

// Clears the progress line's state and starts the clocks; called once at start-up.
void InitIFLibG();

// Shows text on the progress line, right-aligned in 40 columns and cut to 40 characters,
// followed by 40 blanks; does nothing within kProgressRefreshTicks of the last refresh.
void HandleEventInfoWhere2(const char* text);

// Entry hook of the library routines: does nothing.
inline void HandleEventInfoWhere(const char* /*caller*/) {}

// Moves the cursor back over a progress line standing on the console.
void ClearLine();
// Prints n backspaces on standard output.
void ClearLineLength(int n);

// Writes the current local date and time to file in the 24-character ctime layout and "\n".
void TimeStamp(FILE* file);

// A start mark: wall-clock seconds.
double difftime_Clock_Init();
// Wall-clock seconds elapsed since the start mark.
double difftime_Clock(double start);

// Reads standard input up to the next control character and puts that character back
// (returns at the end of the input, pushing nothing back).
void Wait();

// The processor count shown in the reports: always 1.
int GetNumberActiveProcessors();
// Sets the OpenMP thread count to n (all processors when n is 0) and allows nested regions.
void InitMultiprocessing(int n);
// Processor-clock ticks per second of calendar time since start-up (0 before one second).
unsigned GetClocksPerSecond();
// Prints "Available memory: ... Kb" with the estimate of MemoryCheck.
void MemoryStamp();
// Asks "Enter pathway:" and stores the folder, with a closing backslash, in buffer
// (at least 70 bytes); the answer ":" means the current folder (empty buffer).
void GetVolumeName(char* buffer);

// Replaces the processor clock read by the progress line and GetClocksPerSecond (null
// restores clock()); lets tests drive the refresh gate.
void SetProcessorClock(clock_t (*clockFunction)());
