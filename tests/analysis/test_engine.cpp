/*
 * Checks the permutation engine by running it on a record and then recomputing its results slowly
 * from plain matrix code. The replay seeds the generator with the same number and draws the same
 * lists in the same order, so one draw more or less would shift all later null data. Each null
 * data set becomes a Side, Statistics turns it into one value per statistic, Expected condenses
 * the null values, and ExpectResults compares them with the record. Other tests hold the OTU list
 * at the identity, so that the observed values themselves are the reference, or compare runs at
 * different thread counts byte by byte.
 */
#include "analysis/engine.h"

#include "analysis/engine_fixture.h"
#include "analysis/statistics_catalogue.h"
#include "common/temp_folder.h"
#include "numeric/helpers.h"
#include "numeric/random_lists.h"
#include "numeric/thread_count.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <numeric>
#include <sstream>
#include <string>

using namespace engine_fixture;
namespace st = statistic;

namespace {

// Rows of A in the order of the 1-based list.
Matrix Rows(const Matrix& A, const std::vector<int>& l)
{
    // The list needs an entry for each row of A, and its numbers start at 1: an entry 3 in first
    // place puts the third row on top. Repeats are allowed.
    Matrix R(A.rows, A.cols);
    for (int i = 0; i < A.rows; i++)
        for (int j = 0; j < A.cols; j++) R[i][j] = A[l[size_t(i)] - 1][j];
    return R;
}

// Applies one list to rows and columns alike, so that a similarity matrix stays symmetric and
// keeps its diagonal while its OTUs change places.
Matrix RowsCols(const Matrix& A, const std::vector<int>& l)
{
    Matrix R(A.rows, A.cols);
    for (int i = 0; i < A.rows; i++)
        for (int j = 0; j < A.cols; j++) R[i][j] = A[l[size_t(i)] - 1][l[size_t(j)] - 1];
    return R;
}

// Reorders one value per community with the same 1-based lists that reorder matrix rows.
std::vector<double> Entries(const std::vector<double>& v, const std::vector<int>& l)
{
    std::vector<double> r(v.size());
    for (size_t i = 0; i < v.size(); i++) r[i] = v[size_t(l[i] - 1)];
    return r;
}

// Turns similarities into distances. Flipping both matrices of a Mantel correlation leaves its
// sign alone; flipping one would reverse it.
Matrix Dissimilarity(const Matrix& S)
{
    Matrix D(S);
    for (int i = 0; i < S.rows; i++)
        for (int j = 0; j < S.cols; j++) D[i][j] = 1 - S[i][j];
    return D;
}

// The community-level data of one data set (observed or null) and their resemblances.
struct Side {
    // The data members must stay declared above the distance matrices: the constructor moves its
    // arguments into them first and then computes the distances from the members.
    Matrix T, V, Z, X, P;
    std::vector<double> R, G, F;
    Matrix DT, DV, DZ, DX, DP, DR, DG, DF;
    Side(Matrix t, Matrix v, Matrix z, Matrix x, Matrix p, std::vector<double> r, std::vector<double> g,
         std::vector<double> f)
        : T(std::move(t)), V(std::move(v)), Z(std::move(z)), X(std::move(x)), P(std::move(p)),
          R(std::move(r)), G(std::move(g)), F(std::move(f)), DT(Euclid(T)), DV(Euclid(V)),
          DZ(Euclid(Z)), DX(Euclid(X)), DP(Euclid(P)), DR(AbsDiff(R)), DG(AbsDiff(G)), DF(AbsDiff(F))
    {
    }
};

Side Observed(const Data& d)
{
    // The traits are averaged by abundance and then scaled to unit columns. The scaling has to
    // precede the regressions, since V and Z are squared residuals of the scaled T.
    Matrix T = UnitColumns(Product(d.W_TCAP, d.B));
    // Both residual matrices are finished here because the next statement moves T away.
    Matrix V = SquaredResiduals(T, d.E), Z = SquaredResiduals(T, d.scoresY);
    return Side(std::move(T), std::move(V), std::move(Z), Product(d.W_TDAP, d.U), Product(d.W_TDAP, d.Q),
                Rao(d.W_TCAP, d.Sb, false, false), GiniSimpson(d.W_TCAP), Rao(d.W_TCAP, d.Sf, false, false));
}

// The 26 statistics under the Mantel correlation, with the null side n against the observed
// side o; one: partial statistics permute one matrix only; taxa: OTU-level data permuted by
// the OTU list (else their null value is 0).
std::vector<double> Statistics(const Data& d, const Side& n, const Side& o, bool one, bool taxa,
                               const Matrix& SbN, const Matrix& SfN)
{
    // Statistics that are not computed below keep 0: the phylogenetic ones without a phylogeny,
    // and UM and BF when the OTUs are not permuted.
    std::vector<double> s(st::count, 0.0);
    const double TE = Mantel(n.DT, d.DE), TY = Mantel(n.DT, d.DY), XE = Mantel(n.DX, d.DE),
                 XY = Mantel(n.DX, d.DY), RE = Mantel(n.DR, d.DE), GE = Mantel(n.DG, d.DE),
                 RY = Mantel(n.DR, d.DY), RG = Mantel(n.DG, n.DR);
    // With one, the null X is set against the observed T; otherwise both come from the same null
    // data set. The next two lines follow the same rule.
    const double XT = one ? Mantel(n.DX, o.DT) : Mantel(n.DX, n.DT);
    const double XR = one ? Mantel(n.DX, o.DR) : Mantel(n.DX, n.DR);
    const double TR = one ? Mantel(n.DT, o.DR) : Mantel(n.DT, n.DR);
    // Observed values the one-matrix partials keep.
    const double oTE = Mantel(o.DT, d.DE), oTY = Mantel(o.DT, d.DY), oRE = Mantel(o.DR, d.DE),
                 oRY = Mantel(o.DR, d.DY), oTR = Mantel(o.DT, o.DR), oRG = Mantel(o.DG, o.DR),
                 oGE = Mantel(o.DG, d.DE), oXT = Mantel(o.DX, o.DT), oPE = Mantel(o.DP, d.DE),
                 oPT = Mantel(o.DP, o.DT), oXE = Mantel(o.DX, d.DE), oPX = Mantel(o.DP, o.DX);
    s[st::TE] = TE, s[st::TY] = TY, s[st::XE] = XE, s[st::XY] = XY, s[st::RE] = RE, s[st::GE] = GE;
    s[st::RY] = RY;
    s[st::VE] = Mantel(n.DV, d.DE), s[st::ZY] = Mantel(n.DZ, d.DY);
    // The control correlation has to match the matrix used above: with one, T was left unpermuted,
    // so its correlation with E is the observed one.
    s[st::XE_T] = Partial(XE, XT, one ? oTE : TE);
    s[st::XY_T] = Partial(XY, XT, one ? oTY : TY);
    // A partial correlation with two controls is built in steps: R is first removed from XE, XT
    // and TE, and those three results then give XE with T and R held constant.
    const double XE_R = Partial(XE, XR, one ? oRE : RE), XT_R = Partial(XT, XR, one ? oTR : TR);
    const double XY_R = Partial(XY, XR, one ? oRY : RY);
    // The observed counterparts are needed when only X is permuted, because T, R and E then keep
    // their original relation.
    const double oTE_R = Partial(oTE, oTR, oRE), oTY_R = Partial(oTY, oTR, oRY);
    s[st::XE_TR] = Partial(XE_R, XT_R, one ? oTE_R : Partial(TE, TR, RE));
    s[st::XY_TR] = Partial(XY_R, XT_R, one ? oTY_R : Partial(TY, TR, RY));
    // Here G is the control. With one, R alone is permuted against E, while the links of G with R
    // and with E stay observed.
    s[st::RE_G] = one ? Partial(RE, oRG, oGE) : Partial(RE, RG, GE);
    // Only the trait similarities are permuted; the matrix M stays in place, as both permuted
    // alike would return the observed value each time.
    if (taxa) s[st::UM] = Mantel(Dissimilarity(SbN), Dissimilarity(d.M));
    // An empty SfN is how callers switch the phylogenetic statistics off; the fixture data hold an
    // Sf in any case.
    if (d.Sf.rows && SfN.rows) {
        // P is paired with the observed T and X whatever one says, so these null values break the
        // link between the two data sets.
        const double PE = Mantel(n.DP, d.DE), PT = Mantel(n.DP, o.DT), PX = Mantel(n.DP, o.DX);
        // The opposite pairing: P stays observed while T or X is permuted. It serves the
        // statistics in which P is the control.
        const double a = Mantel(o.DP, n.DT), b = Mantel(o.DP, n.DX);
        s[st::PE] = PE, s[st::PT] = PT, s[st::PX] = PX;
        s[st::FE] = Mantel(n.DF, d.DE);
        // The trait similarities stay put and the phylogenetic ones are permuted, the reverse of
        // which matrix moves in UM.
        if (taxa) s[st::BF] = Mantel(Dissimilarity(d.Sb), Dissimilarity(SfN));
        s[st::PE_T] = Partial(PE, PT, oTE);
        s[st::PE_X] = Partial(PE, PX, oXE);
        s[st::TE_P] = Partial(TE, a, oPE);
        s[st::XE_P] = Partial(XE, b, oPE);
        s[st::PX_T] = Partial(PX, PT, oXT);
        // Used when one matrix is permuted: the correlation of T with E, given P, then comes
        // wholly from observed data.
        const double oTE_P = Partial(oTE, oPT, oPE);
        s[st::XE_TP] = one ? Partial(s[st::XE_P], oTE_P, Partial(XT, b, oPT))
                           : Partial(s[st::XE_P], s[st::TE_P], Partial(XT, b, a));
        (void)oPX;
    }
    return s;
}

// R's quantile type 7 of sorted values.
double Quantile(const std::vector<double>& v, double p)
{
    // The values must be sorted in ascending order. For 39 values and p = 0.025 the position is 38
    // * 0.025 = 0.95, so the result lies 95 percent of the way from the first to the second. A
    // single value is returned for any p, and no values give 0.
    if (v.empty()) return 0;
    const double h = (v.size() - 1) * p;
    const size_t lo = size_t(std::floor(h));
    return lo + 1 < v.size() ? v[lo] + (h - lo) * (v[lo + 1] - v[lo]) : v[lo];
}

// What the record must hold for statistic k given its observed value and null values.
StatisticResults Expected(double obs, std::vector<double> nulls, int k, bool twoTailed, bool nonParametric)
{
    // The catalogue decides per statistic whether absolute values may be compared and whether the
    // asymmetry test has one tail or two.
    const StatisticInfo& info = statisticCatalogue[k];
    const size_t n = nulls.size();
    // The count starts at 1 because the observed value belongs to its own reference set. With 39
    // null values the smallest possible P is therefore 1/40 = 0.025.
    double count = 1, sum = 0, sq = 0;
    for (double v : nulls) {
        // Absolute values are compared only if the test is two-tailed and the catalogue allows it
        // for this statistic.
        count += IsLargerThanOrEqual(v, obs, 1, info.absolute && twoTailed);
        sum += v, sq += v * v;
    }
    // The quantiles need sorted values. The list is a parameter by value, so the caller's draw
    // order is untouched.
    std::sort(nulls.begin(), nulls.end());
    const double median = Quantile(nulls, 0.5), q16 = Quantile(nulls, 0.15865), q84 = Quantile(nulls, 0.84135);
    double side = 1;
    // Picks the tail to count: null values at or above the observed one for a one-tailed statistic
    // or an observed value at or above the median, and those at or below it otherwise.
    const bool upper = info.tail == 1 || obs >= median;
    for (double v : nulls) side += upper ? IsLargerThanOrEqual(v, obs, 1, false) : IsLargerThanOrEqual(obs, v, 1, false);
    // The two-sided value doubles the tail and is capped at 1. With 39 null values of which 3 lie
    // beyond the observed one, side is 4, giving 0.1 for one tail and 0.2 for two.
    const double asym = info.tail == 1 ? side / (n + 1) : std::min(1.0, 2 * side / (n + 1));
    // The deviation uses n - 1, so this needs at least two null values; with one it is 0/0.
    const double mean = sum / n, sd = std::sqrt((sq - sum * sum / n) / (n - 1));
    // The non-parametric effect size divides by the spread on the observed value's own side of the
    // median, so a skewed null distribution scales its two halves differently.
    const double sesMedian = obs >= median ? (obs - median) / (q84 - median) : (obs - median) / (median - q16);
    return {obs, count / (n + 1), nonParametric ? sesMedian : (obs - mean) / sd, nonParametric ? median : mean,
            Quantile(nulls, 0.025), Quantile(nulls, 0.975), asym};
}

// Compares the seven results of one statistic. P values are ratios of counts and must match
// exactly; the other values pass through sums in different orders and get a tolerance.
void ExpectResults(const PermTest_FunctionalPhyl_Correl_Input& rec, int k, const StatisticResults& e)
{
    const StatisticResults a = ResultsOf(rec, k);
    const char* label = statisticCatalogue[k].label;
    auto near = [&](double x, double y, const char* what) {
        // NaN differs from itself, so an undefined value is accepted only where the other side is
        // undefined too.
        if (std::isnan(x) || std::isnan(y)) {
            EXPECT_EQ(std::isnan(x), std::isnan(y)) << label << " " << what;
            return;
        }
        // The tolerance is relative for values above 1 in size and stays at 1e-10 below that, so a
        // value near zero is not held to an impossible precision.
        EXPECT_NEAR(x, y, 1e-10 * std::max(1.0, std::fabs(x))) << label << " " << what;
    };
    auto same = [&](double x, double y, const char* what) {
        if (std::isnan(x) || std::isnan(y))
            EXPECT_EQ(std::isnan(x), std::isnan(y)) << label << " " << what;
        else
            EXPECT_EQ(x, y) << label << " " << what;
    };
    near(e.observed, a.observed, "observed");
    same(e.p, a.p, "P");
    near(e.ses, a.ses, "SES");
    near(e.expected, a.expected, "E");
    near(e.lower, a.lower, "LL");
    near(e.upper, a.upper, "UL");
    same(e.asymP, a.asymP, "asymmetry P");
}

// One brute-force run: draws the lists as the engine does, in its order, from a generator
// seeded like the engine's, and rebuilds every null data set from scratch.
struct BruteForce {
    // One list per statistic in draw order, each with one value fewer than the number of
    // evaluations, as the observed data count as the first evaluation.
    std::vector<std::vector<double>> nulls = std::vector<std::vector<double>>(st::count);
    std::vector<double> observed;
};

using Configure = std::function<void(Data&, PermTest_FunctionalPhyl_Correl_Input&)>;

// The generator must be seeded right before this call with the number used for the engine. The
// data are read again after the engine ran, so the replay also depends on the engine leaving its
// inputs unchanged.
BruteForce RunBruteForce(const Data& d, const PermTest_FunctionalPhyl_Correl_Input& rec)
{
    BruteForce bf;
    const Side o = Observed(d);
    const bool phyl = rec.includePhylogeny, taxa = rec.optTaxaSiteShuffle == 't';
    const Matrix none(0, 0);
    // The observed data stand on both sides, which makes the choice of one or both permuted
    // matrices irrelevant. The OTU-level statistics are requested even for a site shuffle, because
    // their observed values are still reported.
    bf.observed = Statistics(d, o, o, false, true, d.Sb, phyl ? d.Sf : none);
    std::vector<int> otu(size_t(d.o)), site(size_t(d.n)), all(size_t(d.o), 1);
    // The lists are set up once, outside the loop, and each draw receives them as the previous one
    // left them. Resetting them per iteration could change the permutations.
    std::iota(otu.begin(), otu.end(), 1);
    std::iota(site.begin(), site.end(), 1);
    // Runs one time fewer than niter: 40 evaluations mean 39 null data sets, and a niter of 1
    // gives none.
    for (int i = 0; i + 1 < rec.niter; i++) {
        std::vector<std::vector<int>> within;
        // All draws of an iteration are made before any data are built. Their order is part of the
        // test: the OTU list, then the site list, then one list per community if diversity is
        // shuffled within plots.
        if (taxa) {
            // A restricted shuffle exchanges OTUs within their nesting groups only; the free one
            // selects them all.
            if (rec.optRestrictPermutNullModel)
                RndListNestedNew(d.o, d.nesting.data(), 1, otu.data());
            else
                RndListSelect(d.o, otu.data(), all.data());
            RndListSpecified(d.n, site.data());
            if (rec.withinPlotPermDiversityOpt)
                for (int c = 0; c < d.n; c++) {
                    std::vector<int> l(size_t(d.o)), present(size_t(d.o));
                    // Unlike the OTU and site lists, these start from the identity for every
                    // community and iteration.
                    std::iota(l.begin(), l.end(), 1);
                    // Only OTUs present in the community are selected for the shuffle, so
                    // abundances change owners without bringing in an absent OTU.
                    for (int j = 0; j < d.o; j++) present[size_t(j)] = d.W_TCAP[c][j] > 0;
                    RndListSelect(d.o, l.data(), present.data());
                    within.push_back(l);
                }
        } else {
            RndListSpecified(d.n, site.data());
        }
        std::vector<double> s;
        if (taxa) {
            // Giving the OTUs new traits means reordering rows of B, but rows and columns together
            // in the similarity matrices.
            const Matrix Bp = Rows(d.B, otu), Sbp = RowsCols(d.Sb, otu), Sfp = RowsCols(d.Sf, otu);
            // The community traits are averaged anew from the permuted OTU traits, and the
            // regressions are fitted again, since reordering the observed T would be a different
            // null model.
            Matrix T = UnitColumns(Product(d.W_TCAP, Bp));
            Matrix V = SquaredResiduals(T, d.E), Z = SquaredResiduals(T, d.scoresY);
            std::vector<double> R = Rao(d.W_TCAP, Sbp, false, false), F = Rao(d.W_TCAP, Sfp, false, false);
            // This option replaces R and F alone: abundances move between the present OTUs while
            // similarities stay in place. T and X keep following the OTU list.
            if (rec.withinPlotPermDiversityOpt) {
                Matrix Wp(d.W_TCAP);
                for (int c = 0; c < d.n; c++)
                    for (int j = 0; j < d.o; j++) Wp[c][j] = d.W_TCAP[c][within[size_t(c)][size_t(j)] - 1];
                R = Rao(Wp, d.Sb, false, false);
                F = Rao(Wp, d.Sf, false, false);
            }
            // G depends on abundances and not on which OTU holds which traits, so an OTU shuffle
            // would leave it constant. Its null values come from the site list instead.
            const Side n(std::move(T), std::move(V), std::move(Z), Product(d.W_TDAP, Rows(d.U, otu)),
                         Product(d.W_TDAP, Rows(d.Q, otu)), R, Entries(o.G, site), F);
            s = Statistics(d, n, o, rec.oneMatrixPermPartialCorr, true, Sbp, phyl ? Sfp : none);
        } else {
            // A site shuffle moves finished community rows as a whole, all by the same list, so
            // the relations among T, X, P and the indices survive while their link with the
            // environment is broken.
            const Side n(Rows(o.T, site), Rows(o.V, site), Rows(o.Z, site), Rows(o.X, site), Rows(o.P, site),
                         Entries(o.R, site), Entries(o.G, site), Entries(o.F, site));
            // No OTU-level statistic is computed here; the zeros left for UM and BF are replaced
            // by the caller before comparing.
            s = Statistics(d, n, o, rec.oneMatrixPermPartialCorr, false, d.Sb, phyl ? d.Sf : none);
        }
        for (int k = 0; k < st::count; k++) bf.nulls[size_t(k)].push_back(s[size_t(k)]);
    }
    return bf;
}

// One combination of engine options. The shuffle is t for OTUs or s for sites; the flags are
// copied one by one into the record by RunCase, and name labels its failures.
struct Case {
    const char* name;
    char shuffle;
    bool phylogeny, one, twoTailed, nonParametric, nested, withinPlot;
};

// Runs the engine and the replay on the same data and compares every statistic that applies to the
// case.
void RunCase(const Case& c)
{
    SCOPED_TRACE(c.name);
    Data d;
    PermTest_FunctionalPhyl_Correl_Input rec = d.Record(40, 1, 'm', c.phylogeny);
    rec.optTaxaSiteShuffle = c.shuffle;
    rec.oneMatrixPermPartialCorr = c.one;
    rec.twoTailedTest = c.twoTailed;
    rec.nonParametricSES_opt = c.nonParametric;
    rec.optRestrictPermutNullModel = c.nested;
    rec.withinPlotPermDiversityOpt = c.withinPlot;
    // The same seed is set before the engine and again before the replay; otherwise the second run
    // would continue the first one's sequence and draw other lists.
    InitRndNumberGenerator(77);
    PermTest_FunctionalPhyl_Correl(&rec);
    InitRndNumberGenerator(77);
    const BruteForce bf = RunBruteForce(d, rec);
    for (int k = 0; k < st::count; k++) {
        // Without a phylogeny the record has no meaningful values for these statistics, so they
        // are left out of the comparison.
        if (statisticCatalogue[k].needsPhylogeny && !c.phylogeny) continue;
        // The settings that change how null values are condensed are passed here; those that
        // change the null data were already read from the record during the replay.
        StatisticResults e = Expected(bf.observed[size_t(k)], bf.nulls[size_t(k)], k, c.twoTailed, c.nonParametric);
        if (c.shuffle == 's' && (k == st::UM || k == st::BF)) {
            // Nothing permutes the OTU-level statistics: no test, observed value kept.
            const double nan = std::nan("");
            e = {e.observed, nan, nan, nan, nan, nan, nan};
        }
        ExpectResults(rec, k, e);
    }
}

}  // namespace

