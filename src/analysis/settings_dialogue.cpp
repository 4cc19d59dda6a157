/*
 * Fills the analysis-option globals by printing menus and reading answers from the console.
 * SettingsHierarchy drives the sequence and calls the helpers in a fixed order, since later
 * questions build on earlier answers: the congruence measure in opt_ro decides whether a
 * resemblance function, a choice of communities or a bootstrap is offered, and the OTU types must
 * be known before the phylogeny step copies them. The helpers mostly communicate through globals,
 * and Mode tests optmain so that each analysis skips what it does not need.
 */
#include "analysis/settings_dialogue.h"

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <vector>

#include "analysis/trait_helpers.h"
#include "numeric/arrays.h"
#include "numeric/checked_input.h"
#include "numeric/console.h"
#include "numeric/group_counting.h"
#include "numeric/missing_value.h"
#include "session/answers.h"
#include "session/globals.h"
#include "session/menu_head.h"

namespace {

// Capacity of a typed group-file name.
constexpr int groupFileNameChars = 99;

// Accepts the menu key in either case; m must be given as a capital, since the offset to the small
// letter is added to it.
bool Mode(char m) { return optmain == m || optmain == m + ('a' - 'A'); }

int AskNumber(const char* accepted) { return AnswerToInt(ReadNumberIn("%d", accepted)); }

bool AskYes(const char* accepted = "y n") { return ReadCharIn(accepted) == 'y'; }

bool ScanYes() { return ScanChar(in, "y n", "keyboard") == 'y'; }

// A file name typed at the console; the end of the console input ends the run (code 2).
void ScanFileName(char* name)
{
    // The buffer needs room for the terminator as well, which is why both callers declare
    // groupFileNameChars + 1 characters.
    if (ScanString(in, groupFileNameChars, name, nullptr, 1, "keyboard") == nullptr) throw 2;
}

// count labels, one 0/1 answer each, after the heading the selection questions share.
void ReadSelection(const char* title, int count, char* const* labels, int* select)
{
    std::fprintf(out, "%s", title);
    std::fprintf(out, "(enter 0 for exclusion or 1 for inclusion)\n");
    for (int i = 0; i < count; i++) std::fprintf(out, "%s ", labels[i]);
    std::fprintf(out, "\n");
    // Answers are read in the order of the printed labels, so select[i] belongs to labels[i].
    // Callers must supply room for count entries. AskTraits adds the values up, so they have to
    // stay exactly 0 or 1.
    for (int i = 0; i < count; i++) select[i] = AskNumber("0 1");
}

// Group memberships of the OTUs from a file or the keyboard (the OTU types).
void ReadOTUTypes()
{
    // The loop comes round only when the named file cannot be opened, which also lets the user
    // switch to the keyboard.
    for (;;) {
        std::fprintf(out, "Read group memberships from file (f) or from the keyboard (k)? f/k ");
        if (ScanChar(in, "f k", "keyboard") == 'f') {
            std::fprintf(out, "Enter name of file containing group memberships: ");
            char name[groupFileNameChars + 1];
            ScanFileName(name);
            FILE* file = fopenck(name, nullptr, "r");
            if (!file) continue;
            // At its end the reader closes the file itself; the OTUs not reached keep their
            // labels.
            int i = 0;
            for (; i < tcst; i++) {
                int label;
                if (freadck1(file, "%d", &label, name) == 0) break;
                partition_OTUs[i] = label;
            }
            // Only a complete read leaves the file open here; closing it after an early end would
            // close it twice. With tcst = 5 and three labels in the file, i stops at 3, the first
            // three OTUs get new labels and the last two keep theirs.
            if (i == tcst) std::fclose(file);
            return;
        }
        std::fprintf(out, "Enter the group of each OTU:\n");
        std::fprintf(out, "OTU:    ");
        for (int i = 1; i <= tcst; i++) std::fprintf(out, "\t%d", i);
        std::fprintf(out, "\nGroups: ");
        // Labels run from 1 to tcst, as there can be no more groups than OTUs.
        for (int i = 0; i < tcst; i++) partition_OTUs[i] = AnswerToInt(ReadNumberIn("%d\n", "-", 1, tcst));
        return;
    }
}

// Nesting groups of the OTUs for restricted permutations, from a file or the keyboard.
void ReadNestingGroups()
{
    // Works like ReadOTUTypes, with a new try after a file that does not open. The caller must
    // already have allocated nestingMembershipOTUs with tcst entries.
    for (;;) {
        std::fprintf(out, "Read nesting group memberships from file (f) or from the keyboard (k)? f/k ");
        if (ScanChar(in, "f k", "keyboard") == 'f') {
            std::fprintf(out, "Enter name of file containing nesting group memberships: ");
            char name[groupFileNameChars + 1];
            ScanFileName(name);
            FILE* file = fopenck(name, nullptr, "r");
            if (!file) continue;
            for (int i = 0; i < tcst; i++)
                nestingMembershipOTUs[i] = static_cast<int>(ScanNumber(file, name, nullptr));
            std::fclose(file);
            return;
        }
        std::fprintf(out, "Enter the nesting group of each OTU:\n");
        std::fprintf(out, "OTU:            ");
        for (int i = 1; i <= tcst; i++) std::fprintf(out, "\t%d", i);
        std::fprintf(out, "\nNesting groups: ");
        for (int i = 0; i < tcst; i++)
            nestingMembershipOTUs[i] = static_cast<int>(ScanNumber(in, "keyboard", nullptr));
        return;
    }
}

// Whether the congruence measure suits matrix E (and, in the ranking, the criterion).
bool CongruenceAccepted(int ro)
{
    // An E with both nominal and quantitative variables rules out 2, 3, 4 and 5 here, which leaves
    // matrix correlation as the one choice.
    if (Mode('H')) {
        if ((ro == 2 || ro == 3 || ro == 4) && temEnvQual == 1) return false;
        if (ro == 5 && temEnvQuant == 1) return false;
        return true;
    }
    if (Mode('K')) {
        // The ranking has no regression or analysis-of-variance criterion; the
        // niche-conservation criteria compute only matrix correlations; dark diversity
        // against a nominal E is excluded for Procrustes and RV.
        if (ro == 4 || ro == 5) return false;
        // The criteria listed below involve E, so a nominal E bars them from Procrustes and RV.
        // Criterion 11, r(PX), does not use E: with a nominal E and ro = 2 it passes, while
        // criterion 1 is refused.
        if (ro == 2 || ro == 3) {
            const int s = opt_struct;
            if (temEnvQual == 1 && (s == 1 || s == 9 || s == 10 || s == 16 || s == 17 || s == 24))
                return false;
            if (s == 14 || s == 15) return false;
        }
        return true;
    }
    // Reached by the metacommunity simulation, for which no measure is refused.
    return true;
}

// Repeats the whole menu until the measure suits E and, in a ranking, the criterion in opt_struct.
// It also switches on optRndTests, which matters for the ranking because that mode never reaches
// AskPermutations.
void AskCongruence()
{
    optRndTests = 1;
    for (;;) {
        std::fprintf(out, "\nMeasuring congruence using\n");
        std::fprintf(out, "  1 matrix correlation (Mantel or Rd Omelka & Hudecovaa 2013)\n");
        std::fprintf(out, "  2 Procrustes (traceW, cannot be used if matrix E contains nominal variables)\n");
        std::fprintf(out, "  3 RV coefficient (Escoufier 1973, cannot be used if matrix E contains nominal variables)\n");
        std::fprintf(out, "  4 linear regression (cannot be used if matrix E contains nominal variables)\n");
        std::fprintf(out, "  5 analysis of variance (cannot be used if matrix E defining groups contains quantitative variables) \n");
        std::fprintf(out, "Type option no.: ");
        opt_ro = AskNumber("1 2 3 4 5");
        if (CongruenceAccepted(opt_ro)) return;
    }
}

// Some known quantitative value of B is zero or negative (all traits).
bool QuantitativeValueNotPositive()
{
    // Type code 3 marks a quantitative trait. Missing entries are passed over, and the first value
    // at or below zero settles the result, since the logarithm is undefined there.
    for (int k = 0; k < nch; k++) {
        if (chtype[k] != 3) continue;
        for (int i = 0; i < tcst; i++) {
            const double v = csm_Float[i][k];
            if (!isMissing(v) && v <= 0.0) return true;
        }
    }
    return false;
}

// Without quantitative traits there is nothing to transform, so the option is cleared without a
// question.
void AskLogTransform()
{
    if (!HasQuantTrait(nch, chtype)) {
        logTraitOpt = 0;
        return;
    }
    std::fprintf(out, "Wish to log_e-transform quantitative traits? y/n ");
    logTraitOpt = ScanYes();
    // One value at or below zero cancels the transformation for every quantitative trait, even if
    // that trait is later deselected, because the trait selection follows this step.
    if (logTraitOpt && !Mode('A') && QuantitativeValueNotPositive()) {
        std::fprintf(out, "\nSome quantitative traits hold zero or negative values; they will not be log_e-transformed.\n");
        logTraitOpt = 0;
    }
}

// The trait selection, the trait-group weights and (functional analysis) the subset sizes.
void AskTraits()
{
    // At least one element is allocated, so the vector is not empty even when there are no traits.
    std::vector<int> select(size_t(nch > 0 ? nch : 1), 0);
    int nSelected = 0;
    do {
        std::fprintf(out, "\nTraits in matrix B to be used in the analysis:\n");
        std::fprintf(out, "   1  all traits \n");
        std::fprintf(out, "   2  select traits \n");
        std::fprintf(out, "Type option no.: ");
        if (AskNumber("1 2") == 2) {
            ReadSelection("Select traits:\n", nch, chLabel, select.data());
        } else {
            for (int k = 0; k < nch; k++) select[k] = 1;
        }
        // Reset on each pass, or a repeated selection would add to the earlier count.
        nSelected = 0;
        for (int k = 0; k < nch; k++) nSelected += select[k];
    } while (nSelected == 0 && nch > 0);  // an empty selection is asked again
    // Selection becomes a weight of 1 or 0; later code recognizes a selected trait by a weight
    // above zero.
    for (int k = 0; k < nch; k++) weight[k] = select[k] ? 1.0 : 0.0;

    if (hasTraitGroups) {
        std::fprintf(out, "Set weights for traits inversely proportional to effective trait group sizes? y/n ");
        if (AskYes()) {
            // Sized for the extreme case in which every trait forms its own group.
            std::vector<int> groups(size_t(nch), 0);
            int nGroupsSelected = 0;
            CountGroupsSelect(nch, traitGroups, select.data(), &nGroupsSelected, groups.data());
            for (int g = 0; g < nGroupsSelected; g++) {
                // Only selected traits count towards the size of a group, so each group ends with
                // a total weight of 1. With groups 1 1 1 2 and the third trait deselected, c is 2
                // and then 1, and the weights become 0.5, 0.5, 0 and 1. The division cannot be by
                // zero, as a trait that is divided has itself been counted.
                int c = 0;
                for (int k = 0; k < nch; k++) c += select[k] == 1 && traitGroups[k] == groups[g];
                for (int k = 0; k < nch; k++)
                    if (select[k] == 1 && traitGroups[k] == groups[g]) weight[k] /= c;
            }
        }
    }

    // The ranking asks for its subset sizes in SettingsChRank instead, once this dialogue has
    // ended.
    if (Mode('H')) {
        std::fprintf(out, "Perform the analysis of trait combinations? y/n ");
        doTraitCombOpt = ScanYes();
        if (doTraitCombOpt) {
            int m = 0;
            for (int k = 0; k < nch; k++) m += weight[k] > 0.0;
            std::fprintf(out, "Minimum number of traits in the trait subset (minimum: 1, maximum: %d): ", m);
            nMinTraitsChRank = static_cast<int>(ScanNumber(in, "keyboard", "-", 1, m));
            std::fprintf(out, "Maximum number of traits in the trait subset (minimum: %d, maximum: %d): ",
                         nMinTraitsChRank, m);
            nMaxTraitsChRank = static_cast<int>(ScanNumber(in, "keyboard", "-", nMinTraitsChRank, m));
        } else {
            // Without trait combinations both limits equal the number of selected traits, so the
            // only subset size is the full selection.
            nMinTraitsChRank = nMaxTraitsChRank = nSelected;
        }
    }
}

void AskOTUs()
{
    // These defaults hold whenever all OTUs are used; the questions that can change them are put
    // only after a selection of OTUs.
    keepAdditivity = 1;
    restrictRaoWithinOpt = 0;
    if (Mode('K')) {
        for (int i = 0; i < tcst; i++) weight_OTUs[i] = 1;
        return;
    }
    std::fprintf(out, "\nOTUs in matrix B to be used in the analysis (useful for partitioning community structure):\n");
    std::fprintf(out, "   1  all OTUs \n");
    std::fprintf(out, "   2  select OTUs \n");
    std::fprintf(out, "Type option no.: ");
    if (AskNumber("1 2") == 1) {
        for (int i = 0; i < tcst; i++) weight_OTUs[i] = 1;
        return;
    }
    std::fprintf(out, "Enter 0 for exclusion or 1 for inclusion for %d OTUs\n", tcst);
    for (int i = 0; i < tcst; i++) weight_OTUs[i] = AskNumber("0 1");
    std::fprintf(out, "Restrict fuzzy-weighting and diversity measures to within subset of selected OTUs? y/n ");
    restrictRaoWithinOpt = AskYes();
    std::fprintf(out, "Despite excluding OTUs, keep the original scale in community weighted means and diversity measures? y/n ");
    keepAdditivity = !AskYes();
}

// Asks nothing: a phylogeny in the session is always included. Without one the flag is cleared,
// except in the ranking, where the value set by SettingsChRank stands.
void AskPhylogeny()
{
    if (hasPhylogeny) {
        includePhylogeny = 1;
    } else if (!Mode('K')) {
        includePhylogeny = 0;
    }
    if (includePhylogeny != 1) return;
    // An array from an earlier run is released first, since the pointer is about to be
    // overwritten.
    if (partition_OTUs_Phyl) free1D(partition_OTUs_Phyl);
    partition_OTUs_Phyl = newVector<int>(tcst);
    // The phylogenetic partition starts as a copy of the OTU types, so partition_OTUs must already
    // be filled. Counting then works on the copy and puts the number of groups into nTaxa.
    for (int i = 0; i < tcst; i++) partition_OTUs_Phyl[i] = partition_OTUs[i];
    CountGroupsNew(tcst, partition_OTUs_Phyl, &nTaxa, nullptr);
    fuzzyPhyl = 1;
}

// Needs opt_ro to be settled, because the bootstrap question depends on it.
void AskPermutations()
{
    optRndTests = 1;
    // Cleared beforehand because two paths below never ask for it: the site shuffle and the
    // analysis of variance.
    doBootstrapOpt = 0;
    std::fprintf(out, "Enter number of iterations in permutation tests of final statistics: ");
    // The upper limit is the largest 32-bit int, so the conversion from the number read cannot
    // overflow.
    niter = static_cast<int>(ScanNumber(in, "keyboard", "-", 1, 2147483647));
    optWeightedNullModel = 0;
    std::fprintf(out, "Null model based on taxa (t) shuffle, which is recommended, or site (s) suffle? t/s ");
    optTaxaSiteShuffle = ScanChar(in, "t s", "keyboard");
    // Restrictions concern the shuffling of OTUs, so a site shuffle turns them off and leaves
    // without asking about nesting groups or bootstrap.
    if (optTaxaSiteShuffle == 's') {
        optRestrictPermutNullModel = 0;
        return;
    }
    std::fprintf(out, "OTU permutation restrictions: \n\t(0) none\n\t(1) permutations restricted within groups of OTUs to be specified\n\t\tEnter option: ");
    optRestrictPermutNullModel = static_cast<int>(ScanNumber(in, "keyboard", "0 1"));
    if (optRestrictPermutNullModel == 1) {
        // Restricting a second analysis would otherwise leak the array of the first one.
        if (nestingMembershipOTUs) free1D(nestingMembershipOTUs);
        nestingMembershipOTUs = newVector<int>(tcst);
        std::fprintf(out, "Specify the nesting criterion (for each OTU, enter the group to which it belongs):\n");
        ReadNestingGroups();
    }
    // Bootstrap resampling is not offered with the analysis of variance, option 5.
    if (opt_ro != 5) {
        std::fprintf(out, "Bootstrap resampling of communities: y/n ");
        doBootstrapOpt = ScanYes();
    }
}

void AskSeed()
{
    std::fprintf(out, "\nInitialization of the random number generator: \n");
    std::fprintf(out, "   1  automatic (taken from the clock)\n");
    std::fprintf(out, "   2  specified by the user\n");
    std::fprintf(out, "Type option no.: ");
    seedOpt = AskNumber("1 2");
    if (seedOpt == 1) {
        // The clock counts whole seconds and is cut to 32 bits, so two runs started within the
        // same second share a seed. The seed is kept in rseed in both branches.
        rseed = static_cast<uint32_t>(std::time(nullptr));
        return;
    }
    std::fprintf(out, "\nEnter seed (integer in the 0 to %u interval):\n", 4294967295u);
    // The limit is the largest 32-bit unsigned value, which a double holds exactly, so no seed is
    // altered on the way.
    rseed = static_cast<uint32_t>(ScanNumber(in, "keyboard", "-", 0, 4294967295.0));
}

}  // namespace

