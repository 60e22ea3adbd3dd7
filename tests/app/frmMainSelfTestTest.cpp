// The EEPROM self-test of the test mode against the virtual reader.
#include "WindowTestMain.h"
#include "WindowTestSupport.h"
#include "app/CardTestTexts.h"
#include "app/LampWidget.h"
#include "app/WindowTexts.h"
#include "app/frmMain.h"
#include "keyboard/TextBoxEx.h"

#include <QComboBox>
#include <QPushButton>
#include <QTimer>

using namespace tkl482::test::window;
using namespace CardTestTexts;

namespace {

// Lamp colours the tests expect: grey while the self-test runs, green after a pass, red after a
// failure, a cancel or a start with the port closed.
const QColor kGrey(128, 128, 128);
const QColor kGreen(0, 255, 0);
const QColor kRed(255, 0, 0);

// Shape1 is looked up as a plain QWidget and then cast, so it has to be a LampWidget for its
// colour to be read.
QColor lamp(const frmMain& w) {
    return qobject_cast<const LampWidget*>(child<QWidget>(w, "Shape1"))->Color();
}

// Button captions mark their shortcut letter with '&'. The text is compared without it, on a copy,
// because remove() changes the string it is called on.
QString plain(const QString& caption) {
    return QString(caption).remove(QLatin1Char('&'));
}

// The 32 block lines of one pattern.
QStringList blockLines(const char* pattern, int blocks = 32) {
    // A block is 16 bytes, so a runs 0, 16, 32 and so on. With the default 32 blocks the last line
    // reads 496~511, which covers 512 bytes.
    QStringList lines;
    for (int a = 0; a < blocks * 16; a += 16)
        lines << QStringLiteral("Write 0x%1 to EEPROM %2~%3 byte OK")
                     .arg(QLatin1String(pattern))
                     .arg(a)
                     .arg(a + 15);
    return lines;
}

} // namespace

// Each test finds the virtual reader, clicks cmdTest and then judges the log lines added since,
// the lamp and the buttons. The click returns only when the self-test has ended, so whatever must
// happen or be seen during it goes through an ActWhileBusy set up before the click.
class frmMainSelfTestTest : public QObject, private WindowFixture {
    Q_OBJECT

private:
    // A window in test mode with the reader found.
    frmMain* openFound() {
        return openWithReaderFound(m_reader, m_window, {QStringLiteral("DIAGNOSE")});
    }
    // Needs m_reader, so a window must have been opened with openFound() first.
    bool sim(const QString& command) const { return m_reader->sim.ok(command).has_value(); }

    // After any end of the test the window is as after any operation.
    static void checkIdle(const frmMain& w, bool portOpen = true) {
        // A failed check in here returns from this helper only. Qt Test records the failure, but
        // the calling test goes on.
        QVERIFY(!w.busy().testRunning());
        QCOMPARE(w.busy().depth(), 0);
        QCOMPARE(plain(child<QPushButton>(w, "cmdTest")->text()), QStringLiteral("Test EEPROM"));
        QVERIFY(child<QPushButton>(w, "cmdAutoScan")->isEnabled());
        QVERIFY(child<QPushButton>(w, "cmdExit")->isEnabled());
        // These four need an open port, so they follow portOpen, while AutoScan and Exit above
        // stay enabled either way.
        for (const QPushButton* b :
             {child<QPushButton>(w, "cmdTest"), child<QPushButton>(w, "cmdShowTKL482"),
              child<QPushButton>(w, "cmdApply"), child<QPushButton>(w, "cmdInitialize")})
            QCOMPARE(b->isEnabled(), portOpen);
    }

private slots:
    // Qt Test runs this after every test function, also when a failed check made it return early.
    void cleanup() { closeAll(); }