// The flags in each row are, in order, phylogeny, one matrix permuted, two-tailed, non-parametric
// SES, nested and within-plot. The last two are set only together with the taxa shuffle, because
// the replay ignores them for sites.
TEST(PermutationEngine, NullModelsEqualABruteForceLoopOverTheSameDraws)
{
    const Case cases[] = {
        {"taxa shuffle", 't', false, false, false, false, false, false},
        {"taxa shuffle, phylogeny, two-tailed partials", 't', true, false, true, false, false, false},
        {"taxa shuffle, one matrix permuted, non-parametric SES", 't', true, true, false, true, false, false},
        {"taxa shuffle within nesting groups", 't', true, false, false, false, true, false},
        {"within-plot shuffle of diversity", 't', true, false, false, false, false, true},
        {"site shuffle with phylogeny", 's', true, false, false, false, false, false},
        {"site shuffle, one matrix permuted", 's', false, true, true, true, false, false},
    };
    for (const Case& c : cases) RunCase(c);
}

namespace {

// Copies of every input matrix of the record.
std::vector<double> InputValues(const PermTest_FunctionalPhyl_Correl_Input& r)
{
    // Flattens the inputs into one vector so that two snapshots can be compared with a single
    // exact equality. The order is fixed, and the integer selections are stored as doubles without
    // loss.
    std::vector<double> v;
    auto matrix = [&](double** m, int rows, int cols) {
        // Absent matrices are skipped, so a record without phylogeny can be captured as well.
        if (!m) return;
        for (int i = 0; i < rows; i++) v.insert(v.end(), m[i], m[i] + cols);
    };
    matrix(r.B, r.nOTU, r.nch), matrix(r.Sb, r.nOTU, r.nOTU), matrix(r.scoresPhyl, r.nOTU, r.nAxesPhyl);
    matrix(r.Sf, r.nOTU, r.nOTU), matrix(r.E, r.ncsm, r.nEnv), matrix(r.U, r.nOTU, r.nTypes);
    matrix(r.Q, r.nOTU, r.nTaxa), matrix(r.DE, r.ncsm, r.ncsm), matrix(r.DY, r.ncsm, r.ncsm);
    matrix(r.W_TDAP, r.ncsm, r.nOTU), matrix(r.W_TCAP, r.ncsm, r.nOTU), matrix(r.Y, r.ncsm, r.nOTU);
    matrix(r.scoresY, r.ncsm, r.nAxesY), matrix(r.M, r.nOTU, r.nOTU);
    for (const int* sel : {r.selectedTraits}) v.insert(v.end(), sel, sel + r.nch);
    v.insert(v.end(), r.weight_OTUs, r.weight_OTUs + r.nOTU);
    v.insert(v.end(), r.relSelect, r.relSelect + r.ncsm);
    return v;
}

}  // namespace

