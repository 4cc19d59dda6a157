/*
 * Allocates the arrays of a simulation experiment and turns the model's per-site results into the
 * rows that are analysed. SampleSites fills the rows from single sites or pooled grid blocks,
 * RemoveEmptyCommunities then closes the gaps left by empty rows, and TrimOTUs last orders the
 * columns and builds the relative composition. The steps share nCommunities, rowOrigin and
 * otuOrder, so each relies on the state left by the one before. The two lookup functions at the
 * end use those same maps to bring per-OTU and per-site vectors into the analysed order.
 */
#include "simulation/simulated_data_set.h"

#include "numeric/arrays.h"
#include "numeric/random_lists.h"
#include "numeric/standardization.h"

#include <algorithm>

namespace {

// Copies site `site` into analysed row i: abundances, age-weighted abundances, environment,
// coordinates, actual and expected CWM, richness.
void TakeSite(SimulatedDataSet& x, int i, int site)
{
    for (int o = 0; o < x.O; ++o) {
        x.wa[i][o] = x.abundance[site][o];
        x.ww[i][o] = x.abundance[site][o] * x.meanAge[site][o];
    }
    std::copy(x.siteEnv[site], x.siteEnv[site] + x.P, x.envA[i]);
    std::copy(x.coords[site], x.coords[site] + 2, x.coordA[i]);
    for (int k = 0; k < x.t; ++k) {
        // The model keeps CWM as trait by site, while the analysed rows are site by trait, so the
        // indices swap here.
        x.cwmA[i][k] = x.cwmActual[k][site];
        x.cwmExpA[i][k] = x.cwmExpected[k][site];
    }
    x.richnessA[i] = x.richness[site];
    x.rowOrigin[i] = site;
}

// Sample variance from a sum and a sum of squares (0/0 for a block of one site).
double BlockVariance(double sum, double squares, double n) { return (squares - sum * sum / n) / (n - 1); }

// Works in two passes: the first adds every site into its block, the second turns the sums into
// variances and means. The arrays must have at least blocksPerSide squared rows.
void PoolBlocks(SimulatedDataSet& x)
{
    const int g = x.s.gridSide, k = x.s.pooledRows, b = x.s.blocksPerSide;
    const int blocks = b * b;
    std::vector<int> count(blocks, 0);
    MatrixOwner work;
    double** envSq = work.Make(blocks, x.P);
    double** cwmSq = work.Make(blocks, x.t);
    // Clears only the rows that will receive blocks. This is needed because the sums below are
    // added to arrays that still hold the previous data set.
    const auto zero = [blocks](double** m, int cols) {
        for (int i = 0; i < blocks; ++i) std::fill(m[i], m[i] + cols, 0.0);
    };
    zero(x.wa, x.O);
    zero(x.ww, x.O);
    zero(x.envA, x.P);
    zero(x.cwmA, x.t);
    zero(x.cwmExpA, x.t);
    zero(x.coordA, 2);
    for (int site = 0; site < x.N; ++site) {
        const int row = site / g, col = site % g;
        // Sites are numbered row by row over the grid. With gridSide 4, pooledRows 2 and
        // blocksPerSide 2, site 9 lies in row 2, column 1, giving block 1 * 2 + 0 = 2.
        const int block = (row / k) * b + col / k;
        // The map counts blocks from 1, whereas rowOrigin counts them from 0;
        // SelectionOfAnalysedRows adds the 1 back when comparing.
        x.poolingMap[site] = block + 1;
        ++count[block];
        for (int o = 0; o < x.O; ++o) {
            x.wa[block][o] += x.abundance[site][o];
            x.ww[block][o] += x.abundance[site][o] * x.meanAge[site][o];
        }
        for (int v = 0; v < x.P; ++v) {
            x.envA[block][v] += x.siteEnv[site][v];
            envSq[block][v] += x.siteEnv[site][v] * x.siteEnv[site][v];
        }
        for (int q = 0; q < x.t; ++q) {
            x.cwmA[block][q] += x.cwmActual[q][site];
            cwmSq[block][q] += x.cwmActual[q][site] * x.cwmActual[q][site];
            x.cwmExpA[block][q] += x.cwmExpected[q][site];
        }
        x.coordA[block][0] += x.coords[site][0];
        x.coordA[block][1] += x.coords[site][1];
    }
    for (int i = 0; i < blocks; ++i) {
        const double n = count[i];
        // The variances must be taken while envA and cwmA still hold sums, before the divisions
        // below. For two sites with values 2 and 4, the sum 6 and squares 20 give (20 - 36 / 2) /
        // 1 = 2.
        for (int v = 0; v < x.P; ++v) x.envVar[i][v] = BlockVariance(x.envA[i][v], envSq[i][v], n);
        for (int q = 0; q < x.t; ++q) x.cwmVar[i][q] = BlockVariance(x.cwmA[i][q], cwmSq[i][q], n);
        for (int o = 0; o < x.O; ++o) {
            x.wa[i][o] /= n;
            x.ww[i][o] /= n;
        }
        for (int v = 0; v < x.P; ++v) x.envA[i][v] /= n;
        for (int q = 0; q < x.t; ++q) {
            x.cwmA[i][q] /= n;
            x.cwmExpA[i][q] /= n;
        }
        x.coordA[i][0] /= n;
        x.coordA[i][1] /= n;
        x.richnessA[i] = 0;
        // Richness is counted again from the pooled abundances, because adding the site values
        // would count an OTU once for each site it occurs in.
        for (int o = 0; o < x.O; ++o) x.richnessA[i] += x.wa[i][o] > 0;
        x.rowOrigin[i] = i;
    }
    x.nCommunities = blocks;
}

bool Empty(const double* row, int n)
{
    for (int o = 0; o < n; ++o)
        if (row[o] > 0) return false;
    return true;
}

} // namespace

