/*
 * Checks the checked readers for console and data files by feeding them short texts and comparing
 * everything a caller can notice. Console text goes in through a ConsoleInput read as the stream
 * in, and file text through a temporary file rewound to its start. Each reader call that may
 * complain runs inside Capture, which turns its output, messages and thrown int into one Outcome.
 * The tests then compare that Outcome with the value read, the buffer left behind and sometimes
 * the next character of the stream. Data files and the console are tested separately because some
 * readers treat their ends differently.
 */
#include "numeric/checked_input.h"
#include "numeric/console.h"
#include "common/console_capture.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

namespace {

using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

// A data file holding text, positioned at its start.
FILE* TextFile(const std::string& text)
{
    // tmpfile opens for both writing and reading and removes the file once it is closed, so
    // nothing has to be deleted afterwards.
    FILE* f = std::tmpfile();
    std::fwrite(text.data(), 1, text.size(), f);
    // Between writing and reading one stream C requires a repositioning call; rewind does that and
    // also puts the first read at byte 0.
    std::rewind(f);
    return f;
}

// What one captured call left behind. The tests expect a thrown code of 2 or none, so -1 cannot be
// mistaken for a real one.
struct Outcome {
    std::string out;   // standard output (the bells)
    std::string err;   // standard error (the messages)
    int thrown = -1;   // the int thrown, -1 when nothing was thrown
};

// Runs body with both output streams redirected. The catch sits between starting and ending the
// captures, so text written before a throw is still collected. Only an int is caught; another
// exception type would pass through with the captures still open. Calls must not be nested, since
// GoogleTest allows one capturer per stream. A failing EXPECT inside body also prints into the
// captured output.
Outcome Capture(const std::function<void()>& body)
{
    Outcome o;
    CaptureStdout();
    CaptureStderr();
    try {
        body();
    } catch (int code) {
        o.thrown = code;
    }
    o.out = GetCapturedStdout();
    o.err = GetCapturedStderr();
    return o;
}

// The full message for one refused entry. Entries refused in a row give these messages one after
// another, so expected texts are built by joining calls.
std::string Rejected(const std::string& shown, const std::string& accepted)
{
    return "\nIncorrect input = " + shown + ". Reenter.\nAccepted input: " + accepted + "\n";
}

} // namespace

// The key is matched without regard to case and returned in lower case: K gives k, and a refused Q
// is reported as q. In the row Q!n two keys are refused, hence two messages and two bells, before
// n is accepted.
TEST(ScanChar, AcceptedKeysSkipBlanksAndReportOtherKeys)
{
    struct Case {
        const char* input;
        const char* accepted;
        int expected;
        const char* err;
        const char* out;
    } cases[] = {
        {"x\ny", "y n", 'y', "\nIncorrect input = x. Reenter.\nAccepted input: y n\n", "\a"},
        {"h", "H K C", 'h', "", ""},
        {"K", "H K C", 'k', "", ""},
        {"  \r\n\tc", "H K C", 'c', "", ""},  // blanks and control characters pass silently
        {"Q!n", "y n", 'n', "\nIncorrect input = q. Reenter.\nAccepted input: y n\n"
                            "\nIncorrect input = !. Reenter.\nAccepted input: y n\n", "\a\a"},
        {" \n\tz", "", 'z', "", ""},  // any key: tab, newline and blank skipped
        {"\r", nullptr, '\r', "", ""}, // ...but a carriage return is a key
    };
    // No row expects 0, the starting value of got, so a call that throws before assigning cannot
    // pass the comparison by chance.
    for (const Case& c : cases) {
        ConsoleInput console(c.input);
        int got = 0;
        const Outcome o = Capture([&] { got = ScanChar(in, c.accepted, "input"); });
        EXPECT_EQ(o.thrown, -1) << c.input;
        EXPECT_EQ(got, c.expected) << c.input;
        EXPECT_EQ(o.err, c.err) << c.input;
        EXPECT_EQ(o.out, c.out) << c.input;
    }
}

TEST(ScanChar, ConsumesOneCharacterOnly)
{
    // "yes" answers y; the next question meets e first.
    ConsoleInput console("yes\n");
    EXPECT_EQ(Capture([] { EXPECT_EQ(ScanChar(in, "y n", "input"), 'y'); }).thrown, -1);
    // Reading the raw stream finds e only if ScanChar neither read past the y nor dropped the rest
    // of the line.
    EXPECT_EQ(std::fgetc(in), 'e');
}

