// Every byte that a routine writes to a file, through a temporary file.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

inline std::string Printed(const std::function<void(FILE*)>& print)
{
    FILE* f = std::tmpfile();
    print(f);
    std::fflush(f);
    std::rewind(f);
    std::string text;
    for (int c; (c = std::fgetc(f)) != EOF;) text.push_back(static_cast<char>(c));
    std::fclose(f);
    return text;
}
