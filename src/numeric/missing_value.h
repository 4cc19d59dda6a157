// The missing value of every data matrix and vector: -999, compared exactly.
#pragma once

constexpr double missingValue = -999.0;
