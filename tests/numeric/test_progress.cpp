#include "numeric/progress.h"

#include <gtest/gtest.h>

#include <omp.h>

#include <chrono>
#include <cstdio>
#include <regex>
#include <string>
#include <thread>

namespace {

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

constexpr clock_t kMs = CLOCKS_PER_SEC / 1000;  // processor-clock ticks per millisecond

clock_t fakeNow = 0;
clock_t FakeClock() { return fakeNow; }

// What one visible refresh prints after `back` backspaces.
std::string Refresh(const std::string& shown, int back)
{
    return std::string(back, '\b') + std::string(40 - shown.size(), ' ') + shown + std::string(40, ' ');
}

// Drives the progress line with a clock the test sets; starts from the state of start-up.
class ProgressLine : public testing::Test {
protected:
    void Start(clock_t at)
    {
        fakeNow = at;
        SetProcessorClock(FakeClock);
        InitIFLibG();
    }
    // Output of one call made when the processor clock reads `at`.
    std::string ShowAt(clock_t at, const char* text)
    {
        fakeNow = at;
        CaptureStdout();
        HandleEventInfoWhere2(text);
        return GetCapturedStdout();
    }
    std::string Clear()
    {
        CaptureStdout();
        ClearLine();
        return GetCapturedStdout();
    }
    void TearDown() override
    {
        Clear();
        SetProcessorClock(nullptr);
    }
};

// Standard input replaced by a file holding text, for the readers of the console.
void StdinHolds(const std::string& text)
{
    FILE* f = std::tmpfile();
    std::fwrite(text.data(), 1, text.size(), f);
    std::rewind(f);
    char path[64];
    std::snprintf(path, sizeof path, "/proc/self/fd/%d", fileno(f));
    ASSERT_NE(std::freopen(path, "r", stdin), nullptr);
    std::fclose(f);
}

} // namespace

TEST_F(ProgressLine, RefreshesAtMostEveryFiveMillisecondsOfProcessorTime)
{
    // Since start-up or the last refresh: 4 ms shows nothing, 5 ms shows the text.
    const clock_t t0 = 1000;
    Start(t0);
    EXPECT_EQ(ShowAt(t0 + 4 * kMs, "early"), "");
    EXPECT_EQ(ShowAt(t0 + 5 * kMs, "first"), Refresh("first", 0));
    EXPECT_EQ(ShowAt(t0 + 5 * kMs, "same tick"), "");
    EXPECT_EQ(ShowAt(t0 + 9 * kMs, "4 ms on"), "");
    EXPECT_EQ(ShowAt(t0 + 10 * kMs, "5 ms on"), Refresh("5 ms on", 80));
    EXPECT_EQ(ShowAt(t0 + 10 * kMs + kProgressRefreshTicks, "next"), Refresh("next", 80));
}

TEST_F(ProgressLine, GateHoldsPastTwoToTheThirtyOneTicks)
{
    // About 36 minutes of processor time: a 32-bit tick count would have wrapped.
    const clock_t past = (clock_t(1) << 31) + 10;
    Start(past - 5 * kMs);
    EXPECT_EQ(ShowAt(past, "shown"), Refresh("shown", 0));
    EXPECT_EQ(ShowAt(past + 2, "hidden"), "");
    EXPECT_EQ(ShowAt(past + 4 * kMs, "hidden"), "");
    EXPECT_EQ(ShowAt(past + 5 * kMs, "shown again"), Refresh("shown again", 80));
}

TEST_F(ProgressLine, TextIsRightAlignedAndCutToFortyColumns)
{
    Start(0);
    const std::string longText = "Permutation test: 123456 of 1000000 (trait subset 12)";
    EXPECT_EQ(ShowAt(5 * kMs, longText.c_str()), Refresh(longText.substr(0, 40), 0));
    EXPECT_EQ(ShowAt(10 * kMs, ""), Refresh("", 80));
}

