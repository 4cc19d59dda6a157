// Counts that do not match the data: typed counts far beyond a raw file, counts smaller than
// the data, hand-edited counts in a formatted data file, and names that are not data files.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <functional>
#include <string>

#include "console/run_kelbor.h"
#include "console/test_import_answers.h"

using namespace import_test;

namespace {

const std::string fatalEndOfFile = "\nEND OF FILE !!!\n\nQuit and restart KELBOR.\n\a";

// Seconds taken by body.
double Seconds(const std::function<void()>& body)
{
    const auto start = std::chrono::steady_clock::now();
    body();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A count typed far beyond what its raw file can hold ends the import at once, as at the end
// of that file, without allocating for it; the session's data file stays as it was.
TEST(GroundCounts, ImportCountsBeyondTheRawFileEndAtOnce)
{
    const struct {
        const char* what;
        std::function<void(ImportAnswers&)> change;
        const char* file;
    } cases[] = {
        {"2000000000 OTUs", [](ImportAnswers& a) { a.otus = "2000000000"; }, "traits.txt"},
        {"2000000000 traits", [](ImportAnswers& a) { a.traitCount = "2000000000"; }, "traits.txt"},
        {"99999999 communities", [](ImportAnswers& a) { a.communities = "99999999"; }, "composition.txt"},
        {"2000000000 environmental variables", [](ImportAnswers& a) { a.variables = "2000000000"; },
         "environment.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        KelborFolder folder;
        folder.Write("s1Formda.txt", "earlier data\n");
        ImportAnswers answers;
        c.change(answers);
        KelborResult run;
        const double seconds = Seconds([&] { run = answers.Run(folder); });
        EXPECT_LT(seconds, 1.0);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "\nfile " + std::string(c.file) + " " + fatalEndOfFile);
        EXPECT_EQ(folder.Read("s1Formda.txt"), "earlier data\n");
        EXPECT_EQ(folder.Read("traits.txt", false), Fixture("traits_by_otu.txt"));
        EXPECT_FALSE(folder.Exists("s1Formda.txt.tmp"));
    }
}

// A count smaller than the data would shift the rest into the labels and report success:
// the values left over end the import, naming the file, and no data file is written.
TEST(GroundCounts, ValuesLeftOverAfterTheCountsEndTheImport)
{
    const struct {
        const char* what;
        std::function<void(ImportAnswers&)> change;
        const char* file;
    } cases[] = {
        // The fourth OTU's values (0 2 12) would become the trait labels.
        {"3 OTUs for 4 rows of B", [](ImportAnswers& a) { a.otus = "3"; }, "traits.txt"},
        {"2 traits for 3 columns of B", [](ImportAnswers& a) { a.traitCount = "2"; }, "traits.txt"},
        {"2 communities for 3 columns of W", [](ImportAnswers& a) { a.communities = "2"; }, "composition.txt"},
        {"1 variable for 2 columns of E", [](ImportAnswers& a) { a.variables = "1"; }, "environment.txt"},
        {"default labels with labels in W", [](ImportAnswers& a) { a.communityLabels = "1"; },
         "composition.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        KelborFolder folder;
        ImportAnswers answers;
        c.change(answers);
        const KelborResult run = answers.Run(folder);
        EXPECT_EQ(run.status, 1);
        const std::string file = c.file;
        EXPECT_EQ(run.err, "\nFile " + file + " holds more values than the counts given.\n\nfile " + file + " " +
                               fatalEndOfFile);
        EXPECT_FALSE(folder.Exists("s1Formda.txt"));
        EXPECT_EQ(folder.Read("s1Trk.txt"), "");
    }
}

TEST(GroundCounts, AFolderNamedAsADataFileDoesNotOpen)
{
    KelborFolder folder;
    ASSERT_EQ(mkdir((folder.Path() + "/rawdata").c_str(), 0700), 0);
    ImportAnswers answers;
    answers.traitFileName = "rawdata\ntraits.txt";
    const KelborResult run = answers.Run(folder);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "\ncan't open rawdata \n");
    EXPECT_TRUE(folder.Exists("s1Formda.txt"));
}

// A formatted data file edited by hand: a count beyond what the file holds ends the opening
// at once, as at the end of the file, and so does a wrong token where "SMW" stands. The
// session's files are left as they were.
TEST(GroundCounts, DamagedCountsAndTokensOfAFormattedDataFileEndTheOpening)
{
    KelborFolder folder;
    ASSERT_EQ(ImportAnswers().Run(folder).status, 0);
    const std::string good = folder.Read("s1Formda.txt", false);
    const std::string track = folder.Read("s1Trk.txt", false);
    const struct {
        const char* what;
        const char* from;
        const char* to;
    } cases[] = {
        {"99999999 communities", "3 \nplotA", "99999999 \nplotA"},
        {"2000000000 OTUs", "plotC\t\n4 \n", "plotC\t\n2000000000 \n"},
        {"2000000000 traits", "traits.txt \n3 \n", "traits.txt \n2000000000 \n"},
        {"99999999 species", "\n3 \nspecies.txt \n", "\n99999999 \nspecies.txt \n"},
        {"2000000000 environmental variables", "\n2 \n97Sep08", "\n2000000000 \n97Sep08"},
        {"another token where SMW stands", "SMW 1\n", "SWM 1\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string damaged = good;
        const size_t at = damaged.find(c.from);
        ASSERT_NE(at, std::string::npos);
        damaged.replace(at, std::string(c.from).size(), c.to);
        folder.Write("s1Formda.txt", damaged);
        KelborResult run;
        const double seconds = Seconds([&] { run = folder.Run("O\ns1\n"); });
        EXPECT_LT(seconds, 1.0);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "\nfile s1Formda.txt " + fatalEndOfFile);
        EXPECT_EQ(folder.Read("s1Formda.txt", false), damaged);
        EXPECT_EQ(folder.Read("s1Trk.txt", false), track);
    }
}

}  // namespace
