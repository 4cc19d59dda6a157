/*
 * Builds a matrix of resemblances between the rows, or the columns, of a data table, with the
 * coefficient chosen by a numeric code. The table is first wrapped so that the compared objects
 * are rows, then a dispatcher hands it to the routine for the code. When the wrapper goes out of
 * scope, a transposed work copy is written back to the caller's table. Only then is the upper
 * triangle optionally squared or square-rooted and mirrored into the lower one. The three-way form
 * follows the same path but computes code 7 alone, filling the permuted cells itself.
 */
#include "measures/resemblance.h"

#include <cmath>
#include <vector>

#include "measures/distances.h"
#include "measures/entropy.h"
#include "measures/gower.h"
#include "numeric/arrays.h"
#include "numeric/clustering.h"
#include "numeric/matrix_algebra.h"
#include "numeric/progress.h"
#include "numeric/standardization.h"
#include "numeric/statistics.h"

namespace {

// Code 21: for every pair i < j the smaller eigenvalue of the 2 x 2 cross-product matrix of
// the two rows, centred and scaled to unit length (1 - |r| on complete data). The diagonal
// is not written.
void EigenvalueDissimilarity(int n, int m, double** data, double** R)
{
    // The rows are centred and scaled in a copy, so the caller's data stay as they were.
    double** work = newMatrix<double>(n, m);
    CenterRowsMV(n, m, data, work);
    NormalizeRowsMV(n, m, work, work);
    for (int i = 0; i < n; i++)
        for (int j = i + 1; j < n; j++) {
            // For unit-length centred rows the cross-product matrix has 1 on the diagonal and r
            // off it, with eigenvalues 1 + r and 1 - r. With r = -0.6 these are 0.4 and 1.6, and
            // 0.4 is stored.
            double smaller = 0.0;
            HierFactorialEigen(m, work[i], work[j], nullptr, &smaller, nullptr, nullptr);
            R[i][j] = smaller;
        }
    free2D(work, n);
}

// Runs measure `measure` on the n objects (rows of data, m variables each) into R.
void Measure(int n, int m, double** data, double** R, int measure, const int* traitTypes,
             double p1, double p2, int gowerOpt, bool printTables)
{
    // Some arguments matter to a few codes only: p1 to 7, 8 and 9, p2 to 19, gowerOpt and
    // traitTypes to 5, and the tables flag to 6 through 10.
    const char tables = printTables ? 1 : 0;
    switch (measure) {
    case 1: CrossProductMV(n, m, data, R); break;
    case 2: AbsValFunctionMV(n, m, data, R); break;
    case 3: EucliDistMV(n, m, data, R); break;
    case 4: MutualInformationMV(n, m, data, R); break;
    case 5:
        if (traitTypes != nullptr) {
            GowerMVOpt(n, m, traitTypes, data, R, nullptr, nullptr, gowerOpt);
        } else {
            // One entry per variable of the oriented table, so with orientation 2 the count is the
            // number of rows of X.
            const std::vector<int> quantitative(m, 3);  // no types given: every variable quantitative
            GowerMVOpt(n, m, quantitative.data(), data, R, nullptr, nullptr, gowerOpt);
        }
        break;
    case 6: MDISMV(n, m, data, R, tables); break;
    case 7: MutualEntropyPairwiseMV(n, m, data, R, p1, tables); break;
    case 8:
        CoheCoefPairwiseMV(n, m, data, R, p1, tables);
        // Code 8 is derived in place from the coefficient of code 9: 0.6 becomes sqrt(1 - 0.36) =
        // 0.8. The lower triangle can be skipped because ResemblanceLib overwrites it afterwards.
        for (int i = 0; i < n; i++)
            for (int j = i; j < n; j++) {
                double v = std::sqrt(1.0 - R[i][j] * R[i][j]);
                if (v <= 0) v = 0;  // NaN (a coefficient above 1) stays NaN
                R[i][j] = v;
            }
        break;
    case 9: CoheCoefPairwiseMV(n, m, data, R, p1, tables); break;
    case 10: QuiSquareMV(n, m, data, R, tables); break;
    case 11: Jaccard(n, m, data, R); break;
    case 12: SimpleMatching(n, m, data, R); break;
    case 13: SokalMichener(n, m, data, R); break;
    case 14: Ochiai(n, m, data, R); break;
    case 15: Sorensen(n, m, data, R); break;
    case 16: MeanSquareContingency(n, m, data, R); break;
    case 17: CorrelationMV(n, m, data, R); break;
    case 18: ChordDistMV(n, m, data, R); break;
    case 19: LegendreChodorowski(n, m, data, R, nullptr, float(p2)); break;
    case 20: BrayCurtisMV(n, m, data, R); break;
    case 21: EigenvalueDissimilarity(n, m, data, R); break;
    case 22: CovarianceMV(n, m, data, R); break;
    case 23: JaccardDissimilarity(n, m, data, R); break;
    case 24: JaccardTurnover(n, m, data, R); break;
    case 25: JaccardNestedness(n, m, data, R); break;
    case 26: SorensenDissimilarity(n, m, data, R); break;
    case 27: SorensenTurnover(n, m, data, R); break;
    case 28: SorensenNestedness(n, m, data, R); break;
    case 29: BrayCurtis_bal_gra_MV(n, m, data, R, true); break;
    case 30: BrayCurtis_bal_gra_MV(n, m, data, R, false); break;
    case 31: Mahalanobis(n, m, data, R); break;
    // R then keeps the caller's values, and ResemblanceLib still applies the post step and the
    // mirroring to them.
    default: break;  // code 0 and unknown codes compute nothing
    }
}

// The data as compared objects: X itself, or (orientation 2) a transposed work copy.
class Oriented {
public:
    // Any orientation other than 2 means rows are the objects, and the measure then works directly
    // on X.
    Oriented(int nRows, int nCols, double** X, int orientation)
        : nRows_(nRows), nCols_(nCols), X_(X), transposed_(orientation == 2)
    {
        if (transposed_) {
            work_ = newMatrix<double>(nCols, nRows);
            TransposeMatrix<double>(nRows, nCols, X, work_);
        }
    }
    // Transposes the work copy back into X, which keeps what the measure changed in it.
    ~Oriented()
    {
        if (!transposed_) return;
        TransposeMatrix<double>(nCols_, nRows_, work_, X_);
        free2D(work_, nCols_);
    }
    // A copy would share work_, so both destructors would write it back and free it.
    Oriented(const Oriented&) = delete;
    Oriented& operator=(const Oriented&) = delete;

