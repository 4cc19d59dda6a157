/*
 * Checks single evaluations of the engine against values obtained independently: constants noted
 * from R calls, and definitions recomputed with the fixture's helpers. An Evaluation fills a
 * record from the fixture's data, lets the test change data or options, then builds the work input
 * from that record and runs the library call on both. Results are read from the input's statistics
 * and matrices, or from the record for regression and analysis of variance. Reference starts from
 * its own unchanged fixture data, so a test that alters inputs can use only the reference matrices
 * that do not depend on them.
 */
#include "analysis/observed_statistics.h"

#include "analysis/engine_fixture.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace engine_fixture;
namespace ev = evaluation;

namespace {

// Evaluates the record once.
struct Evaluation {
    // Kept beside the record because the record reads these arrays: edits made to d after Record()
    // still reach the evaluation.
    Data d;
    PermTest_FunctionalPhyl_Correl_Input rec;
    std::unique_ptr<FunctionalPhyl_Stats_Lib_Input> s;
    Evaluation(int opt_ro, char corr, bool phylogeny, void (*adjust)(Data&, PermTest_FunctionalPhyl_Correl_Input&) = nullptr)
    {
        rec = d.Record(1, opt_ro, corr, phylogeny);
        // The order matters: adjust runs once the record is filled, so it can override its
        // defaults, and before the work input is constructed from the record, so changed sizes and
        // options are seen there too.
        if (adjust) adjust(d, rec);
        s.reset(new FunctionalPhyl_Stats_Lib_Input(rec));
        FunctionalPhyl_Stats_Lib(&rec, s.get());
    }
    // k is one of the indices of namespace evaluation, such as ev::TE.
    double operator[](int k) const { return s->stat[k]; }
};

void ExpectNear(double expected, double actual, const char* what)
{
    // The tolerance is absolute up to magnitude 1 and relative above it: 1e-12 for an expected
    // 0.85, 2.5e-10 for an expected 250.
    EXPECT_NEAR(expected, actual, 1e-12 * std::max(1.0, std::fabs(expected))) << what;
}

// The fixture's community-level data computed from their definitions.
struct Reference {
    // The initializers below run in declaration order, so d must stay first, T must precede V and
    // Z, and the distance matrices must follow the matrices they are computed from.
    Data d;
    Matrix T = UnitColumns(Product(d.W_TCAP, d.B));
    Matrix X = Product(d.W_TDAP, d.U);
    Matrix P = Product(d.W_TDAP, d.Q);
    Matrix V = SquaredResiduals(T, d.E);
    Matrix Z = SquaredResiduals(T, d.scoresY);
    std::vector<double> R = Rao(d.W_TCAP, d.Sb, false, false);
    std::vector<double> G = GiniSimpson(d.W_TCAP);
    std::vector<double> F = Rao(d.W_TCAP, d.Sf, false, false);
    Matrix DT = Euclid(T), DX = Euclid(X), DP = Euclid(P), DV = Euclid(V), DZ = Euclid(Z);
    Matrix DR = AbsDiff(R), DG = AbsDiff(G), DF = AbsDiff(F);
};

// Turns similarities into dissimilarities entry by entry: 1 becomes 0 and 0.25 becomes 0.75. UM
// and BF correlate such tables directly, without any community-level matrix.
Matrix Dissimilarity(const Matrix& S)
{
    Matrix D(S);
    for (int i = 0; i < S.rows; i++)
        for (int j = 0; j < S.cols; j++) D[i][j] = 1 - S[i][j];
    return D;
}

}  // namespace

