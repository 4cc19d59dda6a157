// Reports of the test object, in English (language 0) or Portuguese: the analysis-of-variance
// report with its intermediate form for single permutations, the report of the statistic
// constructor, and the intermediate table with one row per permutation.
#include "randtests/manova.h"

#include "numeric/printers.h"

#include <omp.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string>

namespace {

// The rule of 79 dashes; the table separators print its first 78.
const char kRule[] = "-------------------------------------------------------------------------------";

// Many of the chosen strings are passed straight to fprintf as the format, so the English and
// Portuguese versions must hold the same conversions in the same order. A %s present in one
// language alone would read the wrong argument.
const char* Text(bool english, const char* en, const char* pt) { return english ? en : pt; }

// The number of threads a parallel region opened now gets, read by one of them.
int ThreadsOfARegion()
{
    // The variable is declared outside the region and is therefore shared by its threads, which
    // lets the value written inside survive to the return.
    int threads = 1;
#pragma omp parallel
    {
#pragma omp single
        // omp_get_num_threads returns 1 outside a parallel region, so the count has to be taken in
        // here. The single construct lets one thread write the shared variable, which avoids a
        // data race.
        threads = omp_get_num_threads();
    }
    return threads;
}

}  // namespace

// Writes the restriction flags as text, with the labels that define the bundles and the nesting
// groups listed in unit order. The language comes in as an argument and is not read from the
// member. synchronizedLine lets a caller leave out the sentence on synchronized permutations:
// PrintNotes asks for it, the statistic report does not.
void RandomizationTestManova::PrintRestrictions(FILE* f, bool english, bool synchronizedLine) const
{
    const int n = nUnits;
    std::fputs(Text(english, "\nRandomization restrictions:", "\nRestricoes na aleatorizacao:\t"), f);
    // This word completes the title line just written, so it has to come before the label lists,
    // and it appears when neither kind of restriction is on.
    if (!permuteWithinNesting && !permuteBundles) std::fputs(Text(english, "none\n", "nenhuma\n"), f);
    if (permuteBundles) {
        std::fputs(Text(english, "\nUnits randomly permuted as bundles:\t",
                        "\nPermutacoes de grupos de unidades amostrais em conjunto:\t"),
                   f);
        for (int u = 0; u < n; u++) std::fprintf(f, " %d", bundleLabels[u]);
    }
    if (permuteWithinNesting) {
        std::fputs(Text(english, "\nRandom permutation within nesting groups:\t",
                        "\nPermutacoes dentro de grupos de aninhamento:\t"),
                   f);
        for (int u = 0; u < n; u++) std::fprintf(f, " %d", nestingLabels[u]);
    }
    if (permuteBundles) {
        if (bundlesWithinNesting)
            std::fputs(Text(english, "\nPermutation of bundles within nesting groups.\n",
                            "\nPermutacoes dos conjuntos restritas dentro de cada grupo de aninhamento.\n"),
                       f);
        else
            std::fputs(Text(english, "\nPermutation of units within nesting groups, followed by permutation of the bundles.\n",
                            "\nPermutacoes de unidades amostrais restritas dentro de cada grupo de aninhamento, "
                            "seguidas de permutacoes dos grupos de unidades amostrais em conjunto (assumindo "
                            "conjuntos de mesmo tamanho).\n"),
                       f);
    }
    if (synchronizedLine && synchronizedPermutations)
        std::fputs(Text(english, "\nSynchronized permutations were performed.\n", "\nPermutacoes foram sincronizadas.\n"), f);
}

