// AutoScan and the self-test as long work: progress, the Stop button, the reasons no reader was
// found, and the header once the reader's port has gone.
#include "WindowTestMain.h"
#include "WindowTestSupport.h"
#include "app/CardTestTexts.h"
#include "app/WindowTexts.h"
#include "app/frmMain.h"
#include "config/reader/ReaderSession.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <memory>

using namespace tkl482::test::window;

namespace {
constexpr int kEventWaitMs = 15000; // generous: machines are loaded while the tests run
// A stop must end AutoScan well before a silent speed's 500 ms reply wait would; the rest is
// margin for a loaded machine.
constexpr qint64 kStopWithinMs = 600;

bool scanLineLogged(const frmMain& w) {
    for (const QString& m : messages(w)) {
        if (m.startsWith(QStringLiteral("Scan COM")))
            return true;
    }
    return false;
}

// A message box's informative text, as it was when it opened.
struct InformativeTexts {
    InformativeTexts() {
        timer.setInterval(5);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box && box != last) {
                last = box;
                texts << box->informativeText();
                logAtBox = window ? messages(*window) : QStringList();
            }
        });
        timer.start();
    }
    QTimer timer;
    QPointer<QMessageBox> last;
    const frmMain* window = nullptr;
    QStringList texts;
    QStringList logAtBox;
};
} // namespace

class frmMainScanTest : public QObject, private WindowFixture {
    Q_OBJECT

private:
    frmMain& open(QStringList arguments = {}) {
        m_window = std::make_unique<frmMain>(startWith(std::move(arguments)));
        m_window->show();
        return *m_window;
    }

private slots:
    void cleanup() { closeAll(); }

    // Three ports without a reader, each for its own reason: in the log before the box, and in
    // the box.
    void theNotFoundBoxNamesEachPortAndWhy() {
        SimProcess silent({QStringLiteral("--silent")});
        QVERIFY2(silent.isRunning(), qPrintable(silent.errorText()));
        SimProcess other({QStringLiteral("--product"), QStringLiteral("ABC-100,Barcode Scanner")});
        QVERIFY2(other.isRunning(), qPrintable(other.errorText()));
        ScopedPorts ports(QStringLiteral("COM1=/nonexistent/tkl482-reader;COM2=") +
                          silent.linkPath() + QStringLiteral(";COM3=") + other.linkPath());
        frmMain& w = open();
        const QStringList reasons = {
            QStringLiteral("COM1: /nonexistent/tkl482-reader: no such device"),
            QStringLiteral("COM2 (%1): opened, but nothing answered").arg(silent.linkPath()),
            QStringLiteral("COM3: ABC-100 is not a TKL482")};

        InformativeTexts informative;
        informative.window = &w;
        BoxDismisser boxes;
        child<QPushButton>(w, "cmdAutoScan")->click();
        QCOMPARE(boxes.texts, QStringList{QString::fromLatin1(ReaderSession::kNotFound)});
        QCOMPARE(informative.texts, QStringList{reasons.join(QLatin1Char('\n'))});
        QCOMPARE(informative.logAtBox.mid(informative.logAtBox.size() - 3), reasons);
        QVERIFY(!child<QPushButton>(w, "cmdStop")->isVisible());
    }

