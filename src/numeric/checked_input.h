// Checked readers for the console and the data files. Each reader takes a short text,
// `what`, naming the source in its messages (a file name, or "input"/"keyboard" for the
// console). Messages go to standard error, every bell to standard output.
//
// At the end of the input a reader prints its message and, for the console (stdin or
// `in`), always throws int 2, so that no prompt can loop on a closed input. A data file
// is closed at its end; the console stream is never closed.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <type_traits>

// Joins folder (may be null; it carries its own separator) and name, and opens the path.
// Only a regular file opens (a folder, a device or a pipe does not). On failure reports
// "can't open" with the path and returns null; never throws.
FILE* fopenck(const char* name, const char* folder, const char* mode);

// True when the rest of the file, from the current position, has at least the given number
// of bytes; always true for a stream whose size is not known (the console, a pipe).
bool RestOfFileHolds(FILE* stream, uint64_t bytes);
// The fewest bytes that hold n values: every value but the last takes at least a character
// and a separator.
inline uint64_t BytesOfValues(uint64_t n) { return n > 0 ? 2 * n - 1 : 0; }

namespace checked_input_detail {
// True for the console streams, which the readers never close.
bool IsConsole(FILE* stream);
// Closes a data file (never the console), reports "\nfile <what> " with the bell, throws 2.
[[noreturn]] void FailedRead(FILE* stream, const char* what);
// Closes a data file (never the console) and reports "\nEnd of file <what>" with the bell;
// on the console it then throws 2.
void EndOfFile(FILE* stream, const char* what);

template <class T>
constexpr bool kScannable = std::is_arithmetic_v<T> && !std::is_same_v<T, bool>;

// A floating value that is not finite ("nan", "inf") counts as text that does not convert.
template <class T>
bool Usable(const T* destination)
{
    if constexpr (std::is_floating_point_v<T>)
        return std::isfinite(*destination);
    else
        return true;
}
} // namespace checked_input_detail

// One fscanf with the format into destination (a number, or a char buffer for "%s").
// Returns the number of converted items plus one; at the end of the input, or when
// nothing converts, closes a data file, reports "\nfile <what> " and throws 2.
template <class T>
int freadck(FILE* stream, const char* format, T* destination, const char* what)
{
    static_assert(checked_input_detail::kScannable<T>, "freadck reads numbers or characters");
    const int converted = std::fscanf(stream, format, destination);
    if (converted == EOF || converted == 0 || !checked_input_detail::Usable(destination))
        checked_input_detail::FailedRead(stream, what);
    return converted + 1;
}

// Reads one value, skipping silently one character at a time whatever does not convert.
// Returns 1 when a value was read; at the end of a file closes it, reports
// "\nEnd of file <what>" and returns 0 (on the console: throws 2 after the report).
template <class T>
int freadck1(FILE* stream, const char* format, T* destination, const char* what)
{
    static_assert(checked_input_detail::kScannable<T>, "freadck1 reads numbers or characters");
    for (;;) {
        const int converted = std::fscanf(stream, format, destination);
        if (converted == EOF) break;
        if (converted >= 1) {
            if (checked_input_detail::Usable(destination)) return 1;
            continue;  // "nan"/"inf" were consumed: look for the next value
        }
        if (std::fgetc(stream) == EOF) break;
    }
    checked_input_detail::EndOfFile(stream, what);
    return 0;
}

// Reads one character; with a non-empty accepted text (keys separated by blanks, e.g. "y n")
// returns only an accepted key, lower-cased, reporting every other printable character and
// skipping blanks and control characters. Without accepted keys returns the first character
// that is not a tab, newline or blank. At the end of the input reports "\nfile <what> " and
// throws 2.
int ScanChar(FILE* stream, const char* accepted, const char* what);

// Reads one accepted number. accepted: null (one strictly read number), "" (any number),
// "-" (range mode: min <= x <= max), or a list of numbers separated by blanks. Wrong numbers
// are reported and read again; characters that do not convert are skipped. Throws 2 at the
// end of the input.
double ScanNumber(FILE* stream, const char* what, const char* accepted, double min = 0, double max = 0);

// Reads one word, copies at most max characters of it into buffer (max + 1 bytes). With
// accepted words ("yes/no") a word that matches none is reported, the buffer emptied and
// null returned. At the end of a file returns null (on the console: throws 2).
char* ScanString(FILE* stream, int max, char* buffer, const char* accepted, int caseSensitive,
                 const char* what);

// Reads one field of a line into buffer (max + 1 bytes): skips leading tabs, line ends and
// blanks, then stores up to a tab, newline or carriage return. A field longer than max is cut
// and its rest dropped. Returns the character that ended the field, 0 at the end of the input
// after the field; throws 2 (after "\nfile <what> ") when the input ends before it.
int freadlineck(FILE* stream, int max, char* buffer, const char* what);
// As freadlineck, but a tab inside the field is stored as a blank and only a newline or a
// carriage return ends the field.
int freadlineck_Space(FILE* stream, int max, char* buffer, const char* what);

// Asks "Enter data file name: " until the typed name (at most 150 characters; name holds
// 151 bytes) opens for reading; returns the open file.
FILE* ReadDataFileName(char* name);

// Upper-cases s in place.
void StrToUpper(char* s);
// strcmp of the two strings ignoring case.
int StrCmp(const char* a, const char* b);
