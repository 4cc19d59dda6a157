/*
 * Derives this session's data set from another session's through a question-and-answer dialogue
 * run by PickSomeFormda. Data moves in a cycle: the loaded globals are copied by Subset into a
 * SessionData, which is changed there and put back by InstallSessionData. The cycle runs once for
 * the selection and, when communities are pooled, differenced or averaged over windows, a second
 * time after the optional trimming, which works on the globals. The questions about the selection
 * come before the first install, because their ranges and label lists are those of the source
 * data. Selections are 0-based positions, whereas group and unit numbers start at 1.
 */
#include "session/derive.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "numeric/arrays.h"
#include "numeric/console.h"
#include "numeric/missing_value.h"
#include "numeric/progress.h"
#include "session/answers.h"
#include "session/formatted_data.h"
#include "session/globals.h"
#include "numeric/trait_states.h"
#include "session/menu_head.h"
#include "session/partitions.h"
#include "session/species_maps.h"
#include "session/track_file.h"

namespace {

using Matrix = std::vector<std::vector<double>>;

// Row pointers over a matrix held by rows.
std::vector<double*> RowPointers(Matrix& m)
{
    // The pointers refer to m's own storage, so writing through them changes m, and they last only
    // until m is resized, assigned or destroyed.
    std::vector<double*> rows(m.size());
    for (size_t i = 0; i < m.size(); ++i) rows[i] = m[i].data();
    return rows;
}

// Takes the sizes as arguments because an empty m could not tell its number of columns: with rows
// 0 the result still has cols rows, each empty.
Matrix Transposed(const Matrix& m, int rows, int cols)
{
    Matrix t(cols, std::vector<double>(rows));
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < cols; ++j) t[j][i] = m[i][j];
    return t;
}

// Text longer than size - 1 characters is cut, and the result is terminated for a positive size.
void CopyLabel(char* dst, const std::string& src, int size) { std::snprintf(dst, size, "%s", src.c_str()); }

// ---- The dialogue's answers ----

// Label buffers for ReadLongInput.
struct LabelBuffer {
    // At least one cell is made, so that rows is not empty even when n is 0.
    explicit LabelBuffer(int n) : cells(n > 0 ? n : 1)
    {
        for (auto& c : cells) {
            c.fill('\0');
            rows.push_back(c.data());
        }
    }
    // Sized once in the constructor and not resized afterwards, because rows points into it. A
    // copy of the struct would still point into the cells of the object it was copied from.
    std::vector<std::array<char, labelSize>> cells;
    std::vector<char*> rows;
};

// Keep or modify the `count` items (`what`). With no item there is none to choose, and
// no number of them could be accepted: modify is refused and the options shown again.
int KeepOrModify(const char* heading, int count, const char* what)
{
    for (;;) {
        std::fprintf(out, "%s", heading);
        std::fprintf(out, "   1  keep the same \n");
        std::fprintf(out, "   2  modify \n");
        const int option = AskOption("1 2");
        // Keeping is accepted for any count, modifying only when there is an item. Callers that
        // get 2 can therefore ask for a number from 1 to count without an empty range.
        if (option == 1 || count > 0) return option;
        std::fprintf(out, "\b\nThis option is not possible: the data set has no %s.\n", what);
    }
}

// The selection that keeps everything: n = 3 gives 0, 1, 2, and n = 0 gives an empty list.
std::vector<int> AllInOrder(int n)
{
    std::vector<int> v(n);
    for (int i = 0; i < n; ++i) v[i] = i;
    return v;
}

// count labels, each equal to one of the n known labels; asked again until they are.
// Returns the positions of the matches.
std::vector<int> ChooseByLabels(int count, char** known, int n, const char* what, const char* error)
{
    LabelBuffer typed(count);
    std::vector<int> chosen(count);
    // Leaves the loop only when a whole list was read and each label was matched; one unknown
    // label makes the user enter the full list again.
    for (;;) {
        if (ReadLongInput(count, labelSize - 1, typed.rows.data(), what) == 1) {
            bool all = true;
            // Stops at the first label without a match. The position found is that of the first
            // equal known label, and the typed order is kept: with known labels A, B, C, typing C
            // A returns 2, 0.
            for (int i = 0; i < count && all; ++i) {
                chosen[i] = -1;
                for (int k = 0; k < n && chosen[i] < 0; ++k)
                    if (std::strcmp(typed.rows[i], known[k]) == 0) chosen[i] = k;
                all = chosen[i] >= 0;
            }
            if (all) return chosen;
        }
        std::fprintf(stderr, "%s", error);
    }
}

std::vector<int> ChooseTraits()
{
    if (KeepOrModify("Traits:\n", nch, "traits") == 1) return AllInOrder(nch);
    std::fprintf(out, "Enter new number of traits: ");
    // The upper limit is the number of loaded traits, and KeepOrModify has already made sure that
    // it is at least 1.
    const int n = AnswerToInt(ReadNumberIn("%d\n", "-", 1, nch));
    std::fprintf(out, "Identify the traits by their labels: \n");
    return ChooseByLabels(n, chLabel, nch, "traits", "\nError!! Enter again. \n");
}

