// Where the factory settings are looked for.
#include "config/files/FactoryDefaults.h"

#include "config/files/ProgramFolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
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
    QDir().mkpath(program);
    EXPECT_EQ(FactoryDefaults::path({program, data, other}), data + "/Default.ini");
    putFile(program);
    EXPECT_EQ(FactoryDefaults::path({program, data, other}), program + "/Default.ini");
}

TEST(FactoryDefaultsTest, WithoutTheFileThePathNamesTheFirstFolder) {
    QTemporaryDir dir;
    EXPECT_EQ(FactoryDefaults::path({dir.path(), dir.filePath("x")}), dir.path() + "/Default.ini");
}

// The program's own folder first; then the data folder of an installation reached from it, so
// that a prefix moved as a whole still finds its data; then the data folder of the prefix the
// build was made for.
TEST(FactoryDefaultsTest, TheProgramFolderComesFirstThenTheDataFolders) {
    ASSERT_NE(QCoreApplication::instance(), nullptr) << "the program folder needs the application";
    const QString program = QFileInfo(QStringLiteral(TKL482_TEST_PROGRAM_DIR)).canonicalFilePath();
    ASSERT_FALSE(program.isEmpty());
    const QString dataFromPrograms =
        QDir(QStringLiteral(TKL482_TEST_INSTALL_BINDIR))
            .relativeFilePath(QStringLiteral(TKL482_TEST_INSTALL_DATADIR "/tkl482"));
    QStringList expected{program, QDir::cleanPath(program + '/' + dataFromPrograms),
                         QStringLiteral(TKL482_TEST_INSTALL_DATADIR "/tkl482")};
    if (ProgramFolders::runsInstalled()) // a build tree of another user's, say
        expected.removeFirst();
    expected.removeDuplicates(); // a program run from the prefix it was built for
    // One folder a line, for a failure to read well.
    EXPECT_EQ(FactoryDefaults::folders().join('\n').toStdString(),
              expected.join('\n').toStdString());
}
