#include "session/merge.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "numeric/checked_input.h"
#include "numeric/console.h"
#include "session/data_file.h"
#include "session/derive.h"
#include "session/formatted_data.h"
#include "session/globals.h"
#include "session/species_maps.h"

namespace {

// Characters a second-session community label may have to receive the suffix "b".
constexpr int renamableLabelChars = labelSize - 2;

int Refuse(const char* message)
{
    std::fprintf(out, "%s", message);
    return 0;
}

// Each step reads one section of the second file into the joined data set, or refuses the
// merge (0, with the message printed) when the section does not agree with the first session.

// Traits: the same ones, in the same order, of the same types.
int MergeTraits(DataFile& file)
{
    if (file.Int() != nch) return Refuse("\nThe number of traits do not match.\n\n");
    for (int t = 0; t < nch; ++t)
        if (file.Label() != chLabel[t]) return Refuse("\nLabels for traits do not match (or their order).\n\n");
    for (int t = 0; t < nch; ++t)
        if (file.Int() != chtype[t]) return Refuse("\nTrait types do not match.\n\n");
    for (int t = 0; t < nch; ++t) file.Double();  // ranges
    for (int t = 0; t < nch; ++t) file.Int();     // numbers of states
    return 1;
}

// Communities: the second session's follow the first's; a label already used in the first
// session gets the suffix "b". Then the second session's OTU count (into tcst2), its OTUs per
// community and its cover-abundance codes.
int MergeCommunities(DataFile& file, SessionData& joined, int& ncsm2, int& tcst2)
{
    ncsm2 = file.Count();
    file.RequireValues(2 * int64_t{ncsm2} + 1);
    for (int c = 0; c < ncsm2; ++c) {
        std::string label = file.Label();
        auto inFirst = [&](const std::string& l) {
            for (int k = 0; k < ncsm; ++k)
                if (l == reLabel[k]) return true;
            return false;
        };
        if (inFirst(label)) {
            if (static_cast<int>(label.size()) <= renamableLabelChars) label += "b";
            if (inFirst(label)) {
                std::fprintf(out, "\b\nThere are releve labels in the second session that are identical to\n");
                std::fprintf(out, "labels in the first session. Change them (or reduce the second\n");
                std::fprintf(out, "session labels length to %d letters or digits) and try again.\n",
                             renamableLabelChars);
                return 0;
            }
        }
        joined.reLabel.push_back(label);
    }
    tcst2 = file.Count();
    file.RequireValues(ncsm2 + 7 + int64_t{tcst2} * ncsm2 + (nch > 0 ? tcst2 : 0));
    for (int c = 0; c < ncsm2; ++c) joined.ncst.push_back(file.Int());
    for (double code : ca_code)
        if (file.Double() != code)
            return Refuse("\nTranslating values for cover-abundance scale codes do not match.\n\n");
    return 1;
}

// B and W: the second session's OTUs below the first's, its values only in its own
// communities.
void MergeTraitsAndComposition(DataFile& file, SessionData& joined, int ncsm2, int tcst2)
{
    joined.tcst = tcst + tcst2;
    joined.ncsm = ncsm + ncsm2;
    for (auto& row : joined.W) row.resize(joined.ncsm, 0.0);
    const std::string layout = file.RequiredToken();
    const bool tagged = layout == formdaLayoutTag || layout == formdaPreviousTag;
    std::vector<std::vector<double>> B2(tcst2, std::vector<double>(nch));
    std::vector<std::vector<double>> W2(tcst2, std::vector<double>(joined.ncsm, 0.0));
    if (tagged) {
        for (auto& row : B2)
            for (double& v : row) v = file.Double();
        for (auto& row : W2)
            for (int c = 0; c < ncsm2; ++c) row[ncsm + c] = file.Double();
    } else {
        for (int o = 0; o < tcst2; ++o) {
            DecodeTraitPairs(o == 0 ? layout : file.RequiredToken(), nch, B2[o].data());
            for (int c = 0; c < ncsm2; ++c) W2[o][ncsm + c] = file.Double();
        }
    }
    joined.B.insert(joined.B.end(), B2.begin(), B2.end());
    joined.W.insert(joined.W.end(), W2.begin(), W2.end());
}

// Environment: the same variables; the names of both E files are kept.
int MergeEnvironment(DataFile& file, SessionData& joined, int ncsm2, std::string& envNames)
{
    if (file.Int() != nenv) return Refuse("\nThe number of environmental variables do not match.\n\n");
    envNames = envName;
    if (nenv == 0) return 1;
    file.RequireValues(int64_t{nenv} * (ncsm2 + 1) + 1);
    std::string first = file.Label();
    if (first == versionFormda) {
        bool same = file.Int() == optEnvVarType;
        for (int v = 0; v < nenv; ++v) same = file.Int() == envVarType[v] && same;
        if (!same) return Refuse("\nThe types of environmental variables do not match.\n\n");
        first = file.Label();
    }
    for (int v = 0; v < nenv; ++v) {
        if ((v == 0 ? first : file.Label()) != envLabel[v])
            return Refuse("\nLabels for environmental variables do not match.\n\n");
    }
    envNames += " " + file.Line(static_cast<int>(sizeof envName) - 1);
    envNames.resize(std::min(envNames.size(), sizeof envName - 1));
    joined.E.resize(joined.ncsm, std::vector<double>(nenv, 0.0));
    for (int v = 0; v < nenv; ++v)
        for (int c = 0; c < ncsm2; ++c) joined.E[ncsm + c][v] = file.Double();
    return 1;
}

// Species: both sessions have them, or neither.
int MergeSpecies(DataFile& file, SessionData& joined, int ncsm2, int tcst2)
{
    const int nSpp2 = file.Int();
    if ((nSpp > 0) != (nSpp2 > 0))
        return Refuse("\nOne session has species names and the other not.\nBoth files must have or not "
                      "have species names.\n\n");
    if (nSpp2 <= 0) return 1;
    file.RequireRoom(BytesOfValues(static_cast<uint64_t>(nSpp2) + 1) +
                     static_cast<uint64_t>(nSpp2) * static_cast<uint64_t>(int64_t{ncsm2} + tcst2));
    file.Line(150);  // the second species file name is not used
    for (int s = 0; s < nSpp2; ++s) joined.spp.push_back(file.SpaceLine(labelSize - 1));
    for (auto& row : joined.sppRelMap) row.append(ncsm2, '0');
    for (int s = 0; s < nSpp2; ++s) {
        std::string row(ncsm, '0');
        for (int c = 0; c < ncsm2; ++c) row.push_back(file.MapChar());
        joined.sppRelMap.push_back(row);
    }
    for (auto& row : joined.cstSppMap) row.append(nSpp2, '0');
    for (int o = 0; o < tcst2; ++o) {
        std::string row(nSpp, '0');
        for (int s = 0; s < nSpp2; ++s) row.push_back(file.MapChar());
        joined.cstSppMap.push_back(row);
    }
    joined.nSpp = nSpp + nSpp2;
    return 1;
}

}  // namespace

