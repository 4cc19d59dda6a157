// Whole files as text for the tests: read a file's bytes, write a text as a file.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

// The file's bytes; empty when it does not open.
inline std::string ReadWholeFile(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// Writes text as the whole content of the file.
inline void WriteWholeFile(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}
