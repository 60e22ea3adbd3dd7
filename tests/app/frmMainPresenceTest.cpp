// The window and serial ports that come and go: the log lines, the reader's own port closed
// under it while idle. Ports that go in the middle of an operation: frmMainFaultsTest.
#include "WindowTestMain.h"
#include "WindowTestSupport.h"
#include "app/WindowTexts.h"
#include "app/frmMain.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <memory>

using namespace WindowTexts;
using namespace tkl482::test::window;

namespace {
constexpr int kEventWaitMs = 15000; // generous: machines are loaded while the tests run
constexpr char kPortClosed[] = "SendVexaCMD - Port is Close!";
} // namespace

class frmMainPresenceTest : public QObject, private WindowFixture {
    Q_OBJECT

private:
    frmMain& open() {
        m_window = std::make_unique<frmMain>(startWith());
        m_window->show();
        return *m_window;
    }
    // A virtual reader started with these arguments, found by a window's AutoScan.
    frmMain* openFound(QStringList readerArguments = {}) {
        return openWithReaderFound(m_reader, m_window, startWith(), std::move(readerArguments));
    }

    // A while for a second, unwanted, line to show.
    static void settle() { QTest::qWait(400); }

private slots:
    void cleanup() { closeAll(); }

    void theReadersPortGoneWhileIdleIsClosedAndTheNextReadSaysSo() {
        TKL482_OPEN_FOUND(w, openFound());
        Reader& reader = *m_reader;

        QVERIFY(reader.sim.ok(QStringLiteral("unplug")));
        QTRY_COMPARE_WITH_TIMEOUT(count(w, "COM1 is removed and closed"), 1, kEventWaitMs);
        settle();
        QCOMPARE(count(w, "COM1 is removed and closed"), 1);
        QVERIFY(!w.link().PortOpen());
        // The handlers leave the buttons as they were.
        QVERIFY(child<QPushButton>(w, "cmdShowTKL482")->isEnabled());
        QVERIFY(child<QPushButton>(w, "cmdApply")->isEnabled());

        // The header says the reader has gone, and Read points to AutoScan instead of failing
        // on the closed port.
        QCOMPARE(child<QLabel>(w, "labPort")->text(), QStringLiteral("COM1 \u2014 removed"));
        child<QPushButton>(w, "cmdShowTKL482")->click();
        QVERIFY(logged(w, NoReader(kReadCommand, true, 1).constData()));
        QVERIFY(!logged(w, kPortClosed));
        QVERIFY(!child<QPushButton>(w, "cmdShowTKL482")
                     ->isEnabled()); // recomputed by the Read: the port is closed

        QVERIFY(reader.sim.ok(QStringLiteral("plug")));
        QTRY_COMPARE_WITH_TIMEOUT(count(w, "COM1 is plug-in"), 1, kEventWaitMs);
        QVERIFY(!w.link().PortOpen()); // AutoScan opens it again, nothing else
        QVERIFY(scanFindsReader(w));
    }

    void otherPortsComingAndGoingAreLoggedAndLeaveTheReadersPortOpen() {
        SimProcess other; // not started yet: its link does not exist
        Reader reader;
        QVERIFY2(reader.started, qPrintable(reader.sim.errorText()));
        ScopedPorts ports(QStringLiteral("COM1=") + reader.sim.linkPath() +
                          QStringLiteral(";COM5=") + other.linkPath());
        frmMain& w = open();
        QVERIFY(scanFindsReader(w));

        QVERIFY2(other.start(), qPrintable(other.errorText()));
        QTRY_COMPARE_WITH_TIMEOUT(count(w, "COM5 is plug-in"), 1, kEventWaitMs);
        QVERIFY(other.stop());
        QTRY_COMPARE_WITH_TIMEOUT(count(w, "COM5 is removed"), 1, kEventWaitMs);
        settle();
        QCOMPARE(count(w, "COM5 is plug-in"), 1);
        QVERIFY(w.link().PortOpen());
        QCOMPARE(w.link().CommPort(), short(1));
        child<QPushButton>(w, "cmdShowTKL482")->click();
        QVERIFY(logged(w, kReadOk));
    }
};

TKL482_WINDOW_TEST_MAIN(frmMainPresenceTest)
#include "frmMainPresenceTest.moc"
