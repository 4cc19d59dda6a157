#include "session/species_maps.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "numeric/arrays.h"
#include "numeric/missing_value.h"
#include "session/globals.h"
#include "numeric/trait_states.h"

char** csm = nullptr;

namespace {

// Species code length: the first 2 characters of the name and 2 of its second word.
constexpr int codeLength = 4;
// Characters of the old name kept after the code and a blank.
constexpr int nameKeptAfterCode = 65;
// A composition value at most this large in absolute value counts as absence.
constexpr double absenceLimit = 1e-13;
// Values that two decimal digits can code.
constexpr int maxTwoDigitCodes = 100;

// Moves entry `from` of a row-pointer array to position `to` (from <= to), the entries
// between moving down by one: removed rows stay allocated, behind the used ones.
template <class T>
void RotateToBack(T** rows, int from, int to)
{
    T* moved = rows[from];
    for (int i = from; i < to; ++i) rows[i] = rows[i + 1];
    rows[to] = moved;
}

// Removes species s: its name and community row move behind the used ones, the OTU-map
// columns that follow shift left (order kept).
void RemoveSpecies(int s)
{
    RotateToBack(spp, s, nSpp - 1);
    RotateToBack(sppRelMap, s, nSpp - 1);
    for (int k = 0; k < tcst; ++k) {
        for (int c = s; c < nSpp - 1; ++c) cstSppMap[k][c] = cstSppMap[k][c + 1];
        cstSppMap[k][nSpp - 1] = '0';
    }
    --nSpp;
}

bool SpeciesHasOTU(int s, int nOTUs)
{
    for (int k = 0; k < nOTUs; ++k)
        if (cstSppMap[k][s] == '1') return true;
    return false;
}

bool SpeciesHasCommunity(int s)
{
    for (int c = 0; c < ncsm; ++c)
        if (sppRelMap[s][c] == '1') return true;
    return false;
}

bool ShareSpecies(int a, int b)
{
    for (int s = 0; s < nSpp; ++s)
        if (cstSppMap[a][s] == '1' && cstSppMap[b][s] == '1') return true;
    return false;
}

// The code of a species name: its first 2 characters and the first 2 of the word that
// follows the first blank at the third character or later.
std::string SpeciesCode(const char* name)
{
    std::string code(name, std::min<size_t>(2, std::strlen(name)));
    const char* blank = std::strlen(name) > 2 ? std::strchr(name + 2, ' ') : nullptr;
    if (blank) {
        while (*blank == ' ') ++blank;
        code.append(blank, std::min<size_t>(2, std::strlen(blank)));
    }
    return code;
}

// Alters code until it differs from every earlier code: upper-cases its characters in
// turn, then raises each by one (the changes accumulate), and as a last resort puts the
// first digit that makes it unique in place of its fourth character.
void MakeCodeUnique(char* code, std::vector<char*>& earlier)
{
    const int count = static_cast<int>(earlier.size());
    const int length = static_cast<int>(std::strlen(code));
    for (int attempt = 0; attempt < 2 * codeLength; ++attempt) {
        if (!CheckIdenticalLabels(code, earlier.data(), count)) return;
        const int k = attempt % codeLength;
        if (k >= length) continue;  // alter only characters the code has
        if (attempt < codeLength)
            code[k] = static_cast<char>(std::toupper(static_cast<unsigned char>(code[k])));
        else
            ++code[k];
    }
    if (!CheckIdenticalLabels(code, earlier.data(), count)) return;
    const int at = std::min(length, codeLength - 1);
    for (char digit = '0'; digit <= '9'; ++digit) {
        code[at] = digit;
        code[at + 1] = '\0';
        if (!CheckIdenticalLabels(code, earlier.data(), count)) return;
    }
}

// Removes species s by putting the last species in its place (the order of the names is
// not kept).
void ReplaceByLastSpecies(int s)
{
    const int last = nSpp - 1;
    std::swap(spp[s], spp[last]);
    std::swap(sppRelMap[s], sppRelMap[last]);
    for (int k = 0; k < tcst; ++k) {
        cstSppMap[k][s] = cstSppMap[k][last];
        cstSppMap[k][last] = '0';
    }
    --nSpp;
}

// For every pair of species i < j with equal names: the OTUs of j (and with
// joinCommunities its communities) become those of i and j is removed; position j is
// then examined again.
void MergeEqualNames(bool joinCommunities, void (*remove)(int))
{
    for (int i = 0; i < nSpp; ++i) {
        for (int j = i + 1; j < nSpp;) {
            if (std::strcmp(spp[i], spp[j]) != 0) {
                ++j;
                continue;
            }
            for (int k = 0; k < tcst; ++k)
                if (cstSppMap[k][j] == '1') cstSppMap[k][i] = '1';
            if (joinCommunities)
                for (int c = 0; c < ncsm; ++c)
                    if (sppRelMap[j][c] == '1') sppRelMap[i][c] = '1';
            remove(j);
        }
    }
}

// Puts a unique code of at most 4 characters and a blank in front of every species name.
void CreateCodes()
{
    std::vector<std::vector<char>> codes(nSpp, std::vector<char>(codeLength + 1, '\0'));
    std::vector<char*> earlier;
    for (int s = 0; s < nSpp; ++s) {
        const std::string code = SpeciesCode(spp[s]);
        std::memcpy(codes[s].data(), code.c_str(), code.size());
        MakeCodeUnique(codes[s].data(), earlier);
        earlier.push_back(codes[s].data());
        std::string renamed = std::string(codes[s].data()) + " " +
                              std::string(spp[s]).substr(0, nameKeptAfterCode);
        std::strcpy(spp[s], renamed.c_str());
    }
}

// The last trait labelled "sp", or -1.
int LastSpeciesTrait()
{
    int trait = -1;
    for (int t = 0; t < nch; ++t)
        if (std::strcmp(chLabel[t], "sp") == 0) trait = t;
    return trait;
}

// Gives OTU i its own value (setOwn(i)), then each later OTU j sharing a species with i
// the value of i (copy(i, j)).
template <class SetOwn, class Copy>
void RecodeBySpecies(SetOwn setOwn, Copy copy)
{
    for (int i = 0; i < tcst; ++i) setOwn(i);
    for (int i = 0; i < tcst; ++i)
        for (int j = i + 1; j < tcst; ++j)
            if (ShareSpecies(i, j)) copy(i, j);
}

// Writes v (0..99) as two digits at at.
void PutTwoDigits(char* at, int v)
{
    at[0] = static_cast<char>('0' + v / 10);
    at[1] = static_cast<char>('0' + v % 10);
}

// The 1-based number of the first species OTU i belongs to; 0 when it belongs to none.
int SpeciesNumber(int i)
{
    for (int s = 0; s < nSpp; ++s)
        if (cstSppMap[i][s] == '1') return s + 1;
    return 0;
}

// Widens a vector of n entries by extra zeroed entries (a null vector stays null).
template <class T>
void GrowVector(T*& v, int n, int extra)
{
    if (!v) return;
    T* grown = newVector<T>(n + extra);
    std::copy(v, v + n, grown);
    free1D(v);
    v = grown;
}

// Adds a zeroed row of cols entries to a matrix of rows rows (a null matrix stays null).
template <class T>
void AddRow(T**& m, int rows, int cols)
{
    if (!m) return;
    T** grown = newVector<T*>(rows + 1);
    std::copy(m, m + rows, grown);
    grown[rows] = newVector<T>(cols);
    free1D(m);
    m = grown;
}

// Appends the description of a nominal trait labelled "sp" to every per-trait array and
// counts its states: the species that have OTUs.
void AppendSpeciesTraitDescription()
{
    GrowVector(chtype, nch, 1);
    GrowVector(chrange, nch, 1);
    GrowVector(onsta, nch, 1);
    GrowVector(traitGroups, nch, 1);
    GrowVector(nchor, nch, 1);
    GrowVector(weight, nch, 1);
    GrowVector(rcst, nch, 1);
    GrowVector(nGrPoly, nch, 1);
    AddRow(chLabel, nch, labelSize);
    AddRow(cstTrack, nch, tcst);
    std::strcpy(chLabel[nch], "sp");
    chtype[nch] = 2;
    std::vector<bool> used(nSpp, false);
    for (int i = 0; i < tcst; ++i)
        if (const int number = SpeciesNumber(i)) used[number - 1] = true;
    onsta[nch] = static_cast<int>(std::count(used.begin(), used.end(), true));
    ++nch;
    NoteTraitExtent();
}

}  // namespace

