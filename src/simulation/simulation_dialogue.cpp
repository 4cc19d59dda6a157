/*
 * Sets up a simulated metacommunity from console answers: the dialogue fills a SimulationSettings
 * with counts, option letters and file names, and the reader then loads the named files into
 * arrays that hang from the same object. The order of calls matters, because the reader sizes its
 * arrays from the counts and picks files by the option letters. The session globals are allocated
 * from those counts too, and they must exist before the analysis settings are asked, since that
 * step reads and writes the per-trait globals. Releasing the globals needs the settings with
 * unchanged counts. Failures while reading a data file leave as thrown integer codes.
 */
#include "simulation/simulation_dialogue.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <vector>

#include "analysis/settings_dialogue.h"
#include "numeric/arrays.h"
#include "numeric/checked_input.h"
#include "numeric/console.h"
#include "numeric/helpers.h"
#include "numeric/random_lists.h"
#include "numeric/standardization.h"
#include "numeric/statistics.h"
#include "numeric/subsets.h"
#include "session/answers.h"
#include "session/globals.h"
#include "simulation/assembly_model.h"
#include "simulation/step_files.h"

namespace {

// Held as a double because the bounds of the input helpers are doubles; a double represents this
// integer exactly, so the limit is not rounded past the int range.
constexpr double INT = INT_MAX;
// The steepest slope accepted for a logistic curve: minus the largest float.
constexpr double steepestSlope = -3.4028234663852886e38;
// The largest grid side whose number of sites, g x g, stays within int.
constexpr int largestGridSide = 46340;

// Answers are read as doubles even for whole quantities, so one range check serves both kinds; the
// callers narrow the result afterwards.
double Number(double min, double max) { return ReadNumberIn("%lf", "-", min, max); }
// The conversion drops a fraction, so 2.7 would become 2. Both bounds must lie within int, because
// converting a larger double to int is undefined.
int Count(double min, double max) { return static_cast<int>(Number(min, max)); }
bool Yes() { return ReadCharIn("y n") == 'y'; }
char Letter(const char* accepted) { return static_cast<char>(ReadCharIn(accepted)); }

// Reads a file name until it opens, and closes the file again: it is read after the dialogue.
void FileName(char* name)
{
    std::fclose(ReadDataFileName(name));
}

// Two bounds, each in [lowest, highest].
void Bounds(SimRange* range, double lowest, double highest)
{
    range->min = Number(lowest, highest);
    range->max = Number(lowest, highest);
}

// A slope range: the minimum up to -0.01, then the maximum from the minimum to -0.01.
void SlopeRange(SimRange* range)
{
    // Keeping the upper limit at -0.01 excludes zero and positive slopes, so the curve descends.
    // After a first answer of -5, the second is accepted from -5 to -0.01, which keeps min <= max.
    range->min = Number(steepestSlope, -0.01);
    range->max = Number(range->min, -0.01);
}

// Used as a printf format, so it must keep exactly one %d, which receives the number of OTUs.
const char perOTUFilePrompt[] =
    "Name of the file with a matrix of %d OTU with the two parameters of the logistic function for each OTU: \n"
    "The parameters are: (1) center: the position of the center of antisymmetry (0 = xmin, 1 = xmax) and (2) "
    "slope of the tangent in the center of antisymmetry of the function (<0) )\n";

// A per-OTU parameter question answered d (file) or r (random centre and slope ranges).
void LogisticSource(const SimulationSettings& s, const char* question, char* source, char* file,
                    const char* centrePrompt, const char* slopePrompt, SimRange* centre, SimRange* slope)
{
    std::fprintf(out, "%s", question);
    *source = Letter("d r");
    if (*source == 'd') {
        std::fprintf(out, perOTUFilePrompt, s.nOTUs);
        FileName(file);
    } else {
        std::fprintf(out, "%s", centrePrompt);
        Bounds(centre, 0, 1);
        std::fprintf(out, "%s", slopePrompt);
        SlopeRange(slope);
    }
}

// ---- Reading the input files ----

// A data file of the experiment, opened again by name; its values are read as numbers in
// order, skipping what is not a number; too few numbers end the run with code 2.
class InputFile {
public:
    // Only the pointer to the name is kept, so the caller's buffer must outlive the object. When
    // opening fails the constructor throws 4, and the destructor does not run for the half-built
    // object.
    explicit InputFile(const char* name) : name_(name), f_(fopenck(name, nullptr, "r"))
    {
        if (f_ == nullptr) throw 4;
    }
    ~InputFile()
    {
        if (f_ != nullptr) std::fclose(f_);
    }
    // The object owns the open handle; a copy would close the same handle a second time.
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    // Returns the next number and moves the file position on, so the order of calls decides which
    // array cell gets which value.
    double Next()
    {
        double x = 0;
        if (freadck1(f_, "%lf", &x, name_) == 0) {
            // The throw unwinds through the destructor, which would close the handle again if the
            // member still held it.
            f_ = nullptr;  // closed by the reader
            throw 2;
        }
        return x;
    }
    // Fills row by row, with the column index running fastest. The caller must have allocated at
    // least rows x cols cells.
    void Matrix(int rows, int cols, double** m)
    {
        for (int i = 0; i < rows; i++)
            for (int j = 0; j < cols; j++) m[i][j] = Next();
    }
    // A value that cannot stand where it is: reported as an unreadable value (code 2).
    [[noreturn]] void Refuse()
    {
        // The handle is taken out of the member before it is passed on, so that the destructor
        // finds null and leaves it alone if the call ends by throwing.
        FILE* f = f_;
        f_ = nullptr;
        checked_input_detail::FailedRead(f, name_);
    }

private:
    const char* name_;
    FILE* f_;
};

// Allocates *target (rows x cols), so that the settings own it even when the file ends
// short, and fills it from the file.
void ReadMatrix(const char* name, int rows, int cols, double*** target)
{
    *target = newMatrix<double>(rows, cols);
    InputFile f(name);
    f.Matrix(rows, cols, *target);
}

// With a data matrix, keeps the raw values and derives standardized ones plus per-trait
// statistics. With a correlation matrix, reads the correlations of the base traits and then, from
// the same open file, the pairs that form the product traits.
void ReadTraits(SimulationSettings* s)
{
    const int O = s->nOTUs, t = s->nTraits;
    if (s->traitSource == 't') {
        ReadMatrix(s->traitFile, O, t, &s->traitRaw);
        s->traitData = newMatrix<double>(O, t);
        s->traitMean = newVector<double>(t);
        s->traitSD = newVector<double>(t);
        s->traitMin = newVector<double>(t);
        s->traitMax = newVector<double>(t);
        // Matrices are stored by OTU, while the statistics helpers take one contiguous vector, so
        // each trait is copied into this buffer first. It is reused for both passes.
        std::vector<double> column(static_cast<size_t>(O));
        for (int k = 0; k < t; k++) {
            for (int o = 0; o < O; o++) column[size_t(o)] = s->traitRaw[o][k];
            // Mean and deviation come from the raw values; taken after standardization they would
            // no longer describe the original scale of the trait.
            MeanStDev(O, column.data(), &s->traitMean[k], &s->traitSD[k]);
        }
        // Source and destination differ here, so the raw matrix survives next to the standardized
        // one.
        ZStandardizationColsMV(O, t, s->traitRaw, s->traitData);
        // This second pass must follow the standardization, because the minimum and maximum are
        // those of the standardized values, not of the raw ones.
        for (int k = 0; k < t; k++) {
            for (int o = 0; o < O; o++) column[size_t(o)] = s->traitData[o][k];
            s->traitMin[k] = minVector(O, column.data());
            s->traitMax[k] = maxVector(O, column.data());
        }
        return;
    }
    // Product traits are counted within the total: with 5 traits of which 2 are products, the
    // correlation matrix is 3 x 3 and two pairs follow it.
    const int base = t - s->nProductTraits;
    s->traitCorrelation = newMatrix<double>(base, base);
    // At least one row is requested, so the allocation is never asked for zero rows when there are
    // no product traits.
    s->productPairs = newMatrix<int>(std::max(s->nProductTraits, 1), 2);
    InputFile f(s->traitFile);
    f.Matrix(base, base, s->traitCorrelation);
    for (int i = 0; i < s->nProductTraits; i++)
        for (int k = 0; k < 2; k++) {
            // Trait numbers are one-based in the file and stored zero-based. With 3 base traits, 3
            // is stored as 2 and 4 is refused. The comparison is negated as a whole so that a NaN,
            // which fails both tests, is refused as well.
            const double trait = f.Next();
            // A product of traits outside the base traits would read beyond them.
            if (!(trait >= 1 && trait < base + 1)) f.Refuse();
            s->productPairs[i][k] = static_cast<int>(trait) - 1;
        }
}

// One row for each of the n OTUs or sites, with the centre in column 0 and the slope in column 1.
void ReadPairs(const char* name, int n, double*** target)
{
    ReadMatrix(name, n, 2, target);
}

} // namespace

