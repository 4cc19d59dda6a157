/*
 * Runs mainInit and, if that returns, exits with status 0.
 */
#include "shell/startup.h"

int main()
{
    mainInit();
    return 0;
}