std::vector<int> ChooseOTUs()
{
    std::fprintf(out, "%s\n", lineL);
    if (KeepOrModify("Populations:\n", tcst, "OTUs") == 1) return AllInOrder(tcst);
    std::fprintf(out, "Enter new number of OTUs:   ");
    const int n = AnswerToInt(ReadNumberIn("%d\n", "-", 1, tcst));
    std::fprintf(out, "Identify the OTUs by their position on file: \n");
    std::vector<int> positions(n);
    for (;;) {
        // OTUs are typed as positions counted from 1, not as labels. A position outside 1 to tcst
        // rejects the whole list.
        if (ReadLongInput(n, positions.data(), "OTUs", nullptr) == 1) {
            bool inside = true;
            for (int p : positions) inside = inside && p >= 1 && p <= tcst;
            if (inside) break;
            std::fprintf(stderr, "Error!! Enter again. \n");
        }
    }
    // Turned to 0-based only after the check: typed 2 5 becomes 1 4, which Subset uses directly as
    // row indices.
    for (int& p : positions) --p;
    return positions;
}

// The community option, with its warnings and refusals.
int ChooseCommunityOption()
{
    // Each refusal goes back to the menu, so the caller can rely on the returned option: 2 implies
    // at least one community, 4 an even number of them, 5 at least two, and 3 or 5 no qualitative
    // environmental variables.
    for (;;) {
        std::fprintf(out, "%s\n", lineL);
        std::fprintf(out, "Communities:\n");
        std::fprintf(out, "   1  keep the same \n");
        std::fprintf(out, "   2  modify \n");
        std::fprintf(out, "   3  pool according to groups \n");
        std::fprintf(out, "   4  compute change between communities\n");
        std::fprintf(out, "   5  pool for split moving-window edge detection (spatial or temporal series)\n");
        const int option = AskOption("1 2 3 4 5");
        // Qualitative variables are only warned about here, unlike in pooling, because
        // ChangeBetweenPairs can recode a difference of nominal codes as changed or unchanged.
        if (option == 4) {
            if (temEnvQual == 1) {
                std::fprintf(out, "\b\nWarning! Change in environmental variables that are qualitative\n");
                std::fprintf(out, "will result in a binary variable: 1 if there is change, 0 if there is not.\n");
            }
            if (ncsm % 2 != 0) {
                std::fprintf(out, "\b\nThis option is not possible, for the number of communities must be even.\n");
                continue;
            }
        }
        if (option == 2 && ncsm < 1) {
            std::fprintf(out, "\b\nThis option is not possible: the data set has no communities.\n");
            continue;
        }
        // The window size must be even and at most the number of communities.
        if (option == 5 && ncsm < 2) {
            std::fprintf(out, "\b\nThis option is not possible, for the number of communities must be at least 2.\n");
            continue;
        }
        // A mean of presences is a fraction: 1, 0, 1, 1 averages to 0.75, so the variable can no
        // longer be treated as binary.
        if ((option == 3 || option == 5) && temEnvBin == 1)
            std::fprintf(out, "\b\nWarning! Binary environmental variables will be averaged, and therefore "
                              "will become quantitative.\n");
        // Averaging nominal codes, over groups or windows, gives meaningless values.
        if ((option == 3 || option == 5) && temEnvQual == 1) {
            std::fprintf(out, "\b\nThis option not allowed with this data: pooling environmental variables "
                              "that are qualitative is not possible.\n");
            continue;
        }
        return option;
    }
}

int AskWindowSize()
{
    std::fprintf(out, "\nThe community set must conform a spatial or temporal series\n (see Ludwig & "
                      "Cornelius 1987, Ecology v.68).\n");
    std::fprintf(out, "A formda file will be created by pooling communities according to\n the selected "
                      "split moving-window size.\n");
    // The loop can end only if an even number lies between 1 and ncsm, which is why
    // ChooseCommunityOption refuses this option below two communities. The full window size is
    // returned; PickSomeFormda halves it.
    for (;;) {
        std::fprintf(out, "\nEnter the size of the split moving-window (must be even): ");
        const int size = AnswerToInt(ReadNumberIn("%d\n", "-", 1, ncsm));
        if (size % 2 == 0) return size;
        std::fprintf(out, "\b\nEnter again. Must be even.");
    }
}

std::vector<int> ChooseVariables()
{
    // With no environmental variables nothing is asked, and the empty selection makes Subset
    // produce nenv 0.
    if (nenv <= 0) return {};
    std::fprintf(out, "%s\n", lineL);
    if (KeepOrModify("Environmental variables:\n", nenv, "environmental variables") == 1)
        return AllInOrder(nenv);
    std::fprintf(out, "Enter new number of environmental variables: ");
    const int n = AnswerToInt(ReadNumberIn("%d\n", "-", 1, nenv));
    std::fprintf(out, "Identify the variables by their labels: \n");
    return ChooseByLabels(n, envLabel, nenv, "environmental variables", "Error!! Enter again. \n");
}