    void aPassedTestLeavesTheEepromErased() {
        TKL482_OPEN_FOUND(w, openFound());
        // Settings away from the erased state: language Germany, a prefix.
        QVERIFY(sim(QStringLiteral("set 210 02")));
        // 41 and 42 are the characters A and B. The zeros after them do not show up in the prefix
        // box below.
        QVERIFY(sim(QStringLiteral("set 160 41420000")));
        // Reading first proves that the window shows values other than the erased ones, so the
        // checks after the test cannot pass on leftovers.
        child<QPushButton>(w, "cmdShowTKL482")->click();
        QCOMPARE(child<QComboBox>(w, "cboLanguage")->currentText(), QStringLiteral("Germany"));
        QCOMPARE(child<TextBoxEx>(w, "txtPrefix")->Text(), QByteArray("AB"));
        const int logBefore = messages(w).size();
        QColor lampWhileRunning;
        QString captionWhileRunning;
        bool cardReadEnabled = true;
        ActWhileBusy watch([&] { return w.busy().testRunning(); },
                           [&] {
                               // These states last only as long as the test, so they are copied
                               // here and compared after the click. The starting values would fail
                               // those comparisons if this never ran.
                               lampWhileRunning = lamp(w);
                               captionWhileRunning =
                                   plain(child<QPushButton>(w, "cmdTest")->text());
                               // No card command may come between the test's writes.
                               cardReadEnabled =
                                   child<QPushButton>(w, "cmdReadCardInfo")->isEnabled();
                           });
        child<QPushButton>(w, "cmdTest")->click();
        watch.stop();

        // What the reader held is kept before the first write.
        const QStringList log = messages(w).mid(logBefore);
        // Guards the log[1] below.
        QVERIFY(log.size() > 1);
        QVERIFY2(log[1].startsWith(QStringLiteral("Backup of the reader's settings: ")),
                 qPrintable(log[1]));
        // The full text of the backup line is not known beforehand, so it is taken from the log
        // itself once its beginning has been checked. In all 71 lines are expected: 2 + 32 + 2 +
        // 32 + 3.
        const QStringList expected = QStringList{kTestBegin, log[1]} + blockLines("A5") +
                                     QStringList{kReadEepromOk, kCheckEepromOk} + blockLines("FF") +
                                     QStringList{kReadEepromOk, kCheckEepromOk, kTestOk};
        QCOMPARE(messages(w).mid(logBefore), expected);
        QCOMPARE(lampWhileRunning, kGrey);
        QCOMPARE(captionWhileRunning, QStringLiteral("Cancel"));
        QVERIFY(!cardReadEnabled);
        QVERIFY(child<QPushButton>(w, "cmdReadCardInfo")->isEnabled());
        QCOMPARE(lamp(w), kGreen);
        checkIdle(w);
        // Two hex digits a byte: 512 bytes of FF, the second pattern, give 1024 times F.
        QCOMPARE(m_reader->get(0, 512), QString(1024, QLatin1Char('F')));

        // A read-all now gives the erased reader's settings.
        child<QPushButton>(w, "cmdShowTKL482")->click();
        QVERIFY(logged(w, WindowTexts::kReadOk));
        QCOMPARE(child<QComboBox>(w, "cboLanguage")->currentText(), QStringLiteral("USA"));
        QCOMPARE(child<QComboBox>(w, "cboBaudRate")->currentText(), QStringLiteral("19200"));
        QCOMPARE(child<QComboBox>(w, "cboDelimiter")->currentText(), QStringLiteral("CR+LF"));
        QVERIFY(child<TextBoxEx>(w, "txtPrefix")->Text().isEmpty());
    }

    // A second click on the button, or a close of the window, stops the test after the block
    // in progress.
    void aCancelledTestEndsRed_data() {
        QTest::addColumn<bool>("byClose");
        QTest::newRow("second click") << false;
        QTest::newRow("close") << true;
    }

    void aCancelledTestEndsRed() {
        QFETCH(bool, byClose);
        TKL482_OPEN_FOUND(w, openFound());
        // Three more lines than this are the begin line, the backup line and the first block's
        // line, so the cancel comes after at least one write.
        const int logBefore = messages(w).size();
        // Starts as true so that the check for a refused close fails if close() was never called.
        bool closed = true;
        // Cancel while the first pattern is being written.
        ActWhileBusy canceller([&] { return messages(w).size() >= logBefore + 3; },
                               [&] {
                                   QCOMPARE(plain(child<QPushButton>(w, "cmdTest")->text()),
                                            QStringLiteral("Cancel"));
                                   // The test's own button has to stay usable, as it is now the
                                   // way to cancel.
                                   QVERIFY(child<QPushButton>(w, "cmdTest")->isEnabled());
                                   QVERIFY(!child<QPushButton>(w, "cmdAutoScan")->isEnabled());
                                   if (byClose)
                                       closed = w.close();
                                   else
                                       child<QPushButton>(w, "cmdTest")->click();
                               });
        child<QPushButton>(w, "cmdTest")->click();
        canceller.stop();
        QCOMPARE(canceller.acted(), 1);
        const QStringList log = messages(w).mid(logBefore);
        // Four lines keep the first line and the last two from overlapping.
        QVERIFY2(log.size() >= 4, qPrintable(log.join(QLatin1Char('\n'))));
        QCOMPARE(log.first(), QString::fromLatin1(kTestBegin));
        QCOMPARE(log.mid(log.size() - 2), (QStringList{kCancel, kTestNg}));
        // The cancel took effect before the first pattern was read back.
        QVERIFY(!log.contains(QString::fromLatin1(kReadEepromOk)));
        QCOMPARE(lamp(w), kRed);
        checkIdle(w);
        if (byClose) {
            // The close during the test only cancelled it: the window stayed and counted no
            // accepted close. With the test over, the same call succeeds.
            QVERIFY(!closed);
            QVERIFY(w.isVisible());
            QCOMPARE(w.closesAccepted(), 0);
            QVERIFY(w.close());
        }
    }

