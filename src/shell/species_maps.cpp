#include "shell/species_maps.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "shell/globals.h"
#include "shell/import.h"

namespace {

// Species code length: the first 2 characters of the name and 2 of its second word.
constexpr int codeLength = 4;
// Characters of the old name kept after the code and a blank.
constexpr int nameKeptAfterCode = 65;
// A composition value at most this large in absolute value counts as absence.
constexpr double absenceLimit = 1e-13;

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

    for (int i = 0; i < nSpp; ++i) {
        for (int j = i + 1; j < nSpp;) {
            if (std::strcmp(spp[i], spp[j]) != 0) {
                ++j;
                continue;
            }
            for (int k = 0; k < tcst; ++k)
                if (cstSppMap[k][j] == '1') cstSppMap[k][i] = '1';
            RemoveSpecies(j);
        }
    }

    if (option != 2) return;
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

void CheckSpeciesMerge()
{
    for (int i = 0; i < nSpp; ++i) {
        for (int j = i + 1; j < nSpp;) {
            if (std::strcmp(spp[i], spp[j]) != 0) {
                ++j;
                continue;
            }
            for (int k = 0; k < tcst; ++k)
                if (cstSppMap[k][j] == '1') cstSppMap[k][i] = '1';
            for (int c = 0; c < ncsm; ++c)
                if (sppRelMap[j][c] == '1') sppRelMap[i][c] = '1';
            RemoveSpecies(j);
        }
    }
}

void CheckCSTsSameSpecies()
{
    int trait = -1;
    for (int t = 0; t < nch; ++t)
        if (std::strcmp(chLabel[t], "sp") == 0) trait = t;
    if (trait < 0) return;
    for (int i = 0; i < tcst; ++i) csm_Float[i][trait] = i;
    for (int i = 0; i < tcst; ++i)
        for (int j = i + 1; j < tcst; ++j)
            if (ShareSpecies(i, j)) csm_Float[j][trait] = csm_Float[i][trait];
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
