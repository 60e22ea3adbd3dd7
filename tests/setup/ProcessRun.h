// Runs a program for the launcher tests and collects what it printed and how it ended.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace setup_test {

struct ProcessOutput {
    int lExitStatus = -1; // 0..255; -1 when the program could not be started or was killed
    bool bTimedOut = false;
    std::string szStdout;
    std::string szStderr;
};

using Environment = std::vector<std::pair<std::string, std::string>>;

// Starts aArguments[0] (searched on PATH) in szDirectory with oExtraEnvironment added, and ends it
// when it runs longer than oLimit.
ProcessOutput RunProcess(const std::vector<std::string>& aArguments,
                         const std::filesystem::path& szDirectory,
                         const Environment& oExtraEnvironment, std::chrono::seconds oLimit);

} // namespace setup_test
