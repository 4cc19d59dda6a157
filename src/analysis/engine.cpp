#include "analysis/engine.h"

size_t ValueArrayLength(int niter) { return size_t(niter) + 8; }

void GetData(int rows, int count, int cols, int*, double** src, double** dst, int* list, int)
{
    for (int i = 0; i < rows; i++)
        for (int j = 0; j < cols; j++) dst[i][j] = 0;
    for (int k = 0; k < count; k++)
        for (int j = 0; j < cols; j++) dst[k][j] = src[list[k] - 1][j];
}

bool PermTest_FunctionalPhyl_Correl(PermTest_FunctionalPhyl_Correl_Input* rec)
{
    if (rec->opt_ro == 2) rec->opt_MatrixCorr = 'p';
    if (rec->opt_ro == 3) rec->opt_MatrixCorr = 'v';
    return true;
}