// Asks the questions in a fixed order in which later prompts and limits depend on earlier answers.
// Data files are only checked to open here; their contents are loaded by ReadSimulationInputFiles.
// Fields belonging to a branch that was not chosen are mostly left as they were, so the option
// letters decide which ones count.
void SimulationDialogue(SimulationSettings* s)
{
    std::fprintf(out, "Specify the number of communities (sites): ");
    s->nSites = Count(1, INT);
    std::fprintf(out, "Specify the number of OTUs: ");
    s->nOTUs = Count(1, INT);
    std::fprintf(out, "Specify the number of traits: ");
    s->nTraits = Count(1, INT);
    const int O = s->nOTUs, t = s->nTraits;

    std::fprintf(out, "Input is a %d OTUs x %d traits matrix (t) or a trait x traits correlation matrix (c)? t/c ", O, t);
    s->traitSource = Letter("t c");
    if (s->traitSource == 't') {
        std::fprintf(out, "Name of the file with trait data matrix (%d OTUs x %d traits):\n", O, t);
        FileName(s->traitFile);
    } else {
        std::fprintf(out, "Among the %d traits, are some of these to be generated as the product of other two traits? y/n ",
                     t);
        s->nProductTraits = 0;
        if (Yes()) {
            // With a single trait the upper limit is 0, so the only accepted answer is no
            // products.
            std::fprintf(out, "Specify the number of trait combinations: ");
            // At least one base trait must remain to form the products from.
            s->nProductTraits = Count(0, t - 1);
        }
        const int base = t - s->nProductTraits;
        std::fprintf(out, "Name of the file with full trait correlation matrix (%d traits x %d traits):\n", base, base);
        FileName(s->traitFile);
        if (s->nProductTraits > 0)
            std::fprintf(out,
                         "The additional %d trait combinations to be generated should be indicated after the "
                         "correlation matrix in the same file.\n",
                         s->nProductTraits);
        std::fprintf(out, "Generate OTUs x traits matrix with uniform (u) or normal (n) distribution of values in each "
                          "trait? u/n ");
        // The letter is turned into a code at once: 1 stands for uniform and 2 for normal, the
        // same coding as used for the environmental factors below.
        s->traitDistribution = Letter("u n") == 'u' ? 1 : 2;
    }

    std::fprintf(out, "Include dispersal limitation in the metacommunity simulation? y/n ");
    s->dispersalOpt = Yes();
    // Reset first, because the priority question is asked only when dispersal limitation is on;
    // without this an earlier value could remain.
    s->priorityOpt = false;
    if (s->dispersalOpt) {
        std::fprintf(out,
                     "Specify for each OTU the parameters for local seed dispersal kernel (d), or generate the "
                     "parameters (center and slope) of the logistic function at random (r), or use for the center "
                     "parameter one among the %d traits (t)? d/r/t ",
                     t);
        s->dispersalSource = Letter("d r t");
        if (s->dispersalSource == 'd') {
            std::fprintf(out,
                         "Name of the file with a matrix of %d OTU with the two parameters of the logistic function "
                         "for each OTU: \nThe parameters are: (1) center: the position of the center of antisymmetry "
                         "of the function (0 = xmin, 1 = xmax) and (2) slope of the tangent in the center of "
                         "antisymmetry (<0) )\n",
                         O);
            FileName(s->dispersalFile);
        } else {
            if (s->dispersalSource == 'r') {
                std::fprintf(out, "Specify the minimum and maximum center of antisymmetry of the logistic function for "
                                  "the dispersal kernel (0-1, values approaching one result in farther high dispersal "
                                  "probabilities): ");
                Bounds(&s->dispersalCentre, 0, 1);
            } else {
                std::fprintf(out,
                             "Specify which trait, among %d traits, is to be used as center of antisymmetry of the "
                             "logistic function for the dispersal kernel (trait values will be normalized in the 0-1 "
                             "range, as they approach one result in farther high dispersal probabilities): ",
                             t);
                // Kept one-based as typed, unlike the product pairs, which are stored zero-based.
                // Code that indexes a trait array with it must subtract 1.
                s->dispersalTrait = Count(1, t);
            }
            std::fprintf(out, "Specify the range for the slope (negative) in the center of antisymmetry of the "
                              "logistic function for the dispersal kernel (<0, more negative values result in steeper "
                              "descending): ");
            SlopeRange(&s->dispersalSlope);
        }
        std::fprintf(out, "Include priority effects in the metacommunity simulation (seed arrival weighting by OTU "
                          "abundance)? y/n ");
        s->priorityOpt = Yes();
    }

    std::fprintf(out, "Specify community site coordinates (c), generate coordinates at random (r), or generate a grid of "
                      "sites? c/r/g ");
    s->siteSource = Letter("c r g");
    // Zero means that the sites do not form a grid. The later questions on spatial autocorrelation
    // and on pooling test this value instead of the site letter.
    s->gridSide = 0;
    if (s->siteSource == 'c') {
        std::fprintf(out, "Name of the file with X and Y coordinates for %d sites (2 rows):\n", s->nSites);
        FileName(s->coordinatesFile);
    } else if (s->siteSource == 'g') {
        std::fprintf(out, "Specify the number of rows (or columns) for the grid (>= 3): ");
        s->gridSide = Count(3, largestGridSide);
        // The limit on the side makes this product fit: 46340 x 46340 is 2147395600, while 46341 x
        // 46341 would already exceed the largest int.
        const int sites = s->gridSide * s->gridSide;
        if (sites != s->nSites) std::fprintf(out, "The number of community sites was adjusted to %d.\n", sites);
        // The grid overrides the number of sites given at the start: a side of 5 yields 25 sites
        // whatever was typed before.
        s->nSites = sites;
    }
    // Taken only now, after a possible grid adjustment. An earlier copy would give wrong sizes in
    // the prompts and wrong limits for capacity and sample size.
    const int N = s->nSites;

    std::fprintf(out, "Specify the number of factors: ");
    s->nFactors = Count(1, INT);
    const int F = s->nFactors;
    std::fprintf(out, "Specify the environmental data as a %d factors x %d sites matrix (e) or generate the data (c)? e/c ",
                 F, N);
    s->envSource = Letter("e c");
    // Stays 0 unless a grid is used and autocorrelation is requested. The letter p then means that
    // the grain array is filled, and i that the block sizes are; the other array is not allocated
    // here.
    s->spatialMode = 0;
    if (s->envSource == 'e') {
        std::fprintf(out, "Name of the file with matrix of %d sites x %d factors with initial ecosystem conditions:\n", N, F);
        FileName(s->envFile);
    } else {
        if (s->gridSide > 0) {
            std::fprintf(out, "Generate spatially autocorrelated factor values? y/n ");
            if (Yes()) {
                std::fprintf(out, "Specify for each environmental factor the grain of spatial autocorrelation (p) or the "
                                  "number of cells in adjacent rows (or columns) that will take identical values (i)? "
                                  "p/i ");
                s->spatialMode = Letter("p i");
                if (s->spatialMode == 'p') {
                    std::fprintf(out, "Specify for each environmental factor the grain of spatial autocorrelation "
                                      "(0-0.95, from fine to coarse): ");
                    s->grain = newVector<double>(F);
                    for (int f = 0; f < F; f++) s->grain[f] = Number(0, 0.95);
                } else {
                    std::fprintf(out, "Specify for each environmental factor the number of cells in adjacent rows (or "
                                      "columns) that will take identical values: ");
                    s->blockSize = newVector<int>(F);
                    // A block holds at least one cell.
                    for (int f = 0; f < F; f++) s->blockSize[f] = Count(1, s->gridSide);
                }
            }
        }
        std::fprintf(out, "Name of the file with full factor correlation matrix (%d factors x %d factors):\n", F, F);
        // The same field names two kinds of file: the site conditions after answer e, or this
        // factor correlation matrix after c. The reader tells them apart by envSource.
        FileName(s->envFile);
        std::fprintf(out, "Generate factors x sites matrix with uniform (u) or normal (n) distribution of values in each "
                          "factor? u/n ");
        s->envDistribution = Letter("u n") == 'u' ? 1 : 2;
        std::fprintf(out, "Specify factor(s) with all initial values equal to zero irrespective of the previous settings? "
                          "y/n ");
        // Allocated before the question, so the array exists after either answer; a no writes
        // nothing into it.
        s->zeroedFactors = newVector<int>(F);
        if (Yes()) {
            std::fprintf(out, "Specify which factors should be set to zero initial values:\nFactors:\t");
            for (int f = 0; f < F; f++) std::fprintf(out, "%d\t", f + 1);
            std::fprintf(out, "\n\t\t\t");
            for (int f = 0; f < F; f++) s->zeroedFactors[f] = static_cast<int>(ReadNumberIn("%d", "0 1"));
        }
    }

    std::fprintf(out, "Consider double interactions between factors? y/n ");
    s->interactionsOpt = Yes();
    s->squaredInteractionsOpt = false;
    if (s->interactionsOpt) {
        // Each unordered pair of distinct factors adds one predictor: 4 factors give 4 + 6 = 10.
        // This count sets the number of rows in the environmental matrix and of columns in the
        // response matrix.
        s->nPredictors = F + F * (F - 1) / 2;
        std::fprintf(out, "Use squared interaction between factors? y/n ");
        s->squaredInteractionsOpt = Yes();
        std::fprintf(out,
                     "Name of the file with matrix of parameters for linear models of community responses to ecosystem "
                     "conditions (%d traits by %d ecosystem predictor variables and their double interaction(s)):\n",
                     t, s->nPredictors);
    } else {
        s->nPredictors = F;
        std::fprintf(out,
                     "Name of the file with matrix of parameters for linear models of community responses to ecosystem "
                     "conditions (%d traits by %d ecosystem predictor variables): ",
                     t, F);
    }
    FileName(s->responseFile);
    std::fprintf(out,
                 "Name of the file with matrix of parameters for linear models of community effects on ecosystem "
                 "conditions (%d ecosystem variables by %d predictor traits):\n",
                 F, t);
    FileName(s->effectFile);

    std::fprintf(out, "Specify for each site the parameters for the inertia to community effects on ecosystem conditions "
                      "(d), or generate the parameters (center and slope) of the logistic function at random (r)? d/r ");
    s->inertiaSource = Letter("d r");
    if (s->inertiaSource == 'd') {
        std::fprintf(out,
                     "Name of the file with a matrix of %d sites with the two parameters of the logistic function for "
                     "each site: \nThe parameters are: (1) center: the position of the center of antisymmetry of the "
                     "function (0 = xmin, 1 = xmax) and (2) slope of the tangent in the center of antisymmetry (<0) )\n",
                     N);
        FileName(s->inertiaFile);
    } else {
        std::fprintf(out, "Specify the minimum and maximum center of antisymmetry of the logistic function for site "
                          "inertia (0-1, values approaching one result in sustained high inertia of environmental "
                          "variables even under increased community changes): ");
        Bounds(&s->inertiaCentre, 0, 1);
        std::fprintf(out, "Specify the range for the slope (negative) in the center of antisymmetry of the logistic "
                          "function for site inertia (<0, more negative values result in steeper decrease in inertia of "
                          "environmental variables affected by community changes): ");
        SlopeRange(&s->inertiaSlope);
    }

    std::fprintf(out, "Weight abundances of OTUs by their age in each community? y/n ");
    s->ageWeightingOpt = Yes();

    LogisticSource(*s,
                   "Specify for each OTU the parameters (center and slope) of the logistic function relating "
                   "probability of survival to distance between OTU traits and expected community traits (d), or "
                   "generate the parameters at random (r)? d/r ",
                   &s->survivalSource, s->survivalFile,
                   "Specify the minimum and maximum center of antisymmetry of the logistic function for the survival "
                   "probability (0-1, values approaching one result in same survival probabilities for traits farther "
                   "from optimal): ",
                   "Specify the range for the slope (negative) in the center of antisymmetry of the logistic function "
                   "for the survival probability (<0, more negative values result in steeper descending): ",
                   &s->survivalCentre, &s->survivalSlope);
    LogisticSource(*s,
                   "Specify for each OTU the parameters for the density dependence function (d), or generate the "
                   "parameters (center and slope) of the logistic function at random (r)? d/r ",
                   &s->densitySource, s->densityFile,
                   "Specify the minimum and maximum center of antisymmetry of the logistic function for density "
                   "dependence (0-1, values approaching one result in high survival probabilities at high population "
                   "densities : ",
                   "Specify the range for the slope (negative) in the center of antisymmetry of the logistic function "
                   "for density dependence (<0, more negative values result in steeper descending): ",
                   &s->densityCentre, &s->densitySlope);

    std::fprintf(out, "Specify for each OTU the relative fecundity (f), or generate relative fecundity at random (r)? f/r ");
    s->fecunditySource = Letter("f r");
    if (s->fecunditySource == 'f') {
        std::fprintf(out, "Name of the file with a vector of relative fecundity values (0-1) for %d OTUs: )\n", O);
        FileName(s->fecundityFile);
    } else {
        std::fprintf(out, "Specify the minimum and maximum random relative fecundity values (0-1): ");
        s->fecundityRange.min = Number(0, 1);
        // The first answer becomes the lower limit of the second, so the range cannot be inverted;
        // equal answers give a fixed fecundity.
        s->fecundityRange.max = Number(s->fecundityRange.min, 1);
    }

    std::fprintf(out, "Specify for each OTU the maximum lifespan in years (d), or generate maximum lifespan at random (r)? d/r ");
    s->lifespanSource = Letter("d r");
    if (s->lifespanSource == 'd') {
        std::fprintf(out, "Name of the file with a vector of maximum lifespan values (years) for %d OTUs: )\n", O);
        FileName(s->lifespanFile);
    } else {
        std::fprintf(out, "Specify the minimum and maximum random lifespan values (years): ");
        // Zero is accepted as a lifespan, and the second limit starts from the first answer, as
        // for fecundity.
        s->lifespanMin = Count(0, INT);
        s->lifespanMax = Count(s->lifespanMin, INT);
    }

    LogisticSource(*s,
                   "Specify for each OTU the parameters for the age-related survivorship function (d), or generate the "
                   "parameters (center and slope) of the logistic function at random (r)? d/r ",
                   &s->ageSource, s->ageFile,
                   "Specify the minimum and maximum center of antisymmetry of the logistic function for age-related "
                   "survivorship (0-1, values approaching one result in high survival probabilities at old ages: ",
                   "Specify the range for the slope (negative) in the center of antisymmetry of the logistic function "
                   "for age-related survivorship (<0, more negative values result in steeper descending with age): ",
                   &s->ageCentre, &s->ageSlope);

    // The capacity (N x maximum average) and the saturation bound (25 x maximum average)
    // must both stay within int.
    std::fprintf(out, "Specify the maximum average number of individuals per community: ");
    // For 100 sites the first quotient, 21474836, is the smaller one; for 10 sites it is the
    // second, 85899345. At least 1 is allowed in every case, since N itself is an int.
    s->maxAverage = Count(1, std::min(INT_MAX / N, INT_MAX / 25));
    s->capacity = N * s->maxAverage;
    std::fprintf(out, "Specify the duration of the simulation (in years): ");
    s->years = Count(1, INT);
    std::fprintf(out, "Specify the number of iterations (cycles of colonization and extinction) per year: ");
    // Dividing by the years already given keeps the product on the next line within int.
    s->iterationsPerYear = Count(1, INT_MAX / s->years);
    s->nIterations = s->years * s->iterationsPerYear;
    // The right-hand side cannot overflow, thanks to the limit put on maxAverage. After a change
    // the total is recomputed from the new yearly count, so the two fields agree.
    if (s->nIterations < 25 * s->maxAverage) {
        s->iterationsPerYear = 25 * s->maxAverage / s->years;
        s->nIterations = s->years * s->iterationsPerYear;
        std::fprintf(out,
                     "The number of iterations (cycles of colonization and extinction) per year was adjusted to %d to "
                     "secure saturation in the process.",
                     s->iterationsPerYear);
    }
    std::fprintf(out, "Specify the threshold (proportion) of the maximum average number of individuals per community after "
                      "which OTU richness and number of OTU colonizations and extinctions are recorded: ");
    s->threshold = Number(0, 1);

    std::fprintf(out, "Evaluate type I error or power? y/n ");
    s->powerMode = Yes();
    if (s->powerMode) {
        std::fprintf(out, "Specify the number of simulated data sets: ");
        s->nDataSets = Count(1, INT);
        std::fprintf(out, "Specify the alpha threshold for Ho rejection: ");
        s->alpha = Number(0, 1);
        std::fprintf(out, "Save intermediate results of power analysis? y/n ");
    } else {
        // Without the power evaluation there is a single data set and no rejection threshold; both
        // fields are still set, so later code need not treat them as missing.
        s->nDataSets = 1;
        s->alpha = 0;
        std::fprintf(out, "Save step-by-step simulated community development? y/n (may generate huge files) ");
    }
    // This one answer belongs to whichever question was printed last in the two branches above, so
    // its meaning depends on the mode.
    s->saveAnswer = Yes();
    // Step files are tied to a single run and stay off in power mode even after a yes. Results per
    // data set are printed in a single run whatever the answer, but in power mode only after a
    // yes.
    s->saveSteps = s->saveAnswer && !s->powerMode;
    s->printPerDataSet = s->saveAnswer || !s->powerMode;

    std::fprintf(out, "\nInitialization of the random number generator: \n");
    std::fprintf(out, "   1  automatic (taken from the clock)\n");
    std::fprintf(out, "   2  specified by the user\n");
    std::fprintf(out, "Type option no.: ");
    seedOpt = static_cast<int>(ReadNumberIn("%d", "1 2"));
    if (seedOpt == 1) {
        // The clock has a resolution of seconds here, so two runs started within the same second
        // get the same seed.
        rseed = static_cast<unsigned int>(std::time(nullptr));
    } else {
        std::fprintf(out, "\nEnter seed (integer in the 0 to %u interval):\n", 4294967295u);
        // Number is used and not Count, because seeds above the largest int are accepted and would
        // not survive a conversion through int. A double holds each integer up to 4294967295
        // exactly.
        rseed = static_cast<unsigned int>(Number(0, 4294967295.0));
    }

    if (s->gridSide > 0) {
        std::fprintf(out, "\nPerform the analyses using the full simulated metacommunity (f), a random sample (r), or the "
                          "full metacommunity with pooled adjacent units? f/s/p ");
        // Pooling is offered only here because it merges adjacent rows and columns, which needs a
        // grid.
        s->samplingMode = Letter("f s p");
    } else {
        std::fprintf(out, "\nPerform the analyses using the full simulated metacommunity or a random sample? f/s ");
        // A sample needs at least 3 of the sites: with fewer sites only the full set is offered.
        s->samplingMode = Letter(N < 3 ? "f" : "f s");
    }
    if (s->samplingMode == 's') {
        std::fprintf(out, "Specify sample size: ");
        // The range cannot be empty: a grid has at least 9 sites, and without a grid the letter s
        // is accepted only from 3 sites up.
        s->sampleSize = Count(3, N);
    } else if (s->samplingMode == 'p') {
        std::fprintf(out, "Specify the number of adjacent rows (or columns) to be pooled in the grid: ");
        // Half the side is the limit, so at least two blocks fit along each side: a side of 7
        // allows pooling 1 to 3 rows.
        s->pooledRows = Count(1, s->gridSide / 2);
        int b = s->gridSide / s->pooledRows;
        // Rounds the number of blocks up when the pooled rows do not divide the side. A side of 10
        // pooled by 3 gives 3 blocks covering 81 of 100 sites, so a fourth, narrower one is added;
        // a side of 9 is covered exactly and keeps 3.
        if (int64_t(b) * s->pooledRows * b * s->pooledRows < N) b++;
        s->blocksPerSide = b;
    }
    std::fprintf(out, "Trim OTUs absent in all simulated communities? y/n ");
    s->trimAnswer = Letter("y n");
    std::fprintf(out, "\nUse Beals transformed composition matrix (Y) or the composition matrix (W) in every matrix "
                      "correlation involving matrix Y (e.g., XY or XW)?  b/w ");
    s->bealsAnswer = Letter("b w");
}