// Tells the reader which data were permuted. In the mixed case kind and removed are not read, and
// the restriction flags are not listed. Otherwise kind is the number of factors whose effects were
// removed (0, 1 or 2), and removed must hold at least that many factor numbers; it may be null
// when kind is 0.
void RandomizationTestManova::PrintNotes(FILE* f, int kind, const int* removed, bool mixed) const
{
    const bool english = language == 0;
    const int nF = nFactors;
    if (mixed) {
        // With one factor, or with two of which one is the block, there is no interaction row in
        // the tables, so the text on main effects and interactions is left out and the mixed case
        // prints nothing.
        if (nF > 2 || (nF == 2 && !blockDesign)) {
            std::fputs(Text(english,
                            "\nVectors of raw data were used to generate probabilities for the main effects while "
                            "vectors of residuals were used for double interactions (both factor effects removed).",
                            "\nOs dados usados na geracao de probabilidades para os efeitos principais foram vetores "
                            "de dados brutos e para as interacoes duplas foram vetores de residuos (remocao dos "
                            "efeitos dos dois fatores envolvidos)."),
                       f);
            std::fputs(Text(english,
                            "\nFor each main effect permutations were restricted within the groups defined by the "
                            "combination of the other factors.",
                            "\nNa geracao de probabilidades para os efeitos principais, as permutacoes foram "
                            "restritas dentro dos grupos definidos pelas combinacoes dos demais fatores."),
                       f);
            std::fputs(Text(english, "\nFor the all-factor combination effect permutations were unrestricted.\n",
                            "\nPara a geracao das probabilidades para grupos definidos pela combinacao de todos os "
                            "fatores, as permutacoes foram irrestritas.\n"),
                       f);
            std::fputs(Text(english,
                            "\n(*) Probabilities P generated for sum of squares (Qb), except for interactions, where "
                            "F=Qb/Qw was used as test criterion.\n",
                            "\n(*) Probabilidades P geradas para somas de quadrados (Qb), exceto para interacoes, em "
                            "que F=Qb/Qw foi usado como criterio do teste.\n"),
                       f);
        }
        // The mixed text already describes its own restrictions for each sort of effect, so the
        // general list from PrintRestrictions is skipped.
        return;
    }
    std::fputs(Text(english, "\nPermuted data were ", "\nDados usados foram "), f);
    if (kind == 0) std::fputs(Text(english, "vectors of raw data.", "vetores de dados brutos."), f);
    // Factor numbers in removed count from 1 while factorNames is indexed from 0: removed[0] = 2
    // prints factorNames[1].
    if (kind == 1)
        std::fprintf(f, Text(english, "vectors of residuals (effect of factor %s was removed).",
                             "vetores de residuos (efeito do fator %s removido)."),
                     factorNames[removed[0] - 1]);
    if (kind == 2)
        std::fprintf(f, Text(english, "vectors of residuals (effects of factors %s and %s were removed).",
                             "vetores residuos (efeitos dos fatores %s e %s removidos)."),
                     factorNames[removed[0] - 1], factorNames[removed[1] - 1]);
    PrintRestrictions(f, english, true);
}

// Prints the run's settings and the group partition of the units for each factor. names must hold
// one string per sampling unit, in the same order as factorLabels[l]. statisticReport selects
// slightly different wording and also makes the list of group labels appear without contrasts.
void RandomizationTestManova::PrintHeading(FILE* f, char** names, bool statisticReport) const
{
    const bool english = language == 0;
    const int n = nUnits;
    const time_t now = time(nullptr);
    // The string from ctime already ends in a newline, so the format adds none.
    std::fprintf(f, "%s", ctime(&now));
    std::fprintf(f, Text(english, "Elapsed time: %g seconds\n", "Tempo decorrido: %g seconds\n"), elapsedTime);
    std::fprintf(f,
                 statisticReport ? Text(english, "Maximum number of threads: %d\n", "Numero maximo de processos: %d\n")
                                 : "Maximum number of threads: %d\n",
                 ThreadsOfARegion());
    // The figure printed is nPermutations itself, which counts the observed data as one of the
    // permutations: 1000 means the observed arrangement and 999 random ones.
    std::fprintf(f,
                 Text(english,
                      statisticReport ? "Number of random permutations plus observed data: %d\n"
                                      : "Number of random permutations plus observed data set: %d\n",
                      "Numero de permutacoes aleatorias mais dados observados: %d\n"),
                 nPermutations);
    std::fprintf(f, Text(english, "Random number generation initializer: %u\n",
                         "Inicializador da geracao de numeros aleatorios: %u\n"),
                 static_cast<unsigned>(seed));
    std::fputs(Text(english, "Group partition of sampling units:\n", "Particao das unidades amostrais em grupos:\n"), f);
    std::fputs(Text(english, "Sampling units:   ", "Unidades amostrais: "), f);
    for (int u = 0; u < n; u++) std::fprintf(f, " %s", names[u]);
    for (int l = 0; l < nFactors; l++) {
        std::fprintf(f, Text(english, "\nFactor %s: ", "\nFator %s: "), factorNames[l]);
        std::fputs(english ? (statisticReport ? "\nGroups:             " : "\nGroups:           ")
                           : "\nGrupos:             ",
                   f);
        for (int u = 0; u < n; u++) std::fprintf(f, " %d", factorLabels[l][u]);
        std::fputs("\n", f);
        // Contrast coefficients are printed later by position, without group names. This list
        // gives the group label belonging to each position, so it must follow the same index g
        // that ContrastLabel uses.
        if (optContrasts) std::fputs(Text(english, "Order of groups in contrasts:", "Ordem dos grupos em contrastes:"), f);
        if (optContrasts || statisticReport) {
            for (int g = 0; g < groupCount[l]; g++) std::fprintf(f, " %d", groupLabels[l][g]);
            std::fputs("\n", f);
        }
    }
}

