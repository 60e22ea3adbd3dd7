// Backups of what a reader held: one self-checking whole, names no two savers share, what is
// kept, and folders that are checked and never followed.
#include "config/files/ReaderBackup.h"

#include "config/files/BackupFolder.h"
#include "config/files/SettingsFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QTimeZone>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
QByteArray sampleImage() {
    QByteArray image(512, '\0');
    for (int i = 0; i < image.size(); ++i)
        image[i] = static_cast<char>((i * 37 + 11) & 0xFF);
    return image;
}

ReaderConfig sampleConfig() {
    ReaderConfig cfg;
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

ReaderBackup::Header sampleHeader(const QByteArray& serial = "ROM-T1253") {
    ReaderBackup::Header h;
    h.productName = "TKL-482";
    h.romSN = serial;
    h.romVersion = "V1.01R5";
    h.port = "COM1";
    h.change = "Write";
    h.taken = QDateTime(QDate(2026, 12, 16), QTime(6, 40, 12, 345), QTimeZone::utc());
    return h;
}

QByteArray sampleText() {
    return ReaderBackup::fileText(sampleHeader(), sampleConfig(), sampleImage());
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Restores an environment variable when the test ends.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const QByteArray* value) : m_name(name), m_saved(qgetenv(name)) {
        m_was = qEnvironmentVariableIsSet(name);
        if (value)
            qputenv(name, *value);
        else
            qunsetenv(name);
    }
    ~ScopedEnv() {
        if (m_was)
            qputenv(m_name, m_saved);
        else
            qunsetenv(m_name);
    }

private:
    const char* m_name;
    QByteArray m_saved;
    bool m_was = false;
};
} // namespace

TEST(ReaderBackupTest, ABackupOpensAsASettingsFileAndGivesBackEveryByte) {
    const QByteArray text = sampleText();
    const ReaderBackup::Parsed parsed = ReaderBackup::parse(text);
    ASSERT_TRUE(parsed.ok()) << parsed.problem.toStdString();
    EXPECT_TRUE(parsed.checked);
    EXPECT_EQ(parsed.image, sampleImage());
    EXPECT_EQ(parsed.header.romSN, "ROM-T1253");
    EXPECT_EQ(parsed.header.port, "COM1");
    EXPECT_EQ(parsed.header.change, "Write");
    EXPECT_EQ(parsed.header.taken, sampleHeader().taken);
    ReaderConfig read;
    bool autoRead = false;
    QString error;
    ASSERT_TRUE(ReadInfoText(text, read, autoRead, nullptr, &error)) << error.toStdString();
    EXPECT_EQ(read.Prefix, "AB");
    EXPECT_EQ(read.Convert[0].Type, 1);
    EXPECT_EQ(read.Convert[0].Output, "Door");
}

// Whatever bytes the reader answered or holds, each stays on its line and reads back the same.
TEST(ReaderBackupTest, ValuesWithLineBreaksNeitherEndALineNorOpenASection) {
    ReaderBackup::Header h = sampleHeader("A\r\n[EEPROM]\r\n%41=");
    h.productName = QByteArray("\x00\xFF]\n", 4);
    ReaderConfig cfg = sampleConfig();
    cfg.Convert[1] = {1, "11223344", "x\n[EEPROM]\n"};
    cfg.Prefix = "\n[EEPROM]\r";
    QByteArray image = sampleImage();
    image.replace(256 + 16, 12, "x\r\n[EEPROM]\r");
    for (const ReaderConfig& c : {cfg, [&] {
                                      ReaderConfig crlf = cfg;
                                      crlf.Convert[1].Output = "\r\n[EEPROM]\r\n";
                                      return crlf;
                                  }()}) {
        const QByteArray text = ReaderBackup::fileText(h, c, image);
        EXPECT_EQ(text.count("\n"), text.count("\r\n"));
        EXPECT_EQ(text.count("\r"), text.count("\r\n"));
        EXPECT_EQ(text.count("\r\n[EEPROM]\r\n"), 1);
        const ReaderBackup::Parsed parsed = ReaderBackup::parse(text);
        ASSERT_TRUE(parsed.ok()) << parsed.problem.toStdString();
        EXPECT_EQ(parsed.image, image);
        EXPECT_EQ(parsed.header.romSN, h.romSN);
        EXPECT_EQ(parsed.header.productName, h.productName);
    }
}