// ---- Building the derived data set ----

std::string MapRow(const char* row, int n) { return row ? std::string(row, n) : std::string(n, '0'); }

// The loaded data set cut to the chosen traits, OTUs, communities and variables, each in
// the order chosen; every array indexed by them is cut the same way.
SessionData Subset(const std::vector<int>& T, const std::vector<int>& O, const std::vector<int>& C,
                   const std::vector<int>& V)
{
    // Reads the session globals and writes only d. The positions must lie below the current
    // counts, as they index the arrays without a check. The order of a selection becomes the new
    // order: T = {2, 0} makes the old third trait the first one and the old first trait the
    // second.
    SessionData d;
    d.nch = static_cast<int>(T.size());
    d.tcst = static_cast<int>(O.size());
    d.ncsm = static_cast<int>(C.size());
    d.nenv = static_cast<int>(V.size());
    // Species are not open to selection, so they are all carried over, and only the OTU and
    // community sides of their maps are cut.
    d.nSpp = nSpp;
    for (int t : T) {
        d.chLabel.push_back(chLabel[t]);
        d.chtype.push_back(chtype[t]);
        d.chrange.push_back(chrange[t]);
        d.onsta.push_back(onsta[t]);
        // Without a trait group array each trait gets group 0, which keeps this list as long as
        // the other trait lists.
        d.traitGroups.push_back(traitGroups ? traitGroups[t] : 0);
    }
    d.hasTraitGroups = hasTraitGroups;
    for (int c : C) {
        d.reLabel.push_back(reLabel[c]);
        d.ncst.push_back(ncst[c]);
    }
    for (int o : O) {
        std::vector<double> b, w;
        for (int t : T) b.push_back(csm_Float[o][t]);
        for (int c : C) w.push_back(cadat[o][c]);
        d.B.push_back(b);
        d.W.push_back(w);
        // MapRow is given the length because map rows are handled as nSpp separate characters, not
        // as terminated strings. A null row stands for an OTU without species and becomes all '0'.
        if (nSpp > 0) d.cstSppMap.push_back(MapRow(cstSppMap[o], nSpp));
    }
    for (int c : C) {
        std::vector<double> e;
        for (int v : V) e.push_back(env[c][v]);
        d.E.push_back(e);
    }
    for (int v : V) {
        d.envLabel.push_back(envLabel[v]);
        d.envVarType.push_back(envVarType[v]);
    }
    // Copied unchanged even when variables were dropped; SetEnvironmentKind adjusts it afterwards.
    d.optEnvVarType = optEnvVarType;
    for (int s = 0; s < nSpp; ++s) {
        d.spp.push_back(spp[s]);
        std::string row;
        // Any character other than '1' is stored as '0', so the map in d holds just these two.
        for (int c : C) row.push_back(sppRelMap[s][c] == '1' ? '1' : '0');
        d.sppRelMap.push_back(row);
    }
    d.hasPhylogeny = hasPhylogeny;
    d.phylogenyMatrixType = phylogenyMatrixType;
    // Form 2 has one row of nClados values per OTU, so only its rows are cut. The other forms are
    // OTU-by-OTU matrices.
    if (hasPhylogeny && phylogenyMatrixType == 2) {
        d.nClados = nClados;
        d.phylogenyVarType.assign(phylogenyVarType, phylogenyVarType + nClados);
        for (int o : O) d.phyloData.emplace_back(phylogenyData[o], phylogenyData[o] + nClados);
    } else if (hasPhylogeny) {
        // Rows and columns are cut by the same list, so that both sides still name the same OTUs:
        // O = {2, 0} gives the first row F[2][2], F[2][0].
        for (int o : O) {
            std::vector<double> row;
            for (int p : O) row.push_back(phylogenyRese[o][p]);
            d.F.push_back(row);
        }
    }
    return d;
}

// For kind 5, the kind follows the types of the kept variables.
void SetEnvironmentKind(SessionData& d)
{
    // Only a mixed set can become uniform by losing variables; a set of another kind keeps its
    // kind whatever is dropped.
    if (d.nenv == 0 || d.optEnvVarType != 5) return;
    bool bin = false, qual = false, quant = false;
    for (int t : d.envVarType) {
        bin = bin || t == 1;
        qual = qual || t == 2;
        quant = quant || t == 3;
    }
    if (qual && !bin && !quant) d.optEnvVarType = 3;
    if (bin && !qual && !quant) d.optEnvVarType = 4;
    if (quant && !bin && !qual) d.optEnvVarType = 2;
    // A single quantitative variable trivially shares its units. Keeping one quantitative variable
    // from a mixed set thus goes from 5 to 2 and then to 1, while keeping two stops at 2.
    if (d.optEnvVarType == 2 && d.nenv == 1) d.optEnvVarType = 1;
}

