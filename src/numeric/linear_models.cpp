/*
 * Fits linear models by least squares on centred data and derives residuals, predictions and a
 * redundancy analysis from such fits. A shared step forms and solves the normal equations; the
 * full regression puts intercepts, predictions and r2 around it, and its shorter overloads fill in
 * arguments. The selecting functions copy the chosen columns into compact matrices before the fit,
 * and the matrix versions unroll upper triangles into single columns. Redundancy analysis takes
 * its coefficients straight from the normal equations and extracts axes from the fitted
 * covariances. Several functions keep work matrices per thread, in separate sets because these
 * functions call one another while their own are in use.
 */
#include "numeric/linear_models.h"

#include "numeric/arrays.h"
#include "numeric/eigen.h"
#include "numeric/matrix_algebra.h"
#include "numeric/nr_kernels.h"
#include "numeric/ordination.h"
#include "numeric/standardization.h"
#include "numeric/statistics.h"
#include "numeric/work_arrays.h"

#include <vector>

namespace {

// Column j of A into c (rows entries).
void Column(int rows, const double* const* A, int j, std::vector<double>& c)
{
    c.resize(rows);
    for (int i = 0; i < rows; i++) c[i] = A[i][j];
}

void PrintRows(FILE* f, int rows, int cols, const double* const* A)
{
    for (int i = 0; i < rows; i++) {
        for (int j = 0; j < cols; j++) std::fprintf(f, "%g\t", A[i][j]);
        std::fprintf(f, "\n");
    }
}

// Column j of A as a vector.
std::vector<double> Column(int rows, const double* const* A, int j)
{
    std::vector<double> c;
    Column(rows, A, j, c);
    return c;
}

// Solves (Xc'Xc) B = Xc'Yc by Gauss-Jordan elimination on 1-based copies; a singular Xc'Xc
// is reported by the kernel, which carries on.
void SolveNormalEquations(int nObs, int nResp, int nFact, const double* const* Xc,
                          const double* const* Yc, double** B)
{
    // No intercept is solved for here, so both Xc and Yc must already be centred; the callers
    // recover b0 from the means or work on centred data throughout.
    thread_local WorkMatrix xt, xtx, xty, as, bs;
    double** Xt = xt.zeroed(nFact, nObs);
    double** XtX = xtx.zeroed(nFact, nFact);
    double** XtY = xty.zeroed(nFact, nResp);
    TransposeMatrix<double>(nObs, nFact, Xc, Xt);
    MatrixProd(nFact, nObs, nObs, nFact, Xt, Xc, XtX);
    MatrixProd(nFact, nObs, nObs, nResp, Xt, Yc, XtY);
    // The kernel counts rows and columns from 1, so one extra row and column are needed; index 0
    // is unused padding.
    double** a = as.zeroed(nFact + 1, nFact + 1);
    double** b = bs.zeroed(nFact + 1, nResp + 1);
    Convertn_n1(nFact, nFact, XtX, a);
    Convertn_n1(nFact, nResp, XtY, b);
    // The right-hand side b is replaced by the solution, which is then shifted back to 0-based
    // positions in B.
    gaussj(a, nFact, b, nResp);
    Convertn1_n(nFact, nResp, b, B);
}

// Report wording for one language. Both tables below are filled by position, so a new or moved
// field must change in both at the same place.
struct Texts {
    const char* factorMatrix;
    const char* responseMatrix;
    const char* coefficients;
    // A printf format with one %d, the factor's number counted from 1; a translation must keep it.
    const char* factor;
    const char* intercepts;
    const char* predicted;
    const char* residuals;
    const char* adjusted;
    // A printf format with one %d, the number of responses. The other headings are printed through
    // "%s" and take no arguments.
    const char* r2;
};

const Texts kEnglish = {
    "\nFactor matrix:\n",
    "\nResponse matrix:\n",
    "\nRegression coefficients for each factor (rows), one model for each response variable (coluns):\n",
    "Factor %d:\t",
    "\nIntersection (bo for each response variable):\n",
    "\n\nPredicted model responses (for each response variable in columns, and sampling unit in rows):\n",
    "\nResiduals not explained by the model (for each response variable in columns, and sampling unit in rows):\n",
    "\nResponse variables with values adjusted by removing the effects of the predictor variable(s) (this is simply the residuals plus the mean of the response variable) (for each response variable in columns, and sampling unit in rows):\n",
    "\nCoefficient of determination (r squared) for %d response variables:\n",
};

const Texts kPortuguese = {
    "\nMatriz de fatores:\n",
    "\nMatriz de respostas:\n",
    "\nCoeficientes de regressao para cada fator (linhas), um modelo para cada variavel resposta (colunas):\n",
    "Fator %d:\t",
    "\nInterseccao (bo para cada variavel resposta):\n",
    "\n\nRespostas preditas pelo modelo (para cada variavel resposta em colunas, e unidade amostral em linhas):\n",
    "\nResiduos nao explicados pelo modelo (para cada variavel resposta em colunas, e unidade amostral em linhas):\n",
    "\nVariaveis resposta ajustadas pela remocao dos efeitos das variaveis preditoras (corresponde aos residuos nao explicados pelo modelo mais a media da variavel resposta) (para cada variavel resposta em colunas, e unidade amostral em linhas):\n",
    "\nCoeficiente de determinacao (r ao quadrado) para %d variaveis resposta:\n",
};

// The upper triangle of a matrix, row by row, as one column.
void UpperAsColumn(int n, const double* const* A, double** column, bool single)
{
    // Pairs are numbered by rows: for n = 4, (0,1), (0,2), (0,3), (1,2), (1,3), (2,3) become 0 to
    // 5. MatrixRegression walks R in this same order, so the two loops must change together.
    int r = 0;
    for (int i = 0; i < n - 1; i++)
        for (int j = i + 1; j < n; j++, r++)
            column[r][0] = single ? static_cast<double>(static_cast<float>(A[i][j])) : A[i][j];
}

// Regresses B's upper triangle on A's and writes residuals or predictions to R's.
void MatrixRegression(int n, const double* const* A, const double* const* B, double** R,
                      bool single, bool predicted)
{
    // One observation per pair of objects, 6 for n = 4. With fewer than two objects there is no
    // pair and R is left untouched.
    const int m = n * (n - 1) / 2;
    if (m <= 0) return;
    thread_local WorkMatrix xWork, yWork, yhatWork, coefWork;
    double** x = xWork.zeroed(m, 1);
    double** y = yWork.zeroed(m, 1);
    double** yhat = yhatWork.zeroed(m, 1);
    double** coef = coefWork.zeroed(1, 1);
    double b0 = 0, r2 = 0;
    // Both triangles are copied out before R is written, which is what allows R to be the same
    // matrix as A or B.
    UpperAsColumn(n, A, x, single);
    UpperAsColumn(n, B, y, single);
    regression(m, 1, 1, y, x, coef, &b0, yhat, &r2);
    int r = 0;
    // Residuals are taken from the copy in y, so they match the precision the fit used. The
    // diagonal and lower triangle of R are not written.
    for (int i = 0; i < n - 1; i++)
        for (int j = i + 1; j < n; j++, r++) R[i][j] = predicted ? yhat[r][0] : y[r][0] - yhat[r][0];
}

} // namespace

