// The MISC, ID Filter and Format pages on their own: a record shown and taken back whole, the
// entries newer firmware offers, and the edits they tell of.
#include "app/SettingsPages.h"

#include "ControlLookup.h"
#include "controls/ucTextScroll.h"
#include "keyboard/TextBoxEx.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QSignalSpy>
#include <QTest>
#include <memory>

using tkl482::test::window::child;

namespace {
// The one record the round trip, the unknown-value test and the edit test start from. Its values
// must each have an entry in the lists, because aRecordShownIsTakenBackWhole expects show() to
// return true for it. CardSNConvert is left at its default, which that test expects to come back
// false.
ReaderConfig sample() {
    ReaderConfig c;
    c.Language = 2;
    c.BaudRate = 9600;
    c.Delimiter = 0;
    c.CardIDNumericSystem = 0;
    c.CardIDNumericSequence = 0;
    c.EMCardIDNumericSequence = 255;
    c.DisplayCardType = true;
    c.UseRightKeypad = true;
    // The carriage return sits in the middle here and alone in Postfix, so the round trip also
    // proves that the text boxes keep control characters.
    c.Prefix = QByteArray("A\rb");
    c.Postfix = QByteArray("\r");
    for (int i = 0; i < ReaderConfig::kFilterCount; ++i)
        c.Filter[i] = {2, 3};
    return c;
}

// The three pages under one parent, as the window's tab control holds them.
struct Pages {
    // The body runs once both members are built. Hanging the pages under host lets a test find a
    // control by name through p.host, whichever page it is on.
    Pages() {
        for (QWidget* page : {pages.miscPage(), pages.filterPage(), pages.formatPage()})
            page->setParent(&host);
    }
    // Declared before pages and therefore destroyed after it: a widget deletes its remaining
    // children, so the page widgets must not lose their parent while SettingsPages is still alive.
    QWidget host;
    SettingsPages pages;
};
} // namespace

class SettingsPagesTest : public QObject {
    Q_OBJECT

private slots:
    void aRecordShownIsTakenBackWhole() {
        Pages p;
        const ReaderConfig c = sample();
        // True means that every value found its entry; the next test covers the false case.
        QVERIFY(p.pages.show(c));
        ReaderConfig back;
        QVERIFY(p.pages.save(back));
        QCOMPARE(back.Language, c.Language);
        QCOMPARE(back.BaudRate, c.BaudRate);
        QCOMPARE(back.EMCardIDNumericSequence, c.EMCardIDNumericSequence);
        QCOMPARE(back.Prefix, c.Prefix);
        QCOMPARE(back.Postfix, c.Postfix);
        QVERIFY(back.DisplayCardType && back.UseRightKeypad && !back.CardSNConvert);
        // All filters hold the same pair, so this catches a lost filter or Start and Length mixed
        // up, but not two filters exchanged.
        for (int i = 0; i < ReaderConfig::kFilterCount; ++i) {
            QCOMPARE(back.Filter[i].Start, 2);
            QCOMPARE(back.Filter[i].Length, 3);
        }
    }

    void aValueNoEntryHoldsIsReportedAndKept() {
        Pages p;
        QSignalSpy messages(&p.pages, &SettingsPages::message);
        ReaderConfig c = sample();
        // sample() holds 9600, which has an entry; 38400 has none, so exactly one field of the
        // record fails.
        c.BaudRate = 38400;
        QVERIFY(!p.pages.show(c));
        QCOMPARE(messages.count(), 1);
        QCOMPARE(messages.first().first().toByteArray(), QByteArray("BaudRate not found!"));
        // A separate record that is not filled from c, so the 38400 checked below has to come out
        // of the pages, although no list entry shows it.
        ReaderConfig back;
        QVERIFY(p.pages.save(back));
        QCOMPARE(back.BaudRate, 38400);
    }