// The kind of E from the types of its variables once a step has recomputed them: 5 when
// they differ, 4 all binary, 3 all nominal; all quantitative keeps the source's 1 (same
// units) or 2, and is 2 otherwise.
void SetKindFromTypes(SessionData& d)
{
    // Unlike SetEnvironmentKind, this starts from any kind, because a recomputed variable may have
    // changed type. With no variables the kind is left as it was.
    if (d.nenv == 0 || d.envVarType.empty()) return;
    const int first = d.envVarType[0];
    const bool same = std::all_of(d.envVarType.begin(), d.envVarType.end(), [first](int t) { return t == first; });
    if (!same)
        d.optEnvVarType = 5;
    else if (first == 1)
        d.optEnvVarType = 4;
    else if (first == 2)
        d.optEnvVarType = 3;
    else if (first == 3 && d.optEnvVarType != 1)
        d.optEnvVarType = 2;
}

// Means of binary, nominal or ordinal values are quantitative.
void RetypeAsQuantitative(SessionData& d)
{
    // The types are overwritten first because SetKindFromTypes reads them. A binary set of kind 4
    // ends as kind 2, and a set of kind 1 stays 1, since averaging does not change the units.
    std::fill(d.envVarType.begin(), d.envVarType.end(), 3);
    SetKindFromTypes(d);
}

// The species-by-community map of new communities, each formed from the old communities
// listed for it: '1' where the species occurs in one of them.
void RebuildSpeciesMap(SessionData& d, const std::vector<std::vector<int>>& sources)
{
    // The sources are 0-based positions in the old communities, so this must run while the rows
    // still have their old length. Row 0110 with sources {0, 3} and {1, 2} becomes 01; a new
    // community without sources gets '0'.
    for (auto& row : d.sppRelMap) {
        std::string joined;
        for (const auto& from : sources) {
            bool occurs = false;
            for (int c : from) occurs = occurs || row[c] == '1';
            joined.push_back(occurs ? '1' : '0');
        }
        // Replaced only after all new communities are done, since each of them reads the old row.
        row = joined;
    }
}

// ncst of the new communities: OTUs whose value passes the test.
template <class Counts>
void RecountOTUs(SessionData& d, Counts counts)
{
    // Relies on d.W and d.ncsm describing the new communities already, so the callers set both
    // before calling.
    d.ncst.assign(d.ncsm, 0);
    for (int c = 0; c < d.ncsm; ++c)
        for (int o = 0; o < d.tcst; ++o)
            if (counts(d.W[o][c])) ++d.ncst[c];
}

// An exact comparison is enough because the missing value is stored as a marker and is not the
// result of arithmetic.
bool Known(double v) { return v != missingValue; }

// Replaces the communities by the means of their groups. groupOf numbers the group of each old
// community from 1: values 2, 4, 9 with groups 1, 1, 2 become 3, 9.
void PoolByGroups(SessionData& d, int groups, const std::vector<int>& groupOf,
                  const std::vector<std::string>& labels)
{
    const int oldCommunities = d.ncsm;
    // Puts each row or column in a group of its own, so that ConcentrateGroups averages along the
    // community side alone. The list serves OTUs in the first call and variables in the second,
    // hence the larger of the two sizes.
    std::vector<int> eachOwn(std::max(d.tcst, d.nenv));
    for (size_t i = 0; i < eachOwn.size(); ++i) eachOwn[i] = static_cast<int>(i) + 1;

    Matrix W(d.tcst, std::vector<double>(groups));
    auto w = RowPointers(d.W), wNew = RowPointers(W);
    ConcentrateGroups(d.tcst, oldCommunities, w.data(), wNew.data(), d.tcst, eachOwn.data(), groups,
                      groupOf.data(), 2);
    d.W = W;
    if (d.nenv > 0) {
        Matrix E(groups, std::vector<double>(d.nenv));
        auto e = RowPointers(d.E), eNew = RowPointers(E);
        // In E the communities are the rows, so the two group lists change places compared with
        // the call for W.
        ConcentrateGroups(oldCommunities, d.nenv, e.data(), eNew.data(), groups, groupOf.data(), d.nenv,
                          eachOwn.data(), 2);
        d.E = E;
        RetypeAsQuantitative(d);  // group means of every kind of variable
    }
    std::vector<std::vector<int>> sources(groups);
    // The group number is used as an index without a range test, so each one must lie between 1
    // and groups.
    for (int c = 0; c < oldCommunities; ++c) sources[groupOf[c] - 1].push_back(c);
    RebuildSpeciesMap(d, sources);
    d.ncsm = groups;
    d.reLabel = labels;
    // Since the missing value is negative, this test also leaves out OTUs with no known value in
    // the group.
    RecountOTUs(d, [](double v) { return v > 0; });
}

