// Setting up the test object: partitions, group masks, contrasts, balancing sizes, the
// arrays, and the samplers that draw balanced sub-samples and restricted lists.
#include "randtests/manova.h"

#include "numeric/arrays.h"
#include "numeric/group_counting.h"
#include "numeric/helpers.h"
#include "numeric/missing_value.h"
#include "numeric/progress.h"
#include "numeric/random_lists.h"

#include <algorithm>
#include <ctime>

namespace {

// Lists hold unit numbers counted from 1 while arrays are indexed from 0, hence the subtraction of
// 1 wherever a list entry is used as an index.
void Identity(int n, int* list)
{
    for (int i = 0; i < n; i++) list[i] = i + 1;
}

// Release and forget an array of the object (nothing when it was never allocated).
template <class T>
void Release1(T*& a)
{
    if (a) free1D(a);
    a = nullptr;
}
// The extents passed to these releases must be those the array was allocated with. The pointer is
// taken by reference so that the member itself becomes null.
template <class T>
void Release2(T**& a, int n1)
{
    if (a) free2D(a, n1);
    a = nullptr;
}
template <class T>
void Release3(T***& a, int n1, int n2)
{
    if (a) free3D(a, n1, n2);
    a = nullptr;
}
template <class T>
void Release4(T****& a, int n1, int n2, int n3)
{
    if (a) free4D(a, n1, n2, n3);
    a = nullptr;
}

template <class T>
T* Vector(int n)
{
    return newVector<T>(n);
}
template <class T>
T** Matrix(int n1, int n2)
{
    return newMatrix<T>(n1, n2);
}
// dim3D and dim4D know only the element size, so the cast and sizeof(T) must name the same type.
template <class T>
T*** Array3(int n1, int n2, int n3)
{
    return static_cast<T***>(dim3D(sizeof(T), n1, n2, n3));
}
template <class T>
T**** Array4(int n1, int n2, int n3, int n4)
{
    return static_cast<T****>(dim4D(sizeof(T), n1, n2, n3, n4));
}

// Labels of a partition in which units that are the same (same(i, j)) share a group; a
// group's label is 1 + the index of its first unit, for which opens(i) is called.
template <class Same, class Opens>
void LabelByFirstUnit(int n, int* labels, Same same, Opens opens)
{
    // labels must be all 0 on entry, since 0 marks a unit without a group. Levels 2, 5, 2 give the
    // labels 1, 2, 1: unit 1 claims itself and unit 3, unit 2 opens its own group, and unit 3
    // finds nothing left to label.
    for (int i = 0; i < n; i++)
        for (int j = i; j < n; j++)
            if (labels[j] == 0 && same(i, j)) {
                // j starts at i, so the first unit of a group matches itself and the group is
                // opened once, before its label is written.
                if (labels[i] == 0) opens(i);
                labels[i] = labels[j] = i + 1;
            }
}

}  // namespace

RandomizationTestManova::RandomizationTestManova() = default;

RandomizationTestManova::~RandomizationTestManova() { FreeArrays(); }

// Requires i < k. With 4 factors the pair (1,3) skips the 3 pairs that start with factor 0, then
// one more for (1,2), and lands on 4 + 1 + 3 + 1 = 9.
int RandomizationTestManova::PairPartition(int i, int k) const
{
    // Pairs in the order (0,1), (0,2) ... (0,nF-1), (1,2) ...
    int index = 0;
    for (int a = 0; a < i; a++) index += nFactors - 1 - a;
    return nFactors + 1 + index + (k - i - 1);
}