TEST(ScanChar, EndOfConsoleThrowsTwoAndLeavesTheStreamOpen)
{
    ConsoleInput console("  \n");
    const Outcome o = Capture([] { ScanChar(in, "y n", "keyboard"); });
    EXPECT_EQ(o.thrown, 2);
    EXPECT_EQ(o.err, "\nfile keyboard ");
    EXPECT_EQ(o.out, "");  // no bell at the end of a key prompt
    // Still open: reading again is defined and finds the end again (ASan flags a closed FILE).
    EXPECT_EQ(std::fgetc(in), EOF);
    // A repeated question at the end must throw again, so that a caller asking in a loop cannot
    // spin.
    EXPECT_EQ(Capture([] { ScanChar(in, "y n", "keyboard"); }).thrown, 2);
}

TEST(ScanChar, EndOfStandardInputLeavesStdinOpen)
{
    // This redirects stdin for the whole process, not just for this test. The reader gets stdin
    // itself here, not the stream in.
    ASSERT_NE(std::freopen("/dev/null", "r", stdin), nullptr);
    const Outcome o = Capture([] { ScanChar(stdin, "y n", "keyboard"); });
    EXPECT_EQ(o.thrown, 2);
    EXPECT_EQ(o.err, "\nfile keyboard ");
    EXPECT_EQ(std::fgetc(stdin), EOF);
}

// The accepted text chooses the mode: "-" checks min to max with both limits included, a list of
// numbers admits just those values, and an empty or null text takes a finite number. The limits
// count only for "-": the list row that accepts 3 passes 0 and 0.
TEST(ScanNumber, RangeListAndFreeModes)
{
    struct Case {
        const char* input;
        const char* accepted;
        double min, max;
        double expected;
        std::string err;
        const char* out;
    } cases[] = {
        // Range limits given as int literals, as the menus pass them.
        {"0 101 50", "-", 1, 100, 50, Rejected("0", "1 to 100") + Rejected("101", "1 to 100"), "\a\a"},
        {"1", "-", 1, 100, 1, "", ""},
        {"100", "-", 1, 100, 100, "", ""},
        {"0 6 3", "1 2 3 4 5 ", 0, 0, 3, Rejected("0", "1 2 3 4 5 ") + Rejected("6", "1 2 3 4 5 "), "\a\a"},
        {"5", "1 2 3 4 5 ", 0, 0, 5, "", ""},
        {"abc 7", "6 7 8 9 10", 0, 0, 7, "", ""},  // letters skipped silently
        {"2.5 4", "1 2 3 4", 0, 0, 4, Rejected("2.5", "1 2 3 4"), "\a"},
        {"21", "1 9 10 11 12 13 14 15 16 17 21 22 23 24", 0, 0, 21, "", ""},
        {"-2.5", "", 0, 0, -2.5, "", ""},
        {"nan inf 8", "", 0, 0, 8, "", ""},  // non-finite values are not numbers
        {"  12\n", nullptr, 0, 0, 12, "", ""},
    };
    for (const Case& c : cases) {
        ConsoleInput console(c.input);
        // None of the rows expects -1, so an unassigned result shows up as a failure.
        double got = -1;
        const Outcome o = Capture([&] { got = ScanNumber(in, "input", c.accepted, c.min, c.max); });
        EXPECT_EQ(o.thrown, -1) << c.input;
        EXPECT_EQ(got, c.expected) << c.input;
        EXPECT_EQ(o.err, c.err) << c.input;
        EXPECT_EQ(o.out, c.out) << c.input;
    }
}

