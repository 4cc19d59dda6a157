/*
 * Reads typed values off one owned stream in the order the caller asks for them, so each call
 * starts where the previous one stopped. Reads through the checked readers run inside Guard, while
 * the token-based ones scan the stream directly and report bad input through Fail. Both paths set
 * fp_ to null before control leaves the object, so the destructor cannot close the stream a second
 * time. No reader here tests fp_, so a file must be open before the first read.
 */
#include "session/data_file.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "numeric/checked_input.h"
#include "session/formatted_data.h"
#include "session/globals.h"

namespace {

// A whole token, however long; false at the end of the file.
bool ReadWholeToken(FILE* fp, std::string& text)
{
    text.clear();
    int c;
    while ((c = std::fgetc(fp)) != EOF && std::isspace(c)) {
    }
    // c already holds the first character of the token, or EOF, in which case text stays empty and
    // the result is false.
    while (c != EOF && !std::isspace(c)) {
        text.push_back(static_cast<char>(c));
        c = std::fgetc(fp);
    }
    // The delimiter goes back, so a tab or line end is still there for the next read.
    if (c != EOF) std::ungetc(c, fp);
    return !text.empty();
}

// Skips white space; true when something other than the end of the file follows.
bool SomethingFollows(FILE* fp)
{
    int c;
    while ((c = std::fgetc(fp)) != EOF && std::isspace(c)) {
    }
    if (c == EOF) return false;
    std::ungetc(c, fp);
    return true;
}

// One token with at most max characters kept in dst (max + 1 bytes), the rest of the token
// read and dropped; at the end of the file the checked reader closes it and ends the run.
void ReadLabelToken(FILE* fp, char* dst, int max, const char* what)
{
    const std::string format = "%" + std::to_string(max) + "s";
    freadck(fp, format.c_str(), dst, what);
    dst[max] = '\0';
    int c;
    // With max = 4 and the token "Quercus", dst keeps "Quer" and this loop drops "cus". After a
    // token that fits, it takes only the delimiter, which is then put back.
    while ((c = std::fgetc(fp)) != EOF && !std::isspace(c)) {
    }
    if (c != EOF) std::ungetc(c, fp);
}

}  // namespace

DataFile::DataFile(FILE* fp, const std::string& name) : name_(name), fp_(fp) {}

DataFile::~DataFile() { Close(); }

void DataFile::Adopt(FILE* fp, const std::string& name)
{
    Close();
    fp_ = fp;
    name_ = name;
}

// The checked readers close the file themselves before they end the run.
template <class Read>
void DataFile::Guard(Read read)
{
    try {
        read();
    } catch (...) {
        // Any exception from read is taken to mean that the stream is already closed; a read that
        // throws with it open would leak it.
        fp_ = nullptr;
        throw;
    }
}

int DataFile::Int()
{
    int v = 0;
    Guard([&] { freadck(fp_, "%d", &v, name()); });
    return v;
}

double DataFile::Double()
{
    double v = 0;
    Guard([&] { freadck(fp_, "%lf", &v, name()); });
    return v;
}

int DataFile::Count()
{
    const int n = Int();
    if (n < 0) Fail();
    return n;
}

int DataFile::Bounded(int lo, int hi)
{
    const int v = Int();
    if (v < lo || v > hi) Fail();
    return v;
}

double DataFile::Number()
{
    std::string token;
    if (!Token(token)) Fail();
    char* end = nullptr;
    const double x = std::strtod(token.c_str(), &end);
    // "1e999" overflows to infinity and "nan" converts in full, so the end pointer alone would let
    // both through.
    if (end != token.c_str() + token.size() || !std::isfinite(x)) Fail();
    return x;
}

void DataFile::Ints(int n, int* v)
{
    for (int i = 0; i < n; ++i) v[i] = Int();
}

void DataFile::Matrix(int rows, int cols, double** m)
{
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < cols; ++j) m[i][j] = Double();
}

void DataFile::Label(char* dst, int max)
{
    Guard([&] { ReadLabelToken(fp_, dst, max, name()); });
}

std::string DataFile::Label()
{
    char label[labelSize];
    Label(label, labelSize - 1);
    return label;
}

void DataFile::Labels(int n, char** labels, int max)
{
    for (int i = 0; i < n; ++i) Label(labels[i], max);
}

void DataFile::Line(char* dst, int max)
{
    Guard([&] { freadlineck(fp_, max, dst, name()); });
    TrimTrailingBlanks(dst);
}

std::string DataFile::Line(int max)
{
    std::string text(static_cast<size_t>(max) + 1, '\0');
    Line(&text[0], max);
    // Cuts the zero-filled buffer at its first null: with max = 10, the field "abc" shrinks from
    // 11 characters to 3.
    text.resize(std::strlen(text.c_str()));
    return text;
}

void DataFile::SpaceLine(char* dst, int max)
{
    Guard([&] { freadlineck_Space(fp_, max, dst, name()); });
}

std::string DataFile::SpaceLine(int max)
{
    std::string text(static_cast<size_t>(max) + 1, '\0');
    SpaceLine(&text[0], max);
    text.resize(std::strlen(text.c_str()));
    return text;
}

char DataFile::MapChar()
{
    int c = 0;
    Guard([&] { c = ScanChar(fp_, "0 1", name()); });
    return static_cast<char>(c);
}

void DataFile::Map(int rows, int cols, char** map)
{
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < cols; ++j) map[i][j] = MapChar();
}

// Runs without Guard because the end of the file is an ordinary answer here and leaves the stream
// open.
bool DataFile::Token(std::string& text) { return ReadWholeToken(fp_, text); }

std::string DataFile::RequiredToken()
{
    std::string text;
    if (!Token(text)) Fail();
    return text;
}

bool DataFile::AnythingLeft() { return SomethingFollows(fp_); }

void DataFile::RequireRoom(uint64_t bytes)
{
    if (!RestOfFileHolds(fp_, bytes)) Fail();
}

void DataFile::RequireValues(int64_t n)
{
    // A negative n becomes 0 before the cast, which would otherwise turn -1 into 2^64 - 1.
    RequireRoom(BytesOfValues(n > 0 ? static_cast<uint64_t>(n) : 0));
}

void DataFile::Fail()
{
    FILE* fp = fp_;
    fp_ = nullptr;
    checked_input_detail::FailedRead(fp, name());
}

void DataFile::Close()
{
    if (fp_) std::fclose(fp_);
    fp_ = nullptr;
}
