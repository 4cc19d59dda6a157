/*
 * Redraws a console line by backspacing over it, and adds timing, console input and OpenMP
 * helpers. InitIFLibG takes the starting clock readings; HandleEventInfoWhere2 measures from t2
 * and raises the flags that tell it and ClearLine how far to back up. The elapsed-time marks use
 * the OpenMP wall clock and share none of this state.
 */
#include "numeric/progress.h"

#include "numeric/arrays.h"
#include "numeric/checked_input.h"

#include <omp.h>

#include <cctype>
#include <climits>
#include <cstdint>
#include <cstring>

namespace {

constexpr int kTextColumns = 40;

clock_t (*processorClock)() = std::clock;

int is40CharLine = 0;       // the 40 text columns of a progress line stand on the console
int is80CharLine = 0;       // and the 40 blanks after them
clock_t t1 = 0;             // processor clock at start-up
clock_t t2 = 0;             // processor clock at the last refresh of the progress line
time_t timeStart = 0;       // calendar time at start-up

// Ticks between two processor-clock readings, in 64 bits whatever clock_t is.
int64_t Ticks(clock_t from, clock_t to)
{
    return static_cast<int64_t>(to) - static_cast<int64_t>(from);
}

void Backspaces(int n)
{
    for (int i = 0; i < n; i++) std::putchar('\b');
}

} // namespace

void InitIFLibG()
{
    is40CharLine = 0;
    is80CharLine = 0;
    t1 = t2 = processorClock();
    timeStart = std::time(nullptr);
}

void HandleEventInfoWhere2(const char* text)
{
    const clock_t now = processorClock();
    // A dropped call leaves t2 alone, so frequent calls cannot postpone the next redraw. With
    // 1000000 ticks per second the gate is 5000: after t2 = 20000, 24999 is dropped and 25000
    // draws.
    if (Ticks(t2, now) < kProgressRefreshTicks) return;
    Backspaces(is40CharLine ? (is80CharLine ? 2 * kTextColumns : kTextColumns) : 0);
    std::printf("%*.*s", kTextColumns, kTextColumns, text);
    std::printf("%*.*s", kTextColumns, kTextColumns, " ");
    t2 = now;
    is40CharLine = 1;
    is80CharLine = 1;
    // Without a newline, buffered output could otherwise stay unseen.
    std::fflush(stdout);
}

void ClearLine()
{
    if (is40CharLine) {
        Backspaces(kTextColumns);
        is40CharLine = 0;
    }
    if (is80CharLine) {
        Backspaces(kTextColumns);
        is80CharLine = 0;
    }
}

void ClearLineLength(int n)
{
    Backspaces(n);
}

void TimeStamp(FILE* file)
{
    const time_t now = std::time(nullptr);
    char text[32];
    std::fputs(ctime_r(&now, text), file);
}

double difftime_Clock_Init()
{
    return omp_get_wtime();
}

double difftime_Clock(double start)
{
    return omp_get_wtime() - start;
}

void Wait()
{
    // An int keeps EOF distinct from every byte value.
    int c;
    do {
        c = std::fgetc(stdin);
    } while (c != EOF && !std::iscntrl(c));
    // The character stays for the next reader; until something consumes it, another Wait returns
    // at once.
    if (c != EOF) std::ungetc(c, stdin);
}

int GetNumberActiveProcessors()
{
    return 1;
}

void InitMultiprocessing(int n)
{
    omp_set_num_threads(n == 0 ? omp_get_num_procs() : n);
    // nested parallel regions allowed at every level
    omp_set_max_active_levels(INT_MAX);
}

unsigned GetClocksPerSecond()
{
    const double seconds = std::difftime(std::time(nullptr), timeStart);
    const int64_t ticks = Ticks(t1, processorClock());
    // Guards the division and keeps a negative rate out of the unsigned conversion.
    if (seconds <= 0 || ticks <= 0) return 0;
    return static_cast<unsigned>(static_cast<double>(ticks) / seconds);
}

void MemoryStamp()
{
    std::printf("Available memory: %8.8g Kb\n", static_cast<double>(static_cast<float>(MemoryCheck())));
}

void GetVolumeName(char* buffer)
{
    std::printf("Enter pathway:      ");
    freadlineck(stdin, 68, buffer, "input");
    if (std::strcmp(buffer, ":") == 0) {
        buffer[0] = '\0';
        return;
    }
    const size_t n = std::strlen(buffer);
    // Testing n first avoids reading before the buffer; an empty answer becomes a lone backslash.
    if (n == 0 || buffer[n - 1] != '\\') {
        buffer[n] = '\\';
        buffer[n + 1] = '\0';
    }
}

void SetProcessorClock(clock_t (*clockFunction)())
{
    // t1 and t2 still hold the former clock's readings until InitIFLibG runs again.
    processorClock = clockFunction ? clockFunction : std::clock;
}
