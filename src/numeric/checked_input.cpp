/*
 * Reads characters, numbers, words and line fields from the console or a data file and checks them
 * against what the caller accepts. Problems are reported on stderr, and a data file is closed
 * before its read failure is passed on, mostly by throwing the int 2. ScanChar and ScanNumber
 * repeat until an answer fits, whereas ScanString returns null and leaves the repeat to its
 * caller. The file helpers open regular files only and can check how many bytes remain.
 */
#include "numeric/checked_input.h"

#include "numeric/console.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include <sys/stat.h>

namespace {

void Bell()
{
    std::printf("\a");
}

void CloseDataFile(FILE* stream)
{
    // Console streams stay open for later questions; a data file closed here must not be used or
    // closed again by the caller.
    if (!checked_input_detail::IsConsole(stream)) std::fclose(stream);
}

int Lower(int c)
{
    return std::tolower(static_cast<unsigned char>(c));
}

// True when x equals exactly one of the blank-separated numbers of list.
bool InList(double x, const char* list)
{
    const char* p = list;
    for (;;) {
        char* end = nullptr;
        // strtod skips leading blanks and leaves end behind the number, so "1 2 4" is tried as 1,
        // then 2, then 4.
        const double v = std::strtod(p, &end);
        if (end == p) return false;  // end of the text, or text that does not convert
        if (v == x) return true;
        p = end;
    }
}

// Reads one field of a line; tabInside says whether a tab is part of the field (as a blank).
int ReadLineField(FILE* stream, int max, char* buffer, const char* what, bool tabInside)
{
    int c;
    // Blank lines and repeated separators are skipped too, so an empty field is not reported: two
    // tabs in a row count as one.
    do {
        c = std::fgetc(stream);
    } while (c == '\t' || c == '\n' || c == '\r' || c == ' ');
    if (c == EOF) {
        buffer[0] = '\0';
        checked_input_detail::FailedRead(stream, what);
    }
    const auto ends = [tabInside](int ch) {
        return ch == EOF || ch == '\n' || ch == '\r' || (!tabInside && ch == '\t');
    };
    int stored = 0;
    while (!ends(c)) {
        // At most max characters are stored before the terminator, so buffer needs max + 1 bytes.
        if (stored < max) buffer[stored++] = static_cast<char>(c == '\t' ? ' ' : c);
        // a field longer than max is cut: its rest is read and dropped
        c = std::fgetc(stream);
    }
    buffer[stored] = '\0';
    // The delimiter has been consumed; returning it tells the caller whether a tab or a line end
    // closed the field, and 0 marks a last field ended by the end of input.
    return c == EOF ? 0 : c;
}

} // namespace

namespace checked_input_detail {

bool IsConsole(FILE* stream)
{
    return stream == stdin || stream == in;
}

void FailedRead(FILE* stream, const char* what)
{
    CloseDataFile(stream);
    std::fprintf(stderr, "\nfile %s ", what);
    Bell();
    throw 2;
}

void EndOfFile(FILE* stream, const char* what)
{
    // Determined while the stream is still open. For a data file the function returns normally
    // after closing it; console input throws.
    const bool console = IsConsole(stream);
    CloseDataFile(stream);
    std::fprintf(stderr, "\nEnd of file %s\n", what);
    Bell();
    if (console) throw 2;
}

} // namespace checked_input_detail

FILE* fopenck(const char* name, const char* folder, const char* mode)
{
    // The folder is joined as given, so it must bring its own trailing separator: "data" and
    // "a.txt" would give "dataa.txt".
    std::string path = folder ? folder : "";
    path += name;
    FILE* f = std::fopen(path.c_str(), mode);
    struct stat st;
    // Opening a directory for reading can succeed, so the type is checked on the open handle;
    // devices and pipes are refused as well.
    if (f != nullptr && (fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode))) {
        std::fclose(f);
        f = nullptr;
    }
    if (f == nullptr) {
        std::fprintf(stderr, "\ncan't open %s \n", path.c_str());
        Bell();
    }
    return f;
}

bool RestOfFileHolds(FILE* stream, uint64_t bytes)
{
    struct stat st;
    // The size of a pipe or terminal is unknown, so the answer is yes and the later read has to
    // find out.
    if (fstat(fileno(stream), &st) != 0 || !S_ISREG(st.st_mode)) return true;
    const long at = std::ftell(stream);
    if (at < 0) return true;
    const uint64_t size = static_cast<uint64_t>(st.st_size);
    // Characters pushed back by the readers sit before the position ftell reports.
    const uint64_t rest = size > static_cast<uint64_t>(at) ? size - static_cast<uint64_t>(at) : 0;
    return bytes <= rest;
}

