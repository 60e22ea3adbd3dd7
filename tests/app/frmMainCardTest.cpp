// The card-information read of the "Convert Table" page: by button and by the auto-read timer,
// against the virtual reader.
#include "WindowTestMain.h"
#include "WindowTestSupport.h"
#include "app/CardTestTexts.h"
#include "app/WindowTexts.h"
#include "app/frmMain.h"
#include "config/reader/CardInfo.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>

using namespace tkl482::test::window;
using namespace CardTestTexts;

namespace {
constexpr int kEventWaitMs = 15000; // generous: machines are loaded while the tests run

// Adds a table line through the entry fields, as a user does.
void addLine(frmMain& w, int typeIndex, const QString& sn, const QString& output) {
    child<QComboBox>(w, "cboCardType")->setCurrentIndex(typeIndex);
    child<QLineEdit>(w, "txtOutputID")->setText(sn);
    child<QLineEdit>(w, "txtOutputString")->setText(output);
    child<QPushButton>(w, "cmdAddOutput")->click();
}

QString selectedText(const frmMain& w) {
    const auto items = child<QListWidget>(w, "lstTable")->selectedItems();
    return items.isEmpty() ? QString() : items.first()->text();
}

// Runs the auto-read path as the packet handler starts it; the read runs inside the
// timer's handler, so it has ended once the timer is idle.
void autoRead(frmMain& w) {
    child<QTimer>(w, "TimerAutoRead")->start();
    QTRY_VERIFY_WITH_TIMEOUT(!child<QTimer>(w, "TimerAutoRead")->isActive(), kEventWaitMs);
}

} // namespace

class frmMainCardTest : public QObject, private WindowFixture {
    Q_OBJECT

private:
    frmMain* openFound() { return openWithReaderFound(m_reader, m_window); }
    const Reader& reader() const { return *m_reader; }
    bool sim(const QString& command) const { return m_reader->sim.ok(command).has_value(); }
    // The reader types a presented card on its line, and that line starts the auto-read by
    // itself. The tests below start each read themselves, so the line's own read is let pass
    // (AutoRead unticked until the window has taken the whole line and its timer has run out)
    // and the reader's counters start from zero.
    bool present(const QString& command) const {
        frmMain& w = *m_window;
        const bool ticked = child<QCheckBox>(w, "chkAutoRead")->isChecked();
        child<QCheckBox>(w, "chkAutoRead")->setChecked(false);
        const qsizetype logBefore = child<QTextEdit>(w, "txtView")->toPlainText().size();
        bool done = sim(command);
        // Only a card makes the reader type: its number and the line's end.
        if (done && command.startsWith(QStringLiteral("card "))) {
            const QString line = command.section(QLatin1Char(' '), 2) + QStringLiteral("<CR><LF>");
            done = QTest::qWaitFor(
                [&] {
                    return child<QTextEdit>(w, "txtView")
                               ->toPlainText()
                               .mid(logBefore)
                               .contains(line) &&
                           !child<QTimer>(w, "TimerAutoRead")->isActive();
                },
                kEventWaitMs);
        }
        child<QCheckBox>(w, "chkAutoRead")->setChecked(ticked);
        return done && sim(QStringLiteral("reset-log"));
    }

private slots:
    void cleanup() { closeAll(); }

    void theCardTypeNamesAreTheListEntries() {
        // tkl482ctl names the types as the window's list does.
        for (int i = 0; i < 5; ++i)
            QCOMPARE(QString::fromLatin1(CardInfo::TypeName(i + 1)),
                     QString::fromLatin1(WindowTexts::kCardTypes[i].text));
    }