// Each iteration draws a sample of communities with replacement and tests its statistic against a
// null data set made from that same sample. Afterwards all inputs must be back at their original
// values, bit for bit.
TEST(PermutationEngine, BootstrapCountsAgainstEachSampleAndRestoresTheInputs)
{
    Data d;
    PermTest_FunctionalPhyl_Correl_Input rec = d.Record(30, 1, 'm', false);
    rec.doBootstrapOpt = true;
    const std::vector<double> before = InputValues(rec);
    InitRndNumberGenerator(5);
    PermTest_FunctionalPhyl_Correl(&rec);
    EXPECT_EQ(before, InputValues(rec));

    // The same draws: the sample, then the OTU and site lists; every null data set rebuilt
    // from the resampled communities.
    InitRndNumberGenerator(5);
    const Side o = Observed(d);
    const Matrix none(0, 0);
    // The reported observed values belong to the original communities, not to a sample.
    const std::vector<double> observed = Statistics(d, o, o, false, true, d.Sb, none);
    std::vector<int> boot(6), otu{1, 2, 3, 4, 5}, site{1, 2, 3, 4, 5, 6}, all(5, 1);
    std::vector<std::vector<double>> nulls(st::count), samples(st::count);
    std::vector<double> count(st::count, 1.0);
    // Thirty evaluations leave 29 samples, each with its own null data set.
    for (int i = 0; i < 29; i++) {
        // The community sample is drawn ahead of the OTU and site lists, and the replay has to
        // keep that order.
        RndListBootstrap(6, boot.data());
        // A fresh data set brings unchanged traits and similarities; only what is stored per
        // community is overwritten below, from the original data and not from the previous sample.
        Data s;
        for (int a = 0; a < 6; a++) {
            for (int j = 0; j < 5; j++) {
                s.W_TCAP[a][j] = d.W_TCAP[boot[a] - 1][j];
                s.W_TDAP[a][j] = d.W_TDAP[boot[a] - 1][j];
                s.Y[a][j] = d.Y[boot[a] - 1][j];
            }
            for (int j = 0; j < 2; j++) {
                s.E[a][j] = d.E[boot[a] - 1][j];
                s.scoresY[a][j] = d.scoresY[boot[a] - 1][j];
            }
            // Distances take the sample list in both directions. If community 2 is drawn twice,
            // its two copies are at distance 0.
            for (int b = 0; b < 6; b++) {
                s.DE[a][b] = d.DE[boot[a] - 1][boot[b] - 1];
                s.DY[a][b] = d.DY[boot[a] - 1][boot[b] - 1];
            }
        }
        // The sample's own community data: the reference that the null values of this iteration
        // are counted against, and the source of the G values that the site list reorders.
        const Side so = Observed(s);
        const std::vector<double> current = Statistics(s, so, so, false, true, s.Sb, none);
        RndListSelect(5, otu.data(), all.data());
        RndListSpecified(6, site.data());
        // The null data combine the resampled abundances with permuted OTU traits, so both the
        // sample and the permutation enter.
        Matrix T = UnitColumns(Product(s.W_TCAP, Rows(s.B, otu)));
        Matrix V = SquaredResiduals(T, s.E), Z = SquaredResiduals(T, s.scoresY);
        const Side n(std::move(T), std::move(V), std::move(Z), Product(s.W_TDAP, Rows(s.U, otu)),
                     Product(s.W_TDAP, Rows(s.Q, otu)), Rao(s.W_TCAP, RowsCols(s.Sb, otu), false, false),
                     Entries(so.G, site), Rao(s.W_TCAP, RowsCols(s.Sf, otu), false, false));
        const std::vector<double> null = Statistics(s, n, so, false, true, RowsCols(s.Sb, otu), none);
        for (int k = 0; k < st::count; k++) {
            nulls[size_t(k)].push_back(null[size_t(k)]);
            samples[size_t(k)].push_back(current[size_t(k)]);
            // The threshold changes from sample to sample, which is why the count is kept here
            // instead of being derived from the observed value later.
            count[size_t(k)] += IsLargerThanOrEqual(null[size_t(k)], current[size_t(k)], 1, false);
        }
    }
    for (int k = 0; k < st::count; k++) {
        // Samples of six communities with repeats make the regressions behind V and Z
        // singular, where the reference's least squares and the library's solver differ.
        if (statisticCatalogue[k].needsPhylogeny || k == st::VE || k == st::ZY) continue;
        // The effect size, expected value and asymmetry P still follow from the original observed
        // value and all null values; the fields that differ under the bootstrap are replaced next.
        StatisticResults e = Expected(observed[size_t(k)], nulls[size_t(k)], k, false, false);
        // P counts against each sample; the limits are those of the bootstrap values.
        e.p = count[size_t(k)] / 30;
        std::vector<double> b = samples[size_t(k)];
        // The copy is sorted because the quantiles assume ascending order.
        std::sort(b.begin(), b.end());
        e.lower = Quantile(b, 0.025);
        e.upper = Quantile(b, 0.975);
        ExpectResults(rec, k, e);
    }
}