// Takes the settings over from the input and labels only the single-factor partitions; the rows
// for the all-factor and pair partitions are allocated here but filled by SetUpFull. Pointers such
// as rawData and factorLabels still refer to the input's arrays, so the input must outlive the
// object's use of them, and FreeArrays leaves them alone.
void RandomizationTestManova::SetUpFactors(manovaInput* input)
{
    input_ = input;
    nUnits = input->nUnits;
    nVariables = input->nVariables;
    nPermutations = input->nPermutations;
    rawData = input->rawData;
    squaredDistances = input->squaredDistances;
    optContrasts = input->optContrasts;
    contrastCoefficients = optContrasts ? input->contrastCoefficients : nullptr;
    // nContrasts is null without contrasts, so each loop over contrasts must first check
    // optContrasts.
    nContrasts = optContrasts ? input->nContrasts : nullptr;
    seedInConstructor = input->seedInConstructor;
    permuteWithinNesting = input->permuteWithinNesting;
    permuteBundles = input->permuteBundles;
    bundlesWithinNesting = input->bundlesWithinNesting;
    blockDesign = input->blockDesign;
    synchronizedPermutations = input->synchronizedPermutations;
    optGroupMeans = input->optGroupMeans;
    optF = input->optF;
    nFactors = input->nFactors;
    factorLabels = input->factorLabels;
    blockFactor = input->blockFactor;
    nestingLabels = input->nestingLabels;
    bundleLabels = input->bundleLabels;
    factorNames = input->factorNames;
    unitNames = input->unitNames;
    seed = input->seed;
    language = input->language;
    digits = input->digits;
    reportEachPermutation = input->reportEachPermutation;
    permutedDataKind = input->permutedDataKind;
    removedFactors = input->removedFactors;
    intermediateTable = input->intermediateTable;
    balanceUnequal = input->balanceUnequal;
    balanceAlways = input->balanceAlways;
    testNumber = input->testNumber;
    nTests = input->nTests;
    showProgress = input->showProgress;
    mrppSquared = input->mrppSquared;
    report = input->report;

    const int n = nUnits;
    // The partitions are stored as the nFactors single factors, then the all-factor partition at
    // index nFactors, then one for each pair. Three factors give 3 + 1 + 3 = 7.
    nPartitions = nFactors + 1 + nFactors * (nFactors - 1) / 2;
    partitionLabels = Matrix<int>(nPartitions, n);
    groupCount = Vector<int>(nPartitions);
    // A partition can have as many groups as there are units, so each row has room for n labels.
    groupLabels = Matrix<int>(nPartitions, n);
    for (int f = 0; f < nFactors; f++) {
        std::copy(factorLabels[f], factorLabels[f] + n, partitionLabels[f]);
        CountGroups(n, partitionLabels[f], &groupCount[f], groupLabels[f]);
    }
}