    void aCardFillsTheFieldsAndSelectsItsLine_data() {
        QTest::addColumn<QString>("card");
        QTest::addColumn<bool>("manual");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("sn");
        QTest::addColumn<QString>("line"); // selected afterwards; empty for none
        const QString line1K = QStringLiteral("[1K ] 0A1B2C3D       Door");
        const QString lineEM = QStringLiteral("[EM ] 0011223344     Gate");
        QTest::newRow("1K, button") << "card 01 0A1B2C3D" << true << "Mifare 1K"
                                    << "0A1B2C3D" << line1K;
        QTest::newRow("1K, timer") << "card 01 0A1B2C3D" << false << "Mifare 1K"
                                   << "0A1B2C3D" << line1K;
        QTest::newRow("EM") << "card 05 0011223344" << true << "EM125K"
                            << "0011223344" << lineEM;
        QTest::newRow("not in the table") << "card 02 0A1B2C3D" << true << "Mifare 4K"
                                          << "0A1B2C3D" << QString();
        QTest::newRow("UltraLight") << "card 03 04A1B2C3D4E5F6" << false << "UltraLight"
                                    << "04A1B2C3D4E5F6" << QString();
    }

    void aCardFillsTheFieldsAndSelectsItsLine() {
        QFETCH(QString, card);
        QFETCH(bool, manual);
        QFETCH(QString, type);
        QFETCH(QString, sn);
        QFETCH(QString, line);
        TKL482_OPEN_FOUND(w, openFound());
        QVERIFY(child<QPushButton>(w, "cmdReadCardInfo")->isEnabled());
        addLine(w, 4, QStringLiteral("0011223344"), QStringLiteral("Gate"));
        addLine(w, 0, QStringLiteral("0A1B2C3D"), QStringLiteral("Door"));
        QCOMPARE(child<QListWidget>(w, "lstTable")->count(), 2);
        // Another line selected and other values in the fields before the read.
        child<QListWidget>(w, "lstTable")->setCurrentRow(1);
        child<QComboBox>(w, "cboCardType")->setCurrentIndex(2);
        child<QLineEdit>(w, "txtOutputID")->setText(QStringLiteral("99999999999999"));
        QVERIFY(present(card));
        const int logBefore = messages(w).size();

        if (manual)
            child<QPushButton>(w, "cmdReadCardInfo")->click();
        else
            autoRead(w);

        QCOMPARE(child<QComboBox>(w, "cboCardType")->currentText(), type);
        QCOMPARE(child<QLineEdit>(w, "txtOutputID")->text(), sn);
        QCOMPARE(selectedText(w), line);
        QCOMPARE(messages(w).size(), logBefore);
        QCOMPARE(cardReads(reader()), 2);
        QCOMPARE(w.busy().depth(), 0);
        QVERIFY(child<QPushButton>(w, "cmdReadCardInfo")->isEnabled());
        QVERIFY(child<QPushButton>(w, "cmdShowTKL482")->isEnabled());
    }

