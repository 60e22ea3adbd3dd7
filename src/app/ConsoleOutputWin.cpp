#include "app/ConsoleOutput.h"

#include <cstdio>
#include <windows.h>

void reachConsoleOutput() {
    // Redirected output (a file, a pipe) stays where it goes.
    const HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
    if (out != nullptr && out != INVALID_HANDLE_VALUE)
        return;
    if (::AttachConsole(ATTACH_PARENT_PROCESS))
        std::freopen("CONOUT$", "w", stdout);
}
