/*
 * Puts items into numbered, labelled groups by dialogue or by replaying a clustering record, and
 * manages several stored partitions of communities and of OTUs. The dialogue settles the number of
 * groups first, then their labels, then the group of each item, since membership may be typed as
 * labels. The managers let it fill one slot of the global partition arrays, then point the
 * current-partition globals at that slot, reset results that depended on the old grouping and
 * write the track file. Group numbers are 1-based throughout, while partition slots and label rows
 * are 0-based.
 */
#include "session/partitions.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "numeric/checked_input.h"
#include "numeric/console.h"
#include "session/answers.h"
#include "session/globals.h"
#include "session/menu_head.h"
#include "session/track_file.h"

namespace {

// Characters of a group label.
constexpr int groupLabelChars = groupLabelSize - 1;

// The match is exact: any other text, such as "CSTs", makes the caller treat the items as OTUs.
bool IsCommunities(const char* what) { return std::strcmp(what, "communities") == 0; }

// Group labels as a matrix of count rows of groupLabelSize characters.
struct LabelRows {
    // At least one row is allocated, so that cells.data() and rows.data() point to real storage
    // even when n is 0.
    explicit LabelRows(int n) : cells(static_cast<size_t>(n > 0 ? n : 1) * groupLabelSize, '\0')
    {
        // Each pointer refers into cells, which must therefore keep its size from here on: a
        // reallocation would leave the rows dangling. Row i starts at byte i * groupLabelSize.
        for (int i = 0; i < n; ++i) rows.push_back(&cells[static_cast<size_t>(i) * groupLabelSize]);
        if (rows.empty()) rows.push_back(cells.data());
    }
    std::vector<char> cells;
    std::vector<char*> rows;
};

// True when every group 1 .. nGroups has an item.
bool EveryGroupHasMembers(int count, int nGroups, const int* groupOf)
{
    // Group g is recorded at index g - 1; numbers outside 1 .. nGroups are skipped and fill no
    // group.
    std::vector<bool> seen(nGroups, false);
    for (int i = 0; i < count; ++i)
        if (groupOf[i] >= 1 && groupOf[i] <= nGroups) seen[groupOf[i] - 1] = true;
    for (bool s : seen)
        if (!s) return false;
    return true;
}

// Compares each label with those before it, by exact text, so "a" and "A" count as different. With
// fewer than two labels the result is true.
bool DistinctLabels(int n, char* const* labels)
{
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < i; ++j)
            if (std::strcmp(labels[i], labels[j]) == 0) return false;
    return true;
}

// Fills one label per group. Typed labels are asked for again until the read succeeds and no two
// are equal; the default choice returns at once.
void AskLabels(int nGroups, char** labels)
{
    std::fprintf(out, "\nLabels for groups: \n");
    std::fprintf(out, "   1  given by default \n");
    std::fprintf(out, "   2  specify new labels \n");
    if (AskOption("1 2") == 1) {
        DefaultGroupLabels(nGroups, labels);
        return;
    }
    for (;;) {
        std::fprintf(out, "\nEnter labels (max. %d alphanumeric characters):\n", groupLabelChars);
        if (ReadLongInput(nGroups, groupLabelChars, labels, "group labels") != 1) continue;
        if (DistinctLabels(nGroups, labels)) return;
        // Two groups of one label: membership by label could never reach the second.
        std::fprintf(stderr, "\nError!! Enter again. \n");
    }
}

// Items ordered by groups: the number of items per group, until they add up to count
// and no group is empty.
void AskGroupSizes(int count, int nGroups, int* groupOf, char* const* labels, const char* what)
{
    std::vector<int> sizes(nGroups);
    for (;;) {
        std::fprintf(out, "\nEnter number of %s per group:", what);
        std::fprintf(out, "\nGroups:            ");
        for (int g = 0; g < nGroups; ++g) std::fprintf(out, "%-3s ", labels[g]);
        std::fprintf(out, "\nNumber of %s: ", what);
        // Both tallies start afresh on each attempt, so a rejected set of sizes leaves nothing
        // behind. groupOf is not written until a set is accepted.
        int total = 0;
        bool empty = false;
        for (int g = 0; g < nGroups; ++g) {
            sizes[g] = AnswerToInt(ReadNumberIn("%d", "-", 0, count));
            total += sizes[g];
            empty = empty || sizes[g] == 0;
        }
        // The total alone is not enough: for 5 items in 3 groups, the sizes 5, 0, 0 add up
        // correctly but leave two groups empty.
        if (total == count && !empty) break;
        std::fprintf(stderr, "\nError!! Reenter!!\n");
    }
    // Hands out the items in runs: sizes 2 and 3 for 5 items give groupOf 1 1 2 2 2. Because the
    // sizes add up to count, item ends at count and each entry is written once.
    int item = 0;
    for (int g = 0; g < nGroups; ++g)
        for (int k = 0; k < sizes[g]; ++k) groupOf[item++] = g + 1;
}

