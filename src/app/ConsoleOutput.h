#pragma once

// Lets an answer printed before any window (--version) reach the console the program was
// started from. A Windows window program has no standard output of its own unless it was
// redirected; elsewhere there is nothing to do.
void reachConsoleOutput();
