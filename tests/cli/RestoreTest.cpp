// Backups before every change, and restore: a backup goes back byte for byte, a settings file
// as write writes it.
#include "CtlProcess.h"
#include "SimProcess.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>

using tkl482::test::SimProcess;

namespace {
using tkl482::test::CtlHome;
using tkl482::test::CtlResult;

class RestoreTest : public ::testing::Test, public CtlHome {
protected:
    QString backupFolder() const { return file(".local/state/tkl482/backups"); }
    QStringList backups() const {
        return QDir(backupFolder()).entryList({"*.ini"}, QDir::Files, QDir::Name);
    }
    // The image of a backup file as hex, as the reader's "get 0 512" gives it.
    static QString imageHex(const QByteArray& text) {
        QByteArray hex;
        bool inImage = false;
        for (const QByteArray& raw : text.split('\n')) {
            const QByteArray line = raw.trimmed();
            if (line.startsWith('['))
                inImage = line == "[EEPROM]";
            else if (inImage && line.contains('='))
                hex += line.mid(line.indexOf('=') + 1);
        }
        return QString::fromLatin1(hex);
    }
    const QStringList at = {"--port", "COM1", "--baud", "19200"};
};

// A reader holding bytes no setting shows: a text's bytes behind its end, unused registers.
bool fillOddBytes(const SimProcess& sim) {
    return sim.ok("set 160 4142FF58595A").has_value() && sim.ok("set 176 31FF3233").has_value() &&
           sim.ok("set 138 0102030405").has_value() && sim.ok("set 500 DEADBEEF").has_value();
}

TEST_F(RestoreTest, AWriteKeepsABackupAndRestoreGivesEveryByteBack) {
    SimProcess sim;
    ASSERT_TRUE(sim.start({"--eeprom", sim.dir() + "/e"}));
    ASSERT_TRUE(fillOddBytes(sim));
    const QString ports = "COM1=" + sim.linkPath();
    const QString before = sim.ok("get 0 512").value_or(QString());
    ASSERT_EQ(before.size(), 1024);

    CtlResult r = ctl(QStringList{"default"} + at, ports);
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    ASSERT_NE(sim.ok("get 0 512").value_or(QString()), before);
    ASSERT_EQ(backups().size(), 1);
    const QString backup = QDir(backupFolder()).filePath(backups().first());
    EXPECT_TRUE(backups().first().startsWith("ROM-T1253_"));
    EXPECT_TRUE(
        r.err.contains(" - Backup of the reader's settings: " + backup.toLocal8Bit() + "\n"))
        << r.err.constData();
    EXPECT_EQ(imageHex(contents(backup)), before);

    r = ctl(QStringList{"restore", backup} + at, ports);
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    EXPECT_TRUE(r.err.contains(" - Restore OK\n")) << r.err.constData();
    EXPECT_EQ(sim.ok("get 0 512").value_or(QString()), before);
    // The restore kept what it replaced too.
    EXPECT_EQ(backups().size(), 2);
}

TEST_F(RestoreTest, ASettingsFileIsRestoredAsWriteWritesIt) {
    SimProcess sim;
    ASSERT_TRUE(sim.start());
    ASSERT_TRUE(sim.ok("set 160 4142FF"));
    const QString ports = "COM1=" + sim.linkPath();
    CtlResult r = ctl(QStringList{"read", "-q", "-o", file("mine.txt")} + at, ports);
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    r = ctl(QStringList{"default", "-q"} + at, ports);
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    ASSERT_EQ(sim.ok("get 160"), QString("FF"));

    r = ctl(QStringList{"restore", file("mine.txt")} + at, ports);
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    EXPECT_TRUE(r.err.contains(" - Write OK\n")) << r.err.constData();
    r = ctl(QStringList{"read", "-q"} + at, ports);
    EXPECT_EQ(r.out, contents(file("mine.txt")));
}

TEST_F(RestoreTest, AFileThatIsNeitherTouchesNoReader) {
    SimProcess sim;
    ASSERT_TRUE(sim.start());
    const QString ports = "COM1=" + sim.linkPath();
    QFile other(file("notes.txt"));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write("[EEPROM]\n000=0102\n");
    other.close();
    ASSERT_TRUE(sim.resetLog());
    for (const QString& name : {file("notes.txt"), file("missing.txt")}) {
        const CtlResult r = ctl(QStringList{"restore", name} + at, ports);
        EXPECT_EQ(r.exitCode, 1) << name.toStdString();
        EXPECT_TRUE(r.err.contains("nothing written")) << r.err.constData();
    }
    EXPECT_TRUE(sim.writes().isEmpty());
    EXPECT_TRUE(backups().isEmpty());
}

// A backup folder that cannot be made: write and default touch no register, try no second
// time, and fail naming why.
TEST_F(RestoreTest, AReaderWhoseBackupCannotBeKeptIsNotWritten) {
    SimProcess sim;
    ASSERT_TRUE(sim.start());
    const QString ports = "COM1=" + sim.linkPath();
    // A file where the folder of the backups should go.
    ASSERT_TRUE(QDir().mkpath(file(".local/state")));
    QFile blocker(file(".local/state/tkl482"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString before = sim.ok("get 0 512").value_or(QString());
    ASSERT_EQ(before.size(), 1024);
    const QString changed = factoryWith("changed.txt", "Language=255", "Language=2");
    const QStringList runs[] = {QStringList{"write", changed} + at, QStringList{"default"} + at,
                                QStringList{"write", changed, "--full"} + at};
    for (const QStringList& args : runs) {
        SCOPED_TRACE(args.join(' ').toStdString());
        ASSERT_TRUE(sim.resetLog());
        const CtlResult r = ctl(args, ports);
        EXPECT_EQ(r.exitCode, 1) << r.err.constData();
        EXPECT_EQ(r.err.count("No backup of the reader's settings ("), 1) << r.err.constData();
        EXPECT_TRUE(r.err.contains("nothing written")) << r.err.constData();
        EXPECT_FALSE(r.err.contains("trying again")) << r.err.constData();
        EXPECT_TRUE(r.err.contains("tkl482ctl: COM1: ")) << r.err.constData();
        EXPECT_EQ(sim.writes(), QList<int>{});
        EXPECT_EQ(sim.ok("get 0 512").value_or(QString()).toStdString(), before.toStdString());
    }
}

// Killed right after the reader took the first register of a write: the backup of what it
// held is already on disk, whole.
TEST_F(RestoreTest, TheBackupIsOnDiskBeforeTheFirstRegisterIsWritten) {
    SimProcess sim;
    ASSERT_TRUE(sim.start({"--write-ms", "3000"}));
    ASSERT_TRUE(fillOddBytes(sim));
    const QString before = sim.ok("get 0 512").value_or(QString());
    ASSERT_TRUE(sim.resetLog());

    QProcess ctlProcess;
    ctlProcess.setProcessEnvironment(environment("COM1=" + sim.linkPath()));
    ctlProcess.setWorkingDirectory(path());
    ctlProcess.start(TKL482CTL_PROGRAM, QStringList{"default", "-q"} + at);
    ASSERT_TRUE(ctlProcess.waitForStarted());
    QDeadlineTimer deadline(60000);
    while (sim.writes().isEmpty() && !deadline.hasExpired() &&
           ctlProcess.state() == QProcess::Running)
        QThread::msleep(10);
    ctlProcess.kill();
    ctlProcess.waitForFinished();
    ASSERT_FALSE(sim.writes().isEmpty()) << ctlProcess.readAllStandardError().constData();
    ASSERT_EQ(backups().size(), 1);
    EXPECT_EQ(imageHex(contents(QDir(backupFolder()).filePath(backups().first()))), before);
}
} // namespace