// The order of the steps matters. The all-factor partition must be counted before DimensionArrays
// can size the group arrays, the pair partitions need arrays made there, and the masks need every
// partition labelled and counted. Call it on a new or freed object, because the array pointers are
// overwritten without a release.
void RandomizationTestManova::SetUpFull(manovaInput* input)
{
    SetUpFactors(input);
    const int n = nUnits, nF = nFactors;

    // The all-factor partition: units equal on every factor.
    LabelByFirstUnit(
        n, partitionLabels[nF],
        [&](int i, int j) {
            for (int f = 0; f < nF; f++)
                if (factorLabels[f][i] != factorLabels[f][j]) return false;
            return true;
        },
        [](int) {});
    CountGroups(n, partitionLabels[nF], &groupCount[nF], groupLabels[nF]);

    DimensionArrays();

    for (int i = 0; i < nF; i++)
        for (int k = i + 1; k < nF; k++) {
            // Pair labels follow the same first-unit rule, and the two factor levels are recorded
            // at the index of that first unit. The entries of pairLevels for the group's other
            // units are not set here.
            const int part = PairPartition(i, k);
            LabelByFirstUnit(
                n, partitionLabels[part],
                [&](int l, int m) {
                    return factorLabels[i][l] == factorLabels[i][m] &&
                           factorLabels[k][l] == factorLabels[k][m];
                },
                [&](int l) {
                    pairLevels[i][k][l][0] = factorLabels[i][l];
                    pairLevels[i][k][l][1] = factorLabels[k][l];
                });
            CountGroups(n, partitionLabels[part], &groupCount[part], groupLabels[part]);
            // True when every level of one factor occurs with every level of the other. Factors
            // with 2 and 3 groups need 6 combined groups; if only 4 occur in the data, the entry
            // is false.
            allCombinations[i][k] = groupCount[part] == groupCount[i] * groupCount[k];
        }

    // The reuse test of the synchronized design needs only the order 1 .. n: every later
    // nesting group of the first group's size then takes its permutation, members matched
    // by their order in the data.
    if (synchronizedPermutations) Identity(n, syncIndex);

    SeedAndStartClock();

    Identity(n, permutationList);
    for (int part = 0; part < nPartitions; part++)
        for (int g = 0; g < groupCount[part]; g++)
            for (int u = 0; u < n; u++)
                groupMasks[part][g][u] = groupLabels[part][g] == partitionLabels[part][u];
    std::fill(includedUnits, includedUnits + n, true);

    if (optContrasts)
        for (int f = 0; f < nF; f++)
            for (int c = 0; c < nContrasts[f]; c++) {
                // Mask 0 marks the units that take part in the contrast, mask 1 the side with
                // positive coefficients and mask 2 the side with negative ones. With coefficients
                // 1, 0, -1 for three groups, the second group is in none of them.
                bool** masks = contrastMasks[f][c];
                for (int s = 0; s < 3; s++) std::fill(masks[s], masks[s] + n, false);
                for (int g = 0; g < groupCount[f]; g++) {
                    const double a = contrastCoefficients[f][c][g];
                    for (int u = 0; u < n; u++) {
                        if (!groupMasks[f][g][u]) continue;
                        if (a != 0) masks[0][u] = true;
                        if (a > 0) masks[1][u] = true;
                        if (a < 0) masks[2][u] = true;
                    }
                }
            }

    std::fill(selectedUnits, selectedUnits + n, true);

    if (balanceUnequal) {
        bool anyUnequal = false;
        for (int part = 0; part < nPartitions; part++) {
            int smallest = n, largest = 0;
            for (int g = 0; g < groupCount[part]; g++) {
                int size = 0;
                for (int u = 0; u < n; u++) size += groupMasks[part][g][u];
                balanceGroupSizes[part][g] = size;
                smallest = std::min(smallest, size);
                largest = std::max(largest, size);
            }
            // 0 means that the groups are already equal and there is nothing to balance. Sizes 4,
            // 6, 4 give 4, while 5, 5 give 0.
            minGroupSize[part] = groupCount[part] > 0 && smallest != largest ? smallest : 0;
            anyUnequal = anyUnequal || minGroupSize[part] > 0;
        }
        balancingActive = balanceAlways || anyUnequal;
        if (optContrasts)
            for (int f = 0; f < nF; f++)
                for (int c = 0; c < nContrasts[f]; c++) {
                    for (int s = 0; s < 3; s++) {
                        int size = 0;
                        for (int u = 0; u < n; u++) size += contrastMasks[f][c][s][u];
                        contrastSideSizes[f][c][s] = size;
                    }
                    const int a = contrastSideSizes[f][c][1], b = contrastSideSizes[f][c][2];
                    // Follows the same convention for the two sides of a contrast: 7 positive and
                    // 4 negative units give 4, equal sides give 0.
                    contrastMinSize[f][c] = a == b ? 0 : std::min(a, b);
                }
    }
    // Runs last, when the partitions, masks and balancing sizes are all in place.
    BuildSumsPlan();
}

// A seed of 0 asks for one taken from the clock, and the chosen value is kept in seed. When
// seedInConstructor is false the generator is left in its present state, so the draws continue the
// caller's sequence.
void RandomizationTestManova::SeedAndStartClock()
{
    if (seedInConstructor) {
        if (seed == 0) seed = static_cast<uint32_t>(time(nullptr));
        InitRndNumberGenerator(seed);
    }
    startTime = difftime_Clock_Init();
}

