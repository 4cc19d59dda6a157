/*
 * Checks a reader of data files from two sides: what each method returns on good text, and how it
 * ends the run on text it cannot take. Both tests write a small file, hand an open stream to
 * DataFile, and compare the number of open descriptors before and after, so a stream left open
 * shows up as a difference.
 */
#include "session/data_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "common/file_text.h"
#include "common/temp_folder.h"

namespace {

// The iterator holds a descriptor of its own while it counts, so the result is too high by the
// same amount each time. Only compare two results with each other. It relies on /proc, as on
// Linux.
int OpenDescriptors()
{
    int n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
    return n;
}

// Each reader on a file that ends, or holds what it cannot take, ends the run with code 2 after
// "\nfile <name> ", and the file is closed exactly once (by the reader, not again by the object).
TEST(DataFile, ReadersEndTheRunOnWhatTheyCannotTake)
{
    TempFolder folder("kelbor_data_file");
    const struct {
        const char* what;
        const char* text;
        std::function<void(DataFile&)> read;
    } cases[] = {
        {"a word for an integer", "x", [](DataFile& f) { f.Int(); }},
        {"the end for a number", " \n", [](DataFile& f) { f.Double(); }},
        {"a negative count", "-1", [](DataFile& f) { f.Count(); }},
        {"an integer out of bounds", "4", [](DataFile& f) { f.Bounded(0, 3); }},
        {"text glued to a number", "12cm", [](DataFile& f) { f.Number(); }},
        {"an infinite number", "inf", [](DataFile& f) { f.Number(); }},
        {"no token", "", [](DataFile& f) { f.RequiredToken(); }},
        {"no label", "\n\n", [](DataFile& f) { f.Label(); }},
        {"a map character other than 0 or 1", "2", [](DataFile& f) { f.MapChar(); }},
        {"more values than the file holds", "1 2", [](DataFile& f) { f.RequireValues(3); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteWholeFile("d.txt", c.text);
        const int before = OpenDescriptors();
        // Stays 0 if the reader returns normally, so a missing exception fails the comparison with
        // 2.
        int thrown = 0;
        testing::internal::CaptureStderr();
        testing::internal::CaptureStdout();
        {
            // The inner block destroys the object before the descriptors are counted again.
            DataFile file(std::fopen("d.txt", "r"), "d.txt");
            try {
                c.read(file);
            } catch (int code) {
                thrown = code;
            }
            // The object still exists here, so this shows that the reader itself closed the file
            // before it threw.
            EXPECT_FALSE(file.IsOpen());
        }
        testing::internal::GetCapturedStdout();
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(thrown, 2);
        EXPECT_NE(err.find("\nfile d.txt "), std::string::npos) << err;
        EXPECT_EQ(OpenDescriptors(), before);
    }
}

TEST(DataFile, ReadsTheItemsOfASection)
{
    TempFolder folder("kelbor_data_file");
    WriteWholeFile("d.txt", "3 -2.5 1e3\n" + std::string(75, 'a') + " b\nfirst line  \t rest\n10 01\n");
    const int before = OpenDescriptors();
    {
        DataFile file(std::fopen("d.txt", "r"), "d.txt");
        // This check consumes nothing: Count still gets the first value, 3, afterwards.
        file.RequireValues(4);
        EXPECT_EQ(file.Count(), 3);
        EXPECT_EQ(file.Double(), -2.5);
        EXPECT_EQ(file.Number(), 1000);
        EXPECT_EQ(file.Label(), std::string(70, 'a'));  // cut, and the rest of the token dropped
        EXPECT_EQ(file.Label(), "b");
        EXPECT_EQ(file.Line(150), "first line");  // up to the tab, trailing blanks trimmed
        EXPECT_EQ(file.Line(150), "rest");
        // The rows have no room for a closing null, so the strings below are built with an
        // explicit length of 2.
        char row0[2], row1[2];
        char* map[] = {row0, row1};
        file.Map(2, 2, map);
        EXPECT_EQ(std::string(row0, 2), "10");
        EXPECT_EQ(std::string(row1, 2), "01");
        // The line break after 01 is still unread but does not count as something left.
        EXPECT_FALSE(file.AnythingLeft());
    }
    EXPECT_EQ(OpenDescriptors(), before);  // closed with the object
}

}  // namespace