namespace {

// A data set of 40 communities and 30 OTUs drawn with a fixed seed: large enough for the
// products and distances to split their work.
struct LargeData {
    // A private generator, separate from the engine's, so that making data does not move the
    // engine's sequence. The object frees it in its destructor and must therefore not be copied.
    gsl_rng* g = gsl_rng_alloc(gsl_rng_mt19937);
    // One number decides whether an entry is zero and a second one supplies the value. With zeros
    // at 0.6 about 60 percent of the entries vanish; with 0 none is forced to zero, yet two
    // numbers are still used per entry.
    Matrix Fill(int rows, int cols, double zeros)
    {
        Matrix m(rows, cols);
        for (int i = 0; i < rows; i++)
            for (int j = 0; j < cols; j++) m[i][j] = gsl_rng_uniform(g) < zeros ? 0 : gsl_rng_uniform(g);
        return m;
    }
    LargeData() { gsl_rng_set(g, 11); }
    ~LargeData() { gsl_rng_free(g); }
};

// The large data set and a record pointing at it.
struct LargeSet {
    // The generator must be declared first, and the order of the matrices filled from it fixes
    // their values: moving one of these members changes all data drawn after it.
    LargeData gen;
    Matrix W0 = gen.Fill(40, 30, 0.6), B = gen.Fill(30, 3, 0), E = gen.Fill(40, 2, 0), Y = gen.Fill(40, 30, 0);
    Matrix sY = gen.Fill(40, 2, 0), M = gen.Fill(30, 30, 0), sP = gen.Fill(30, 2, 0);
    Matrix W = Matrix(40, 30), Sb = Matrix(30, 30), Sf = Matrix(30, 30), U = Matrix(30, 30);
    Matrix DE = Euclid(E), DY = Euclid(Y);
    std::vector<int> sel{1, 1, 1}, rel = std::vector<int>(40, 1), w = std::vector<int>(30, 1),
                     nest = std::vector<int>(30, 1);
    Matrix T = Matrix(40, 5), X = Matrix(40, 30), P = Matrix(40, 30), V = Matrix(40, 3), Z = Matrix(40, 3);
    std::vector<double> R = std::vector<double>(40), G = R, F = R;
    PermTest_FunctionalPhyl_Correl_Input r;