// Loads the files that the dialogue's answers call for, and derives the flags that depend on their
// contents. Each array is attached to the settings before it is filled, so a read that throws
// midway does not lose the memory.
void ReadSimulationInputFiles(SimulationSettings* s)
{
    const int N = s->nSites, O = s->nOTUs, t = s->nTraits, F = s->nFactors, P = s->nPredictors;
    ReadTraits(s);
    // Must follow ReadTraits, whose arrays it writes out. The z-scores exist only when trait data
    // were supplied, hence the inner test.
    if (s->saveSteps) {
        WriteTraitDataFile(*s);
        if (s->traitSource == 't') AppendTraitZScores(O, t, s->traitData, s->traitMean, s->traitSD);
    }
    if (s->dispersalOpt && s->dispersalSource == 'd') ReadPairs(s->dispersalFile, O, &s->dispersalPara);
    if (s->survivalSource == 'd') {
        // Survival differs from the other curves in having one pair per trait and OTU. The file
        // holds one block of O rows for each trait, so 2 traits and 3 OTUs need 12 numbers.
        s->survivalPara = newArray3D<double>(t, O, 2);
        InputFile f(s->survivalFile);
        for (int k = 0; k < t; k++) f.Matrix(O, 2, s->survivalPara[k]);
    }
    if (s->densitySource == 'd') ReadPairs(s->densityFile, O, &s->densityPara);
    if (s->fecunditySource == 'f') {
        s->fecundity = newVector<double>(O);
        InputFile f(s->fecundityFile);
        for (int o = 0; o < O; o++) s->fecundity[o] = f.Next();
    }
    if (s->lifespanSource == 'd') {
        s->lifespan = newVector<int>(O);
        InputFile f(s->lifespanFile);
        // Lifespans are read as numbers and cut to whole years, so 12.9 is kept as 12.
        for (int o = 0; o < O; o++) s->lifespan[o] = static_cast<int>(f.Next());
    }
    if (s->ageSource == 'd') ReadPairs(s->ageFile, O, &s->agePara);
    if (s->siteSource == 'c') {
        s->coordinates = newMatrix<double>(N, 2);
        InputFile f(s->coordinatesFile);
        // The file lists the X values of the sites first and then the Y values, while the array
        // has one row per site; the outer loop therefore runs over the coordinate.
        for (int k = 0; k < 2; k++)
            for (int j = 0; j < N; j++) s->coordinates[j][k] = f.Next();
    }
    if (s->inertiaSource == 'd') ReadPairs(s->inertiaFile, N, &s->inertiaPara);
    if (s->envSource == 'e') {
        s->envRead = newMatrix<double>(F, N);
        // Has a row for each predictor, not just for each factor, so that interaction rows fit
        // below the factor rows.
        s->initialEnv = newMatrix<double>(P, N);
        {
            InputFile f(s->envFile);
            // The file has sites as rows and the arrays have factors as rows, so the matrix is
            // transposed while it is read.
            for (int j = 0; j < N; j++)
                for (int k = 0; k < F; k++) s->envRead[k][j] = f.Next();
        }
        // The values are copied so that envRead keeps the original scale while the copy is
        // extended and standardized.
        for (int k = 0; k < F; k++)
            for (int j = 0; j < N; j++) s->initialEnv[k][j] = s->envRead[k][j];
        // Interactions are formed from the values as read, before standardization. Swapping the
        // two steps would change the products and leave their rows unstandardized.
        if (s->interactionsOpt) FormInteractionRows(F, N, s->initialEnv, s->squaredInteractionsOpt);
        // Works in place on the full set of P rows; without interactions P equals F, so every row
        // has been filled by the copy.
        ZStandardizationRowsMV(P, N, s->initialEnv, s->initialEnv);
    } else {
        ReadMatrix(s->envFile, F, F, &s->factorCorrelation);
    }
    ReadMatrix(s->responseFile, t, P, &s->responsePara);
    ReadMatrix(s->effectFile, F, t, &s->effectPara);

    // A trait is flagged when at least one of its response coefficients differs from zero. The
    // loops write only ones, so they rely on the new vector starting at zero.
    s->respondingTraits = newVector<int>(t);
    for (int k = 0; k < t; k++)
        for (int v = 0; v < P; v++)
            if (s->responsePara[k][v] != 0) s->respondingTraits[k] = 1;
    s->factorHasEffect = newVector<int>(F);
    // Becomes true with the first nonzero effect of a trait on a factor. If the effect matrix is
    // entirely zero, the community does not act back on its environment.
    s->feedbackOpt = false;
    for (int f = 0; f < F; f++)
        for (int k = 0; k < t; k++)
            if (s->effectPara[f][k] != 0) s->factorHasEffect[f] = 1, s->feedbackOpt = true;
}

