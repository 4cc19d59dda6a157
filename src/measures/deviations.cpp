/*
 * Regresses the responses on the predictors and turns each residual y - yhat into its square or
 * its absolute value. The public functions differ only in the function they apply and the
 * responses they mark for fitting; Deviations does the rest. Data without -999 take one regression
 * over all rows. Otherwise the marked responses are grouped by their usable rows, and each group
 * is copied into compact matrices, fitted, and scattered back to its own rows and columns of Out.
 */
#include "measures/deviations.h"

#include <cmath>
#include <vector>

#include "numeric/arrays.h"
#include "numeric/linear_models.h"
#include "numeric/matrix_algebra.h"
#include "numeric/missing_value.h"
#include "numeric/statistics.h"

namespace {

// Owns the outputs of one silent regression of `resp` responses on nFact predictors.
struct Fit {
    int nObs, nResp, nFact;
    double** B;
    double* b0;
    double** Yhat;
    double* r2;
    Fit(int obs, int resp, int fact)
        : nObs(obs), nResp(resp), nFact(fact), B(newMatrix<double>(fact, resp)),
          b0(newVector<double>(resp)), Yhat(newMatrix<double>(obs, resp)),
          r2(newVector<double>(resp))
    {
    }
    ~Fit()
    {
        // free2D takes the number of rows, so B is released with nFact and Yhat with nObs,
        // matching their allocation.
        free2D(B, nFact);
        free1D(b0);
        free2D(Yhat, nObs);
        free1D(r2);
    }
    // A copy would share the four raw pointers, and both destructors would free them.
    Fit(const Fit&) = delete;
    Fit& operator=(const Fit&) = delete;
};

// Deviations of the responses with fit[k] true into Out, through `deviation`.
template <class Deviation>
void Deviations(int nObs, int nResp, int nFact, double** Y, double** X, double** Out,
                const std::vector<bool>& fit, Deviation deviation)
{
    // On this path unmarked responses are regressed too, but their columns of Out are not written.
    if (!HoldsMissing(nObs, nResp, Y) && !HoldsMissing(nObs, nFact, X)) {
        Fit f(nObs, nResp, nFact);
        regression(nObs, nResp, nFact, Y, X, f.B, f.b0, f.Yhat, f.r2);
        for (int k = 0; k < nResp; k++)
            if (fit[k])
                for (int i = 0; i < nObs; i++) Out[i][k] = deviation(Y[i][k] - f.Yhat[i][k]);
        return;
    }

    // Rows usable for a response: it and every predictor known. Responses sharing one row
    // set are fitted together, one regression per distinct set.
    std::vector<char> predictorsKnown(nObs, 1);
    for (int i = 0; i < nObs; i++)
        for (int j = 0; j < nFact; j++)
            if (isMissing(X[i][j])) predictorsKnown[i] = 0;
    std::vector<std::vector<char>> rowSet(nResp, std::vector<char>(nObs, 0));
    for (int k = 0; k < nResp; k++)
        for (int i = 0; i < nObs; i++) rowSet[k][i] = predictorsKnown[i] && !isMissing(Y[i][k]);

    std::vector<bool> done(nResp, false);
    for (int k = 0; k < nResp; k++) {
        if (!fit[k] || done[k]) continue;
        std::vector<int> responses, rows;
        // Starting at k is enough, since every earlier marked response is already done. With row
        // sets P, Q, P for responses 0, 1, 2, k = 0 takes 0 and 2, k = 1 takes 1, and k = 2 is
        // skipped.
        for (int r = k; r < nResp; r++)
            if (fit[r] && !done[r] && rowSet[r] == rowSet[k]) {
                responses.push_back(r);
                done[r] = true;
            }
        for (int i = 0; i < nObs; i++)
            if (rowSet[k][i]) rows.push_back(i);
        // Filled before the empty check, so a group without usable rows ends as whole columns of
        // -999.
        for (int r : responses)
            for (int i = 0; i < nObs; i++) Out[i][r] = missingValue;
        if (rows.empty()) continue;

        const int m = int(rows.size()), q = int(responses.size());
        double** Ys = newMatrix<double>(m, q);
        double** Xs = newMatrix<double>(m, nFact);
        for (int a = 0; a < m; a++) {
            for (int b = 0; b < q; b++) Ys[a][b] = Y[rows[a]][responses[b]];
            for (int j = 0; j < nFact; j++) Xs[a][j] = X[rows[a]][j];
        }
        {
            Fit f(m, q, nFact);
            regression(m, q, nFact, Ys, Xs, f.B, f.b0, f.Yhat, f.r2);
            // a and b index the compact matrices: with rows = {0, 2, 5}, a = 1 writes to row 2 of
            // Out.
            for (int a = 0; a < m; a++)
                for (int b = 0; b < q; b++)
                    Out[rows[a]][responses[b]] = deviation(Ys[a][b] - f.Yhat[a][b]);
        }
        free2D(Ys, m);
        free2D(Xs, m);
    }
}

double Squared(double d) { return d * d; }
double Absolute(double d) { return std::fabs(d); }

}  // namespace

bool SqDevPredicted(int nObs, int nResp, int nFact, double** Y, double** X, double** Out)
{
    Deviations(nObs, nResp, nFact, Y, X, Out, std::vector<bool>(nResp, true), Squared);
    return true;
}

bool AbsDevPredicted(int nObs, int nResp, int nFact, double** Y, double** X, double** Out)
{
    Deviations(nObs, nResp, nFact, Y, X, Out, std::vector<bool>(nResp, true), Absolute);
    return true;
}

bool AbsDevPredictedSelect(int nObs, int nResp, int nFact, double** Y, double** X, double** Out,
                           const int* sel)
{
    std::vector<bool> fit(nResp, true);
    if (sel) {
        for (int k = 0; k < nResp; k++) {
            fit[k] = sel[k] == 1;
            // Zeroed here because Deviations leaves columns with fit false untouched.
            if (sel[k] == 0)
                for (int i = 0; i < nObs; i++) Out[i][k] = 0.0;
        }
    }
    Deviations(nObs, nResp, nFact, Y, X, Out, fit, Absolute);
    return true;
}
