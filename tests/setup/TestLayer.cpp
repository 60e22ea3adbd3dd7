/*
 * Runs the launcher and the probe either natively or through Wine and brings the results into one
 * form, so that tests need not know which system they are on. The factories at the end read the
 * paths from environment variables and hand them to a layer, which keeps them unchanged. A native
 * launch is judged from the exit status and stderr, a Wine launch from the "name=value" lines that
 * the runner prints. Facts() is shared by both layers and works through their RunProbe().
 */
#include "TestLayer.h"

#include <chrono>
#include <cstdlib>
#include <sstream>

namespace setup_test {

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// "name=value" lines of a program's output.
std::vector<std::pair<std::string, std::string>> Fields(const std::string& szText) {
    std::vector<std::pair<std::string, std::string>> aFields;
    std::istringstream oLines(szText);
    std::string szLine;
    while (std::getline(oLines, szLine)) {
        // Output with Windows line ends leaves a '\r' behind after getline, which would make
        // comparisons such as szValue == "1" fail.
        if (!szLine.empty() && szLine.back() == '\r') {
            szLine.pop_back();
        }
        // The split is at the first '=', so a value may hold more of them: "box.text=a=b" gives
        // "box.text" and "a=b". Lines without '=' are dropped.
        const auto nEquals = szLine.find('=');
        if (nEquals != std::string::npos) {
            aFields.emplace_back(szLine.substr(0, nEquals), szLine.substr(nEquals + 1));
        }
    }
    return aFields;
}

// Starts the programs directly, so paths pass through unchanged and error messages are read from
// stderr.
class NativeLayer final : public TestLayer {
public:
    NativeLayer(fs::path szLauncher, fs::path szBin)
        : m_Launcher(std::move(szLauncher)), m_Bin(std::move(szBin)) {}
    std::string Name() const override { return "linux"; }
    std::string ProgramSuffix() const override { return ""; }
    char PathSeparator() const override { return '/'; }
    fs::path LauncherBinary() const override { return m_Launcher; }
    fs::path InstallerBinary() const override { return m_Bin / "setup_test_installer"; }
    std::string LayerPath(const fs::path& szPath) const override { return szPath.string(); }
    // For example, -1 becomes 255 and 256 becomes 0.
    std::int32_t ReachableExitCode(std::int32_t lCode) const override { return lCode & 0xFF; }

    LaunchOutcome RunLauncher(const fs::path& szLauncher, const fs::path& szStartFolder,
                              const Environment& oEnvironment) const override {
        const auto oRun = RunProcess({szLauncher.string()}, szStartFolder, oEnvironment, 60s);
        LaunchOutcome oOutcome;
        oOutcome.lExitCode = oRun.lExitStatus;
        oOutcome.szTranscript = "stdout:\n" + oRun.szStdout + "stderr:\n" + oRun.szStderr;
        // The problem text holds one entry: an unexpected stderr line found below replaces this
        // one, while the transcript keeps the full output.
        if (oRun.bTimedOut) {
            oOutcome.szProblem = "the launcher did not end within 60 s";
        }
        std::istringstream oLines(oRun.szStderr);
        std::string szLine;
        const std::string szPrefix = "Setup: ";
        while (std::getline(oLines, szLine)) {
            // Searching backwards from position 0 can match only at the start of the line, so this
            // is a prefix test.
            if (szLine.rfind(szPrefix, 0) == 0) {
                oOutcome.aMessages.push_back(szLine.substr(szPrefix.size()));
            } else {
                oOutcome.szProblem = "unexpected output on stderr: " + szLine;
            }
        }
        return oOutcome;
    }

    ProcessOutput RunProbe(const std::vector<std::string>& aArguments,
                           const fs::path& szDirectory) const override {
        std::vector<std::string> aCommand{(m_Bin / "setup_probe").string()};
        aCommand.insert(aCommand.end(), aArguments.begin(), aArguments.end());
        return RunProcess(aCommand, szDirectory, {}, 60s);
    }

private:
    fs::path m_Launcher;
    fs::path m_Bin;
};

// Starts the programs through the Wine binary. The launcher runs under a helper that answers its
// message boxes and prints what they showed, since these cannot be read from stderr.
class WineLayer final : public TestLayer {
public:
    WineLayer(fs::path szLauncher, fs::path szBin, std::string szWine)
        : m_Launcher(std::move(szLauncher)), m_Bin(std::move(szBin)), m_Wine(std::move(szWine)) {}
    std::string Name() const override { return "wine"; }
    std::string ProgramSuffix() const override { return ".exe"; }
    char PathSeparator() const override { return '\\'; }
    fs::path LauncherBinary() const override { return m_Launcher; }
    fs::path InstallerBinary() const override { return m_Bin / "setup_test_installer.exe"; }
    // Wine's drive Z: is the Unix root.
    std::string LayerPath(const fs::path& szPath) const override {
        // The path is made absolute first, because the drive prefix stands for the root and not
        // for the current directory: "/tmp/a" becomes "Z:\tmp\a".
        std::string szResult = "Z:" + fs::absolute(szPath).string();
        for (auto& c : szResult) {
            c = c == '/' ? '\\' : c;
        }
        return szResult;
    }
    std::int32_t ReachableExitCode(std::int32_t lCode) const override { return lCode; }

