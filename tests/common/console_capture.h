// Helpers for the shell's unit tests: the console input `in` read from a given text, and
// the console output and standard error captured.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "numeric/console.h"

// Binds `in` to a temporary file holding text for the lifetime of the object.
class ConsoleInput {
public:
    explicit ConsoleInput(const std::string& text) : file_(std::tmpfile())
    {
        std::fputs(text.c_str(), file_);
        std::rewind(file_);
        saved_ = in;
        in = file_;
    }
    ~ConsoleInput()
    {
        in = saved_;
        std::fclose(file_);
    }
    ConsoleInput(const ConsoleInput&) = delete;
    ConsoleInput& operator=(const ConsoleInput&) = delete;

    // What the code under test left unread.
    std::string Rest()
    {
        std::string rest;
        for (int c; (c = std::fgetc(file_)) != EOF;) rest += static_cast<char>(c);
        return rest;
    }

private:
    FILE* file_;
    FILE* saved_;
};

// Captures standard output (where `out` and the bells go) and standard error.
class CapturedConsole {
public:
    CapturedConsole()
    {
        std::fflush(stdout);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
    }
    ~CapturedConsole()
    {
        if (!stopped_) Stop();
    }
    CapturedConsole(const CapturedConsole&) = delete;
    CapturedConsole& operator=(const CapturedConsole&) = delete;

    // Ends the capture.
    void Stop()
    {
        stopped_ = true;
        std::fflush(stdout);
        out_ = testing::internal::GetCapturedStdout();
        err_ = testing::internal::GetCapturedStderr();
    }
    const std::string& Out() const { return out_; }
    const std::string& Err() const { return err_; }

private:
    std::string out_, err_;
    bool stopped_ = false;
};
