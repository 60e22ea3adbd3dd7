// Ctrl+C while readers are written: the first lets the write in progress end, the second stops
// it where it stands and says that the reader holds part of the new settings; the next run
// starts clean all the same.
#include "CtlProcess.h"
#include "Polling.h"
#include "SimProcess.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>
#include <memory>

using tkl482::test::CtlHome;
using tkl482::test::CtlResult;
using tkl482::test::kGenerousMs;
using tkl482::test::SimProcess;
using tkl482::test::waitForWrites;

namespace {

class InterruptTest : public ::testing::Test, public CtlHome {
protected:
    ~InterruptTest() override {
        if (m_process && m_process->state() != QProcess::NotRunning) {
            m_process->kill();
            m_process->waitForFinished(10000);
        }
    }
    bool startCtl(const QStringList& args, const QString& ports) {
        m_process = std::make_unique<QProcess>();
        m_process->setProcessEnvironment(environment(ports));
        m_process->setWorkingDirectory(path());
        m_process->start(TKL482CTL_PROGRAM, args);
        return m_process->waitForStarted(10000);
    }
    void collect() {
        m_out += m_process->readAllStandardOutput();
        m_err += m_process->readAllStandardError();
    }
    bool waitForErr(const QByteArray& text) {
        QElapsedTimer t;
        t.start();
        while (!m_err.contains(text)) {
            if (t.elapsed() > kGenerousMs || m_process->state() == QProcess::NotRunning)
                return false;
            m_process->waitForReadyRead(100);
            collect();
        }
        return true;
    }
    void signal(int number) const { ::kill(static_cast<pid_t>(m_process->processId()), number); }
    // The exit status as a shell gives it: 128 + the signal for a program a signal ended.
    int finish() {
        EXPECT_TRUE(m_process->waitForFinished(kGenerousMs));
        collect();
        return m_process->exitStatus() == QProcess::NormalExit ? m_process->exitCode()
                                                               : 128 + m_process->exitCode();
    }