int CheckIdenticalLabels(const char* code, char* const* names, int count)
{
    for (int i = 0; i < count; ++i)
        if (std::strncmp(code, names[i], codeLength) == 0) return 1;
    return 0;
}

void CheckSpecies(int option)
{
    nSpp = tcst;
    for (int k = 0; k < tcst; ++k)
        for (int s = 0; s < tcst; ++s) cstSppMap[k][s] = k == s ? '1' : '0';
    MergeEqualNames(false, RemoveSpecies);
    if (option == 2) CreateCodes();
}

void CheckSpecies_OLD(int option)
{
    MergeEqualNames(false, ReplaceByLastSpecies);
    if (option == 2) CreateCodes();
}

void SpeciesReleveMap()
{
    for (int s = 0; s < nSpp; ++s) {
        for (int c = 0; c < ncsm; ++c) sppRelMap[s][c] = '0';
        for (int k = 0; k < tcst; ++k) {
            if (cstSppMap[k][s] != '1') continue;
            for (int c = 0; c < ncsm; ++c)
                if (std::fabs(cadat[k][c]) != 0) sppRelMap[s][c] = '1';
        }
    }
}

void CheckSpeciesMerge() { MergeEqualNames(true, RemoveSpecies); }

void CheckCSTsSameSpecies()
{
    const int trait = LastSpeciesTrait();
    if (trait < 0) return;
    RecodeBySpecies([trait](int i) { csm_Float[i][trait] = i; },
                    [trait](int from, int to) { csm_Float[to][trait] = csm_Float[from][trait]; });
}

