#include "session/answers.h"

#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "numeric/checked_input.h"
#include "numeric/console.h"
#include "numeric/progress.h"
#include "session/globals.h"

namespace {

// Capacity of a file name typed for ReadLongInput: a token of at most 150 characters.
constexpr int fileNameChars = 150;

// Drops the rest of a token that did not fit its buffer, up to the blank that ends it.
void DiscardRestOfToken(FILE* stream)
{
    int c;
    while ((c = std::fgetc(stream)) != EOF && !std::isspace(c)) {
    }
    if (c != EOF) std::ungetc(c, stream);
}

// "%<n>s" for a token of at most n characters.
void TokenFormat(char (&format)[32], std::size_t n)
{
    std::snprintf(format, sizeof format, "%%%zus", n);
}

// One console token of at most size - 1 characters; the rest of a longer token is
// discarded. Ends the run with code 2 at the end of the input.
void ReadConsoleToken(char* dst, std::size_t size)
{
    char format[32];
    TokenFormat(format, size - 1);
    freadck(in, format, dst, "input");
    DiscardRestOfToken(in);
}

// One token of a data file into dst; false at the end of the file, which freadck1 has
// then closed and reported.
bool ReadFileToken(FILE* file, char* dst, std::size_t size, const char* fileName)
{
    char format[32];
    TokenFormat(format, size - 1);
    if (freadck1(file, format, dst, fileName) == 0) return false;
    DiscardRestOfToken(file);
    return true;
}

// Asks "f/k" and returns true for the keyboard.
bool AskKeyboard()
{
    std::fprintf(out, "Read input from file (f) or from the keyboard (k)? f/k ");
    const int key = ScanChar(in, "f k", "keyboard");
    ClearLineLength(57);
    return key == 'k';
}

// Runs attempts until one is accepted (1) or one fails (0); a failure right after an
// attempt the user rejected starts again.
template <class Attempt>
int RepeatUntilAccepted(Attempt attempt)
{
    bool previousRejected = false;
    for (;;) {
        if (attempt()) {
            std::fprintf(out, "Are these correct? y/n ");
            if (ScanChar(in, "y n", "input") == 'y') return 1;
            previousRejected = true;
            continue;
        }
        std::fprintf(out, "\n");
        if (!previousRejected) return 0;
        previousRejected = false;
    }
}

// Parses the conversion fmt begins with: its width (0 when none) and whether it reads a
// token ("%s"). The conversion text itself, up to the first blank or newline, goes to
// conversion.
bool ParseStringConversion(const char* fmt, int* width, char (&conversion)[32])
{
    std::size_t n = std::strcspn(fmt, " \n");
    if (n >= sizeof conversion) n = sizeof conversion - 1;
    std::memcpy(conversion, fmt, n);
    conversion[n] = '\0';
    *width = 0;
    if (conversion[0] != '%') return false;
    const char* p = conversion + 1;
    while (std::isdigit(static_cast<unsigned char>(*p))) *width = *width * 10 + (*p++ - '0');
    return p[0] == 's' && p[1] == '\0';
}

void ReadStringBounded(const char* fmt, char* dst, std::size_t dstSize, bool sized)
{
    if (sized && dstSize == 0) return;
    int width = 0;
    char conversion[32];
    if (!ParseStringConversion(fmt, &width, conversion)) {
        freadck(in, conversion, dst, "input");
        return;
    }
    const std::size_t w = static_cast<std::size_t>(width);
    std::size_t bound;
    if (sized)
        bound = (width > 0 && w < dstSize - 1) ? w : dstSize - 1;
    else
        bound = width > 0 ? w : static_cast<std::size_t>(labelSize - 1);
    if (bound == 0) {
        dst[0] = '\0';
        return;
    }
    char format[32];
    TokenFormat(format, bound);
    freadck(in, format, dst, "input");
    // An explicit width leaves the rest of the token for the next question.
    if (width == 0) DiscardRestOfToken(in);
}

} // namespace