int MergeFormda(char* secondFile)
{
    FILE* fp = fopenck(secondFile, volumeName, "r");
    if (!fp) throw 4;
    DataFile file(fp, secondFile);  // closed when the merge ends either way
    file.Line(static_cast<int>(sizeof dataName) - 1);  // the second title is not used
    std::string title = std::string(dataName) + " " + secondFile;
    title.resize(std::min(title.size(), sizeof dataName - 1));

    SessionData joined = CaptureSessionData();
    int ncsm2 = 0, tcst2 = 0;
    std::string envNames;
    if (!MergeTraits(file) || !MergeCommunities(file, joined, ncsm2, tcst2)) return 0;
    MergeTraitsAndComposition(file, joined, ncsm2, tcst2);
    if (!MergeEnvironment(file, joined, ncsm2, envNames) || !MergeSpecies(file, joined, ncsm2, tcst2)) return 0;
    std::string keyword;
    file.Token(keyword);  // the moving-window keyword; the rest of the file is not used
    file.Close();

    // The first session's phylogeny covers only its own OTUs: the merged data set has none.
    joined.hasPhylogeny = false;
    joined.F.clear();
    joined.phyloData.clear();
    joined.phylogenyVarType.clear();
    joined.nClados = 0;
    InstallSessionData(joined);
    std::snprintf(dataName, sizeof dataName, "%s", title.c_str());
    std::snprintf(envName, sizeof envName, "%s", envNames.c_str());
    dirtyOrig = 0;

    if (nSpp > 0) {
        CheckSpeciesMerge();
        CheckCSTsSameSpecies();
    }
    CheckData(1);
    std::snprintf(whichFormda, sizeof whichFormda, "%s%s", sessionName, formdaExt);
    WriteFormda(tcst, whichFormda, dataName, csm_Float, cadat);
    return 1;
}
