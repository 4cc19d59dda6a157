// Console answers of an import into a new session, and the raw fixture files it reads.
#pragma once

#include <string>

#include "common/file_text.h"
#include "common/text_search.h"
#include "console/run_kelbor.h"

namespace import_test {

inline std::string Fixture(const std::string& name)
{
    return ReadWholeFile(std::string(KELBOR_TEST_DATA) + "/import/" + name);
}

// The raw files of an import, placed in the run folder under short names so that the
// names written into the data file do not depend on where the sources lie.
struct RawFiles {
    std::string traits = "traits_by_otu.txt";
    std::string phylogeny = "phylogeny_distances.txt";  // "" = no phylogeny
    std::string composition = "composition_by_otu.txt";
    std::string species = "species.txt";                // "" = no species names
    std::string environment = "environment_by_community.txt";  // "" = no E

    void PlaceIn(const KelborFolder& folder) const
    {
        folder.Write("traits.txt", Fixture(traits));
        if (!phylogeny.empty()) folder.Write("phylogeny.txt", Fixture(phylogeny));
        folder.Write("composition.txt", Fixture(composition));
        if (!species.empty()) folder.Write("species.txt", Fixture(species));
        if (!environment.empty()) folder.Write("environment.txt", Fixture(environment));
    }
};

// The answers of the import dialogue for the fixtures: 4 OTUs, 3 traits, 3 communities,
// 2 environmental variables. Each member is the text typed at its question.
struct ImportAnswers {
    RawFiles files;
    std::string session = "s1";
    std::string traitFileName = "traits.txt";  // what is typed at the first file prompt
    std::string otus = "4", traitCount = "3", communities = "3", variables = "2";
    std::string traitLabels = "2";
    std::string traitLayout = "2";
    std::string traitTypes = "k\n1 2 3\ny";
    std::string traitGroups = "0";
    std::string phylogenyForm = "1";
    std::string communityLabels = "2";
    std::string compositionLayout = "2";
    std::string counts;  // answers for layout 3
    std::string speciesOption = "2";
    std::string variableLabels = "2";
    std::string variableOrder = "n";
    std::string variableKind = "5";
    std::string variableTypes = "k\n3 2\ny";  // after kind 5
    std::string after = "C\nX\n";              // after the import: leave the session, exit

    std::string Text() const
    {
        auto line = [](const std::string& s) { return s + "\n"; };
        std::string t = "N\n" + line(session) + "1\n" + line(traitFileName);
        t += files.phylogeny.empty() ? "0\n" : "1\nphylogeny.txt\n";
        t += "composition.txt\n";
        t += files.species.empty() ? "0\n" : "1\nspecies.txt\n";
        t += files.environment.empty() ? "0\n" : "1\nenvironment.txt\n";
        t += line(otus) + line(traitCount) + line(traitLabels) + line(traitLayout) + line(traitTypes) +
             line(traitGroups);
        if (!files.phylogeny.empty()) t += line(phylogenyForm);
        t += line(communities) + line(communityLabels) + line(compositionLayout);
        if (compositionLayout == "3") t += line(counts);
        if (!files.species.empty()) t += line(speciesOption);
        if (!files.environment.empty()) {
            t += line(variables) + line(variableLabels) + line(variableOrder) + line(variableKind);
            if (variableKind == "5") t += line(variableTypes);
        }
        return t + after;
    }

    KelborResult Run(const KelborFolder& folder, const KelborRunOptions& options = {}) const
    {
        files.PlaceIn(folder);
        return folder.Run(Text(), options);
    }
};

using ::Contains;
using ::Count;

// The data file's text without its last line (the time stamp).
inline std::string WithoutTimeStamp(const std::string& text)
{
    const size_t end = text.rfind('\n', text.size() >= 2 ? text.size() - 2 : 0);
    return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

}  // namespace import_test