TEST_F(ProgressLine, ClearLineMovesBackOverTheLineOnce)
{
    Start(0);
    EXPECT_EQ(Clear(), "");  // nothing stands on the console yet
    ShowAt(5 * kMs, "Permutation test: 1 of 99");
    EXPECT_EQ(Clear(), std::string(80, '\b'));
    EXPECT_EQ(Clear(), "");
    // After a clear the next refresh starts where the line started.
    EXPECT_EQ(ShowAt(10 * kMs, "again"), Refresh("again", 0));
}

TEST(ClearLineLength, PrintsThatManyBackspaces)
{
    CaptureStdout();
    ClearLineLength(57);
    ClearLineLength(0);
    EXPECT_EQ(GetCapturedStdout(), std::string(57, '\b'));
}

TEST(TimeStamp, WritesTheCtimeLayout)
{
    FILE* f = std::tmpfile();
    TimeStamp(f);
    std::rewind(f);
    char line[64] = {};
    ASSERT_NE(std::fgets(line, sizeof line, f), nullptr);
    std::fclose(f);
    const std::string s = line;
    EXPECT_EQ(s.size(), 25u);
    EXPECT_TRUE(std::regex_match(s, std::regex("(Mon|Tue|Wed|Thu|Fri|Sat|Sun) "
                                               "(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) "
                                               "[ 123][0-9] [0-2][0-9]:[0-5][0-9]:[0-6][0-9] [0-9]{4}\n")))
        << s;
}

TEST(WallClock, MeasuresElapsedSeconds)
{
    const double start = difftime_Clock_Init();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    const double elapsed = difftime_Clock(start);
    EXPECT_GE(elapsed, 0.025);
    EXPECT_LT(elapsed, 10.0);
}

TEST(Wait, StopsAtTheNextControlCharacterAndPutsItBack)
{
    StdinHolds("\nnext");
    Wait();
    EXPECT_EQ(std::fgetc(stdin), '\n');  // a pending newline ends the wait at once

    StdinHolds("typed ahead\tmore");
    Wait();
    EXPECT_EQ(std::fgetc(stdin), '\t');
    EXPECT_EQ(std::fgetc(stdin), 'm');

    StdinHolds("no control character");
    Wait();  // returns at the end of the input
    EXPECT_EQ(std::fgetc(stdin), EOF);
    ASSERT_NE(std::freopen("/dev/null", "r", stdin), nullptr);
}

TEST(GetVolumeName, FolderGetsOneClosingBackslash)
{
    const char* table[][2] = {{":\n", ""}, {"data\n", "data\\"}, {"data\\\n", "data\\"}, {"  my folder\n", "my folder\\"}};
    for (const auto& row : table) {
        StdinHolds(row[0]);
        char buffer[70] = "stale";
        CaptureStdout();
        GetVolumeName(buffer);
        EXPECT_EQ(GetCapturedStdout(), "Enter pathway:      ");
        EXPECT_STREQ(buffer, row[1]) << row[0];
    }
    // 68 characters is the longest answer; the backslash still fits the 70 bytes.
    StdinHolds(std::string(80, 'f') + "\n");
    char buffer[70];
    CaptureStdout();
    GetVolumeName(buffer);
    GetCapturedStdout();
    EXPECT_EQ(std::string(buffer), std::string(68, 'f') + "\\");
    ASSERT_NE(std::freopen("/dev/null", "r", stdin), nullptr);
}

TEST(InitMultiprocessing, SetsTheThreadCount)
{
    const int saved = omp_get_max_threads();
    InitMultiprocessing(3);
    EXPECT_EQ(omp_get_max_threads(), 3);
    InitMultiprocessing(0);
    EXPECT_EQ(omp_get_max_threads(), omp_get_num_procs());
    EXPECT_GT(omp_get_max_active_levels(), 1);
    omp_set_num_threads(saved);
}