// Slopes come from centred data, intercepts from the means. For X = 1, 2, 3 and Y = 3, 5, 7 the
// means are 2 and 5, Xc'Xc = 2 and Xc'Yc = 4, so B = 2 and b0 = 5 - 2 * 2 = 1. Predictions start
// as 2, 4, 6, whose squared deviations sum to 8 like those of Y, so r2 = 1; adding b0 then gives
// 3, 5, 7. Without predictors the prediction is the response's mean.
int regression(int nObs, int nResp, int nFact, const double* const* Y, const double* const* X,
               double** B, double* b0, double** Yhat, double* r2, double* SSy, bool print,
               FILE* f, int portuguese, bool printMatrices)
{
    const Texts& t = portuguese ? kPortuguese : kEnglish;
    if (print && printMatrices) {
        std::fprintf(f, "%s", t.factorMatrix);
        PrintRows(f, nObs, nFact, X);
        std::fprintf(f, "%s", t.responseMatrix);
        PrintRows(f, nObs, nResp, Y);
    }
    // Work arrays kept per thread: the engine fits this regression in every permutation.
    thread_local std::vector<double> ybar, xbar, ssWork, column;
    thread_local WorkMatrix xc, yc, xr;
    ybar.resize(nResp);
    xbar.resize(nFact > 0 ? nFact : 1);
    MeanVectorCols(nObs, nResp, Y, ybar.data());
    if (nFact > 0) MeanVectorCols(nObs, nFact, X, xbar.data());

    double** Xc = xc.zeroed(nObs, nFact > 0 ? nFact : 1);
    double** Yc = yc.zeroed(nObs, nResp);
    if (nFact > 0) CenterColsMV(nObs, nFact, X, Xc);
    CenterColsMV(nObs, nResp, Y, Yc);
    ssWork.resize(nResp);
    // The sums go straight into the caller's array when there is one; either way ss stays valid as
    // the denominator of r2 below.
    double* ss = SSy ? SSy : ssWork.data();
    for (int k = 0; k < nResp; k++) {
        Column(nObs, Y, k, column);
        ss[k] = SumOfSquaresDev(nObs, column.data());
    }

    // With no predictors there is no system to solve and B is left unwritten; the loops over
    // factors below then do nothing.
    if (nFact > 0) SolveNormalEquations(nObs, nResp, nFact, Xc, Yc, B);

    if (print) {
        std::fprintf(f, "%s", t.coefficients);
        for (int fa = 0; fa < nFact; fa++) {
            std::fprintf(f, t.factor, fa + 1);
            for (int k = 0; k < nResp; k++) std::fprintf(f, "%g\t", B[fa][k]);
            std::fprintf(f, "\n");
        }
    }
    // The fitted plane passes through the means, so b0 is the response's mean less each slope
    // times its predictor's mean. With nFact = 0 it is the mean itself.
    for (int k = 0; k < nResp; k++) {
        double s = ybar[k];
        for (int fa = 0; fa < nFact; fa++) s -= B[fa][k] * xbar[fa];
        b0[k] = s;
    }
    if (print) {
        std::fprintf(f, "%s", t.intercepts);
        for (int k = 0; k < nResp; k++) std::fprintf(f, "%g\t", b0[k]);
    }

    // Predictions from the predictors restored to their values; r2 before the intercept.
    if (nFact > 0) {
        // The missing marker is tested before the mean is added back; otherwise it would turn into
        // an ordinary-looking number and enter the product as data.
        double** Xr = xr.zeroed(nObs, nFact);
        for (int i = 0; i < nObs; i++)
            for (int fa = 0; fa < nFact; fa++)
                Xr[i][fa] = Xc[i][fa] == missingValue ? missingValue : Xc[i][fa] + xbar[fa];
        MatrixProd(nObs, nFact, nFact, nResp, Xr, B, Yhat);
    } else {
        for (int i = 0; i < nObs; i++)
            for (int k = 0; k < nResp; k++) Yhat[i][k] = 0;
    }
    // Adding a constant to a column does not change its deviations from the mean, so r2 can be
    // taken before b0 is added. A response whose total is zero gives a quotient that is not
    // finite.
    for (int k = 0; k < nResp; k++) {
        Column(nObs, Yhat, k, column);
        r2[k] = SumOfSquaresDev(nObs, column.data()) / ss[k];
    }
    for (int i = 0; i < nObs; i++)
        for (int k = 0; k < nResp; k++) Yhat[i][k] += b0[k];

    if (print && printMatrices) {
        std::fprintf(f, "%s", t.predicted);
        PrintRows(f, nObs, nResp, Yhat);
        ScopedMatrix res(nObs, nResp), adj(nObs, nResp);
        for (int i = 0; i < nObs; i++)
            for (int k = 0; k < nResp; k++) {
                // The adjusted value is the residual plus the response's mean: with Y = 8, a
                // prediction of 7 and a mean of 5, the residual is 1 and the adjusted value 6.
                res[i][k] = Y[i][k] - Yhat[i][k];
                adj[i][k] = Y[i][k] + ybar[k] - Yhat[i][k];
            }
        std::fprintf(f, "%s", t.residuals);
        PrintRows(f, nObs, nResp, res);
        std::fprintf(f, "%s", t.adjusted);
        PrintRows(f, nObs, nResp, adj);
    }
    if (print) {
        std::fprintf(f, t.r2, nResp);
        for (int k = 0; k < nResp; k++) std::fprintf(f, "%g\t", r2[k]);
        std::fprintf(f, "\n");
    }
    return 1;
}