SimulatedDataSet::SimulatedDataSet(const SimulationSettings& settings)
    : s(settings), N(settings.nSites), O(settings.nOTUs), t(settings.nTraits),
      F(settings.nFactors), P(settings.nPredictors)
{
    B = own.Make(O, t);
    scaled = own.Make(O, t);
    base = own.Make(O, t);
    Bt = own.Make(t, O);
    traitCorr = own.Make(t, t);
    // Plain vectors are made as the single row of a one-row matrix, so that they belong to the
    // same owner as the matrices.
    mean = own.Make(1, t)[0];
    sd = own.Make(1, t)[0];
    tmin = own.Make(1, t)[0];
    tmax = own.Make(1, t)[0];
    E = own.Make(P, N);
    initialEnv = own.Make(P, N);
    siteEnv = own.Make(N, P);
    coords = own.Make(N, 2);
    generated = own.Make(N, F);
    abundance = own.Make(N + 1, O);
    relComposition = own.Make(N, O);
    meanAge = own.Make(N + 1, O + 1);
    cwmExpected = own.Make(t, N);
    cwmActual = own.Make(t, N);
    extrapolation = own.Make(t, N);
    for (std::vector<int>* v : {&siteAbundance, &richness, &richnessThreshold, &extinctions,
                                &colonizations, &richnessA})
        v->assign(N, 0);
    dispersal = own.Make(O, 2);
    inertia = own.Make(N, 2);
    density = own.Make(O, 2);
    age = own.Make(O, 2);
    survival = newArray3D<double>(t, O, 2);
    fecundity.assign(O, 0);
    lifespan.assign(O, 0);
    // The analysed arrays get room for all N sites, so one allocation serves the full set and any
    // sample.
    wa = own.Make(N, O);
    ww = own.Make(N, O);
    envA = own.Make(N, P);
    cwmA = own.Make(N, t);
    cwmExpA = own.Make(N, t);
    coordA = own.Make(N, 2);
    envVar = own.Make(N, P);
    cwmVar = own.Make(N, t);
    poolingMap.assign(N, 0);
    rowOrigin.assign(N, 0);
    Ban = own.Make(O, t);
    relA = own.Make(N, O);
    waTrim = own.Make(N, O);
    Y = own.Make(N, O);
    M = own.Make(O, O);
    EA = own.Make(P, N);
    otuOrder.assign(O, 0);
    DW = own.Make(N, N);
    DY = own.Make(N, N);
    scoresY = own.Make(N, N);
    Sb = own.Make(O, O);
    U = own.Make(O, O);
    Esel = own.Make(N, P);
    DE = own.Make(N, N);
    pcoaW = own.Make(N, N);
    pcoaY = own.Make(N, N);
    lambdaW.assign(N, 0);
    lambdaY.assign(N, 0);
    T = own.Make(N, t + 2);
    X = own.Make(N, O);
    V = own.Make(N, t);
    Z = own.Make(N, t);
    R = own.Make(1, N)[0];
    G = own.Make(1, N)[0];
    regR2 = own.Make(1, t + 2)[0];
    regIntercept = own.Make(1, t + 2)[0];
    regPR2 = own.Make(1, t + 2)[0];
    regSesR2 = own.Make(1, t + 2)[0];
    regExpR2 = own.Make(1, t + 2)[0];
    regCoef = own.Make(P, t + 2);
    regPCoef = own.Make(P, t + 2);
    regSesCoef = own.Make(P, t + 2);
    regExpCoef = own.Make(P, t + 2);
    for (AnovaArrays* a : {&anovaF, &anovaP, &anovaSes, &anovaExp}) {
        a->X = own.Make(1, P)[0];
        a->T = own.Make(1, P)[0];
        a->R = own.Make(1, P)[0];
        a->traits = own.Make(P, t);
    }
}


// The survival array is made outside the matrix owner and so is freed here. The settings are held
// by reference: they must outlive this object and keep the extents used at allocation.
SimulatedDataSet::~SimulatedDataSet() { free3D(survival, s.nTraits, s.nOTUs); }

