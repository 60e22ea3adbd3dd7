// tkl482ctl in a roll-out script: results that could not be written fail, one reader is never
// worked on twice at once, exit codes and reasons a script can act on, and input as given.
#include "CtlProcess.h"
#include "SimProcess.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using tkl482::test::CtlHome;
using tkl482::test::CtlResult;
using tkl482::test::SimProcess;

namespace {

class CliFleetTest : public ::testing::Test, public CtlHome {};

// A result that did not reach standard output is a failure with its reason, never exit 0 (a
// backup "read > backup.txt" on a full disk would otherwise be lost unnoticed).
TEST_F(CliFleetTest, ResultsThatCannotBeWrittenFail) {
    SimProcess sim;
    ASSERT_TRUE(sim.start());
    const QString ports = "COM1=" + sim.linkPath();
    // diff says "could not compare" (2), not "differ" (1): the reader differs from other.txt.
    const QString other = factoryWith("other.txt", "Language=255", "Language=2");
    const QString fleet = factoryWith("fleet.txt", "Language=255", "Language=3");
    struct Command {
        QStringList args;
        int exitCode;
    };
    const Command commands[] = {{{"read"}, 1},
                                {{"read", "--json"}, 1},
                                {{"dump"}, 1},
                                {{"scan"}, 1},
                                {{"scan", "--json"}, 1},
                                {{"card"}, 1},
                                {{"diff", other}, 2},
                                {{"diff", other, "--json"}, 2},
                                {{"write", fleet, "--json"}, 1},
                                {{"default", "--all"}, 1},
                                {{"write", fleet, "--all"}, 1}};
    for (const Command& command : commands) {
        SCOPED_TRACE(command.args.join(' ').toStdString());
        CtlResult r = shell("exec \"$0\" " + command.args.join(' ') + " -q >/dev/full", ports);
        EXPECT_EQ(r.exitCode, command.exitCode);
        EXPECT_EQ(r.err, "tkl482ctl: cannot write to standard output: No space left on device\n");

        r = shell("exec \"$0\" " + command.args.join(' ') + " -q >&-", ports);
        EXPECT_EQ(r.exitCode, command.exitCode);
        EXPECT_EQ(r.err, "tkl482ctl: cannot write to standard output: Bad file descriptor\n");
    }
    // The reader is still there and fine for the next command.
    EXPECT_EQ(ctl({"scan", "-q"}, ports).exitCode, 0);
}

// A station whose result lines cannot be written still writes each reader, and ends with
// exit code 1 and the reason.
TEST_F(CliFleetTest, AStationWhoseResultsCannotBeWrittenFails) {
    SimProcess sim;
    ASSERT_TRUE(sim.start());
    const QString ports = "COM1=" + sim.linkPath();
    const QString fleet = factoryWith("fleet.txt", "Language=255", "Language=3");
    struct Case {
        const char* redirect;
        QByteArray reason;
    };
    const Case cases[] = {{">/dev/full", "No space left on device"},
                          {">&-", "Bad file descriptor"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.redirect);
        ASSERT_TRUE(sim.ok("set 210 FF"));
        QProcess station;
        station.setProcessEnvironment(environment(ports));
        station.setWorkingDirectory(path());
        station.start("/bin/sh", {"-c", "exec \"$0\" station \"$1\" -q " + QString(c.redirect),
                                  TKL482CTL_PROGRAM, fleet});
        ASSERT_TRUE(station.waitForStarted(10000));
        // The reader holds the file's language once the station has written it.
        QElapsedTimer t;
        t.start();
        while (sim.ok("get 210") != QString("03") && t.elapsed() < 60000 &&
               station.state() == QProcess::Running)
            station.waitForFinished(100);
        EXPECT_EQ(sim.ok("get 210"), QString("03"));
        ::kill(static_cast<pid_t>(station.processId()), SIGTERM);
        ASSERT_TRUE(station.waitForFinished(60000));
        EXPECT_EQ(station.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(station.exitCode(), 1);
        const QByteArray err = station.readAllStandardError();
        EXPECT_TRUE(err.contains("tkl482ctl: cannot write to standard output: " + c.reason))
            << err.constData();
    }
}

// A symlink and its target name one reader: --all works on it once, under the first name, and
// says so; two links on one reader at once could mix their answers.
TEST_F(CliFleetTest, OneReaderUnderTwoNamesIsTakenOnce) {
    SimProcess sim;
    ASSERT_TRUE(sim.start());
    const QString ports = "COM1=" + sim.linkPath() + ";COM2=" + sim.devicePath();
    const QString fleet = factoryWith("fleet.txt", "Language=255", "Language=4");
    for (int run = 0; run < 3; ++run) {
        const CtlResult r = ctl({"write", fleet, "--all", "-q", "--full"}, ports);
        EXPECT_EQ(r.exitCode, 0) << r.err.constData();
        EXPECT_EQ(r.out, "COM1\tTKL-482\tV1.01R5\tROM-T1253\tOK\n");
        EXPECT_EQ(r.err.toStdString(), "tkl482ctl: COM2 (" + sim.devicePath().toStdString() +
                                           ") is the same device as COM1 (" +
                                           sim.linkPath().toStdString() +
                                           "): worked on once, as COM1\n");
    }
    EXPECT_EQ(sim.ok("get 210"), QString("04"));
    EXPECT_EQ(sim.ok("counters").value_or("").section(' ', 2, 2), "rejected=0");

    // The scan probes the device once too.
    const CtlResult r = ctl({"scan", "-q"}, "COM1=" + sim.devicePath() + ";COM2=" + sim.linkPath());
    EXPECT_EQ(r.exitCode, 0) << r.err.constData();
    EXPECT_TRUE(r.out.startsWith("Port: COM1 (")) << r.out.constData();
}

// diff answers as diff and cmp do: 0 equal, 1 different, 2 when it could not compare.
TEST_F(CliFleetTest, DiffExitCodes) {
    SimProcess sim;
    ASSERT_TRUE(sim.start());
    const QString ports = "COM1=" + sim.linkPath();
    ASSERT_EQ(ctl({"default", "-q"}, ports).exitCode, 0);
    const QString same = factoryWith("same.txt");
    const QString other = factoryWith("other.txt", "Language=255", "Language=2");
    const QString refused = factoryWith("refused.txt", "Language=255", "Language=300");
    SimProcess silent({"--silent"});
    struct Case {
        QStringList args;
        QString ports;
        int exitCode;
        QByteArray err; // part of stderr
    };
    const Case cases[] = {
        {{"diff", same}, ports, 0, ""},
        {{"diff", other}, ports, 1, ""},
        {{"diff", refused}, ports, 2, "the reader cannot take; nothing compared\n"},
        {{"diff", file("missing.txt")}, ports, 2, "No such file or directory; nothing compared\n"},
        {{"diff", same}, "COM1=" + silent.linkPath(), 2, "not found TKL-482"},
        {{"diff", same, "--port", "COM1"},
         "COM1=" + silent.linkPath(),
         2,
         "COM1: the reader did not answer at any speed, 2400 to 19200 bit/s"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const CtlResult r = ctl(c.args + QStringList{"-q"}, c.ports);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err.constData();
        EXPECT_TRUE(r.err.contains(c.err)) << r.err.constData();
        EXPECT_FALSE(r.err.contains("nothing written")) << r.err.constData();
    }
    // The meaning of a coded setting stands beside its code.
    const CtlResult r = ctl({"diff", other, "-q"}, ports);
    EXPECT_EQ(r.out, "Language: reader 255 (USA), file 2 (Germany)\n");
}

// A failure line names the port and the step it stopped at, also for one reader of --all.
TEST_F(CliFleetTest, FailuresNameThePortAndTheStep) {
    SimProcess good;
    ASSERT_TRUE(good.start());
    SimProcess refusing({"--nak-write", "on"});
    const QString ports = "COM1=" + good.linkPath() + ";COM2=" + refusing.linkPath();
    const QString fleet = factoryWith("fleet.txt", "Language=255", "Language=1");
    CtlResult r = ctl({"write", fleet, "--all", "-q"}, ports);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out,
              "COM1\tTKL-482\tV1.01R5\tROM-T1253\tOK\nCOM2\tTKL-482\tV1.01R5\tROM-T1253\tNG\n");
    EXPECT_TRUE(r.err.contains("tkl482ctl: COM2: Write NG at Step ")) << r.err.constData();

    r = ctl({"write", fleet, "--port", "COM2", "-q"}, ports);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.startsWith("tkl482ctl: COM2: Write NG at Step ")) << r.err.constData();

    // A wrong speed is found out by the first question, not after the retries of a read.
    SimProcess slow({"--baud", "2400"});
    r = ctl({"read", "--port", "COM1", "--baud", "9600", "-q"}, "COM1=" + slow.linkPath());
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "tkl482ctl: COM1: the reader did not answer at 9600 bit/s\n");
    // Without --baud the reader's speed is found on the named port.
    r = ctl({"read", "--port", "COM1", "-q"}, "COM1=" + slow.linkPath());
    EXPECT_EQ(r.exitCode, 0) << r.err.constData();
    EXPECT_TRUE(r.out.contains("Baudrate=2400\r\n")) << r.out.constData();
}