TEST(ReaderBackupTest, ADamagedBackupIsRefusedWholeNamingTheRowOrReason) {
    const QByteArray good = sampleText();
    const QByteArray row16 = "016=" + sampleImage().mid(16, 16).toHex().toUpper() + "\r\n";
    ASSERT_TRUE(good.contains(row16));
    auto with = [&](const QByteArray& from, const QByteArray& to) {
        QByteArray t = good;
        t.replace(from, to);
        return t;
    };
    QByteArray digit = row16;
    digit[10] = digit[10] == '7' ? '8' : '7'; // another hex digit, same length
    QByteArray letter = row16;
    letter[10] = 'G';
    QByteArray cut = row16;
    cut.remove(34, 2);
    QByteArray sum = good;
    const qsizetype at = sum.indexOf("SHA256=") + 7;
    sum[at] = sum[at] == '0' ? '1' : '0';
    ReaderConfig otherOutput = sampleConfig();
    otherOutput.Convert[1] = {1, "11223344", "a\n[EEPROM]"};
    QByteArray lfOutput = ReaderBackup::fileText(sampleHeader(), otherOutput, sampleImage());
    lfOutput.replace("\r\n[EEPROM]\r\n000=", "\r\n[EEPROM]\r\n000=");
    struct Case {
        const char* what;
        QByteArray text;
        const char* problem;
    };
    const Case cases[] = {
        {"a digit replaced keeping the length", with(row16, digit), "the checksum does not match"},
        {"a letter for a digit", with(row16, letter),
         "row 016 holds 'G', which is not a hex digit"},
        {"a row missing", with(row16, ""), "row 016 is missing"},
        {"a row extra", with("SHA256=", "512=00\r\nSHA256="), "an extra row 512 after row 496"},
        {"a row twice", with(row16, row16 + row16), "row 016 comes twice"},
        {"a row cut", with(row16, cut), "row 016 is cut short (30 of 32 hex digits)"},
        {"the checksum wrong", sum, "the checksum does not match"},
        {"no checksum", good.left(good.indexOf("SHA256=")), "it has no checksum line"},
        {"the header changed", with("ROMSN=ROM-T1253", "ROMSN=ROM-X9999"),
         "the checksum does not match"},
        {"no [Reader]", with("[Reader]\r\n", ""), "it has no [Reader] section"},
        {"an older backup without a checksum", "[Reader]\r\nProductName=TKL-482\r\n[EEPROM]\r\n",
         "it has no checksum"},
        {"line ends turned to LF", QByteArray(good).replace("\r\n", "\n"), "line 1 is not ended"},
        {"a second, short image section before the image",
         with("[EEPROM]\r\n", "[EEPROM]\r\n000=00\r\n[General]\r\n[EEPROM]\r\n"),
         "row 000 is cut short (2 of 32 hex digits)"},
    };
    for (const Case& c : cases) {
        const ReaderBackup::Parsed parsed = ReaderBackup::parse(c.text);
        EXPECT_FALSE(parsed.ok()) << c.what;
        EXPECT_TRUE(parsed.image.isEmpty()) << c.what;
        EXPECT_TRUE(parsed.problem.startsWith(QLatin1String(c.problem)))
            << c.what << ": " << parsed.problem.toStdString();
        EXPECT_TRUE(ReaderBackup::isBackupText(c.text)) << c.what;
    }
    // An output holding LF and "[EEPROM]" is the reader's own: the file stays whole.
    EXPECT_TRUE(ReaderBackup::parse(lfOutput).ok());
    EXPECT_FALSE(ReaderBackup::isBackupText("[General]\r\nPrefix=A\r\n"));
}

