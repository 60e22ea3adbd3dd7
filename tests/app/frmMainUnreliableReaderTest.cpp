// The window against a reader that answers late, types while an operation runs, or keeps a
// worn cell: it never shows a value the reader did not give, never reads a card unasked, loses
// no typed line, and says which register did not take a write.
#include "WindowTestMain.h"
#include "WindowTestSupport.h"
#include "app/CardTestTexts.h"
#include "app/WindowTexts.h"
#include "app/frmMain.h"
#include "config/reader/ConfirmedAnswer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>

using namespace tkl482::test::window;
using namespace CardTestTexts;

namespace {
// Each setting as it was (the empty record) or as the reader holds it: a Read that fails may
// stop half-way, but never shows a value the reader did not give for that setting.
bool onlyTheReadersValues(const ReaderConfig& got, const ReaderConfig& truth) {
    const ReaderConfig none;
    auto kept = [](const auto& value, const auto& reader, const auto& before) {
        return value == reader || value == before;
    };
    bool ok =
        kept(got.Prefix, truth.Prefix, none.Prefix) &&
        kept(got.Postfix, truth.Postfix, none.Postfix) &&
        kept(got.OnRemove, truth.OnRemove, none.OnRemove) &&
        kept(got.BaudRate, truth.BaudRate, none.BaudRate) &&
        kept(got.Language, truth.Language, none.Language) &&
        kept(got.Delimiter, truth.Delimiter, none.Delimiter) &&
        kept(got.DisplayCardType, truth.DisplayCardType, none.DisplayCardType) &&
        kept(got.CardSNConvert, truth.CardSNConvert, none.CardSNConvert) &&
        kept(got.UseRightKeypad, truth.UseRightKeypad, none.UseRightKeypad) &&
        kept(got.CardIDNumericSystem, truth.CardIDNumericSystem, none.CardIDNumericSystem) &&
        kept(got.CardIDNumericSequence, truth.CardIDNumericSequence, none.CardIDNumericSequence) &&
        kept(got.EMCardIDNumericSequence, truth.EMCardIDNumericSequence,
             none.EMCardIDNumericSequence) &&
        kept(got.IDWithoutLeadingZeros, truth.IDWithoutLeadingZeros, none.IDWithoutLeadingZeros);
    for (std::size_t i = 0; i < got.Filter.size(); ++i)
        ok = ok && kept(got.Filter[i], truth.Filter[i], none.Filter[i]);
    for (std::size_t i = 0; i < got.Convert.size(); ++i)
        ok = ok && kept(got.Convert[i], truth.Convert[i], none.Convert[i]);
    return ok;
}
} // namespace

class frmMainUnreliableReaderTest : public QObject, private WindowFixture {
    Q_OBJECT

private:
    frmMain* openFound(QStringList arguments = {}) {
        return openWithReaderFound(m_reader, m_window, std::move(arguments));
    }
    bool sim(const QString& command) const { return m_reader->sim.ok(command).has_value(); }

private slots:
    void cleanup() { closeAll(); }

    // Register by register and from the dump, with one reply or every reply later than the
    // reply window: a Read fails or shows exactly what the reader holds.
    void aLateReplyNeverShiftsAValue() {
        TKL482_OPEN_FOUND(w, openFound());
        QVERIFY(sim(QStringLiteral("set 160 4142434400")));
        QVERIFY(sim(QStringLiteral("set 256 4775657374FF")));
        child<QCheckBox>(w, "chkQuickMode")->setChecked(false);
        child<QPushButton>(w, "cmdShowTKL482")->click();
        QVERIFY(logged(w, WindowTexts::kReadOk));
        const ReaderConfig truth = w.config();
        QCOMPARE(truth.Prefix, QByteArray("ABCD"));

        // Each row says how it must end: exact when a retry still gets the late reply, NG when
        // the reply comes after every retry or the reader is always slower than the window.
        struct Fault {
            const char* on;
            const char* off;
            bool quick;
            bool exact;
        };
        const Fault faults[] = {
            {"slow-reply 1100 12", "slow-reply off", false, true},
            {"slow-reply 2500 12", "slow-reply off", false, false},
            {"slow-reply 1500 3", "slow-reply off", true, true},
            {"busy-ms 1000", "busy-ms 0", true, false},
        };
        for (const Fault& fault : faults) {
            child<QCheckBox>(w, "chkQuickMode")->setChecked(fault.quick);
            w.config() = ReaderConfig{};
            QVERIFY(sim(QString::fromLatin1(fault.on)));
            const int before = messages(w).size();
            child<QPushButton>(w, "cmdShowTKL482")->click();
            QVERIFY(sim(QString::fromLatin1(fault.off)));
            const QStringList log = messages(w).mid(before);
            const bool ok = log.contains(QString::fromLatin1(WindowTexts::kReadOk));
            const bool ng = log.contains(QString::fromLatin1(WindowTexts::kReadNg));
            QVERIFY2(ok == fault.exact && ng != fault.exact,
                     qPrintable(QString::fromLatin1(fault.on) + QLatin1Char('\n') +
                                log.join(QLatin1Char('\n'))));
            if (fault.exact)
                QVERIFY2(w.config() == truth, fault.on);
            else
                QVERIFY2(onlyTheReadersValues(w.config(), truth), fault.on);
        }
        // Quick again: the next Read gives the reader's values.
        const int before = messages(w).size();
        child<QPushButton>(w, "cmdShowTKL482")->click();
        QVERIFY(messages(w).mid(before).contains(QString::fromLatin1(WindowTexts::kReadOk)));
        QVERIFY(w.config() == truth);
    }