bool RandomizationTestManova::DimensionArrays()
{
    const int n = nUnits, nF = nFactors, p = nVariables;
    maxGroups = 0;
    // The pair partitions are not counted yet at this point, but they need no look: units equal on
    // all factors are also equal on any two, so a pair never has more groups than the all-factor
    // partition.
    for (int part = 0; part <= nF; part++) maxGroups = std::max(maxGroups, groupCount[part]);
    // Held at 1 or more so that the contrast arrays keep a nonzero extent even if no factor has a
    // contrast.
    maxContrasts = optContrasts ? std::max(maxVector(nF, nContrasts), 1) : 1;

    groupSizes = Matrix<int>(nPartitions, n);
    groupMasks = Array3<bool>(nPartitions, maxGroups, n);
    pairLevels = Array4<int>(nF, nF, n, 2);
    allCombinations = Matrix<int>(nF, nF);
    meanVectors = Array3<double>(nPartitions, maxGroups, p);
    meanCounts = Array3<int>(nPartitions, n, p);
    includedUnits = Vector<bool>(n);
    selectedUnits = Vector<bool>(n);
    sumSquares = Matrix<double>(nF + 2, nF + 2);
    probabilities = Matrix<double>(nF + 1, nF + 1);
    sumSquaresRnd = Matrix<double>(nF + 2, nF + 2);
    degreesFreedom = Matrix<int>(nF + 2, nF + 2);
    // These arrays and the balancing ones stay null when their option is off. Code that can run
    // without the option tests the pointer or the option first.
    if (optContrasts) {
        contrastMasks = Array4<bool>(nF, maxContrasts, 3, n);
        contrastResults = Array3<double>(nF, maxContrasts, 3);
        contrastResultsRnd = Array3<double>(nF, maxContrasts, 3);
        contrastSample = Array3<bool>(nF, maxContrasts, n);
    }
    if (balanceUnequal) {
        balanceGroupSizes = Matrix<int>(nPartitions, maxGroups);
        minGroupSize = Vector<int>(nPartitions);
        if (optContrasts) {
            contrastSideSizes = Array3<int>(nF, maxContrasts, 3);
            contrastMinSize = Matrix<int>(nF, maxContrasts);
            balancedContrastCounts = Matrix<double>(nF, maxContrasts);
        }
    }
    if (synchronizedPermutations) syncIndex = Vector<int>(n);
    permutationList = Vector<int>(n);
    scratchList = Vector<int>(n);
    sampleList = Vector<int>(n);
    selectedPositions = Vector<int>(n);
    selectionChars = Vector<char>(n);
    results = new manovaResults;
    return true;
}

// The extents used here are the members set during setup, so nFactors, nUnits, nPartitions,
// maxGroups and maxContrasts must not change between allocation and release. Each pointer becomes
// null, so a second call finds nothing to release.
void RandomizationTestManova::FreeArrays()
{
    const int n = nUnits, nF = nFactors;
    Release1(groupCount);
    Release2(partitionLabels, nPartitions);
    Release2(groupLabels, nPartitions);
    Release2(groupSizes, nPartitions);
    Release3(groupMasks, nPartitions, maxGroups);
    Release4(pairLevels, nF, nF, n);
    Release2(allCombinations, nF);
    Release3(meanVectors, nPartitions, maxGroups);
    Release3(meanCounts, nPartitions, n);
    Release1(includedUnits);
    Release1(selectedUnits);
    Release2(sumSquares, nF + 2);
    Release2(probabilities, nF + 1);
    Release2(sumSquaresRnd, nF + 2);
    Release2(degreesFreedom, nF + 2);
    Release4(contrastMasks, nF, maxContrasts, 3);
    Release3(contrastResults, nF, maxContrasts);
    Release3(contrastResultsRnd, nF, maxContrasts);
    Release3(contrastSample, nF, maxContrasts);
    Release2(balanceGroupSizes, nPartitions);
    Release1(minGroupSize);
    Release3(contrastSideSizes, nF, maxContrasts);
    Release2(contrastMinSize, nF);
    Release2(balancedContrastCounts, nF);
    Release1(syncIndex);
    Release1(permutationList);
    Release1(scratchList);
    Release1(sampleList);
    Release1(selectedPositions);
    Release1(selectionChars);
    Release2(permutedData, n);
    delete results;
    results = nullptr;
    // The plan, the flags and the residual statistics are reset as well, so that nothing computed
    // for the previous data carries over into another setup.
    plan_ = SumsPlan();
    balancingActive = false;
    permutationInPlace_ = false;
    qOther = qOtherRnd = qWithin = qWithinRnd = 0;
    pOther = 1;
}

// Lends the object's own scratch arrays to the samplers without giving up ownership. The samplers
// are const and write their results only through the DrawWork they receive, so a caller can pass
// other arrays and leave the object's members unchanged.
RandomizationTestManova::DrawWork RandomizationTestManova::ObjectWork()
{
    return DrawWork{scratchList, sampleList, selectedPositions, selectedUnits, contrastSample,
                    selectionChars};
}

// Shuffles the units picked by maskA, and by maskB too if given, among their own positions; all
// other positions keep their own unit. If units 2, 4, 5 are picked and RndList gives 3, 1, 2, list
// becomes 1, 5, 3, 2, 4. list must not be scratchList or selectedPositions, which are in use while
// it is filled. An empty selection leaves 1 .. n.
void RandomizationTestManova::SelectPositions(int n, int* list, const bool* maskA, const bool* maskB,
                                              DrawWork& w) const
{
    int m = 0;
    for (int i = 0; i < n; i++)
        if (maskA[i] && (!maskB || maskB[i])) w.selectedPositions[m++] = i + 1;
    RndList(m, w.scratchList);
    Identity(n, list);
    for (int j = 0; j < m; j++) list[w.selectedPositions[j] - 1] = w.selectedPositions[w.scratchList[j] - 1];
}

