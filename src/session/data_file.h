// The one reader of the session's data files (the formatted data file, a second session's
// file in a merge, the track file, the raw files of an import), section by section.
//
// Every reader that meets the end of the file, or a value that does not convert, closes the
// file, reports "\nfile <name> " with the bell and ends the run with code 2; otherwise the file
// is closed with the object, also when something else ends the run.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

class DataFile {
public:
    DataFile() = default;
    // Takes over fp (null: nothing open), named name in the messages.
    DataFile(FILE* fp, const std::string& name);
    ~DataFile();
    DataFile(const DataFile&) = delete;
    DataFile& operator=(const DataFile&) = delete;

    // Takes over fp after closing what was open.
    void Adopt(FILE* fp, const std::string& name);
    bool IsOpen() const { return fp_ != nullptr; }
    FILE* stream() const { return fp_; }
    const char* name() const { return name_.c_str(); }

    int Int();
    double Double();
    // A count that sizes arrays: a negative one ends the run.
    int Count();
    // An integer in [lo, hi]; anything else ends the run.
    int Bounded(int lo, int hi);
    // One number that is a whole token: text glued to it ("12cm"), a value that is not finite
    // or the end of the file ends the run.
    double Number();
    void Ints(int n, int* v);
    void Matrix(int rows, int cols, double** m);
    // One whitespace-delimited token, at most max characters kept (max + 1 bytes), the rest of
    // the token dropped.
    void Label(char* dst, int max);
    std::string Label();
    void Labels(int n, char** labels, int max);
    // A line field (up to a tab or the line end), trailing blanks trimmed.
    std::string Line(int max);
    void Line(char* dst, int max);
    // A line whose tabs are kept as blanks.
    std::string SpaceLine(int max);
    void SpaceLine(char* dst, int max);
    // The rows of a map of characters '0' and '1' (blanks between them skipped).
    void Map(int rows, int cols, char** map);
    char MapChar();
    // The next whitespace-delimited token, however long; false at the end of the file.
    bool Token(std::string& text);
    // A token that must be there.
    std::string RequiredToken();
    // True when anything but blanks follows (nothing of it is taken).
    bool AnythingLeft();
    // Ends the run as at the end of the file when the rest of the file is shorter than bytes:
    // the counts just read call for more than the file holds, and nothing is allocated for them.
    void RequireRoom(uint64_t bytes);
    // The same for n values (every value but the last takes a character and a separator).
    void RequireValues(int64_t n);
    // Ends the run as a value that does not convert.
    [[noreturn]] void Fail();
    void Close();

private:
    template <class Read>
    void Guard(Read read);

    std::string name_;
    FILE* fp_ = nullptr;
};