// The message at the end depends on the mode: a null accepted text reports "file input", the other
// modes "End of file input". In the row "9 x" the 9 is refused with one bell, x is skipped without
// a sound, and the end rings the second bell.
TEST(ScanNumber, EndOfInputThrowsTwoInEveryMode)
{
    struct Case {
        const char* input;
        const char* accepted;
        const char* err;
        const char* out;
    } cases[] = {
        {"", "1 2", "\nEnd of file input\n", "\a"},
        {"9 x", "1 2", "\nIncorrect input = 9. Reenter.\nAccepted input: 1 2\n\nEnd of file input\n", "\a\a"},
        {"", "-", "\nEnd of file input\n", "\a"},
        {"", "", "\nEnd of file input\n", "\a"},
        {"", nullptr, "\nfile input ", "\a"},
        {"abc", nullptr, "\nfile input ", "\a"},  // strict: a word is no number
    };
    for (const Case& c : cases) {
        ConsoleInput console(c.input);
        const Outcome o = Capture([&] { ScanNumber(in, "input", c.accepted, 1, 5); });
        EXPECT_EQ(o.thrown, 2) << c.input;
        EXPECT_EQ(o.err, c.err) << c.input;
        EXPECT_EQ(o.out, c.out) << c.input;
    }
    // A data file ending early ends the run the same way.
    FILE* f = TextFile("3");
    double x = 0;
    // x is assigned inside the body, so the 3 from the first read is still there after the second
    // read throws.
    const Outcome o = Capture([&] {
        x = ScanNumber(f, "counts.txt", "");
        ScanNumber(f, "counts.txt", "");
    });
    EXPECT_EQ(x, 3);
    EXPECT_EQ(o.thrown, 2);
    EXPECT_EQ(o.err, "\nEnd of file counts.txt\n");
}

// A successful read returns 2, and each call goes on where the last one stopped. The width in %15s
// leaves the sixteenth byte of word for the terminating zero.
TEST(Freadck, ReadsOneValueOfTheAskedType)
{
    FILE* f = TextFile("42 -1.5e3 label\n");
    int i = 0;
    double d = 0;
    char word[16] = {};
    EXPECT_EQ(freadck(f, "%d", &i, "data.txt"), 2);
    EXPECT_EQ(freadck(f, "%lf", &d, "data.txt"), 2);
    EXPECT_EQ(freadck(f, "%15s", word, "data.txt"), 2);
    EXPECT_EQ(i, 42);
    EXPECT_EQ(d, -1500);
    EXPECT_STREQ(word, "label");
    std::fclose(f);
}

TEST(Freadck, EndOfFileOrNoValueThrowsTwo)
{
    // The scanf family converts nan and inf under %lf, so the last two inputs are refused only if
    // the reader also checks that the value is finite.
    const char* inputs[] = {"", "  \n", "abc", "nan", "-inf"};
    for (const char* input : inputs) {
        FILE* f = TextFile(input);  // closed by the reader
        double d = 0;
        const Outcome o = Capture([&] { freadck(f, "%lf", &d, "data.txt"); });
        EXPECT_EQ(o.thrown, 2) << input;
        EXPECT_EQ(o.err, "\nfile data.txt ") << input;
        EXPECT_EQ(o.out, "\a") << input;
    }
}

// Success is 1 here, against 2 for freadck. From "ab 5,x-7 nan 2" the reader drops "ab" to reach
// 5, then ",x" to reach -7, all without a message.
TEST(Freadck1, SkipsWhatDoesNotConvertThenReportsTheEnd)
{
    FILE* f = TextFile("ab 5,x-7 nan 2\n");
    int values[3] = {};
    const Outcome o = Capture([&] {
        for (int& v : values) EXPECT_EQ(freadck1(f, "%d", &v, "groups.txt"), 1);
    });
    EXPECT_EQ(values[0], 5);
    EXPECT_EQ(values[1], -7);
    EXPECT_EQ(o.err, "");

    double d = 0;
    FILE* g = TextFile("x nan 2.5");
    EXPECT_EQ(freadck1(g, "%lf", &d, "g.txt"), 1);
    EXPECT_EQ(d, 2.5);  // "nan" skipped like text

    // At the end the data file is closed by the reader, which reports and returns 0.
    const Outcome end = Capture([&] { EXPECT_EQ(freadck1(f, "%d", &values[0], "groups.txt"), 0); });
    // A data file that ends gives a 0 and a message instead of a throw. The stream is closed by
    // then, so f must not be used after this call, and the same holds for g below.
    EXPECT_EQ(end.thrown, -1);
    EXPECT_EQ(end.err, "\nEnd of file groups.txt\n");
    EXPECT_EQ(end.out, "\a");
    EXPECT_EQ(Capture([&] { EXPECT_EQ(freadck1(g, "%lf", &d, "g.txt"), 0); }).thrown, -1);
}