int ScanChar(FILE* stream, const char* accepted, const char* what)
{
    const bool anyKey = accepted == nullptr || accepted[0] == '\0';
    for (;;) {
        const int raw = std::fgetc(stream);
        if (raw == EOF) {
            CloseDataFile(stream);
            std::fprintf(stderr, "\nfile %s ", what);
            throw 2;
        }
        const int c = Lower(raw);
        if (anyKey) {
            if (c == '\t' || c == '\n' || c == ' ') continue;
            return c;
        }
        // Blanks in accepted are only separators. Both sides are lowered, so "Y N" accepts y or Y
        // and returns y.
        for (const char* k = accepted; *k; k++)
            if (*k != ' ' && Lower(*k) == c) return c;
        // Control characters, such as the line end left by an earlier answer, are passed over
        // without an error message.
        if (std::iscntrl(c) || c == ' ') continue;
        Bell();
        std::fprintf(stderr, "\nIncorrect input = %c. Reenter.\n", c);
        std::fprintf(stderr, "Accepted input: %s\n", accepted);
    }
}

double ScanNumber(FILE* stream, const char* what, const char* accepted, double min, double max)
{
    double x = 0;
    if (accepted == nullptr) {
        freadck(stream, "%lf", &x, what);
        return x;
    }
    const bool anyNumber = accepted[0] == '\0';
    // A leading minus selects the inclusive range min to max, so a list of accepted numbers cannot
    // begin with a negative one; min and max are unread in the other modes.
    const bool range = accepted[0] == '-';
    for (;;) {
        if (freadck1(stream, "%lf", &x, what) == 0) throw 2;
        if (anyNumber) return x;
        if (range ? (min <= x && x <= max) : InList(x, accepted)) return x;
        Bell();
        std::fprintf(stderr, "\nIncorrect input = %g. Reenter.\n", x);
        if (range)
            std::fprintf(stderr, "Accepted input: %g to %g\n", min, max);
        else
            std::fprintf(stderr, "Accepted input: %s\n", accepted);
    }
}

char* ScanString(FILE* stream, int max, char* buffer, const char* accepted, int caseSensitive,
                 const char* what)
{
    // One whitespace-delimited word, whatever its length (as "%s" reads it).
    std::string word;
    int c;
    do {
        c = std::fgetc(stream);
    } while (c != EOF && std::isspace(c));
    if (c == EOF) {
        if (max >= 0) buffer[0] = '\0';
        checked_input_detail::EndOfFile(stream, what);
        return nullptr;
    }
    while (c != EOF && !std::isspace(c)) {
        word += static_cast<char>(c);
        c = std::fgetc(stream);
    }
    // The delimiter is put back so that the next reader still sees the line end.
    if (c != EOF) std::ungetc(c, stream);

    // The word is cut before it is compared: with max 3, "yesterday" becomes "yes" and matches
    // "yes/no".
    const size_t kept = max > 0 ? std::min(word.size(), static_cast<size_t>(max)) : 0;
    std::memcpy(buffer, word.data(), kept);
    buffer[kept] = '\0';
    if (accepted == nullptr || accepted[0] == '\0') return buffer;

    const std::string words = accepted;
    size_t start = 0;
    for (;;) {
        const size_t slash = words.find('/', start);
        const std::string piece = words.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        const int cmp = caseSensitive ? std::strcmp(buffer, piece.c_str()) : StrCmp(buffer, piece.c_str());
        if (cmp == 0) return buffer;
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    Bell();
    std::fprintf(stderr, "\nIncorrect input = %s. Reenter.\n", buffer);
    std::fprintf(stderr, "Accepted input: %s\n", accepted);
    // The buffer is emptied and the rejected word is already consumed, so the caller has to call
    // again for a new one.
    buffer[0] = '\0';
    return nullptr;
}

int freadlineck(FILE* stream, int max, char* buffer, const char* what)
{
    return ReadLineField(stream, max, buffer, what, false);
}

int freadlineck_Space(FILE* stream, int max, char* buffer, const char* what)
{
    return ReadLineField(stream, max, buffer, what, true);
}

FILE* ReadDataFileName(char* name)
{
    for (;;) {
        std::fprintf(out, "Enter data file name: ");
        // The name buffer needs 151 bytes. End of input throws from here, which is what ends the
        // loop when no name can be opened.
        freadlineck(stdin, 150, name, "input");
        if (FILE* f = fopenck(name, nullptr, "r")) return f;
    }
}

void StrToUpper(char* s)
{
    for (; *s; s++) *s = static_cast<char>(std::toupper(static_cast<unsigned char>(*s)));
}

int StrCmp(const char* a, const char* b)
{
    // Copies are raised to upper case, leaving the arguments untouched; neither may be null.
    std::string x = a, y = b;
    StrToUpper(x.data());
    StrToUpper(y.data());
    return std::strcmp(x.c_str(), y.c_str());
}