TEST(ObservedStatistics, MantelCorrelationsEqualTheirDefinitions)
{
    Evaluation e(1, 'm', true);
    Reference f;
    // R: T <- W %*% B; T <- sweep(T, 2, sqrt(colSums(T^2)), "/"); cor(dist(T), dist(E))
    EXPECT_NEAR(0.84721270327617604, e[ev::TE], 1e-13);
    // The intermediate matrices are compared before the statistics, so a failure here locates an
    // error ahead of the correlations built on them.
    for (int i = 0; i < 6; i++) {
        for (int j = 0; j < 2; j++) {
            ExpectNear(f.T[i][j], e.s->T[i][j], "T");
            ExpectNear(f.V[i][j], e.s->V[i][j], "V");
            ExpectNear(f.Z[i][j], e.s->Z[i][j], "Z");
        }
        for (int j = 0; j < 5; j++) ExpectNear(f.X[i][j], e.s->X[i][j], "X");
        ExpectNear(f.R[i], e.s->Rcol[i][0], "R");
        ExpectNear(f.G[i], e.s->G[i], "G");
        ExpectNear(f.F[i], e.s->Fcol[i][0], "F");
    }
    const Data& d = f.d;
    const double TE = Mantel(f.DT, d.DE), TY = Mantel(f.DT, d.DY), XE = Mantel(f.DX, d.DE),
                 XT = Mantel(f.DX, f.DT), XY = Mantel(f.DX, d.DY), RE = Mantel(f.DR, d.DE),
                 GE = Mantel(f.DG, d.DE), RG = Mantel(f.DG, f.DR), XR = Mantel(f.DX, f.DR),
                 TR = Mantel(f.DT, f.DR), RY = Mantel(f.DR, d.DY), PE = Mantel(f.DP, d.DE),
                 PT = Mantel(f.DP, f.DT), PX = Mantel(f.DP, f.DX);
    // Partial(ab, ac, bc) is the correlation of a and b with c held constant. These first-order
    // values are the inputs for the second-order ones: XE.TR applies the same formula to XE.R,
    // XT.R and TE.R, which removes T after R has been removed from all three.
    const double XE_R = Partial(XE, XR, RE), TE_R = Partial(TE, TR, RE), XT_R = Partial(XT, XR, TR);
    const double XY_R = Partial(XY, XR, RY), TY_R = Partial(TY, TR, RY);
    const double XE_P = Partial(XE, PX, PE), XT_P = Partial(XT, PX, PT), TE_P = Partial(TE, PT, PE);
    const struct {
        int k;
        double expected;
        const char* label;
    } cases[] = {
        {ev::TE, TE, "TE"}, {ev::TY, TY, "TY"}, {ev::VE, Mantel(f.DV, d.DE), "VE"},
        {ev::ZY, Mantel(f.DZ, d.DY), "ZY"}, {ev::XE, XE, "XE"}, {ev::XT, XT, "XT"},
        {ev::XY, XY, "XY"}, {ev::XE_T, Partial(XE, XT, TE), "XE.T"},
        {ev::XY_T, Partial(XY, XT, TY), "XY.T"}, {ev::RE, RE, "RE"}, {ev::GE, GE, "GE"},
        {ev::RG, RG, "RG"}, {ev::XR, XR, "XR"}, {ev::TR, TR, "TR"}, {ev::RY, RY, "RY"},
        {ev::XE_TR, Partial(XE_R, XT_R, TE_R), "XE.TR"},
        {ev::XY_TR, Partial(XY_R, XT_R, TY_R), "XY.TR"}, {ev::RE_G, Partial(RE, RG, GE), "RE.G"},
        {ev::UM, Mantel(Dissimilarity(d.Sb), Dissimilarity(d.M)), "UM"},
        {ev::BF, Mantel(Dissimilarity(d.Sb), Dissimilarity(d.Sf)), "BF"},
        {ev::FE, Mantel(f.DF, d.DE), "FE"}, {ev::PE, PE, "PE"}, {ev::PT, PT, "PT"},
        {ev::PX, PX, "PX"}, {ev::PX_T, Partial(PX, XT, PT), "PX.T"},
        {ev::PE_X, Partial(PE, PX, XE), "PE.X"}, {ev::PE_T, Partial(PE, PT, TE), "PE.T"},
        {ev::XE_P, XE_P, "XE.P"}, {ev::TE_P, TE_P, "TE.P"}, {ev::XT_P, XT_P, "XT.P"},
        {ev::XE_TP, Partial(XE_P, XT_P, TE_P), "XE.TP"},
    };
    for (const auto& c : cases) ExpectNear(c.expected, e[c.k], c.label);
}