void SettingReseFunction(int* option, const char* /*what*/)
{
    std::fprintf(out, "\nResemblance function option:\n");
    std::fprintf(out, "\t6   Euclidean distance\n");
    std::fprintf(out, "\t10  chord distance\n");
    std::fprintf(out, "Type option no.: ");
    *option = AskNumber("6 7 8 9 10");
}

void SettingsRese()
{
    // Asks only when whichObj says that communities are compared, so the caller has to set it to
    // 'r' beforehand; otherwise rese_opt keeps its value.
    if (whichObj == 'r') SettingReseFunction(&rese_opt, "CSTs");
}

void GetZarazeMode(const char* name)
{
    // Room for the whole of volumeName plus a name of up to fileNameSize characters; a longer
    // result would be cut by snprintf.
    char path[sizeof volumeName + fileNameSize];
    std::snprintf(path, sizeof path, "%s%s", volumeName, name);
    FILE* file = std::fopen(path, "r");
    // Existence is tested by opening for reading, so a file that cannot be opened for whatever
    // reason counts as absent and gives "w" without a question.
    if (!file) {
        std::snprintf(zarazeMode, sizeof zarazeMode, "w");
        return;
    }
    std::fclose(file);
    std::fprintf(out, "\nThis session has a previous %s file.\n", name);
    std::fprintf(out, "Options:\n");
    std::fprintf(out, "   w  erase file and create a new one\n");
    std::fprintf(out, "   a  append results to same file\n");
    std::fprintf(out, "Type option: ");
    const int key = ScanChar(in, "W A", "input");
    std::snprintf(zarazeMode, sizeof zarazeMode, "%s", key == 'a' ? "a" : "w");
}

