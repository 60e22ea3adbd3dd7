// The two ways the launcher is run in tests: the Linux build natively, and setup.exe under Wine.
#pragma once

#include "ProcessRun.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace setup_test {

struct LaunchOutcome {
    std::int32_t lExitCode = 0;
    std::vector<std::string> aMessages; // every error the launcher reported, in order
    std::string szProblem;              // why the run could not be judged; empty when it could
    std::string szTranscript;           // everything printed, for failure messages
};

struct PlatformFacts {
    bool bWow64 = false;
    std::string szOsSection;
};

class TestLayer {
public:
    virtual ~TestLayer() = default;
    virtual std::string Name() const = 0;
    // Appended to program names in Setup.ini and on disk (".exe" under Wine).
    virtual std::string ProgramSuffix() const = 0;
    virtual char PathSeparator() const = 0;
    virtual std::filesystem::path LauncherBinary() const = 0;
    virtual std::filesystem::path InstallerBinary() const = 0;
    // The path as the programs of this layer see it.
    virtual std::string LayerPath(const std::filesystem::path& szPath) const = 0;
    // The exit code as this layer can pass it on (Linux keeps the low 8 bits).
    virtual std::int32_t ReachableExitCode(std::int32_t lCode) const = 0;
    virtual LaunchOutcome RunLauncher(const std::filesystem::path& szLauncher,
                                      const std::filesystem::path& szStartFolder,
                                      const Environment& oEnvironment) const = 0;
    virtual ProcessOutput RunProbe(const std::vector<std::string>& aArguments,
                                   const std::filesystem::path& szDirectory) const = 0;

    std::optional<PlatformFacts> Facts(const std::filesystem::path& szDirectory) const;
};

// The layer named by SETUP_TEST_LAYER ("linux" or "wine"): launcher SETUP_TEST_LAUNCHER and
// helpers in SETUP_TEST_BIN natively, SETUP_TEST_WINDOWS_LAUNCHER and SETUP_TEST_WINDOWS_BIN under
// Wine, which is run as SETUP_TEST_WINE.
std::unique_ptr<TestLayer> LayerFromEnvironment();
// The native layer, whatever SETUP_TEST_LAYER says.
std::unique_ptr<TestLayer> LinuxLayer();

// Value of an environment variable; empty when unset.
std::string EnvironmentValue(const char* szName);

} // namespace setup_test