    // Fills the derived matrices and points the record at the members, so an object of this type
    // must stay where it was built while its record is in use.
    explicit LargeSet(int opt_ro)
    {
        // Since 7 and 40 share no factor, the 30 OTUs hit 30 different communities: OTU index 6
        // goes to row 42 % 40 = 2.
        for (int j = 0; j < 30; j++) W0[(j * 7) % 40][j] += 0.3;  // every OTU present somewhere
        Matrix unit = UnitRows(W0);
        for (int i = 0; i < 40; i++)
            for (int j = 0; j < 30; j++) W[i][j] = unit[i][j];
        for (int i = 0; i < 30; i++)
            for (int j = 0; j < 30; j++) {
                double diff = 0;
                // The traits lie between 0 and 1, so the mean difference over three of them is
                // below 1 and the similarity stays above 0.
                for (int t = 0; t < 3; t++) diff += std::fabs(B[i][t] - B[j][t]) / 3;
                Sb[i][j] = 1 - diff;
                // Similarity falls with the distance on the first phylogenetic axis and is 1 on
                // the diagonal.
                Sf[i][j] = std::exp(-std::fabs(sP[i][0] - sP[j][0]));
                // With the identity as U, each OTU is its own type and the product of W and U is W
                // itself. The record uses the same matrix for Q.
                U[i][j] = i == j;
            }
        r.niter = 60, r.nch = 3, r.selectedTraits = sel.data(), r.nOTU = 30, r.nAxesY = 2;
        r.nTypes = r.nTaxa = 30, r.nEnv = 2, r.ncsm = 40, r.relSelect = rel.data(), r.nAxesPhyl = 2;
        r.B = B.m, r.Sb = Sb.m, r.scoresPhyl = sP.m, r.Sf = Sf.m, r.E = E.m, r.U = U.m, r.Q = U.m;
        r.DE = DE.m, r.DY = DY.m, r.W_TDAP = W.m, r.W_TCAP = W.m, r.Y = Y.m, r.scoresY = sY.m, r.M = M.m;
        // No regression or analysis of variance arrays are set, so the callers keep to opt_ro 1
        // and 2.
        r.opt_ro = opt_ro, r.overfitFactorPCARegr = 2, r.includePhylogeny = true;
        r.nestingMembershipOTUs = nest.data(), r.withinPlotPermDiversityOpt = true;
        r.T = T.m, r.X = X.m, r.P = P.m, r.R = R.data(), r.G = G.data(), r.F = F.data(), r.V = V.m, r.Z = Z.m;
        r.weight_OTUs = w.data();
    }
};

// Runs the engine on the large data and returns the raw bytes of its results. Bytes reveal a
// difference in the last bit and let equal NaN patterns match, which comparing doubles would not.
std::string LargeRunBytes(int threads, int opt_ro)
{
    Threads guard(threads);
    // Built anew for each run, so no output of an earlier run can hide a difference.
    LargeSet set(opt_ro);
    PermTest_FunctionalPhyl_Correl_Input& r = set.r;
    InitRndNumberGenerator(2024);
    PermTest_FunctionalPhyl_Correl(&r);
    std::string bytes;
    auto add = [&](const void* p, size_t n) { bytes.append(static_cast<const char*>(p), n); };
    for (const double* block : {r.obsStat, r.pValue, r.sesValue, r.expectedValue, r.lowerLimit,
                                r.upperLimit, r.asymPValue})
        add(block, sizeof(double) * nBlockStatistics);
    for (double v : {r.obsUM, r.pValueUM, r.sesUM, r.expectedUM, r.lowerLimitUM, r.upperLimitUM, r.asymPValueUM})
        add(&v, sizeof v);
    // T is allocated wider than the three traits, and just the columns in use are added.
    for (int i = 0; i < 40; i++) add(set.T[i], sizeof(double) * 3), add(set.X[i], sizeof(double) * 30);
    add(set.R.data(), sizeof(double) * 40);
    // The generator stands where the one-thread run leaves it.
    const unsigned long next = gsl_rng_get(::r);
    add(&next, sizeof next);
    return bytes;
}

}  // namespace

TEST(PermutationEngine, LargeNullDataEqualToTheObservedGiveTheObservedStatistics)
{
    // 40 communities: the blocked distances and products of the null data against the
    // evaluation's routines, with an OTU list that stays the identity.
    LargeSet set(1);
    // A group of one OTU has nothing to exchange, so the restricted shuffle returns the identity
    // list.
    for (int i = 0; i < 30; i++) set.nest[size_t(i)] = i + 1;
    set.r.optRestrictPermutNullModel = 1;
    // The set turns this option on by default; it would shuffle abundances and give R and F null
    // values that differ from the observed ones.
    set.r.withinPlotPermDiversityOpt = false;
    PermTest_FunctionalPhyl_Correl(&set.r);
    for (int k = 0; k < st::count; k++) {
        // These two involve G, which follows the site list and is therefore still permuted.
        if (k == st::GE || k == st::RE_G) continue;
        const StatisticResults a = ResultsOf(set.r, k);
        // The limits are quantiles of the null values. With 59 of them the lower limit falls
        // between the second and third smallest, so both limits match the observed value only if
        // nearly all null values do.
        EXPECT_NEAR(a.observed, a.lower, 1e-12 * std::max(1.0, std::fabs(a.observed))) << statisticCatalogue[k].label;
        EXPECT_NEAR(a.observed, a.upper, 1e-12 * std::max(1.0, std::fabs(a.observed))) << statisticCatalogue[k].label;
    }
}

// Work may be split among threads, but the draws and the rounding must not depend on it. The
// comparison is wrapped in EXPECT_TRUE so that a failure does not print the long byte strings.
TEST(PermutationEngine, SameSeedSameRecordAtOneAndEightThreads)
{
    for (int opt_ro : {1, 2}) EXPECT_TRUE(LargeRunBytes(1, opt_ro) == LargeRunBytes(8, opt_ro)) << "opt_ro " << opt_ro;
}

