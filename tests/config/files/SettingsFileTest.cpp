#include "config/files/SettingsFile.h"

#include "ConfigFixtures.h"
#include "FileSizeLimit.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

using ConfigFixtures::FactoryConfig;
using ConfigFixtures::ReadAll;
using ConfigFixtures::WorkedExampleConfig;

const QString kDataDir = QStringLiteral(TKL482_TEST_DATA_DIR);

TEST(SettingsFile, WorkedExampleIsWrittenByteForByte) {
    const ReaderConfig cfg = WorkedExampleConfig();
    const QByteArray expected = ReadAll(kDataDir + "/worked_example.txt");
    ASSERT_FALSE(expected.isEmpty());
    EXPECT_EQ(InfoFileText(cfg, StringTable::LinesFromConfig(cfg), true), expected);
}

TEST(SettingsFile, WorkedExampleReadsBackIntoTheSameRecord) {
    ReaderConfig cfg; // all zero: every field must come from the file
    bool autoRead = false;
    ASSERT_TRUE(OpenInfoFile(kDataDir + "/worked_example.txt", cfg, autoRead));

    ReaderConfig expected = WorkedExampleConfig();
    // Each S/N comes back with the blanks that filled it to the list's column width.
    expected.Convert[0].CardSN = "1A2B3C4D      ";
    expected.Convert[1].CardSN = "0011223344    ";
    EXPECT_EQ(cfg, expected);
    EXPECT_TRUE(autoRead);

    // Shown in the list again, the disabled entry is unticked and the file comes out the same.
    const QList<StringTableEntryLine> lines = StringTable::LinesFromConfig(cfg);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].Ticked);
    EXPECT_FALSE(lines[1].Ticked);
    EXPECT_EQ(InfoFileText(cfg, lines, autoRead), ReadAll(kDataDir + "/worked_example.txt"));
}

TEST(SettingsFile, EveryByteOfASequenceSurvivesTheFile) {
    ReaderConfig cfg = FactoryConfig();
    for (int b = 0; b < 256; ++b) {
        cfg.Prefix.append(static_cast<char>(b));
    }
    cfg.Postfix = QByteArray("\r\n\t\x00\xFF", 5);
    cfg.OnRemove = "a=b[c]";
    const QByteArray text = InfoFileText(cfg, {}, false);

    ReaderConfig back = FactoryConfig();
    bool autoRead = true;
    ReadInfoText(text, back, autoRead);
    EXPECT_EQ(back, cfg);
    EXPECT_FALSE(autoRead);
}

TEST(SettingsFile, NegativeAndWideValuesAreWrittenAsTheyStand) {
    ReaderConfig cfg = FactoryConfig();
    cfg.Language = 300;
    cfg.Filter[2] = {-1, -2147483647 - 1};
    cfg.IDWithoutLeadingZeros = true;
    cfg.DisplayCardType = true;
    const QByteArray text = InfoFileText(cfg, {}, false);
    EXPECT_TRUE(text.contains("\r\nLanguage=300\r\n"));
    EXPECT_TRUE(text.contains("\r\nFilter_Start(3)=-1\r\nFilter_Length(3)=-2147483648\r\n"));
    EXPECT_TRUE(text.contains("\r\nDisplayCardType=True\r\n"));
    EXPECT_TRUE(text.endsWith("\r\nConvertCount=0\r\nAutoRead=0\r\nIDWithoutLeadingZeros=1\r\n"));

    ReaderConfig back;
    bool autoRead = true;
    ReadInfoText(text, back, autoRead);
    EXPECT_EQ(back, cfg);
}

TEST(SettingsFile, ShortListLineStillGetsBothCommas) {
    const QByteArray text = InfoFileText(FactoryConfig(), {{"[1K ] 1A2B", false}}, true);
    EXPECT_TRUE(text.contains("\r\nConvertCount=1\r\nConvert(1)=-[1K ],1A2B          ,\r\n"));
}

