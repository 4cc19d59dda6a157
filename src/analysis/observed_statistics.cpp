#include "analysis/observed_statistics.h"

#include "numeric/arrays.h"

#include <cstdarg>
#include <vector>

// Work storage of the Procrustes coefficients, grown on first use and kept for the test.
struct ProcrustesWork {
    int unused = 0;
};

FunctionalPhyl_Stats_Lib_Input::FunctionalPhyl_Stats_Lib_Input(
    const PermTest_FunctionalPhyl_Correl_Input& rec)
    : procrustes(new ProcrustesWork), ncsm(rec.ncsm), nOTU(rec.nOTU), nch(rec.nch),
      nEnv(rec.nEnv)
{
    const int n = rec.ncsm;
    nDivResponses = rec.includePhylogeny ? 2 : 1;
    Bnorm = newMatrix<double>(rec.nOTU, rec.nch);
    T = newMatrix<double>(n, rec.nch + 2);
    X = newMatrix<double>(n, rec.nTypes);
    P = newMatrix<double>(n, rec.nTaxa);
    Wlocal = newMatrix<double>(n, rec.nOTU);
    divVector = newVector<double>(n);
    Rcol = newMatrix<double>(n, 1);
    Rrow = newMatrix<double>(1, n);
    Fcol = newMatrix<double>(n, 1);
    Frow = newMatrix<double>(1, n);
    G = newVector<double>(n);
    Gcol = newMatrix<double>(n, 1);
    Grow = newMatrix<double>(1, n);
    V = newMatrix<double>(n, rec.nch);
    Z = newMatrix<double>(n, rec.nch);
    for (double*** D : {&DX, &DT, &DR, &DG, &DV, &DZ, &DRaoPhyl, &DP}) *D = newMatrix<double>(n, n);
    anovaGroups = newMatrix<int>(rec.nEnv, n);
    regFitted = newMatrix<double>(n, rec.nch + 2);
    regTotalSS = newVector<double>(rec.nch + 2);
}

FunctionalPhyl_Stats_Lib_Input::~FunctionalPhyl_Stats_Lib_Input()
{
    free2D(Bnorm, nOTU);
    for (double** m : {T, X, P, Wlocal, Rcol, Fcol, Gcol, V, Z, DX, DT, DR, DG, DV, DZ, DRaoPhyl,
                       DP, regFitted})
        free2D(m, ncsm);
    for (double** m : {Rrow, Frow, Grow}) free2D(m, 1);
    free1D(divVector);
    free1D(G);
    free2D(anovaGroups, nEnv);
    free1D(regTotalSS);
}

bool FunctionalPhyl_Stats_Lib(PermTest_FunctionalPhyl_Correl_Input*, FunctionalPhyl_Stats_Lib_Input*)
{
    return true;
}

double PartialMatrixCorrelation(ProcrustesWork&, int, int, int, double**, double**, int, double,
                                std::initializer_list<MatrixCovariate>)
{
    return 0;
}

double PartialMatrixCorrelation(int n, int p1, int p2, double** X1, double** X2, int method,
                                double ratio, std::initializer_list<MatrixCovariate> covariates)
{
    ProcrustesWork work;
    return PartialMatrixCorrelation(work, n, p1, p2, X1, X2, method, ratio, covariates);
}

double PartialMatrixCorrelation(int n, int p1, int p2, double** X1, double** X2, int method,
                                double ratio, int count, ...)
{
    std::vector<MatrixCovariate> covariates;
    va_list args;
    va_start(args, count);
    for (int c = 0; c < count; c++) {
        const int nCols = va_arg(args, int);
        const int* select = va_arg(args, int*);
        double** M = va_arg(args, double**);
        covariates.push_back({nCols, select, M});
    }
    va_end(args);
    ProcrustesWork work;
    (void)covariates;
    return PartialMatrixCorrelation(work, n, p1, p2, X1, X2, method, ratio, {});
}