int regression(int nObs, int nResp, int nFact, const double* const* Y, const double* const* X,
               double** B, double* b0, double** Yhat, double* r2, bool print, FILE* f,
               int portuguese, bool printMatrices)
{
    return regression(nObs, nResp, nFact, Y, X, B, b0, Yhat, r2, nullptr, print, f, portuguese,
                      printMatrices);
}

int regression(int nObs, int nResp, int nFact, const double* const* Y, const double* const* X,
               double** B, double* b0, double** Yhat, double* r2, bool print, FILE* f,
               int portuguese)
{
    return regression(nObs, nResp, nFact, Y, X, B, b0, Yhat, r2, nullptr, print, f, portuguese, true);
}

int regression(int nObs, int nResp, int nFact, const double* const* Y, const double* const* X,
               double** B, double* b0, double** Yhat, double* r2)
{
    // The stream may be null here because f is used only under print.
    return regression(nObs, nResp, nFact, Y, X, B, b0, Yhat, r2, nullptr, false, nullptr, 0, false);
}

int regressionSelect(int nObs, int nResp, int nFact, const double* const* Y,
                     const double* const* X, double** B, double* b0, double** Yhat, double* r2,
                     const int* sel)
{
    // These arrays hold the inputs and outputs of the nested regression while it runs, so they
    // must stay distinct from its own work arrays.
    thread_local std::vector<int> cols;
    thread_local std::vector<double> b0s;
    thread_local WorkMatrix ysWork, bsWork, yhWork;
    cols.clear();
    // Unlike in the residual functions below, sel is read without a null test and must be given.
    for (int k = 0; k < nResp; k++)
        if (sel[k] == 1) cols.push_back(k);
    const int k = static_cast<int>(cols.size());
    // With nothing selected the outputs, r2 included, keep their previous contents.
    if (k == 0) return 1;
    double** Ys = ysWork.zeroed(nObs, k);
    double** Bs = bsWork.zeroed(nFact > 0 ? nFact : 1, k);
    double** Yh = yhWork.zeroed(nObs, k);
    b0s.assign(k, 0.0);
    for (int i = 0; i < nObs; i++)
        for (int c = 0; c < k; c++) Ys[i][c] = Y[i][cols[c]];
    // r2 is passed through in compact order while the other outputs are scattered back: for sel =
    // 1, 0, 1 the entries r2[0] and r2[1] belong to responses 0 and 2, but B, b0 and Yhat are
    // filled in columns 0 and 2.
    regression(nObs, k, nFact, Ys, X, Bs, b0s.data(), Yh, r2);
    for (int c = 0; c < k; c++) {
        const int col = cols[c];
        for (int fa = 0; fa < nFact; fa++) B[fa][col] = Bs[fa][c];
        b0[col] = b0s[c];
        for (int i = 0; i < nObs; i++) Yhat[i][col] = Yh[i][c];
    }
    return 1;
}

