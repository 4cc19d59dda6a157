// Deviations of observed responses from their multiple-regression predictions.
// Y: nObs x nResp responses; X: nObs x nFact predictors; Out: nObs x nResp (caller-allocated).
// With -999 in Y or X each response is fitted over the rows where it and every predictor are
// known, and Out holds -999 at the other rows.
#pragma once

// Out = (y - yhat)^2. Returns true.
bool SqDevPredicted(int nObs, int nResp, int nFact, double** Y, double** X, double** Out);
// Out = |y - yhat|. Returns true.
bool AbsDevPredicted(int nObs, int nResp, int nFact, double** Y, double** X, double** Out);
// |y - yhat| for the responses with sel 1, zeros where sel is 0, and the column of Out left
// as it was for any other value; sel NULL fits every response. Returns true.
bool AbsDevPredictedSelect(int nObs, int nResp, int nFact, double** Y, double** X, double** Out,
                           const int* sel);
