// tkl482ctl station: readers plugged in one after the other, each written once, until the
// station is stopped.
#include "CtlProcess.h"
#include "Polling.h"
#include "SimProcess.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <csignal>
#include <gtest/gtest.h>
#include <memory>

using tkl482::test::CtlHome;
using tkl482::test::kGenerousMs;
using tkl482::test::SimProcess;
using tkl482::test::waitForWrites;

namespace {

class StationTest : public ::testing::Test, public CtlHome {
protected:
    ~StationTest() override {
        if (m_station && m_station->state() != QProcess::NotRunning) {
            m_station->kill();
            m_station->waitForFinished(10000);
        }
    }
    // Starts the station and waits until it watches the ports.
    bool startStation(const QStringList& args, const QString& ports) {
        m_station = std::make_unique<QProcess>();
        m_station->setProcessEnvironment(environment(ports));
        m_station->setWorkingDirectory(path());
        m_station->start(TKL482CTL_PROGRAM, QStringList{"station"} + args);
        return m_station->waitForStarted(10000) &&
               waitFor([&] { return m_err.contains("Waiting for readers"); });
    }
    // Polls the station's output until done() or a generous time-out.
    template <typename Done> bool waitFor(Done done, int ms = kGenerousMs) {
        QElapsedTimer t;
        t.start();
        while (!done()) {
            if (t.elapsed() > ms || m_station->state() == QProcess::NotRunning)
                return false;
            m_station->waitForReadyRead(100);
            m_out += m_station->readAllStandardOutput();
            m_err += m_station->readAllStandardError();
        }
        return true;
    }
    qsizetype resultLines() const { return m_out.count('\n'); }
    // Signals the station and collects the rest of its output; its exit code.
    int stop(int signal) {
        ::kill(static_cast<pid_t>(m_station->processId()), signal);
        EXPECT_TRUE(m_station->waitForFinished(60000));
        m_out += m_station->readAllStandardOutput();
        m_err += m_station->readAllStandardError();
        return m_station->exitCode();
    }

    std::unique_ptr<QProcess> m_station;
    QByteArray m_out, m_err;
};

TEST_F(StationTest, ReadersPluggedInOneAfterTheOtherAreEachWrittenOnce) {
    SimProcess readers[3];
    SimProcess later; // plugged in last: the station has looked at every port again
    QStringList map;
    for (int i = 0; i < 3; ++i)
        map << QString("COM%1=%2").arg(i + 1).arg(readers[i].linkPath());
    map << "COM4=" + later.linkPath();
    const QString file = factoryWith("fleet.txt", "Language=255", "Language=2");
    ASSERT_TRUE(startStation({file}, map.join(';'))) << m_err.constData();

    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(readers[i].start({"--rom-sn", QString("ROM-T%1").arg(i + 1)}));
        ASSERT_TRUE(waitFor([&] { return resultLines() == i + 1; })) << m_err.constData();
        const QByteArray line = m_out.split('\n')[i];
        EXPECT_TRUE(
            line.contains(QString("\tCOM%1\tTKL-482\tV1.01R5\tROM-T%1\tOK").arg(i + 1).toLatin1()))
            << line.constData();
        EXPECT_EQ(readers[i].ok("get 210"), QString("02"));
    }
    // A reader that stays plugged in is not written again: not when the station looks at its
    // ports again for the one plugged in next, nor while that one is written.
    for (SimProcess& reader : readers)
        ASSERT_TRUE(reader.resetLog());
    ASSERT_TRUE(later.start({"--rom-sn", "ROM-T4"}));
    ASSERT_TRUE(waitFor([&] { return resultLines() >= 4; })) << m_err.constData();
    EXPECT_TRUE(m_out.split('\n')[3].contains("\tCOM4\tTKL-482\tV1.01R5\tROM-T4\tOK"))
        << m_out.constData();

    EXPECT_EQ(stop(SIGINT), 0);
    EXPECT_TRUE(m_out.endsWith("\n4 writes on 4 ports: 4 OK, 0 NG\n")) << m_out.constData();
    for (SimProcess& reader : readers)
        EXPECT_EQ(reader.writes(), QList<int>{});
}

