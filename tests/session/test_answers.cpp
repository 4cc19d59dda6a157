/*
 * Scripts console input for the readers of answers and checks four things: the value returned or
 * stored, the prompts and bells on standard output, the refusals on standard error, and the text
 * still unread. Each block sets up ConsoleInput first, then, where output matters,
 * CapturedConsole, and calls Stop before it looks at Out or Err. The unread rest matters because
 * the next question starts from it. Labels and TempFile supply the buffers and data files that the
 * longer readers fill or open.
 */
#include "session/answers.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "numeric/arrays.h"
#include "common/console_capture.h"
#include "session/globals.h"

namespace {

// A file of the given content that is removed with the object.
class TempFile {
public:
    // mkstemp writes over the six X characters in place, so path_ holds the real name only after
    // that call, and Path and the destructor depend on it.
    explicit TempFile(const std::string& content)
    {
        // An unset and an empty TMPDIR both fall back to /tmp; without the test for empty, the
        // file would land in the root folder.
        const char* dir = std::getenv("TMPDIR");
        path_ = std::string(dir && *dir ? dir : "/tmp") + "/kelbor_answers_XXXXXX";
        const int fd = mkstemp(path_.data());
        FILE* f = fdopen(fd, "w");
        std::fputs(content.c_str(), f);
        // Closing the stream flushes the text to disk and closes fd too, so a reader that opens
        // the path afterwards sees the whole content.
        std::fclose(f);
    }
    ~TempFile() { unlink(path_.c_str()); }
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

// Builds the full refusal text, line breaks included, because the tests compare it exactly. Two
// refusals in a row are the plain sum of two calls.
std::string Refusal(const std::string& value, const std::string& accepted)
{
    return "\nIncorrect input = " + value + ". Reenter.\nAccepted input: " + accepted + "\n";
}

// Labels buffers as the data loader makes them.
struct Labels {
    // count is declared before rows and is kept because free2D needs the number of rows again in
    // the destructor.
    explicit Labels(int n) : count(n), rows(newMatrix<char>(n, labelSize)) {}
    ~Labels() { free2D(rows, count); }
    // Each string is built up to the null character of its row, so call this only after a reader
    // has filled every row.
    std::vector<std::string> Values() const { return {rows, rows + count}; }
    int count;
    char** rows;
};

} // namespace

TEST(Answers, ReadCharInReturnsTheAcceptedKeyInLowerCase)
{
    // bells is the whole expected standard output and err the whole standard error, so an empty
    // string also demands silence. In the second case x costs one bell and one refusal, then y is
    // taken and only the line break stays unread.
    struct Case {
        const char* input;
        const char* accepted;
        int key;
        std::string bells, err, unread;
    } cases[] = {
        {"Y\n", "y n", 'y', "", "", "\n"},
        {"x y\n", "y n", 'y', "\a", Refusal("x", "y n"), "\n"},
        {"yes\n", "y n", 'y', "", "", "es\n"}, // the rest of a word meets the next question
        {"\t\n K", "H K C", 'k', "", "", ""},
        {"  q", "", 'q', "", "", ""},          // no accepted text: any key but blanks
    };
    for (const Case& c : cases) {
        ConsoleInput input(c.input);
        CapturedConsole console;
        EXPECT_EQ(ReadCharIn(c.accepted), c.key) << c.input;
        console.Stop();
        EXPECT_EQ(console.Out(), c.bells) << c.input;
        EXPECT_EQ(console.Err(), c.err) << c.input;
        EXPECT_EQ(input.Rest(), c.unread) << c.input;
    }
}

// The range limits are typed parameters: integer arguments give the range they name.
TEST(Answers, ReadNumberInRefusesNumbersOutsideTheRangeOrList)
{
    {
        // 7 lies above the range and 0 below it, so both limits are tried before 3 is taken. Each
        // refusal rings once, hence two bells.
        ConsoleInput input("7 0 3\n");
        CapturedConsole console;
        EXPECT_EQ(ReadNumberIn("%d\n", "-", 1, 5), 3);
        console.Stop();
        EXPECT_EQ(console.Out(), "\a\a");
        EXPECT_EQ(console.Err(), Refusal("7", "1 to 5") + Refusal("0", "1 to 5"));
    }
    {
        // 2.5 is compared as typed. If it were cut to an integer first, it would become 2 and pass
        // the list.
        ConsoleInput input("2.5 4\n");
        CapturedConsole console;
        EXPECT_EQ(ReadNumberIn("%d\n", "1 2 3 4"), 4);
        console.Stop();
        EXPECT_EQ(console.Err(), Refusal("2.5", "1 2 3 4"));
    }
}

TEST(Answers, AnswerToIntTruncatesAndSaturates)
{
    // Converting a double beyond the range of int is undefined in C++, so the limits have to be
    // applied before the cast. 2147483647.0 is the largest value that still fits and must come
    // back unchanged; -1.5 shows that the cut goes towards zero.
    struct Case {
        double value;
        int expected;
    } cases[] = {{2.9, 2}, {-1.5, -1}, {1e20, INT_MAX}, {-1e20, INT_MIN}, {2147483647.0, INT_MAX}};
    for (const Case& c : cases) EXPECT_EQ(AnswerToInt(c.value), c.expected) << c.value;
}

// "%s" keeps what fits and drops the rest of the token; an explicit width leaves the rest
// in the input for the next question.
TEST(Answers, ReadStringInBoundsTheTokenToItsBuffer)
{
    {
        ConsoleInput input("abcdefgh next");
        // Six bytes hold five characters and the closing null, so fgh is dropped and reading
        // resumes at the blank.
        char small[6];
        ReadStringIn("%s\n", small);
        EXPECT_STREQ(small, "abcde");
        EXPECT_EQ(input.Rest(), " next");
    }
    {
        ConsoleInput input("  abcdefgh next");
        char label[groupLabelSize];
        // A pointer carries no array size, so the width in the format sets the limit here. Leading
        // blanks do not count towards the four characters.
        char* row = label;
        ReadStringIn("%4s ", row);
        EXPECT_STREQ(label, "abcd");
        EXPECT_EQ(input.Rest(), "efgh next");
    }
    {
        // All 100 characters must survive, which shows that the 70 character limit of labels does
        // not apply to this buffer.
        const std::string longToken(100, 'n');
        ConsoleInput input(longToken + "\n");
        ReadStringIn("%s\n", tempName);
        EXPECT_EQ(std::string(tempName), longToken);
    }
    {
        ConsoleInput input(std::string(75, 'L') + " next");
        Labels labels(1);
        // A label row is also a plain pointer, but the format has no width: 70 of the 75
        // characters are kept and the other five are consumed, not left for the next question.
        ReadStringIn("%s", labels.rows[0]);
        EXPECT_EQ(labels.Values()[0], std::string(70, 'L'));
        EXPECT_EQ(input.Rest(), " next");
    }
}

// No routine here reads on after the end of the console input: each ends the run with 2.
TEST(Answers, EndOfConsoleInputEndsTheRunFromEveryReader)
{
    Labels labels(3);
    int values[3] = {0, 0, 0};
    char buffer[32];
    // Each pair is the input and the reader that must run out of it. The 9 is refused first, so
    // the end comes on the second try. With "k a b" the third label is missing, while "k a b c"
    // supplies all labels and ends at the question whether they are correct. The lambdas write
    // into the buffers above by reference.
    const std::vector<std::pair<std::string, std::function<void()>>> readers = {
        {"", [] { ReadCharIn("y n"); }},
        {"", [] { ReadNumberIn("%d\n", "-", 1, 5); }},
        {"9", [] { ReadNumberIn("%d\n", "1 2"); }},
        {"", [&] { ReadStringIn("%s\n", buffer); }},
        {"  \n", [&] { ReadLineIn(buffer, 20); }},
        {"", [&] { ReadLongInput(3, 70, labels.rows, "labels"); }},
        {"k a b", [&] { ReadLongInput(3, 70, labels.rows, "labels"); }},
        {"k a b c", [&] { ReadLongInput(3, 70, labels.rows, "labels"); }},
        {"k 1 2", [&] { ReadLongInput(3, values, "values", "1 2 3"); }},
        {"k 1 2", [&] { ReadLongInput(3, values, "values", nullptr); }},
    };
    for (const auto& [text, read] : readers) {
        ConsoleInput input(text);
        CapturedConsole console;
        // EXPECT_THROW checks only the type of the exception, so the inner handler checks the code
        // and throws it again for the outer check.
        EXPECT_THROW(
            try { read(); } catch (int code) {
                EXPECT_EQ(code, 2) << text;
                throw;
            },
            int)
            << text;
    }
}

TEST(Answers, LabelsTypedAtTheKeyboardAreCutToTheirLength)
{
    Labels labels(3);
    ConsoleInput input("k alpha " + std::string(75, 'b') + " gamma y\n");
    CapturedConsole console;
    EXPECT_EQ(ReadLongInput(3, 70, labels.rows, "trait labels"), 1);
    console.Stop();
    EXPECT_EQ(labels.Values(), (std::vector<std::string>{"alpha", std::string(70, 'b'), "gamma"}));
    // The output is compared as a whole, including the 57 backspaces after the question. Labels
    // typed at the keyboard are not echoed before the confirmation.
    EXPECT_EQ(console.Out(), "Read input from file (f) or from the keyboard (k)? f/k " +
                                 std::string(57, '\b') + "Enter trait labels:\tAre these correct? y/n ");
}

TEST(Answers, LabelsFromAFileUseOnlyTheFirstCountTokens)
{
    // Line breaks separate labels just as blanks do: the third label comes from the second line,
    // and four and five are ignored.
    TempFile file("one two\nthree four five\n");
    Labels labels(3);
    // Only the labels come from the file; the closing y is again read from the console.
    ConsoleInput input("f " + file.Path() + " y\n");
    CapturedConsole console;
    EXPECT_EQ(ReadLongInput(3, 70, labels.rows, "labels"), 1);
    console.Stop();
    EXPECT_EQ(labels.Values(), (std::vector<std::string>{"one", "two", "three"}));
    EXPECT_NE(console.Out().find("labels:\tone\ttwo\tthree\t\nAre these correct? y/n "),
              std::string::npos);
}

// A label file that ends before count labels is a failed attempt, reported like the end of
// any data file, never padded with stale text.
TEST(Answers, LabelFileShorterThanTheCountFailsTheAttempt)
{
    TempFile file("one two\n");
    Labels labels(3);
    ConsoleInput input("f " + file.Path() + "\nnext");
    CapturedConsole console;
    EXPECT_EQ(ReadLongInput(3, 70, labels.rows, "labels"), 0);
    console.Stop();
    EXPECT_EQ(console.Err(), "\nEnd of file " + file.Path() + "\n");
    EXPECT_EQ(console.Out().find("labels:\t"), std::string::npos); // no echo
    EXPECT_EQ(console.Out().find("Are these correct?"), std::string::npos);
    // The console is left right after the file name, since a failed attempt asks for no
    // confirmation.
    EXPECT_EQ(input.Rest(), "\nnext");
}

// A failed attempt returns 0, unless the attempt before it was rejected with n: then the
// question starts again.
TEST(Answers, RejectedLabelsAreAskedAgainEvenAfterAFailedAttempt)
{
    Labels labels(2);
    {
        ConsoleInput input("f /nonexistent/labels.txt");
        CapturedConsole console;
        EXPECT_EQ(ReadLongInput(2, 70, labels.rows, "labels"), 0);
        console.Stop();
        EXPECT_EQ(console.Err(), "\ncan't open /nonexistent/labels.txt \n");
    }
    {
        // The n rejects a and b, so the missing file that follows leads back to the first question
        // instead of returning 0. Then x and y are the labels and the last y confirms them.
        ConsoleInput input("k a b n f /nonexistent/labels.txt k x y y");
        CapturedConsole console;
        EXPECT_EQ(ReadLongInput(2, 70, labels.rows, "labels"), 1);
        console.Stop();
        EXPECT_EQ(labels.Values(), (std::vector<std::string>{"x", "y"}));
    }
}

TEST(Answers, IntegersAreAbortedByMinusOneAndSaturated)
{
    int values[3] = {5, 5, 5};
    {
        // No accepted list: -1 aborts at once, the rest is not read.
        ConsoleInput input("k 2 -1 3 y");
        CapturedConsole console;
        EXPECT_EQ(ReadLongInput(3, values, "values", nullptr), 0);
        console.Stop();
        EXPECT_EQ(input.Rest(), " 3 y");
    }
    {
        // Only -1 aborts, so -7 and 0 are stored as they are, and 1e20 is cut to INT_MAX.
        ConsoleInput input("k 1e20 -7 0 y");
        CapturedConsole console;
        EXPECT_EQ(ReadLongInput(3, values, "values", nullptr), 1);
        console.Stop();
        EXPECT_EQ(values[0], INT_MAX);
        EXPECT_EQ(values[1], -7);
        EXPECT_EQ(values[2], 0);
    }
    {
        // A list without -1 refuses it like any other value.
        ConsoleInput input("k 1 -1 4 2 y");
        CapturedConsole console;
        EXPECT_EQ(ReadLongInput(3, values, "trait types", "1 2 3 4"), 1);
        console.Stop();
        EXPECT_EQ(console.Err(), Refusal("-1", "1 2 3 4"));
        // Packs the three values into one number: 1, 4 and 2 give 100 + 40 + 2 = 142, so their
        // order is checked too.
        EXPECT_EQ(values[0] * 100 + values[1] * 10 + values[2], 142);
    }
    // Without a list, a word or a value that is not finite ends the run.
    for (const char* text : {"k 1 x", "k nan", "k inf"}) {
        ConsoleInput input(text);
        CapturedConsole console;
        EXPECT_THROW(ReadLongInput(3, values, "values", nullptr), int) << text;
    }
}

TEST(Answers, IntegersFromAFileAreEchoedOrEndTheRunWhenShort)
{
    int values[3] = {0, 0, 0};
    {
        // Three values are wanted, so 2 is taken from the second line and 9 is never used.
        TempFile file("4 3\n2 9\n");
        ConsoleInput input("f " + file.Path() + " y");
        CapturedConsole console;
        EXPECT_EQ(ReadLongInput(3, values, "trait types", "1 2 3 4"), 1);
        console.Stop();
        EXPECT_NE(console.Out().find("Enter name of file containing trait types: "), std::string::npos);
        EXPECT_NE(console.Out().find("trait types:\t4\t3\t2\t\n"), std::string::npos);
    }
    {
        // Unlike a short label file, which returns 0, a short file of integers ends the run by
        // throwing.
        TempFile file("4 3\n");
        ConsoleInput input("f " + file.Path() + " y");
        CapturedConsole console;
        EXPECT_THROW(ReadLongInput(3, values, "trait types", "1 2 3 4"), int);
    }
}

TEST(Answers, SettingWhichLevelAsksOnlyWhenALevelCanBeChosen)
{
    // These globals are shared with other tests in the same program, so they are saved here and
    // put back at the end.
    const int savedNch = nch, savedPool = poolCSTopt, savedHier = isHierarchical;
    int level = 0;
    {
        // With a single level the answer is set to 1 without a question, and the input stays
        // untouched.
        nch = 1;
        poolCSTopt = 1;
        isHierarchical = 1;
        ConsoleInput input("2\n");
        SettingWhichLevel(&level);
        EXPECT_EQ(level, 1);
        EXPECT_EQ(input.Rest(), "2\n");
    }
    {
        // poolCSTopt and isHierarchical are still 1 from the block above, so only the number of
        // levels differs. It is also the upper limit, which is why 5 is refused; the prompt is not
        // repeated after the bell.
        nch = 3;
        ConsoleInput input("5 2\n");
        CapturedConsole console;
        SettingWhichLevel(&level);
        console.Stop();
        EXPECT_EQ(level, 2);
        EXPECT_EQ(console.Out(), "Specify hierarchical level: \a");
        EXPECT_EQ(console.Err(), Refusal("5", "1 to 3"));
    }
    nch = savedNch;
    poolCSTopt = savedPool;
    isHierarchical = savedHier;
}