// Replaces each pair of communities by the second minus the first. Values can therefore be
// negative, and a zero means no change rather than absence.
void ChangeBetweenPairs(SessionData& d, int units, const std::vector<int>& unitOf,
                        const std::vector<std::string>& labels)
{
    const int oldCommunities = d.ncsm;
    // Starts at zero because ReleveChange does not write the column of a unit that has fewer than
    // two communities.
    Matrix W(d.tcst, std::vector<double>(units, 0.0));
    auto w = RowPointers(d.W), wNew = RowPointers(W);
    ReleveChange(oldCommunities, w.data(), wNew.data(), d.tcst, units, unitOf.data());
    d.W = W;
    if (d.nenv > 0) {
        // ReleveChange expects communities as columns, whereas E has them as rows, so E is turned
        // here and the result is turned back below.
        Matrix Et = Transposed(d.E, oldCommunities, d.nenv);
        Matrix changes(d.nenv, std::vector<double>(units, 0.0));
        auto et = RowPointers(Et), ct = RowPointers(changes);
        ReleveChange(oldCommunities, et.data(), ct.data(), d.nenv, units, unitOf.data());
        for (int v = 0; v < d.nenv; ++v) {
            // The difference of two nominal codes has no size: codes 1 and 3 give 2, which is
            // reduced to 1 for changed. Missing values must be passed over, or they would be
            // counted as changes.
            if (d.envVarType[v] == 2) {
                // A nominal variable tells only whether it changed.
                for (double& x : changes[v])
                    if (x != missingValue) x = x != 0 ? 1 : 0;
                d.envVarType[v] = 1;
            } else {
                d.envVarType[v] = 3;  // differences: of presences -1, 0 or 1, of ranks any number
            }
        }
        d.E = Transposed(changes, d.nenv, units);
        // Comes after the loop because it needs the new type of each variable; a set that mixed
        // nominal and ordinal variables now mixes binary and quantitative ones and gets kind 5.
        SetKindFromTypes(d);
    }
    // The species map is not differenced: a species is marked in the unit when it occurs in either
    // of its two communities.
    std::vector<std::vector<int>> sources(units);
    for (int c = 0; c < oldCommunities; ++c)
        if (unitOf[c] >= 1 && unitOf[c] <= units) sources[unitOf[c] - 1].push_back(c);
    RebuildSpeciesMap(d, sources);
    d.ncsm = units;
    d.reLabel = labels;
    // Counts losses as well as gains. An OTU going from 3 to 0 has the value -3 and counts, while
    // one staying at 3 has 0 and does not.
    RecountOTUs(d, [](double v) { return v != 0 && Known(v); });
}

// width is the number of communities averaged into each new one, that is, half of the window size
// the user entered.
void SplitMovingWindows(SessionData& d, int width)
{
    const int oldCommunities = d.ncsm;
    int windows = 0;
    // The column count is worked out here because the matrix must exist before SplitMovingWinPool
    // reports the number of windows. Ten communities with width 2 give nine columns.
    Matrix W(d.tcst, std::vector<double>(std::max(oldCommunities - width + 1, 0)));
    auto w = RowPointers(d.W), wNew = RowPointers(W);
    SplitMovingWinPool(d.tcst, oldCommunities, w.data(), wNew.data(), width, &windows, false);
    d.W = W;
    if (d.nenv > 0) {
        Matrix E(std::max(windows, 0), std::vector<double>(d.nenv));
        auto e = RowPointers(d.E), eNew = RowPointers(E);
        // The series is the same length as in the first call, so windows receives the same value
        // again and still fits the E allocated from it.
        SplitMovingWinPool(oldCommunities, d.nenv, e.data(), eNew.data(), width, &windows, true);
        d.E = E;
        RetypeAsQuantitative(d);  // window means of every kind of variable
    }
    std::vector<std::vector<int>> sources(windows);
    // Window j covers the old communities j to j + width - 1, the same span that
    // SplitMovingWinPool averages.
    for (int j = 0; j < windows; ++j)
        for (int c = j; c < j + width; ++c) sources[j].push_back(c);
    RebuildSpeciesMap(d, sources);
    d.ncsm = windows;
    // Dropping the last labels leaves each window with the label of its first community.
    d.reLabel.resize(windows);
    RecountOTUs(d, [](double v) { return v != 0 && Known(v); });
}

// The other session's name: its data file name without the suffix.
std::string OtherSessionName(const std::string& formda)
{
    const size_t n = std::strlen(formdaExt);
    // The length is tested first because the sizes are unsigned, and the subtraction would wrap
    // around for a name shorter than the suffix. A name without the suffix is returned whole.
    if (formda.size() >= n && formda.compare(formda.size() - n, n, formdaExt) == 0)
        return formda.substr(0, formda.size() - n);
    return formda;
}

// Reads the other session's track file, when it opens and is not empty, for its
// partitions and options; this session's track name is restored afterwards.
void ReadOtherTrack(const std::string& otherSession)
{
    const std::string name = otherSession + trackExt;
    FILE* fp = std::fopen((std::string(volumeName) + name).c_str(), "r");
    if (!fp) return;
    char token[8];
    // Reading one token tells whether there is any content; a file of blanks alone counts as
    // empty. In that case, as when the file does not open, the session's options stay as they are.
    const bool empty = std::fscanf(fp, "%7s", token) != 1;
    std::fclose(fp);
    if (empty) return;
    char saved[sizeof whichTrack];
    // ReadTrack takes no argument and finds its file through whichTrack, so the name is swapped
    // for the duration of the call. The whole array is saved and put back.
    std::memcpy(saved, whichTrack, sizeof whichTrack);
    std::snprintf(whichTrack, sizeof whichTrack, "%s", name.c_str());
    ReadTrack();
    std::memcpy(whichTrack, saved, sizeof whichTrack);
}