TEST(ReaderBackupTest, TheNameTakesOnlyPlainCharactersOfTheSerialNumberAndPort) {
    const QDateTime when = sampleHeader().taken;
    struct Case {
        QByteArray serial;
        const char* name;
    };
    const Case cases[] = {
        {"ROM-T1253", "ROM-T1253_20261216T064012345Z_COM1_7.ini"},
        {"../../etc/x", ".._.._etc_x_20261216T064012345Z_COM1_7.ini"},
        {"..", "unknown_20261216T064012345Z_COM1_7.ini"},
        {"", "unknown_20261216T064012345Z_COM1_7.ini"},
        {"A B\x01\xE9", "A_B___20261216T064012345Z_COM1_7.ini"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReaderBackup::fileName(c.serial, "COM1", when, 7), QString::fromLatin1(c.name))
            << c.serial.toStdString();
}

// Two readers of one firmware saved by two threads in one millisecond: two files.
TEST(ReaderBackupTest, TwoThreadsInOneMillisecondKeepTwoFiles) {
    QTemporaryDir dir;
    const QString folder = dir.filePath("backups");
    for (int round = 0; round < 20; ++round) {
        QString paths[2];
        std::unique_ptr<QThread> threads[2];
        for (int t = 0; t < 2; ++t) {
            threads[t].reset(QThread::create([&, t] {
                paths[t] =
                    ReaderBackup::save(folder, sampleHeader(), sampleConfig(), sampleImage());
            }));
            threads[t]->start();
        }
        for (auto& t : threads)
            t->wait();
        ASSERT_FALSE(paths[0].isEmpty());
        ASSERT_FALSE(paths[1].isEmpty());
        EXPECT_NE(paths[0], paths[1]);
    }
    const QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    EXPECT_EQ(names.size(), 40);
    for (const QString& name : names)
        EXPECT_TRUE(ReaderBackup::parse([&] {
                        QFile f(QDir(folder).filePath(name));
                        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
                    }())
                        .ok())
            << name.toStdString();
    EXPECT_EQ(QFile::permissions(QDir(folder).filePath(names.first())) &
                  (QFile::ReadOther | QFile::ReadGroup),
              QFile::Permissions());
}

// A roll-out of 1,000 readers keeps 1,000 backups; beyond that only those older than the
// kept days go, and never a file the programs did not write.
TEST(ReaderBackupTest, WhatIsKeptAndWhatIsPruned) {
    QTemporaryDir dir;
    const QString folder = dir.filePath("backups");
    for (int i = 0; i < ReaderBackup::kKeptNewest; ++i) {
        ReaderBackup::Header h = sampleHeader("ROM-" + QByteArray::number(i));
        h.taken = QDateTime::currentDateTimeUtc();
        QString error;
        ASSERT_FALSE(ReaderBackup::save(folder, h, sampleConfig(), sampleImage(), &error).isEmpty())
            << error.toStdString();
    }
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), ReaderBackup::kKeptNewest);
    // Old backups beyond the newest: the older than kept days go, the recent stay.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QStringList old, recent;
    for (int i = 0; i < 5; ++i) {
        ReaderBackup::Header h = sampleHeader("OLD");
        h.taken = now.addDays(-ReaderBackup::kKeptDays - 1 - i);
        old << ReaderBackup::save(folder, h, sampleConfig(), sampleImage());
        h.taken = now.addDays(-ReaderBackup::kKeptDays + 1);
        recent << ReaderBackup::save(folder, h, sampleConfig(), sampleImage());
    }
    // Files the programs did not write, named like backups.
    writeFile(QDir(folder).filePath("OLD_20000101T000000000Z_COM1_1.ini"), "[General]\r\n");
    writeFile(QDir(folder).filePath("notes.ini"), "mine");
    ReaderBackup::prune(folder, now);
    for (const QString& p : old)
        EXPECT_FALSE(QFileInfo::exists(p)) << p.toStdString();
    for (const QString& p : recent)
        EXPECT_TRUE(QFileInfo::exists(p)) << p.toStdString();
    EXPECT_TRUE(QFileInfo::exists(QDir(folder).filePath("OLD_20000101T000000000Z_COM1_1.ini")));
    EXPECT_TRUE(QFileInfo::exists(QDir(folder).filePath("notes.ini")));
    EXPECT_EQ(ReaderBackup::list(folder).size(), ReaderBackup::kKeptNewest + 5);
}

