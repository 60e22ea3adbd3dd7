// --record FILE: a JSON line for every reader written, appended as each ends, that says which
// reader got which settings and how it went.
#include "CtlProcess.h"
#include "SimProcess.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <csignal>
#include <gtest/gtest.h>

using tkl482::test::CtlHome;
using tkl482::test::CtlResult;
using tkl482::test::SimProcess;

namespace {

class RecordTest : public ::testing::Test, public CtlHome {
protected:
    // Every line of the record, parsed; a line that is not a JSON object fails the test.
    QList<QJsonObject> records() const {
        QList<QJsonObject> list;
        for (const QByteArray& line : contents(file("rollout.jsonl")).split('\n')) {
            if (line.isEmpty())
                continue;
            QJsonParseError error{};
            const QJsonDocument doc = QJsonDocument::fromJson(line, &error);
            EXPECT_EQ(error.error, QJsonParseError::NoError) << line.constData();
            EXPECT_TRUE(doc.isObject()) << line.constData();
            list.append(doc.object());
        }
        return list;
    }
    QString sha256(const QString& path) const {
        return QString::fromLatin1(
            QCryptographicHash::hash(contents(path), QCryptographicHash::Sha256).toHex());
    }
    static void expectReader(const QJsonObject& o, const QString& port, const QString& romSN,
                             bool ok) {
        EXPECT_EQ(o["port"].toString(), port);
        EXPECT_EQ(o["product"].toString(), "TKL-482");
        EXPECT_EQ(o["romSN"].toString(), romSN);
        EXPECT_EQ(o["romVersion"].toString(), "V1.01R5");
        EXPECT_EQ(o["ok"].toBool(!ok), ok);
        EXPECT_TRUE(QDateTime::fromString(o["time"].toString(), Qt::ISODateWithMs).isValid());
    }
};

TEST_F(RecordTest, WriteAndAllAppendALinePerReader) {
    SimProcess one, two, silent;
    ASSERT_TRUE(one.start({"--rom-sn", "ROM-T0001"}));
    ASSERT_TRUE(two.start({"--rom-sn", "ROM-T0002"}));
    ASSERT_TRUE(two.ok("stuck-byte 210 FF")); // a worn cell: the write of COM2 is NG
    ASSERT_TRUE(silent.start({"--silent"}));
    const QString settings = factoryWith("fleet.txt", "Language=255", "Language=2");
    const QString record = file("rollout.jsonl");

    CtlResult r = ctl({"write", settings, "--port", "COM1", "-q", "--record", record},
                      "COM1=" + one.linkPath());
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    r = ctl({"write", settings, "--all", "-q", "--record", record},
            "COM1=" + one.linkPath() + ";COM2=" + two.linkPath() + ";COM3=" + silent.linkPath());
    EXPECT_EQ(r.exitCode, 1) << r.err.constData();

    const QList<QJsonObject> lines = records();
    ASSERT_EQ(lines.size(), 3); // the silent port is no reader
    expectReader(lines[0], "COM1", "ROM-T0001", true);
    // The readers of --all in the order they ended: find each by its port.
    const QJsonObject& com1 = lines[1]["port"] == "COM1" ? lines[1] : lines[2];
    const QJsonObject& com2 = lines[1]["port"] == "COM2" ? lines[1] : lines[2];
    expectReader(com1, "COM1", "ROM-T0001", true);
    expectReader(com2, "COM2", "ROM-T0002", false);
    EXPECT_TRUE(com2["step"].toString().startsWith("Step "))
        << com2["step"].toString().toStdString();
    EXPECT_TRUE(com2["reason"].toString().startsWith("COM2: Write NG"));
    for (const QJsonObject& o : lines) {
        EXPECT_EQ(o["file"].toString(), settings);
        EXPECT_EQ(o["sha256"].toString(), sha256(settings));
        EXPECT_FALSE(o["host"].toString().isEmpty());
    }
}

TEST_F(RecordTest, TheStationRecordsEachReaderAsItEnds) {
    SimProcess reader;
    const QString settings = factoryWith("fleet.txt", "Language=255", "Language=4");
    QProcess station;
    station.setProcessEnvironment(environment("COM7=" + reader.linkPath()));
    station.setWorkingDirectory(path());
    station.start(TKL482CTL_PROGRAM, {"station", settings, "--record", file("rollout.jsonl")});
    ASSERT_TRUE(station.waitForStarted(10000));
    ASSERT_TRUE(reader.start());
    // The line is there while the station still runs.
    QElapsedTimer t;
    t.start();
    while (records().isEmpty() && t.elapsed() < 60000)
        station.waitForReadyRead(100);
    ASSERT_EQ(records().size(), 1);
    expectReader(records()[0], "COM7", "ROM-T1253", true);
    EXPECT_EQ(records()[0]["sha256"].toString(), sha256(settings));
    ::kill(static_cast<pid_t>(station.processId()), SIGTERM);
    ASSERT_TRUE(station.waitForFinished(60000));
    EXPECT_EQ(station.exitCode(), 0);
    EXPECT_EQ(records().size(), 1);
}

// A record that cannot be written is found out before any reader is touched.
TEST_F(RecordTest, ARecordThatCannotBeOpenedWritesNothing) {
    SimProcess reader;
    ASSERT_TRUE(reader.start());
    const CtlResult r = ctl({"write", factoryWith("a.txt"), "--port", "COM1", "-q", "--record",
                             file("no-such-folder/rollout.jsonl")},
                            "COM1=" + reader.linkPath());
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.startsWith("tkl482ctl: cannot record into ")) << r.err.constData();
    EXPECT_TRUE(reader.writes().isEmpty());
    EXPECT_EQ(ctl({"read", "--record", file("r.jsonl")}, "").exitCode, 2);
}

} // namespace