// Makes a session array of n elements, owned by the caller. If v is shorter, only the elements it
// has are copied and the rest keep what newVector gave them.
template <class T>
T* VectorOf(const std::vector<T>& v, int n)
{
    T* a = newVector<T>(n);
    for (int i = 0; i < n && i < static_cast<int>(v.size()); ++i) a[i] = v[i];
    return a;
}

// Both sizes are trusted, so m must have at least rows rows of cols values each.
double** MatrixOf(const Matrix& m, int rows, int cols)
{
    double** a = newMatrix<double>(rows, cols);
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < cols; ++j) a[i][j] = m[i][j];
    return a;
}

char** LabelsOf(const std::vector<std::string>& v, int n)
{
    char** a = newMatrix<char>(n, labelSize);
    for (int i = 0; i < n; ++i) CopyLabel(a[i], v[i], labelSize);
    return a;
}

// The rows are exactly width characters without a terminator, so they must be read by index and
// not as C strings.
char** MapOf(const std::vector<std::string>& rows, int n, int width)
{
    char** a = newMatrix<char>(n, width);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < width; ++j) a[i][j] = rows[i][j] == '1' ? '1' : '0';
    return a;
}

}  // namespace

// Selecting everything in its own order makes Subset a plain copy of the loaded data set.
SessionData CaptureSessionData()
{
    return Subset(AllInOrder(nch), AllInOrder(tcst), AllInOrder(ncsm), AllInOrder(nenv));
}

void InstallSessionData(const SessionData& d)
{
    // The old arrays go first, while the counts still describe them. This does not harm d, which
    // holds its own copies of everything and no pointers into the session arrays.
    FreeGlobals2();
    nch = d.nch;
    ncsm = d.ncsm;
    tcst = d.tcst;
    nenv = d.nenv;
    nSpp = d.nSpp;

    chLabel = LabelsOf(d.chLabel, nch);
    chtype = VectorOf(d.chtype, nch);
    chrange = VectorOf(d.chrange, nch);
    onsta = VectorOf(d.onsta, nch);
    traitGroups = VectorOf(d.traitGroups, nch);
    hasTraitGroups = d.hasTraitGroups;
    reLabel = LabelsOf(d.reLabel, ncsm);

    // Must follow the new counts, since it takes no sizes as arguments, and must precede the
    // filling of ncst, which is not allocated elsewhere in this function.
    AllocateSessionVectors();
    for (int c = 0; c < ncsm && c < static_cast<int>(d.ncst.size()); ++c) ncst[c] = d.ncst[c];
    eVarSelect = newVector<int>(std::max(ncsm, nenv));

    csm_Float = MatrixOf(d.B, tcst, nch);
    cadat = MatrixOf(d.W, tcst, ncsm);
    optEnvVarType = d.optEnvVarType;
    if (nenv > 0) {
        env = MatrixOf(d.E, ncsm, nenv);
        envLabel = LabelsOf(d.envLabel, nenv);
        envVarType = VectorOf(d.envVarType, nenv);
    }
    // Has no arguments, so the kind and the types of the variables have to be in place before it
    // runs.
    SetEnvironmentFlags();
    if (nSpp > 0) {
        spp = LabelsOf(d.spp, nSpp);
        sppRelMap = MapOf(d.sppRelMap, nSpp, ncsm);
        cstSppMap = MapOf(d.cstSppMap, tcst, nSpp);
    }
    hasPhylogeny = d.hasPhylogeny;
    phylogenyMatrixType = d.phylogenyMatrixType;
    nClados = d.nClados;
    if (hasPhylogeny && phylogenyMatrixType == 2) {
        phylogenyVarType = VectorOf(d.phylogenyVarType, nClados);
        phylogenyData = MatrixOf(d.phyloData, tcst, nClados);
        // With form 2 the OTU-by-OTU matrix is not part of d, so it is only allocated here and the
        // character data is what gets filled.
        phylogenyRese = newMatrix<double>(tcst, tcst);
    } else if (hasPhylogeny) {
        phylogenyRese = MatrixOf(d.F, tcst, tcst);
    }
    // Left to the end, when all counts and arrays belong to the new data set.
    NoteSessionExtents();
}

