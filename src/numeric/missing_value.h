// The missing value of every data matrix and vector: -999, compared exactly.
#pragma once

constexpr double missingValue = -999.0;

// Whether v is the missing value.
constexpr bool isMissing(double v) { return v == missingValue; }