// On the console the same end throws 2 instead of returning 0, and the stream stays open.
TEST(Freadck1, EndOfConsoleThrowsTwo)
{
    ConsoleInput console("zz");
    int v = 0;
    const Outcome o = Capture([&] { freadck1(in, "%d", &v, "input"); });
    EXPECT_EQ(o.thrown, 2);
    EXPECT_EQ(o.err, "\nEnd of file input\n");
    EXPECT_EQ(std::fgetc(in), EOF);  // open still
}

// A refused word is not asked for again: the call returns null at once and the caller decides.
// Only whole words count, so "ye" does not match "yes". Without case sensitivity YES is accepted
// but kept as typed.
TEST(ScanString, AcceptedWordsAndCase)
{
    struct Case {
        const char* input;
        const char* accepted;
        int caseSensitive;
        const char* expected;  // null: refused
    } cases[] = {
        {"YES", "yes/no", 0, "YES"}, {"no", "yes/no", 1, "no"},     {"No", "yes/no", 1, nullptr},
        {"maybe", "yes/no", 0, nullptr}, {"ye", "yes/no", 0, nullptr}, {"anything", nullptr, 1, "anything"},
        {"x", "", 1, "x"},
    };
    for (const Case& c : cases) {
        ConsoleInput console(std::string("  ") + c.input + "\n");
        // The old content makes it visible that a refusal empties the buffer and does not just
        // leave it alone.
        char buffer[32] = "stale";
        char* got = nullptr;
        const Outcome o = Capture([&] { got = ScanString(in, 20, buffer, c.accepted, c.caseSensitive, "input"); });
        EXPECT_EQ(o.thrown, -1);
        if (c.expected) {
            EXPECT_EQ(got, buffer) << c.input;
            EXPECT_STREQ(buffer, c.expected);
            EXPECT_EQ(o.err, "");
        } else {
            EXPECT_EQ(got, nullptr) << c.input;
            EXPECT_STREQ(buffer, "");
            // Rejected builds a std::string from the accepted text, so a row that expects a
            // refusal must not have a null one.
            EXPECT_EQ(o.err, Rejected(c.input, c.accepted)) << c.input;
            EXPECT_EQ(o.out, "\a");
        }
    }
}

// The limit of 3 leaves out the terminating zero, so the buffer needs 4 bytes. The first call
// keeps 3 of the 300 letters and drops 297; otherwise the second call would return "www" again
// instead of "nex".
TEST(ScanString, LongWordIsCutAndItsTailDropped)
{
    ConsoleInput console(std::string(300, 'w') + " next");
    char buffer[4];
    EXPECT_STREQ(ScanString(in, 3, buffer, nullptr, 1, "input"), "www");
    EXPECT_STREQ(ScanString(in, 3, buffer, nullptr, 1, "input"), "nex");
}

// The end of a data file gives a message and null, while the end of the console throws 2.
TEST(ScanString, EndOfInput)
{
    char buffer[8] = "x";
    FILE* f = TextFile(" \n");
    const Outcome o = Capture([&] { EXPECT_EQ(ScanString(f, 7, buffer, "a/b", 1, "labels.txt"), nullptr); });
    EXPECT_EQ(o.thrown, -1);
    EXPECT_EQ(o.err, "\nEnd of file labels.txt\n");

    ConsoleInput console("");
    EXPECT_EQ(Capture([&] { ScanString(in, 7, buffer, nullptr, 1, "input"); }).thrown, 2);
}

// The return value is the character that ended the field, or 0 when the file ended it. Blanks
// before a field are dropped and those inside it stay. The line feed after the carriage return
// makes no field of its own: the next read gives "last".
TEST(Freadlineck, FieldsEndAtTabOrLineEnd)
{
    FILE* f = TextFile("  Label one\tnext\n\t\tthird\r\nlast");
    char buffer[71];
    EXPECT_EQ(freadlineck(f, 70, buffer, "f"), '\t');
    EXPECT_STREQ(buffer, "Label one");
    EXPECT_EQ(freadlineck(f, 70, buffer, "f"), '\n');
    EXPECT_STREQ(buffer, "next");
    EXPECT_EQ(freadlineck(f, 70, buffer, "f"), '\r');  // empty fields vanish
    EXPECT_STREQ(buffer, "third");
    EXPECT_EQ(freadlineck(f, 70, buffer, "f"), 0);  // last line without a line end
    EXPECT_STREQ(buffer, "last");
    const Outcome o = Capture([&] { freadlineck(f, 70, buffer, "f"); });
    EXPECT_EQ(o.thrown, 2);
    EXPECT_EQ(o.err, "\nfile f ");
    EXPECT_EQ(o.out, "\a");
}