void ConcentrateGroups(int nRows, int nCols, double** X, double** Y, int nRowGroups,
                       const int* rowGroup, int nColGroups, const int* colGroup, int opt)
{
    // Sums and counts of known values are gathered per cell in flat arrays, with cell (g, h) at g
    // * nColGroups + h. X is read completely before Y is written.
    std::vector<double> sum(static_cast<size_t>(nRowGroups) * nColGroups, 0.0);
    std::vector<int> known(sum.size(), 0);
    for (int i = 0; i < nRows; ++i) {
        const int g = rowGroup[i] - 1;
        // A group number below 1 or above the number of groups leaves the row out of the result;
        // columns are treated likewise.
        if (g < 0 || g >= nRowGroups) continue;
        for (int j = 0; j < nCols; ++j) {
            const int h = colGroup[j] - 1;
            if (h < 0 || h >= nColGroups || X[i][j] == missingValue) continue;
            sum[static_cast<size_t>(g) * nColGroups + h] += X[i][j];
            ++known[static_cast<size_t>(g) * nColGroups + h];
        }
    }
    double totalSums = 0, totalMeans = 0;
    for (int g = 0; g < nRowGroups; ++g)
        for (int h = 0; h < nColGroups; ++h) {
            const size_t k = static_cast<size_t>(g) * nColGroups + h;
            Y[g][h] = known[k] > 0 ? sum[k] / known[k] : missingValue;
            if (known[k] > 0) {
                totalSums += sum[k];
                totalMeans += Y[g][h];
            }
        }
    // The zero test prevents a division by zero. Example for opt 1: a group of two values with sum
    // 6 and a group of one value 9 have means 3 and 9, so the scale is 15 / 12 = 1.25 and the
    // results are 3.75 and 11.25, which again add up to 15.
    if (opt != 1 || totalMeans == 0) return;
    const double scale = totalSums / totalMeans;
    for (int g = 0; g < nRowGroups; ++g)
        for (int h = 0; h < nColGroups; ++h)
            if (Y[g][h] != missingValue) Y[g][h] *= scale;
}

void ReleveChange(int nCommunities, double** X, double** Y, int nRows, int nUnits, const int* unitOf)
{
    for (int u = 1; u <= nUnits; ++u) {
        int first = -1, second = -1;
        // The search ends at the second community of the unit, so a third one with the same number
        // would have no effect.
        for (int c = 0; c < nCommunities && second < 0; ++c) {
            if (unitOf[c] != u) continue;
            if (first < 0)
                first = c;
            else
                second = c;
        }
        // The column of an incomplete unit is not touched and keeps what the caller put there.
        if (second < 0) continue;
        for (int r = 0; r < nRows; ++r) {
            const double a = X[r][first], b = X[r][second];
            Y[r][u - 1] = a == missingValue || b == missingValue ? missingValue : b - a;
        }
    }
}

void SplitMovingWinPool(int nRows, int nCols, double** X, double** Y, int width, int* nWindows,
                        bool alongRows)
{
    // The two directions differ only in which index runs along the series; length is the number of
    // communities in it and across the number of OTUs or variables.
    const int length = alongRows ? nRows : nCols;
    const int across = alongRows ? nCols : nRows;
    *nWindows = width >= 1 ? std::max(length - width + 1, 0) : 0;
    for (int j = 0; j < *nWindows; ++j) {
        for (int k = 0; k < across; ++k) {
            double sum = 0;
            int known = 0;
            // Each window is summed afresh and missing values also lower the divisor: 4, missing,
            // 6 gives 10 / 2 = 5.
            for (int w = j; w < j + width; ++w) {
                const double v = alongRows ? X[w][k] : X[k][w];
                if (v == missingValue) continue;
                sum += v;
                ++known;
            }
            const double mean = known > 0 ? sum / known : missingValue;
            if (alongRows)
                Y[j][k] = mean;
            else
                Y[k][j] = mean;
        }
    }
}

void SettingNewReleves(int count, int* nUnits, int* unitOf, char** labels)
{
    *nUnits = count / 2;
    std::fprintf(out, "\nLabels for new communities: \n");
    std::fprintf(out, "   1  given by default \n");
    std::fprintf(out, "   2  specify new labels \n");
    if (AskOption("1 2") == 1) {
        DefaultGroupLabels(*nUnits, labels);
    } else {
        // A refusal starts the whole list of labels again, not just the wrong one.
        do {
            std::fprintf(out, "\nEnter labels (max. 4 alphanumeric characters):\n");
            for (int u = 1; u <= *nUnits; ++u) std::fprintf(out, "%2d ", u);
            std::fprintf(out, "\n");
            for (int u = 0; u < *nUnits; ++u) ReadStringIn("%4s ", labels[u], groupLabelSize);
            std::fprintf(out, "Are these correct? y/n ");
        } while (ReadCharIn("y n") != 'y');
    }
    std::fprintf(out, "\nOrder of the communities in the formda file: \n");
    std::fprintf(out, "   1  all 2nd communities are after all 1st communities, in the same order \n");
    std::fprintf(out, "   2  each 2nd community follows the corresponding 1st community \n");
    const bool halves = AskOption("1 2") == 1;
    // For six communities the first order gives units 1 2 3 1 2 3 and the second 1 1 2 2 3 3. In
    // both, the first community of a unit comes before its second, which is how ReleveChange
    // decides what to subtract from what.
    for (int i = 1; i <= count; ++i)
        unitOf[i - 1] = halves ? (i <= *nUnits ? i : i - *nUnits) : (i + 1) / 2;
}