// The smallest runs: one evaluation leaves no null value, two leave exactly one. The effect size
// is left out, as a deviation needs at least two null values.
TEST(PermutationEngine, OneEvaluationAndOneNullValue)
{
    for (int niter : {1, 2}) {
        Data d;
        PermTest_FunctionalPhyl_Correl_Input rec = d.Record(niter, 1, 'm', false);
        InitRndNumberGenerator(3);
        PermTest_FunctionalPhyl_Correl(&rec);
        InitRndNumberGenerator(3);
        const BruteForce bf = RunBruteForce(d, rec);
        for (int k : {st::TE, st::XE_T, st::RE_G}) {
            const StatisticResults a = ResultsOf(rec, k);
            if (niter == 1) {
                // No null value: every P is 1 (the two-sided asymmetry P too), limits 0.
                EXPECT_EQ(1.0, a.p);
                EXPECT_EQ(1.0, a.asymP);
                EXPECT_EQ(0.0, a.lower);
                EXPECT_EQ(0.0, a.upper);
            } else {
                const double v = bf.nulls[size_t(k)][0], o = bf.observed[size_t(k)];
                // Two evaluations allow just two P values: 2/2 when the null value reaches the
                // observed one, else 1/2.
                EXPECT_EQ(IsLargerThanOrEqual(v, o, 1, false) ? 1.0 : 0.5, a.p) << k;
                // Every quantile of a single value is that value, so both limits coincide.
                EXPECT_NEAR(v, a.lower, 1e-12);
                EXPECT_NEAR(v, a.upper, 1e-12);
            }
        }
    }
}

// Each record starts with the correlation letter r. Values 2 and 3 of opt_ro overwrite it with p
// and v, while 1 leaves the caller's choice in place.
TEST(PermutationEngine, OptionsTheEngineStores)
{
    for (auto [opt_ro, stored] : {std::pair<int, char>{2, 'p'}, {3, 'v'}, {1, 'r'}}) {
        Data d;
        PermTest_FunctionalPhyl_Correl_Input rec = d.Record(3, opt_ro, 'r', false);
        PermTest_FunctionalPhyl_Correl(&rec);
        EXPECT_EQ(stored, rec.opt_MatrixCorr);
    }
}

TEST(PermutationEngine, ValueArraysAreSizedIn64Bits)
{
    // The length is the number of evaluations plus 8: 2147483647 + 8 = 2147483655, which no longer
    // fits a 32-bit int. Multiplied by 8 bytes it also exceeds 32 bits unsigned.
    EXPECT_EQ(size_t(2147483655), ValueArrayLength(2147483647));
    EXPECT_EQ(size_t(17179869240), ValueArrayLength(2147483647) * sizeof(double));
    EXPECT_EQ(size_t(9), ValueArrayLength(1));
}

TEST(PermutationEngine, GetDataTakesRowsInListOrderWithRepeats)
{
    // The target starts filled with 9, a value absent from the source, so a row left unwritten
    // would show up.
    Matrix src{{1, 2}, {3, 4}, {5, 6}}, dst(3, 2, 9.0);
    int list[3] = {3, 3, 1};
    GetData(3, 3, 2, nullptr, src.m, dst.m, list, 0);
    EXPECT_EQ((std::vector<double>{5, 6}), dst.row(0));
    EXPECT_EQ((std::vector<double>{5, 6}), dst.row(1));
    EXPECT_EQ((std::vector<double>{1, 2}), dst.row(2));
}

namespace {

// The binary factor (0, 0, 1, 1, 0, 1) and the factor (1, 2, 1, 2, 1, 2) as E.
void Factors(Data& d)
{
    // Rows are communities and columns are factors. The states are codes of group membership, and
    // the two factors deliberately use different codes, 0/1 and 1/2.
    const double states[6][2] = {{0, 1}, {0, 2}, {1, 1}, {1, 2}, {0, 1}, {1, 2}};
    for (int i = 0; i < 6; i++)
        for (int f = 0; f < 2; f++) d.E[i][f] = states[i][f];
}

// Qb / (Qt - Qb) over the selected communities (SS = squared distances over pairs / size).
double PseudoFOf(const Matrix& D, const std::vector<int>& groups, const std::vector<int>& sel)
{
    // Sum of squares of the communities accepted by the predicate, from pair distances alone:
    // values 0 and 2 give 4 / 2 = 2, the same as their squared deviations from the mean 1.
    auto ss = [&](auto in) {
        double s = 0;
        int m = 0;
        for (size_t i = 0; i < groups.size(); i++) {
            if (!in(i)) continue;
            m++;
            for (size_t k = i + 1; k < groups.size(); k++)
                if (in(k)) s += D[int(i)][int(k)] * D[int(i)][int(k)];
        }
        // An empty group contributes 0 instead of 0/0, which lets the loop below try codes 0 to 2
        // for both factors.
        return m ? s / m : 0;
    };
    const double qt = ss([&](size_t i) { return sel[i] == 1; });
    double qw = 0;
    for (int g : {0, 1, 2}) qw += ss([&](size_t i) { return sel[i] == 1 && groups[i] == g; });
    // No degrees of freedom enter. For values 0, 2 in one group and 4, 6 in the other, qt is 80 /
    // 4 = 20 and qw is 2 + 2 = 4, so the ratio is 16 / 4 = 4.
    return (qt - qw) / qw;
}

}  // namespace

// The analysis of variance uses four of the six communities. The two others must keep their places
// in the site list and stay out of the sums of squares.
TEST(PermutationEngine, AnalysisOfVarianceSiteShuffleMovesOnlySelectedCommunities)
{
    Data d;
    Factors(d);
    // Communities 3 and 6 are unselected, which is what the checks on list positions 2 and 5 below
    // refer to.
    d.relSelect = {1, 1, 0, 1, 1, 0};
    PermTest_FunctionalPhyl_Correl_Input rec = d.Record(25, 5, 'm', false);
    rec.optTaxaSiteShuffle = 's';
    const std::vector<double> before = InputValues(rec);
    InitRndNumberGenerator(9);
    PermTest_FunctionalPhyl_Correl(&rec);
    EXPECT_EQ(before, InputValues(rec));

    InitRndNumberGenerator(9);
    const Side o = Observed(d);
    // The same two factors as in E, written as integers for the reference; they have to change
    // together with the states in Factors.
    const std::vector<int> g[2] = {{0, 0, 1, 1, 0, 1}, {1, 2, 1, 2, 1, 2}};
    std::vector<int> site{1, 2, 3, 4, 5, 6};
    // Counts start at 1 for the observed value, so 24 null values are divided by 25, whereas the
    // expected value is the mean of the 24 alone.
    double count[2][3] = {{1, 1, 1}, {1, 1, 1}}, sum[2][3] = {};
    for (int i = 0; i < 24; i++) {
        RndListSelect(6, site.data(), d.relSelect.data());
        EXPECT_EQ(3, site[2]);
        EXPECT_EQ(6, site[5]);
        // Community rows move as a whole while the group labels stay in place, so the observed
        // matrices are reordered and not computed again.
        const Matrix DT = Euclid(Rows(o.T, site)), DX = Euclid(Rows(o.X, site)), DR = AbsDiff(Entries(o.R, site));
        for (int f = 0; f < 2; f++) {
            const double nulls[3] = {PseudoFOf(DT, g[f], d.relSelect), PseudoFOf(DX, g[f], d.relSelect),
                                     PseudoFOf(DR, g[f], d.relSelect)};
            const double obs[3] = {PseudoFOf(o.DT, g[f], d.relSelect), PseudoFOf(o.DX, g[f], d.relSelect),
                                   PseudoFOf(o.DR, g[f], d.relSelect)};
            for (int b = 0; b < 3; b++) {
                count[f][b] += IsLargerThanOrEqual(nulls[b], obs[b], 1, false);
                sum[f][b] += nulls[b];
            }
        }
    }
    for (int f = 0; f < 2; f++) {
        EXPECT_EQ(count[f][0] / 25, rec.anovaPValue.T[f]);
        EXPECT_EQ(count[f][1] / 25, rec.anovaPValue.X[f]);
        EXPECT_EQ(count[f][2] / 25, rec.anovaPValue.R[f]);
        EXPECT_NEAR(sum[f][0] / 24, rec.anovaExpected.T[f], 1e-12);
        EXPECT_NEAR(sum[f][1] / 24, rec.anovaExpected.X[f], 1e-12);
        EXPECT_NEAR(sum[f][2] / 24, rec.anovaExpected.R[f], 1e-12);
    }
}