// Only the reader's own speeds are taken; any other would be shown while the line ran at
// another.
TEST_F(CliFleetTest, OnlyTheReadersSpeeds) {
    for (const char* speed : {"1", "50", "4000000", "9601", "-9600", "fast"}) {
        SCOPED_TRACE(speed);
        const CtlResult r = ctl({"scan", "--port", "COM1", "--baud", speed}, "");
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_EQ(r.err, "tkl482ctl: --baud needs one of the reader's speeds: 2400, 4800, 9600, "
                         "14400, 19200 (try --help)\n");
    }
}

// File names are bytes: one that is not valid UTF-8 is read and written under its own name.
TEST_F(CliFleetTest, FileNamesThatAreNotUtf8) {
    SimProcess sim;
    ASSERT_TRUE(sim.start());
    const QString ports = "COM1=" + sim.linkPath();
    const QString source = factoryWith("plain.txt", "Language=255", "Language=3");
    // "t\xE9l\xE9" (Latin-1) as the shell's printf gives it.
    const QString latin1 = "\"$(printf 't\\351l\\351')\"";
    CtlResult r = shell("cp plain.txt " + latin1 + ".txt && exec \"$0\" write " + latin1 +
                            ".txt --port COM1 -q",
                        ports);
    EXPECT_EQ(r.exitCode, 0) << r.err.constData();
    EXPECT_EQ(sim.ok("get 210"), QString("03"));

    for (const char* command : {"read", "dump"}) {
        SCOPED_TRACE(command);
        r = shell(QString("exec \"$0\" ") + command + " -o " + latin1 + "." + command +
                      " --port COM1 -q",
                  ports);
        EXPECT_EQ(r.exitCode, 0) << r.err.constData();
        const QByteArray raw = QByteArray("t\xE9l\xE9.") + command;
        struct stat st {};
        EXPECT_EQ(::stat((QFile::encodeName(path()) + '/' + raw).constData(), &st), 0);
        if (QByteArray(command) == "dump") {
            EXPECT_EQ(st.st_size, 512);
        } else {
            EXPECT_EQ(st.st_size, contents(source).size());
        }
    }
    // QTemporaryDir cannot name these files to remove them.
    for (const char* suffix : {".txt", ".read", ".dump"})
        ::unlink((QFile::encodeName(path()) + "/t\xE9l\xE9" + suffix).constData());
    // A missing one is named as given: the bytes that are not UTF-8 shown as such.
    r = shell("exec \"$0\" write " + latin1 + ".missing --port COM1 -q", ports);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "tkl482ctl: cannot read t<E9>l<E9>.missing: No such file or "
                     "directory; nothing written\n");
}