TEST(ObservedStatistics, WithoutThePhylogenyItsStatisticsStayZero)
{
    Evaluation e(1, 'm', false);
    // The comparison is exact, since these entries must not be formed at all without the
    // phylogeny. The nonzero TE afterwards shows that the evaluation did run and that the zeros
    // are not those of an idle call.
    for (int k : {ev::BF, ev::FE, ev::PE, ev::PT, ev::PX, ev::PX_T, ev::TE_P, ev::XE_P, ev::XE_TP,
                  ev::PE_T, ev::PE_X, ev::XT_P})
        EXPECT_EQ(0.0, e[k]) << k;
    EXPECT_NE(0.0, e[ev::TE]);
}

TEST(ObservedStatistics, OtherCongruenceMeasuresMatchR)
{
    // The second and fourth cases agree to about 14 digits for a reason: double centring squared
    // Euclidean distances gives the cross-product matrix of the centred data, and the correlation
    // of two such matrices is the RV coefficient. Unsquared distances give a different value,
    // 0.9256 against 0.9223.
    const struct {
        int opt_ro;
        char corr;
        bool squared;
        double TE;
        const char* call;
    } cases[] = {
        {2, 'p', false, 0.90311763510517595, "vegan::protest(T, E, permutations=0)$t0"},
        {3, 'v', false, 0.9223113952170866, "ade4::RV.rtest(T, E)$obs"},
        {1, 'r', false, 0.92560377354165468, "cor(c(G(DT)), c(G(DE))), G = -J D J / 2"},
        {1, 'r', true, 0.92231139521708738, "cor(c(G(DT^2)), c(G(DE^2)))"},
    };
    for (const auto& c : cases) {
        // Evaluation takes adjust as a plain function pointer, to which a lambda capturing c does
        // not convert, so the same steps are written out here. The squaring option is set before
        // the work input is built.
        Data d;
        PermTest_FunctionalPhyl_Correl_Input rec = d.Record(1, c.opt_ro, c.corr, false);
        rec.squareDistMatrixOpt = c.squared;
        FunctionalPhyl_Stats_Lib_Input s(rec);
        FunctionalPhyl_Stats_Lib(&rec, &s);
        EXPECT_NEAR(c.TE, s.stat[ev::TE], 1e-12) << c.call;
    }
}

TEST(ObservedStatistics, PartialsOfRVCoefficientsUseTheFirstOrderFormula)
{
    Evaluation e(3, 'v', false);
    // R: RV.rtest(X, E)$obs, RV.rtest(X, T)$obs, RV.rtest(T, E)$obs
    const double XE = 0.92001511722270923, XT = 0.92115760855662665, TE = 0.9223113952170866;
    // The two inputs are checked first, then their combination: (0.92002 - 0.92116 * 0.92231) /
    // sqrt((1 - 0.92116^2) * (1 - 0.92231^2)) is about 0.468. The denominator of about 0.15
    // magnifies rounding in the inputs, hence the wider tolerance on the partial.
    EXPECT_NEAR(XE, e[ev::XE], 1e-12);
    EXPECT_NEAR(XT, e[ev::XT], 1e-12);
    EXPECT_NEAR(Partial(XE, XT, TE), e[ev::XE_T], 1e-9);
}

TEST(ObservedStatistics, PartialProcrustesUsesResidualsOnThePrincipalComponents)
{
    // Two components of two selected traits span T, so the residuals are those on T:
    // R: protest(resid(lm(X ~ T)), resid(lm(E ~ T)), permutations=0)$t0
    Evaluation e(2, 'p', false);
    EXPECT_NEAR(0.45768636414579544, e[ev::XE_T], 1e-10);
    Data d;
    Reference f;
    // The variadic form holds the same covariates.
    EXPECT_NEAR(0.45768636414579544,
                PartialMatrixCorrelation(6, 5, 2, f.X.m, d.E.m, 2, 1.5, 1, 2, d.selectedTraits.data(), f.T.m),
                1e-10);
    // With 7 in place of 2 as the sixth argument the result is exactly 0, even though the
    // selection array is null.
    EXPECT_EQ(0.0, PartialMatrixCorrelation(6, 5, 2, f.X.m, d.E.m, 7, 1.5, 1, 2, nullptr, f.T.m));
}

