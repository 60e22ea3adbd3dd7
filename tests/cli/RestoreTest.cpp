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

// gtest builds a new fixture object for each test, so each test works with its own CtlHome. The
// helpers read the files the program left behind, and the tests compare them with registers asked
// straight from the simulator, not through the program.
class RestoreTest : public ::testing::Test, public CtlHome {
protected:
    QString backupFolder() const { return file(".local/state/tkl482/backups"); }
    // Reads the folder anew at each call, so a count shows what the last command added. A folder
    // that does not exist gives an empty list; first() on the result therefore needs a size check
    // before it.
    QStringList backups() const {
        return QDir(backupFolder()).entryList({"*.ini"}, QDir::Files, QDir::Name);
    }
    // The image of a backup file as hex, as the reader's "get 0 512" gives it.
    static QString imageHex(const QByteArray& text) {
        // Joins the rows in file order without looking at their numbers: "000=0102" followed by
        // "002=03" gives "010203". A missing or doubled row shows up as a different length or
        // content.
        QByteArray hex;
        bool inImage = false;
        for (const QByteArray& raw : text.split('\n')) {
            // Trimming drops the CR that split('\n') leaves at the end of a CRLF line; otherwise
            // it would land in the hex and no header would compare equal.
            const QByteArray line = raw.trimmed();
            if (line.startsWith('['))
                inImage = line == "[EEPROM]";
            else if (inImage && line.contains('=') && !line.startsWith("SHA256="))
                hex += line.mid(line.indexOf('=') + 1);
        }
        return QString::fromLatin1(hex);
    }
    // Appended to a command's own arguments so that it goes to COM1 by name instead of looking for
    // a reader.
    const QStringList at = {"--port", "COM1", "--baud", "19200"};
};

// A reader holding bytes no setting shows: a text's bytes behind its end, unused registers.
bool fillOddBytes(const SimProcess& sim) {
    // 41 42 FF 58 59 5A is the text "AB", its end mark FF, then "XYZ" behind the end. A copy made
    // from the settings alone would lose such bytes, so only a restore of the whole image brings
    // them back. The chain stops at the first set the simulator refuses.
    return sim.ok("set 160 4142FF58595A").has_value() && sim.ok("set 176 31FF3233").has_value() &&
           sim.ok("set 138 0102030405").has_value() && sim.ok("set 500 DEADBEEF").has_value();
}

