// Backups of what a reader held: the file's two halves, its name, and how many are kept.
#include "config/files/ReaderBackup.h"

#include "config/files/SettingsFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
// As 37 is odd, every run of 256 bytes holds each byte value once, 00 and FF included, so the
// round trip covers every hex pair. The first bytes are 0B and 30.
QByteArray sampleImage() {
    QByteArray image(512, '\0');
    for (int i = 0; i < image.size(); ++i)
        image[i] = static_cast<char>((i * 37 + 11) & 0xFF);
    return image;
}

ReaderConfig sampleConfig() {
    ReaderConfig cfg;
    // Valid decides whether fileText writes the settings half; with false, as in the partial case
    // below, the text starts at [Reader] and has no [General].
    cfg.Valid = true;
    cfg.ROMSN = "ROM-T1253";
    cfg.ROMVersion = "V1.01R5";
    cfg.ProductName = "TKL-482";
    cfg.Prefix = "AB";
    cfg.BaudRate = 19200;
    cfg.Language = 255;
    cfg.Convert[0] = {1, "0A1B2C3D", "Door"};
    return cfg;
}

QStringList namesIn(const QString& dir) {
    return QDir(dir).entryList(QDir::Files, QDir::Name);
}
} // namespace

TEST(ReaderBackupTest, ABackupOpensAsASettingsFileAndGivesBackEveryByte) {
    const QByteArray text = ReaderBackup::fileText(sampleConfig(), sampleImage());
    EXPECT_EQ(ReaderBackup::imageFromText(text), sampleImage());
    ReaderConfig read;
    bool autoRead = false;
    QString error;
    ASSERT_TRUE(ReadInfoText(text, read, autoRead, nullptr, &error)) << error.toStdString();
    EXPECT_EQ(read.Prefix, "AB");
    EXPECT_EQ(read.Convert[0].Type, 1);
    // The settings file fills the S/N column with blanks, so the value read back is longer than
    // the one saved until it is trimmed.
    EXPECT_EQ(read.Convert[0].CardSN.trimmed(), "0A1B2C3D");
    EXPECT_EQ(read.Convert[0].Output, "Door");
    EXPECT_EQ(ReaderBackup::serialFromText(text), "ROM-T1253");
    // A serial number with a line break stays on its line.
    ReaderConfig odd = sampleConfig();
    // CR and LF each become one question mark. Written as they are, they would end the line and
    // leave B on a line of its own.
    odd.ROMSN = "A\r\nB";
    EXPECT_EQ(ReaderBackup::serialFromText(ReaderBackup::fileText(odd, sampleImage())), "A??B");
    // A configuration that could not be read whole leaves only the image.
    ReaderConfig partial = sampleConfig();
    partial.Valid = false;
    const QByteArray imageOnly = ReaderBackup::fileText(partial, sampleImage());
    EXPECT_FALSE(imageOnly.contains("[General]"));
    EXPECT_TRUE(imageOnly.startsWith("[Reader]\r\n"));
    EXPECT_EQ(ReaderBackup::imageFromText(imageOnly), sampleImage());
}