    // A reply that comes after its command gave up is nobody's line: it starts no card read,
    // neither after a cancelled self-test nor from a reader always a little too slow.
    void aLateReplyStartsNoCardRead() {
        TKL482_OPEN_FOUND(w, openFound({QStringLiteral("DIAGNOSE")}));
        QVERIFY(sim(QStringLiteral("busy-ms 300")));
        QVERIFY(sim(QStringLiteral("reset-log")));
        // A second click cancels the test while the reader still owes a reply.
        ActWhileBusy canceller([&] { return w.busy().testRunning() && w.link().Busy(); },
                               [&] { child<QPushButton>(w, "cmdTest")->click(); });
        child<QPushButton>(w, "cmdTest")->click();
        canceller.stop();
        QCOMPARE(canceller.acted(), 1);
        QVERIFY(logged(w, kCancel));
        QTest::qWait(1500);
        QCOMPARE(cardReads(*m_reader), 0);

        QVERIFY(sim(QStringLiteral("busy-ms 550")));
        QVERIFY(sim(QStringLiteral("reset-log")));
        child<QPushButton>(w, "cmdReadCardInfo")->click();
        QVERIFY(logged(w, kCantGetCardInfo));
        QTest::qWait(2000);
        // The read asks until two answers agree, at most twice over (no card, then again); the
        // late replies it leaves behind are no line of the reader's and start no read.
        QVERIFY(cardReads(*m_reader) <= 2 * ConfirmedAnswer::kAttempts);
        QVERIFY(!child<QTimer>(w, "TimerAutoRead")->isActive());
        QVERIFY(!child<QTextEdit>(w, "txtView")->toPlainText().contains(QStringLiteral("AFF")));
        QVERIFY(child<QPushButton>(w, "cmdAutoScan")->isEnabled());
        QVERIFY(child<QPushButton>(w, "cmdShowTKL482")->isEnabled());
    }

    // A card the reader types while a Read runs is echoed and read once the Read has ended.
    void aCardTypedDuringAnOperationIsEchoedAndReadAfter() {
        TKL482_OPEN_FOUND(w, openFound());
        child<QCheckBox>(w, "chkAutoRead")->setChecked(true);
        child<QCheckBox>(w, "chkQuickMode")->setChecked(false);
        child<QLineEdit>(w, "txtOutputID")->clear();
        bool typed = false;
        ActWhileBusy card([&] { return w.busy().depth() > 0 && w.link().Busy(); },
                          [&] { typed = sim(QStringLiteral("card 01 0A1B2C3D")); });
        child<QPushButton>(w, "cmdShowTKL482")->click();
        card.stop();
        QVERIFY(typed);
        QVERIFY(logged(w, WindowTexts::kReadOk));
        QTRY_COMPARE_WITH_TIMEOUT(child<QLineEdit>(w, "txtOutputID")->text(),
                                  QStringLiteral("0A1B2C3D"), 5000);
        QVERIFY(child<QTextEdit>(w, "txtView")->toPlainText().contains(QStringLiteral("0A1B2C3D")));
    }

    // The card ID field takes hex digits only: an answer without a number, or with bytes that
    // are no hex digits, is refused and leaves the field as it was.
    void aCardNumberThatIsNoHexIsRefused() {
        TKL482_OPEN_FOUND(w, openFound());
        child<QCheckBox>(w, "chkAutoRead")->setChecked(false);
        child<QLineEdit>(w, "txtOutputID")->setText(QStringLiteral("11223344"));
        for (const char* card : {"card 01 -", "card 01 0A1B\x1b[2J"}) {
            QVERIFY(sim(QString::fromLatin1(card)));
            const int before = messages(w).size();
            child<QPushButton>(w, "cmdReadCardInfo")->click();
            QVERIFY2(messages(w).mid(before).contains(QString::fromLatin1(kErrorCardNumber)), card);
            QCOMPARE(child<QLineEdit>(w, "txtOutputID")->text(), QStringLiteral("11223344"));
        }
    }