// Without --port every mapped port is looked at, whatever its number, all at once.
TEST_F(CliFleetTest, AReaderOnAnyMappedPortIsFound) {
    SimProcess silent({"--silent"});
    SimProcess sim({"--baud", "9600"});
    ASSERT_TRUE(sim.isRunning());
    const QString ports = "COM1=" + silent.linkPath() + ";COM20=" + sim.linkPath();
    CtlResult r = ctl({"scan", "-q"}, ports);
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    EXPECT_TRUE(r.out.startsWith("Port: COM20 (")) << r.out.constData();
    EXPECT_TRUE(r.out.contains("BaudRate: 9600\n"));
    r = ctl({"read", "-q"}, "COM20=" + sim.linkPath());
    EXPECT_EQ(r.exitCode, 0) << r.err.constData();
    const QString file = factoryWith("w.txt", "Baudrate=19200", "Baudrate=9600");
    EXPECT_EQ(ctl({"write", file, "-q"}, "COM20=" + sim.linkPath()).exitCode, 0);

    // With two readers the one a port-by-port scan would meet first answers: the remembered
    // port (the last found), else the first in the map's order.
    SimProcess second;
    ASSERT_TRUE(second.start());
    const QString both = "COM3=" + second.linkPath() + ";COM20=" + sim.linkPath();
    r = ctl({"scan", "-q"}, both);
    EXPECT_TRUE(r.out.startsWith("Port: COM20 (")) << r.out.constData();
    CtlHome fresh;
    r = fresh.ctl({"scan", "-q"}, both);
    EXPECT_TRUE(r.out.startsWith("Port: COM3 (")) << r.out.constData();
}