TEST(ObservedStatistics, RegressionOfTraitsAndDiversityOnE)
{
    Evaluation e(4, 'm', false);
    // R: m <- lm(T[, j] ~ E); summary(m)$r.squared; coef(m)
    const double r2[3] = {0.91906814950420446, 0.49201022280755735, 0.051215258677816261};
    // Each row holds the intercept followed by the slopes on the two variables of E. The record
    // stores them the other way round, with the variable as first index of regCoef and the
    // response k as second; k = 2 is the diversity, after the two traits.
    const double coef[3][3] = {{0.62623995860343051, 0.0095355966909661805, -0.056748041937363214},
                               {0.49873465745006423, -0.019326933539669279, -0.013991548703113327},
                               {0.3583545040181017, -0.0064966507379260957, -0.0059524550281381582}};
    for (int k = 0; k < 3; k++) {
        EXPECT_NEAR(r2[k], e.rec.regR2[k], 1e-10) << k;
        EXPECT_NEAR(coef[k][0], e.rec.regIntercept[k], 1e-10) << k;
        EXPECT_NEAR(coef[k][1], e.rec.regCoef[0][k], 1e-10) << k;
        EXPECT_NEAR(coef[k][2], e.rec.regCoef[1][k], 1e-10) << k;
    }
    // No statistic of the catalogue is formed in this mode.
    EXPECT_EQ(0.0, e[ev::TE]);
}

namespace {

// Qb / (Qt - Qb) with SS(set) = sum of squared distances over its pairs / its size.
double PseudoFOf(const Matrix& D, const std::vector<int>& groups)
{
    // Takes a membership test on the index. Starting k at i + 1 counts each pair once, and an
    // empty set gives 0 instead of dividing by zero.
    auto ss = [&](auto in) {
        double s = 0;
        int m = 0;
        for (size_t i = 0; i < groups.size(); i++) {
            if (!in(i)) continue;
            m++;
            for (size_t k = i + 1; k < groups.size(); k++)
                if (in(k)) s += D[int(i)][int(k)] * D[int(i)][int(k)];
        }
        return m ? s / m : 0;
    };
    const double qt = ss([](size_t) { return true; });
    double qw = 0;
    // The list covers the labels of both factors, 0 and 1 or 1 and 2; the absent label contributes
    // 0. A label outside it would be left out of the within-group sum and inflate the ratio.
    for (int g : {0, 1, 2}) qw += ss([&](size_t i) { return groups[i] == g; });
    return (qt - qw) / qw;
}

}  // namespace

TEST(ObservedStatistics, PseudoFOfEveryFactor)
{
    // Factor 1: the binary states (0, 0, 1, 1, 0, 1); factor 2: (1, 2, 1, 2, 1, 2).
    Evaluation e(5, 'm', true, [](Data& d, PermTest_FunctionalPhyl_Correl_Input&) {
        const double states[6][2] = {{0, 1}, {0, 2}, {1, 1}, {1, 2}, {0, 1}, {1, 2}};
        for (int i = 0; i < 6; i++)
            for (int f = 0; f < 2; f++) d.E[i][f] = states[i][f];
    });
    // R: a <- adonis2(dist(T) ~ factor(c(0,0,1,1,0,1))); a$SumOfSqs[1] / a$SumOfSqs[2]
    EXPECT_NEAR(0.42020185569770424, e.rec.anovaF.T[0], 1e-12);
    // The reference keeps the fixture's own E, which does no harm here: T, X, P, R and F are
    // computed without E.
    Reference f;
    const std::vector<int> g1{0, 0, 1, 1, 0, 1}, g2{1, 2, 1, 2, 1, 2};
    int f0 = 0;
    for (const auto& g : {g1, g2}) {
        ExpectNear(PseudoFOf(f.DT, g), e.rec.anovaF.T[f0], "F_T");
        ExpectNear(PseudoFOf(f.DX, g), e.rec.anovaF.X[f0], "F_X");
        ExpectNear(PseudoFOf(f.DP, g), e.rec.anovaF.P[f0], "F_P");
        ExpectNear(PseudoFOf(f.DR, g), e.rec.anovaF.R[f0], "F_R");
        ExpectNear(PseudoFOf(f.DF, g), e.rec.anovaF.F[f0], "F_F");
        for (int j = 0; j < 2; j++) {
            // A single trait is tested on the distances of its column alone, stored under factor
            // first and trait second.
            Matrix one(6, 1);
            for (int i = 0; i < 6; i++) one[i][0] = f.T[i][j];
            ExpectNear(PseudoFOf(Euclid(one), g), e.rec.anovaF.traits[f0][j], "F_trait");
        }
        f0++;
    }
}