    // The first failing step ends the test with its NG line.
    void aFailingStepEndsTheTest_data() {
        QTest::addColumn<QString>("fault");
        // The last lines the log must end with. mid(28) keeps the final four block lines, 448~463
        // to 496~511, which shows that every write went through before the read-back failed.
        QTest::addColumn<QStringList>("tail");
        // Set once the backup read is over, so that it hits the test's own dumps.
        QTest::addColumn<bool>("afterBackup");
        // A worn cell: the writes are acknowledged, the dump shows the old byte.
        QTest::newRow("stuck byte")
            << "stuck-byte 300 5A"
            << (blockLines("A5").mid(28) + QStringList{kReadEepromOk, kCheckEepromNg, kTestNg})
            << false;
        QTest::newRow("dumps disagree")
            << "dump-differ 1" << (blockLines("A5").mid(28) + QStringList{kReadEepromNg, kTestNg})
            << true;
        // The first block fails after three refusals of register 0, and no further block is tried.
        QTest::newRow("write refused")
            << "nak-write on"
            << QStringList{QStringLiteral("SetRegister - Reg=0, Err=N07"),
                           QStringLiteral("SetRegister - Reg=0, Err=N07"),
                           QStringLiteral("SetRegister - Reg=0, Err=N07"),
                           QStringLiteral("Write 0xA5 to EEPROM 0~15 byte NG"), kTestNg}
            << false;
    }

    void aFailingStepEndsTheTest() {
        QFETCH(QString, fault);
        QFETCH(QStringList, tail);
        QFETCH(bool, afterBackup);
        TKL482_OPEN_FOUND(w, openFound());
        if (!afterBackup)
            QVERIFY(sim(fault));
        const int logBefore = messages(w).size();
        ActWhileBusy arm(
            [&] {
                // False throughout for the rows whose fault is already set, so it is not sent
                // twice.
                return afterBackup && messages(w).mid(logBefore).size() >= 3; // the first block
            },
            [&] { QVERIFY(sim(fault)); });
        child<QPushButton>(w, "cmdTest")->click();
        arm.stop();
        const QStringList log = messages(w).mid(logBefore);
        QVERIFY2(log.size() >= tail.size(), qPrintable(log.join(QLatin1Char('\n'))));
        // Only the end is compared, since the lines before it differ from row to row.
        QCOMPARE(log.mid(log.size() - tail.size()), tail);
        QCOMPARE(lamp(w), kRed);
        checkIdle(w);
    }

    void withThePortClosedNothingIsLogged() {
        TKL482_OPEN_FOUND(w, openFound());
        // Closed directly on the link, not by a command of the window, so the buttons are not
        // recomputed yet.
        w.link().setPortOpen(false);
        QVERIFY(child<QPushButton>(w, "cmdTest")->isEnabled()); // as the last operation left it
        const int logBefore = messages(w).size();
        child<QPushButton>(w, "cmdTest")->click();
        // Not even the begin line appears; the red lamp is what shows the refusal.
        QCOMPARE(messages(w).size(), logBefore);
        QCOMPARE(lamp(w), kRed);
        // The click has recomputed the buttons, so the four that need the port are now disabled.
        checkIdle(w, false);
    }
};

TKL482_WINDOW_TEST_MAIN(frmMainSelfTestTest)
#include "frmMainSelfTestTest.moc"
