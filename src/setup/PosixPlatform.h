// The launcher's services on Linux: POSIX calls and the profile reader of this folder.
#pragma once

#include "setup/LauncherPlatform.h"

namespace setup {

class PosixPlatform final : public LauncherPlatform {
public:
    char PathSeparator() const override { return '/'; }
    bool IsWow64() override;
    std::string OsSectionName() override;
    std::string ModuleFileName() override;
    std::string CurrentDirectory() override;
    bool ChangeDirectory(const std::string& szPath) override;
    std::string ProfileString(const std::string& szFileName, const std::string& szSection,
                              const std::string& szKey) override;
    void Pause(std::uint32_t lMilliseconds) override;
    // Starts the program directly (no shell) and maps a failure to the shell's result codes.
    ShellOpenResult ShellOpen(const std::string& szFile, const std::string& szDirectory) override;
    // Writes "Setup: <message>" to stderr.
    void ShowError(const std::string& szMessage) override;
};

// The shell result code matching a failed start (errno value lError).
std::intptr_t ShellResultForErrno(int lError);

} // namespace setup
