// The launcher's sequence over a scripted platform: search order, settle loop, pauses, shell
// results, exit code and the restored directory.
#include "setup/Launcher.h"
#include "setup/ProfileReader.h"
#include "setup/SetupTexts.h"

#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <sstream>
#include <tuple>

namespace setup {
namespace {

// Runs RunLauncher against a platform held in memory and judges it by its return value and by the
// platform's call log. A test first sets the public fields of ScriptedPlatform: module path,
// current directory, ini values, shell result. The launcher reads these through the overrides, and
// the calls whose order matters add a line to aLog. ShellOpen can hand back a ScriptedProgram that
// carries the exit code. Each run gets a fresh platform, because the log and the current directory
// keep what a run left in them.
class ScriptedProgram final : public StartedProgram {
public:
    explicit ScriptedProgram(std::optional<std::int32_t> lCode) : m_Code(lCode) {}
    // Returns at once. An empty optional stands for a program whose code cannot be had; the
    // launcher is expected to turn that into -1.
    std::optional<std::int32_t> WaitForExitCode() override { return m_Code; }

private:
    std::optional<std::int32_t> m_Code;
};

// A Windows-like system: paths with backslashes, the current directory read back without a
// trailing backslash except at a drive root.
class ScriptedPlatform final : public LauncherPlatform {
public:
    bool bWow64 = false;
    std::string szModule = "D:\\media\\setup.exe";
    std::string szCurrent = "C:\\work";
    // Keyed by file, section and key, matched exactly, case included. A missing entry reads as an
    // empty string, which sends the launcher on to the next place.
    std::map<std::tuple<std::string, std::string, std::string>, std::string> oValues;
    std::intptr_t lShellResult = 42;
    // When false, ShellOpen leaves oProgram null even if lShellResult reports success.
    bool bHandle = true;
    std::optional<std::int32_t> lProgramExit = 0;

    std::vector<std::string> aLog; // every call that matters, in order

    char PathSeparator() const override { return '\\'; }
    bool IsWow64() override { return bWow64; }
    std::string OsSectionName() override { return "NT:V6.1"; }
    std::string ModuleFileName() override { return szModule; }
    std::string CurrentDirectory() override { return szCurrent; }
    bool ChangeDirectory(const std::string& szPath) override {
        aLog.push_back("cd " + szPath);
        // Drops the trailing backslash except in a path of three characters: "C:\work\" is kept as
        // "C:\work", "E:\" stays "E:\". Outside a root the directory read back therefore differs
        // from the path asked for, which the ten-round settle test depends on.
        szCurrent = szPath.size() > 3 && szPath.back() == '\\' ? szPath.substr(0, szPath.size() - 1)
                                                               : szPath;
        return true;
    }
    std::string ProfileString(const std::string& szFile, const std::string& szSection,
                              const std::string& szKey) override {
        aLog.push_back("read " + szFile + " [" + szSection + "] " + szKey);
        const auto it = oValues.find({szFile, szSection, szKey});
        return it != oValues.end() ? it->second : "";
    }
    void Pause(std::uint32_t lMilliseconds) override {
        aLog.push_back("pause " + std::to_string(lMilliseconds));
    }
    ShellOpenResult ShellOpen(const std::string& szFile, const std::string& szDirectory) override {
        aLog.push_back("open " + szFile + " in " + szDirectory);
        ShellOpenResult oResult;
        oResult.lResult = lShellResult;
        if (bHandle) {
            oResult.oProgram = std::make_unique<ScriptedProgram>(lProgramExit);
        }
        return oResult;
    }
    void ShowError(const std::string& szMessage) override { aLog.push_back("box " + szMessage); }

