// A roll-out checked and stopped as a script expects: the same reason for the same reader
// however it is reached, every reader compared in one command, and Ctrl+C that stops the
// script that runs the program.
#include "CtlProcess.h"
#include "SimProcess.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>

using tkl482::test::CtlHome;
using tkl482::test::CtlResult;
using tkl482::test::SimProcess;

namespace {

constexpr int kGenerousMs = 60000;

class RolloutCheckTest : public ::testing::Test, public CtlHome {};

// The reason on the line of port COM1 in a station's output.
QByteArray stationReason(const QByteArray& out) {
    for (const QByteArray& line : out.split('\n')) {
        const QList<QByteArray> fields = line.split('\t');
        if (fields.size() >= 7 && fields[1] == "COM1")
            return fields[6];
    }
    return {};
}

// read, read --all and station give one reason for the same reader.
TEST_F(RolloutCheckTest, EveryWayToAReaderGivesTheSameReason) {
    struct Case {
        const char* what;
        QStringList simArguments;
        QByteArray reason;
    };
    const Case cases[] = {
        {"a silent reader",
         {"--silent"},
         "COM1: the reader did not answer at any speed, 2400 to 19200 bit/s"},
        {"another product",
         {"--product", "ABC-100,Barcode Scanner"},
         "COM1: ABC-100 is not a TKL482"},
    };
    const QString settings = factoryWith("fleet.txt");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SimProcess sim;
        ASSERT_TRUE(sim.start(c.simArguments));
        const QString ports = "COM1=" + sim.linkPath();
        const CtlResult one = ctl({"read", "--port", "COM1", "-q"}, ports);
        EXPECT_EQ(one.exitCode, 1);
        EXPECT_EQ(one.err, "tkl482ctl: " + c.reason + "\n");
        QTemporaryDir folder;
        const CtlResult all = ctl({"read", "--all", "-o", folder.path(), "-q"}, ports);
        EXPECT_EQ(all.exitCode, 1);
        EXPECT_TRUE(all.err.startsWith("tkl482ctl: " + c.reason + "\n")) << all.err.constData();
        const CtlResult station = shell("\"$0\" station '" + settings +
                                            "' -q & pid=$!; sleep 3; kill -TERM $pid; wait $pid",
                                        ports);
        EXPECT_EQ(stationReason(station.out), c.reason) << station.out.constData();
    }
}

// diff --all: 0 when every reader holds the file, 1 naming each that does not, 2 when one
// could not be compared; another device is no reader and no difference.
TEST_F(RolloutCheckTest, DiffAllSaysWhetherEveryReaderHoldsTheFile) {
    SimProcess one, two, other;
    ASSERT_TRUE(one.start());
    ASSERT_TRUE(two.start({"--baud", "9600", "--rom-sn", "ROM-T0002"}));
    ASSERT_TRUE(other.start({"--product", "ABC-100,Barcode Scanner"}));
    const QString ports =
        "COM1=" + one.linkPath() + ";COM2=" + two.linkPath() + ";COM3=" + other.linkPath();
    const QString file = factoryWith("fleet.txt", "Language=255", "Language=3");
    ASSERT_EQ(ctl({"write", file, "--all", "-q"}, ports).exitCode, 0);

    CtlResult r = ctl({"diff", file, "--all", "-q"}, ports);
    EXPECT_EQ(r.exitCode, 0) << r.err.constData();
    EXPECT_EQ(r.out, "COM1\tTKL-482\tV1.01R5\tROM-T1253\tOK\n"
                     "COM2\tTKL-482\tV1.01R5\tROM-T0002\tOK\n"
                     "COM3\tABC-100\t-\t-\tNO READER\n");

    ASSERT_TRUE(two.ok("set 210 01"));
    r = ctl({"diff", file, "--all", "-q"}, ports);
    EXPECT_EQ(r.exitCode, 1) << r.err.constData();
    EXPECT_TRUE(r.out.contains("COM2\tTKL-482\tV1.01R5\tROM-T0002\tNG\n")) << r.out.constData();
    EXPECT_TRUE(r.err.contains("tkl482ctl: COM2: 1 setting(s) differ from the file: Language\n"))
        << r.err.constData();
    EXPECT_FALSE(r.err.contains("COM1:")) << r.err.constData();

    ASSERT_TRUE(one.ok("silent on"));
    r = ctl({"diff", file, "--all", "-q"}, ports);
    EXPECT_EQ(r.exitCode, 2) << r.err.constData();
    EXPECT_TRUE(r.err.contains("tkl482ctl: COM1: the reader did not answer")) << r.err.constData();
}