// Step 7: the full set, a random sample of sites or the pooled grid blocks.
void SampleSites(SimulatedDataSet& x)
{
    const SimulationSettings& s = x.s;
    if (s.samplingMode == 'p') {
        PoolBlocks(x);
        return;
    }
    std::vector<int> order(x.N);
    if (s.samplingMode == 's') {
        RndList(x.N, order.data());
        // The random list counts sites from 1, the arrays from 0.
        for (int& site : order) --site;
        // A sample size above N is cut to N.
        x.nCommunities = std::min(s.sampleSize, x.N);
    } else {
        for (int i = 0; i < x.N; ++i) order[i] = i;
        x.nCommunities = x.N;
    }
    // All N rows are filled even for a sample; those from nCommunities onwards are left out of the
    // later steps.
    for (int i = 0; i < x.N; ++i) TakeSite(x, i, order[i]);
}

// Step 8: empty communities move past the last analysed row, the others keeping their order.
void RemoveEmptyCommunities(SimulatedDataSet& x)
{
    int kept = 0;
    for (int i = 0; i < x.nCommunities; ++i) {
        if (Empty(x.wa[i], x.O)) continue;
        if (kept != i) {
            // Swapping row pointers moves whole rows without copying values. For rows A, empty, C,
            // D, the swaps give A, C, empty, D and then A, C, D, empty, with 3 kept and 1 removed.
            for (double** m : {x.wa, x.ww, x.envA, x.cwmA, x.cwmExpA, x.coordA, x.envVar, x.cwmVar})
                std::swap(m[kept], m[i]);
            std::swap(x.richnessA[kept], x.richnessA[i]);
            std::swap(x.rowOrigin[kept], x.rowOrigin[i]);
        }
        ++kept;
    }
    x.removed = x.nCommunities - kept;
    x.nCommunities = kept;
}

// Step 10 and the analysed matrices: OTUs absent from every analysed community go to the
// end when trimming, the others keeping their order; the analysed traits follow them.
void TrimOTUs(SimulatedDataSet& x)
{
    const SimulationSettings& s = x.s;
    std::vector<int> absent;
    int present = 0;
    for (int o = 0; o < x.O; ++o) {
        bool found = false;
        for (int i = 0; i < x.nCommunities && !found; ++i) found = x.wa[i][o] > 0;
        // Without trimming every OTU counts as present, so otuOrder becomes the identity and nOTUs
        // equals O.
        if (found || s.trimAnswer != 'y')
            x.otuOrder[present++] = o;
        else
            absent.push_back(o);
    }
    x.nOTUs = present;
    std::copy(absent.begin(), absent.end(), x.otuOrder.begin() + present);
    for (int o = 0; o < x.O; ++o) std::copy(x.B[x.otuOrder[o]], x.B[x.otuOrder[o]] + x.t, x.Ban[o]);
    // Age weighting affects only the relative composition; presence above and waTrim use the
    // unweighted abundances.
    double** composition = s.ageWeightingOpt ? x.ww : x.wa;
    for (int i = 0; i < x.nCommunities; ++i)
        for (int o = 0; o < x.nOTUs; ++o) {
            x.waTrim[i][o] = x.wa[i][x.otuOrder[o]];
            x.relA[i][o] = composition[i][x.otuOrder[o]];
        }
    UnitSumRowsAdjMV(x.nCommunities, x.nOTUs, x.relA, x.relA);
    // EA is the environment transposed to predictor by community, filled only for the analysed
    // communities.
    for (int v = 0; v < x.P; ++v)
        for (int i = 0; i < x.nCommunities; ++i) x.EA[v][i] = x.envA[i][v];
}

// The input is indexed by original OTU number, the result by analysed position. With otuOrder 0,
// 2, 1, nOTUs 2 and values 5, 6, 7, the result is 5, 7.
std::vector<int> InAnalysedOrder(const SimulatedDataSet& x, const int* v)
{
    std::vector<int> out(x.nOTUs, 1);
    if (v)
        for (int o = 0; o < x.nOTUs; ++o) out[o] = v[x.otuOrder[o]];
    return out;
}

// Goes through rowOrigin, so it stays right after sampling and after empty rows have moved; call
// it once nCommunities is final.
std::vector<int> SelectionOfAnalysedRows(const SimulatedDataSet& x, const int* sites)
{
    std::vector<int> out(x.nCommunities, 1);
    if (!sites) return out;
    for (int i = 0; i < x.nCommunities; ++i) {
        if (x.s.samplingMode != 'p') {
            out[i] = sites[x.rowOrigin[i]];
            continue;
        }
        // A block starts selected and a single unselected site clears it: sites 1, 1, 0, 1 give 0.
        for (int site = 0; site < x.N; ++site)
            if (x.poolingMap[site] == x.rowOrigin[i] + 1 && !sites[site]) out[i] = 0;
    }
    return out;
}