// Plugged in again after it was pulled, a reader is written again.
TEST_F(StationTest, APlugInAgainIsWrittenAgain) {
    SimProcess reader;
    SimProcess marker; // plugged in while the first is out
    const QString file = factoryWith("fleet.txt", "Language=255", "Language=1");
    ASSERT_TRUE(
        startStation({file, "--json"}, "COM4=" + reader.linkPath() + ";COM5=" + marker.linkPath()));
    ASSERT_TRUE(reader.start());
    ASSERT_TRUE(waitFor([&] { return resultLines() == 1; })) << m_err.constData();
    EXPECT_TRUE(m_out.contains("\"port\":\"COM4\"") && m_out.contains("\"ok\":true"))
        << m_out.constData();
    ASSERT_TRUE(reader.ok("unplug"));
    ASSERT_TRUE(reader.ok("set 210 FF"));
    // A reader put back before the port watcher saw it go may count as never pulled. The
    // watcher looks at every port whenever one changes: once the reader plugged in after the
    // pull is written, the pull has been seen, and putting the first back is a new plug-in.
    ASSERT_TRUE(marker.start({"--rom-sn", "ROM-T5"}));
    ASSERT_TRUE(waitFor([&] { return resultLines() == 2; })) << m_err.constData();
    EXPECT_TRUE(m_out.split('\n')[1].contains("\"port\":\"COM5\"")) << m_out.constData();
    ASSERT_TRUE(reader.ok("plug"));
    ASSERT_TRUE(waitFor([&] { return resultLines() == 3; })) << m_err.constData();
    EXPECT_TRUE(m_out.split('\n')[2].contains("\"port\":\"COM4\"")) << m_out.constData();
    EXPECT_EQ(reader.ok("get 210"), QString("01"));
    EXPECT_EQ(stop(SIGTERM), 0);
    EXPECT_TRUE(m_out.endsWith("{\"summary\":{\"ng\":0,\"ok\":3,\"ports\":2,\"writes\":3}}\n"))
        << m_out.constData();
}

// A reader pulled out while it is written is NG, and the station ends with exit code 1.
TEST_F(StationTest, AReaderUnpluggedMidWriteIsNg) {
    SimProcess reader;
    const QString file = factoryWith("fleet.txt", "Language=255", "Language=2");
    ASSERT_TRUE(startStation({file, "--full"}, "COM1=" + reader.linkPath()));
    ASSERT_TRUE(reader.start({"--write-ms", "100"}));
    ASSERT_TRUE(waitForWrites(reader, 3));
    ASSERT_TRUE(reader.ok("unplug"));
    ASSERT_TRUE(waitFor([&] { return resultLines() == 1; })) << m_err.constData();
    EXPECT_TRUE(m_out.contains("\tCOM1\tTKL-482\tV1.01R5\tROM-T1253\tNG\tCOM1: Write NG at Step "))
        << m_out.constData();
    EXPECT_TRUE(m_out.contains("went away")) << m_out.constData();
    EXPECT_EQ(stop(SIGINT), 1);
    EXPECT_TRUE(m_out.endsWith("\n1 write on 1 port: 0 OK, 1 NG\n")) << m_out.constData();
}