// Items in any order: one group label per item, until every item names a group and no
// group is empty.
void AskMembership(int count, int nGroups, int* groupOf, char* const* labels, const char* what)
{
    const bool communities = IsCommunities(what);
    // Holds the typed labels, one row per item, apart from the group labels they are matched with.
    LabelRows entries(count);
    for (;;) {
        std::fprintf(out, "\nEnter group membership (label) for %s:", what);
        std::fprintf(out, "\n%s:\t", what);
        for (int i = 0; i < count; ++i) {
            if (communities)
                std::fprintf(out, "%s\t", reLabel[i]);
            else
                std::fprintf(out, "%d\t", i + 1);
        }
        std::fprintf(out, "\n");
        if (ReadLongInput(count, groupLabelChars, entries.rows.data(), "Groups") != 1) continue;
        bool known = true;
        for (int i = 0; i < count && known; ++i) {
            // Zero means "no group matched yet". It ends the label search at the first match, and
            // if it is still there afterwards the label is unknown and the whole entry is asked
            // for again. groupOf may thus be partly overwritten by a rejected attempt.
            groupOf[i] = 0;
            for (int g = 0; g < nGroups && groupOf[i] == 0; ++g)
                if (std::strcmp(entries.rows[i], labels[g]) == 0) groupOf[i] = g + 1;
            known = groupOf[i] != 0;
        }
        if (known && EveryGroupHasMembers(count, nGroups, groupOf)) return;
        std::fprintf(stderr, "\nError!! Enter again. \n");
    }
}

// Renumbers the labels 1 .. number of distinct labels in ascending order of the old ones.
void RenumberInOrder(int count, int* groupOf)
{
    // The new number of a label is its position among the sorted distinct old ones, plus 1. For 5
    // 2 5 9 the distinct values are 2 5 9, so the result is 2 1 2 3.
    std::vector<int> distinct(groupOf, groupOf + count);
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    for (int i = 0; i < count; ++i)
        groupOf[i] = static_cast<int>(std::lower_bound(distinct.begin(), distinct.end(), groupOf[i]) -
                                      distinct.begin()) + 1;
}

// Works on a sorted copy, as std::unique drops only adjacent duplicates; the caller's array keeps
// its order.
int CountDistinct(int count, const int* groupOf)
{
    std::vector<int> v(groupOf, groupOf + count);
    std::sort(v.begin(), v.end());
    return static_cast<int>(std::unique(v.begin(), v.end()) - v.begin());
}

// Reads one partition label (one token, the first 20 characters kept).
void ReadPartitionLabel(char* label)
{
    ReadStringIn("%s\n", tempName);
    std::snprintf(label, partLabelSize, "%.20s", tempName);
}

// ---- Community partitions ----

void ShowCommunityPartition()
{
    std::fprintf(out, "\nCurrent partition: (%d)  %s\n", whichPart + 1, partLabel[whichPart]);
    std::fprintf(out, "%9s\t", "Communities: ");
    for (int i = 0; i < ncsm; ++i) std::fprintf(out, "%s\t", reLabel[i]);
    std::fprintf(out, "\n%9s\t", "Group: ");
    for (int i = 0; i < ncsm; ++i) {
        // A group number outside 1 .. ncsm prints as an empty label, which keeps g - 1 from
        // indexing outside the label rows.
        const int g = groupRelP[whichPart][i];
        std::fprintf(out, "%s\t", g >= 1 && g <= ncsm ? grLabelP[whichPart][g - 1] : "");
    }
    std::fprintf(out, "\n");
}