// Here only a line end closes a field, so "Label one" and "next", two fields for freadlineck, come
// back as one.
TEST(Freadlineck, SpaceFormKeepsTabsAsBlanks)
{
    FILE* f = TextFile("  Label one\tnext\nb\n");
    char buffer[71];
    EXPECT_EQ(freadlineck_Space(f, 70, buffer, "f"), '\n');
    EXPECT_STREQ(buffer, "Label one next");
    EXPECT_EQ(freadlineck_Space(f, 70, buffer, "f"), '\n');
    EXPECT_STREQ(buffer, "b");
    std::fclose(f);
}

TEST(Freadlineck, LongFieldIsCutWithoutShiftingLaterFields)
{
    const std::string b75(75, 'b');
    // Both readers must keep the same signature, or this list of function pointers no longer
    // compiles.
    for (auto reader : {freadlineck, freadlineck_Space}) {
        FILE* f = TextFile("a\n" + b75 + "\nc\n" + b75 + "\td\n");
        char buffer[71];
        EXPECT_EQ(reader(f, 70, buffer, "species"), '\n');
        EXPECT_STREQ(buffer, "a");
        EXPECT_EQ(reader(f, 70, buffer, "species"), '\n');
        EXPECT_EQ(buffer, std::string(70, 'b'));
        EXPECT_EQ(reader(f, 70, buffer, "species"), '\n');
        EXPECT_STREQ(buffer, "c");
        // The last line is 75 letters, a tab and d. freadlineck keeps 70 letters, drops 5 and
        // stops at the tab, leaving d as the next field. The space form sees one line of 77
        // characters and drops the last 7, d included.
        const int end = reader(f, 70, buffer, "species");
        EXPECT_EQ(buffer, std::string(70, 'b'));
        if (reader == freadlineck) {
            EXPECT_EQ(end, '\t');
            EXPECT_EQ(reader(f, 70, buffer, "species"), '\n');
            EXPECT_STREQ(buffer, "d");
        } else {
            EXPECT_EQ(end, '\n');  // the tab lies inside the dropped tail
        }
        std::fclose(f);
    }
}

TEST(Fopenck, ReportsAMissingFileWithoutThrowing)
{
    // A pointer that is not null and is never followed, so the null checked below must come from
    // fopenck.
    FILE* f = reinterpret_cast<FILE*>(1);
    const Outcome o = Capture([&] { f = fopenck("no_such_file_here.txt", "", "r"); });
    EXPECT_EQ(o.thrown, -1);
    EXPECT_EQ(f, nullptr);
    EXPECT_EQ(o.err, "\ncan't open no_such_file_here.txt \n");
    EXPECT_EQ(o.out, "\a");
}

TEST(Fopenck, JoinsFolderAndNameWithoutALengthLimit)
{
    // mkdtemp writes the chosen name over the X characters, so this has to be a writable array and
    // not a pointer to a literal.
    char folder[] = "/tmp/checked_input_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string dir = std::string(folder) + "/";
    const std::string name = std::string(90, 's') + "ChRank_TDAP_TCAP.txt";  // 110 characters
    const std::string path = dir + name;

    FILE* w = fopenck(name.c_str(), dir.c_str(), "w");
    ASSERT_NE(w, nullptr);
    std::fputs("7", w);
    std::fclose(w);
    // The file was written through folder plus name and is read through the full path with a null
    // folder; the 7 comes back only if both calls reach the same file.
    FILE* r = fopenck(path.c_str(), nullptr, "r");
    ASSERT_NE(r, nullptr);
    int v = 0;
    EXPECT_EQ(freadck(r, "%d", &v, "x"), 2);
    EXPECT_EQ(v, 7);
    std::fclose(r);
    std::remove(path.c_str());
    // rmdir removes only an empty folder, so the file has to go first.
    rmdir(folder);
}