    void aListWithoutSelectionStopsTheSave() {
        Pages p;
        p.pages.selectDefaults();
        p.pages.clearSelections();
        // Created after the selections are cleared, so that the first message it holds comes from
        // save().
        QSignalSpy messages(&p.pages, &SettingsPages::message);
        ReaderConfig back;
        QVERIFY(!p.pages.save(back));
        // Only the first message is checked, so Language has to be the first list that save()
        // complains about.
        QCOMPARE(messages.first().first().toByteArray(), QByteArray("Language not found!"));
    }

    void firmwareOffersItsEntries_data() {
        QTest::addColumn<QByteArray>("romSN");
        QTest::addColumn<QByteArray>("version");
        QTest::addColumn<bool>("leadingZeros");
        QTest::addColumn<bool>("none");
        QTest::newRow("no reader") << QByteArray() << QByteArray() << false << false;
        QTest::newRow("V1.01R3") << QByteArray("ROM-T1253") << QByteArray("V1.01R3") << false
                                 << false;
        // This row and the next differ only in the ROM: with V1.01R5 the box is enabled on both,
        // but the None entry comes only with ROM-T1253. So the entry depends on both arguments of
        // setFirmware().
        QTest::newRow("V1.01R5 on ROM-T1253")
            << QByteArray("ROM-T1253") << QByteArray("V1.01R5") << true << true;
        QTest::newRow("V1.01R5 elsewhere")
            << QByteArray("ROM-T1300") << QByteArray("V1.01R5") << true << false;
        // The ROM that lacks None at V1.01R5 has it at V1.01R7.
        QTest::newRow("V1.01R7") << QByteArray("ROM-T1300") << QByteArray("V1.01R7") << true
                                 << true;
    }
    void firmwareOffersItsEntries() {
        QFETCH(QByteArray, romSN);
        QFETCH(QByteArray, version);
        QFETCH(bool, leadingZeros);
        QFETCH(bool, none);
        Pages p;
        p.pages.setFirmware(romSN, version);
        QCOMPARE(child<QCheckBox>(p.host, "chkWithoutLeadingZeros")->isEnabled(), leadingZeros);
        // findText() gives -1 for a missing entry, so the comparison turns the index into present
        // or absent.
        QCOMPARE(child<QComboBox>(p.host, "cboDelimiter")->findText(QStringLiteral("None")) >= 0,
                 none);
        // An older reader found later takes the box away again, not the entry.
        p.pages.setFirmware(romSN, QByteArray("V1.00R0"));
        QVERIFY(!child<QCheckBox>(p.host, "chkWithoutLeadingZeros")->isEnabled());
        // Compared with the row's own value instead of false: an entry added by the first call
        // stays, and one that was absent is not added by the second.
        QCOMPARE(child<QComboBox>(p.host, "cboDelimiter")->findText(QStringLiteral("None")) >= 0,
                 none);
    }

    // Edits that may make Write worth pressing are told; showing a record and the byte-order
    // lists are not.
    void editsAreTold() {
        Pages p;
        // Watching starts before show(), so a signal sent while the record is filled in would be
        // counted.
        QSignalSpy edited(&p.pages, &SettingsPages::edited);
        p.pages.show(sample());
        QCOMPARE(edited.count(), 0);
        // A combo box reports a change only when the index really changes, so this step relies on
        // sample() not selecting entry 0 for Language. A change to the sample's Language can break
        // the count.
        child<QComboBox>(p.host, "cboLanguage")->setCurrentIndex(0);
        QCOMPARE(edited.count(), 1);
        child<QComboBox>(p.host, "cboCardIDSequence")->setCurrentIndex(1);
        QCOMPARE(edited.count(), 1);
        child<QCheckBox>(p.host, "chkCardType")->click();
        QCOMPARE(edited.count(), 2);
        child<TextBoxEx>(p.host, "txtPrefix")->setText(QByteArray("x"));
        // The exact number is left open: setting the text may be told more than once, but it must
        // be told.
        QVERIFY(edited.count() > 2);
    }
};

QTEST_MAIN(SettingsPagesTest)
#include "SettingsPagesTest.moc"