    double** data() const { return transposed_ ? work_ : X_; }
    int objects() const { return transposed_ ? nCols_ : nRows_; }
    int variables() const { return transposed_ ? nRows_ : nCols_; }

private:
    int nRows_, nCols_;
    double** X_;
    bool transposed_;
    double** work_ = nullptr;
};

}  // namespace

int ResemblanceLib(int nRows, int nCols, double** X, double** R, int orientation, int measure,
                   int post, const int* traitTypes, double p1, double p2, int gowerOpt,
                   bool printTables)
{
    HandleEventInfoWhere("ResemblanceLib");
    // Declared outside the block because the object count is still needed after the wrapper has
    // been destroyed.
    int n;
    {
        const Oriented data(nRows, nCols, X, orientation);
        n = data.objects();
        Measure(n, data.variables(), data.data(), R, measure, traitTypes, p1, p2, gowerOpt,
                printTables);
    }
    // Post 1 squares and 2 takes the square root, diagonal included; other values change nothing.
    // An entry of 0.25 becomes 0.0625 or 0.5, while a negative one, such as a correlation, loses
    // its sign or becomes NaN.
    if (post == 1 || post == 2)
        for (int i = 0; i < n; i++)
            for (int j = i; j < n; j++) R[i][j] = post == 1 ? R[i][j] * R[i][j] : std::sqrt(R[i][j]);
    // Must come after the post step, which changes the upper triangle only; mirrored earlier, the
    // two halves would differ.
    UpperToLowerMatrix(n, R);
    return 1;
}

int ResemblanceLib(int nRows, int nCols, double** X, double** R, int orientation, int measure,
                   const int* traitTypes, double p1, double p2, int gowerOpt, bool printTables)
{
    ResemblanceLib(nRows, nCols, X, R, orientation, measure, 0, traitTypes, p1, p2, gowerOpt,
                   printTables);
    return 1;
}

int ResemblanceLibTriplets(int nRows, int nCols, double** X, double*** R3, int orientation,
                           int measure, const int* /*traitTypes*/, double p, bool printTables)
{
    HandleEventInfoWhere("ResemblanceLibTriplets");
    int n;
    {
        const Oriented data(nRows, nCols, X, orientation);
        n = data.objects();
        if (measure == 7)
            MutualEntropyTripletsMV(n, data.variables(), data.data(), R3, p, printTables ? 1 : 0);
    }
    // Only cells with i < j < k are read, and each is copied to its five other index orders:
    // (0,1,2) also fills (0,2,1), (1,0,2), (1,2,0), (2,0,1) and (2,1,0). Cells with a repeated
    // index are left alone.
    for (int i = 0; i < n; i++)
        for (int j = i + 1; j < n; j++)
            for (int k = j + 1; k < n; k++) {
                const double v = R3[i][j][k];
                R3[i][k][j] = R3[j][i][k] = R3[j][k][i] = R3[k][i][j] = R3[k][j][i] = v;
            }
    return 1;
}

// Maps another numbering of options to the measure codes used by ResemblanceLib. The mapping
// cannot be reversed, since several options share a code.
int TranslateReseOpt_KELBOR_PANDOR(int option)
{
    switch (option) {
    case 1:
    case 2:
    // Code 0 makes Measure compute nothing, so a caller passing it on gets no new resemblances.
    case 4: return 0;
    case 3: return 1;
    case 5: return 17;
    case 6:
    case 7: return 3;  // relative Euclidean distance: the Euclidean distance is what is formed
    case 8:
    case 9: return 2;  // relative absolute value function: likewise the absolute value function
    case 10: return 18;
    // Unlisted options, zero and negatives included, fall back to the cross product, as option 3
    // does.
    default: return 1;
    }
}