    std::vector<std::string> Calls(const std::string& szPrefix) const {
        std::vector<std::string> aResult;
        for (const auto& szEntry : aLog) {
            // Searching backwards from position 0 can match only at the start, so this is a prefix
            // test.
            if (szEntry.rfind(szPrefix, 0) == 0) {
                aResult.push_back(szEntry);
            }
        }
        return aResult;
    }
};

// With oValues empty every lookup fails, so the launcher goes through all places: the module's
// folder before the start folder, the OS section before General, and x64Setup before Setup under
// WOW64 only. That makes four reads, or eight under WOW64.
TEST(LauncherLogicTest, SearchesFourPlacesInOrderAndEndsSilently) {
    for (const bool bWow64 : {false, true}) {
        ScriptedPlatform oPlatform;
        oPlatform.bWow64 = bWow64;
        EXPECT_EQ(RunLauncher(oPlatform), -1);
        std::vector<std::string> aExpected;
        for (const char* szIni : {"D:\\media\\Setup.ini", "C:\\work\\Setup.ini"}) {
            for (const char* szSection : {"NT:V6.1", "General"}) {
                const std::string szPlace = std::string("read ") + szIni + " [" + szSection + "] ";
                if (bWow64) {
                    aExpected.push_back(szPlace + "x64Setup");
                }
                aExpected.push_back(szPlace + "Setup");
            }
        }
        // The whole log is compared, so a stray directory change, pause, shell call or message box
        // would fail the test too.
        EXPECT_EQ(oPlatform.aLog, aExpected) << "wow64=" << bWow64;
    }
}

TEST(LauncherLogicTest, SettlesTenTimesOutsideARootThenPausesAndStarts) {
    ScriptedPlatform oPlatform;
    // The value is relative: the launcher joins it to the folder of the ini file that held it,
    // here the start folder.
    oPlatform.oValues[{"C:\\work\\Setup.ini", "General", "Setup"}] = "inst\\setup.exe";
    oPlatform.lProgramExit = 7;
    EXPECT_EQ(RunLauncher(oPlatform), 7);

    std::vector<std::string> aExpected;
    // Ten rounds of 50 ms and the final 150 ms add up to 650 ms requested; the scripted Pause only
    // logs them, so the test does not wait.
    for (int i = 0; i < 10; ++i) {
        aExpected.push_back("cd C:\\work\\");
        aExpected.push_back("pause 50");
    }
    aExpected.push_back("pause 150");
    aExpected.push_back("open C:\\work\\inst\\setup.exe in C:\\work\\");
    // The directory is restored in the form it was read at the start, without the trailing
    // backslash.
    aExpected.push_back("cd C:\\work");
    std::vector<std::string> aActions;
    for (const auto& szEntry : oPlatform.aLog) {
        // Reads are left out here, as the search test covers their order.
        if (szEntry.rfind("read ", 0) != 0) {
            aActions.push_back(szEntry);
        }
    }
    EXPECT_EQ(aActions, aExpected);
}

TEST(LauncherLogicTest, SettlesAtOnceAtADriveRoot) {
    ScriptedPlatform oPlatform;
    oPlatform.szModule = "E:\\setup.exe";
    oPlatform.oValues[{"E:\\Setup.ini", "NT:V6.1", "Setup"}] = "a.exe";
    RunLauncher(oPlatform);
    // At a root the directory reads back exactly as set, so one round is enough: one 50 ms pause,
    // then the 150 ms one. The second change restores the start directory.
    EXPECT_EQ(oPlatform.Calls("cd "), (std::vector<std::string>{"cd E:\\", "cd C:\\work"}));
    EXPECT_EQ(oPlatform.Calls("pause "), (std::vector<std::string>{"pause 50", "pause 150"}));
}

TEST(LauncherLogicTest, ShellResultsDecideMessageAndExitCode) {
    struct Row {
        std::intptr_t lResult;
        bool bHandle;
        std::optional<std::int32_t> lProgramExit;
        std::int32_t lExpectedExit;
        const char* szMessage;
    };
    // Results 0, 2, 3 and 11 fail with a text, 5, 8, 26 and 32 fail without one, and all of them
    // exit with -1. After a successful start the program's own code is passed on unchanged, 3010
    // and -5 included. Without a handle or a code the exit is -1, still with no message.
    const Row aRows[] = {
        {0, false, 0, -1, kMsgOutOfMemory},  {2, false, 0, -1, kMsgFileNotFound},
        {3, false, 0, -1, kMsgPathNotFound}, {11, false, 0, -1, kMsgBadFormat},
        {5, false, 0, -1, nullptr},          {8, false, 0, -1, nullptr},
        {26, false, 0, -1, nullptr},         {32, false, 0, -1, nullptr},
        {42, true, 0, 0, nullptr},           {42, true, 3010, 3010, nullptr},
        {42, true, -5, -5, nullptr},         {42, true, std::nullopt, -1, nullptr},
        {42, false, 0, -1, nullptr},
    };
    for (const auto& oRow : aRows) {
        SCOPED_TRACE(oRow.lResult);
        ScriptedPlatform oPlatform;
        oPlatform.bWow64 = true;
        // Found at the third read, after both keys of the OS section came back empty, so each row
        // also goes through the x64Setup lookup.
        oPlatform.oValues[{"D:\\media\\Setup.ini", "General", "x64Setup"}] = "x64.exe";
        oPlatform.lShellResult = oRow.lResult;
        oPlatform.bHandle = oRow.bHandle;
        oPlatform.lProgramExit = oRow.lProgramExit;
        EXPECT_EQ(RunLauncher(oPlatform), oRow.lExpectedExit);
        const auto aBoxes = oPlatform.Calls("box ");
        if (oRow.szMessage != nullptr) {
            EXPECT_EQ(aBoxes, std::vector<std::string>{std::string("box ") + oRow.szMessage});
        } else {
            EXPECT_TRUE(aBoxes.empty());
        }
        // Exactly one attempt is expected, even when it fails: the launcher must not go on to
        // another place.
        EXPECT_EQ(oPlatform.Calls("open "),
                  std::vector<std::string>{"open D:\\media\\x64.exe in D:\\media\\"});
        // The directory at start is current again at the end, whatever happened.
        EXPECT_EQ(oPlatform.aLog.back(), "cd C:\\work");
    }
}

// The folder already ends in a backslash, so none may be added: the program is "C:\a.exe", not
// "C:\\a.exe".
TEST(LauncherLogicTest, StartFolderAtARootKeepsItsBackslash) {
    ScriptedPlatform oPlatform;
    oPlatform.szCurrent = "C:\\";
    oPlatform.oValues[{"C:\\Setup.ini", "General", "Setup"}] = "a.exe";
    RunLauncher(oPlatform);
    EXPECT_EQ(oPlatform.Calls("open "), std::vector<std::string>{"open C:\\a.exe in C:\\"});
}

} // namespace
// The Windows installation media's Setup.ini: the 64-bit installer on 64-bit Windows (a 32-bit
// launcher there runs under WOW64), the note that there is none on 32-bit Windows.
TEST(LauncherLogicTest, MediaSetupIniPicksTheInstallerByBitness) {
    // Binary mode keeps the line ends as they are in the file, so the profile parser sees the real
    // bytes.
    std::ifstream oFile(TKL482_MEDIA_SETUP_INI, std::ios::binary);
    ASSERT_TRUE(oFile) << TKL482_MEDIA_SETUP_INI;
    std::stringstream oText;
    oText << oFile.rdbuf();
    std::string szText = oText.str();
    const std::string szVersion = "@VERSION@";
    // Each search starts again from the beginning, so the loop ends only if TKL482_VERSION does
    // not itself contain the placeholder.
    for (auto i = szText.find(szVersion); i != std::string::npos; i = szText.find(szVersion))
        szText.replace(i, szVersion.size(), TKL482_VERSION);

    for (const bool bWow64 : {true, false}) {
        ScriptedPlatform oPlatform;
        oPlatform.bWow64 = bWow64;
        // Both keys are loaded for either bitness, so the choice between them is the launcher's
        // alone.
        for (const char* szKey : {"x64Setup", "Setup"}) {
            oPlatform.oValues[{"D:\\media\\Setup.ini", "General", szKey}] =
                ProfileValue(szText, "General", szKey, 1024);
        }
        EXPECT_EQ(RunLauncher(oPlatform), 0);
        const std::string szWanted =
            bWow64 ? "TKL482-" TKL482_VERSION "-win64-setup.exe" : "No32BitInstaller.txt";
        EXPECT_EQ(oPlatform.Calls("open "),
                  std::vector<std::string>{"open D:\\media\\" + szWanted + " in D:\\media\\"})
            << "wow64=" << bWow64;
    }
}

} // namespace setup