// Prints one mean vector of nVariables values per group, first for the groups of each factor and
// then for the groups formed by each pair of factors. Both callers ask for it when raw data are
// present and the report is not an intermediate one.
void RandomizationTestManova::PrintMeans(FILE* f, int precision, bool statisticReport) const
{
    const bool english = language == 0;
    const int nF = nFactors, p = nVariables;
    std::fputs(statisticReport ? Text(english, "\nMean vectors of each group:\n", "\nVetores medios de cada grupo:\n")
                               : Text(english, "\nMean vectors of each group:\n", "\nVetores medios em cada grupo:\n"),
               f);
    for (int l = 0; l < nF; l++) {
        std::fprintf(f, Text(english, "Factor %s:\n", "Fator %s:\n"), factorNames[l]);
        for (int g = 0; g < groupCount[l]; g++) {
            std::fprintf(f, Text(english, "Group %d (n=%d):\t", "Grupo %d (n=%d):\t"), groupLabels[l][g],
                         groupSizes[l][g]);
            PrintVector(f, p, meanVectors[l][g], precision, 0, 10, nullptr);
        }
    }
    // A single factor has no pairs, so the report ends after its own groups.
    if (nF <= 1) return;
    std::fputs("\n", f);
    for (int i = 0; i < nF; i++)
        for (int k = i + 1; k < nF; k++) {
            std::fprintf(f, Text(english, "Interaction factors %s x %s:\n", "Interacao fatores %s x %s:\n"),
                         factorNames[i], factorNames[k]);
            // The statistic report shows the title of each pair without its group means. Leaving
            // here also avoids looking up the pair's partition.
            if (statisticReport) continue;
            // Groups formed by two factors are stored as a further partition in the same arrays as
            // the factors: part indexes groupCount, groupLabels, groupSizes and meanVectors just
            // as l does above.
            const int part = PairPartition(i, k);
            for (int g = 0; g < groupCount[part]; g++) {
                // A group of the pair partition has a label counting from 1, and pairLevels turns
                // it back into the two factor levels. Label 3 reads entry 2; if that holds {1, 3},
                // the line starts with "Group 1 x 3".
                const int* levels = pairLevels[i][k][groupLabels[part][g] - 1];
                std::fprintf(f, Text(english, "Group %d x %d (n=%d):\t", "Grupo %d x %d (n=%d):\t"), levels[0],
                             levels[1], groupSizes[part][g]);
                PrintVector(f, p, meanVectors[part][g], precision, 0, 10, nullptr);
            }
        }
}

namespace {

// The label of a contrast: " %g" for each of its coefficients in group order.
std::string ContrastLabel(int nGroups, const double* coefficients)
{
    std::string label;
    char piece[64];
    for (int g = 0; g < nGroups; g++) {
        // Coefficients 1, -1 and 0 give the label " 1 -1 0". A %g number stays far below 64
        // characters, so no piece is cut. The tables pad the label to 22 characters but do not
        // shorten it, so contrasts over many groups push the later columns to the right.
        std::snprintf(piece, sizeof piece, " %g", coefficients[g]);
        label += piece;
    }
    return label;
}

}  // namespace

