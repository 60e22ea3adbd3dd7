// The window against a reader that goes away in the middle of an operation, or answers badly:
// every operation ends with its NG line in bounded time, the window stays usable, and no control
// shows a value the reader does not hold.
#include "WindowTestMain.h"
#include "WindowTestSupport.h"
#include "app/WindowTexts.h"
#include "app/frmMain.h"
#include "controls/ucTextScroll.h"
#include "keyboard/TextBoxEx.h"

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <initializer_list>
#include <memory>
#include <stdexcept>

using namespace WindowTexts;
using namespace tkl482::test::window;

namespace {
constexpr int kEventWaitMs = 15000; // generous: machines are loaded while the tests run
// An operation against a reader that stops answering ends within its reply windows; far less
// than this even on a loaded machine.
constexpr int kOperationBoundMs = 60000;
// A while for a second, unwanted, line to show.
constexpr int kSettleMs = 400;
constexpr char kPortClosed[] = "SendVexaCMD - Port is Close!";

enum class Operation { Read, Write, Default };

// Everything a Read fills in, as text, to compare the window before and after.
QStringList settingsShown(const frmMain& w) {
    QStringList out;
    for (const QComboBox* c :
         {child<QComboBox>(w, "cboLanguage"), child<QComboBox>(w, "cboBaudRate"),
          child<QComboBox>(w, "cboDelimiter"), child<QComboBox>(w, "cboCardNumericSys"),
          child<QComboBox>(w, "cboCardIDSequence"), child<QComboBox>(w, "cboEMCardIDSequence")})
        out << c->objectName() + QLatin1Char('=') + c->currentText();
    for (const QCheckBox* c :
         {child<QCheckBox>(w, "chkCardType"), child<QCheckBox>(w, "chkOutputByTable"),
          child<QCheckBox>(w, "chkUseRightKeypad"), child<QCheckBox>(w, "chkWithoutLeadingZeros")})
        out << c->objectName() + QLatin1Char('=') + QString::number(c->isChecked());
    for (const TextBoxEx* t : {child<TextBoxEx>(w, "txtPrefix"), child<TextBoxEx>(w, "txtPostfix"),
                               child<TextBoxEx>(w, "txtOnRemove")})
        out << t->objectName() + QLatin1Char('=') + QString::fromLatin1(t->Text().toHex());
    for (int i = 0; i < frmMain::kFilterCount; ++i)
        out << QStringLiteral("filter%1=%2,%3,%4")
                   .arg(i)
                   .arg(child<ucTextScroll>(w, "oCardSNLen", i)->SelStart())
                   .arg(child<ucTextScroll>(w, "oCardSNLen", i)->SelLength())
                   .arg(child<QLabel>(w, "labCardLen", i)->text());
    for (int i = 0; i < child<QListWidget>(w, "lstTable")->count(); ++i)
        out << QStringLiteral("entry%1=%2,%3")
                   .arg(i)
                   .arg(child<QListWidget>(w, "lstTable")->item(i)->text())
                   .arg(child<QListWidget>(w, "lstTable")->item(i)->checkState());
    return out;
}

// Settings that differ from an erased reader's, so that a Write has registers to write.
void editSettings(frmMain& w) {
    child<QComboBox>(w, "cboLanguage")->setCurrentIndex(1); // France
    child<QCheckBox>(w, "chkCardType")->click();
    child<TextBoxEx>(w, "txtPrefix")->setText("X\r");
    child<ucTextScroll>(w, "oCardSNLen", 2)->setSelStart(3);
    child<ucTextScroll>(w, "oCardSNLen", 2)->setSelLength(4);
}

// Clicks a page of the settings tabs as a user would; true when it came to the front.
bool clickTab(QTabWidget* tabs, int index) {
    QTabBar* bar = tabs->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
    return tabs->currentIndex() == index;
}

// Runs a button's handler from the event loop and waits until it has ended with one of the
// given log lines. The handler runs its operation in a loop of its own, so the wait sees it end
// however long it took: the bound is checked on the time it took.
bool clickAndWaitFor(frmMain& w, QPushButton* button, std::initializer_list<const char*> lines) {
    QElapsedTimer clock;
    clock.start();
    QTimer::singleShot(0, button, &QPushButton::click);
    const bool ended = QTest::qWaitFor(
        [&] {
            return w.busy().depth() == 0 &&
                   std::any_of(lines.begin(), lines.end(),
                               [&](const char* line) { return count(w, line) > 0; });
        },
        kOperationBoundMs);
    const qint64 elapsedMs = clock.elapsed();
    if (ended && elapsedMs < kOperationBoundMs)
        return true;
    qWarning("%s after %lld ms:\n%s", ended ? "ended" : "not ended", elapsedMs,
             qPrintable(messages(w).join(QLatin1Char('\n'))));
    return false;
}
} // namespace