int ResidualsMatrixRegression(int n, const double* const* A, const double* const* B, double** R)
{
    // The flags are single precision, then predictions instead of residuals.
    MatrixRegression(n, A, B, R, false, false);
    return 1;
}

int PredictedMatrixRegression(int n, const double* const* A, const double* const* B, double** R)
{
    MatrixRegression(n, A, B, R, true, true);
    return 1;
}

int Regression_ResidualsSelect(int nObs, int nResp, int nFact, const double* const* Y,
                               const double* const* X, double** Res, const int* sel)
{
    // Work arrays kept per thread: the partial Procrustes correlations fit these residuals in
    // every permutation.
    thread_local std::vector<int> cols;
    thread_local std::vector<double> b0, r2;
    thread_local WorkMatrix xs, bs, yh;
    cols.clear();
    for (int fa = 0; fa < nFact; fa++)
        if (sel == nullptr || sel[fa] == 1) cols.push_back(fa);
    const int k = static_cast<int>(cols.size());
    // At least one column is requested even when nothing is selected; k = 0 is still passed on,
    // and the residuals are then Y less its column means.
    double** Xs = xs.zeroed(nObs, k > 0 ? k : 1);
    double** Bs = bs.zeroed(k > 0 ? k : 1, nResp);
    double** Yh = yh.zeroed(nObs, nResp);
    b0.resize(nResp);
    r2.resize(nResp);
    for (int i = 0; i < nObs; i++)
        for (int c = 0; c < k; c++) Xs[i][c] = X[i][cols[c]];
    regression(nObs, nResp, k, Y, Xs, Bs, b0.data(), Yh, r2.data());
    // Res is written after the fit is complete, entry by entry from the same entry of Y, so Res
    // may be Y itself.
    for (int i = 0; i < nObs; i++)
        for (int r = 0; r < nResp; r++) Res[i][r] = Y[i][r] - Yh[i][r];
    return 1;
}