// Prints the table for cells that hold sums of squares. Both matrices share one layout: [l][l] is
// a factor, [i][k] with i < k is a pair of factors, and [nF][nF] is the grouping by all factors
// combined. The cells under the diagonal are not read. The rows for within groups and total are
// added by the caller.
void RandomizationTestManova::PrintQbTable(FILE* f, int precision, bool mixed, bool intermediate) const
{
    const bool english = language == 0;
    // blockFactor counts from 1. Without a block design the value -1 equals no loop index, so the
    // comparisons with block below need no separate test of blockDesign.
    const int nF = nFactors, block = blockDesign ? blockFactor - 1 : -1;
    const double* const* Q = sumSquares;
    const double* const* P = probabilities;
    const char* head = intermediate ? " Freq(QbNULL>=Qb)" : " P(QbNULL>=Qb)";
    // The asterisk refers to the "(*)" note that PrintNotes writes for mixed data.
    if (mixed && nF != 1) head = intermediate ? " Freq(QbNULL>=Qb) *" : " P(QbNULL>=Qb) *";
    std::fprintf(f, "\n\n%-22s\t%20.20s\t%s\n", Text(english, "Source of variation   ", "Fonte de variacao     "),
                 Text(english, "Sum of squares(Q)   ", "Soma de quadrados(Q)"), head);
    const char* between = Text(english, "Between groups", "Entre grupos");
    for (int l = 0; l < nF; l++) {
        std::fprintf(f, "%.78s\n", kRule);
        std::fprintf(f, Text(english, "\nFactor %s: \n", "\nFator %s: \n"), factorNames[l]);
        std::fprintf(f, "%-22s\t", between);
        // The block factor gets its sum of squares but no probability, both here and in its
        // contrasts.
        if (l == block)
            std::fprintf(f, "%20.*g\t\n", precision, Q[l][l]);
        else
            std::fprintf(f, "%20.*g\t%g\n", precision, Q[l][l], P[l][l]);
        if (optContrasts && nContrasts[l] > 0) {
            std::fprintf(f, "%-22s\n", Text(english, "   Contrasts:", "   Contrastes:"));
            for (int c = 0; c < nContrasts[l]; c++) {
                // For each contrast, element 0 of contrastResults is its sum of squares and
                // element 1 its probability. The coefficients are used as the row's name.
                const std::string label = ContrastLabel(groupCount[l], contrastCoefficients[l][c]);
                if (l == block)
                    std::fprintf(f, "%-22s\t%20.*g\n", label.c_str(), precision, contrastResults[l][c][0]);
                else
                    std::fprintf(f, "%-22s\t%20.*g\t\t%g\n", label.c_str(), precision, contrastResults[l][c][0],
                                 contrastResults[l][c][1]);
            }
        }
    }
    for (int i = 0; i < nF; i++)
        for (int k = i + 1; k < nF; k++) {
            // Pairs that include the block factor have no row. With three factors and factor 1 as
            // block, the pair of factors 2 and 3 is the one that remains.
            if (i == block || k == block) continue;
            std::fprintf(f, "%.78s\n", kRule);
            std::fprintf(f, "%-9s x %-9s", factorNames[i], factorNames[k]);
            std::fprintf(f, "\t%20.*g\t%g\n", precision, Q[i][k], P[i][k]);
            // The warning belongs to the pair just printed: some combinations of its levels have
            // no units in the data, which matters when its interaction is read.
            if (!allCombinations[i][k])
                std::fputs(Text(english, "Warning! Data do not contain all the combinations of levels for these factors.\n",
                                "Cuidado! Dados nao contem todas as combinacoes de niveis desses fatores.\n"),
                           f);
        }
    // With exactly three factors the remaining interaction is the triple one, which has its own
    // value and probability outside the matrices.
    if (nF == 3 && !blockDesign) {
        std::fprintf(f, "%.78s\n", kRule);
        std::fprintf(f, "%-9s x %-9s x %-9s", factorNames[0], factorNames[1], factorNames[2]);
        std::fprintf(f, "\t%13.*g\t%g\n", precision, qOther, pOther);
    }
    if (nF > 3) {
        // From four factors on, the higher interactions are lumped together as what remains of the
        // all-factor sum. Since k starts at i, the subtraction takes in the factors as well as the
        // pairs: 4 + 6 = 10 terms for four factors. If the all-factor sum is 100 and those terms
        // add up to 85, the row shows 15. It has no probability.
        double other = Q[nF][nF];
        for (int i = 0; i < nF; i++)
            for (int k = i; k < nF; k++) other -= Q[i][k];
        std::fprintf(f, "%.78s\n", kRule);
        std::fprintf(f, "%-22s\t%20.*g\n", Text(english, "Other interactions", "Outras interacoes"), precision, other);
    }
    if (nF > 1 && !blockDesign) {
        std::fprintf(f, "%.78s\n", kRule);
        std::fprintf(f, "%-22s\t%20.*g\t%g\n", between, precision, Q[nF][nF], P[nF][nF]);
    }
}

