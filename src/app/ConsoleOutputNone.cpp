/*
 * Leaves standard output untouched, so callers need no platform check.
 */
#include "app/ConsoleOutput.h"

void reachConsoleOutput() {}