TEST(PermutationEngine, NullTraitsAreScaledLikeTheObservedOnesWithACommunitySubset)
{
    // Every OTU its own nesting group: the OTU list stays the identity, so each null T is the
    // observed T and its pseudo-F the observed one, also when a subset of communities is used.
    Data d;
    Factors(d);
    // Community 3 is left out. If null and observed T were scaled over different sets of
    // communities, their pseudo-F would no longer agree.
    d.relSelect = {1, 1, 0, 1, 1, 1};
    d.nesting = {1, 2, 3, 4, 5};
    PermTest_FunctionalPhyl_Correl_Input rec = d.Record(10, 5, 'm', false);
    rec.optRestrictPermutNullModel = 1;
    PermTest_FunctionalPhyl_Correl(&rec);
    for (int f = 0; f < 2; f++) {
        // All nine null values tie with the observed one and a tie counts, so P is (9 + 1) / 10 =
        // 1.
        EXPECT_EQ(1.0, rec.anovaPValue.T[f]);
        EXPECT_NEAR(rec.anovaF.T[f], rec.anovaExpected.T[f], 1e-12);
        // In the trait block the row is the factor and the column the trait; the first trait is
        // checked on its own, apart from the whole T.
        EXPECT_EQ(1.0, rec.anovaPValue.traits[f][0]);
        EXPECT_NEAR(rec.anovaF.traits[f][0], rec.anovaExpected.traits[f][0], 1e-12);
    }
}

TEST(PermutationEngine, AnUndefinedObservedValueHasNoPValue)
{
    // Trait 2 has one value in every OTU and each community holds one OTU, so T's second
    // column is exactly constant: its pseudo-F is 0/0.
    Data d;
    Factors(d);
    for (int i = 0; i < 5; i++) d.B[i][1] = 7;
    for (int i = 0; i < 6; i++)
        for (int j = 0; j < 5; j++) d.W_TCAP[i][j] = d.W_TDAP[i][j] = j == i % 5;
    PermTest_FunctionalPhyl_Correl_Input rec = d.Record(10, 5, 'm', false);
    PermTest_FunctionalPhyl_Correl(&rec);
    EXPECT_TRUE(std::isnan(rec.anovaF.traits[0][1]));
    EXPECT_TRUE(std::isnan(rec.anovaPValue.traits[0][1]));
    // The first trait still varies, which shows that the undefined value stays confined to its own
    // trait.
    EXPECT_FALSE(std::isnan(rec.anovaPValue.traits[0][0]));
    char text[32];
    // The sign of a NaN may be printed as a minus, so it is removed before the text is compared.
    snprintf(text, sizeof text, "%g", std::fabs(rec.anovaPValue.traits[0][1]));
    EXPECT_STREQ("nan", text);
}

// A run with one evaluation supplies the regression of the untouched data. The bootstrap run must
// report exactly the same R2, intercept and coefficients, not those of its last sample.
TEST(PermutationEngine, BootstrapReportsTheRegressionOfTheObservedData)
{
    Data d;
    PermTest_FunctionalPhyl_Correl_Input plain = d.Record(1, 4, 'm', false);
    PermTest_FunctionalPhyl_Correl(&plain);
    // The arrays belong to the data object and were filled through the record's pointers, so they
    // are read from d and not from the record.
    const std::vector<double> r2 = d.reg[0], intercept = d.reg[1];
    const std::vector<double> coef = d.regCoef.row(1);
    // A second data object keeps the results of the two runs in separate arrays.
    Data b;
    PermTest_FunctionalPhyl_Correl_Input rec = b.Record(20, 4, 'm', false);
    rec.doBootstrapOpt = true;
    InitRndNumberGenerator(1);
    PermTest_FunctionalPhyl_Correl(&rec);
    EXPECT_EQ(r2, b.reg[0]);
    EXPECT_EQ(intercept, b.reg[1]);
    EXPECT_EQ(coef, b.regCoef.row(1));
    for (int k = 0; k < 3; k++) {
        // With 20 evaluations the observed one counts itself, so P lies between 1/20 and 1.
        EXPECT_GE(rec.regPValueR2[k], 1.0 / 20);
        EXPECT_LE(rec.regPValueR2[k], 1.0);
    }
}

// An open file is handed over in both halves of the test, so the print option alone must decide
// whether anything is written.
TEST(PermutationEngine, RandomResultsFileOnlyWhenAsked)
{
    TempFolder folder;
    for (bool asked : {true, false}) {
        for (int opt_ro : {1, 2}) {
            Data d;
            PermTest_FunctionalPhyl_Correl_Input rec = d.Record(3, opt_ro, 'm', true);
            FILE* f = fopen("rnd.txt", "w");
            ASSERT_NE(nullptr, f);
            rec.rndFile = f;
            rec.printIntermPermResults = asked;
            InitRndNumberGenerator(4);
            PermTest_FunctionalPhyl_Correl(&rec);
            // Closing writes out buffered text; reading before that could find an incomplete file.
            fclose(f);
            std::ifstream in("rnd.txt");
            std::stringstream text;
            text << in.rdbuf();
            const std::string s = text.str();
            if (!asked) {
                EXPECT_TRUE(s.empty());
                continue;
            }
            // The observed evaluation, then every iteration's blocks in order.
            EXPECT_EQ(0u, s.find("\nPERMUTATION TEST FOR CORRELATIONS ro(XE), ro(TE), ro(RE) AND ro(GE), "
                                 "AND PARTIAL CORRELATIONS ro(XE.T), ro(XE.TR)\nINTERMEDIATE RESULTS\n"));
            // Three evaluations mean two iterations. Their data blocks are numbered from 1, so
            // blocks 1 and 2 must appear in order and a third must not.
            const size_t it1 = s.find("\n\nITERATION\t1\nPermuted trait matrix (Brnd):\n");
            const size_t it2 = s.find("\n\nITERATION\t2\nPermuted trait matrix (Brnd):\n");
            EXPECT_NE(std::string::npos, it1);
            EXPECT_LT(it1, it2);
            EXPECT_EQ(std::string::npos, s.find("ITERATION\t3"));
            // The lines with random statistics count from 0, unlike the data blocks: iteration 0
            // here belongs to the block headed 1.
            EXPECT_NE(std::string::npos, s.find("\nIteration 0\tRandom ro(TE) =\t"));
            EXPECT_NE(std::string::npos, s.find("\nIteration 1\tRandom ro(FE) =\t"));
            EXPECT_NE(std::string::npos, s.find("Permuted phylogenetic similarity matrix (Sf_rnd):\n"));
            // The distances between communities are written for opt_ro 1 and must be absent for
            // opt_ro 2.
            EXPECT_EQ(opt_ro == 1, s.find("\nResemblance matrix DT between 6 communities:\n") != std::string::npos);
            // The trace runs the iterations on one thread: the record is that of the untraced run.
            Data u;
            // The same seed and options without a trace file, to show that printing changes
            // neither the draws nor the results.
            PermTest_FunctionalPhyl_Correl_Input quiet = u.Record(3, opt_ro, 'm', true);
            InitRndNumberGenerator(4);
            PermTest_FunctionalPhyl_Correl(&quiet);
            // Comparing bytes demands exact agreement and lets identical NaN patterns count as
            // equal, which comparing numbers would not.
            EXPECT_EQ(0, memcmp(quiet.pValue, rec.pValue, sizeof rec.pValue));
            EXPECT_EQ(0, memcmp(quiet.sesValue, rec.sesValue, sizeof rec.sesValue));
        }
    }
}