// Counterpart of PrintQbTable for cells that hold F, with the same matrix layout and order of
// rows. The sums of squares are recovered by multiplying back, so qWithin must be the divisor that
// was used for the cells being printed.
void RandomizationTestManova::PrintFTable(FILE* f, int precision, bool intermediate) const
{
    const bool english = language == 0;
    const int nF = nFactors, block = blockDesign ? blockFactor - 1 : -1;
    const double* const* Q = sumSquares;
    const double* const* P = probabilities;
    // A zero Qw cannot serve as divisor. The cells are then plain sums of squares, and the F
    // column shows a dash in place of a number.
    const bool divided = qWithin > 0;
    std::fprintf(f, "\n\n%-22s\t%20.20s\t%12.12s\t%s\n", Text(english, "Source of variation   ", "Fonte de variacao     "),
                 Text(english, "Sum of squares(Q)   ", "Soma de quadrados(Q)"), "F=Qb/Qw",
                 intermediate ? " Freq(FNULL>=F)" : " P(FNULL>=F)");
    const char* between = Text(english, "Between groups", "Entre grupos");
    // A cell holds F = Qb/Qw; its Qb is F x Qw when Qw > 0, else the cell itself.
    const auto row = [&](double cell, double p) {
        // With Qw = 40 and a cell of 2.5, the row shows a sum of squares of 100, F = 2.5 and the
        // probability. With Qw = 0 the same cell would be shown as a sum of squares of 2.5 with
        // "-" for F.
        if (divided)
            std::fprintf(f, "%20.*g\t%12.*g\t%g\n", precision, cell * qWithin, precision, cell, p);
        else
            std::fprintf(f, "%20.*g\t%12s\t%g\n", precision, cell, "-", p);
    };
    for (int l = 0; l < nF; l++) {
        std::fprintf(f, "%.78s\n", kRule);
        std::fprintf(f, Text(english, "Factor %s:\n", "Fator %s:\n"), factorNames[l]);
        std::fprintf(f, "%-22s\t", between);
        // The block factor's cell is scaled back like the others, but its F and probability are
        // left out.
        if (l == block)
            std::fprintf(f, "%20.*g\t\n", precision, divided ? Q[l][l] * qWithin : Q[l][l]);
        else
            row(Q[l][l], P[l][l]);
        if (optContrasts && nContrasts[l] > 0) {
            std::fprintf(f, "%-22s\n", Text(english, "   Contrasts:", "   Contrastes:"));
            for (int c = 0; c < nContrasts[l]; c++) {
                const std::string label = ContrastLabel(groupCount[l], contrastCoefficients[l][c]);
                const double* cr = contrastResults[l][c];
                // A contrast brings its own divisor in element 2, so qWithin is not used for it.
                // The values {1.5, 0.03, 20} print a sum of squares of 30, F = 1.5 and P = 0.03.
                // With a divisor of 0, element 0 is taken as the sum of squares itself.
                const bool own = cr[2] > 0;
                if (l == block)
                    std::fprintf(f, "%-22s\t%20.*g\n", label.c_str(), precision, own ? cr[0] * cr[2] : cr[0]);
                else if (own)
                    std::fprintf(f, "%-22s\t%20.*g\t%12.*g\t%g\n", label.c_str(), precision, cr[0] * cr[2], precision,
                                 cr[0], cr[1]);
                else
                    std::fprintf(f, "%-22s\t%20.*g\t%12s\t%g\n", label.c_str(), precision, cr[0], "-", cr[1]);
            }
        }
    }
    for (int i = 0; i < nF; i++)
        for (int k = i + 1; k < nF; k++) {
            if (i == block || k == block) continue;
            std::fprintf(f, "%.78s\n", kRule);
            std::fprintf(f, "%-9s x %-9s", factorNames[i], factorNames[k]);
            if (divided)
                std::fprintf(f, "\t%20.*g\t%12.*g\t%g\n", precision, Q[i][k] * qWithin, precision, Q[i][k], P[i][k]);
            else
                std::fprintf(f, "\t%20.*g\t%12s\t%g\n", precision, Q[i][k], "-", P[i][k]);
            if (!allCombinations[i][k])
                std::fputs(Text(english, "Warning! Data do not contain all the combinations of levels for these factors.\n",
                                "Cuidado! Dados nao contem todas as combinacoes de niveis desses fatores.\n"),
                           f);
        }
    if (nF == 3 && !blockDesign) {
        std::fprintf(f, "%.78s\n", kRule);
        std::fprintf(f, "%-9s x %-9s x %-9s", factorNames[0], factorNames[1], factorNames[2]);
        // qOther follows the same convention as the matrix cells: it is an F when Qw > 0 and a sum
        // of squares otherwise.
        if (divided)
            std::fprintf(f, "\t%13.*g\t%9.*g\t%g\n", precision, qWithin * qOther, precision, qOther, pOther);
        else
            std::fprintf(f, "\t%13.*g\t%9s\t%g\n", precision, qOther, "-", pOther);
    }
    if (nF > 3) {
        // Each cell is turned back into a sum of squares before the subtraction, because this row
        // reports a sum of squares and no F. With Qw = 10, an all-factor cell of 6 and other cells
        // adding up to 4.5, it shows 60 - 45 = 15.
        const auto qb = [&](double cell) { return divided ? cell * qWithin : cell; };
        double other = qb(Q[nF][nF]);
        for (int i = 0; i < nF; i++)
            for (int k = i; k < nF; k++) other -= qb(Q[i][k]);
        std::fprintf(f, "%.78s\n", kRule);
        std::fprintf(f, "%-22s\t%20.*g\n", Text(english, "Other interactions", "Outras interacoes"), precision, other);
    }
    if (nF > 1 && !blockDesign) {
        std::fprintf(f, "%.78s\n", kRule);
        std::fprintf(f, "%-22s\t", between);
        if (divided)
            std::fprintf(f, "%20.*g\t%12.*g\t%g\n", precision, Q[nF][nF] * qWithin, precision, Q[nF][nF], P[nF][nF]);
        else
            std::fprintf(f, "%20.*g\t%-12s\t%g\n", precision, Q[nF][nF], "-", P[nF][nF]);
    }
}