bool CheckCSTsSameSpecies_OLD()
{
    const int trait = LastSpeciesTrait();
    if (trait < 0) return true;
    if (!csm || tcst > maxTwoDigitCodes) return false;
    RecodeBySpecies([trait](int i) { PutTwoDigits(csm[i] + 2 * trait, i); },
                    [trait](int from, int to) {
                        csm[to][2 * trait] = csm[from][2 * trait];
                        csm[to][2 * trait + 1] = csm[from][2 * trait + 1];
                    });
    return true;
}

void AddSpeciesChar()
{
    AppendSpeciesTraitDescription();
    const int trait = nch - 1;
    for (int i = 0; i < tcst; ++i) {
        GrowVector(csm_Float[i], trait, 1);
        const int number = SpeciesNumber(i);
        csm_Float[i][trait] = number > 0 ? number : missingValue;
    }
}

bool AddSpeciesChar_OLD()
{
    if (!csm || nSpp >= maxTwoDigitCodes) return false;
    AppendSpeciesTraitDescription();
    const int trait = nch - 1;
    for (int i = 0; i < tcst; ++i) {
        GrowVector(csm[i], 2 * trait + 1, 2);  // two characters more, and the terminator
        PutTwoDigits(csm[i] + 2 * trait, SpeciesNumber(i));
    }
    return true;
}