    // A worn cell acknowledges the write and keeps its old byte: the read-back names it, from
    // the dump or, when the dumps disagree, register by register.
    void aWriteTheReaderDidNotKeepEndsNg_data() {
        QTest::addColumn<bool>("dumpsDiffer");
        QTest::newRow("dumps agree") << false;
        QTest::newRow("dumps disagree") << true;
    }
    void aWriteTheReaderDidNotKeepEndsNg() {
        QFETCH(bool, dumpsDiffer);
        TKL482_OPEN_FOUND(w, openFound());
        child<QPushButton>(w, "cmdShowTKL482")->click();
        QVERIFY(logged(w, WindowTexts::kReadOk));
        QVERIFY(sim(QStringLiteral("stuck-byte 210 FF")));
        if (dumpsDiffer)
            QVERIFY(sim(QStringLiteral("dump-differ on")));
        child<QComboBox>(w, "cboLanguage")
            ->setCurrentIndex(child<QComboBox>(w, "cboLanguage")->currentIndex() == 1 ? 2 : 1);
        const int before = messages(w).size();
        child<QPushButton>(w, "cmdApply")->click();
        const QStringList log = messages(w).mid(before);
        QVERIFY2(log.contains(QString::fromLatin1(WindowTexts::kWriteNg)),
                 qPrintable(log.join(QLatin1Char('\n'))));
        QVERIFY(log.filter(QStringLiteral("ReadBack - Reg=210 holds FF")).size() == 1);
        QVERIFY(log.contains(QStringLiteral("Step 15.00 - ReadBack NG")));
        QVERIFY(!log.contains(QStringLiteral("Step 15.00 - ReadBack OK")));
        QVERIFY(!log.contains(QString::fromLatin1(WindowTexts::kWriteOk)));
    }

    // A close 40 ms into a Quick Read stops it inside the first image; the rest of that image
    // still comes, CR and LF bytes in it, and is nobody's line: nothing of it is echoed, it
    // starts no card read, and the card number shown stays as it was.
    void aCloseInsideAnImageLeavesItsRestUnread() {
        TKL482_OPEN_FOUND(
            w, openWithReaderFound(m_reader, m_window, startWith(), {QStringLiteral("--pace")}));
        // Bytes that look like a card line, at the start of the image and further on.
        QVERIFY(sim(QStringLiteral("set 0 5A5A5A0D0A")));
        QVERIFY(sim(QStringLiteral("set 160 0D0A5A5A5A0D0A")));
        QVERIFY(sim(QStringLiteral("set 300 5A5A5A0D0A0D0A")));
        child<QCheckBox>(w, "chkQuickMode")->setChecked(true);
        auto* outputId = child<QLineEdit>(w, "txtOutputID");
        outputId->setText(QStringLiteral("12345678"));
        const QString shownBefore = child<QTextEdit>(w, "txtView")->toPlainText();
        QVERIFY(sim(QStringLiteral("reset-log")));

        bool closed = true;
        QTimer::singleShot(40, &w, [&] { closed = w.close(); });
        child<QPushButton>(w, "cmdShowTKL482")->click();
        QVERIFY(!closed);
        QVERIFY2(messages(w).contains(
                     QString::fromLatin1(WindowTexts::CloseStops(WindowTexts::kReadCommand))),
                 qPrintable(messages(w).join(QLatin1Char('\n'))));
        // The close came inside the dump, before any image was whole.
        QVERIFY2(!messages(w).contains(QStringLiteral("Step 1.00 - Quick GetTKL482Info OK")),
                 qPrintable(messages(w).join(QLatin1Char('\n'))));
        // Long enough for the rest of the image at 19200 bit/s, and for the auto-read timer.
        QTest::qWait(1500);

        const QString shown = child<QTextEdit>(w, "txtView")->toPlainText().mid(shownBefore.size());
        QVERIFY2(!shown.contains(QStringLiteral("ZZZ")), qPrintable(shown));
        QCOMPARE(cardReads(*m_reader), 0);
        QVERIFY(!child<QTimer>(w, "TimerAutoRead")->isActive());
        QCOMPARE(outputId->text(), QStringLiteral("12345678"));
        QVERIFY(w.close());
    }
};

TKL482_WINDOW_TEST_MAIN(frmMainUnreliableReaderTest)
#include "frmMainUnreliableReaderTest.moc"