    // Every answer that is not a card: what the button and the timer make of it.
    void answersWithoutACard_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("manual");
        QTest::addColumn<QStringList>("logged");
        QTest::addColumn<QString>("sn"); // txtOutputID afterwards
        QTest::addColumn<int>("reads");
        QTest::addColumn<bool>("selected"); // the line of the fields selected afterwards
        const QString kept = QStringLiteral("12345678");
        QTest::newRow("no card, button")
            << "remove" << true << QStringList{kEmpty} << kept << 4 << true;
        QTest::newRow("no card, timer")
            << "remove" << false << QStringList{} << QString() << 4 << false;
        QTest::newRow("type 06, button")
            << "card 06 0A1B2C3D" << true << QStringList{kErrorType} << kept << 2 << true;
        QTest::newRow("type 06, timer")
            << "card 06 0A1B2C3D" << false << QStringList{kErrorType} << kept << 2 << true;
        // No answer: the selection was cleared before asking and stays so.
        QTest::newRow("silent, button")
            << "silent on" << true << QStringList{kCantGetCardInfo} << kept << 0 << false;
        QTest::newRow("silent, timer")
            << "silent on" << false << QStringList{} << kept << 0 << false;
    }

    void answersWithoutACard() {
        QFETCH(QString, fault);
        QFETCH(bool, manual);
        QFETCH(QStringList, logged);
        QFETCH(QString, sn);
        QFETCH(int, reads);
        QFETCH(bool, selected);
        TKL482_OPEN_FOUND(w, openFound());
        addLine(w, 0, QStringLiteral("12345678"), QStringLiteral("Door"));
        child<QListWidget>(w, "lstTable")->setCurrentRow(0);
        QCOMPARE(child<QLineEdit>(w, "txtOutputID")->text(), QStringLiteral("12345678"));
        QVERIFY(present(fault));
        const int logBefore = messages(w).size();

        if (manual)
            child<QPushButton>(w, "cmdReadCardInfo")->click();
        else
            autoRead(w);

        // The reader's echoed line leaves the log's line open, so the next message starts with
        // a blank line.
        QStringList after = messages(w).mid(logBefore);
        after.removeAll(QString());
        QCOMPARE(after, logged);
        QCOMPARE(child<QLineEdit>(w, "txtOutputID")->text(), sn);
        QCOMPARE(child<QComboBox>(w, "cboCardType")->currentText(), QStringLiteral("Mifare 1K"));
        QCOMPARE(cardReads(reader()), reads);
        QCOMPARE(selectedText(w),
                 selected ? QStringLiteral("[1K ] 12345678       Door") : QString());
        QVERIFY(child<QPushButton>(w, "cmdReadCardInfo")->isEnabled());
        QVERIFY(child<QPushButton>(w, "cmdAutoScan")->isEnabled());
    }

    // What the reader types when a card is presented starts the read by itself: the card's
    // line shows in the log and its type and S/N fill the entry fields.
    void aPresentedCardIsReadByItself() {
        TKL482_OPEN_FOUND(w, openFound());
        QVERIFY(sim(QStringLiteral("card 02 0A1B2C3D")));
        QTRY_COMPARE_WITH_TIMEOUT(child<QLineEdit>(w, "txtOutputID")->text(),
                                  QStringLiteral("0A1B2C3D"), kEventWaitMs);
        QCOMPARE(child<QComboBox>(w, "cboCardType")->currentText(), QStringLiteral("Mifare 4K"));
        QVERIFY(child<QTextEdit>(w, "txtView")
                    ->toPlainText()
                    .contains(QStringLiteral("0A1B2C3D<CR><LF>")));
        QCOMPARE(cardReads(reader()), 2);
    }

    void autoReadUntickedChangesNothing() {
        TKL482_OPEN_FOUND(w, openFound());
        child<QCheckBox>(w, "chkAutoRead")->setChecked(false);
        child<QLineEdit>(w, "txtOutputID")->setText(QStringLiteral("12345678"));
        QVERIFY(present(QStringLiteral("card 02 0A1B2C3D")));
        const int logBefore = messages(w).size();
        autoRead(w);
        QCOMPARE(cardReads(reader()), 0);
        QCOMPARE(child<QLineEdit>(w, "txtOutputID")->text(), QStringLiteral("12345678"));
        QCOMPARE(child<QComboBox>(w, "cboCardType")->currentText(), QStringLiteral("Mifare 1K"));
        QCOMPARE(messages(w).size(), logBefore);
    }

    // While a Read runs, neither the button nor the timer sends the card command; the timer
    // reads the card once the Read has ended.
    void noCardReadDuringARead() {
        TKL482_OPEN_FOUND(w, openFound());
        QVERIFY(present(QStringLiteral("card 01 0A1B2C3D")));
        QVERIFY(sim(QStringLiteral("dump-stall 1 400")));
        bool sawRead = false;
        bool buttonEnabledDuringRead = false;
        ActWhileBusy during([&] { return w.busy().depth() > 0; },
                            [&] {
                                buttonEnabledDuringRead |=
                                    child<QPushButton>(w, "cmdReadCardInfo")->isEnabled();
                                child<QPushButton>(w, "cmdReadCardInfo")->click();
                                // Started once, early: it comes due while the Read still runs.
                                if (!sawRead)
                                    child<QTimer>(w, "TimerAutoRead")->start();
                                sawRead = true;
                            },
                            ActWhileBusy::Times::EveryPoll, 20);
        child<QPushButton>(w, "cmdShowTKL482")->click();
        during.stop();
        QVERIFY(sawRead);
        QVERIFY(!buttonEnabledDuringRead);
        QVERIFY(logged(w, WindowTexts::kReadOk));
        QCOMPARE(cardReads(reader()), 0);
        QVERIFY(child<QPushButton>(w, "cmdReadCardInfo")->isEnabled());
        // The timer kept its read for later.
        QVERIFY(child<QTimer>(w, "TimerAutoRead")->isActive());
        QTRY_COMPARE_WITH_TIMEOUT(child<QLineEdit>(w, "txtOutputID")->text(),
                                  QStringLiteral("0A1B2C3D"), kEventWaitMs);
        QCOMPARE(cardReads(reader()), 2);
    }

    // The timer waits for AutoScan too.
    void noCardReadDuringAutoScan() {
        TKL482_OPEN_FOUND(w, openFound());
        QVERIFY(present(QStringLiteral("card 01 0A1B2C3D")));
        // A slow reader keeps the scan waiting long enough for the timer to come due.
        QVERIFY(sim(QStringLiteral("reply-ms 300")));
        ActWhileBusy during([&] { return w.link().Busy(); },
                            [&] { child<QTimer>(w, "TimerAutoRead")->start(); });
        QVERIFY(scanFindsReader(w));
        during.stop();
        QCOMPARE(during.acted(), 1);
        QCOMPARE(cardReads(reader()), 0);
        QTRY_COMPARE_WITH_TIMEOUT(child<QLineEdit>(w, "txtOutputID")->text(),
                                  QStringLiteral("0A1B2C3D"), kEventWaitMs);
        QCOMPARE(cardReads(reader()), 2);
    }

    // While a card read waits for its answer, no other reader command can start.
    void nothingElseStartsDuringACardRead() {
        TKL482_OPEN_FOUND(w, openFound());
        QVERIFY(present(QStringLiteral("card 01 0A1B2C3D")));
        // Three lost answers in a row end the read.
        QVERIFY(sim(QStringLiteral("silent 3")));
        QList<bool> enabled;
        ActWhileBusy during([&] { return w.link().Busy(); },
                            [&] {
                                enabled = {child<QPushButton>(w, "cmdShowTKL482")->isEnabled(),
                                           child<QPushButton>(w, "cmdApply")->isEnabled(),
                                           child<QPushButton>(w, "cmdInitialize")->isEnabled(),
                                           child<QPushButton>(w, "cmdAutoScan")->isEnabled(),
                                           child<QPushButton>(w, "cmdReadCardInfo")->isEnabled()};
                                child<QTimer>(w, "TimerAutoRead")->start();
                            },
                            ActWhileBusy::Times::EveryPoll, 20);
        child<QPushButton>(w, "cmdReadCardInfo")->click();
        during.stop();
        QVERIFY(during.acted() > 0);
        QCOMPARE(enabled, (QList<bool>{false, false, false, false, false}));
        QVERIFY(logged(w, kCantGetCardInfo));
        QCOMPARE(cardReads(reader()), 0); // the silenced J is not counted
        for (QPushButton* b :
             {child<QPushButton>(w, "cmdShowTKL482"), child<QPushButton>(w, "cmdApply"),
              child<QPushButton>(w, "cmdInitialize"), child<QPushButton>(w, "cmdAutoScan"),
              child<QPushButton>(w, "cmdReadCardInfo")})
            QVERIFY2(b->isEnabled(), qPrintable(b->objectName()));
        // The timer's read comes after, on its own.
        QTRY_COMPARE_WITH_TIMEOUT(cardReads(reader()), 2, kEventWaitMs);
    }

    // AutoScan disables the button; afterwards it follows whether a reader was found.
    void theButtonFollowsAutoScan() {
        TKL482_OPEN_FOUND(w, openFound());
        QVERIFY(child<QPushButton>(w, "cmdReadCardInfo")->isEnabled());
        QVERIFY(sim(QStringLiteral("silent on")));
        BoxDismisser boxes;
        child<QPushButton>(w, "cmdAutoScan")->click();
        QCOMPARE(boxes.texts.size(), 1);
        QVERIFY(!child<QPushButton>(w, "cmdReadCardInfo")->isEnabled());
    }
};

TKL482_WINDOW_TEST_MAIN(frmMainCardTest)
#include "frmMainCardTest.moc"
