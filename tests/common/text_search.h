// Searches in a program's output or a written file, for the console and report tests.
#pragma once

#include <string>

inline bool Contains(const std::string& text, const std::string& what)
{
    return text.find(what) != std::string::npos;
}

// Occurrences of what in text (overlapping ones counted).
inline int Count(const std::string& text, const std::string& what)
{
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
    return n;
}