// A shell loop of writes, one reader each, stopped by one Ctrl+C to its process group while
// the first is written: that reader is written whole, the program then ends by the signal, and
// the shell stops before the next reader.
TEST_F(RolloutCheckTest, OneCtrlCStopsALoopOfWritesAfterTheReaderInProgress) {
    if (!QFileInfo::exists("/usr/bin/setsid") || !QFileInfo::exists("/bin/bash"))
        GTEST_SKIP() << "needs setsid and bash";
    SimProcess readers[3];
    QStringList map;
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(readers[i].start({"--write-ms", "50"}));
        ASSERT_TRUE(readers[i].ok("set 210 FF"));
        map << QString("COM%1=%2").arg(i + 1).arg(readers[i].linkPath());
    }
    const QString file = factoryWith("fleet.txt", "Language=255", "Language=2");
    QProcess loop;
    loop.setProcessEnvironment(environment(map.join(';')));
    loop.setWorkingDirectory(path());
    // setsid makes the shell the leader of a process group of its own, as a terminal's job is.
    loop.start("/usr/bin/setsid",
               {"/bin/bash", "-c",
                "for p in COM1 COM2 COM3; do \"$0\" write \"$1\" --full -q --port $p; done",
                TKL482CTL_PROGRAM, file});
    ASSERT_TRUE(loop.waitForStarted(10000));
    QElapsedTimer t;
    t.start();
    while (readers[0].writes().size() < 3 && t.elapsed() < kGenerousMs)
        QThread::msleep(20);
    ASSERT_GE(readers[0].writes().size(), 3);
    ASSERT_EQ(::kill(-static_cast<pid_t>(loop.processId()), SIGINT), 0);
    ASSERT_TRUE(loop.waitForFinished(kGenerousMs));
    EXPECT_EQ(loop.exitStatus(), QProcess::CrashExit);
    EXPECT_EQ(loop.exitCode(), SIGINT);
    const QByteArray err = loop.readAllStandardError();
    EXPECT_TRUE(err.contains("Ctrl+C (SIGINT): stopping once the write in progress has ended"))
        << err.constData();
    EXPECT_EQ(readers[0].ok("get 210"), QString("02"));
    EXPECT_TRUE(readers[1].writes().isEmpty());
    EXPECT_TRUE(readers[2].writes().isEmpty());
    EXPECT_EQ(readers[1].ok("get 210"), QString("FF"));
}

// A SIGINT ignored when the program started (a job started with &) is left ignored: the
// write goes on and ends OK.
TEST_F(RolloutCheckTest, ASigintIgnoredAtStartStaysIgnored) {
    SimProcess sim;
    ASSERT_TRUE(sim.start({"--write-ms", "30"}));
    const QString file = factoryWith("fleet.txt", "Language=255", "Language=4");
    const CtlResult r = shell("trap '' INT; \"$0\" write '" + file +
                                  "' --full -q --port COM1 & pid=$!; sleep 1; kill -INT $pid; "
                                  "wait $pid",
                              "COM1=" + sim.linkPath());
    EXPECT_EQ(r.exitCode, 0) << r.err.constData();
    EXPECT_FALSE(r.err.contains("SIGINT")) << r.err.constData();
    EXPECT_EQ(sim.ok("get 210"), QString("04"));
}

} // namespace
