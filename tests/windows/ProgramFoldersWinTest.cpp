// Where the Windows programs keep their files: an installed copy (under Program Files or the
// Windows folder) in the user's profile, a portable one beside itself.
#include "config/files/ProgramFolders.h"

#include <QDir>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace {
QString programFiles() {
    return QDir::fromNativeSeparators(qEnvironmentVariable("ProgramFiles"));
}

TEST(ProgramFoldersWin, ProgramFilesAndTheWindowsFolderAreInstalled) {
    ASSERT_FALSE(programFiles().isEmpty());
    const QString windows = QDir::fromNativeSeparators(qEnvironmentVariable("SystemRoot"));
    struct Case {
        QString folder;
        bool installed;
    };
    const Case cases[] = {
        {programFiles() + QStringLiteral("/TKL482"), true},
        {programFiles().toLower() + QStringLiteral("/tkl482"), true}, // letter case is no matter
        {programFiles(), true},
        {windows + QStringLiteral("/System32"), true},
        {programFiles() + QStringLiteral(" Portable/TKL482"), false}, // only a common beginning
        {QDir::homePath() + QStringLiteral("/Desktop/TKL482-1.0.0-win64"), false},
        {QStringLiteral("Z:/tmp/TKL482"), false},
        {QString(), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ProgramFolders::runsInstalled(c.folder, QStringLiteral(".")), c.installed)
            << c.folder.toStdString();
}

TEST(ProgramFoldersWin, UserFolderIsTheRoamingProfiles) {
    const QString folder = ProgramFolders::userConfigFolder();
    EXPECT_TRUE(folder.endsWith(QStringLiteral("/TKL482"))) << folder.toStdString();
    EXPECT_EQ(QDir::cleanPath(folder + QStringLiteral("/..")),
              QDir::cleanPath(QDir::fromNativeSeparators(qEnvironmentVariable("APPDATA"))));
}
} // namespace
