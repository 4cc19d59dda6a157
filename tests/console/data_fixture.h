// The bytes of a fixture file of tests/data.
#pragma once

#include <string>

#include "common/file_text.h"

inline std::string DataFixture(const std::string& name)
{
    return ReadWholeFile(std::string(KELBOR_TEST_DATA) + "/" + name);
}
