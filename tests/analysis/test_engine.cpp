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
    Matrix R(A.rows, A.cols);
    for (int i = 0; i < A.rows; i++)
        for (int j = 0; j < A.cols; j++) R[i][j] = A[l[size_t(i)] - 1][j];
    return R;
}

Matrix RowsCols(const Matrix& A, const std::vector<int>& l)
{
    Matrix R(A.rows, A.cols);
    for (int i = 0; i < A.rows; i++)
        for (int j = 0; j < A.cols; j++) R[i][j] = A[l[size_t(i)] - 1][l[size_t(j)] - 1];
    return R;
}

std::vector<double> Entries(const std::vector<double>& v, const std::vector<int>& l)
{
    std::vector<double> r(v.size());
    for (size_t i = 0; i < v.size(); i++) r[i] = v[size_t(l[i] - 1)];
    return r;
}

Matrix Dissimilarity(const Matrix& S)
{
    Matrix D(S);
    for (int i = 0; i < S.rows; i++)
        for (int j = 0; j < S.cols; j++) D[i][j] = 1 - S[i][j];
    return D;
}

// The community-level data of one data set (observed or null) and their resemblances.
struct Side {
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
    Matrix T = UnitColumns(Product(d.W_TCAP, d.B));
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
    std::vector<double> s(st::count, 0.0);
    const double TE = Mantel(n.DT, d.DE), TY = Mantel(n.DT, d.DY), XE = Mantel(n.DX, d.DE),
                 XY = Mantel(n.DX, d.DY), RE = Mantel(n.DR, d.DE), GE = Mantel(n.DG, d.DE),
                 RY = Mantel(n.DR, d.DY), RG = Mantel(n.DG, n.DR);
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
    s[st::XE_T] = Partial(XE, XT, one ? oTE : TE);
    s[st::XY_T] = Partial(XY, XT, one ? oTY : TY);
    const double XE_R = Partial(XE, XR, one ? oRE : RE), XT_R = Partial(XT, XR, one ? oTR : TR);
    const double XY_R = Partial(XY, XR, one ? oRY : RY);
    const double oTE_R = Partial(oTE, oTR, oRE), oTY_R = Partial(oTY, oTR, oRY);
    s[st::XE_TR] = Partial(XE_R, XT_R, one ? oTE_R : Partial(TE, TR, RE));
    s[st::XY_TR] = Partial(XY_R, XT_R, one ? oTY_R : Partial(TY, TR, RY));
    s[st::RE_G] = one ? Partial(RE, oRG, oGE) : Partial(RE, RG, GE);
    if (taxa) s[st::UM] = Mantel(Dissimilarity(SbN), Dissimilarity(d.M));
    if (d.Sf.rows && SfN.rows) {
        const double PE = Mantel(n.DP, d.DE), PT = Mantel(n.DP, o.DT), PX = Mantel(n.DP, o.DX);
        const double a = Mantel(o.DP, n.DT), b = Mantel(o.DP, n.DX);
        s[st::PE] = PE, s[st::PT] = PT, s[st::PX] = PX;
        s[st::FE] = Mantel(n.DF, d.DE);
        if (taxa) s[st::BF] = Mantel(Dissimilarity(d.Sb), Dissimilarity(SfN));
        s[st::PE_T] = Partial(PE, PT, oTE);
        s[st::PE_X] = Partial(PE, PX, oXE);
        s[st::TE_P] = Partial(TE, a, oPE);
        s[st::XE_P] = Partial(XE, b, oPE);
        s[st::PX_T] = Partial(PX, PT, oXT);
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
    if (v.empty()) return 0;
    const double h = (v.size() - 1) * p;
    const size_t lo = size_t(std::floor(h));
    return lo + 1 < v.size() ? v[lo] + (h - lo) * (v[lo + 1] - v[lo]) : v[lo];
}

// What the record must hold for statistic k given its observed value and null values.
StatisticResults Expected(double obs, std::vector<double> nulls, int k, bool twoTailed, bool nonParametric)
{
    const StatisticInfo& info = statisticCatalogue[k];
    const size_t n = nulls.size();
    double count = 1, sum = 0, sq = 0;
    for (double v : nulls) {
        count += IsLargerThanOrEqual(v, obs, 1, info.absolute && twoTailed);
        sum += v, sq += v * v;
    }
    std::sort(nulls.begin(), nulls.end());
    const double median = Quantile(nulls, 0.5), q16 = Quantile(nulls, 0.15865), q84 = Quantile(nulls, 0.84135);
    double side = 1;
    const bool upper = info.tail == 1 || obs >= median;
    for (double v : nulls) side += upper ? IsLargerThanOrEqual(v, obs, 1, false) : IsLargerThanOrEqual(obs, v, 1, false);
    const double asym = info.tail == 1 ? side / (n + 1) : std::min(1.0, 2 * side / (n + 1));
    const double mean = sum / n, sd = std::sqrt((sq - sum * sum / n) / (n - 1));
    const double sesMedian = obs >= median ? (obs - median) / (q84 - median) : (obs - median) / (median - q16);
    return {obs, count / (n + 1), nonParametric ? sesMedian : (obs - mean) / sd, nonParametric ? median : mean,
            Quantile(nulls, 0.025), Quantile(nulls, 0.975), asym};
}

void ExpectResults(const PermTest_FunctionalPhyl_Correl_Input& rec, int k, const StatisticResults& e)
{
    const StatisticResults a = ResultsOf(rec, k);
    const char* label = statisticCatalogue[k].label;
    auto near = [&](double x, double y, const char* what) {
        if (std::isnan(x) || std::isnan(y)) {
            EXPECT_EQ(std::isnan(x), std::isnan(y)) << label << " " << what;
            return;
        }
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
    std::vector<std::vector<double>> nulls = std::vector<std::vector<double>>(st::count);
    std::vector<double> observed;
};

using Configure = std::function<void(Data&, PermTest_FunctionalPhyl_Correl_Input&)>;

BruteForce RunBruteForce(const Data& d, const PermTest_FunctionalPhyl_Correl_Input& rec)
{
    BruteForce bf;
    const Side o = Observed(d);
    const bool phyl = rec.includePhylogeny, taxa = rec.optTaxaSiteShuffle == 't';
    const Matrix none(0, 0);
    bf.observed = Statistics(d, o, o, false, true, d.Sb, phyl ? d.Sf : none);
    std::vector<int> otu(size_t(d.o)), site(size_t(d.n)), all(size_t(d.o), 1);
    std::iota(otu.begin(), otu.end(), 1);
    std::iota(site.begin(), site.end(), 1);
    for (int i = 0; i + 1 < rec.niter; i++) {
        std::vector<std::vector<int>> within;
        if (taxa) {
            if (rec.optRestrictPermutNullModel)
                RndListNestedNew(d.o, d.nesting.data(), 1, otu.data());
            else
                RndListSelect(d.o, otu.data(), all.data());
            RndListSpecified(d.n, site.data());
            if (rec.withinPlotPermDiversityOpt)
                for (int c = 0; c < d.n; c++) {
                    std::vector<int> l(size_t(d.o)), present(size_t(d.o));
                    std::iota(l.begin(), l.end(), 1);
                    for (int j = 0; j < d.o; j++) present[size_t(j)] = d.W_TCAP[c][j] > 0;
                    RndListSelect(d.o, l.data(), present.data());
                    within.push_back(l);
                }
        } else {
            RndListSpecified(d.n, site.data());
        }
        std::vector<double> s;
        if (taxa) {
            const Matrix Bp = Rows(d.B, otu), Sbp = RowsCols(d.Sb, otu), Sfp = RowsCols(d.Sf, otu);
            Matrix T = UnitColumns(Product(d.W_TCAP, Bp));
            Matrix V = SquaredResiduals(T, d.E), Z = SquaredResiduals(T, d.scoresY);
            std::vector<double> R = Rao(d.W_TCAP, Sbp, false, false), F = Rao(d.W_TCAP, Sfp, false, false);
            if (rec.withinPlotPermDiversityOpt) {
                Matrix Wp(d.W_TCAP);
                for (int c = 0; c < d.n; c++)
                    for (int j = 0; j < d.o; j++) Wp[c][j] = d.W_TCAP[c][within[size_t(c)][size_t(j)] - 1];
                R = Rao(Wp, d.Sb, false, false);
                F = Rao(Wp, d.Sf, false, false);
            }
            const Side n(std::move(T), std::move(V), std::move(Z), Product(d.W_TDAP, Rows(d.U, otu)),
                         Product(d.W_TDAP, Rows(d.Q, otu)), R, Entries(o.G, site), F);
            s = Statistics(d, n, o, rec.oneMatrixPermPartialCorr, true, Sbp, phyl ? Sfp : none);
        } else {
            const Side n(Rows(o.T, site), Rows(o.V, site), Rows(o.Z, site), Rows(o.X, site), Rows(o.P, site),
                         Entries(o.R, site), Entries(o.G, site), Entries(o.F, site));
            s = Statistics(d, n, o, rec.oneMatrixPermPartialCorr, false, d.Sb, phyl ? d.Sf : none);
        }
        for (int k = 0; k < st::count; k++) bf.nulls[size_t(k)].push_back(s[size_t(k)]);
    }
    return bf;
}

struct Case {
    const char* name;
    char shuffle;
    bool phylogeny, one, twoTailed, nonParametric, nested, withinPlot;
};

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
    InitRndNumberGenerator(77);
    PermTest_FunctionalPhyl_Correl(&rec);
    InitRndNumberGenerator(77);
    const BruteForce bf = RunBruteForce(d, rec);
    for (int k = 0; k < st::count; k++) {
        if (statisticCatalogue[k].needsPhylogeny && !c.phylogeny) continue;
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