TEST(ObservedStatistics, ATraitOutsideTheSubsetGivesAZeroColumn)
{
    Evaluation e(1, 'm', false, [](Data& d, PermTest_FunctionalPhyl_Correl_Input&) { d.selectedTraits[1] = 0; });
    Reference f;
    Matrix t(6, 1);
    for (int i = 0; i < 6; i++) {
        EXPECT_EQ(0.0, e.s->T[i][1]);
        t[i][0] = e.s->T[i][0];
    }
    // A zero column adds nothing to a Euclidean distance, so TE over both columns must equal TE
    // over the remaining one.
    ExpectNear(Mantel(Euclid(t), f.d.DE), e[ev::TE], "TE of trait 1 alone");
}

TEST(ObservedStatistics, FuzzyWeightedDiversityTakesSharesOfX)
{
    // One type per OTU (U the identity) and W not standardized: communities 1 and 2 have the
    // same relative composition with totals 10 and 100, so the same diversity.
    Evaluation e(1, 'm', true, [](Data& d, PermTest_FunctionalPhyl_Correl_Input& r) {
        for (int i = 0; i < 5; i++)
            for (int j = 0; j < 5; j++) d.U[i][j] = d.Q[i][j] = i == j;
        const double rel[5] = {0.1, 0.2, 0.3, 0.4, 0.0};
        // With U the identity, X equals W. The rows become (1, 2, 3, 4, 0) and (10, 20, 30, 40,
        // 0); dividing by the row totals gives the same shares, for instance 2 / 10 = 20 / 100 =
        // 0.2.
        for (int j = 0; j < 5; j++) d.W_TDAP[0][j] = 10 * rel[j], d.W_TDAP[1][j] = 100 * rel[j];
        r.useFDFuzzyWeightedOpt = true;
    });
    EXPECT_NEAR(e.s->Rcol[0][0], e.s->Rcol[1][0], 1e-14);
    EXPECT_NEAR(e.s->Fcol[0][0], e.s->Fcol[1][0], 1e-14);
    Matrix shares(2, 5);
    for (int j = 0; j < 5; j++) shares[0][j] = shares[1][j] = 0;
    const double rel[5] = {0.1, 0.2, 0.3, 0.4, 0.0};
    for (int j = 0; j < 5; j++) shares[0][j] = rel[j];
    Data d;
    // Only the first row of shares is filled and only the first result is read. Sb was not
    // adjusted above, so a new Data supplies the same matrix.
    EXPECT_NEAR(Rao(shares, d.Sb, false, true)[0], e.s->Rcol[0][0], 1e-14);
}

namespace {

// Two types (and taxa) for the five OTUs: OTUs 1-2 and 3-5; the Euclidean diversity coefficient.
void CoarseTypes(Data& d, PermTest_FunctionalPhyl_Correl_Input& r)
{
    // Only the first two columns of U and Q are filled, matching the reduced counts. A row (a, b,
    // c, d, e) of W then gives the row (a + b, c + d + e) of X.
    r.nTypes = r.nTaxa = 2;
    for (int i = 0; i < 5; i++) {
        d.U[i][0] = d.Q[i][0] = i < 2;
        d.U[i][1] = d.Q[i][1] = i >= 2;
    }
    r.functionalDiversityRaoOpt = false;
}

}  // namespace

