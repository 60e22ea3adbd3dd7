// The station counts readers, not ports: a port where nothing answers or where another device
// answers gets a line of its own and no NG.
#include "CtlProcess.h"
#include "SimProcess.h"

#include <QElapsedTimer>
#include <QProcess>
#include <csignal>
#include <gtest/gtest.h>

using tkl482::test::CtlHome;
using tkl482::test::SimProcess;

namespace {

// Sets up five ports that differ in what sits behind them, lets the station run until four result
// lines are in, then interrupts it so that it prints its summary. The lines are checked first,
// then the registers the two readers hold.
TEST(StationCountTest, PortsWithoutATkl482AreNoNgReaders) {
    CtlHome home;
    SimProcess silent({"--silent"});
    SimProcess other({"--product", "ABC-100,Barcode Scanner"});
    ASSERT_TRUE(silent.isRunning() && other.isRunning());
    SimProcess first, second;
    ASSERT_TRUE(first.start());
    ASSERT_TRUE(second.start({"--baud", "9600"}));
    // COM3 is mapped, but nothing is plugged in there.
    const QString ports = "COM1=" + silent.linkPath() + ";COM2=" + other.linkPath() +
                          ";COM3=" + home.file("nothing-here") + ";COM4=" + first.linkPath() +
                          ";COM5=" + second.linkPath();
    const QString file = home.factoryWith("fleet.txt", "Language=255", "Language=2");

    QProcess station;
    station.setProcessEnvironment(home.environment(ports));
    station.setWorkingDirectory(home.path());
    station.start(TKL482CTL_PROGRAM, {"station", file});
    ASSERT_TRUE(station.waitForStarted(10000));
    QByteArray out;
    QElapsedTimer t;
    t.start();
    // COM1, COM2, COM4 and COM5 give one line each and COM3 none, so waiting for a fifth would
    // last the full minute. A station that ends early also leaves the loop.
    while (out.count('\n') < 4 && t.elapsed() < 60000 && station.state() == QProcess::Running) {
        station.waitForReadyRead(100);
        out += station.readAllStandardOutput();
    }
    ::kill(static_cast<pid_t>(station.processId()), SIGINT);
    ASSERT_TRUE(station.waitForFinished(60000));
    // The summary comes only after the signal, so it is read here: four results and one summary
    // make the five lines expected below.
    out += station.readAllStandardOutput();
    EXPECT_EQ(station.exitCode(), 0)
        << out.constData() << station.readAllStandardError().constData();

    // Without trimming, the final newline would give a sixth, empty element.
    const QList<QByteArray> lines = out.trimmed().split('\n');
    ASSERT_EQ(lines.size(), 5) << out.constData();
    // Results may come in any order, so a line is found by its port. The tabs on both sides keep a
    // reason that mentions COM1 from matching.
    auto lineFor = [&](const QByteArray& port) {
        for (const QByteArray& line : lines) {
            if (line.contains('\t' + port + '\t'))
                return line;
        }
        return QByteArray();
    };
    EXPECT_TRUE(
        lineFor("COM1").endsWith("\tCOM1\t-\t-\t-\tNO READER\tthe reader did not answer on COM1"))
        << out.constData();
    EXPECT_TRUE(
        lineFor("COM2").endsWith("\tCOM2\tABC-100\t-\t-\tNO READER\tCOM2: ABC-100 is not a TKL482"))
        << out.constData();
    EXPECT_TRUE(lineFor("COM3").isEmpty()) << out.constData();
    EXPECT_TRUE(lineFor("COM4").endsWith("\tCOM4\tTKL-482\tV1.01R5\tROM-T1253\tOK"))
        << out.constData();
    EXPECT_TRUE(lineFor("COM5").endsWith("\tCOM5\tTKL-482\tV1.01R5\tROM-T1253\tOK"))
        << out.constData();
    // COM3 counts in neither number: 2 readers and 2 other ports out of five mapped.
    EXPECT_EQ(lines.last(), "2 readers: 2 OK, 0 NG; 2 ports without a TKL482");
    // Register 210 holds the file's Language=2, so OK stands for a write that arrived.
    EXPECT_EQ(first.ok("get 210"), QString("02"));
    EXPECT_EQ(second.ok("get 210"), QString("02"));
    EXPECT_TRUE(other.writes().isEmpty());
}

} // namespace