TEST_F(RestoreTest, AWriteKeepsABackupAndRestoreGivesEveryByteBack) {
    SimProcess sim;
    ASSERT_TRUE(sim.start({"--eeprom", sim.dir() + "/e"}));
    ASSERT_TRUE(fillOddBytes(sim));
    const QString ports = "COM1=" + sim.linkPath();
    const QString before = sim.ok("get 0 512").value_or(QString());
    // 512 registers at two hex digits each make 1024. A failed get has become an empty string and
    // is caught here, before two empty strings could compare equal further down.
    ASSERT_EQ(before.size(), 1024);

    CtlResult r = ctl(QStringList{"default"} + at, ports);
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    // The default must really have changed something, or a restore that does nothing would pass
    // the comparison at the end.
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

// A damaged backup, or one of another firmware serial number, is refused whole: the reader is
// not touched, neither through the image nor through the backup's settings.
TEST_F(RestoreTest, ADamagedOrForeignBackupTouchesNoReader) {
    SimProcess sim;
    ASSERT_TRUE(sim.start());
    ASSERT_TRUE(fillOddBytes(sim));
    const QString ports = "COM1=" + sim.linkPath();
    CtlResult r = ctl(QStringList{"default", "-q"} + at, ports);
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    ASSERT_EQ(backups().size(), 1);
    const QByteArray good = contents(QDir(backupFolder()).filePath(backups().first()));
    // The +2 steps over the CR and LF, so row is the offset of "016=" itself. If the text is not
    // found, indexOf gives -1 and row becomes 1, which the next check rejects.
    const qsizetype row = good.indexOf("\r\n016=") + 2;
    ASSERT_GT(row, 2);
    // Works on a copy, so the cases do not build on each other's damage. Here "at" is a byte
    // offset and hides the fixture's list of options.
    auto changed = [&](qsizetype at, const QByteArray& to, qsizetype len = 1) {
        QByteArray t = good;
        t.replace(at, len, to);
        return t;
    };
    // "016=" takes offsets 0 to 3 of the row, registers 16 to 18 take 4 to 9, so offset 10 is the
    // first digit of register 19. The replacement is 7, or 8 where a 7 already stands, so the text
    // does change.
    const char digit = good[row + 10] == '7' ? '8' : '7';
    struct Case {
        const char* what;
        QByteArray text;
        const char* says;
    };
    // A whole row is 38 bytes: 4 for "016=", 32 digits for 16 registers, 2 for CRLF. Cutting 2
    // bytes at row + 4 leaves it one register short. Damage to the form is expected to be named by
    // its row; a well-formed change shows only in the checksum, which covers the serial number
    // too.
    const Case cases[] = {
        {"digit replaced", changed(row + 10, QByteArray(1, digit)), "the checksum does not match"},
        {"letter for a digit", changed(row + 10, "G"), "row 016 holds 'G'"},
        {"row missing", changed(row, "", 38), "row 016 is missing"},
        {"row extra", QByteArray(good).replace("SHA256=", "512=00\r\nSHA256="), "an extra row 512"},
        {"row cut", changed(row + 4, "", 2), "row 016 is cut short"},
        {"another firmware serial", QByteArray(good).replace("ROMSN=ROM-T1253", "ROMSN=ROM-X9999"),
         "the checksum does not match"},
        {"no [Reader]", QByteArray(good).replace("[Reader]\r\n", ""), "no [Reader] section"},
    };
    // The default above wrote registers. The log is emptied so that the check after the loop sees
    // the restores alone.
    ASSERT_TRUE(sim.resetLog());
    for (const Case& c : cases) {
        QFile f(file("damaged.ini"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.text);
        // Closing flushes the text to the file before the separate program opens it.
        f.close();
        r = ctl(QStringList{"restore", file("damaged.ini")} + at, ports);
        EXPECT_EQ(r.exitCode, 1) << c.what;
        EXPECT_TRUE(r.err.contains(c.says)) << c.what << ": " << r.err.constData();
        EXPECT_TRUE(r.err.contains("nothing written")) << c.what;
        // No step may report success, such as a "Write OK" from taking the damaged backup for a
        // settings file.
        EXPECT_FALSE(r.err.contains(" OK\n")) << c.what;
    }
    EXPECT_TRUE(sim.writes().isEmpty());
    EXPECT_EQ(backups().size(), 1);
}

// Readers of one firmware share its serial number, but a backup of another firmware's never
// goes on unless forced; an empty serial number matches none.
TEST_F(RestoreTest, ABackupGoesOnlyOntoItsFirmwareSerialNumberUnlessForced) {
    SimProcess sim;
    ASSERT_TRUE(sim.start({"--rom-sn", "ROM-X9999"}));
    ASSERT_TRUE(fillOddBytes(sim));
    const QString ports = "COM1=" + sim.linkPath();
    const QString before = sim.ok("get 0 512").value_or(QString());
    CtlResult r = ctl(QStringList{"default", "-q"} + at, ports);
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    const QString backup = QDir(backupFolder()).filePath(backups().first());
    const QString after = sim.ok("get 0 512").value_or(QString());
    // The same simulated reader now answers with another serial number while its registers stay,
    // so the serial number alone decides the refusal.
    ASSERT_TRUE(sim.ok("rom-sn ROM-T1253").has_value());
    ASSERT_TRUE(sim.resetLog());
    r = ctl(QStringList{"restore", backup} + at, ports);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.endsWith("COM1: the backup is of the reader ROM-X9999, not of ROM-T1253 "
                               "(--force writes it all the same); nothing written\n"))
        << r.err.constData();
    EXPECT_TRUE(sim.writes().isEmpty());
    EXPECT_EQ(sim.ok("get 0 512").value_or(QString()), after);
    r = ctl(QStringList{"restore", backup, "--force", "-q"} + at, ports);
    EXPECT_EQ(r.exitCode, 0) << r.err.constData();
    EXPECT_EQ(sim.ok("get 0 512").value_or(QString()), before);
}

// A backup that cannot be kept ends the command at once, its reason on the last line, and no
// write is tried again.
TEST_F(RestoreTest, AFailedBackupEndsTheCommandWithItsReason) {
    SimProcess sim;
    ASSERT_TRUE(sim.start());
    const QString ports = "COM1=" + sim.linkPath();
    ASSERT_TRUE(QDir().mkpath(file("elsewhere")));
    ASSERT_TRUE(QDir().mkpath(file(".local/state/tkl482")));
    // The link sits where the backups belong and points to an existing, writable folder, so
    // following it would work. Its parent folder has to be made first, or the link could not be
    // created.
    ASSERT_TRUE(QFile::link(file("elsewhere"), backupFolder()));
    ASSERT_TRUE(sim.resetLog());
    const QString settings = factoryWith("mine.txt", "Language=255", "Language=2");
    const CtlResult r = ctl(QStringList{"write", settings} + at, ports);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_FALSE(r.err.contains("trying again")) << r.err.constData();
    // Without trimming, the final newline would leave an empty last element and last() would miss
    // the reason.
    const QList<QByteArray> lines = r.err.trimmed().split('\n');
    EXPECT_TRUE(lines.last().startsWith("tkl482ctl: COM1: Write NG: No backup of the reader's "
                                        "settings (the "
                                        "folder "))
        << r.err.constData();
    EXPECT_TRUE(lines.last().contains("is a symbolic link")) << r.err.constData();
    EXPECT_TRUE(lines.last().endsWith("; nothing written")) << r.err.constData();
    EXPECT_TRUE(sim.writes().isEmpty());
    // Nothing was stored through the link either.
    EXPECT_TRUE(QDir(file("elsewhere")).isEmpty());
}

// A record line that cannot be written is no success.
TEST_F(RestoreTest, ARecordThatCannotBeAppendedFailsTheCommand) {
    SimProcess sim;
    ASSERT_TRUE(sim.start());
    const QString ports = "COM1=" + sim.linkPath();
    // /dev/full can be opened, but each write to it fails for lack of space. This reaches the
    // failure at appending, which a path that cannot be opened would not.
    const CtlResult r = ctl(QStringList{"default", "-q", "--record", "/dev/full"} + at, ports);
    EXPECT_EQ(r.exitCode, 1) << r.err.constData();
    EXPECT_TRUE(r.err.contains("cannot record into /dev/full")) << r.err.constData();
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
    // FF in the first register is an empty text: the "AB" is gone, so finding it again later is
    // the work of the restore.
    ASSERT_EQ(sim.ok("get 160"), QString("FF"));

    r = ctl(QStringList{"restore", file("mine.txt")} + at, ports);
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    // A backup reports "Restore OK"; "Write OK" shows that the file went the way of a settings
    // file. The comparison below is therefore of settings text, not of raw registers.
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
    // It has the section name of a backup's image but one row of two registers and no checksum, so
    // the header alone must not make it a backup.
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
    // A plain file in the way makes creating the folder fail for root too, whom missing rights
    // would not stop.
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
        // Emptied for each run, so that a write is blamed on the arguments named in the trace.
        ASSERT_TRUE(sim.resetLog());
        const CtlResult r = ctl(args, ports);
        EXPECT_EQ(r.exitCode, 1) << r.err.constData();
        // Tried once (one log line), and the reason is the last line.
        EXPECT_EQ(r.err.count(" - No backup of the reader's settings ("), 1) << r.err.constData();
        EXPECT_TRUE(r.err.contains("nothing written")) << r.err.constData();
        EXPECT_FALSE(r.err.contains("trying again")) << r.err.constData();
        const QByteArrayList lines = r.err.trimmed().split('\n');
        EXPECT_TRUE(lines.last().startsWith("tkl482ctl: COM1: ") &&
                    lines.last().contains("No backup of the reader's settings ("))
            << r.err.constData();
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
    // Ends at the first logged write, at the deadline, or when the program stops by itself; the
    // check after the kill tells the first from the other two.
    while (sim.writes().isEmpty() && !deadline.hasExpired() &&
           ctlProcess.state() == QProcess::Running)
        QThread::msleep(10);
    // On Unix this is SIGKILL: the program cannot finish or tidy up anything, so a backup found
    // afterwards was complete before that moment. A half-written one would give a shorter image.
    ctlProcess.kill();
    ctlProcess.waitForFinished();
    ASSERT_FALSE(sim.writes().isEmpty()) << ctlProcess.readAllStandardError().constData();
    ASSERT_EQ(backups().size(), 1);
    EXPECT_EQ(imageHex(contents(QDir(backupFolder()).filePath(backups().first()))), before);
}
} // namespace
