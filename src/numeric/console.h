// The console streams shared by every layer: `in` is the standard input and `out` the
// standard output once start-up has bound them.
#pragma once

#include <cstdio>

extern FILE* in;
extern FILE* out;