int ReadCharIn(const char* accepted)
{
    return ScanChar(in, accepted, "input");
}

double ReadNumberIn(const char* /*fmt*/, const char* accepted, double min, double max)
{
    return ScanNumber(in, "input", accepted, min, max);
}

int AnswerToInt(double value)
{
    if (std::isnan(value)) return 0;
    if (value >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (value <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(value);
}

int ReadOptionIn(const char* accepted)
{
    return AnswerToInt(ReadNumberIn("%d\n", accepted));
}

int AskOption(const char* accepted)
{
    std::fprintf(out, "Type option no.: ");
    return ReadOptionIn(accepted);
}

void ReadStringIn(const char* fmt, char* dst, std::size_t dstSize)
{
    ReadStringBounded(fmt, dst, dstSize, true);
}

namespace answers_detail {
void ReadStringInUnsized(const char* fmt, char* dst)
{
    ReadStringBounded(fmt, dst, 0, false);
}
} // namespace answers_detail

void ReadLineIn(char* dst, int max)
{
    freadlineck(in, max, dst, "input");
}

int ReadLongInput(int count, int len, char** labels, const char* what)
{
    return RepeatUntilAccepted([&]() {
        if (AskKeyboard()) {
            std::fprintf(out, "Enter %s:\t", what);
            for (int i = 0; i < count; i++)
                if (ScanString(in, len, labels[i], nullptr, 1, "input") == nullptr) throw 2;
            return true;
        }
        std::fprintf(out, "Enter name of file containing the labels: ");
        char fileName[fileNameChars + 1];
        ReadConsoleToken(fileName, sizeof fileName);
        FILE* file = fopenck(fileName, nullptr, "r");
        if (file == nullptr) return false;
        for (int i = 0; i < count; i++) {
            // A file that ends early is a failed attempt (freadck1 has closed it).
            if (!ReadFileToken(file, tempName, sizeof tempName, fileName)) return false;
            std::strncpy(labels[i], tempName, len);
            labels[i][len] = '\0';
        }
        std::fclose(file);
        std::fprintf(out, "%s:\t", what);
        for (int i = 0; i < count; i++) std::fprintf(out, "%s\t", labels[i]);
        std::fprintf(out, "\n");
        return true;
    });
}

int ReadLongInput(int count, int* values, const char* what, const char* accepted)
{
    return RepeatUntilAccepted([&]() {
        if (AskKeyboard()) {
            std::fprintf(out, "Enter %s: \t", what);
            for (int i = 0; i < count; i++) {
                const int v = AnswerToInt(ScanNumber(in, "keyboard", accepted));
                if (v == -1) return false;
                values[i] = v;
            }
            return true;
        }
        std::fprintf(out, "Enter name of file containing %s: ", what);
        char fileName[fileNameChars + 1];
        ReadConsoleToken(fileName, sizeof fileName);
        FILE* file = fopenck(fileName, nullptr, "r");
        if (file == nullptr) return false;
        for (int i = 0; i < count; i++) {
            // The end of the file ends the run (code 2); the reader has closed it.
            const int v = AnswerToInt(ScanNumber(file, fileName, accepted));
            if (v == -1) {
                std::fclose(file);
                return false;
            }
            values[i] = v;
        }
        std::fclose(file);
        std::fprintf(out, "%s:\t", what);
        for (int i = 0; i < count; i++) std::fprintf(out, "%d\t", values[i]);
        std::fprintf(out, "\n");
        return true;
    });
}

void SettingWhichLevel(int* level)
{
    if (nch > 1 && poolCSTopt == 1 && isHierarchical == 1) {
        std::fprintf(out, "Specify hierarchical level: ");
        *level = AnswerToInt(ReadNumberIn("%d\n", "-", 1, nch));
    } else {
        *level = 1;
    }
}