    LaunchOutcome RunLauncher(const fs::path& szLauncher, const fs::path& szStartFolder,
                              const Environment& oEnvironment) const override {
        // The 120 s here exceed the 60 s after which the runner ends the launcher itself, leaving
        // it time to report the timeout.
        auto oRun =
            RunProcess({m_Wine, (m_Bin / "setup_test_runner.exe").string(), LayerPath(szLauncher)},
                       szStartFolder, oEnvironment, 120s);
        // A runner that printed nothing at all never ran: Wine itself failed to start it,
        // which happens now and then on a heavily loaded machine. That says nothing about
        // the launcher, so it gets one more go.
        if (oRun.szStdout.empty())
            oRun = RunProcess(
                {m_Wine, (m_Bin / "setup_test_runner.exe").string(), LayerPath(szLauncher)},
                szStartFolder, oEnvironment, 120s);
        LaunchOutcome oOutcome;
        oOutcome.szTranscript = "stdout:\n" + oRun.szStdout + "stderr:\n" + oRun.szStderr;
        // The run counts as failed until an "exit" line clears this, so a runner that stopped
        // early is not taken for a launcher that returned 0.
        oOutcome.szProblem = "the runner reported no exit code";
        for (const auto& [szName, szValue] : Fields(oRun.szStdout)) {
            if (szName == "exit") {
                // The runner prints the code as a signed 32-bit number, so it fits an int.
                oOutcome.lExitCode = std::stoi(szValue);
                oOutcome.szProblem.clear();
            } else if (szName == "box.text") {
                oOutcome.aMessages.push_back(szValue);
            } else if ((szName == "box.caption" && szValue != "Setup") ||
                       (szName == "box.buttons" && szValue != "1") ||
                       (szName == "box.owner" && szValue != "0") || szName == "timeout") {
                // Leaving the loop keeps the problem: the "exit" line that follows a box or a
                // timeout would clear it again.
                oOutcome.szProblem = "message box not as expected: " + szName + "=" + szValue;
                break;
            }
        }
        return oOutcome;
    }

    ProcessOutput RunProbe(const std::vector<std::string>& aArguments,
                           const fs::path& szDirectory) const override {
        std::vector<std::string> aCommand{m_Wine, (m_Bin / "setup_probe.exe").string()};
        aCommand.insert(aCommand.end(), aArguments.begin(), aArguments.end());
        return RunProcess(aCommand, szDirectory, {}, 120s);
    }

private:
    fs::path m_Launcher;
    fs::path m_Bin;
    std::string m_Wine;
};

} // namespace

std::string EnvironmentValue(const char* szName) {
    // getenv gives null for an unset variable, and a std::string must not be built from null.
    const char* szValue = std::getenv(szName);
    return szValue != nullptr ? szValue : "";
}

// Asks the probe for its facts and picks out the two known names; other lines are ignored.
std::optional<PlatformFacts> TestLayer::Facts(const fs::path& szDirectory) const {
    const auto oRun = RunProbe({"facts"}, szDirectory);
    PlatformFacts oFacts;
    int lFound = 0;
    for (const auto& [szName, szValue] : Fields(oRun.szStdout)) {
        if (szName == "wow64") {
            oFacts.bWow64 = szValue == "1";
            ++lFound;
        } else if (szName == "os") {
            oFacts.szOsSection = szValue;
            ++lFound;
        }
    }
    // A probe that failed or printed just one of the lines gives no result, so the defaults in
    // PlatformFacts are not mistaken for facts.
    if (lFound != 2) {
        return std::nullopt;
    }
    return oFacts;
}

std::unique_ptr<TestLayer> LinuxLayer() {
    return std::make_unique<NativeLayer>(EnvironmentValue("SETUP_TEST_LAUNCHER"),
                                         EnvironmentValue("SETUP_TEST_BIN"));
}

std::unique_ptr<TestLayer> LayerFromEnvironment() {
    // Any value other than "wine", unset included, selects the native layer.
    if (EnvironmentValue("SETUP_TEST_LAYER") == "wine") {
        return std::make_unique<WineLayer>(EnvironmentValue("SETUP_TEST_WINDOWS_LAUNCHER"),
                                           EnvironmentValue("SETUP_TEST_WINDOWS_BIN"),
                                           EnvironmentValue("SETUP_TEST_WINE"));
    }
    return LinuxLayer();
}

} // namespace setup_test