void MatchSpeciesCST(int n, char** map, const int* id)
{
    std::vector<bool> merged(n, false);
    for (int i = 0; i < n; ++i) {
        if (merged[i]) continue;
        for (int j = i + 1; j < n; ++j) {
            if (id[j] != id[i]) continue;
            for (int s = 0; s < nSpp; ++s)
                if (map[j][s] == '1') map[i][s] = '1';
            merged[j] = true;
        }
        for (int j = i + 1; j < n; ++j)
            if (id[j] == id[i]) std::memcpy(map[j], map[i], static_cast<size_t>(nSpp));
    }
}

void MatchSpeciesCSTPooled(int n, int nGroups, char** map, char** pooled, const int* group)
{
    for (int g = 0; g < nGroups; ++g) std::memset(pooled[g], '0', static_cast<size_t>(nSpp));
    for (int i = 0; i < n; ++i) {
        if (group[i] < 1 || group[i] > nGroups) continue;
        for (int s = 0; s < nSpp; ++s)
            if (map[i][s] == '1') pooled[group[i] - 1][s] = '1';
    }
}

void TrimSpecies(int nOTUs)
{
    auto removeUnsupported = [nOTUs]() {
        for (int s = 0; s < nSpp;) {
            if (!SpeciesHasOTU(s, nOTUs))
                RemoveSpecies(s);
            else
                ++s;
        }
        for (int s = 0; s < nSpp;) {
            if (!SpeciesHasCommunity(s))
                RemoveSpecies(s);
            else
                ++s;
        }
    };
    removeUnsupported();
    for (int k = 0; k < nOTUs; ++k) {
        for (int s = 0; s < nSpp; ++s) {
            if (cstSppMap[k][s] != '1') continue;
            bool supported = false;
            for (int c = 0; c < ncsm && !supported; ++c)
                supported = cadat[k][c] != 0 && sppRelMap[s][c] == '1';
            if (!supported) cstSppMap[k][s] = '0';
        }
    }
    // Clearing links can leave species without OTUs.
    removeUnsupported();
}

void ReorderOTUs(const int* order, int n)
{
    auto rows = [&](auto** a) {
        if (!a) return;
        std::vector<std::remove_reference_t<decltype(*a)>> old(a, a + n);
        for (int k = 0; k < n; ++k) a[k] = old[order[k]];
    };
    rows(csm_Float);
    rows(cadat);
    if (nSpp > 0) rows(cstSppMap);
    if (hasPhylogeny && phylogenyRese) {
        rows(phylogenyRese);
        std::vector<double> old(n);
        for (int k = 0; k < n; ++k) {
            double* row = phylogenyRese[k];
            old.assign(row, row + n);
            for (int j = 0; j < n; ++j) row[j] = old[order[j]];
        }
    }
    if (hasPhylogeny) rows(phylogenyData);
}

void CheckData(int recount)
{
    std::vector<int> order;
    std::vector<int> dropped;
    for (int k = 0; k < tcst; ++k) {
        bool present = false;
        for (int c = 0; c < ncsm && !present; ++c) present = std::fabs(cadat[k][c]) > absenceLimit;
        (present ? order : dropped).push_back(k);
    }
    if (!dropped.empty()) {
        const int kept = static_cast<int>(order.size());
        order.insert(order.end(), dropped.begin(), dropped.end());
        ReorderOTUs(order.data(), tcst);
        tcst = kept;
    }

    if (nSpp > 0) {
        CheckSpeciesMerge();
        CheckCSTsSameSpecies();
    }

    emptyReleves = 0;
    for (int c = 0; c < ncsm; ++c) {
        ncst[c] = 0;
        for (int k = 0; k < tcst; ++k)
            if (cadat[k][c] != 0) ++ncst[c];
        if (ncst[c] == 0) ++emptyReleves;
    }

    if (recount == 1) CountStates(nch, tcst, onsta, csm_Float);
    bool quantitative = false;
    for (int t = 0; t < nch; ++t) quantitative = quantitative || chtype[t] == 3;
    if (quantitative) RangeStates(nch, tcst, csm_Float, chtype, chrange);

    if (nSpp > 0) TrimSpecies(tcst);
}
