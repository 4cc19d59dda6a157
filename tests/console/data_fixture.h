// The bytes of a fixture file of tests/data.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

inline std::string DataFixture(const std::string& name)
{
    std::ifstream f(std::string(KELBOR_TEST_DATA) + "/" + name, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}
