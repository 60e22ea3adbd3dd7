// The launcher's behaviour end to end, one table of cases run against the layer under test
// (SETUP_TEST_LAYER): the Linux build natively or setup.exe under Wine.
#include "TestLayer.h"

#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <sstream>
#include <sys/utsname.h>

namespace setup_test {
namespace {

namespace fs = std::filesystem;

// Compared as the single element of the whole message list, so the text has to match the
// launcher's to the last character.
constexpr const char* kFileNotFound = "The specified file was not found.";
constexpr const char* kBadFormat =
    "The .exe file is invalid (non-Win32?.exe or error in .exe image).";
// Ten settle attempts of 50 ms and the 150 ms pause, less a little for coarse clocks.
constexpr long long kMinimumLaunchDelayMs = 640;

// One row drives one run: the two ini files, the program expected under either bitness, the code
// that program returns and what the launcher makes of it. Adding a row is enough to add a test, as
// the suite is made from the table.
struct LaunchCase {
    const char* szName;
    // Setup.ini beside the launcher ("media") and in the start folder ("start"); nullptr: none.
    // "{os}" stands for the OS section name, "{x}" for the program suffix.
    const char* szMediaIni;
    const char* szStartIni;
    // The program that must run, as "<folder>/<name>", for a 32-bit process on a 64-bit system
    // and otherwise; nullptr when nothing may run.
    const char* szRunsWhenWow64;
    const char* szRunsOtherwise;
    // Reaches the started program through the variable SETUP_TEST_EXIT_CODE.
    std::int32_t lInstallerExit;
    // Counts only where a program is expected for the bitness at hand; otherwise the test demands
    // -1. So empty_launcher_entries_fall_through_to_start_folder can hold 0 here although nothing
    // runs outside WOW64.
    std::int32_t lLauncherExit;
    const char* szMessage; // nullptr: no message at all
};

// Every case offers programs a, b, c beside the launcher, s in the start folder, and bad (not a
// program) beside the launcher.
const LaunchCase kCases[] = {
    {"x64_setup_by_bitness", "[General]\nx64Setup=a{x}\nSetup=b{x}\n", nullptr, "media/a",
     "media/b", 0, 0, nullptr},
    {"os_section_setup_before_general_x64",
     "[General]\nx64Setup=a{x}\nSetup=b{x}\n[{os}]\nSetup=c{x}\n", nullptr, "media/c", "media/c", 0,
     0, nullptr},
    {"os_section_x64_before_its_setup", "[{os}]\nSetup=c{x}\nx64Setup=a{x}\n", nullptr, "media/a",
     "media/c", 0, 0, nullptr},
    {"launcher_folder_before_start_folder", "[General]\nSetup=a{x}\n",
     "[{os}]\nSetup=s{x}\n[General]\nSetup=s{x}\n", "media/a", "media/a", 0, 0, nullptr},
    {"start_folder_when_launcher_has_none", nullptr, "[General]\nSetup=s{x}\n", "start/s",
     "start/s", 0, 0, nullptr},
    {"empty_values_count_as_absent",
     "[{os}]\nx64Setup=\nSetup=\n[General]\nx64Setup=\nSetup=b{x}\n", nullptr, "media/b", "media/b",
     0, 0, nullptr},
    {"empty_launcher_entries_fall_through_to_start_folder", "[General]\nSetup=\n",
     "[General]\nx64Setup=s{x}\n", "start/s", nullptr, 0, 0, nullptr},
    {"no_setup_ini_anywhere", nullptr, nullptr, nullptr, nullptr, 0, -1, nullptr},
    {"setup_ini_without_entry", "[General]\nInstall=a{x}\n[Other]\nSetup=b{x}\n", nullptr, nullptr,
     nullptr, 0, -1, nullptr},
    {"exit_code_passed_on", "[General]\nSetup=b{x}\n", nullptr, "media/b", "media/b", 3010, 3010,
     nullptr},
    {"missing_program", "[General]\nSetup=missing{x}\n", nullptr, nullptr, nullptr, 0, -1,
     kFileNotFound},
    {"not_a_program", "[General]\nSetup=bad{x}\n", nullptr, nullptr, nullptr, 0, -1, kBadFormat},
};

// Fills in one placeholder after the other. With the suffix ".exe", "Setup=b{x}" becomes
// "Setup=b.exe"; with an empty suffix the mark just disappears and leaves "Setup=b".
std::string Expand(std::string szText, const std::string& szOs, const std::string& szSuffix) {
    const std::map<std::string, std::string> oPlaceholders{{"{os}", szOs}, {"{x}", szSuffix}};
    for (const auto& [szFrom, szTo] : oPlaceholders) {
        // The search goes on behind the inserted text, so a replacement that held its own
        // placeholder could not keep the loop running for ever.
        for (auto nPos = szText.find(szFrom); nPos != std::string::npos;
             nPos = szText.find(szFrom, nPos + szTo.size())) {
            szText.replace(nPos, szFrom.size(), szTo);
        }
    }
    return szText;
}

void WriteFile(const fs::path& szFile, const std::string& szText) {
    std::ofstream oFile(szFile, std::ios::binary);
    oFile << szText;
}

// Each program is a copy of its own, because the test tells which one ran by the name and folder
// of the record file. The owner's rights are added to those the copy already has.
void CopyProgram(const fs::path& szFrom, const fs::path& szTo) {
    fs::copy_file(szFrom, szTo, fs::copy_options::overwrite_existing);
    fs::permissions(szTo, fs::perms::owner_all, fs::perm_options::add);
}

// Reads "name=value" lines into a map. The cut is at the first equals sign, so a value may hold
// more of them; lines without one are skipped, a repeated name keeps its last value, and a file
// that cannot be opened gives an empty map.
std::map<std::string, std::string> ReadRecord(const fs::path& szFile) {
    std::map<std::string, std::string> oRecord;
    std::ifstream oFile(szFile, std::ios::binary);
    std::string szLine;
    while (std::getline(oFile, szLine)) {
        // getline takes off only the line feed. A carriage return left from a Windows line end
        // would stick to the value and spoil the comparison of "cwd".
        if (!szLine.empty() && szLine.back() == '\r') {
            szLine.pop_back();
        }
        const auto nEquals = szLine.find('=');
        if (nEquals != std::string::npos) {
            oRecord[szLine.substr(0, nEquals)] = szLine.substr(nEquals + 1);
        }
    }
    return oRecord;
}

// The layer, the work folder and the platform facts are static, so they are made once and shared
// by every case of the suite. The cases stay apart because each one works in a subfolder named
// after it.
class LaunchCaseTest : public ::testing::TestWithParam<LaunchCase> {
protected:
    // The order matters: the layer's name forms the work folder, and the folder must exist before
    // the probe uses it. Old contents are removed first, since a record left from an earlier run
    // would look like a program that ran now.
    static void SetUpTestSuite() {
        s_Layer = LayerFromEnvironment();
        s_Work = fs::path(EnvironmentValue("SETUP_TEST_WORK")) / s_Layer->Name();
        fs::remove_all(s_Work);
        fs::create_directories(s_Work);
        s_Facts = s_Layer->Facts(s_Work);
    }
    // Ends the layer with the suite instead of leaving it to the destruction of statics at program
    // exit.
    static void TearDownTestSuite() { s_Layer.reset(); }