TEST(ObservedStatistics, FuzzyWeightedDiversityNeedsOneTypePerOTU)
{
    // X has two columns for five OTUs and cannot be read as a composition over the OTUs: the
    // diversities come from W, as without the option (and nothing reads past X's rows).
    Evaluation fromW(1, 'm', true, CoarseTypes);
    Evaluation asked(1, 'm', true, [](Data& d, PermTest_FunctionalPhyl_Correl_Input& r) {
        CoarseTypes(d, r);
        r.useFDFuzzyWeightedOpt = true;
        r.withinPlotPermDiversityOpt = true;
    });
    for (int i = 0; i < 6; i++) {
        // Equality is exact because both evaluations must take the same path from W, not merely
        // reach close values. The check for a positive diversity below rules out a match between
        // two zero columns.
        EXPECT_EQ(fromW.s->Rcol[i][0], asked.s->Rcol[i][0]);
        EXPECT_EQ(fromW.s->Fcol[i][0], asked.s->Fcol[i][0]);
    }
    EXPECT_GT(fromW.s->Rcol[0][0], 0.0);
}

TEST(ObservedStatistics, AMissingEnvironmentalValueLeavesItsCommunityOutOfTheRegressionOnE)
{
    // Community 3 lacks variable 2: V is fitted on the five others and is missing there; its
    // distances to the others then have no common variable and are 0 (EucliDistMV). The
    // caller's DE leaves the unknown variable out of that community's distances.
    Evaluation e(1, 'm', false, [](Data& d, PermTest_FunctionalPhyl_Correl_Input&) {
        // -999 marks a missing value. DE is then rebuilt from the changed E, so community 3 is
        // compared with the others on variable 1 alone.
        d.E[2][1] = -999;
        for (int i = 0; i < 6; i++)
            for (int k = 0; k < 6; k++) {
                double s = 0;
                for (int j = 0; j < 2; j++)
                    if (d.E[i][j] != -999 && d.E[k][j] != -999) s += (d.E[i][j] - d.E[k][j]) * (d.E[i][j] - d.E[k][j]);
                d.DE[i][k] = std::sqrt(s);
            }
    });
    Reference f;
    Matrix T5(5, 2), E5(5, 2);
    // Maps the five complete communities back to their places among the six; index 2, the
    // incomplete one, is skipped.
    const int rows[5] = {0, 1, 3, 4, 5};
    for (int a = 0; a < 5; a++)
        for (int j = 0; j < 2; j++) T5[a][j] = f.T[rows[a]][j], E5[a][j] = e.d.E[rows[a]][j];
    const Matrix V5 = SquaredResiduals(T5, E5);
    // Row and column 2 are never assigned below, so the comparison relies on them being zero from
    // construction, which matches the zero distances of the community without residuals.
    Matrix DV(6, 6);
    for (int a = 0; a < 5; a++) {
        for (int j = 0; j < 2; j++) EXPECT_NEAR(V5[a][j], e.s->V[rows[a]][j], 1e-12);
        for (int b = 0; b < 5; b++) {
            double s = 0;
            for (int j = 0; j < 2; j++) s += (V5[a][j] - V5[b][j]) * (V5[a][j] - V5[b][j]);
            DV[rows[a]][rows[b]] = std::sqrt(s);
        }
    }
    EXPECT_EQ(-999, e.s->V[2][0]);
    // The distances on E come from the evaluation's own data, because the reference still holds
    // the table without the missing value. DT and DR do not involve E and can be taken from the
    // reference.
    ExpectNear(Mantel(DV, e.d.DE), e[ev::VE], "VE");
    ExpectNear(Mantel(f.DT, e.d.DE), e[ev::TE], "TE");
    ExpectNear(Mantel(f.DR, e.d.DE), e[ev::RE], "RE");
}