Q_DECLARE_METATYPE(Operation)

class frmMainFaultsTest : public QObject, private WindowFixture {
    Q_OBJECT

private:
    QTemporaryDir m_defaults;

    // A virtual reader started with these arguments, found by a window's AutoScan.
    frmMain* openFound(QStringList readerArguments = {}) {
        frmMain::StartInfo start = startWith();
        start.defaultIniFolders = {m_defaults.path()};
        return openWithReaderFound(m_reader, m_window, std::move(start),
                                   std::move(readerArguments));
    }

private slots:
    void initTestCase() {
        QVERIFY(writeDefaults(m_defaults.path(), {{"Language=255", "Language=2"},
                                                  {"Delimiter=255", "Delimiter=1"},
                                                  {"DisplayCardType=False", "DisplayCardType=True"},
                                                  {"AutoRead=1", "AutoRead=0"}}));
    }
    void cleanup() { closeAll(); }

    void readerUnpluggedDuringAnOperation_data() {
        QTest::addColumn<Operation>("operation");
        QTest::addColumn<QString>("ngLine");
        QTest::addColumn<QString>("language"); // register 210 once the settings are written
        // The reader's port goes while the image comes, at the Read's first wait.
        QTest::newRow("quick read, in the dump") << Operation::Read << kReadNg << "01";
        QTest::newRow("write") << Operation::Write << kWriteNg << "01";
        QTest::newRow("default") << Operation::Default << kDefaultWriteNg << "02";
    }
    void readerUnpluggedDuringAnOperation() {
        QFETCH(Operation, operation);
        QFETCH(QString, ngLine);
        QFETCH(QString, language);
        // At wire speed, and with writes that take a while, so the operation lasts.
        TKL482_OPEN_FOUND(w, openFound({"--pace", "--write-ms", "5"}));
        Reader& reader = *m_reader;
        QVERIFY(child<QCheckBox>(w, "chkQuickMode")->isChecked());
        editSettings(w);

        QPushButton* button = operation == Operation::Read ? child<QPushButton>(w, "cmdShowTKL482")
                              : operation == Operation::Write
                                  ? child<QPushButton>(w, "cmdApply")
                                  : child<QPushButton>(w, "cmdInitialize");
        // A Read loses the reader while the image comes; a Write or Default once it has
        // written something.
        const std::function<bool()> due = [&] {
            if (operation == Operation::Read)
                return messages(w).contains(QStringLiteral("Step 0.50 - Quick GetTKL482Info..."));
            return !reader.sim.writes().isEmpty();
        };
        bool unplugged = false;
        ActWhileBusy unplugger(
            [&] { return w.busy().depth() > 0 && w.link().Busy() && due(); },
            [&] { unplugged = reader.sim.ok(QStringLiteral("unplug")).has_value(); });
        const QByteArray ng = ngLine.toLatin1();
        QVERIFY(clickAndWaitFor(w, button, {ng.constData(), kReadOk, kWriteOk, kDefaultWriteOk}));
        unplugger.stop();
        QVERIFY(unplugged);

        // One clean NG line, and no OK line of the same operation.
        const QStringList m = messages(w);
        QCOMPARE(count(w, ng.constData()), 1);
        QVERIFY2(m.last() == ngLine || m.last().startsWith(QStringLiteral("COM1 is removed")),
                 qPrintable(m.join('\n')));
        for (const char* ok : {kReadOk, kWriteOk, kDefaultWriteOk})
            QVERIFY2(!logged(w, ok), qPrintable(m.join('\n')));
        if (operation == Operation::Read) {
            QVERIFY2(!logged(w, "Step 1.00 - Quick GetTKL482Info OK"), qPrintable(m.join('\n')));
            // The step that met the closed port says NG, and so does the Read; the command
            // after the removal found the port closed.
            const auto removedAt = m.indexOf(QStringLiteral("COM1 is removed and closed"));
            const auto closedAt = m.indexOf(QString::fromLatin1(kPortClosed));
            const auto readNgAt = m.indexOf(ngLine);
            QVERIFY2(removedAt >= 0, qPrintable(m.join('\n')));
            QVERIFY2(closedAt > removedAt, qPrintable(m.join('\n')));
            QVERIFY2(readNgAt > closedAt, qPrintable(m.join('\n')));
            bool stepNg = false;
            for (qsizetype i = removedAt; i < readNgAt; ++i)
                stepNg = stepNg || (m[i].startsWith(QStringLiteral("Step ")) &&
                                    m[i].endsWith(QStringLiteral(" NG")));
            QVERIFY2(stepNg, qPrintable(m.join('\n')));
        }

        // The port is closed, and the window follows it, with one line for the removal.
        QVERIFY(!w.link().PortOpen());
        QVERIFY(!w.link().Busy());
        QCOMPARE(w.busy().depth(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(count(w, "COM1 is removed and closed"), 1, kEventWaitMs);
        QTest::qWait(kSettleMs);
        QCOMPARE(count(w, "COM1 is removed and closed"), 1);
        QVERIFY(child<QPushButton>(w, "cmdAutoScan")->isEnabled());
        QVERIFY(child<QPushButton>(w, "cmdExit")->isEnabled());
        for (QPushButton* b :
             {child<QPushButton>(w, "cmdShowTKL482"), child<QPushButton>(w, "cmdApply"),
              child<QPushButton>(w, "cmdInitialize"), child<QPushButton>(w, "cmdTest")})
            QVERIFY2(!b->isEnabled(), qPrintable(b->objectName()));
        QVERIFY(clickTab(child<QTabWidget>(w, "SSTab1"), 1));
        QVERIFY(clickTab(child<QTabWidget>(w, "SSTab1"), 0));

        // The reader comes back: AutoScan and a Write complete what was left half done.
        QVERIFY(reader.sim.ok(QStringLiteral("plug")));
        QTRY_COMPARE_WITH_TIMEOUT(count(w, "COM1 is plug-in"), 1, kEventWaitMs);
        QVERIFY(!w.link().PortOpen()); // AutoScan opens it again, nothing else
        QVERIFY(scanFindsReader(w));
        QVERIFY(child<QPushButton>(w, "cmdApply")->isEnabled());
        QVERIFY(clickAndWaitFor(w, child<QPushButton>(w, "cmdApply"), {kWriteOk, kWriteNg}));
        QVERIFY(!logged(w, kWriteNg));
        QCOMPARE(reader.get(210), language);
        if (operation != Operation::Default)
            QCOMPARE(reader.get(160, 3), QStringLiteral("580DFF"));

        // A Read gives back every value the window wrote.
        const QStringList written = settingsShown(w);
        QVERIFY(clickAndWaitFor(w, child<QPushButton>(w, "cmdShowTKL482"), {kReadOk, kReadNg}));
        QCOMPARE(count(w, kReadOk), 1);
        QCOMPARE(settingsShown(w), written);
    }

    void hostileLineDuringARead_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("quick");
        // "ok" when the Read still gets the settings another way; the controls must follow the
        // outcome in every case.
        QTest::addColumn<QString>("outcome");
        // How the image step ends in Quick mode: "OK" when the image was taken, "NG" when the
        // settings had to come register by register (or not at all).
        QTest::addColumn<QString>("imageStep");
        QTest::newRow("silent") << "silent on" << true << "ng"
                                << "NG";
        QTest::newRow("bad checksum, register by register")
            << "bad-checksum on" << false << "ng" << QString();
        // The image comes whole and checked; registers are not read one by one.
        QTest::newRow("bad checksum, quick") << "bad-checksum on" << true << "ok"
                                             << "OK";
        QTest::newRow("dumps differ") << "dump-differ on" << true << "ok"
                                      << "NG";
        // An image that stops short is not taken, and its rest, when it comes, is no answer to
        // the register reads that follow.
        QTest::newRow("dump stalls") << "dump-stall on 3000" << true << "ok"
                                     << "NG";
        // An image that stalled is asked for again once its rest has come and gone by: the
        // third image comes whole.
        QTest::newRow("dump stalls twice") << "dump-stall 2 3000" << true << "ok"
                                           << "OK";
    }
    void hostileLineDuringARead() {
        QFETCH(QString, fault);
        QFETCH(bool, quick);
        QFETCH(QString, outcome);
        QFETCH(QString, imageStep);
        // A reader set up away from the window's defaults.
        TKL482_OPEN_FOUND(
            w, openFound({"--do", "set 160 4944FF", // prefix "ID"
                          "--do", "set 208 01",     // delimiter LF
                          "--do", "set 210 02",     // Germany
                          "--do", "set 224 0205",   // filter 0: from 2, 5 digits
                          "--do", "set 0 010A1B2C3D000000", "--do", "set 256 446F6F72FF"}));
        Reader& reader = *m_reader;
        child<QCheckBox>(w, "chkQuickMode")->setChecked(quick);
        QVERIFY(clickAndWaitFor(w, child<QPushButton>(w, "cmdShowTKL482"), {kReadOk, kReadNg}));
        const QStringList held = settingsShown(w);
        QVERIFY(held.contains(QStringLiteral("cboLanguage=Germany")));

        // Settings edited but not written: a failed Read must leave them as they are.
        editSettings(w);
        child<QComboBox>(w, "cboDelimiter")->setCurrentIndex(3); // TAB
        const QStringList edited = settingsShown(w);
        QVERIFY(edited != held);

        child<QTextEdit>(w, "txtView")->clear();
        QVERIFY(reader.sim.ok(fault));
        QVERIFY(clickAndWaitFor(w, child<QPushButton>(w, "cmdShowTKL482"), {kReadOk, kReadNg}));
        const QStringList m = messages(w);
        const bool readOk = logged(w, kReadOk);
        QVERIFY2(readOk != logged(w, kReadNg), qPrintable(m.join('\n')));
        QVERIFY2(readOk == (outcome == QStringLiteral("ok")), qPrintable(m.join('\n')));
        const QString imageStepEnd = QStringLiteral("Step 1.00 - Quick GetTKL482Info ");
        QCOMPARE(m.filter(imageStepEnd),
                 quick ? QStringList{imageStepEnd + imageStep} : QStringList{});
        QCOMPARE(settingsShown(w), readOk ? held : edited);
        QCOMPARE(w.busy().depth(), 0);
        QVERIFY(child<QPushButton>(w, "cmdAutoScan")->isEnabled());

        // Once the line is sound again the same window reads the reader.
        QVERIFY(reader.sim.ok(fault.section(QLatin1Char(' '), 0, 0) + QStringLiteral(" off")));
        if (fault.startsWith(QStringLiteral("dump-stall")))
            QTest::qWait(3500); // the rest of a stalled image is no answer to the next Read
        child<QTextEdit>(w, "txtView")->clear();
        if (!child<QPushButton>(w, "cmdShowTKL482")->isEnabled())
            QVERIFY(scanFindsReader(w));
        QVERIFY(clickAndWaitFor(w, child<QPushButton>(w, "cmdShowTKL482"), {kReadOk, kReadNg}));
        QCOMPARE(settingsShown(w), held);
    }

    // A failure that escapes AutoScan (here from a handler of its own progress, once the reader
    // has answered) leaves the window as a scan that found nothing: port closed, no reader
    // named, Read, Write and Default disabled, and the NG line. The next AutoScan finds the
    // reader again.
    void aFailureEscapingAutoScanLeavesNoHalfOpenConnection() {
        TKL482_OPEN_FOUND(w, openFound());
        QVERIFY(w.link().PortOpen());
        const QMetaObject::Connection thrower =
            connect(&w.link(), &ucCOMM::OnScan, this, [](const QByteArray& message) {
                if (message == "Found a reader")
                    throw std::runtime_error("probe failed");
            });
        BoxDismisser boxes;
        child<QPushButton>(w, "cmdAutoScan")->click();
        disconnect(thrower);
        QVERIFY2(logged(w, "AutoScan NG - probe failed"), qPrintable(messages(w).join('\n')));
        QVERIFY(!w.link().PortOpen());
        for (const char* name : {"cmdShowTKL482", "cmdApply", "cmdInitialize", "cmdReadCardInfo"})
            QVERIFY2(!child<QPushButton>(w, name)->isEnabled(), name);
        for (const char* name : {"cmdAutoScan", "cmdExit", "cmdOpen", "cmdSave"})
            QVERIFY2(child<QPushButton>(w, name)->isEnabled(), name);
        for (const char* name : {"labPort", "labProduct", "labROMSN", "labROMVersion"})
            QVERIFY2(child<QLabel>(w, name)->text().isEmpty(), name);
        QCOMPARE(w.busy().depth(), 0);
        QVERIFY(!w.readerBusy());

        QVERIFY(scanFindsReader(w));
        QVERIFY(w.link().PortOpen());
        QVERIFY(child<QPushButton>(w, "cmdReadCardInfo")->isEnabled());
    }
};

TKL482_WINDOW_TEST_MAIN(frmMainFaultsTest)
#include "frmMainFaultsTest.moc"
