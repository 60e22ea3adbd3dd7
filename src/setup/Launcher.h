// The launcher: picks the installer from Setup.ini, starts it, waits and passes on its exit code.
#pragma once

#include "setup/LauncherPlatform.h"

#include <cstdint>
#include <optional>
#include <string>

namespace setup {

struct SetupEntry {
    std::string szFolder; // the folder whose Setup.ini named the program, with its separator
    std::string szValue;  // the program, relative to szFolder
};

// Searches the program folder, then the start folder, each with the OS section before "General".
std::optional<SetupEntry> FindSetupEntry(LauncherPlatform& oPlatform, bool bWow64,
                                         const std::string& szOsSection,
                                         const std::string& szProgramFolder,
                                         const std::string& szStartFolder);

// Runs the whole launcher and returns its exit code (-1 when nothing was started and waited for).
std::int32_t RunLauncher(LauncherPlatform& oPlatform);

} // namespace setup