    static std::unique_ptr<TestLayer> s_Layer;
    static fs::path s_Work;
    // Empty when the probe gave no report; each case checks this before it looks inside.
    static std::optional<PlatformFacts> s_Facts;
};

std::unique_ptr<TestLayer> LaunchCaseTest::s_Layer;
fs::path LaunchCaseTest::s_Work;
std::optional<PlatformFacts> LaunchCaseTest::s_Facts;

// Lays out the two folders of the case, runs the launcher from the start folder, then checks the
// exit code, the messages and the records that the started programs leave beside themselves.
TEST_P(LaunchCaseTest, RunsTheNamedProgram) {
    const LaunchCase& oCase = GetParam();
    ASSERT_TRUE(s_Facts.has_value()) << "the probe did not report the platform facts";
    const TestLayer& oLayer = *s_Layer;
    const std::string szSuffix = oLayer.ProgramSuffix();

    const fs::path szCase = s_Work / oCase.szName;
    const fs::path szMedia = szCase / "media";
    const fs::path szStart = szCase / "start";
    fs::create_directories(szMedia);
    fs::create_directories(szStart);
    // The launcher has to lie in the media folder itself, because it looks for its first Setup.ini
    // beside its own file.
    CopyProgram(oLayer.LauncherBinary(), szMedia / ("setup" + szSuffix));
    for (const char* szName : {"a", "b", "c"}) {
        CopyProgram(oLayer.InstallerBinary(), szMedia / (szName + szSuffix));
    }
    CopyProgram(oLayer.InstallerBinary(), szStart / ("s" + szSuffix));
    WriteFile(szMedia / ("bad" + szSuffix), "This is not a program.\n");
    // Without the execute right the start would fail with a permission error, which ends silently,
    // and the bad format message would not be reached.
    fs::permissions(szMedia / ("bad" + szSuffix), fs::perms::owner_all, fs::perm_options::add);
    if (oCase.szMediaIni != nullptr) {
        WriteFile(szMedia / "Setup.ini", Expand(oCase.szMediaIni, s_Facts->szOsSection, szSuffix));
    }
    if (oCase.szStartIni != nullptr) {
        WriteFile(szStart / "Setup.ini", Expand(oCase.szStartIni, s_Facts->szOsSection, szSuffix));
    }

    const auto oOutcome =
        oLayer.RunLauncher(szMedia / ("setup" + szSuffix), szStart,
                           {{"SETUP_TEST_EXIT_CODE", std::to_string(oCase.lInstallerExit)}});
    SCOPED_TRACE(oOutcome.szTranscript);
    // Stops here when the run itself had a problem, as its exit code and messages would then say
    // nothing about the launcher.
    ASSERT_EQ(oOutcome.szProblem, "");

    // For x64_setup_by_bitness this picks media/a under WOW64 and media/b elsewhere. A nullptr
    // means that nothing may run, and the launcher must then end with -1.
    const char* szExpected = s_Facts->bWow64 ? oCase.szRunsWhenWow64 : oCase.szRunsOtherwise;
    const std::int32_t lExpectedExit = szExpected != nullptr ? oCase.lLauncherExit : -1;
    // The layer turns the expected code into one that can arrive through it. A Linux process hands
    // on only the low eight bits, where 3010 would be seen as 194 and -1 as 255.
    EXPECT_EQ(oOutcome.lExitCode, oLayer.ReachableExitCode(lExpectedExit));
    if (oCase.szMessage != nullptr) {
        EXPECT_EQ(oOutcome.aMessages, std::vector<std::string>{oCase.szMessage});
    } else {
        EXPECT_TRUE(oOutcome.aMessages.empty());
    }

    // Exactly the expected program ran, in its own folder, after the settle loop and pause.
    for (const auto& szFolder : {szMedia, szStart}) {
        for (const auto& oEntry : fs::directory_iterator(szFolder)) {
            if (oEntry.path().extension() != ".record") {
                continue;
            }
            // Two stems are needed for "b.exe.record", which gives "b.exe" and then "b". Without a
            // suffix "b.record" is "b" after the first, and the second changes nothing.
            const std::string szRan =
                szFolder.filename().string() + "/" + oEntry.path().stem().stem().string();
            // Any record of another program fails here, and when nothing may run every record
            // does.
            EXPECT_EQ(szRan, szExpected != nullptr ? szExpected : "(nothing)");
            const auto oRecord = ReadRecord(oEntry.path());
            // A missing entry becomes an empty text, or -1 for the delay below, so it shows as a
            // failed expectation and not as an exception from at().
            std::string szCwd = oRecord.count("cwd") ? oRecord.at("cwd") : "";
            EXPECT_EQ(szCwd, oLayer.LayerPath(szFolder));
            const long long lDelay =
                oRecord.count("launcher_ms") ? std::stoll(oRecord.at("launcher_ms")) : -1;
            EXPECT_GE(lDelay, kMinimumLaunchDelayMs);
        }
    }
    // The loop above also passes when there are no records at all, so the presence of the expected
    // one is checked separately.
    if (szExpected != nullptr) {
        EXPECT_TRUE(fs::exists(szCase / (std::string(szExpected) + szSuffix + ".record")))
            << szExpected << " did not run";
    }
}

// The row's name becomes part of the test name, so it must be unique and made of letters, digits
// and underscores. It names the case folder too.
INSTANTIATE_TEST_SUITE_P(Setup, LaunchCaseTest, ::testing::ValuesIn(kCases),
                         [](const auto& oInfo) { return std::string(oInfo.param.szName); });

// What the Linux layer must report, worked out here from uname; the Windows values come from the
// build, which knows the Wine it runs on.
PlatformFacts ExpectedFacts(const TestLayer& oLayer) {
    PlatformFacts oFacts;
    if (oLayer.Name() != "linux") {
        oFacts.bWow64 = EnvironmentValue("SETUP_TEST_EXPECT_WOW64") == "1";
        oFacts.szOsSection = EnvironmentValue("SETUP_TEST_EXPECT_OS");
        return oFacts;
    }
    utsname oName{};
    uname(&oName);
    int lMajor = 0;
    int lMinor = 0;
    // Only the two leading numbers are read: "6.1.0-18-amd64" gives 6 and 1. A number that is not
    // there stays 0.
    std::sscanf(oName.release, "%d.%d", &lMajor, &lMinor);
    oFacts.szOsSection = "Linux:V" + std::to_string(lMajor) + "." + std::to_string(lMinor);
    // sizeof(void*) is that of this test program, so the expectation holds only when the test is
    // built with the same bitness as the launcher.
    oFacts.bWow64 = sizeof(void*) == 4 && std::string(oName.machine) == "x86_64";
    return oFacts;
}

// The bitness flag and OS section the layer reports, against the running system.
TEST(PlatformFactsTest, MatchTheRunningSystem) {
    // Makes its own layer and folder instead of using the fixture, so it can run alone and in any
    // order with the launch cases.
    const auto oLayer = LayerFromEnvironment();
    const fs::path szWork = fs::path(EnvironmentValue("SETUP_TEST_WORK"));
    fs::create_directories(szWork);
    const auto oFacts = oLayer->Facts(szWork);
    ASSERT_TRUE(oFacts.has_value());
    std::cout << oLayer->Name() << ": wow64=" << oFacts->bWow64 << " os=" << oFacts->szOsSection
              << '\n';
    const PlatformFacts oExpected = ExpectedFacts(*oLayer);
    EXPECT_EQ(oFacts->bWow64, oExpected.bWow64);
    EXPECT_EQ(oFacts->szOsSection, oExpected.szOsSection);
}

} // namespace
} // namespace setup_test