TEST(ReaderBackupTest, AnImageSectionThatIsNotWholeGivesNothing) {
    const QByteArray good = ReaderBackup::fileText(ReaderConfig{}, sampleImage());
    struct Case {
        const char* what;
        QByteArray text;
    };
    QByteArray missingLine = good;
    // An image line is keyed by the decimal offset of its first byte and holds 16 bytes, so this
    // takes out the last one, 496 to 511. Should the layout change, the replacement would find
    // nothing, the whole image would still be read and the case would fail.
    missingLine.replace("496=" + sampleImage().mid(496).toHex().toUpper() + "\r\n", "");
    QByteArray doubled = good + "000=00\r\n";
    QByteArray notHex = good;
    // ZZ goes in front of digits that are still good, and the length stays even, so only a check
    // of the characters can refuse the line. QByteArray::fromHex alone would skip them and give
    // back the right bytes.
    notHex.replace("000=", "000=ZZ");
    QByteArray pastEnd = good;
    // 16 bytes from 497 would end at 513, one past the 512 of the image.
    pastEnd.replace("496=", "497=");
    const Case cases[] = {
        {"a settings file without an image", "[General]\r\nPrefix=A\r\n"},
        {"a line left out", missingLine},
        {"a byte given twice", doubled},
        {"a value that is not hex", notHex},
        {"a line running past the end", pastEnd},
        {"nothing at all", ""},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(ReaderBackup::imageFromText(c.text).has_value()) << c.what;
}

TEST(ReaderBackupTest, TheNameTakesOnlyPlainCharactersOfTheSerialNumber) {
    const QDateTime when(QDate(2026, 12, 16), QTime(6, 40, 12, 345), Qt::UTC);
    struct Case {
        QByteArray serial;
        const char* name;
    };
    // Each character outside the plain set becomes one underscore: in the last row the blank, 01
    // and E9 give A_B__, and the underscore before the time makes three in a row. Dots stay, so a
    // serial number of dots alone, like an empty one, is named unknown instead.
    const Case cases[] = {
        {"ROM-T1253", "ROM-T1253_20261216T064012345Z.ini"},
        {"../../etc/x", ".._.._etc_x_20261216T064012345Z.ini"},
        {"..", "unknown_20261216T064012345Z.ini"},
        {"", "unknown_20261216T064012345Z.ini"},
        {"A B\x01\xE9", "A_B___20261216T064012345Z.ini"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReaderBackup::fileName(c.serial, when), QString::fromLatin1(c.name))
            << c.serial.toStdString();
}

TEST(ReaderBackupTest, TheNewestFiftyAreKeptAndOtherFilesAreLeftAlone) {
    QTemporaryDir dir;
    const QString folder = dir.filePath("backups");
    const QDateTime start(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC);
    // Two readers, one backup a minute; the same millisecond twice at the end.
    for (int i = 0; i < 60; ++i) {
        ReaderConfig cfg = sampleConfig();
        // Even minutes go to A-1 and odd ones to B-2, so the loop ends with B-2 at minute 59, the
        // name that the twin below asks for again.
        cfg.ROMSN = i % 2 ? "B-2" : "A-1";
        QString error;
        ASSERT_FALSE(
            ReaderBackup::save(folder, cfg, sampleImage(), &error, start.addSecs(60 * i)).isEmpty())
            << error.toStdString();
    }
    ReaderConfig last = sampleConfig();
    last.ROMSN = "B-2";
    // Serial number and time are those of the last backup in the loop, so the name is already
    // taken; the second file gets -2 before its extension instead of replacing the first.
    const QString twin =
        ReaderBackup::save(folder, last, sampleImage(), nullptr, start.addSecs(60 * 59));
    EXPECT_TRUE(twin.endsWith("B-2_20260101T005900000Z-2.ini")) << twin.toStdString();
    // It shares the .ini extension but not the form of a backup's name, so prune must neither
    // count nor remove it.
    QFile mine(QDir(folder).filePath("notes.ini"));
    ASSERT_TRUE(mine.open(QIODevice::WriteOnly));
    mine.close();
    ReaderBackup::prune(folder);

    const QStringList names = namesIn(folder);
    // The limit is for the folder, not for each reader: 61 backups less the 50 kept leaves eleven
    // to go, while neither reader alone has more than 31. The one added is notes.ini.
    EXPECT_EQ(names.size(), ReaderBackup::kKept + 1);
    EXPECT_TRUE(names.contains("notes.ini"));
    // The oldest eleven went: minutes 0 to 10.
    EXPECT_FALSE(names.contains("A-1_20260101T001000000Z.ini"));
    EXPECT_TRUE(names.contains("B-2_20260101T001100000Z.ini"));
    EXPECT_TRUE(QFileInfo(twin).exists());
    // The mask keeps only the read bits of group and others, and none may be set: what a reader
    // held is for its owner to list.
    EXPECT_EQ(QFile::permissions(folder) & (QFile::ReadOther | QFile::ReadGroup),
              QFile::Permissions());
}

TEST(ReaderBackupTest, AFolderThatCannotBeMadeSaysSo) {
    QTemporaryDir dir;
    // A plain file stands where a parent folder is needed, so making the folder fails for root
    // too, which missing permissions would not ensure.
    QFile blocker(dir.filePath("file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QString error;
    EXPECT_TRUE(
        ReaderBackup::save(dir.filePath("file/backups"), sampleConfig(), sampleImage(), &error)
            .isEmpty());
    EXPECT_TRUE(error.contains("file/backups")) << error.toStdString();
    // Nothing read, nothing to keep.
    EXPECT_TRUE(ReaderBackup::save(dir.filePath("b"), ReaderConfig{}, {}, &error).isEmpty());
}

TEST(ReaderBackupTest, TheFolderFollowsTheStateHome) {
    // Kept to be put back at the end, as the variable is shared by the whole process; null stands
    // for not set. Only the path is asked for here, so /srv/state need not exist.
    const QByteArray saved = qgetenv("XDG_STATE_HOME");
    qputenv("XDG_STATE_HOME", "/srv/state");
    EXPECT_EQ(ReaderBackup::folder(), "/srv/state/tkl482/backups");
    qputenv("XDG_STATE_HOME", "relative/state"); // ignored, as the base directory rules say
    EXPECT_EQ(ReaderBackup::folder(), QDir::homePath() + "/.local/state/tkl482/backups");
    if (saved.isNull())
        qunsetenv("XDG_STATE_HOME");
    else
        qputenv("XDG_STATE_HOME", saved);
}
