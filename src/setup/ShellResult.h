// What the launcher does with the shell's result value.
#pragma once

#include <cstdint>

namespace setup {

enum class ShellOutcome { Started, FailedWithMessage, FailedSilently };

ShellOutcome ClassifyShellResult(std::intptr_t lResult);
// The message for a result that is reported to the user; nullptr for any other result.
const char* ShellResultMessage(std::intptr_t lResult);

} // namespace setup