// Fills the slot at index nPart, the first free one, and counts it only once its groups are set.
// The caller must make sure that nPart is below maxPartitions.
void CreateCommunityPartition()
{
    std::fprintf(out, "Enter name for new partition: ");
    ReadPartitionLabel(partLabel[nPart]);
    whichPart = nPart;
    SettingAnyGroups(ncsm, &nGroupsP[nPart], groupRelP[nPart], grLabelP[nPart], "communities");
    ++nPart;
}

// ---- OTU partitions ----

// Items of an OTU partition: the units of its hierarchical level.
int UnitsOfLevel(int level)
{
    // rcst may still be null, and levels run from 1 to nch; in either bad case there are no units
    // to group. Level 3 reads rcst[2].
    if (!rcst || level < 1 || level > nch) return 0;
    const int units = rcst[level - 1];
    // Clamped to 0 .. tcst, so callers can use the result directly as a loop bound over OTU
    // entries.
    return units < 0 ? 0 : (units > tcst ? tcst : units);
}

// The level has to be asked first, because it decides how many units the grouping dialogue then
// handles.
void GroupOTUPartition(int p)
{
    SettingWhichLevel(&whichLevelGrCstP[p]);
    SettingAnyGroups(UnitsOfLevel(whichLevelGrCstP[p]), &nGroupsCstP[p], groupCstP[p], grCstLabelP[p],
                     "CSTs");
}

// Same order as for communities: the free slot is filled at index nPartCst, and the count goes up
// last.
void CreateOTUPartition()
{
    std::fprintf(out, "Enter name for new PFT partition: ");
    ReadPartitionLabel(partCstLabel[nPartCst]);
    whichCstPart = nPartCst;
    GroupOTUPartition(nPartCst);
    ++nPartCst;
}

// The units of a level and their group labels; the units' line follows the level's own
// line directly when newLine is false (as the PFT partition manager shows it).
void ShowUnitGroups(const char* width, bool newLine, int level, const int* groups, char** labels)
{
    const int units = UnitsOfLevel(level);
    // The format is assembled at run time: width "9" without newLine gives "%9s\t", and width "7"
    // with it gives "\n%7s\t".
    std::fprintf(out, (std::string(newLine ? "\n%" : "%") + width + "s\t").c_str(), "PFTs: ");
    for (int i = 0; i < units; ++i) std::fprintf(out, "%d\t", i + 1);
    std::fprintf(out, (std::string("\n%") + width + "s\t").c_str(), "Group: ");
    for (int i = 0; i < units; ++i) {
        const int g = groups[i];
        std::fprintf(out, "%s\t", g >= 1 && g <= tcst ? labels[g - 1] : "");
    }
    std::fprintf(out, "\n");
}

}  // namespace

void DefaultGroupLabels(int n, char** labels)
{
    for (int g = 0; g < n; ++g) {
        // Bounded to 4 characters, however many groups there are.
        char text[16];
        std::snprintf(text, sizeof text, "%d", g + 1);
        std::snprintf(labels[g], groupLabelSize, "%.4s", text);
    }
}

void SettingAnyGroups(int count, int* nGroups, int* groupOf, char** labels, const char* what)
{
    // This global also steers the code below: it selects which clustering record may be offered
    // and is passed on to GetPartition.
    whichObj = IsCommunities(what) ? 'r' : 'c';
    Menu("SET GROUP PARTITION");
    std::fprintf(out, "Specify the number of groups of %s: ", what);
    // Every group needs an item: at least one group for at least one item.
    *nGroups = AnswerToInt(ReadNumberIn("%d\n", "-", count > 0 ? 1 : 0, count));
    // Labels are needed before any membership is asked, since AskMembership matches the typed
    // entries against them.
    AskLabels(*nGroups, labels);

    // The record is offered only when the flag for this kind of item is set. If GetPartition
    // returns 0, control falls through to the questions below, so groupOf still gets filled.
    if ((whichObj == 'r' && hasReClus == 1) || (whichObj == 'c' && hasCstClus == 1)) {
        std::fprintf(out, "\nGet partition from: \n");
        std::fprintf(out, "   1  keyboard or file \n");
        std::fprintf(out, "   2  cluster analysis record \n");
        if (AskOption("1 2") == 2 &&
            GetPartition(count, *nGroups, groupOf, static_cast<char>(whichObj)) == 1)
            return;
    }

    std::fprintf(out, "Are the %s ordered by groups? y/n ", what);
    if (ReadCharIn("y n") == 'y')
        AskGroupSizes(count, *nGroups, groupOf, labels, what);
    else
        AskMembership(count, *nGroups, groupOf, labels, what);
}