// A reader pulled out while it is written and put straight back is written again: the pulled
// write is NG, the next one OK.
TEST_F(StationTest, AReaderPulledAndPutBackMidWriteIsWrittenAgain) {
    SimProcess reader;
    const QString file = factoryWith("fleet.txt", "Language=255", "Language=2");
    ASSERT_TRUE(startStation({file, "--full"}, "COM1=" + reader.linkPath()));
    ASSERT_TRUE(reader.start({"--write-ms", "100"}));
    ASSERT_TRUE(waitForWrites(reader, 3));
    ASSERT_TRUE(reader.ok("unplug"));
    ASSERT_TRUE(reader.ok("set 210 FF")); // only a new write gives the file's language
    ASSERT_TRUE(reader.ok("write-ms 0"));
    ASSERT_TRUE(reader.ok("plug"));
    ASSERT_TRUE(waitFor([&] { return resultLines() == 2; }))
        << m_err.constData() << m_out.constData();
    const QList<QByteArray> lines = m_out.split('\n');
    EXPECT_TRUE(lines[0].contains("\tCOM1\tTKL-482\tV1.01R5\tROM-T1253\tNG\t"))
        << m_out.constData();
    EXPECT_TRUE(lines[1].contains("\tCOM1\tTKL-482\tV1.01R5\tROM-T1253\tOK")) << m_out.constData();
    EXPECT_EQ(reader.ok("get 210"), QString("02"));
    stop(SIGTERM);
}

// A reader whose backup cannot be kept is not written: it is NG with the reason, and the
// station does not try it again.
TEST_F(StationTest, AReaderWhoseBackupCannotBeKeptIsNgAndUntouched) {
    SimProcess reader;
    ASSERT_TRUE(QDir().mkpath(file(".local/state")));
    QFile blocker(file(".local/state/tkl482")); // a file where the backups' folder should go
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString file = factoryWith("fleet.txt", "Language=255", "Language=2");
    ASSERT_TRUE(startStation({file}, "COM1=" + reader.linkPath()));
    ASSERT_TRUE(reader.start());
    const QString before = reader.ok("get 0 512").value_or(QString());
    ASSERT_EQ(before.size(), 1024);
    ASSERT_TRUE(waitFor([&] { return resultLines() == 1; })) << m_err.constData();
    EXPECT_TRUE(m_out.contains("\tCOM1\tTKL-482\tV1.01R5\tROM-T1253\tNG\tCOM1: Write NG: No "
                               "backup of the reader's settings ("))
        << m_out.constData();
    EXPECT_EQ(m_err.count("No backup of the reader's settings ("), 1) << m_err.constData();
    EXPECT_TRUE(m_err.contains("nothing written")) << m_err.constData();
    EXPECT_FALSE(m_err.contains("trying again")) << m_err.constData();
    EXPECT_EQ(stop(SIGINT), 1);
    EXPECT_TRUE(m_out.endsWith("\n1 write on 1 port: 0 OK, 1 NG\n")) << m_out.constData();
    EXPECT_EQ(reader.writes(), QList<int>{});
    EXPECT_EQ(reader.ok("get 0 512").value_or(QString()).toStdString(), before.toStdString());
}

} // namespace

// Readers of one firmware written at once each keep their own backup, and a record that
// cannot be appended fails the station, naming the readers that have none.
TEST_F(StationTest, ReadersOfOneFirmwareKeepABackupEachAndAMissingRecordIsNamed) {
    SimProcess readers[2];
    QStringList map;
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(readers[i].start());
        map << QString("COM%1=%2").arg(i + 1).arg(readers[i].linkPath());
    }
    const QString settings = factoryWith("fleet.txt", "Language=255", "Language=2");
    ASSERT_TRUE(startStation({settings, "--record", "/dev/full"}, map.join(';')))
        << m_err.constData();
    ASSERT_TRUE(waitFor([&] { return resultLines() == 2; })) << m_err.constData();
    EXPECT_EQ(stop(SIGINT), 1);
    EXPECT_TRUE(m_out.endsWith("\n2 writes on 2 ports: 2 OK, 0 NG; no record of COM1 (ROM-T1253), "
                               "COM2 (ROM-T1253) in /dev/full\n") ||
                m_out.endsWith("\n2 writes on 2 ports: 2 OK, 0 NG; no record of COM2 (ROM-T1253), "
                               "COM1 (ROM-T1253) in /dev/full\n"))
        << m_out.constData();
    const QStringList kept =
        QDir(file(".local/state/tkl482/backups")).entryList({"ROM-T1253_*.ini"}, QDir::Files);
    EXPECT_EQ(kept.size(), 2) << kept.join(' ').toStdString();
}
