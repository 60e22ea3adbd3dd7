#pragma once

#include "sim/SimServer.h"

#include <optional>
#include <string>

namespace sim {

extern const char* const kHelpText;

// Reads the command line. Returns nullopt after printing help (exitCode 0) or an error
// (exitCode 2).
std::optional<SimSettings> parseOptions(int argc, char** argv, int& exitCode);

} // namespace sim