    // Stopped from the window while a silent port is asked: over at once, logged as a stop,
    // no box; the progress named the port and speed being tried.
    void autoScanStoppedFromTheWindowEndsSoon() {
        SimProcess first({QStringLiteral("--silent")});
        SimProcess second({QStringLiteral("--silent")});
        QVERIFY(first.isRunning() && second.isRunning());
        ScopedPorts ports(QStringLiteral("COM1=") + first.linkPath() + QStringLiteral(";COM2=") +
                          second.linkPath());
        frmMain& w = open();
        auto* stop = child<QPushButton>(w, "cmdStop");
        // Never reached by a key: no focus to take a Space or Return typed by a reader.
        QCOMPARE(stop->focusPolicy(), Qt::NoFocus);
        QVERIFY(!stop->isVisible());

        QElapsedTimer sinceStop;
        QString progressShown;
        bool stopShown = false;
        ActWhileBusy act([&] { return scanLineLogged(w); },
                         [&] {
                             progressShown = child<QProgressBar>(w, "progressBar")->text();
                             stopShown = stop->isVisible() && stop->isEnabled();
                             sinceStop.start();
                             stop->click();
                         });
        BoxDismisser boxes;
        child<QPushButton>(w, "cmdAutoScan")->click();
        const qint64 took = sinceStop.isValid() ? sinceStop.elapsed() : -1;
        QCOMPARE(act.acted(), 1);
        QVERIFY(stopShown);
        QVERIFY2(progressShown.startsWith(QStringLiteral("COM1 at ")), qPrintable(progressShown));
        QVERIFY2(took >= 0 && took < kStopWithinMs, qPrintable(QString::number(took)));
        QVERIFY(logged(w, "AutoScan stopped"));
        QVERIFY(boxes.texts.isEmpty());
        QVERIFY(!stop->isVisible());
        QVERIFY(child<QPushButton>(w, "cmdAutoScan")->isEnabled());
        QVERIFY(!w.link().PortOpen());
    }

    // The self-test shows the block it is at and stops from the same button.
    void theSelfTestShowsItsBlockAndStops() {
        TKL482_OPEN_FOUND(w, openWithReaderFound(m_reader, m_window, {QStringLiteral("DIAGNOSE")}));
        QString progressShown;
        ActWhileBusy act([&] { return logged(w, "Write 0xA5 to EEPROM 16~31 byte OK"); },
                         [&] {
                             progressShown = child<QProgressBar>(w, "progressBar")->text();
                             child<QPushButton>(w, "cmdStop")->click();
                         });
        child<QPushButton>(w, "cmdTest")->click();
        QCOMPARE(act.acted(), 1);
        QVERIFY2(progressShown.startsWith(QStringLiteral("Block ")) &&
                     progressShown.endsWith(QStringLiteral(" of 64")),
                 qPrintable(progressShown));
        QVERIFY(logged(w, CardTestTexts::kCancel));
        QCOMPARE(messages(w).last(), QStringLiteral("Test EEPROM NG"));
        QVERIFY(!child<QPushButton>(w, "cmdStop")->isVisible());
    }

    // Once the reader's port has gone, the header says so and each reader command points to
    // AutoScan instead of failing on the closed port.
    void afterAnUnplugTheCommandsPointToAutoScan_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("command");
        const auto row = [](const char* button, const char* command) {
            QTest::newRow(command) << QString::fromLatin1(button) << QString::fromLatin1(command);
        };
        row("cmdShowTKL482", WindowTexts::kReadCommand);
        row("cmdApply", WindowTexts::kWriteCommand);
        row("cmdInitialize", WindowTexts::kDefaultCommand);
    }
    void afterAnUnplugTheCommandsPointToAutoScan() {
        QFETCH(QString, button);
        QFETCH(QString, command);
        TKL482_OPEN_FOUND(w, openWithReaderFound(m_reader, m_window));
        QVERIFY(m_reader->sim.ok(QStringLiteral("unplug")));
        QTRY_COMPARE_WITH_TIMEOUT(count(w, "COM1 is removed and closed"), 1, kEventWaitMs);
        QCOMPARE(child<QLabel>(w, "labPort")->text(), QStringLiteral("COM1 \u2014 removed"));
        child<QPushButton>(w, button)->click();
        const QByteArray hint = WindowTexts::NoReader(command.toLatin1().constData(), true, 1);
        QCOMPARE(messages(w).last(), QString::fromLatin1(hint));
        QVERIFY(!logged(w, "SendVexaCMD - Port is Close!"));
        QVERIFY(!child<QPushButton>(w, button)->isEnabled());
        QCOMPARE(child<QLabel>(w, "labPort")->text(), QStringLiteral("COM1 \u2014 removed"));
    }
};

TKL482_WINDOW_TEST_MAIN(frmMainScanTest)
#include "frmMainScanTest.moc"
