// A small design for the tests of the randomization analysis of variance: units with
// coordinates, their Euclidean distances (both triangles), factor labels, names, and the
// input record pointing at all of them. The storage lives as long as the design.
#pragma once

#include "randtests/manova_input.h"

#include <cmath>
#include <string>
#include <vector>

class ManovaDesign {
public:
    using Coordinates = std::vector<std::vector<double>>;
    ManovaDesign(const Coordinates& x, const std::vector<std::vector<int>>& factors)
        : x_(x), factors_(factors)
    {
        const int n = static_cast<int>(x.size());
        d_.assign(n, std::vector<double>(n, 0.0));
        for (int i = 0; i < n; i++)
            for (int j = 0; j < n; j++) {
                double s = 0;
                for (size_t v = 0; v < x[i].size(); v++) s += (x[i][v] - x[j][v]) * (x[i][v] - x[j][v]);
                d_[i][j] = std::sqrt(s);
            }
        for (auto& row : x_) xRows_.push_back(row.data());
        for (auto& row : d_) dRows_.push_back(row.data());
        for (auto& f : factors_) labelRows_.push_back(f.data());
        for (int u = 0; u < n; u++) unitText_.push_back("u" + std::to_string(u + 1));
        for (size_t f = 0; f < factors_.size(); f++) factorText_.push_back(std::string(1, char('A' + f)));
        for (auto& s : unitText_) unitNames_.push_back(&s[0]);
        for (auto& s : factorText_) factorNames_.push_back(&s[0]);

        in.nUnits = n;
        in.nVariables = x.empty() ? 0 : static_cast<int>(x[0].size());
        in.distances = dRows_.data();
        in.rawData = in.nVariables > 0 ? xRows_.data() : nullptr;
        in.nFactors = static_cast<int>(factors_.size());
        in.factorLabels = labelRows_.data();
        in.factorNames = factorNames_.data();
        in.unitNames = unitNames_.data();
        in.seedInConstructor = true;
        in.seed = 12345;
        in.nPermutations = 200;
    }
    ManovaDesign(const ManovaDesign&) = delete;
    ManovaDesign& operator=(const ManovaDesign&) = delete;

    int n() const { return in.nUnits; }
    double** D() { return dRows_.data(); }
    double d(int i, int j) const { return d_[i][j]; }
    // Contrasts of factor f: one row of coefficients per contrast, in ascending label order.
    void SetContrasts(const std::vector<std::vector<std::vector<double>>>& contrasts)
    {
        contrasts_ = contrasts;
        contrastRows_.assign(contrasts_.size(), {});
        contrastPointers_.clear();
        nContrasts_.clear();
        for (size_t f = 0; f < contrasts_.size(); f++) {
            for (auto& c : contrasts_[f]) contrastRows_[f].push_back(c.data());
            nContrasts_.push_back(static_cast<int>(contrasts_[f].size()));
        }
        for (auto& rows : contrastRows_) contrastPointers_.push_back(rows.empty() ? nullptr : rows.data());
        in.optContrasts = true;
        in.nContrasts = nContrasts_.data();
        in.contrastCoefficients = contrastPointers_.data();
    }
    void SetNesting(const std::vector<int>& nesting)
    {
        nesting_ = nesting;
        in.nestingLabels = nesting_.data();
        in.permuteWithinNesting = true;
    }
    void SetBundles(const std::vector<int>& bundles)
    {
        bundles_ = bundles;
        in.bundleLabels = bundles_.data();
        in.permuteBundles = true;
    }

    manovaInput in;

private:
    Coordinates x_;
    std::vector<std::vector<int>> factors_;
    std::vector<std::vector<double>> d_;
    std::vector<double*> xRows_, dRows_;
    std::vector<int*> labelRows_;
    std::vector<std::string> unitText_, factorText_;
    std::vector<char*> unitNames_, factorNames_;
    std::vector<std::vector<std::vector<double>>> contrasts_;
    std::vector<std::vector<double*>> contrastRows_;
    std::vector<double**> contrastPointers_;
    std::vector<int> nContrasts_, nesting_, bundles_;
};

// The 12 units of the reference design: factor A with three levels of four units, factor B
// alternating two levels (balanced, two units per cell).
inline ManovaDesign::Coordinates ReferencePoints()
{
    return {{1, 2}, {2, 3}, {0, 1}, {3, 3}, {5, 1}, {6, 4}, {4, 2}, {7, 3}, {2, 8}, {3, 6}, {1, 7}, {4, 9}};
}
inline std::vector<int> ReferenceA() { return {1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3}; }
inline std::vector<int> ReferenceB() { return {1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2}; }
