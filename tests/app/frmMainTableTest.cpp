// The string-table editor: the list, the entry fields and Add, Modify and Remove.
#include "WindowTestMain.h"
#include "WindowTestSupport.h"
#include "app/WindowTexts.h"
#include "app/frmMain.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

using namespace tkl482::test::window;
using namespace WindowTexts;

namespace {

// These are positions in the cboCardType list, not the type codes kept in a configuration, which
// are one higher: showThree stores code 4 for its third line, and the field then shows index 3,
// kDSF.
enum CardType { k1K = 0, k4K = 1, kUL = 2, kDSF = 3, kEM = 4 };

// Fills the entry fields as a user does: the S/N typed key by key.
void compose(frmMain& w, int type, const QString& sn, const QString& output, bool enabled) {
    // The card type goes in before the S/N because it sets how long the S/N may be; changing it
    // afterwards can cut digits already typed. An index of -1 leaves no type selected.
    child<QComboBox>(w, "cboCardType")->setCurrentIndex(type);
    child<QLineEdit>(w, "txtOutputID")->clear();
    QTest::keyClicks(child<QLineEdit>(w, "txtOutputID"), sn);
    child<QLineEdit>(w, "txtOutputString")->setText(output);
    // click() toggles the box, so it is pressed just when the state differs. Unlike setChecked()
    // it also emits clicked(), as a user's press does.
    if (child<QCheckBox>(w, "chkEnabled")->isChecked() != enabled)
        child<QCheckBox>(w, "chkEnabled")->click();
}

QStringList lines(const frmMain& w) {
    QStringList out;
    for (int n = 0; n < child<QListWidget>(w, "lstTable")->count(); ++n)
        out << child<QListWidget>(w, "lstTable")->item(n)->text();
    return out;
}

// Three lines, shown as a configuration is shown, nothing selected.
void showThree(frmMain& w) {
    w.config().Convert[0] = {1, "11111111", "One"};
    w.config().Convert[1] = {2, "22222222", "Two"};
    // The S/N has 14 digits so that a later change to an 8-digit card type has something to cut.
    w.config().Convert[2] = {4, "33333333333333", "Three"};
    QVERIFY(w.ShowTKL482());
}

} // namespace

// Qt Test runs the private slots as tests; a slot whose name ends in _data supplies the rows for
// the slot it is named after. Tests that look at the Write button or the reader's memory go
// through openFound(), the others through open().
class frmMainTableTest : public QObject, private WindowFixture {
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

private slots:
    // Qt Test calls this after each test and after each data row, failed ones included, so the
    // next one starts after closeAll() has run.
    void cleanup() { closeAll(); }

    // An entry is known by card type and S/N together. The test adds one, then changes first the
    // output text and then the type to show which change makes it a new entry.
    void addAppendsTheEntryOnce() {
        frmMain& w = open();
        QVERIFY(!child<QPushButton>(w, "cmdAddOutput")->isEnabled());
        compose(w, k1K, QStringLiteral("1a2b3c4d"), QStringLiteral("Door 1"), true);
        QCOMPARE(child<QLineEdit>(w, "txtOutputID")->text(), QStringLiteral("1A2B3C4D"));
        QVERIFY(child<QPushButton>(w, "cmdAddOutput")->isEnabled());
        child<QPushButton>(w, "cmdAddOutput")->click();
        // The tag fills three places inside the brackets and the S/N a 14-place column followed by
        // a space: eight digits are followed by seven spaces, 15 places in all, before the output.
        QCOMPARE(lines(w), QStringList{QStringLiteral("[1K ] 1A2B3C4D       Door 1")});
        QCOMPARE(child<QListWidget>(w, "lstTable")->item(0)->checkState(), Qt::Checked);
        QCOMPARE(child<QListWidget>(w, "lstTable")->selectedItems().size(), 0);
        QVERIFY(!child<QPushButton>(w, "cmdAddOutput")->isEnabled());
        // Another output text does not make it another entry.
        child<QLineEdit>(w, "txtOutputString")->setText(QStringLiteral("Door 2"));
        QVERIFY(!child<QPushButton>(w, "cmdAddOutput")->isEnabled());
        // The same S/N under another card type does.
        child<QComboBox>(w, "cboCardType")->setCurrentIndex(k4K);
        QVERIFY(child<QPushButton>(w, "cmdAddOutput")->isEnabled());
        child<QPushButton>(w, "cmdAddOutput")->click();
        QCOMPARE(child<QListWidget>(w, "lstTable")->count(), 2);
    }

