// Where the factory settings are looked for.
#include "FactoryDefaults.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
// Leaves an empty file, enough for tests that ask only where it lies. A failed ASSERT_TRUE ends
// this helper, not the calling test.
void putFile(const QString& folder) {
    QDir().mkpath(folder);
    QFile f(QDir(folder).filePath(FactoryDefaults::kFileName));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}
} // namespace

TEST(FactoryDefaultsTest, TheFirstFolderHoldingTheFileWins) {
    QTemporaryDir dir;
    const QString program = dir.filePath("bin"), data = dir.filePath("share/tkl482"),
                  other = dir.filePath("other");
    putFile(data);
    putFile(other);
    // The program folder exists but holds no file yet, so the search has to pass over it to data.
    QDir().mkpath(program);
    EXPECT_EQ(FactoryDefaults::path({program, data, other}), data + "/Default.ini");
    putFile(program);
    EXPECT_EQ(FactoryDefaults::path({program, data, other}), program + "/Default.ini");
}

TEST(FactoryDefaultsTest, WithoutTheFileThePathNamesTheFirstFolder) {
    QTemporaryDir dir;
    // The second folder does not even exist; the fallback is still the first one listed.
    EXPECT_EQ(FactoryDefaults::path({dir.path(), dir.filePath("x")}), dir.path() + "/Default.ini");
}

TEST(FactoryDefaultsTest, TheProgramFolderComesFirstThenTheDataFolder) {
    const QStringList folders = FactoryDefaults::folders();
    // Stops the test on a shorter list, where folders[1] would be out of range.
    ASSERT_GE(folders.size(), 2);
    EXPECT_EQ(folders.first(), QCoreApplication::applicationDirPath());
    EXPECT_TRUE(folders[1].endsWith("share/tkl482")) << folders[1].toStdString();
}
