#include "setup/Launcher.h"

#include "setup/Folders.h"
#include "setup/SetupTexts.h"
#include "setup/ShellResult.h"

#include <array>

namespace setup {

namespace {

// With all ten rounds run, these pauses add up to 500 ms; kLaunchPauseMs brings the total before
// the launch to 650 ms.
constexpr int kSettleAttempts = 10;
constexpr std::uint32_t kSettlePauseMs = 50;
constexpr std::uint32_t kLaunchPauseMs = 150;

// Makes szFolder current. The read-back carries a trailing separator only at a root folder, so
// elsewhere every attempt runs; the pauses give slow media time to settle either way.
void SettleDirectory(LauncherPlatform& oPlatform, const std::string& szFolder) {
    for (int i = 0; i < kSettleAttempts; ++i) {
        oPlatform.ChangeDirectory(szFolder);
        oPlatform.Pause(kSettlePauseMs);
        if (oPlatform.CurrentDirectory() == szFolder) {
            return;
        }
    }
}

} // namespace

std::optional<SetupEntry> FindSetupEntry(LauncherPlatform& oPlatform, bool bWow64,
                                         const std::string& szOsSection,
                                         const std::string& szProgramFolder,
                                         const std::string& szStartFolder) {
    // The folder outranks the section: a general entry in the program folder wins over an OS
    // section entry in the start folder.
    const std::array<std::string, 2> aFolders{szProgramFolder, szStartFolder};
    const std::array<std::string, 2> aSections{szOsSection, kGeneralSection};
    for (const auto& szFolder : aFolders) {
        const std::string szIniFile = szFolder + kIniFileName;
        for (const auto& szSection : aSections) {
            // An empty x64 value falls through to the plain key of the same section before the
            // next section is tried.
            if (bWow64) {
                auto szValue = oPlatform.ProfileString(szIniFile, szSection, kKeyX64Setup);
                if (!szValue.empty()) {
                    return SetupEntry{szFolder, std::move(szValue)};
                }
            }
            auto szValue = oPlatform.ProfileString(szIniFile, szSection, kKeySetup);
            if (!szValue.empty()) {
                return SetupEntry{szFolder, std::move(szValue)};
            }
        }
    }
    return std::nullopt;
}

std::int32_t RunLauncher(LauncherPlatform& oPlatform) {
    const bool bWow64 = oPlatform.IsWow64();
    const std::string szOsSection = oPlatform.OsSectionName();
    const char cSeparator = oPlatform.PathSeparator();
    const std::string szProgramFolder = ProgramFolder(oPlatform.ModuleFileName(), cSeparator);
    const std::string szStartFolder = StartFolder(oPlatform.CurrentDirectory(), cSeparator);

    const auto oEntry =
        FindSetupEntry(oPlatform, bWow64, szOsSection, szProgramFolder, szStartFolder);
    if (!oEntry) {
        return -1;
    }
    const std::string szProgram = oEntry->szFolder + oEntry->szValue;

    const std::string szSavedDirectory = oPlatform.CurrentDirectory();
    SettleDirectory(oPlatform, oEntry->szFolder);
    oPlatform.Pause(kLaunchPauseMs);

    // Stays -1 when the launch fails, when no process came back to wait for, or when its exit code
    // cannot be read.
    std::int32_t lExitCode = -1;
    auto oResult = oPlatform.ShellOpen(szProgram, oEntry->szFolder);
    switch (ClassifyShellResult(oResult.lResult)) {
    case ShellOutcome::FailedWithMessage:
        oPlatform.ShowError(ShellResultMessage(oResult.lResult));
        break;
    case ShellOutcome::FailedSilently:
        break;
    case ShellOutcome::Started:
        if (oResult.oProgram) {
            lExitCode = oResult.oProgram->WaitForExitCode().value_or(-1);
        }
        break;
    }
    // Each switch case breaks to here, so the directory is restored after a failed launch too.
    oPlatform.ChangeDirectory(szSavedDirectory);
    return lExitCode;
}

} // namespace setup