TEST(Fopenck, OpensOnlyRegularFiles)
{
    // A folder opens for reading on Linux, and its first read fails as if the file had ended.
    char folder[] = "/tmp/checked_input_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    // fopen itself refuses a folder for writing but opens it for reading, so the "r" round passes
    // only if fopenck also looks at the kind of file.
    for (const char* mode : {"r", "w"}) {
        FILE* f = reinterpret_cast<FILE*>(1);
        const Outcome o = Capture([&] { f = fopenck(folder, nullptr, mode); });
        EXPECT_EQ(f, nullptr) << mode;
        EXPECT_EQ(o.err, "\ncan't open " + std::string(folder) + " \n") << mode;
        EXPECT_EQ(o.out, "\a") << mode;
    }
    rmdir(folder);
}

TEST(RestOfFileHolds, CountsTheBytesAfterThePosition)
{
    FILE* f = TextFile("1 2 3");  // 5 bytes: at most 3 values
    // Values of one digit with one separator between them need 2n - 1 bytes: 3 values take 5. Zero
    // values are a case apart and need 0.
    EXPECT_EQ(BytesOfValues(3), 5u);
    EXPECT_EQ(BytesOfValues(0), 0u);
    EXPECT_TRUE(RestOfFileHolds(f, BytesOfValues(3)));
    EXPECT_FALSE(RestOfFileHolds(f, BytesOfValues(4)));
    int v = 0;
    freadck(f, "%d", &v, "x");  // " 2 3" is left: 2 values
    // Four bytes are left: 2 values need 3 and fit, 3 values need 5 and do not. The position that
    // counts is the stream's own, since stdio may already have read the whole file into its
    // buffer.
    EXPECT_TRUE(RestOfFileHolds(f, BytesOfValues(2)));
    EXPECT_FALSE(RestOfFileHolds(f, BytesOfValues(3)));
    // Adding the position to the bytes asked for would wrap around here: 1 + UINT64_MAX is 0,
    // which would seem to fit.
    EXPECT_FALSE(RestOfFileHolds(f, UINT64_MAX));
    std::fclose(f);

    // A stream of unknown size bounds nothing.
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    // p takes over the reading end, which fclose closes; the writing end still has to be closed by
    // itself.
    FILE* p = fdopen(ends[0], "r");
    EXPECT_TRUE(RestOfFileHolds(p, UINT64_MAX));
    std::fclose(p);
    close(ends[1]);
}

TEST(ReadDataFileName, AsksUntilTheFileOpens)
{
    char folder[] = "/tmp/data_name_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string good = std::string(folder) + "/data.txt";
    FILE* w = std::fopen(good.c_str(), "w");
    std::fputs("1 2", w);
    std::fclose(w);
    // The first answer names a file that is not there and the second one that is, so exactly one
    // retry is expected.
    const std::string answers = std::string(folder) + "/missing.txt\n" + good + "\n";
    const std::string answerFile = std::string(folder) + "/answers";
    w = std::fopen(answerFile.c_str(), "w");
    std::fputs(answers.c_str(), w);
    std::fclose(w);
    // ReadDataFileName takes its answers from stdin, so a file of answers is put in its place.
    ASSERT_NE(std::freopen(answerFile.c_str(), "r", stdin), nullptr);

    char name[151];
    FILE* f = nullptr;
    const Outcome o = Capture([&] { f = ReadDataFileName(name); });
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(name, good);
    // The bell between the two prompts belongs to the failed open; its message goes to standard
    // error.
    EXPECT_EQ(o.out, "Enter data file name: \aEnter data file name: ");
    EXPECT_EQ(o.err, "\ncan't open " + std::string(folder) + "/missing.txt \n");
    std::fclose(f);
    // Takes stdin off the answer file before that file is removed, so later tests meet an empty
    // input.
    ASSERT_NE(std::freopen("/dev/null", "r", stdin), nullptr);
    std::remove(good.c_str());
    std::remove(answerFile.c_str());
    rmdir(folder);
}

TEST(StrCmp, IgnoresCaseWithTheSignOfStrcmp)
{
    EXPECT_EQ(StrCmp("Yes", "yES"), 0);
    // Plain strcmp would give the opposite sign, because a lower-case a sorts after a capital A in
    // ASCII. With case ignored, c against D decides.
    EXPECT_LT(StrCmp("abc", "ABD"), 0);
    EXPECT_GT(StrCmp("b", "A"), 0);
    EXPECT_LT(StrCmp("ab", "ABC"), 0);
    // StrToUpper changes the text in place, so it needs an array; blanks and digits stay as they
    // are.
    char s[] = "mixed Case 1";
    StrToUpper(s);
    EXPECT_STREQ(s, "MIXED CASE 1");
}