int PCA_Regression_ResidualsSelect(int nObs, int nResp, int nVar, const double* const* Y,
                                   const double* const* X, double** Res, const int* sel, int type,
                                   double ratio)
{
    thread_local std::vector<int> cols;
    thread_local WorkMatrix sc, z, cross, s;
    cols.clear();
    for (int v = 0; v < nVar; v++)
        if (sel == nullptr || sel[v] == 1) cols.push_back(v);
    const int k = static_cast<int>(cols.size());
    // Stays 0 when no variable is selected or type is neither 1 nor 2; Y is then only centred by
    // its column means.
    int axes = 0;
    double** scores = sc.zeroed(k > 0 ? k : 1, nObs);
    if (k > 0 && (type == 1 || type == 2)) {
        // The selected variables in rows, scaled so that their cross products are
        // covariances (type 1) or correlations (type 2).
        double** Z = z.zeroed(k, nObs);
        double** C = cross.zeroed(k, k);
        for (int c = 0; c < k; c++)
            for (int i = 0; i < nObs; i++) Z[c][i] = X[i][cols[c]];
        if (type == 1) {
            CenterRowsCovMV(k, nObs, Z, Z);
        } else {
            // Centring has to come before normalizing: cross products of rows scaled without it
            // would be cosines rather than correlations.
            CenterRowsMV(k, nObs, Z, Z);
            NormalizeRowsMV(k, nObs, Z, Z);
        }
        CrossProductMV(k, nObs, Z, C);
        axes = OrdinationLib_Scores(k, nObs, Z, C, scores, 2, type == 1 ? 1 : 17, 1);
    }
    // At most (nObs - 2) / ratio components, limited in double before the conversion: a
    // ratio of 0 gives no limit (an infinite quotient), a quotient that is not a number none.
    const double limit = (nObs - 2) / ratio;
    int use = axes;
    // The negated test also catches a quotient that is not a number. For nObs = 12 and 4 axes, a
    // ratio of 4 gives 2.5, cut to 2 components; a ratio of 0 gives infinity and keeps all 4; a
    // negative limit gives 0.
    if (!(limit >= use)) use = limit > 0 ? static_cast<int>(limit) : 0;
    double** S = s.zeroed(nObs, use > 0 ? use : 1);
    // Scores are stored axes by objects, while the regression wants objects in rows, so the first
    // use axes are transposed into columns.
    for (int i = 0; i < nObs; i++)
        for (int a = 0; a < use; a++) S[i][a] = scores[a][i];
    // S already holds just the components to use, hence the null selection.
    Regression_ResidualsSelect(nObs, nResp, use, Y, S, Res, nullptr);
    return 1;
}