// Gives the session globals the dimensions of the simulation and allocates their arrays. It must
// run after the dialogue, because a grid may have changed the number of sites and the interactions
// determine the number of predictors.
void SetSimulationSessionState(const SimulationSettings& s)
{
    // Whatever a session left behind is released first (null arrays are skipped).
    FreeGlobals2();
    optmain = 'A';
    ncsm = s.nSites;
    tcst = s.nOTUs;
    nch = s.nTraits;
    nSpp = 0;
    nenv = s.nFactors;
    // A session left may still flag trait groups or a phylogeny whose arrays are gone.
    hasTraitGroups = 0;
    hasPhylogeny = false;
    const int t = s.nTraits, P = s.nPredictors;
    chLabel = newMatrix<char>(t, labelSize);
    // Sized for the interactions as well, though the loop below labels only the first nFactors
    // rows.
    envLabel = newMatrix<char>(P, labelSize);
    reLabel = newMatrix<char>(s.nSites, labelSize);
    // Labels are the one-based positions as text, and snprintf cuts them to the label size. The
    // same scheme serves traits, factors and sites.
    for (int k = 0; k < t; k++) std::snprintf(chLabel[k], labelSize, "%d", k + 1);
    for (int f = 0; f < s.nFactors; f++) std::snprintf(envLabel[f], labelSize, "%d", f + 1);
    for (int j = 0; j < s.nSites; j++) std::snprintf(reLabel[j], labelSize, "%d", j + 1);
    chtype = newVector<int>(t);
    weight = newVector<double>(t);
    nchor = newVector<int>(t);
    nGrPoly = newVector<int>(t);
    partition_OTUs = newVector<int>(s.nOTUs);
    weight_OTUs = newVector<int>(s.nOTUs);
    relSelect = newVector<int>(s.nSites);
}

