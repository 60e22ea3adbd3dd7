// The launcher's services on Windows: the Win32 calls themselves.
#pragma once

#include "setup/LauncherPlatform.h"

namespace setup {

// Holds no data of its own, so the methods can be called in any order. Strings go through the "A"
// variants of the Win32 calls and are therefore in the ANSI code page.
class Win32Platform final : public LauncherPlatform {
public:
    char PathSeparator() const override { return '\\'; }
    bool IsWow64() override;
    std::string OsSectionName() override;
    std::string ModuleFileName() override;
    std::string CurrentDirectory() override;
    bool ChangeDirectory(const std::string& szPath) override;
    std::string ProfileString(const std::string& szFileName, const std::string& szSection,
                              const std::string& szKey) override;
    void Pause(std::uint32_t lMilliseconds) override;
    // oProgram is set only if the launch succeeded and gave a process handle.
    ShellOpenResult ShellOpen(const std::string& szFile, const std::string& szDirectory) override;
    void ShowError(const std::string& szMessage) override;
};

} // namespace setup
