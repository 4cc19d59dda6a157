#include "shell/startup.h"

#include <gtest/gtest.h>

#include <string>

#include "common/console_capture.h"

// Every failure that reaches start-up ends the run with status 1: its messages go to
// standard error, and the console is read up to what ends its wait (a newline, or a letter
// for a failed write), never further.
TEST(Startup, FailureHandlersPrintWaitAndExitWithStatusOne)
{
    const std::string quit = "\nQuit and restart KELBOR.\n\a";
    struct Case {
        const char* name;
        bool outOfMemory;
        int code;
        std::string err;
        std::string unread; // of the console input "12\nabc\n"
    } cases[] = {
        {"out of memory", true, 0, "\nOUT OF MEMORY !!!\n\nPress RETURN to exit.\n\a", "abc\n"},
        {"code 1", false, 1, "", "12\nabc\n"},
        {"end of file", false, 2, "\nEND OF FILE !!!\n" + quit, "abc\n"},
        {"failed write", false, 3, "\nFAIL TO PRINT ON FILE !!!\n" + quit, "bc\n"},
        {"failed open", false, 4, "\nFAIL TO OPEN FILE !!!\n" + quit, "abc\n"},
        {"unknown code", false, 7, "", "12\nabc\n"},
    };
    for (const Case& c : cases) {
        ConsoleInput input("12\nabc\n");
        CapturedConsole console;
        const int status = c.outOfMemory ? HandleOutOfMemory() : HandleFailureCode(c.code);
        console.Stop();
        EXPECT_EQ(status, 1) << c.name;
        EXPECT_EQ(console.Err(), c.err) << c.name;
        EXPECT_EQ(console.Out(), "") << c.name;
        EXPECT_EQ(input.Rest(), c.unread) << c.name;
    }
}

// A wait never outlasts the console input: with no letter (or no newline) left, the
// handler returns at the end of the input.
TEST(Startup, WaitsEndAtTheEndOfTheConsoleInput)
{
    for (int code : {2, 3, 4}) {
        ConsoleInput input("12 34");
        CapturedConsole console;
        EXPECT_EQ(HandleFailureCode(code), 1) << code;
        console.Stop();
        EXPECT_EQ(input.Rest(), "") << code;
    }
    ConsoleInput input("");
    CapturedConsole console;
    EXPECT_EQ(HandleOutOfMemory(), 1);
}
