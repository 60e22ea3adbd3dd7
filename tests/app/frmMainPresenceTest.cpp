// The window and serial ports that come and go: the log lines, the reader's own port closed
// under it, also in the middle of a Read.
#include "WindowTestMain.h"
#include "WindowTestSupport.h"
#include "WindowTexts.h"
#include "frmMain.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTimer>
#include <memory>

using namespace WindowTexts;
using namespace tkl482::test::window;

namespace {
constexpr int kEventWaitMs = 15000; // generous: machines are loaded while the tests run
constexpr char kPortClosed[] = "SendVexaCMD - Port is Close!";

int count(const frmMain& w, const char* message) {
    return static_cast<int>(messages(w).count(QString::fromLatin1(message)));
}
} // namespace

class frmMainPresenceTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<frmMain> m_window;

    frmMain& open() {
        m_window = std::make_unique<frmMain>(startWith());
        m_window->show();
        return *m_window;
    }

    // A while for a second, unwanted, line to show.
    static void settle() { QTest::qWait(400); }

private slots:
    void cleanup() { m_window.reset(); }

    void theReadersPortGoneWhileIdleIsClosedAndTheNextReadSaysSo() {
        Reader reader;
        QVERIFY2(reader.started, qPrintable(reader.sim.errorText()));
        frmMain& w = open();
        QVERIFY(scanFindsReader(w));

        QVERIFY(reader.sim.ok(QStringLiteral("unplug")));
        QTRY_COMPARE_WITH_TIMEOUT(count(w, "COM1 is removed and closed"), 1, kEventWaitMs);
        settle();
        QCOMPARE(count(w, "COM1 is removed and closed"), 1);
        QVERIFY(!w.link().PortOpen());
        // The handlers leave the buttons as they were.
        QVERIFY(w.cmdShowTKL482->isEnabled());
        QVERIFY(w.cmdApply->isEnabled());

        w.cmdShowTKL482->click();
        QVERIFY(logged(w, kPortClosed));
        QVERIFY(logged(w, kReadNg));
        QVERIFY(!w.cmdShowTKL482->isEnabled()); // recomputed by the Read: the port is closed

        QVERIFY(reader.sim.ok(QStringLiteral("plug")));
        QTRY_COMPARE_WITH_TIMEOUT(count(w, "COM1 is plug-in"), 1, kEventWaitMs);
        QVERIFY(!w.link().PortOpen()); // AutoScan opens it again, nothing else
        QVERIFY(scanFindsReader(w));
    }

    void theReadersPortGoneDuringAReadEndsTheRead() {
        Reader reader({"--pace"}); // at wire speed, so the read lasts
        QVERIFY2(reader.started, qPrintable(reader.sim.errorText()));
        frmMain& w = open();
        QVERIFY(scanFindsReader(w));
        QVERIFY(w.chkQuickMode->isChecked());

        bool unplugged = false;
        QTimer unplugger;
        unplugger.setInterval(10);
        connect(&unplugger, &QTimer::timeout, [&] {
            if (!unplugged && w.link().Busy() && w.CommandBusy > 0)
                unplugged = reader.sim.ok(QStringLiteral("unplug")).has_value();
        });
        unplugger.start();
        w.cmdShowTKL482->click(); // returns when the Read has ended
        unplugger.stop();
        QVERIFY(unplugged);

        QVERIFY(logged(w, kReadNg));
        QVERIFY(!logged(w, kReadOk));
        QCOMPARE(w.CommandBusy, 0);
        QVERIFY(!w.link().Busy());
        QVERIFY(!w.link().PortOpen());
        QTRY_COMPARE_WITH_TIMEOUT(count(w, "COM1 is removed and closed"), 1, kEventWaitMs);
        settle();
        QCOMPARE(count(w, "COM1 is removed and closed"), 1);

        // The step that met the closed port says NG, and so does the Read; the command after
        // the removal found the port closed.
        const QStringList m = messages(w);
        const auto removedAt = m.indexOf(QStringLiteral("COM1 is removed and closed"));
        const auto closedAt = m.indexOf(QString::fromLatin1(kPortClosed));
        const auto readNgAt = m.indexOf(QString::fromLatin1(kReadNg));
        QVERIFY2(closedAt > removedAt, qPrintable(m.join('\n')));
        QVERIFY2(readNgAt > closedAt, qPrintable(m.join('\n')));
        bool stepNg = false;
        for (qsizetype i = removedAt; i < readNgAt; ++i)
            stepNg = stepNg || (m[i].startsWith(QStringLiteral("Step ")) &&
                                m[i].endsWith(QStringLiteral(" NG")));
        QVERIFY2(stepNg, qPrintable(m.join('\n')));

        // The commands follow the closed port; AutoScan finds the reader once it is back.
        QVERIFY(!w.cmdShowTKL482->isEnabled());
        QVERIFY(w.cmdAutoScan->isEnabled());
        QVERIFY(reader.sim.ok(QStringLiteral("plug")));
        QTRY_COMPARE_WITH_TIMEOUT(count(w, "COM1 is plug-in"), 1, kEventWaitMs);
        QVERIFY(scanFindsReader(w));
        w.cmdShowTKL482->click();
        QVERIFY(logged(w, kReadOk));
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
        w.cmdShowTKL482->click();
        QVERIFY(logged(w, kReadOk));
    }
};

TKL482_WINDOW_TEST_MAIN(frmMainPresenceTest)
#include "frmMainPresenceTest.moc"