int GetPartition(int count, int nGroups, int* groupOf, char which)
{
    const char* name = which == 'r' ? whichReClus : whichCstClus;
    FILE* fp = fopenck(name, volumeName, "r");
    if (!fp) return 0;
    // Each item starts as its own group, numbered by its position. The work is done in this local
    // copy, and groupOf is written only at the end.
    std::vector<int> group(count);
    for (int i = 0; i < count; ++i) group[i] = i + 1;
    int groups = count;
    // Replays the fusions in file order until no more than nGroups groups remain; count items need
    // at most count - 1 fusions. If nGroups equals count, nothing is read and each item stays
    // alone.
    for (int fusion = 0; fusion + 1 < count && groups > nGroups; ++fusion) {
        // The level is read only to move past it; the cut depends on the number of groups, not on
        // the level.
        double level = 0;
        int members = 0;
        freadck(fp, "%lf", &level, name);
        freadck(fp, "%d", &members, name);
        std::vector<int> list(members > 0 ? members : 0);
        for (int& m : list) freadck(fp, "%d", &m, name);
        if (members <= 1) continue;
        // The listed items all take the current group of the first one. With 4 items and nGroups
        // 2, the list 2 4 gives 1 2 3 2, and then 3 1 gives 3 2 3 2, which ends the loop.
        const int first = list[0];
        if (first < 1 || first > count) continue;
        for (int m : list)
            if (m >= 1 && m <= count) group[m - 1] = group[first - 1];
        groups = CountDistinct(count, group.data());
    }
    std::fclose(fp);
    // Fusions leave gaps in the numbers, so they are closed up here: 3 2 3 2 becomes 2 1 2 1.
    RenumberInOrder(count, group.data());
    for (int i = 0; i < count; ++i) groupOf[i] = group[i];
    return 1;
}

void IFGroupMembership()
{
    // Remembered so that leaving the menu can tell whether another partition was selected along
    // the way.
    const int startPart = whichPart;
    bool edited = false;
    if (nPart == 0) {
        std::fprintf(out, "\nThere is no communities partition specified\n");
        CreateCommunityPartition();
        edited = true;
    } else {
        for (bool done = false; !done;) {
            std::fprintf(out, "\nReleve partitions available (maximum allowed = %d):\n", maxPartitions);
            for (int p = 0; p < nPart; ++p) std::fprintf(out, "\t(%d)  %s\n", p + 1, partLabel[p]);
            std::fprintf(out, "Current partition: (%d)  %s\n", whichPart + 1, partLabel[whichPart]);
            std::fprintf(out, "\nOptions:\n");
            std::fprintf(out, "   s  select another partition\n");
            std::fprintf(out, "   r  see this partition\n");
            std::fprintf(out, "   m  modify this partition\n");
            if (nPart < maxPartitions) std::fprintf(out, "   n  create new\n");
            std::fprintf(out, "   x  keep unchanged and exit\n");
            std::fprintf(out, "Type option: ");
            switch (ReadCharIn("s r m n x")) {
            case 's':
                std::fprintf(out, "Enter partition number: ");
                // The user types a 1-based number, stored 0-based. The menu then comes round
                // again, showing the new choice as current.
                whichPart = AnswerToInt(ReadNumberIn("%d\n", "-", 1, nPart)) - 1;
                break;
            case 'r': ShowCommunityPartition(); break;
            case 'm':
                SettingAnyGroups(ncsm, &nGroupsP[whichPart], groupRelP[whichPart], grLabelP[whichPart],
                                 "communities");
                edited = done = true;
                break;
            case 'n':
                // The option is hidden when all slots are taken, but 'n' is still an accepted
                // answer, so the limit must be tested here too.
                if (nPart >= maxPartitions) break;
                CreateCommunityPartition();
                edited = done = true;
                break;
            default: done = true; break;
            }
        }
    }
    // Looking at partitions, or ending on the one selected at the start, changes nothing: no flag
    // is reset and the track file is not written.
    if (!edited && whichPart == startPart) return;
    nGroups = nGroupsP[whichPart];
    // The current partition is a view of its slot, not a copy: groupRel and grLabel point into the
    // partition arrays, so writing through them changes the stored partition.
    groupRel = groupRelP[whichPart];
    grLabel = grLabelP[whichPart];
    hasAOCScor = 0;
    if (cohe == 3 || cohe == 7) cohe = hasRo = hasProbRo = 0;
    WriteTrack(1);
}