TEST(ReaderBackupTest, FoldersAreCheckedAndNeverFollowed) {
    QTemporaryDir dir;
    // A backups folder that is a symbolic link to another folder: refused, its mode untouched.
    const QString target = dir.filePath("elsewhere");
    ASSERT_TRUE(QDir().mkpath(target));
    ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0755), 0);
    ASSERT_TRUE(QDir().mkpath(dir.filePath("state/tkl482")));
    ASSERT_TRUE(QFile::link(target, dir.filePath("state/tkl482/backups")));
    {
        const QByteArray state = QFile::encodeName(dir.filePath("state"));
        ScopedEnv env("XDG_STATE_HOME", &state);
        QString error;
        EXPECT_TRUE(ReaderBackup::save({}, sampleHeader(), sampleConfig(), sampleImage(), &error)
                        .isEmpty());
        EXPECT_TRUE(error.contains("symbolic link")) << error.toStdString();
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0755u);
        EXPECT_TRUE(QDir(target).isEmpty());
    }
    // HOME that is no folder of the user's.
    const QByteArray none = "/nonexistent";
    const QByteArray root = "/";
    const QByteArray empty = "";
    const QByteArray others = QFile::encodeName(dir.filePath("others"));
    ASSERT_TRUE(QDir().mkpath(dir.filePath("others")));
    const bool canChown = ::geteuid() == 0 && ::chown(others.constData(), 65534, 65534) == 0;
    struct Case {
        const QByteArray* home;
        const char* problem;
    };
    std::vector<Case> cases = {{&none, "HOME (/nonexistent) is not a folder"},
                               {&root, "HOME is /"},
                               {&empty, "HOME is not set"},
                               {nullptr, "HOME is not set"}};
    if (canChown)
        cases.push_back({&others, "is not the user's"});
    ScopedEnv noState("XDG_STATE_HOME", nullptr);
    for (const Case& c : cases) {
        ScopedEnv home("HOME", c.home);
        QString problem;
        EXPECT_TRUE(BackupFolder::path(&problem).isEmpty()) << c.problem;
        EXPECT_TRUE(problem.contains(QLatin1String(c.problem))) << problem.toStdString();
        QString error;
        EXPECT_TRUE(ReaderBackup::save({}, sampleHeader(), sampleConfig(), sampleImage(), &error)
                        .isEmpty());
        EXPECT_EQ(error, problem);
    }
    EXPECT_FALSE(QFileInfo::exists("/.local/state/tkl482"));
    // A good HOME: the folders made are owner-only.
    const QByteArray mine = QFile::encodeName(dir.filePath("home"));
    ASSERT_TRUE(QDir().mkpath(dir.filePath("home")));
    ScopedEnv home("HOME", &mine);
    QString error;
    const QString path =
        ReaderBackup::save({}, sampleHeader(), sampleConfig(), sampleImage(), &error);
    ASSERT_FALSE(path.isEmpty()) << error.toStdString();
    EXPECT_TRUE(path.startsWith(dir.filePath("home/.local/state/tkl482/backups/")));
    for (const char* made : {"home/.local/state/tkl482", "home/.local/state/tkl482/backups"}) {
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(dir.filePath(made)).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u) << made;
    }
}