    // canAdd is the state expected of Add once the fields are filled. The rows with 7 digits, no
    // output and no card type each spoil one part of the complete first row.
    void addNeedsACompleteNewEntry_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("sn");
        QTest::addColumn<QString>("output");
        QTest::addColumn<bool>("canAdd");
        QTest::newRow("complete") << int(k1K) << "0A0B0C0D"
                                  << "Out" << true;
        QTest::newRow("7 digits") << int(k1K) << "0A0B0C0"
                                  << "Out" << false;
        QTest::newRow("no output") << int(k1K) << "0A0B0C0D"
                                   << "" << false;
        QTest::newRow("no card type") << -1 << "0A0B0C0D"
                                      << "Out" << false;
        QTest::newRow("EM, 10 digits") << int(kEM) << "0A0B0C0D0E"
                                       << "Out" << true;
        // Same type and digits as the line the test lists beforehand, which is in lower case.
        // Duplicates must be found whatever the case, so Add stays off.
        QTest::newRow("listed in lower case") << int(kUL) << "AABBCCDDEEFF00"
                                              << "Out" << false;
    }
    void addNeedsACompleteNewEntry() {
        QFETCH(int, type);
        QFETCH(QString, sn);
        QFETCH(QString, output);
        QFETCH(bool, canAdd);
        frmMain& w = open();
        w.config().Convert[0] = {3, "aabbccddeeff00", "lower"};
        QVERIFY(w.ShowTKL482());
        compose(w, type, sn, output, true);
        QCOMPARE(child<QPushButton>(w, "cmdAddOutput")->isEnabled(), canAdd);
        QVERIFY(!child<QPushButton>(w, "cmdEditOutput")->isEnabled());
    }

    void sixteenLinesAtMost() {
        frmMain& w = open();
        for (int n = 0; n < 16; ++n) {
            // Writes n as eight hex digits padded with zeros: 10 gives 0000000a. A different S/N
            // in each pass keeps the duplicate rule from blocking Add before the list is full.
            compose(w, k1K, QStringLiteral("%1").arg(n, 8, 16, QLatin1Char('0')),
                    QStringLiteral("Out"), true);
            QVERIFY2(child<QPushButton>(w, "cmdAddOutput")->isEnabled(),
                     qPrintable(QString::number(n)));
            child<QPushButton>(w, "cmdAddOutput")->click();
        }
        QCOMPARE(child<QListWidget>(w, "lstTable")->count(), 16);
        compose(w, kEM, QStringLiteral("FFFFFFFFFF"), QStringLiteral("Out"), true);
        QVERIFY(!child<QPushButton>(w, "cmdAddOutput")->isEnabled());
        // click() does nothing on a disabled button, so the button is switched on by hand to reach
        // the handler's own limit.
        child<QPushButton>(w, "cmdAddOutput")
            ->setEnabled(true); // even when pressed, a 17th line is refused
        child<QPushButton>(w, "cmdAddOutput")->click();
        QCOMPARE(child<QListWidget>(w, "lstTable")->count(), 16);
    }

    void selectedLineFillsTheFieldsAndModifyNeedsAChange() {
        frmMain& w = open();
        showThree(w);
        // Changing the tick of an unselected line also makes it current, which is what loads row 1
        // into the fields for the checks below.
        child<QListWidget>(w, "lstTable")
            ->item(1)
            ->setCheckState(Qt::Unchecked); // as a user unticks it
        QCOMPARE(child<QListWidget>(w, "lstTable")->currentRow(), 1);
        QCOMPARE(child<QComboBox>(w, "cboCardType")->currentIndex(), int(k4K));
        QCOMPARE(child<QLineEdit>(w, "txtOutputID")->text(), QStringLiteral("22222222"));
        QCOMPARE(child<QLineEdit>(w, "txtOutputString")->text(), QStringLiteral("Two"));
        QVERIFY(!child<QCheckBox>(w, "chkEnabled")->isChecked());
        QVERIFY(child<QPushButton>(w, "cmdRemove")->isEnabled());
        QVERIFY(!child<QPushButton>(w, "cmdEditOutput")->isEnabled());

        // Modify follows a comparison of the fields with the selected line, not a note that
        // something was touched: Two! switches it on and going back to Two switches it off.
        child<QLineEdit>(w, "txtOutputString")->setText(QStringLiteral("Two!"));
        QVERIFY(child<QPushButton>(w, "cmdEditOutput")->isEnabled());
        child<QLineEdit>(w, "txtOutputString")->setText(QStringLiteral("Two"));
        QVERIFY(!child<QPushButton>(w, "cmdEditOutput")->isEnabled());
        child<QCheckBox>(w, "chkEnabled")->click();
        QVERIFY(child<QPushButton>(w, "cmdEditOutput")->isEnabled());
        child<QCheckBox>(w, "chkEnabled")->click();
        QVERIFY(!child<QPushButton>(w, "cmdEditOutput")->isEnabled());
        // Onto another line's entry: refused.
        child<QComboBox>(w, "cboCardType")->setCurrentIndex(k1K);
        child<QLineEdit>(w, "txtOutputID")->setText(QStringLiteral("11111111"));
        QVERIFY(!child<QPushButton>(w, "cmdEditOutput")->isEnabled());
        // Onto an entry not in the list yet: Modify replaces the line.
        child<QLineEdit>(w, "txtOutputID")->setText(QStringLiteral("44444444"));
        QVERIFY(child<QPushButton>(w, "cmdEditOutput")->isEnabled());
        child<QPushButton>(w, "cmdEditOutput")->click();
        QCOMPARE(lines(w)[1], QStringLiteral("[1K ] 44444444       Two"));
        QCOMPARE(child<QListWidget>(w, "lstTable")->item(1)->checkState(), Qt::Unchecked);

        // A DESFire line, then another card type: the S/N is cut to the new length.
        child<QListWidget>(w, "lstTable")->setCurrentRow(2);
        QCOMPARE(child<QLineEdit>(w, "txtOutputID")->text(), QStringLiteral("33333333333333"));
        child<QComboBox>(w, "cboCardType")->setCurrentIndex(k1K);
        QCOMPARE(child<QLineEdit>(w, "txtOutputID")->text(), QStringLiteral("33333333"));
    }

    void removeTheMiddleThenTheLastLine() {
        frmMain& w = open();
        showThree(w);
        child<QListWidget>(w, "lstTable")->setCurrentRow(1);
        child<QPushButton>(w, "cmdRemove")->click();
        QCOMPARE(lines(w).size(), 2);
        QCOMPARE(child<QListWidget>(w, "lstTable")->selectedItems().size(), 1);
        // Three moved up from row 2 to row 1 and became the selected line, so the fields show it
        // and Remove can be pressed again.
        QCOMPARE(child<QListWidget>(w, "lstTable")->currentRow(), 1);
        QCOMPARE(child<QLineEdit>(w, "txtOutputString")->text(), QStringLiteral("Three"));
        QCOMPARE(child<QComboBox>(w, "cboCardType")->currentIndex(), int(kDSF));
        QVERIFY(child<QPushButton>(w, "cmdRemove")->isEnabled());

        child<QPushButton>(w, "cmdRemove")->click();
        QCOMPARE(lines(w), QStringList{QStringLiteral("[1K ] 11111111       One")});
        // The removed line was the last one. No line moves into its row, and the selection is
        // dropped rather than passed back to line One.
        QVERIFY(child<QListWidget>(w, "lstTable")->selectedItems().isEmpty());
        QVERIFY(!child<QPushButton>(w, "cmdRemove")->isEnabled());
        QVERIFY(!child<QPushButton>(w, "cmdEditOutput")->isEnabled());
        // The fields still hold the removed entry, which may be added again.
        QVERIFY(child<QPushButton>(w, "cmdAddOutput")->isEnabled());
    }

    void tickingALineDoesNotEnableWrite() {
        TKL482_OPEN_FOUND(w, openFound());
        showThree(w);
        // Write is already on once a reader is found, so it is switched off by hand; if it is on
        // later, the step in between did it.
        child<QPushButton>(w, "cmdApply")->setEnabled(false);
        child<QListWidget>(w, "lstTable")->item(2)->setCheckState(Qt::Unchecked);
        QCOMPARE(child<QListWidget>(w, "lstTable")->currentRow(), 2);
        QVERIFY(!child<QCheckBox>(w, "chkEnabled")->isChecked());
        QVERIFY(!child<QPushButton>(w, "cmdApply")->isEnabled());
        // Editing the entry does.
        child<QCheckBox>(w, "chkEnabled")->click();
        QVERIFY(child<QPushButton>(w, "cmdApply")->isEnabled());
    }

    void anUntickedEntryIsWrittenDisabledAndReadBackUnticked() {
        TKL482_OPEN_FOUND(w, openFound());
        Reader& reader = *m_reader;
        compose(w, kEM, QStringLiteral("0011223344"), QStringLiteral("Guest"), false);
        child<QPushButton>(w, "cmdAddOutput")->click();
        QCOMPARE(child<QListWidget>(w, "lstTable")->item(0)->checkState(), Qt::Unchecked);
        QVERIFY(child<QPushButton>(w, "cmdApply")->isEnabled());
        child<QPushButton>(w, "cmdApply")->click();
        QVERIFY(logged(w, kWriteOk));
        // The first byte is type code 5 for EM with its upper four bits set, which marks the entry
        // disabled; the five S/N bytes follow unchanged.
        QCOMPARE(reader.get(0, 6), QStringLiteral("F50011223344"));

        // Reading back replaces the list with what the reader stored, so the tick and text below
        // no longer come from the line added by hand.
        child<QPushButton>(w, "cmdShowTKL482")->click();
        QVERIFY(logged(w, kReadOk));
        QCOMPARE(child<QListWidget>(w, "lstTable")->count(), 1);
        // The disabled entry keeps its card: tag and S/N as written.
        QCOMPARE(child<QListWidget>(w, "lstTable")->item(0)->text(),
                 QStringLiteral("[EM ] 0011223344     Guest"));
        QCOMPARE(child<QListWidget>(w, "lstTable")->item(0)->checkState(), Qt::Unchecked);
    }
};

TKL482_WINDOW_TEST_MAIN(frmMainTableTest)
#include "frmMainTableTest.moc"