void RandomizationTestManova::RndListSelect_(int n, int* list, const bool* mask)
{
    DrawWork w = ObjectWork();
    SelectPositions(n, list, mask, nullptr, w);
}

void RandomizationTestManova::RndListTwoSelect_(int n, int* list, const bool* maskA, const bool* maskB)
{
    DrawWork w = ObjectWork();
    SelectPositions(n, list, maskA, maskB, w);
}

// Marks in selectedUnits a random subset with the same number of units from each all-factor group,
// drawn without replacement. When there is nothing to balance and balancing is not forced, every
// unit is selected and no list is drawn.
void RandomizationTestManova::DrawBalancedSample(DrawWork& w) const
{
    const int n = nUnits, all = nFactors;
    std::fill(w.selectedUnits, w.selectedUnits + n, false);
    const int m = minGroupSize ? minGroupSize[all] : 0;
    if (m <= 0 && !balanceAlways) {
        std::fill(w.selectedUnits, w.selectedUnits + n, true);
        return;
    }
    for (int g = 0; g < groupCount[all]; g++) {
        const bool* group = groupMasks[all][g];
        // A group already at the smallest size is taken whole, which spares a draw. With
        // balanceAlways this shortcut is skipped and the group goes through the sampler too.
        if (m >= balanceGroupSizes[all][g] && !balanceAlways) {
            for (int u = 0; u < n; u++)
                if (group[u]) w.selectedUnits[u] = true;
            continue;
        }
        SelectPositions(n, w.sampleList, group, nullptr, w);
        int taken = 0;
        // The group's positions hold its members in random order, so reading the first m of them
        // gives a random sample. For the group 2, 4, 5 with m = 2 and the list 1, 5, 3, 2, 4,
        // units 5 and 2 are selected. When m is 0 there is no limit and the whole group is taken.
        for (int k = 0; k < n && (m == 0 || taken < m); k++)
            if (group[k]) {
                w.selectedUnits[w.sampleList[k] - 1] = true;
                taken++;
            }
    }
}

// Requires contrasts, since it reads nContrasts unchecked; SampleObjSelect_Contrasts makes that
// check. Each contrast has its own sample, independent of selectedUnits.
void RandomizationTestManova::DrawContrastSamples(DrawWork& w) const
{
    const int n = nUnits;
    for (int f = 0; f < nFactors; f++)
        for (int c = 0; c < nContrasts[f]; c++) {
            bool* sample = w.contrastSample[f][c];
            bool** masks = contrastMasks[f][c];
            std::fill(sample, sample + n, false);
            const int m = contrastMinSize ? contrastMinSize[f][c] : 0;
            if (m <= 0 && !balanceAlways) {
                for (int u = 0; u < n; u++) sample[u] = masks[1][u] || masks[2][u];
                continue;
            }
            // The positive and the negative side are sampled one after the other into the same
            // array, m units from each, so the sample is the union of two equal parts.
            for (int side = 1; side <= 2; side++) {
                SelectPositions(n, w.sampleList, masks[side], nullptr, w);
                int taken = 0;
                for (int k = 0; k < n && (m == 0 || taken < m); k++)
                    if (masks[side][k]) {
                        sample[w.sampleList[k] - 1] = true;
                        taken++;
                    }
            }
        }
}

void RandomizationTestManova::SampleObjSelect()
{
    DrawWork w = ObjectWork();
    DrawBalancedSample(w);
}

void RandomizationTestManova::SampleObjSelect_Contrasts()
{
    if (!optContrasts) return;
    DrawWork w = ObjectWork();
    DrawContrastSamples(w);
}

