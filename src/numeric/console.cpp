/*
 * Defines the shared console stream pointers, initially standard input and output.
 */
#include "numeric/console.h"

FILE* in = stdin;
FILE* out = stdout;