    std::unique_ptr<QProcess> m_process;
    QByteArray m_out, m_err;
};

// The first Ctrl+C is answered at once, and the write it came into ends whole and checked.
TEST_F(InterruptTest, AWriteInterruptedOnceEndsWhole) {
    SimProcess reader;
    ASSERT_TRUE(reader.start({"--write-ms", "50"}));
    const QString file = factoryWith("full.txt", "Language=255", "Language=2");
    ASSERT_TRUE(startCtl({"write", file, "--full", "--port", "COM1"}, "COM1=" + reader.linkPath()));
    ASSERT_TRUE(waitForWrites(reader, 5));
    signal(SIGINT);
    EXPECT_TRUE(waitForErr("Ctrl+C (SIGINT): stopping once the write in progress has ended"))
        << m_err.constData();
    // The write ends whole, and then the program ends by the signal, as a shell expects.
    EXPECT_EQ(finish(), 128 + SIGINT) << m_err.constData();
    EXPECT_EQ(m_process->exitStatus(), QProcess::CrashExit);
    EXPECT_TRUE(m_err.contains("Write OK")) << m_err.constData();
    EXPECT_EQ(reader.ok("get 210"), QString("02"));
}

// A second Ctrl+C stops the write where it stands; the reader's answer to the last write comes
// after the program has gone and waits in the port, yet a scan right after and one later both
// find the reader.
TEST_F(InterruptTest, ASecondCtrlCStopsAtOnceAndTheNextRunStartsClean) {
    SimProcess reader;
    ASSERT_TRUE(reader.start({"--write-ms", "250"}));
    const QString file = factoryWith("full.txt", "Language=255", "Language=2");
    const QString ports = "COM1=" + reader.linkPath();
    ASSERT_TRUE(startCtl({"write", file, "--full", "--port", "COM1"}, ports));
    ASSERT_TRUE(waitForWrites(reader, 4));
    signal(SIGINT);
    ASSERT_TRUE(waitForErr("stopping once")) << m_err.constData();
    signal(SIGINT);
    EXPECT_EQ(finish(), 130) << m_err.constData();
    EXPECT_TRUE(m_err.contains("tkl482ctl: COM1: Write NG at Step ")) << m_err.constData();
    EXPECT_TRUE(m_err.contains("the reader holds part of the new settings")) << m_err.constData();

    QThread::msleep(100);
    CtlResult r = ctl({"scan", "-q"}, ports);
    EXPECT_EQ(r.exitCode, 0) << r.err.constData();
    EXPECT_TRUE(r.out.contains("Product Name: TKL-482\n")) << r.out.constData();

    // Once more, the late answer now waiting in the port for seconds.
    m_err.clear();
    ASSERT_TRUE(startCtl({"write", file, "--full", "--port", "COM1"}, ports));
    ASSERT_TRUE(waitForWrites(reader, reader.writes().size() + 4));
    signal(SIGINT);
    ASSERT_TRUE(waitForErr("stopping once")) << m_err.constData();
    signal(SIGINT);
    EXPECT_EQ(finish(), 130) << m_err.constData();
    QThread::msleep(4000);
    r = ctl({"scan", "-q"}, ports);
    EXPECT_EQ(r.exitCode, 0) << r.err.constData();
    EXPECT_TRUE(r.out.contains("Product Name: TKL-482\n")) << r.out.constData();
}

// The station says at once that it heard the first Ctrl+C, lets the reader in progress be
// written whole and gives its summary.
TEST_F(InterruptTest, TheStationFinishesTheReaderInProgress) {
    SimProcess reader;
    const QString file = factoryWith("fleet.txt", "Language=255", "Language=3");
    ASSERT_TRUE(startCtl({"station", file, "--full"}, "COM1=" + reader.linkPath()));
    ASSERT_TRUE(waitForErr("Waiting for readers"));
    ASSERT_TRUE(reader.start({"--write-ms", "50"}));
    ASSERT_TRUE(waitForWrites(reader, 3));
    signal(SIGINT);
    EXPECT_TRUE(waitForErr("the station stops once the write in progress has ended"))
        << m_err.constData();
    EXPECT_EQ(finish(), 0) << m_err.constData();
    EXPECT_TRUE(m_out.contains("\tCOM1\tTKL-482\tV1.01R5\tROM-T1253\tOK\n")) << m_out.constData();
    EXPECT_TRUE(m_out.endsWith("\n1 write on 1 port: 1 OK, 0 NG\n")) << m_out.constData();
    EXPECT_EQ(reader.ok("get 210"), QString("03"));
}

// A second Ctrl+C stops the station at once: the reader in progress is NG, and the summary
// names it.
TEST_F(InterruptTest, ASecondCtrlCStopsTheStationAtOnce) {
    SimProcess reader;
    const QString file = factoryWith("fleet.txt", "Language=255", "Language=3");
    ASSERT_TRUE(startCtl({"station", file, "--full"}, "COM1=" + reader.linkPath()));
    ASSERT_TRUE(waitForErr("Waiting for readers"));
    ASSERT_TRUE(reader.start({"--write-ms", "100"}));
    ASSERT_TRUE(waitForWrites(reader, 3));
    signal(SIGINT);
    ASSERT_TRUE(waitForErr("the station stops once")) << m_err.constData();
    QThread::msleep(300);
    signal(SIGINT);
    EXPECT_EQ(finish(), 1) << m_err.constData();
    EXPECT_TRUE(m_out.contains("\tCOM1\tTKL-482\tV1.01R5\tROM-T1253\tNG\tCOM1: Write NG at Step "))
        << m_out.constData();
    EXPECT_TRUE(m_out.contains("the reader holds part of the new settings")) << m_out.constData();
    EXPECT_TRUE(m_out.endsWith(
        "\n1 write on 1 port: 0 OK, 1 NG; COM1 holds part of the new settings (NG)\n"))
        << m_out.constData();
}

// default and write --all take Ctrl+C the same way.
TEST_F(InterruptTest, DefaultAndAllStopAtTheSecondCtrlC) {
    SimProcess reader;
    ASSERT_TRUE(reader.start({"--write-ms", "100"}));
    const QString ports = "COM1=" + reader.linkPath();
    const QString file = factoryWith("fleet.txt", "Language=255", "Language=3");
    const QStringList runs[] = {{"default", "--full", "--port", "COM1"},
                                {"write", file, "--full", "--all"}};
    for (const QStringList& args : runs) {
        SCOPED_TRACE(args.join(' ').toStdString());
        m_out.clear();
        m_err.clear();
        ASSERT_TRUE(startCtl(args, ports));
        ASSERT_TRUE(waitForWrites(reader, reader.writes().size() + 3));
        signal(SIGINT);
        ASSERT_TRUE(waitForErr("stopping once")) << m_err.constData();
        signal(SIGINT);
        EXPECT_EQ(finish(), 130) << m_err.constData();
        EXPECT_TRUE(m_err.contains("the reader holds part of the new settings"))
            << m_err.constData();
        QThread::msleep(400); // the late answer to the last write
    }
    EXPECT_EQ(m_out, "COM1\tTKL-482\tV1.01R5\tROM-T1253\tNG\n");
}

} // namespace
