// When a program runs installed, and so keeps its own files in the user's folders.
#include "config/files/ProgramFolders.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {
// Relative to the program's own folder, so that prefix/bin leads to prefix/share/tkl482.
const QString kDataFromProgram = QStringLiteral("../share/tkl482");
}

TEST(ProgramFoldersTest, WhereTheProgramRunsFrom) {
    QTemporaryDir dir;
    const QString prefixBin = dir.filePath("prefix/bin"), copy = dir.filePath("copy/bin");
    // Only the prefix gets a data folder beside its bin; copy/bin has none, which is all that
    // tells the first two cases apart.
    ASSERT_TRUE(QDir().mkpath(prefixBin) && QDir().mkpath(dir.filePath("prefix/share/tkl482")));
    ASSERT_TRUE(QDir().mkpath(copy));
    struct Case {
        const char* what;
        QString folder;
        QString dataFromProgram;
        bool installed;
    };
    // The temporary folders belong to the user running the test, so only the data folder can make
    // one count as installed: the third row leaves its path empty, and prefixBin turns from true
    // to false. The two system folders must count without it.
    const Case cases[] = {
        {"a folder of the user's: a build tree, an unpacked archive", copy, kDataFromProgram,
         false},
        {"a prefix with its data folder, also one the user owns", prefixBin, kDataFromProgram,
         true},
        {"the same prefix when the data folder is not asked about", prefixBin, QString(), false},
        {"the system's program folder", QStringLiteral("/usr/bin"), QString(), true},
        {"an add-on tree", QStringLiteral("/opt/tkl482/bin"), QString(), true},
        {"no folder known", QString(), kDataFromProgram, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ProgramFolders::runsInstalled(c.folder, c.dataFromProgram), c.installed)
            << c.what;
}

// A folder of another user is not this user's to write, whoever may write it.
TEST(ProgramFoldersTest, AnotherUsersFolderCountsAsInstalled) {
    QTemporaryDir dir;
    const QByteArray folder = QFile::encodeName(dir.path());
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can give a folder to another user";
    // Root may write anywhere, so a check of write access would not tell the two states apart;
    // only the owner changes between the two expectations.
    ASSERT_EQ(::chown(folder.constData(), 65534, 65534), 0);
    EXPECT_TRUE(ProgramFolders::runsInstalled(dir.path(), QString()));
    ASSERT_EQ(::chown(folder.constData(), 0, 0), 0);
    EXPECT_FALSE(ProgramFolders::runsInstalled(dir.path(), QString()));
}

TEST(ProgramFoldersTest, TheUserFolderFollowsXdgConfigHome) {
    QTemporaryDir dir;
    // The variable holds for the whole process, so it is put back for later tests. A null value
    // means it was not set, which is not the same as set but empty.
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.path()));
    const QString folder = ProgramFolders::userConfigFolder();
    if (saved.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", saved);
    EXPECT_EQ(folder, dir.path() + "/TKL482");
}
