/*
 * Drives the console program through scripted raw-data imports and compares exit status, error
 * text, screen text and session files with expected text. In all but the last test an
 * ImportAnswers object supplies both inputs: the fixtures placed in a fresh run folder and the
 * lines typed at the prompts. A test changes just the members its case needs, so the remaining
 * answers stay those of the standard import. The expected data file is joined from the section
 * constants at the top, in the order of the file, with the time stamp cut off before comparing.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "console/run_kelbor.h"
#include "console/test_import_answers.h"

using namespace import_test;

namespace {

// The data file of the standard import, section by section (time stamp left out).
const std::string head =
    "traits.txt \n"
    "3 \n"
    "woody\tleaf\theight\t\n"
    "1\t2\t3\t\n"
    "0\t0\t0\t\n"
    "2\t3\t3\t\n"  // states; -999 is not a state
    "3 \n"
    "plotA\tplotB\tplotC\t\n"
    "4 \n"
    "0\t0\t0\t\n"
    "0\t0\t0\t0\t0\t0\t0\t\n"
    "\n"
    "25Jun2016 \n";
// One row per OTU. The state counts 2 3 3 in head follow from these columns: the first holds 1 and
// 0, the second 1, 2 and 3, the third 10.5, 7.25 and 12 beside the missing value.
const std::string traits = "1\t2\t10.5\t\n0\t1\t-999\t\n1\t3\t7.25\t\n0\t2\t12\t\n\n";
// Rows are OTUs and columns communities, whichever way round the raw file was. The -999 is kept as
// a missing value, not turned into 0.
const std::string composition = "1\t0\t5\t\n0\t2\t0\t\n3\t0\t0\t\n0\t-999\t1\t\n\n";
std::string Environment(const std::string& kindAndTypes)
{
    // The kind and type lines are the part that depends on the answers. The values are stored one
    // variable per row, so pH has 6.5, 7.2 and -999 for the three communities.
    return "2 \n97Sep08 \n" + kindAndTypes + "pH\tsoil\t\nenvironment.txt \n6.5\t7.2\t-999\t\n1\t2\t1\t\n";
}
// Kind 5 with types 3 and 2, as typed by the default variableTypes answer.
const std::string environment = Environment("5 \n3\t2\t\n");
// The community rows follow from the composition: Poan covers the first two OTUs, 1 0 5 and 0 2 0,
// which gives 111. Brer has the last OTU alone, 0 -999 1, and its row is 011, so a missing value
// is marked like a presence here.
const std::string species =
    "3 \nspecies.txt \nPoan Poa annua\nCafl Carex flacca\nBrer Bromus erectus\n"
    "111\n100\n011\n"           // species by community
    "100\n100\n010\n001\n";     // OTU by species
// Distances 0, 2 and 4 divided by the largest, 4: a phylogeny of form 3.
const std::string distances =
    "SMW 1\n1\n3\n0\t0.5\t1\t1\t\n0.5\t0\t1\t1\t\n1\t1\t0\t0.5\t\n1\t1\t0.5\t0\t\n0\n";
// The form stored differs from the form typed: answers 2 and 3 both end as form 1, while answer 1
// (distances) ends as form 3. The diagonal is 1 here and 0 for distances.
const std::string similarities =
    "SMW 1\n1\n1\n1\t0.5\t0.25\t0.25\t\n0.5\t1\t0.25\t0.25\t\n0.25\t0.25\t1\t0.5\t\n"
    "0.25\t0.25\t0.5\t1\t\n0\n";
// Result of an ImportAnswers left at its defaults. A change to one section constant therefore
// reaches each test that compares whole files.
const std::string standardFile = head + traits + composition + environment + species + distances;

// Expected when the largest distance exceeds 1. Distances already within [0,1] must pass without
// it.
const std::string normalized =
    "\nPhylogenetic distances were normalized to values in the range [0,1] by Dnorm = D/Dmax\n";
// Tail of the error text. For a raw file it follows "file", the file's name and a blank.
const std::string fatalEndOfFile = "\nEND OF FILE !!!\n\nQuit and restart KELBOR.\n\a";

// The same data in different raw layouts must give the same text: five cases expect standardFile
// itself, and the two similarity cases differ from it in the last section alone.
TEST(Import, EveryRawLayoutGivesTheDataFileOfTheSession)
{
    const struct {
        const char* what;
        std::function<void(ImportAnswers&)> change;
        // Whole expected data file without its time stamp.
        std::string file;
        // Compared for equality below, so a message that appears without need fails as well as a
        // missing one.
        bool normalizes;
    } cases[] = {
        {"B by OTU, F distances, W by OTU, E by community", [](ImportAnswers&) {}, standardFile, true},
        {"B by trait",
         [](ImportAnswers& a) { a.files.traits = "traits_by_trait.txt", a.traitLayout = "1"; },
         standardFile, true},
        {"W by community",
         [](ImportAnswers& a) {
             // The fixture and its layout answer have to change together, since the answer tells
             // the program which way round the values lie.
             a.files.composition = "composition_by_community.txt", a.compositionLayout = "1";
         },
         standardFile, true},
        {"E by variable",
         [](ImportAnswers& a) { a.files.environment = "environment_by_variable.txt", a.variableOrder = "t"; },
         standardFile, true},
        {"distances within [0, 1] kept as they are",
         [](ImportAnswers& a) { a.files.phylogeny = "phylogeny_unit_distances.txt"; }, standardFile,
         false},
        {"full similarity matrix",
         [](ImportAnswers& a) { a.files.phylogeny = "phylogeny_similarities.txt", a.phylogenyForm = "2"; },
         head + traits + composition + environment + species + similarities, false},
        {"lower half of similarities, mirrored",
         [](ImportAnswers& a) { a.files.phylogeny = "phylogeny_lower_half.txt", a.phylogenyForm = "3"; },
         head + traits + composition + environment + species + similarities, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new folder for each case keeps a data file of the previous case from passing for this
        // one's result.
        KelborFolder folder;
        ImportAnswers answers;
        c.change(answers);
        const KelborResult run = answers.Run(folder);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(WithoutTimeStamp(folder.Read("s1Formda.txt", false)), c.file);
        EXPECT_EQ(Contains(run.out, normalized), c.normalizes);
        // The track file names the data file, which is how the session finds its data when it is
        // opened again.
        EXPECT_EQ(folder.Read("s1Trk.txt"), "s1Formda.txt\n07Jul17\n");
        EXPECT_TRUE(Contains(run.out, "SESSION MENU"));
    }
}

// Covers the smallest import: the optional files are declined, labels are numbered by the program,
// and the trait groups typed here take the place of the 0 that ends the standard file.
TEST(Import, OnlyBAndWWithDefaultLabelsAndTraitGroups)
{
    KelborFolder folder;
    ImportAnswers answers;
    // An empty name does two things: PlaceIn writes no such file, and Text answers 0 at its
    // question and leaves out the follow-up answers.
    answers.files.phylogeny = answers.files.species = answers.files.environment = "";
    answers.traitLabels = answers.communityLabels = "1";
    answers.traitGroups = "1\nk\n1 1 2\ny";
    // Default labels: the files end with their values.
    answers.files.PlaceIn(folder);
    for (const char* name : {"traits.txt", "composition.txt"}) {
        const std::string text = folder.Read(name, false);
        // Drops the last line, which holds the labels. Searching from size - 2 skips the final
        // line break: in "1 2\na b\n", 8 characters long, the search starts at 6, finds the break
        // at 3 and keeps "1 2\n".
        folder.Write(name, text.substr(0, text.rfind('\n', text.size() - 2) + 1));
    }
    // Runs through the folder, because answers.Run would place the fixtures again and bring the
    // label lines back.
    const KelborResult run = folder.Run(answers.Text());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(WithoutTimeStamp(folder.Read("s1Formda.txt", false)),
              "traits.txt \n3 \n1\t2\t3\t\n1\t2\t3\t\n0\t0\t0\t\n2\t3\t3\t\n3 \n1\t2\t3\t\n4 \n"
              "0\t0\t0\t\n0\t0\t0\t0\t0\t0\t0\t\n\n25Jun2016 \n" +
                  traits + composition + "0 \n0 \nSMW 1\n0\n1\n1\t1\t2\t\n");
}

TEST(Import, CompositionAsVectorsRefusesCountsBeyondTheOTUs)
{
    KelborFolder folder;
    ImportAnswers answers;
    answers.files.composition = "composition_vectors.txt";
    // Layout 3 also makes Text include the counts answer, which the other layouts do not ask for.
    answers.compositionLayout = "3";
    // 3 + 2 + 1 OTUs are more than the 4 there are: asked again.
    answers.counts = "k\n3 2 1\ny\nk\n2 1 1\ny";
    const KelborResult run = answers.Run(folder);
    EXPECT_EQ(run.status, 0);
    // Two prompts show that the first counts were refused. The second set, 2 + 1 + 1, equals the 4
    // OTUs and is accepted.
    EXPECT_EQ(Count(run.out, "Number of OTUs in each community:\nCommunities:       \t1\t2\t3\t\n"), 2);
    const std::string file = folder.Read("s1Formda.txt", false);
    // The counts deal the OTUs out in order: the first two go to community 1, the third to
    // community 2 and the fourth to community 3.
    EXPECT_TRUE(Contains(file, "25Jun2016 \n" + traits + "1\t0\t0\t\n2\t0\t0\t\n0\t3\t0\t\n0\t0\t4\t\n\n"))
        << file;
}

// The two matrices are judged differently: zeros count as empty in W, but in E a zero is a value
// and just -999 is missing. The import still succeeds.
TEST(Import, WarnsOfCommunitiesWithoutValues)
{
    KelborFolder folder;
    ImportAnswers answers;
    answers.files.composition = "composition_empty_plot.txt";
    answers.files.environment = "environment_missing_plot.txt";
    const KelborResult run = answers.Run(folder);
    EXPECT_EQ(run.status, 0);
    // One warning in all, so the other communities are not reported.
    EXPECT_EQ(Count(run.out, "\nPlease check matrix W."), 1);
    EXPECT_TRUE(Contains(run.out, "\nPlease check matrix W. Sampling unit plotB has all values zero or "
                                  "missing (-999), which will generate unreliable results."));
    EXPECT_EQ(Count(run.out, "\nPlease check matrix E."), 1);
    EXPECT_TRUE(Contains(run.out, "\nPlease check matrix E. Sampling unit plotA has all values "
                                  "missing (-999), which will generate unreliable results."));
}

// Kinds 1 to 4 give both variables one type without asking. Kind 5 asks for types, and if they are
// not truly mixed the program offers a correction; answering n stores a simpler kind but keeps the
// typed types, as 3 4 becomes kind 2.
TEST(Import, KindsOfEnvironmentalVariables)
{
    const struct {
        const char* kind;
        const char* types;  // answers after kind 5
        // Kind line and type line as stored, which can differ from the kind typed.
        std::string written;
        bool notMixed;
    } cases[] = {
        {"1", "", "1 \n3\t3\t\n", false},
        {"2", "", "2 \n3\t3\t\n", false},
        {"3", "", "3 \n2\t2\t\n", false},
        {"4", "", "4 \n1\t1\t\n", false},
        {"5", "k\n1 2\ny", "5 \n1\t2\t\n", false},
        // quantitative and ordinal only: not mixed, kept as quantitative in different units
        {"5", "k\n3 4\ny\nn", "2 \n3\t4\t\n", true},
        {"5", "k\n2 2\ny\nn", "3 \n2\t2\t\n", true},
        // corrected by hand
        {"5", "k\n1 1\ny\ny\nk\n1 3\ny", "5 \n1\t3\t\n", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " " + c.types);
        KelborFolder folder;
        ImportAnswers answers;
        answers.variableKind = c.kind;
        answers.variableTypes = c.types;
        const KelborResult run = answers.Run(folder);
        EXPECT_EQ(run.status, 0);
        EXPECT_TRUE(Contains(folder.Read("s1Formda.txt"), Environment(c.written)));
        EXPECT_EQ(Contains(run.out, "Data not mixed as indicated!!!\nWish to correct manually? y/n "),
                  c.notMixed);
    }
}

// The rest of an overlong line must be skipped. Otherwise it would be read as the name of the next
// OTU and move the later names down by one.
TEST(Import, ALongSpeciesNameIsCutWithoutShiftingTheNext)
{
    KelborFolder folder;
    ImportAnswers answers;
    answers.files.species = "species_long_name.txt";
    answers.speciesOption = "1";
    const KelborResult run = answers.Run(folder);
    EXPECT_EQ(run.status, 0);
    // "Festuca " has 8 characters, and 8 + 62 gives the limit of 70.
    const std::string first = "Festuca " + std::string(62, 'x');  // 70 characters
    EXPECT_TRUE(Contains(folder.Read("s1Formda.txt"),
                         "4 \nspecies.txt \n" + first + "\nPoa annua\nCarex flacca\nBromus erectus\n"));
}

// A raw file that ends early or holds a token that is not a number ends the run, and the
// session's existing data file stays as it was.
TEST(Import, BadRawFilesEndTheRunAndLeaveTheDataFileUntouched)
{
    const struct {
        const char* what;
        std::function<void(RawFiles&)> change;
        // Name in the run folder, not the fixture's name, because PlaceIn renames the files and
        // the error text shows what was typed.
        const char* file;
    } cases[] = {
        {"B ends early", [](RawFiles& f) { f.traits = "traits_truncated.txt"; }, "traits.txt"},
        {"nan in B", [](RawFiles& f) { f.traits = "traits_nan.txt"; }, "traits.txt"},
        {"a word in W", [](RawFiles& f) { f.composition = "composition_word.txt"; }, "composition.txt"},
        // The number before the glued text would be taken and the text become a label.
        {"a unit glued to the last value of B", [](RawFiles& f) { f.traits = "traits_unit_glued.txt"; },
         "traits.txt"},
        {"a letter glued to the last value of E",
         [](RawFiles& f) { f.environment = "environment_glued.txt"; }, "environment.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        KelborFolder folder;
        folder.Write("s1Formda.txt", "earlier data\n");
        ImportAnswers answers;
        c.change(answers.files);
        const KelborResult run = answers.Run(folder);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "\nfile " + std::string(c.file) + " " + fatalEndOfFile);
        EXPECT_EQ(folder.Read("s1Formda.txt"), "earlier data\n");
        // The track file stays empty, so a failed import does not register the old data file with
        // the new session.
        EXPECT_EQ(folder.Read("s1Trk.txt"), "");
    }
}

TEST(Import, AFailedWriteEndsTheRunAndLeavesTheDataFileUntouched)
{
    KelborFolder folder;
    folder.Write("s1Formda.txt", "earlier data\n");
    KelborRunOptions options;
    // The standard data file is longer than 200 characters, so writing fails part-way through it.
    options.fileSizeLimit = 200;
    const KelborResult run = ImportAnswers().Run(folder, options);
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(Contains(run.err, "\nFAIL TO PRINT ON FILE !!!\n")) << run.err;
    EXPECT_EQ(folder.Read("s1Formda.txt"), "earlier data\n");
    // The partial output must not stay behind under its temporary name either.
    EXPECT_FALSE(folder.Exists("s1Formda.txt.tmp"));
}

TEST(Import, AFileThatDoesNotOpenIsAskedAgain)
{
    KelborFolder folder;
    ImportAnswers answers;
    // Two typed lines in one answer: the refused name, then the one for the repeated prompt.
    answers.traitFileName = "nothing.txt\ntraits.txt";
    const KelborResult run = answers.Run(folder);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "\ncan't open nothing.txt \n");
    // Five files are asked for, and the refused name adds one more prompt.
    EXPECT_EQ(Count(run.out, "Enter data file name: "), 6);
    EXPECT_EQ(WithoutTimeStamp(folder.Read("s1Formda.txt", false)), standardFile);
}

}  // namespace

namespace {

// The example data set imports with the answers the README gives.
TEST(Import, TheExampleDataSetImportsWithTheAnswersOfTheReadme)
{
    KelborFolder folder;
    const std::string example = std::string(KELBOR_TEST_DATA) + "/../../examples/grassland/";
    for (const char* name : {"traits.txt", "composition.txt", "species.txt", "environment.txt"}) {
        const std::string text = ReadWholeFile(example + name);
        // Stops here on an absent or empty example file, which would otherwise show up as a
        // puzzling import failure.
        ASSERT_FALSE(text.empty()) << name;
        folder.Write(name, text);
    }
    // Typed in the order of ImportAnswers::Text, with 0 for no phylogeny. After the import the
    // session is closed and opened again, so the written file must also be readable.
    const KelborResult run = folder.Run(
        "N\ngrassland\n1\ntraits.txt\n0\ncomposition.txt\n1\nspecies.txt\n1\nenvironment.txt\n40\n6\n"
        "2\n2\nk\n2 1 3 3 3 4\ny\n0\n25\n2\n2\n2\n4\n2\nn\n5\nk\n3 3 1 2\ny\nC\nO\ngrassland\nC\nX\n");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_FALSE(Contains(run.out, "Please check matrix"));
    const auto lines = Lines(folder.Read("grasslandFormda.txt"));
    // Guards the fixed indexes below, the highest of which is 8.
    ASSERT_GT(lines.size(), 9u);
    EXPECT_EQ(lines[1], "6 ");
    EXPECT_EQ(lines[3], "2\t1\t3\t3\t3\t4\t");
    EXPECT_EQ(lines[6], "25 ");
    EXPECT_EQ(lines[8], "40 ");
    EXPECT_EQ(folder.Read("grasslandTrk.txt"), "grasslandFormda.txt\n07Jul17\n");
}

}  // namespace