// Does the work for the three shorter overloads below. It writes the banner, then the settings and
// notes, then the table that suits the cells, then the closing rows and the group means. The
// stream is also kept in the member report. The return value is 1 in every case, so it carries no
// information about write errors.
int RandomizationTestManova::PrintManovaResults(FILE* f, char** names, int precision, int kind, const int* removed,
                                                bool mixed, bool intermediate, int permutationNo)
{
    report = f;
    const bool english = language == 0;
    const int nF = nFactors;
    std::fprintf(f, "\n%s\n", kRule);
    std::fputs(Text(english, "RANDOMIZATION TEST", "TESTE DE ALEATORIZACAO"), f);
    if (intermediate) {
        // permutationNo counts from 0 and is shown counting from 1, so number 0 appears as
        // permutation 1.
        std::fprintf(f, Text(english, "\nINTERMEDIATE RESULTS Permutation %d", "\nRESULTADOS INTERMEDIARIOS Permutacao %d"),
                     permutationNo + 1);
        if (!optContrasts) {
            std::fputs(Text(english, "\nRandom permutation of sampling unit vectors:\t",
                            "\nPermutacao aleatoria de vetores de unidades amostrais:\t"),
                       f);
            // permutationList holds unit numbers from 1. With units A, B, C and the list 3, 1, 2,
            // the line reads C, A, B.
            for (int j = 0; j < nUnits; j++) std::fprintf(f, "%s\t", names[permutationList[j] - 1]);
        }
    }
    std::fprintf(f, "\n%s\n", kRule);
    // A series of intermediate reports carries the settings and notes once, with permutation 0;
    // the later ones go straight to their table.
    if (!intermediate || permutationNo == 0) {
        PrintHeading(f, names, false);
        if (nF > 0) PrintNotes(f, kind, removed, mixed);
        // The two balancing notes exclude each other through balanceAlways. This one also needs
        // balancingActive, the other does not.
        if (balanceUnequal && !balanceAlways && balancingActive)
            std::fputs(Text(english, "Balancing analysis was performed when group sizes were unequal.\n",
                            "Balanceamento executado quando grupos de tamanhos diferentes.\n"),
                       f);
        if (balanceUnequal && balanceAlways)
            std::fputs(Text(english, "Balancing analysis was always performed even when group sizes equal.\n",
                            "Balanceamento executado sempre, mesmo se grupos de mesmo tamanho.\n"),
                       f);
    }
    // optF states what the cells contain, F values or sums of squares, so it has to choose the
    // table too. Printing F cells through PrintQbTable would label them as sums of squares.
    if (optF)
        PrintFTable(f, precision, intermediate);
    else
        PrintQbTable(f, precision, mixed, intermediate);
    std::fprintf(f, "%-22s\t%20.*g\n", Text(english, "Within groups", "Dentro de grupos"), precision, qWithin);
    std::fprintf(f, "%.78s\n", kRule);
    // The total sits on the diagonal just after the all-factor cell, so the matrix needs nFactors
    // + 2 rows. qWithin and this total are printed as stored, also when the other cells hold F.
    std::fprintf(f, "%-22s\t%20.*g\n", "Total", precision, sumSquares[nF + 1][nF + 1]);
    if (optGroupMeans && rawData && !intermediate) PrintMeans(f, precision, false);
    return 1;
}

// Final report for a caller that knows which data were permuted, including the mixed case.
int RandomizationTestManova::PrintManovaResults(FILE* f, char** names, int precision, int kind, const int* removed,
                                                bool mixed)
{
    return PrintManovaResults(f, names, precision, kind, removed, mixed, false, 0);
}