TEST(PermutationEngine, NullDataEqualToTheObservedGiveTheObservedStatistics)
{
    // Every OTU its own nesting group keeps the OTU list the identity: the null T, X, P, R, F
    // are the observed ones, so every statistic that G does not enter has the observed value
    // as its null value (the fast forms agree with the evaluation's routines).
    const struct {
        // Each mode pairs a kind of coefficient with a correlation letter; the within-plot shuffle
        // is tried with the first pair only.
        int opt_ro;
        char corr;
        bool within;
    } modes[] = {{1, 'm', false}, {1, 'm', true}, {1, 'r', false}, {2, 'm', false}, {3, 'm', false}};
    for (const auto& mode : modes) {
        const bool within = mode.within;
        SCOPED_TRACE(std::to_string(mode.opt_ro) + mode.corr + (within ? " within" : ""));
        Data d;
        d.nesting = {1, 2, 3, 4, 5};
        PermTest_FunctionalPhyl_Correl_Input rec = d.Record(6, mode.opt_ro, mode.corr, true);
        // Together with groups of one OTU this fixes the OTU list, so no seed is needed: the
        // statistics checked below do not depend on the draws.
        rec.optRestrictPermutNullModel = 1;
        rec.withinPlotPermDiversityOpt = within;
        PermTest_FunctionalPhyl_Correl(&rec);
        for (int k = 0; k < st::count; k++) {
            // G is still reordered by the site list, so the two statistics built on it may differ
            // from the observed ones.
            if (k == st::GE || k == st::RE_G) continue;
            // The within-plot shuffle still permutes the present OTUs of each community.
            const bool diversity = k == st::RE || k == st::RY || k == st::FE || k == st::XE_TR || k == st::XY_TR;
            // These statistics contain R or F, directly or as a control, and those are what the
            // within-plot shuffle changes.
            if (within && diversity) continue;
            const StatisticResults a = ResultsOf(rec, k);
            EXPECT_NEAR(a.observed, a.lower, 1e-12 * std::max(1.0, std::fabs(a.observed))) << statisticCatalogue[k].label;
            EXPECT_NEAR(a.observed, a.upper, 1e-12 * std::max(1.0, std::fabs(a.observed))) << statisticCatalogue[k].label;
            // Every null value ties with the observed one and counts, giving (5 + 1) / 6. A fast
            // form that fell slightly below the observed value could lower this P.
            EXPECT_EQ(1.0, a.p) << statisticCatalogue[k].label;
        }
    }
}

namespace {

// RV coefficient of two configurations from its definition: tr(AA'BB') / sqrt(tr(AA'AA')
// tr(BB'BB')) with the columns centred.
double RV(const Matrix& A0, const Matrix& B0)
{
    // Centring removes the column means; otherwise the coefficient would depend on where the
    // origin of each configuration lies.
    auto centred = [](const Matrix& M) {
        Matrix C(M);
        for (int j = 0; j < M.cols; j++) {
            double m = 0;
            for (int i = 0; i < M.rows; i++) m += M[i][j];
            for (int i = 0; i < M.rows; i++) C[i][j] = M[i][j] - m / M.rows;
        }
        return C;
    };
    // Products between communities give a square matrix whose size does not depend on the number
    // of columns, so configurations with different numbers of variables can be compared.
    auto gram = [](const Matrix& C) {
        Matrix G(C.rows, C.rows);
        for (int i = 0; i < C.rows; i++)
            for (int k = 0; k < C.rows; k++)
                for (int j = 0; j < C.cols; j++) G[i][k] += C[i][j] * C[k][j];
        return G;
    };
    const Matrix GA = gram(centred(A0)), GB = gram(centred(B0));
    double ab = 0, aa = 0, bb = 0;
    // For symmetric matrices the trace of a product equals the sum of products of matching
    // entries, so no matrix product is needed.
    for (int i = 0; i < GA.rows; i++)
        for (int k = 0; k < GA.rows; k++) ab += GA[i][k] * GB[i][k], aa += GA[i][k] * GA[i][k], bb += GB[i][k] * GB[i][k];
    return ab / std::sqrt(aa * bb);
}

}  // namespace

TEST(PermutationEngine, RVCoefficientsUnderTheTaxaShuffleEqualABruteForceLoop)
{
    Data d;
    // The letter m is passed on purpose: opt_ro 3 has to replace it with v, as checked after the
    // run.
    PermTest_FunctionalPhyl_Correl_Input rec = d.Record(30, 3, 'm', false);
    InitRndNumberGenerator(21);
    PermTest_FunctionalPhyl_Correl(&rec);
    EXPECT_EQ('v', rec.opt_MatrixCorr);

    InitRndNumberGenerator(21);
    const Side o = Observed(d);
    std::vector<int> otu{1, 2, 3, 4, 5}, site{1, 2, 3, 4, 5, 6}, all(5, 1);
    // This order must match the order of the values returned by the lambda below, because results
    // are paired by position.
    const int ks[] = {st::TE, st::XE, st::XE_T, st::VE, st::RE, st::RE_G};
    auto statistics = [&](const Side& s) {
        // The indices are one value per community and become one-column configurations.
        const Matrix R = Column(s.R), G = Column(s.G);
        const double TE = RV(s.T, d.E), XE = RV(s.X, d.E), XT = RV(s.X, s.T), RE = RV(R, d.E),
                     RG = RV(G, R), GE = RV(G, d.E);
        // Both matrices of each pair come from the same side, so the partial coefficients use the
        // null data throughout, as with both matrices permuted.
        return std::vector<double>{TE, XE, Partial(XE, XT, TE), RV(s.V, d.E), RE, Partial(RE, RG, GE)};
    };
    const std::vector<double> observed = statistics(o);
    std::vector<std::vector<double>> nulls(6);
    for (int i = 0; i < 29; i++) {
        // The lists carry over between iterations and are drawn in the engine's order, the OTUs
        // before the sites, even though the site list serves G alone.
        RndListSelect(5, otu.data(), all.data());
        RndListSpecified(6, site.data());
        // The observed abundances stay in place and the OTU traits move, so T, V and Z are
        // computed again for every permutation.
        Matrix T = UnitColumns(Product(d.W_TCAP, Rows(d.B, otu)));
        Matrix V = SquaredResiduals(T, d.E), Z = SquaredResiduals(T, d.scoresY);
        const Side n(std::move(T), std::move(V), std::move(Z), Product(d.W_TDAP, Rows(d.U, otu)),
                     Product(d.W_TDAP, Rows(d.Q, otu)), Rao(d.W_TCAP, RowsCols(d.Sb, otu), false, false),
                     Entries(o.G, site), Rao(d.W_TCAP, RowsCols(d.Sf, otu), false, false));
        const std::vector<double> v = statistics(n);
        for (size_t c = 0; c < 6; c++) nulls[c].push_back(v[c]);
    }
    // Each statistic is condensed from its 29 null values as a one-matrix-free, parametric test
    // without absolute values, matching the options this record was left with.
    for (size_t c = 0; c < 6; c++) ExpectResults(rec, ks[c], Expected(observed[c], nulls[c], ks[c], false, false));
}
