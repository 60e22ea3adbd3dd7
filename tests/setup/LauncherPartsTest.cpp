// The launcher's small rules: folders, OS section names, bitness, shell results.
#include "setup/Folders.h"
#include "setup/OsSection.h"
#include "setup/PosixPlatform.h"
#include "setup/SetupTexts.h"
#include "setup/ShellResult.h"

#include <cerrno>
#include <gtest/gtest.h>

namespace setup {
namespace {

// Calls the launcher's helper functions directly with fixed inputs and compares what they return,
// with no platform object and no program started. The tests share no state and can run in any
// order. Folder cases pass the separator explicitly, so Windows and Linux paths are both checked
// on one system. A path without a separator is kept whole and gets one added, and an empty start
// folder becomes a lone separator.
TEST(FoldersTest, KeepOrAddTheTrailingSeparator) {
    EXPECT_EQ(ProgramFolder("D:\\setup.exe", '\\'), "D:\\");
    EXPECT_EQ(ProgramFolder("C:\\media\\disk1\\setup.exe", '\\'), "C:\\media\\disk1\\");
    EXPECT_EQ(ProgramFolder("setup.exe", '\\'), "setup.exe\\");
    EXPECT_EQ(ProgramFolder("/media/cd/setup", '/'), "/media/cd/");
    EXPECT_EQ(StartFolder("C:\\work", '\\'), "C:\\work\\");
    EXPECT_EQ(StartFolder("C:\\", '\\'), "C:\\");
    EXPECT_EQ(StartFolder("/", '/'), "/");
    EXPECT_EQ(StartFolder("", '\\'), "\\");
}

TEST(OsSectionTest, NamesFromVersions) {
    // The first argument picks the prefix: 2 gives NT, while 1 and 0 give Windows.
    EXPECT_EQ(WindowsSectionName(2, 6, 1), "NT:V6.1");
    EXPECT_EQ(WindowsSectionName(2, 10, 0), "NT:V10.0");
    EXPECT_EQ(WindowsSectionName(1, 4, 10), "Windows:V4.10");
    EXPECT_EQ(WindowsSectionName(0, 3, 11), "Windows:V3.11");
    EXPECT_EQ(LinuxSectionName("6.1.0-18-amd64"), "Linux:V6.1");
    EXPECT_EQ(LinuxSectionName("5.15.153.1-microsoft-standard-WSL2"), "Linux:V5.15");
    EXPECT_EQ(LinuxSectionName("6.18"), "Linux:V6.18");
    EXPECT_EQ(LinuxSectionName("7"), "Linux:V7.0");
    EXPECT_EQ(LinuxSectionName(""), "Linux:V0.0");
}

TEST(OsSectionTest, Compat32OnlyFor32BitProcessesOn64BitKernels) {
    // Both conditions must hold: a 32-bit process and a 64-bit machine name.
    EXPECT_TRUE(IsCompat32(32, "x86_64"));
    EXPECT_TRUE(IsCompat32(32, "aarch64"));
    EXPECT_FALSE(IsCompat32(32, "i686"));
    EXPECT_FALSE(IsCompat32(32, "armv7l"));
    EXPECT_FALSE(IsCompat32(64, "x86_64"));
}

TEST(ShellResultTest, TableOfResults) {
    struct Row {
        std::intptr_t lResult;
        ShellOutcome eOutcome;
        const char* szMessage;
    };
    // The failures are not one range: 1 and 25 count as started although 0, 2 and 26 fail. 32 is
    // the last failure tested, and 33 has started.
    const Row aRows[] = {
        {0, ShellOutcome::FailedWithMessage, kMsgOutOfMemory},
        {2, ShellOutcome::FailedWithMessage, kMsgFileNotFound},
        {3, ShellOutcome::FailedWithMessage, kMsgPathNotFound},
        {11, ShellOutcome::FailedWithMessage, kMsgBadFormat},
        {5, ShellOutcome::FailedSilently, nullptr},
        {8, ShellOutcome::FailedSilently, nullptr},
        {26, ShellOutcome::FailedSilently, nullptr},
        {31, ShellOutcome::FailedSilently, nullptr},
        {32, ShellOutcome::FailedSilently, nullptr},
        {1, ShellOutcome::Started, nullptr},
        {25, ShellOutcome::Started, nullptr},
        {33, ShellOutcome::Started, nullptr},
        {42, ShellOutcome::Started, nullptr},
    };
    for (const auto& oRow : aRows) {
        SCOPED_TRACE(oRow.lResult);
        EXPECT_EQ(ClassifyShellResult(oRow.lResult), oRow.eOutcome);
        // Texts, not pointers: equal texts need not share one address.
        EXPECT_STREQ(ShellResultMessage(oRow.lResult), oRow.szMessage);
    }
}

TEST(ShellResultTest, LinuxStartErrorsMapToShellResults) {
    EXPECT_EQ(ShellResultForErrno(ENOENT), 2);
    EXPECT_EQ(ShellResultForErrno(ENOTDIR), 3);
    EXPECT_EQ(ShellResultForErrno(ENOEXEC), 11);
    EXPECT_EQ(ShellResultForErrno(ENOMEM), 0);
    EXPECT_EQ(ShellResultForErrno(EACCES), 5);
    // Only the outcome is fixed for EPERM, not its number.
    EXPECT_EQ(ClassifyShellResult(ShellResultForErrno(EPERM)), ShellOutcome::FailedSilently);
}

} // namespace
} // namespace setup