// Frees what SetSimulationSessionState allocated, together with two arrays from the analysis
// settings. The row counts come from the settings and not from the globals, so they must be the
// same as when the labels were allocated.
void ReleaseSimulationSessionState(const SimulationSettings& s)
{
    // The pointer is taken by reference so that the global itself becomes null; a second release
    // then finds nothing to free.
    auto releaseLabels = [](char**& labels, int n) {
        if (labels != nullptr) free2D(labels, n);
        labels = nullptr;
    };
    auto release = [](auto*& v) {
        free1D(v);
        v = nullptr;
    };
    releaseLabels(chLabel, s.nTraits);
    releaseLabels(envLabel, s.nPredictors);
    releaseLabels(reLabel, s.nSites);
    release(chtype);
    release(weight);
    release(nchor);
    release(nGrPoly);
    release(partition_OTUs);
    release(weight_OTUs);
    release(relSelect);
    // Allocated by the analysis settings dialogue.
    release(nestingMembershipOTUs);
    release(partition_OTUs_Phyl);
}

namespace {

// The largest k <= n whose subsets of 1..k items, times factor, stay within int.
int LargestSubsetSize(int n, int64_t factor)
{
    int k = 1;
    while (k < n && NumberAllCombinations(k + 1, n) * factor <= INT_MAX) k++;
    return k;
}

} // namespace