// With nesting or bundles the list comes from the nested samplers, which are not given selected;
// it applies only to free permutation. The synchronized form also passes syncIndex, filled with 1
// .. n in SetUpFull.
void RandomizationTestManova::DrawList(int* list, const bool* selected) const
{
    const int n = nUnits;
    if (permuteWithinNesting || permuteBundles) {
        if (synchronizedPermutations)
            RndListNestedSynchronized(n, permuteWithinNesting, nestingLabels, permuteBundles, bundleLabels,
                                      bundlesWithinNesting, list, true, syncIndex);
        else
            RndListNestedNew(n, permuteWithinNesting, nestingLabels, permuteBundles, bundleLabels,
                             bundlesWithinNesting, list);
        return;
    }
    // Starting from 1 .. n means that a position the selection leaves alone still refers to its
    // own unit.
    Identity(n, list);
    RndListSelect(n, list, selected);
}

// With balancing active the units come from contrastSample, so DrawContrastSamples must have run
// on the same DrawWork before this. Otherwise every unit with a nonzero coefficient takes part.
void RandomizationTestManova::DrawContrastList(int f, int c, int* list, DrawWork& w) const
{
    const int n = nUnits;
    const bool* selection = balancingActive ? w.contrastSample[f][c] : contrastMasks[f][c][0];
    if (permuteWithinNesting || permuteBundles) {
        // The nested sampler takes the selection as a char array, so the mask is copied for each
        // draw and the stored mask itself is never handed over.
        for (int u = 0; u < n; u++) w.selection[u] = selection[u];
        RndListNestedSelect(n, permuteWithinNesting, nestingLabels, permuteBundles, bundleLabels,
                            bundlesWithinNesting, list, w.selection);
        return;
    }
    Identity(n, list);
    RndListSelect(n, list, selection);
}

void RandomizationTestManova::SetElapsedTime(float seconds) { elapsedTime = seconds; }

// The struct is filled with pointers to the object's own arrays, so the results must be used
// before FreeArrays or the destructor releases them. It needs a completed setup, because results
// is allocated in DimensionArrays.
manovaResults RandomizationTestManova::GetManovaResults()
{
    results->sumSquares = sumSquares;
    results->probabilities = probabilities;
    results->meanVectors = meanVectors;
    results->contrastResults = optContrasts ? contrastResults : nullptr;
    results->qOther = qOther;
    results->pOther = pOther;
    results->elapsedTime = elapsedTime;
    return *results;
}

// Overwrites the diagonal and upper triangle only; entries below the diagonal keep their values.
// For contrasts the probability sits in slot 1 of the three results, and slots 0 and 2 are
// untouched.
bool RandomizationTestManova::ReplaceProbabilities(const double* const* P, const double* const* contrastP)
{
    for (int i = 0; i <= nFactors; i++)
        for (int j = i; j <= nFactors; j++) probabilities[i][j] = P[i][j];
    if (optContrasts && contrastP)
        for (int f = 0; f < nFactors; f++)
            for (int c = 0; c < nContrasts[f]; c++) contrastResults[f][c][1] = contrastP[f][c];
    return true;
}

// Does nothing without raw data, as when only distances were supplied. nParts limits the work to
// the leading partitions, so nFactors covers the single factors and nFactors + 1 adds the
// all-factor partition.
void RandomizationTestManova::ComputeGroupMeans(int nParts)
{
    if (!optGroupMeans || !rawData) return;
    const int n = nUnits, p = nVariables;
    for (int part = 0; part < nParts; part++) {
        HandleEventInfoWhere("Randomization");
        for (int g = 0; g < groupCount[part]; g++) {
            int size = 0;
            for (int u = 0; u < n; u++) size += partitionLabels[part][u] == groupLabels[part][g];
            groupSizes[part][g] = size;
            for (int v = 0; v < p; v++) {
                double sum = 0;
                int count = 0;
                // Missing values are left out variable by variable, so the divisor can be smaller
                // than the group size. A group with the values 2, missing, 4 has size 3, count 2
                // and mean 3.
                for (int u = 0; u < n; u++)
                    if (partitionLabels[part][u] == groupLabels[part][g] && rawData[u][v] != missingValue) {
                        sum += rawData[u][v];
                        count++;
                    }
                meanCounts[part][g][v] = count;
                // A variable missing in every unit of the group has no mean.
                meanVectors[part][g][v] = count > 0 ? sum / count : missingValue;
            }
        }
    }
}

// Copies the lower triangle over the upper one, so the lower triangle must still hold the original
// distances. The diagonal is not touched.
void RandomizationTestManova::RestoreDistances()
{
    double** D = input_->distances;
    for (int j = 0; j < nUnits; j++)
        for (int k = j + 1; k < nUnits; k++) D[j][k] = D[k][j];
}