// On a terminal the steps share one line rewritten in place with a percentage; in a pipe each
// step keeps a line of its own.
TEST_F(CliFleetTest, ProgressOnATerminalAndInAPipe) {
    SimProcess sim;
    ASSERT_TRUE(sim.start());
    const QString ports = "COM1=" + sim.linkPath();
    // script(1) gives the program a terminal and copies what it shows to standard output.
    CtlResult r = shell("exec script -qec \"'$0' read --port COM1 -o out.txt\" /dev/null", ports);
    ASSERT_EQ(r.exitCode, 0) << r.out.constData();
    EXPECT_TRUE(r.out.contains("\r\x1b[K")) << r.out.constData();
    EXPECT_TRUE(r.out.contains(" - Step 16.50 - GetCardInfo OK (100%)")) << r.out.constData();
    EXPECT_LE(r.out.count('\n'), 6) << r.out.constData();

    r = ctl({"read", "--port", "COM1", "-o", "out.txt"}, ports);
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    EXPECT_FALSE(r.err.contains('\r'));
    EXPECT_GE(r.err.count(" - Step "), 30) << r.err.constData();
}

// The reader's bytes above 127 read the same in every JSON result (its code page).
TEST_F(CliFleetTest, JsonReadsTheReadersBytesAlike) {
    SimProcess sim({"--product", QString::fromUtf8("TKL-482\u00E9,00"), "--rom-version",
                    QString::fromUtf8("V1.01\u00E9")});
    ASSERT_TRUE(sim.isRunning()) << sim.errorText().toStdString();
    const QString ports = "COM1=" + sim.linkPath();
    const CtlResult scan = ctl({"scan", "--json", "-q", "--port", "COM1"}, ports);
    const CtlResult read = ctl({"read", "--json", "-q", "--port", "COM1"}, ports);
    ASSERT_EQ(scan.exitCode, 0) << scan.err.constData();
    ASSERT_EQ(read.exitCode, 0) << read.err.constData();
    const QJsonObject identity = QJsonDocument::fromJson(scan.out).object();
    const QJsonObject config = QJsonDocument::fromJson(read.out).object();
    EXPECT_EQ(identity["product"].toString(), config["productName"].toString());
    EXPECT_EQ(identity["romVersion"].toString(), config["romVersion"].toString());
    // Each byte is one character, as Windows-1252 reads it.
    EXPECT_EQ(identity["romVersion"].toString(), QString::fromUtf8("V1.01\u00C3\u00A9"));
}

// An option that does nothing for a command is refused rather than ignored.
TEST_F(CliFleetTest, OptionsThatDoNotApplyAreRefused) {
    const QString file = factoryWith("f.txt");
    struct Case {
        QStringList args;
        QByteArray message;
    };
    const Case cases[] = {
        {{"scan", "--full"}, "--full does not apply to scan"},
        {{"scan", "-o", "x"}, "-o does not apply to scan"},
        {{"card", "--output", "x"}, "--output does not apply to card"},
        {{"write", file, "-o", "x"}, "-o does not apply to write"},
        {{"default", "-o", "x"}, "-o does not apply to default"},
        {{"diff", file, "-o", "x"}, "-o does not apply to diff"},
        {{"dump", "--full"}, "--full does not apply to dump"},
        {{"card", "--all"}, "--all goes with scan, read, write, default and diff"},
        {{"station", file, "--port", "COM1"}, "--port does not apply to station"},
        {{"station", file, "--all"}, "--all goes with scan, read, write, default and diff"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        const CtlResult r = ctl(c.args, "");
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_EQ(r.err, "tkl482ctl: " + c.message + " (try --help)\n");
    }
    const CtlResult version = ctl({"--version"}, "");
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_TRUE(version.out.startsWith("tkl482ctl ")) << version.out.constData();
}

} // namespace
