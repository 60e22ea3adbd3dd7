// The platform services the launcher's logic runs on; one implementation per operating system.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace setup {

// A program the shell started, which the launcher may wait for.
class StartedProgram {
public:
    virtual ~StartedProgram() = default;
    // Blocks until the program ends; empty when its exit code cannot be read.
    virtual std::optional<std::int32_t> WaitForExitCode() = 0;
};

struct ShellOpenResult {
    // The shell's result value: above 32 on success, otherwise an error code of the shell.
    std::intptr_t lResult = 0;
    // Set when the launch succeeded and a handle to the started process was obtained.
    std::unique_ptr<StartedProgram> oProgram;
};

class LauncherPlatform {
public:
    virtual ~LauncherPlatform() = default;

    // The character that separates folders in paths ('\\' on Windows).
    virtual char PathSeparator() const = 0;
    // True for a 32-bit process on a 64-bit system.
    virtual bool IsWow64() = 0;
    virtual std::string OsSectionName() = 0;
    virtual std::string ModuleFileName() = 0;
    virtual std::string CurrentDirectory() = 0;
    virtual bool ChangeDirectory(const std::string& szPath) = 0;
    // Reads a profile (INI) value; empty when the file, section or key is missing.
    virtual std::string ProfileString(const std::string& szFileName, const std::string& szSection,
                                      const std::string& szKey) = 0;
    virtual void Pause(std::uint32_t lMilliseconds) = 0;
    // Starts szFile with the shell's "Open" verb in the working directory szDirectory.
    virtual ShellOpenResult ShellOpen(const std::string& szFile,
                                      const std::string& szDirectory) = 0;
    // Reports an error to the user (message box with the caption "Setup" on Windows).
    virtual void ShowError(const std::string& szMessage) = 0;
};

} // namespace setup