// Asks how the simulated data are to be analysed: over lists of trait and predictor subsets, or
// with one fixed selection. The session globals must be allocated beforehand.
void SimulationAnalysisSettings(const SimulationSettings& s, SimulationAnalysisChoice* c)
{
    // Frees the arrays of an earlier choice first, so the same object can be filled again without
    // losing them.
    ReleaseSimulationAnalysisChoice(c);
    const int t = s.nTraits, P = s.nPredictors, F = s.nFactors;
    optmain = 'A';
    SettingsHierarchy();
    c->traitSelection = newVector<int>(t);
    for (int k = 0; k < t; k++) {
        // Read after SettingsHierarchy, so the selection follows the weights as they stand once
        // that dialogue has ended. The conversion drops fractions, so a weight below 1 counts as
        // not selected.
        c->traitSelection[k] = static_cast<int>(weight[k]);
        chtype[k] = 3;
    }
    c->predictorSelection = newVector<int>(P);
    std::fprintf(out, "Perform the analysis for trait and environmental variable combinations? y/n ");
    c->combinationMode = Yes();
    if (c->combinationMode) {
        // The subset lists and the rejection counters have one row per subset, and one cell
        // per trait subset and predictor subset: their counts must stay within int.
        std::fprintf(out, "Maximum number of traits in the trait subset (minimum: %d, maximum: %d): ", 1, t);
        // The factor P reserves room for the smallest predictor choice: subsets of size one, of
        // which there are P.
        c->maxTraits = Count(1, LargestSubsetSize(t, P));
        c->traitSubsetRows = static_cast<int>(NumberAllCombinations(c->maxTraits, t));
        std::fprintf(out, "Maximum number of environmental variables in the subset (minimum: %d, maximum: %d): ", 1, P);
        // The limit now uses the actual number of trait subsets. With 3 traits and at most 2 per
        // subset there are 3 + 3 = 6 rows; 3 predictors in subsets of up to 3 give 7 rows, hence
        // 42 cells.
        c->maxPredictors = Count(1, LargestSubsetSize(P, c->traitSubsetRows));
        c->predictorSubsetRows = static_cast<int>(NumberAllCombinations(c->maxPredictors, P));
        // Each row is one subset with a column for every item. The row count passed to
        // AllCombinations must be the one used for the allocation.
        c->traitSubsets = newMatrix<int>(c->traitSubsetRows, t);
        c->predictorSubsets = newMatrix<int>(c->predictorSubsetRows, P);
        AllCombinations(c->traitSubsets, c->traitSubsetRows, c->maxTraits, t);
        AllCombinations(c->predictorSubsets, c->predictorSubsetRows, c->maxPredictors, P);
        // In this mode the predictor selection gets no values and nSelectedPredictors is not
        // computed here, so both are meaningful only when combinationMode is false.
        return;
    }
    std::fprintf(out, "\nEcosystem variables in matrix E to be used in the analysis of the simulated data:\n");
    std::fprintf(out, "   1  all variables \n");
    std::fprintf(out, "   2  select variables \n");
    std::fprintf(out, "Type option no.: ");
    if (static_cast<int>(ReadNumberIn("%d", "1 2")) == 2) {
        std::fprintf(out, "Select variables (and their interactions if included):\n");
        std::fprintf(out, "(enter 0 for exclusion or 1 for inclusion)\n");
        for (int f = 0; f < F; f++) std::fprintf(out, "%d ", f + 1);
        // Headings are printed as factors first and then pairs, and the answers below are stored
        // in that order. Three factors with interactions give 1 2 3 1x2 1x3 2x3, which matches the
        // six predictors.
        for (int a = 0; a < F && s.interactionsOpt; a++)
            for (int b = a + 1; b < F; b++) std::fprintf(out, "%dx%d ", a + 1, b + 1);
        std::fprintf(out, "\n");
        for (int v = 0; v < P; v++) c->predictorSelection[v] = static_cast<int>(ReadNumberIn("%d", "0 1"));
    } else {
        for (int v = 0; v < P; v++) c->predictorSelection[v] = 1;
    }
    c->nSelectedPredictors = 0;
    // The entries are 0 or 1, so their sum is the number of selected predictors; it is 0 if every
    // one was excluded.
    for (int v = 0; v < P; v++) c->nSelectedPredictors += c->predictorSelection[v];
}