TEST(SettingsFile, FactoryFileHoldsTheErasedReaderSettings) {
    const QByteArray expected = InfoFileText(FactoryConfig(), {}, true);
    EXPECT_EQ(ReadAll(QStringLiteral(TKL482_DEFAULT_INI_SOURCE)), expected);
    EXPECT_EQ(ReadAll(QStringLiteral(TKL482_DEFAULT_INI_BIN)), expected);

    ReaderConfig cfg = WorkedExampleConfig();
    bool autoRead = false;
    ASSERT_TRUE(OpenInfoFile(QStringLiteral(TKL482_DEFAULT_INI_BIN), cfg, autoRead));
    EXPECT_EQ(cfg, FactoryConfig());
    EXPECT_TRUE(autoRead);
}

TEST(SettingsFile, SaveReplacesTheWholeOldFile) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("a.txt");
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write(QByteArray(5000, 'x'));
    }
    const ReaderConfig cfg = WorkedExampleConfig();
    const auto lines = StringTable::LinesFromConfig(cfg);
    ASSERT_TRUE(SaveInfoFile(path, cfg, lines, true));
    EXPECT_EQ(ReadAll(path), InfoFileText(cfg, lines, true));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"a.txt"});
}

TEST(SettingsFile, SaveIntoAFolderThatCannotExistFails) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString notAFolder = dir.filePath("plain");
    {
        QFile f(notAFolder);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("keep");
    }
    QString error;
    EXPECT_FALSE(SaveInfoFile(notAFolder + "/a.txt", FactoryConfig(), {}, true, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(ReadAll(notAFolder), "keep");
}

// A file-size limit below the new file's size makes the write fail part way, as a full disk
// does; the previous file must come through untouched and no temporary file may stay behind.
TEST(SettingsFile, FailedWriteKeepsThePreviousFile) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("a.txt");
    const QByteArray previous = InfoFileText(FactoryConfig(), {}, true);
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        ASSERT_EQ(old.write(previous), previous.size());
    }

    const tkl482::test::LimitedRun run = tkl482::test::runWithFileSizeLimit(64, [&] {
        const ReaderConfig cfg = WorkedExampleConfig();
        QString error;
        const bool saved = SaveInfoFile(path, cfg, StringTable::LinesFromConfig(cfg), true, &error);
        return saved ? QByteArray("saved") : "failed: " + error.toUtf8();
    });

    ASSERT_TRUE(run.finished);
    EXPECT_TRUE(run.report.startsWith("failed: ")) << run.report.constData();
    EXPECT_GT(run.report.size(), qsizetype(8)) << "a failure without a reason";
    EXPECT_EQ(ReadAll(path), previous);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"a.txt"});
}

// The format has no escape for a line end: an entry's text holding a CR, or a LF that a reader
// takes for a lost CR (one before a setting's name), would become lines of the file, so the save
// is refused by the entry's key and neither an old file nor a new path is touched. Any other LF
// reads back as it was. Sequences with every byte still save: their readable line drops such
// breaks, the hex line keeps them.
TEST(SettingsFile, AnEntryTextWithALineBreakIsNotSaved) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("a.txt");
    const QByteArray previous = InfoFileText(FactoryConfig(), {}, true);
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        ASSERT_EQ(old.write(previous), previous.size());
    }
    const QByteArray refused[] = {"A\rLanguage=9", "Do\r[K]=1",     "\r\n",
                                  "tail\r",        "A\nLanguage=9", "x\n  autoread=0"};
    for (const QByteArray& output : refused) {
        SCOPED_TRACE(output.toHex().constData());
        ReaderConfig cfg = WorkedExampleConfig();
        cfg.Convert[1].Output = output;
        const auto lines = StringTable::LinesFromConfig(cfg);
        EXPECT_EQ(InfoFileTextProblem(lines).left(10), QStringLiteral("Convert(2)"));
        for (const QString& target : {path, dir.filePath("new.txt")}) {
            QString error;
            EXPECT_FALSE(SaveInfoFile(target, cfg, lines, true, &error));
            EXPECT_TRUE(error.startsWith(QStringLiteral("Convert(2) holds a line break")))
                << error.toStdString();
        }
        EXPECT_EQ(ReadAll(path), previous);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"a.txt"});
    }

    for (const QByteArray& output : {QByteArray("A\nB"), QByteArray("\n"), QByteArray("tail\n"),
                                     QByteArray("\nFoo=1"), QByteArray("x\n[General]")}) {
        SCOPED_TRACE(output.toHex().constData());
        ReaderConfig cfg = WorkedExampleConfig();
        cfg.Convert[1].Output = output;
        const auto lines = StringTable::LinesFromConfig(cfg);
        EXPECT_TRUE(InfoFileTextProblem(lines).isEmpty());
        ASSERT_TRUE(SaveInfoFile(path, cfg, lines, true));
        ReaderConfig back = FactoryConfig();
        bool autoRead = false;
        QString error;
        ASSERT_TRUE(OpenInfoFile(path, back, autoRead, &error)) << error.toStdString();
        EXPECT_EQ(back.Convert[1].Output, output);
        EXPECT_EQ(StringTable::LinesFromConfig(back), lines);
    }

    ReaderConfig cfg = WorkedExampleConfig();
    cfg.Prefix = "A\rLanguage=9";
    cfg.Postfix = "\r\n";
    cfg.OnRemove = "x\n\nDelimiter=1";
    const auto lines = StringTable::LinesFromConfig(cfg);
    EXPECT_TRUE(InfoFileTextProblem(lines).isEmpty());
    ASSERT_TRUE(SaveInfoFile(path, cfg, lines, true));
    EXPECT_TRUE(ReadAll(path).contains("\r\nOnRemove=xDelimiter=1\r\nOnRemoveHex=780A0A44"));
    ReaderConfig back = FactoryConfig();
    bool autoRead = false;
    QString error;
    ASSERT_TRUE(OpenInfoFile(path, back, autoRead, &error)) << error.toStdString();
    EXPECT_EQ(back.Language, cfg.Language);
    EXPECT_EQ(back.Delimiter, cfg.Delimiter);
    EXPECT_EQ(back.Prefix, cfg.Prefix);
    EXPECT_EQ(back.Postfix, cfg.Postfix);
    EXPECT_EQ(back.OnRemove, cfg.OnRemove);
}