void PickSomeFormda()
{
    // Kept because whichFormda is overwritten with this session's file name before WriteFormda,
    // which is still given the source name.
    const std::string source = whichFormda;
    OpenFormda(1);
    ClearLine();
    ReadOtherTrack(OtherSessionName(source));

    Menu("GETTING DATA FROM ANOTHER SESSION");
    const std::vector<int> traits = ChooseTraits();
    const std::vector<int> otus = ChooseOTUs();
    // The same OTUs in another order also count as modified, since the lists are compared element
    // by element.
    const bool otusModified = otus.size() != static_cast<size_t>(tcst) || otus != AllInOrder(tcst);
    const int option = ChooseCommunityOption();

    int groups = 0;
    // Local copies of the grouping, because InstallSessionData runs before the groups are used and
    // renews the partition arrays they were entered in.
    std::vector<int> groupOf;
    std::vector<std::string> groupLabels;
    int windowWidth = 1;
    int newCount = ncsm;
    if (option == 2) {
        std::fprintf(out, "Enter new number of communities:    ");
        newCount = AnswerToInt(ReadNumberIn("%d\n", "-", 1, ncsm));
    } else if (option == 3 || option == 4) {
        // The grouping is entered in the first partition slot, used here as working space for both
        // pooling and pairing.
        whichPart = 0;
        groupRel = groupRelP[0];
        grLabel = grLabelP[0];
        if (option == 3) {
            SettingAnyGroups(ncsm, &nGroups, groupRel, grLabel, "communities");
        } else {
            std::fprintf(out, "\nTo compute change each vegetation unit must have two communities.\n");
            std::fprintf(out, "A formda file will be created with the vegetation units.\n");
            std::fprintf(out, "The new communities will contain differences between the 2nd and\n1st "
                              "communities in each unit.\n");
            if (nenv > 0)
                std::fprintf(out, "\nThe new communities will contain changes in the environmental "
                                  "variables as well.\n");
            std::fprintf(out, "The user will inform how communities are ordered, but 2nd communities "
                              "must\nallways come after 1st ones.\n");
            SettingNewReleves(ncsm, &nGroups, groupRel, grLabel);
        }
        groups = nGroups;
        groupOf.assign(groupRel, groupRel + ncsm);
        for (int g = 0; g < groups; ++g) groupLabels.push_back(grLabel[g]);
    } else if (option == 5) {
        // A window of size 4 has two halves of two communities, and each new community is the mean
        // of one such half, so the width is 2.
        windowWidth = AskWindowSize() / 2;
        SMWSize = windowWidth;
    }
    // Options 3 to 5 keep all communities in file order here, so that the entries of groupOf still
    // match the communities when the grouping is applied.
    std::vector<int> communities = AllInOrder(ncsm);
    if (option == 2) {
        std::fprintf(out, "Identify the communities by their labels: \n");
        communities = ChooseByLabels(newCount, reLabel, ncsm, "communities", "Error!! Enter again. \n");
    }
    const std::vector<int> variables = ChooseVariables();

    SessionData derived = Subset(traits, otus, communities, variables);
    SetEnvironmentKind(derived);
    // Installed before the trimming question because CheckData and CountStates work on the
    // session's own arrays.
    InstallSessionData(derived);

    std::fprintf(out, "Trim OTUs absent in all communities? y/n ");
    const bool trim = ReadCharIn("y n") == 'y';
    if (trim)
        CheckData(1);
    else if (otusModified)
        CountStates(nch, tcst, onsta, csm_Float);

    if (option >= 3) {
        // Captured again rather than reusing derived, so that OTUs removed by trimming do not come
        // back.
        SessionData d = CaptureSessionData();
        if (option == 3)
            PoolByGroups(d, groups, groupOf, groupLabels);
        else if (option == 4)
            ChangeBetweenPairs(d, groups, groupOf, groupLabels);
        else
            SplitMovingWindows(d, windowWidth);
        InstallSessionData(d);
    }
    if (option == 5) {
        std::fprintf(out, "\nA formda file for this session, with %d communities, has been created.\n", ncsm);
        std::fprintf(out, "\nThe first new community is the average of the first %d communities in the "
                          "series,\n the second new one is an average of the %d communities starting at "
                          "the second\n community in the series, and so on.\n",
                     windowWidth, windowWidth);
        std::fprintf(out, "\nReleve labels correspond to the labels of the first\n %d previous "
                          "communities in the series.\n",
                     ncsm);
    }

    // From here on the session refers to its own file; the source's name survives only in the
    // local copy.
    std::snprintf(whichFormda, sizeof whichFormda, "%s%s", sessionName, formdaExt);
    WriteFormda(tcst, whichFormda, source.c_str(), csm_Float, cadat);
    if (trim && emptyReleves > 0) {
        std::fprintf(out, "\nWarning!! There are %d empty communities!!\n", emptyReleves);
        std::fprintf(out, "Inspect file %s\n", whichFormda);
    }
}