// Follows the same course as the community manager, with a hierarchical level stored for each
// partition in addition.
void IFGroupCstMembershipNEW()
{
    const int startPart = whichCstPart;
    bool edited = false;
    if (nPartCst == 0) {
        std::fprintf(out, "\nThere is no PFT partition specified.\n");
        CreateOTUPartition();
        edited = true;
    } else {
        for (bool done = false; !done;) {
            std::fprintf(out, "\nPFT partitions available (maximum allowed = %d):\n", maxPartitions);
            for (int p = 0; p < nPartCst; ++p) std::fprintf(out, "\t(%d)  %s\n", p + 1, partCstLabel[p]);
            std::fprintf(out, "Current partition: (%d)  %s\n", whichCstPart + 1, partCstLabel[whichCstPart]);
            std::fprintf(out, "Hierarchical level: %d", whichLevelGrCstP[whichCstPart]);
            std::fprintf(out, "\nOptions:\n");
            std::fprintf(out, "   s  select another partition\n");
            std::fprintf(out, "   r  see this partition\n");
            std::fprintf(out, "   m  modify this partition\n");
            if (nPartCst < maxPartitions) std::fprintf(out, "   n  create new\n");
            std::fprintf(out, "   x  keep unchanged and exit\n");
            std::fprintf(out, "Type option: ");
            switch (ReadCharIn("s r m n x")) {
            case 's':
                std::fprintf(out, "Enter partition number: ");
                whichCstPart = AnswerToInt(ReadNumberIn("%d\n", "-", 1, nPartCst)) - 1;
                break;
            case 'r':
                std::fprintf(out, "\nCurrent partition: (%d)  %s\n", whichCstPart + 1,
                             partCstLabel[whichCstPart]);
                std::fprintf(out, "Hierarchical level: %d", whichLevelGrCstP[whichCstPart]);
                ShowUnitGroups("9", false, whichLevelGrCstP[whichCstPart], groupCstP[whichCstPart],
                               grCstLabelP[whichCstPart]);
                break;
            case 'm':
                GroupOTUPartition(whichCstPart);
                edited = done = true;
                break;
            case 'n':
                if (nPartCst >= maxPartitions) break;
                CreateOTUPartition();
                edited = done = true;
                break;
            default: done = true; break;
            }
        }
    }
    // Modifying or creating counts as a change even if the slot index is the same as before, hence
    // the separate edited flag.
    if (!edited && whichCstPart == startPart) return;
    nCstGroups = nGroupsCstP[whichCstPart];
    groupCst = groupCstP[whichCstPart];
    grCstLabel = grCstLabelP[whichCstPart];
    // The level must change together with the groups, because it determines how many entries of
    // groupCst are in use.
    whichLevelGrCST = whichLevelGrCstP[whichCstPart];
    hasAOCScor = 0;
    WriteTrack(1);
}

// Edits the current OTU partition through the current globals, without choosing among the stored
// partitions.
void IFGroupCstMembership()
{
    if (nCstGroups > 1) {
        Menu("Current partition:");
        std::fprintf(out, "Hierarchical level: %d", whichLevelGrCST);
        ShowUnitGroups("7", true, whichLevelGrCST, groupCst, grCstLabel);
        std::fprintf(out, "\nModify? y/n ");
        // An answer other than y or Y leaves before the flag is reset or the track file written.
        if (std::tolower(ReadCharIn("")) != 'y') return;
    }
    hasAOCScor = 0;
    SettingWhichLevel(&whichLevelGrCST);
    SettingAnyGroups(UnitsOfLevel(whichLevelGrCST), &nCstGroups, groupCst, grCstLabel, "CSTs");
    WriteTrack(1);
}
