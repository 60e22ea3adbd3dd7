#include "setup/ShellResult.h"

#include "setup/SetupTexts.h"

namespace setup {

const char* ShellResultMessage(std::intptr_t lResult) {
    switch (lResult) {
    case 0:
        return kMsgOutOfMemory;
    case 2:
        return kMsgFileNotFound;
    case 3:
        return kMsgPathNotFound;
    case 11:
        return kMsgBadFormat;
    default:
        return nullptr;
    }
}

ShellOutcome ClassifyShellResult(std::intptr_t lResult) {
    if (ShellResultMessage(lResult) != nullptr) {
        return ShellOutcome::FailedWithMessage;
    }
    if (lResult == 5 || lResult == 8 || (lResult >= 26 && lResult <= 32)) {
        return ShellOutcome::FailedSilently;
    }
    return ShellOutcome::Started;
}

} // namespace setup