// Regresses the centred responses on the centred predictors, then finds the axes of the fitted
// values' covariances. lcScores and waScores need nResp rows of nObs entries, since scores are
// written for all nResp axes; corr and biplot are written for the kept axes only.
void RDA(int nObs, int nResp, int nFact, const double* const* Y, const double* const* X,
         double* eig, double** V, int* nAxes, double* totalVar, double** lcScores,
         double** waScores, double* corr, double** biplot)
{
    ScopedMatrix Yc(nObs, nResp), Xc(nObs, nFact), Yt(nResp, nObs), C(nResp, nResp);
    CenterCols(nObs, nResp, Y, Yc);
    CenterCols(nObs, nFact, X, Xc);
    TransposeMatrix<double>(nObs, nResp, Yc, Yt);
    Covariance(nResp, nObs, Yt, C);
    *totalVar = MatrixTrace(nResp, C);

    ScopedMatrix B(nFact, nResp), Yfit(nObs, nResp), Yfitt(nResp, nObs), Cfit(nResp, nResp);
    // With both sides centred the intercepts are zero, so Xc times B is already the centred fit.
    SolveNormalEquations(nObs, nResp, nFact, Xc, Yc, B);
    MatrixProd(nObs, nFact, nFact, nResp, Xc, B, Yfit);
    TransposeMatrix<double>(nObs, nResp, Yfit, Yfitt);
    Covariance(nResp, nObs, Yfitt, Cfit);
    if (!EigenHouseholderQL_GSL_D(nResp, Cfit, V, eig))
        std::printf("Problemas na extracao de raizes da matriz de covariancia");

    double sum = 0;
    for (int a = 0; a < nResp; a++) sum += eig[a];
    int kept = 0;
    // An axis counts when it holds more than 0.0001 percent of the summed eigenvalues. Eigenvalues
    // 3, 1 and 0.0000001 have shares of about 75, 25 and 0.0000025 percent, so 2 are kept. When
    // all are exactly zero the share is not a number and none is kept. Later loops take the first
    // kept axes, which relies on the descending order.
    for (int a = 0; a < nResp; a++)
        if (100 * eig[a] / sum > 1e-4) kept++;
    *nAxes = kept;

    // Eigenvectors into columns; scores are axes x objects.
    TransposeSqMatrix(nResp, V, V);
    ScopedMatrix lc(nObs, nResp), wa(nObs, nResp);
    // Both score sets use the same eigenvectors: lc projects the fitted responses, wa the observed
    // centred ones.
    MatrixProd(nObs, nResp, nResp, nResp, Yfit, V, lc);
    MatrixProd(nObs, nResp, nResp, nResp, Yc, V, wa);
    TransposeMatrix<double>(nObs, nResp, lc, lcScores);
    TransposeMatrix<double>(nObs, nResp, wa, waScores);

    for (int a = 0; a < kept; a++) {
        // Rows of the transposed scores are single axes, so each can be passed as a plain vector.
        corr[a] = Correlation2Vec(nObs, waScores[a], lcScores[a]);
        // Centred predictors serve as well as raw ones because a correlation ignores shifts. The
        // temporary column lives until the call returns.
        for (int fa = 0; fa < nFact; fa++)
            biplot[a][fa] = Correlation2Vec(nObs, lcScores[a], Column(nObs, Xc, fa).data());
    }
}
