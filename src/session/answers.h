// Console answers: the one protocol through which every menu and dialogue reads from the
// console stream `in`. An answer is checked against a list of accepted values or a range;
// a wrong answer rings the bell and is read again without the prompt being repeated. The
// end of the console input ends the run with code 2 from every routine here.
//
// Accepted values: a blank-separated list ("y n", "H K C", "1 2 3 4"), or "-" for a range
// whose minimum and maximum follow as arguments.
#pragma once

#include <cstddef>
#include <type_traits>

// One accepted character, returned in lower case (letters are accepted in either case).
int ReadCharIn(const char* accepted);

// One accepted number: equal to an entry of the list, or in [min, max] when accepted is "-";
// an empty list takes any number. fmt names the conversion the caller expects and does not
// change the reading.
double ReadNumberIn(const char* fmt, const char* accepted, double min = 0, double max = 0);

// A number answer as an int: values beyond the int limits saturate.
int AnswerToInt(double value);

// The option menus: "Type option no.: ", then one option number of the list accepted.
int AskOption(const char* accepted);
// One option number of the list accepted, without the prompt (0/1 questions).
int ReadOptionIn(const char* accepted);

// Reads one item of the conversion that fmt begins with ("%s" from "%s\n", or "%4s") into
// dst of dstSize bytes. "%s" reads one whitespace-delimited token, cut to the buffer and
// the rest of the token discarded; an explicit width ("%4s") reads at most that many
// characters and leaves the rest of the token in the input.
void ReadStringIn(const char* fmt, char* dst, std::size_t dstSize);
namespace answers_detail {
void ReadStringInUnsized(const char* fmt, char* dst);
}
// The same into an array (bounded by its size) or a bare pointer (bounded by the
// conversion's width, else by a label of 70 characters).
template <class Dst>
void ReadStringIn(const char* fmt, Dst&& dst)
{
    if constexpr (std::is_array_v<std::remove_reference_t<Dst>>) {
        ReadStringIn(fmt, dst, sizeof dst);
    } else {
        answers_detail::ReadStringInUnsized(fmt, dst);
    }
}

// Reads the next line field (at most max characters up to a tab or line end) into dst.
void ReadLineIn(char* dst, int max);

// count labels of at most len characters, typed or read from a file; asks whether they are
// correct. Returns 1 when accepted, 0 when the attempt failed.
int ReadLongInput(int count, int len, char** labels, const char* what);
// count integers, typed or read from a file, each accepted by the list (null: any number).
// -1 aborts the attempt. Returns 1 when accepted, 0 when the attempt failed or was aborted.
int ReadLongInput(int count, int* values, const char* what, const char* accepted);

// Asks for the hierarchical level when one can be chosen (several traits, monothetic
// pooling, hierarchical mode); otherwise stores 1.
void SettingWhichLevel(int* level);