// Same final report with the unit names as last argument and without the mixed notes. The argument
// types tell it apart from the other five-argument overload, which prints the statistic report.
int RandomizationTestManova::PrintManovaResults(FILE* f, int precision, int kind, const int* removed, char** names)
{
    return PrintManovaResults(f, names, precision, kind, removed, false, false, 0);
}

// Describes the data as raw: kind 0 means that the null removed is not read. Three arguments lead
// to the analysis-of-variance report; the statistic report needs the overload that also takes
// intermediate and permutationNo.
int RandomizationTestManova::PrintManovaResults(FILE* f, char** names, int precision)
{
    return PrintManovaResults(f, names, precision, 0, nullptr, false, false, 0);
}

// Swaps the row pointers of the observed and the permuted matrix, so no values are copied and a
// second call restores the first state. The count of nFactors + 2 takes in the all-factor and
// total rows. The probabilities and qOther are not touched, so a caller that prints qOther must
// swap it itself.
void RandomizationTestManova::ExchangeWithPermutation()
{
    for (int a = 0; a < nFactors + 2; a++) std::swap(sumSquares[a], sumSquaresRnd[a]);
}

// Reports one statistic and its probability per factor, read from the diagonal of the matrices;
// interactions, within groups and total have no rows here. For a later permutation the permuted
// values are put in place of the observed ones while printing, and both are put back before the
// return.
int RandomizationTestManova::PrintManovaResults(FILE* f, char** names, int precision, bool intermediate,
                                                int permutationNo)
{
    report = f;
    const bool english = language == 0;
    // Permutation 0 is the observed data and already lies in sumSquares. Later ones are fetched
    // from sumSquaresRnd, unless permutationInPlace_ says that no exchange is needed.
    const bool swapped = intermediate && permutationNo > 0 && !permutationInPlace_;
    if (swapped) ExchangeWithPermutation();
    std::fprintf(f, "\n%s\n", kRule);
    std::fputs(Text(english, "RANDOMIZATION TEST", "TESTE DE ALEATORIZACAO"), f);
    if (intermediate)
        std::fprintf(f, Text(english, "\nINTERMEDIATE RESULTS Permutation %d", "\nRESULTADOS INTERMEDIARIOS Permutacao %d"),
                     permutationNo + 1);
    std::fprintf(f, "\n%s\n", kRule);
    if (!intermediate || permutationNo == 0) {
        PrintHeading(f, names, true);
        switch (statistic) {
            case 1:
                std::fputs(Text(english, "\n(*) Probabilities P generated for the sum F statistic based on ANOVA Fs for each variable.\n",
                                "\n(*) Probabilidades P geradas para a estatistica soma de F baseada nos F de ANOVA para cada variavel.\n"),
                           f);
                break;
            case 2:
                std::fputs("\n(*) Probabilities P generated for the LR-IND likelihood ratio for independent variables "
                           "statistic (Warton & Hudson 2004).\n",
                           f);
                break;
            case 3:
                std::fputs(Text(english, "\n(*) Probabilities P generated for the MRPP statistic (average dissimilaritty, v=1, Mielke & Berry 2001).\n",
                                "\n(*) Probabilidades P geradas para a estatistica de MRPP (dissimilaridade media, v=1, Mielke & Berry 2001).\n"),
                           f);
                break;
            case 4:
                std::fputs(Text(english, "\n(*) Probabilities P generated for the ANOSIM statistic (R, Clarke 1993).\n",
                                "\n(*) Probabilidades P geradas para a estatistica de ANOSIM (R, Clarke 1993).\n"),
                           f);
                break;
            default: break;
        }
        PrintRestrictions(f, true, false);
    }
    for (int l = 0; l < nFactors; l++) {
        std::fprintf(f, "%.78s\n", kRule);
        std::fprintf(f, Text(english, "Factor %s:\n", "Fator %s:\n"), factorNames[l]);
        // After an exchange q is the value of this permutation, while p still comes from the one
        // matrix of probabilities, which is not exchanged.
        const double q = sumSquares[l][l], p = probabilities[l][l];
        switch (statistic) {
            case 1:
                std::fprintf(f, intermediate ? "SUM-F:\t%g\tFreq(SUM-F_Rnd>=SUM-F):\t%g\n" : "SUM-F:\t%g\tP(SUM-F_Rnd>=SUM-F):\t%g\n", q, p);
                break;
            case 2:
                std::fprintf(f, intermediate ? "LR-IND:\t%g\tFreq(LR-IND_Rnd>=LR-IND):\t%g\n" : "LR-IND:\t%g\tP(LR-IND_Rnd>=LR-IND):\t%g\n", q, p);
                break;
            case 3:
                // MRPP is an average dissimilarity, where a small value means compact groups, so
                // its label counts permutations with values less than or equal to the one shown.
                // The other three statistics count those greater than or equal.
                std::fprintf(f, intermediate ? "MRPP:\t%g\tFreq(MRPP_Rnd<=MRPP):\t%g\n" : "MRPP:\t%g\tP(MRPP_Rnd<=MRPP):\t%g\n", q, p);
                break;
            case 4:
                std::fprintf(f, intermediate ? "ANOSIM R:\t%g\tFreq(R_Rnd>=R):\t%g\n" : "ANOSIM R:\t%g\tP(R_Rnd>=R):\t%g\n", q, p);
                break;
            default: break;
        }
    }
    if (optGroupMeans && rawData && !intermediate) PrintMeans(f, precision, true);
    // Undoes the exchange made at the start. A return added between the two calls would leave the
    // permuted values in sumSquares, and later code would take them for the observed ones.
    if (swapped) ExchangeWithPermutation();
    return 1;
}