// The order of the steps is binding. OTU types come before the phylogeny, which copies them; the
// congruence measure comes before the questions on resemblance, communities and bootstrap. In mode
// K the caller must have set opt_struct first, as the congruence check reads it.
void SettingsHierarchy()
{
    optWeightedNullModel = 0;
    Menu("FUNCTIONAL ANALYSIS SETTINGS");

    // Data partition.
    if (Mode('K')) {
        // The ranking always works on the mixed data, the same value as answer 0 below.
        partOpt = 0;
    } else {
        std::fprintf(out, "Data partition type of community data (Williams & Dale 1962):\n");
        std::fprintf(out, "   0  perform no partition (use mixed data)\n");
        std::fprintf(out, "   1  use quantitative component\n");
        std::fprintf(out, "   2  use qualitative component\n");
        std::fprintf(out, "Type option no.: ");
        partOpt = AskNumber("0 1 2");
    }

    std::fprintf(out, "\nTrait-based scaling-up from population to communities:");
    std::fprintf(out, "\nThe partition of OTUs into types should be specified.\n");
    clusMethPoolCSTs = 0;
    traitBasedOpt = 1;
    poolCSTopt = 2;
    OTUsTypesAreSpecies = 0;

    // OTU types.
    if (nSpp > 0) {
        std::fprintf(out, "Wish to use as OTUs types the species specified in the session's formatted file? y/n ");
        if (ScanYes()) {
            OTUsTypesAreSpecies = 1;
            // The type of an OTU is the position of its species counted from 1: a row of '0' '1'
            // '0' gives type 2. If several species are marked the last one wins, and an OTU with
            // none keeps its previous label.
            for (int i = 0; i < tcst; i++)
                for (int k = 0; k < nSpp; k++)
                    if (cstSppMap[i][k] == '1') partition_OTUs[i] = k + 1;
        }
    }
    // The simulation keeps the types already in partition_OTUs unless species were chosen, and a
    // choice of species makes the question needless in the other modes.
    if (!Mode('A') && !OTUsTypesAreSpecies) ReadOTUTypes();
    // The first element holds the number of OTU types; the loop near the end that fills the rest
    // starts at 1 to preserve it.
    CountGroupsNew(tcst, partition_OTUs, &nGrPoly[0], nullptr);

    // Fuzzy types.
    reseCSTopt = 1;
    std::fprintf(out, "\nFuzzy set adjustment:\n");
    std::fprintf(out, "   0  no adjustment (crisp belonging of OTUs to types)\n");
    std::fprintf(out, "   1  fuzzy types (fuzzy belonging of OTUs to types)\n");
    std::fprintf(out, "Type option no.: ");
    // Crisp types leave fuzziness as it was; it is set only together with a nonzero fuzzy.
    if (AskNumber("0 1") == 0) {
        fuzzy = 0;
    } else {
        fuzzy = 3;
        fuzziness = 1.0;
    }

    AskCongruence();

    // Only matrix correlation and analysis of variance are given a resemblance function between
    // communities; the other measures leave rese_opt unchanged.
    if (opt_ro == 1 || opt_ro == 5) {
        whichObj = 'r';
        // For criteria 10 and 16 of the ranking the question is skipped, and SettingsChRank sets
        // the Euclidean distance after this dialogue returns.
        if (!(Mode('K') && (opt_struct == 10 || opt_struct == 16))) {
            std::fprintf(out, "\nSpecify resemblance function between communities:");
            SettingsRese();
        }
    }
    if (opt_ro == 1) {
        std::fprintf(out, "Compute Mantel (m) or Rd (Omelkaa&Hudecovaa 2013) matrix correlation (r)? m/r ");
        opt_MatrixCorr = static_cast<char>(ReadCharIn("m r"));
        if (opt_MatrixCorr == 'r') {
            std::fprintf(out, "Use squared distances for matrix correlation so that the Rd will be equivalent to the RV coefficient? y/n ");
            squareDistMatrixOpt = AskYes();
        } else {
            // Squared distances are offered only for Rd, so a value left from an earlier run is
            // cleared for Mantel.
            squareDistMatrixOpt = 0;
        }
    }

    // All communities take part by default. Only the analysis of variance can narrow this, so the
    // reset also undoes a subset chosen in an earlier run.
    for (int j = 0; j < ncsm; j++) relSelect[j] = 1;
    if (opt_ro == 5) {
        std::fprintf(out, "\nCommunities to be used in analysis of variance:\n");
        std::fprintf(out, "   1  all \n");
        std::fprintf(out, "   2  select a subset \n");
        std::fprintf(out, "Type option no.: ");
        if (AnswerToInt(ReadNumberIn("%d\n", "1 2")) == 2) ReadSelection("Select communities:\n", ncsm, reLabel, relSelect);
        // In an analysis of variance the variables of E define the groups, so there is no choice
        // of "all variables" as in the branch below.
        if (!Mode('A') && nenv >= 1)
            ReadSelection("Select the variable to be used to define groups:\n", nenv, envLabel, eVarSelect);
    } else if (!Mode('A') && nenv >= 1) {
        std::fprintf(out, "\nVariables in matrix E to be considered in the analysis:\n");
        std::fprintf(out, "   1  all variables \n");
        std::fprintf(out, "   2  select variables \n");
        std::fprintf(out, "Type option no.: ");
        if (AskNumber("1 2") == 2) {
            ReadSelection("Select variables:\n", nenv, envLabel, eVarSelect);
        } else {
            for (int v = 0; v < nenv; v++) eVarSelect[v] = 1;
        }
    }

    std::fprintf(out, "Specify the number of PCOA dimensions of Beals transformed OTU composition to be used as predictors in the regression for computation of Z beta diversity: ");
    nPCOA_Y_for_Z = static_cast<int>(ScanNumber(in, "keyboard", "-", 1, tcst));

    // Comes before the trait selection, so its check for values at or below zero covers all
    // traits.
    AskLogTransform();
    AskTraits();
    AskOTUs();

    std::fprintf(out, "\nStandardize community data matrix (matrix W) to unit total in each community? y/n ");
    optUnitTotalAdjust2 = ScanYes();

    AskPhylogeny();
    // The ranking skips this, so niter and the null-model options keep the values they had before
    // the dialogue.
    if (!Mode('K')) AskPermutations();
    if (Mode('H')) AskSeed();

    isHierarchical = 0;
    // Puts the traits in their natural order, numbered from 1: with three traits nchor becomes 1,
    // 2, 3.
    for (int j = 0; j < nch; j++) nchor[j] = j + 1;
    for (int j = 1; j < nch; j++) nGrPoly[j] = 2;
    optCoVariable = 0;
    // The ranking ends here, since SettingsChRank asks its own question about intermediate
    // results; printDetail and printIntermPermResults are left as they were.
    if (Mode('K')) return;

    std::fprintf(out, "\nShow detailed results of the functional analysis y/n ");
    printDetail = AskYes() ? 1 : 0;
    // The preference alone does not switch on the printing of permutation results; the user has to
    // confirm it for each analysis.
    if (saveRndData == 'y') {
        std::fprintf(out, "\nKELBOR preferences are set to show intermediate results of permutation tests, which are recommended only for small data sets or small number of permutations.");
        std::fprintf(out, "\nAre you sure? y/n ");
        printIntermPermResults = AskYes();
    } else {
        printIntermPermResults = 0;
    }
    // Comes last and only in the functional analysis; it leaves the file mode in zarazeMode,
    // without a question when no earlier file can be opened.
    if (Mode('H')) GetZarazeMode(whichZaraze);
}
