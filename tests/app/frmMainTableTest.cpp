// The string-table editor: the list, the entry fields and Add, Modify and Remove.
#include "WindowTestMain.h"
#include "WindowTestSupport.h"
#include "WindowTexts.h"
#include "frmMain.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

using namespace tkl482::test::window;
using namespace WindowTexts;

namespace {

enum CardType { k1K = 0, k4K = 1, kUL = 2, kDSF = 3, kEM = 4 };

// Fills the entry fields as a user does: the S/N typed key by key.
void compose(frmMain& w, int type, const QString& sn, const QString& output, bool enabled) {
    w.cboCardType->setCurrentIndex(type);
    w.txtOutputID->clear();
    QTest::keyClicks(w.txtOutputID, sn);
    w.txtOutputString->setText(output);
    if (w.chkEnabled->isChecked() != enabled)
        w.chkEnabled->click();
}

QStringList lines(const frmMain& w) {
    QStringList out;
    for (int n = 0; n < w.lstTable->count(); ++n)
        out << w.lstTable->item(n)->text();
    return out;
}

// Three lines, shown as a configuration is shown, nothing selected.
void showThree(frmMain& w) {
    w.config().Convert[0] = {1, "11111111", "One"};
    w.config().Convert[1] = {2, "22222222", "Two"};
    w.config().Convert[2] = {4, "33333333333333", "Three"};
    QVERIFY(w.ShowTKL482());
}

} // namespace

class frmMainTableTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<Reader> m_reader;
    std::unique_ptr<frmMain> m_window;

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
    void cleanup() {
        m_window.reset();
        m_reader.reset();
    }

    void addAppendsTheEntryOnce() {
        frmMain& w = open();
        QVERIFY(!w.cmdAddOutput->isEnabled());
        compose(w, k1K, QStringLiteral("1a2b3c4d"), QStringLiteral("Door 1"), true);
        QCOMPARE(w.txtOutputID->text(), QStringLiteral("1A2B3C4D"));
        QVERIFY(w.cmdAddOutput->isEnabled());
        w.cmdAddOutput->click();
        QCOMPARE(lines(w), QStringList{QStringLiteral("[1K ] 1A2B3C4D       Door 1")});
        QCOMPARE(w.lstTable->item(0)->checkState(), Qt::Checked);
        QCOMPARE(w.lstTable->selectedItems().size(), 0);
        QVERIFY(!w.cmdAddOutput->isEnabled());
        // Another output text does not make it another entry.
        w.txtOutputString->setText(QStringLiteral("Door 2"));
        QVERIFY(!w.cmdAddOutput->isEnabled());
        // The same S/N under another card type does.
        w.cboCardType->setCurrentIndex(k4K);
        QVERIFY(w.cmdAddOutput->isEnabled());
        w.cmdAddOutput->click();
        QCOMPARE(w.lstTable->count(), 2);
    }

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
        QCOMPARE(w.cmdAddOutput->isEnabled(), canAdd);
        QVERIFY(!w.cmdEditOutput->isEnabled());
    }

    void sixteenLinesAtMost() {
        frmMain& w = open();
        for (int n = 0; n < 16; ++n) {
            compose(w, k1K, QStringLiteral("%1").arg(n, 8, 16, QLatin1Char('0')),
                    QStringLiteral("Out"), true);
            QVERIFY2(w.cmdAddOutput->isEnabled(), qPrintable(QString::number(n)));
            w.cmdAddOutput->click();
        }
        QCOMPARE(w.lstTable->count(), 16);
        compose(w, kEM, QStringLiteral("FFFFFFFFFF"), QStringLiteral("Out"), true);
        QVERIFY(!w.cmdAddOutput->isEnabled());
        w.cmdAddOutput->setEnabled(true); // even when pressed, a 17th line is refused
        w.cmdAddOutput->click();
        QCOMPARE(w.lstTable->count(), 16);
    }

    void selectedLineFillsTheFieldsAndModifyNeedsAChange() {
        frmMain& w = open();
        showThree(w);
        w.lstTable->item(1)->setCheckState(Qt::Unchecked); // as a user unticks it
        QCOMPARE(w.lstTable->currentRow(), 1);
        QCOMPARE(w.cboCardType->currentIndex(), int(k4K));
        QCOMPARE(w.txtOutputID->text(), QStringLiteral("22222222"));
        QCOMPARE(w.txtOutputString->text(), QStringLiteral("Two"));
        QVERIFY(!w.chkEnabled->isChecked());
        QVERIFY(w.cmdRemove->isEnabled());
        QVERIFY(!w.cmdEditOutput->isEnabled());

        w.txtOutputString->setText(QStringLiteral("Two!"));
        QVERIFY(w.cmdEditOutput->isEnabled());
        w.txtOutputString->setText(QStringLiteral("Two"));
        QVERIFY(!w.cmdEditOutput->isEnabled());
        w.chkEnabled->click();
        QVERIFY(w.cmdEditOutput->isEnabled());
        w.chkEnabled->click();
        QVERIFY(!w.cmdEditOutput->isEnabled());
        // Onto another line's entry: refused.
        w.cboCardType->setCurrentIndex(k1K);
        w.txtOutputID->setText(QStringLiteral("11111111"));
        QVERIFY(!w.cmdEditOutput->isEnabled());
        // Onto an entry not in the list yet: Modify replaces the line.
        w.txtOutputID->setText(QStringLiteral("44444444"));
        QVERIFY(w.cmdEditOutput->isEnabled());
        w.cmdEditOutput->click();
        QCOMPARE(lines(w)[1], QStringLiteral("[1K ] 44444444       Two"));
        QCOMPARE(w.lstTable->item(1)->checkState(), Qt::Unchecked);

        // A DESFire line, then another card type: the S/N is cut to the new length.
        w.lstTable->setCurrentRow(2);
        QCOMPARE(w.txtOutputID->text(), QStringLiteral("33333333333333"));
        w.cboCardType->setCurrentIndex(k1K);
        QCOMPARE(w.txtOutputID->text(), QStringLiteral("33333333"));
    }

    void removeTheMiddleThenTheLastLine() {
        frmMain& w = open();
        showThree(w);
        w.lstTable->setCurrentRow(1);
        w.cmdRemove->click();
        QCOMPARE(lines(w).size(), 2);
        QCOMPARE(w.lstTable->selectedItems().size(), 1);
        QCOMPARE(w.lstTable->currentRow(), 1);
        QCOMPARE(w.txtOutputString->text(), QStringLiteral("Three"));
        QCOMPARE(w.cboCardType->currentIndex(), int(kDSF));
        QVERIFY(w.cmdRemove->isEnabled());

        w.cmdRemove->click();
        QCOMPARE(lines(w), QStringList{QStringLiteral("[1K ] 11111111       One")});
        QVERIFY(w.lstTable->selectedItems().isEmpty());
        QVERIFY(!w.cmdRemove->isEnabled());
        QVERIFY(!w.cmdEditOutput->isEnabled());
        // The fields still hold the removed entry, which may be added again.
        QVERIFY(w.cmdAddOutput->isEnabled());
    }

    void tickingALineDoesNotEnableWrite() {
        TKL482_OPEN_FOUND(w, openFound());
        showThree(w);
        w.cmdApply->setEnabled(false);
        w.lstTable->item(2)->setCheckState(Qt::Unchecked);
        QCOMPARE(w.lstTable->currentRow(), 2);
        QVERIFY(!w.chkEnabled->isChecked());
        QVERIFY(!w.cmdApply->isEnabled());
        // Editing the entry does.
        w.chkEnabled->click();
        QVERIFY(w.cmdApply->isEnabled());
    }

    void anUntickedEntryIsWrittenDisabledAndReadBackUnticked() {
        TKL482_OPEN_FOUND(w, openFound());
        Reader& reader = *m_reader;
        compose(w, kEM, QStringLiteral("0011223344"), QStringLiteral("Guest"), false);
        w.cmdAddOutput->click();
        QCOMPARE(w.lstTable->item(0)->checkState(), Qt::Unchecked);
        QVERIFY(w.cmdApply->isEnabled());
        w.cmdApply->click();
        QVERIFY(logged(w, kWriteOk));
        QCOMPARE(reader.get(0, 6), QStringLiteral("F50011223344"));

        w.cmdShowTKL482->click();
        QVERIFY(logged(w, kReadOk));
        QCOMPARE(w.lstTable->count(), 1);
        // The disabled entry keeps its card: tag and S/N as written.
        QCOMPARE(w.lstTable->item(0)->text(), QStringLiteral("[EM ] 0011223344     Guest"));
        QCOMPARE(w.lstTable->item(0)->checkState(), Qt::Unchecked);
    }
};

TKL482_WINDOW_TEST_MAIN(frmMainTableTest)
#include "frmMainTableTest.moc"