// Adds one row to the table, and for permutation 0 writes the column titles first. Calls therefore
// have to start at 0 and go on in order on the same stream. Cells are printed as stored, with no
// scaling back from F.
int RandomizationTestManova::PrintManovaIntermResults(FILE* f, int precision, int permutationNo)
{
    report = f;
    const bool english = language == 0;
    const int nF = nFactors, block = blockDesign ? blockFactor - 1 : -1;
    if (permutationNo == 0) {
        std::fprintf(f, "\n%s\n", kRule);
        std::fputs(Text(english, "RANDOMIZATION TEST - INTERMEDIATE RESULTS", "TESTE DE ALEATORIZACAO - RESULTADOS INTERMEDIARIOS"), f);
        std::fprintf(f, "\n%s\n", kRule);
        // The titles and the row below repeat the same conditions in the same order, and a change
        // to one must be made in the other. Three factors without a block give 3 + 3 + 1 + 1 = 8
        // value columns; with a block they give 3 + 1 = 4.
        for (int l = 0; l < nF; l++) std::fprintf(f, "%s\t", factorNames[l]);
        for (int i = 0; i < nF; i++)
            for (int k = i + 1; k < nF; k++)
                if (i != block && k != block) std::fprintf(f, "%s x %s\t", factorNames[i], factorNames[k]);
        if (nF == 3 && !blockDesign) std::fprintf(f, "%s x %s x %s\t", factorNames[0], factorNames[1], factorNames[2]);
        if (nF > 1 && !blockDesign) std::fputs("All factors\t", f);
        if (!optContrasts) std::fputs("Random permutations", f);
        std::fprintf(f, "\n%s", kRule);
    }
    const bool swapped = permutationNo > 0 && !permutationInPlace_;
    if (swapped) {
        ExchangeWithPermutation();
        // The triple interaction is a column here and lives outside the matrices, so it is
        // exchanged separately. Otherwise the row would mix permuted cells with the observed
        // triple value.
        std::swap(qOther, qOtherRnd);
    }
    const double* const* Q = sumSquares;
    // The line break comes before the row, since neither the rule under the titles nor the
    // previous row ends with one. After the last call the stream is left in the middle of a line.
    std::fputs("\n", f);
    for (int l = 0; l < nF; l++) std::fprintf(f, "%.*g\t", precision, Q[l][l]);
    for (int i = 0; i < nF; i++)
        for (int k = i + 1; k < nF; k++)
            if (i != block && k != block) std::fprintf(f, "%20.*g\t", precision, Q[i][k]);
    if (nF == 3 && !blockDesign) std::fprintf(f, "%13.*g\t", precision, qOther);
    if (nF > 1 && !blockDesign) std::fprintf(f, "%20.*g\t", precision, Q[nF][nF]);
    // The arrangement of units closes the row, under the same condition as its title. The names
    // come from the member unitNames, as this method is given none.
    if (!optContrasts)
        for (int j = 0; j < nUnits; j++) std::fprintf(f, "%s\t", unitNames[permutationList[j] - 1]);
    // Matrices and qOther go back together, so that the observed values are in place again for the
    // next permutation and the final report.
    if (swapped) {
        ExchangeWithPermutation();
        std::swap(qOther, qOtherRnd);
    }
    return 1;
}