// A FIFO opened for reading or writing waits for its other end; where only regular files are
// taken, it is refused at once, and so is a descriptor's name. Other callers still read pipes.
TEST(SettingsFile, RegularOnlyRefusesSpecialFilesWithoutWaiting) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString fifo = dir.filePath("fifo.txt");
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const ReaderConfig cfg = WorkedExampleConfig();
    for (const QString& path : {fifo, QStringLiteral("/dev/null"), QStringLiteral("/dev/stdout")}) {
        SCOPED_TRACE(path.toStdString());
        QString error;
        // Standard output may be redirected to a regular file; its name is refused for writing.
        if (path != QStringLiteral("/dev/stdout")) {
            ReaderConfig read = FactoryConfig();
            bool autoRead = false;
            EXPECT_FALSE(OpenInfoFile(path, read, autoRead, &error, InfoFileKind::RegularOnly));
            EXPECT_EQ(error, QStringLiteral("not a regular file"));
            EXPECT_EQ(read, FactoryConfig());
            error.clear();
        }
        EXPECT_FALSE(SaveInfoFile(path, cfg, StringTable::LinesFromConfig(cfg), true, &error,
                                  InfoFileKind::RegularOnly));
        EXPECT_EQ(error, QStringLiteral("not a regular file"));
    }
    EXPECT_EQ(QDir(dir.path())
                  .entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{"fifo.txt"});

    const QString file = dir.filePath("a.txt");
    ASSERT_TRUE(SaveInfoFile(file, cfg, StringTable::LinesFromConfig(cfg), true, nullptr,
                             InfoFileKind::RegularOnly));
    ReaderConfig read = FactoryConfig();
    bool autoRead = false;
    ASSERT_TRUE(OpenInfoFile(file, read, autoRead, nullptr, InfoFileKind::RegularOnly));
    EXPECT_EQ(read.BaudRate, 9600);
}

TEST(SettingsFile, OpenOfAMissingFileChangesNothing) {
    ReaderConfig cfg = WorkedExampleConfig();
    bool autoRead = true;
    QString error;
    EXPECT_FALSE(OpenInfoFile(kDataDir + "/no_such_file.txt", cfg, autoRead, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(cfg, WorkedExampleConfig());
    EXPECT_TRUE(autoRead);

    EXPECT_FALSE(OpenInfoFile(kDataDir, cfg, autoRead)); // a folder is no file
    EXPECT_EQ(cfg, WorkedExampleConfig());
}

} // namespace
