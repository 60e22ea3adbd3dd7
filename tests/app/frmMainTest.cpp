// The configuration window driven as a user drives it, against the virtual reader.
#include "app/frmMain.h"

#include "WindowTestMain.h"
#include "WindowTestSupport.h"
#include "app/LampWidget.h"
#include "app/LogView.h"
#include "app/WindowTexts.h"
#include "controls/ucTextScroll.h"
#include "keyboard/TextBoxEx.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextEdit>
#include <QTimer>
#include <memory>

using namespace WindowTexts;

using namespace tkl482::test::window;

// The tests reach controls by object name through child<>(), press them as a user would, and then
// look in three places: the controls, the log, and the virtual reader's memory through
// reader.get(), which gives bytes as hex text. open() shows a window that has not scanned yet;
// openFound() gives one whose AutoScan has already met a reader.
class frmMainTest : public QObject, private WindowFixture {
    Q_OBJECT

private:
    // The start information is taken by value and moved into the window, so a test may change its
    // own copy first. m_window keeps ownership; the reference is good until it is replaced or
    // released.
    frmMain& open(frmMain::StartInfo start = startWith()) {
        m_window = std::make_unique<frmMain>(std::move(start));
        m_window->show();
        return *m_window;
    }
    // A virtual reader started with these arguments, found by AutoScan of a window so started.
    frmMain* openFound(QStringList readerArguments = {}, frmMain::StartInfo start = startWith()) {
        return openWithReaderFound(m_reader, m_window, std::move(start),
                                   std::move(readerArguments));
    }

private slots:
    void cleanup() { closeAll(); }

    void startsWithTheDesignedDefaults() {
        frmMain& w = open();
        QCOMPARE(child<QComboBox>(w, "cboBaudRate")->currentText(), QStringLiteral("19200"));
        QCOMPARE(child<QComboBox>(w, "cboLanguage")->currentText(), QStringLiteral("USA"));
        QCOMPARE(child<QComboBox>(w, "cboDelimiter")->currentText(), QStringLiteral("CR+LF"));
        QCOMPARE(child<QComboBox>(w, "cboCardNumericSys")->currentText(), QStringLiteral("Hex"));
        QCOMPARE(child<QComboBox>(w, "cboCardIDSequence")->currentText(),
                 QStringLiteral("MSB First(Default)"));
        QCOMPARE(child<QComboBox>(w, "cboEMCardIDSequence")->currentText(),
                 QStringLiteral("MSB First(Default)"));
        QCOMPARE(child<QComboBox>(w, "cboCardType")->currentText(), QStringLiteral("Mifare 1K"));
        // Text() gives the bytes of the box, control characters included, as the later check
        // against a carriage return and line feed shows.
        for (TextBoxEx* t : {child<TextBoxEx>(w, "txtPrefix"), child<TextBoxEx>(w, "txtPostfix"),
                             child<TextBoxEx>(w, "txtOnRemove")})
            QVERIFY(t->Text().isEmpty());
        QCOMPARE(child<QListWidget>(w, "lstTable")->count(), 0);
        QVERIFY(child<QTextEdit>(w, "txtView")->toPlainText().isEmpty());
        for (QLabel* l : {child<QLabel>(w, "labProduct"), child<QLabel>(w, "labROMSN"),
                          child<QLabel>(w, "labROMVersion"), child<QLabel>(w, "labPort")})
            QVERIFY2(l->text().isEmpty(), qPrintable(l->objectName()));
        // These four need no reader. The group after it talks to the reader and stays off until
        // AutoScan has found one.
        for (QPushButton* b :
             {child<QPushButton>(w, "cmdAutoScan"), child<QPushButton>(w, "cmdOpen"),
              child<QPushButton>(w, "cmdSave"), child<QPushButton>(w, "cmdExit")})
            QVERIFY2(b->isEnabled(), qPrintable(b->objectName()));
        for (QPushButton* b :
             {child<QPushButton>(w, "cmdInitialize"), child<QPushButton>(w, "cmdShowTKL482"),
              child<QPushButton>(w, "cmdApply"), child<QPushButton>(w, "cmdTest")})
            QVERIFY2(!b->isEnabled(), qPrintable(b->objectName()));
        QVERIFY(child<QCheckBox>(w, "chkQuickMode")->isChecked());
        // isVisible() is also false for a child of a window not yet shown, so the visibility
        // checks mean something just because open() has called show().
        QVERIFY(!child<QCheckBox>(w, "chkQuickMode")->isVisible());
        QVERIFY(!child<QPushButton>(w, "cmdTest")->isVisible());
        QVERIFY(!child<QWidget>(w, "Shape1")->isVisible());
        QVERIFY(!child<QCheckBox>(w, "chkWithoutLeadingZeros")->isEnabled());
        QVERIFY(child<QCheckBox>(w, "chkAutoRead")->isChecked());
        QVERIFY(!child<QProgressBar>(w, "progressBar")->isVisible());
        QCOMPARE(child<QTabWidget>(w, "SSTab1")->currentIndex(), 0);
        QCOMPARE(child<QTabWidget>(w, "SSTab2")->currentIndex(), 0);
        // A filter starts out selecting its whole number. Positions count from 1, so an 8-digit
        // filter has SelStart 1 and SelLength 8, and its label repeats the 8.
        for (int i = 0; i < frmMain::kFilterCount; ++i) {
            const int digits = static_cast<int>(FilterDigits(i).size());
            QCOMPARE(child<ucTextScroll>(w, "oCardSNLen", i)->SelStart(), 1);
            QCOMPARE(child<ucTextScroll>(w, "oCardSNLen", i)->SelLength(), digits);
            QCOMPARE(child<QLabel>(w, "labCardLen", i)->text(), QString::number(digits));
        }
        // A window that can be resized and maximised.
        QVERIFY(w.maximumSize().width() > w.minimumSize().width());
        QVERIFY(w.maximumSize().height() > w.minimumSize().height());
        QVERIFY(w.windowFlags() & Qt::WindowMaximizeButtonHint);
        QVERIFY(child<QTextEdit>(w, "txtView")->isReadOnly());
    }

    void everyControlCarriesItsNameAndCaption_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        // The ampersands are part of the captions and are compared as they stand. An indexed
        // control is named with an underscore and its index, so oCardSNLen_2 is the picker that
        // other tests get with index 2.
        const std::pair<const char*, const char*> rows[] = {
            {"cmdAutoScan", "&AutoScan"},
            {"cmdOpen", "&Open"},
            {"cmdSave", "&Save"},
            {"cmdInitialize", "&Default"},
            {"cmdShowTKL482", "&Read"},
            {"cmdApply", "&Write"},
            {"cmdTest", "&Test EEPROM"},
            {"cmdExit", "E&xit"},
            {"chkUseRightKeypad", "Using code matching to right numeral part of keyboard."},
            {"chkQuickMode", "Quick Mode"},
            {"chkWithoutLeadingZeros", "ID without leading zero(s)"},
            {"chkCardType", "Display Card Type"},
            {"chkOutputByTable", "Output by String Table"},
            {"chkEnabled", "  Card ID"},
            {"cmdAddOutput", "Add"},
            {"cmdEditOutput", "Modify"},
            {"cmdRemove", "Remove"},
            {"cmdReadCardInfo", "Read"},
            {"chkAutoRead", "AutoRead"},
            {"oCardSNLen_0", "12345678"},
            {"oCardSNLen_2", "123456789ABCDE"},
            {"oCardSNLen_4", "123456789A"},
            {"oCardSNLen_5", "1234567890"},
            {"oCardSNLen_7", "123456789012345678"},
            {"oCardSNLen_9", "12345678901234"},
            {"labCardLen_3", "14"},
            {"labCardLen_9", "14"},
        };
        for (const auto& [name, caption] : rows)
            QTest::newRow(name) << QString::fromLatin1(name) << QString::fromLatin1(caption);
    }
    void everyControlCarriesItsNameAndCaption() {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        frmMain& w = open();
        QWidget* control = w.findChild<QWidget*>(name);
        QVERIFY2(control, qPrintable(name));
        // The picker is asked through its own Text(). The buttons, check boxes and labels share
        // Qt's text property, which can be read without knowing the class.
        if (auto* picker = qobject_cast<ucTextScroll*>(control))
            QCOMPARE(picker->Text(), caption);
        else
            QCOMPARE(control->property("text").toString(), caption);
    }

    // Each string joins an entry's text and its item data, the code stored on the reader: choosing
    // 9600 writes 6. Rows give the entries in list order, and other tests select by that position.
    void listsHoldTheirEntriesAndCodes_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("entries");
        QTest::newRow("cboBaudRate")
            << "cboBaudRate" << QStringList{"2400=4", "4800=5", "9600=6", "14400=7", "19200=8"};
        QTest::newRow("cboLanguage")
            << "cboLanguage" << QStringList{"Japan=0",       "France=1",  "Germany=2",
                                            "English(UK)=3", "Spanish=4", "USA=255"};
        QTest::newRow("cboDelimiter")
            << "cboDelimiter" << QStringList{"CR+LF=255", "CR=0", "LF=1", "TAB=2"};
        QTest::newRow("cboCardNumericSys")
            << "cboCardNumericSys" << QStringList{"Hex=255", "Dec=0"};
        QTest::newRow("cboCardIDSequence")
            << "cboCardIDSequence" << QStringList{"MSB First(Default)=255", "LSB First=0"};
        QTest::newRow("cboEMCardIDSequence")
            << "cboEMCardIDSequence" << QStringList{"MSB First(Default)=255", "LSB First=0"};
        QTest::newRow("cboCardType")
            << "cboCardType"
            << QStringList{"Mifare 1K=1", "Mifare 4K=2", "UltraLight=3", "DESFire=4", "EM125K=5"};
    }
    // Every setting says what it does and its limits.
    void everySettingHasATooltip() {
        frmMain& w = open();
        const char* settings[] = {"cboBaudRate",       "cboLanguage",
                                  "chkUseRightKeypad", "chkWithoutLeadingZeros",
                                  "txtPrefix",         "txtPostfix",
                                  "txtOnRemove",       "cboPrefix",
                                  "cboPostfix",        "cboOnRemove",
                                  "cboDelimiter",      "cboCardNumericSys",
                                  "cboCardIDSequence", "cboEMCardIDSequence",
                                  "chkCardType",       "chkOutputByTable",
                                  "lstTable",          "txtOutputID",
                                  "cboCardType",       "txtOutputString",
                                  "chkEnabled",        "chkAutoRead"};
        for (const char* name : settings) {
            auto* widget = w.findChild<QWidget*>(QString::fromLatin1(name));
            QVERIFY2(widget, name);
            QVERIFY2(!widget->toolTip().isEmpty(), name);
        }
        for (int i = 0; i < frmMain::kFilterCount; ++i)
            QVERIFY(!child<ucTextScroll>(w, "oCardSNLen", i)->toolTip().isEmpty());
        // A tooltip has to state the limit, not just exist: the prefix box its 16 bytes, the S/N
        // field its hex digits.
        QVERIFY(child<TextBoxEx>(w, "txtPrefix")->toolTip().contains(QStringLiteral("16 bytes")));
        QVERIFY(
            child<QLineEdit>(w, "txtOutputID")->toolTip().contains(QStringLiteral("hex digits")));
    }

    void listsHoldTheirEntriesAndCodes() {
        QFETCH(QString, name);
        QFETCH(QStringList, entries);
        frmMain& w = open();
        auto* combo = w.findChild<QComboBox*>(name);
        QVERIFY(combo);
        // Rebuilds the list in the same text=code form, so one comparison catches a wrong order, a
        // missing entry or a changed code.
        QStringList actual;
        for (int i = 0; i < combo->count(); ++i)
            actual << combo->itemText(i) + QLatin1Char('=') +
                          QString::number(combo->itemData(i).toInt());
        QCOMPARE(actual, entries);
    }

    void tabPagesAndAccelerators() {
        frmMain& w = open();
        QCOMPARE(child<QTabWidget>(w, "SSTab1")->count(), 4);
        const QStringList pages = {"MISC", "ID Filter", "Format", "Convert Table"};
        for (int i = 0; i < 4; ++i)
            QCOMPARE(child<QTabWidget>(w, "SSTab1")->tabText(i), pages[i]);
        QCOMPARE(child<QTabWidget>(w, "SSTab2")->tabText(0), QStringLiteral("Hex Filter"));
        QCOMPARE(child<QTabWidget>(w, "SSTab2")->tabText(1), QStringLiteral("Dec Filter"));
        const std::pair<QPushButton*, const char*> keys[] = {
            {child<QPushButton>(w, "cmdAutoScan"), "Alt+A"},
            {child<QPushButton>(w, "cmdOpen"), "Alt+O"},
            {child<QPushButton>(w, "cmdSave"), "Alt+S"},
            {child<QPushButton>(w, "cmdInitialize"), "Alt+D"},
            {child<QPushButton>(w, "cmdShowTKL482"), "Alt+R"},
            {child<QPushButton>(w, "cmdApply"), "Alt+W"},
            {child<QPushButton>(w, "cmdTest"), "Alt+T"},
            {child<QPushButton>(w, "cmdExit"), "Alt+X"}};
        // mnemonic() takes the letter after the ampersand, so E&xit yields Alt+X.
        for (const auto& [button, key] : keys)
            QCOMPARE(QKeySequence::mnemonic(button->text()),
                     QKeySequence(QString::fromLatin1(key)));
        // Tab runs through the settings, then the commands top to bottom, then the log.
        QList<QWidget*> chain;
        // The focus chain is a ring, so the walk ends on returning to the window. It also passes
        // widgets not listed below, hence the test compares positions and not neighbours.
        for (QWidget* next = w.nextInFocusChain(); next != &w; next = next->nextInFocusChain())
            chain.append(next);
        const QList<QWidget*> order = {
            child<QTabWidget>(w, "SSTab1"),         child<QComboBox>(w, "cboBaudRate"),
            child<QPushButton>(w, "cmdAutoScan"),   child<QPushButton>(w, "cmdOpen"),
            child<QPushButton>(w, "cmdSave"),       child<QPushButton>(w, "cmdInitialize"),
            child<QPushButton>(w, "cmdShowTKL482"), child<QPushButton>(w, "cmdApply"),
            child<QPushButton>(w, "cmdTest"),       child<QPushButton>(w, "cmdExit"),
            child<QTextEdit>(w, "txtView")};
        for (int i = 1; i < order.size(); ++i)
            QVERIFY2(chain.indexOf(order[i - 1]) < chain.indexOf(order[i]),
                     qPrintable(order[i]->objectName()));
        // Typing into the log does not edit it: the keys appear once, as their echo.
        child<QTextEdit>(w, "txtView")->setFocus();
        // The log is read-only, so the text edit inserts nothing itself and the echo is the one
        // source of abc. A second source would give doubled letters.
        QTest::keyClicks(child<QTextEdit>(w, "txtView"), "abc");
        QCOMPARE(child<QTextEdit>(w, "txtView")->toPlainText(), QStringLiteral("abc"));
    }

    // The last row guards against joining the arguments before they are compared: DIAG and NOSE
    // must not switch test mode on.
    void testModeFromTheCommandLine_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("testMode");
        QTest::newRow("none") << QStringList{} << false;
        QTest::newRow("/diagnose") << QStringList{"/diagnose"} << true;
        QTest::newRow("DIAG NOSE split in two") << QStringList{"DIAG", "NOSE"} << false;
    }
    void testModeFromTheCommandLine() {
        QFETCH(QStringList, arguments);
        QFETCH(bool, testMode);
        frmMain& w = open(startWith(arguments));
        QCOMPARE(child<QCheckBox>(w, "chkQuickMode")->isVisible(), testMode);
        QCOMPARE(child<QPushButton>(w, "cmdTest")->isVisible(), testMode);
        QCOMPARE(child<QWidget>(w, "Shape1")->isVisible(), testMode);
        QVERIFY(child<QCheckBox>(w, "chkQuickMode")->isChecked());
        // Test mode shows the button but does not enable it; no reader has been found in this
        // window.
        QVERIFY(!child<QPushButton>(w, "cmdTest")->isEnabled());
    }

    void captionCarriesTheProgramVersion() {
        frmMain::StartInfo start = startWith();
        // The numbers are set here so that the expected title V2.0R0, major.minor then R and
        // revision, does not depend on the values startWith() supplies.
        start.major = 2;
        start.minor = 0;
        start.revision = 0;
        frmMain& w = open(start);
        QCOMPARE(w.windowTitle(), QStringLiteral("TKL-482 - V2.0R0"));
    }

    void autoScanShowsTheReaderAndEnablesItsCommands() {
        Reader reader;
        // The virtual reader must be running before the scan; if it failed to start, its own error
        // text explains the failure.
        QVERIFY2(reader.started, qPrintable(reader.sim.errorText()));
        frmMain& w = open();
        // A marker line: its absence after the scan proves that AutoScan emptied the log.
        w.ShowMsg("before the scan");
        QVERIFY(scanFindsReader(w));
        // The settings text begins with the speed at which the reader answered, and the port label
        // shows the whole text after the port name.
        QVERIFY(w.link().Settings().startsWith("19200,"));
        QCOMPARE(child<QLabel>(w, "labPort")->text(),
                 "COM1 with " + QString::fromLatin1(w.link().Settings()));
        QCOMPARE(child<QLabel>(w, "labProduct")->text(), QStringLiteral("TKL-482"));
        QCOMPARE(child<QLabel>(w, "labROMSN")->text(), QStringLiteral("ROM-T1253"));
        QCOMPARE(child<QLabel>(w, "labROMVersion")->text(), QStringLiteral("V1.01R5"));
        for (QPushButton* b :
             {child<QPushButton>(w, "cmdAutoScan"), child<QPushButton>(w, "cmdExit"),
              child<QPushButton>(w, "cmdInitialize"), child<QPushButton>(w, "cmdShowTKL482"),
              child<QPushButton>(w, "cmdApply"), child<QPushButton>(w, "cmdReadCardInfo")})
            QVERIFY2(b->isEnabled(), qPrintable(b->objectName()));
        // This option depends on the firmware: V1.01R5 has it, while V1.00R1 in the next test
        // switches it off.
        QVERIFY(child<QCheckBox>(w, "chkWithoutLeadingZeros")->isEnabled());
        const QStringList m = messages(w);
        QVERIFY(!m.contains(QStringLiteral("before the scan"))); // the log was emptied first
        QVERIFY(m.first().startsWith(QStringLiteral("Scan COM1, BaudRate=")));
        QCOMPARE(m.last(), QStringLiteral("Found a reader"));
        QVERIFY(child<QTextEdit>(w, "txtView")->hasFocus());
    }

    void noneDelimiterComesWithNewerFirmware() {
        // Another serial number needs V1.01R7; the stored delimiter 3 waits for it.
        TKL482_OPEN_FOUND(w, openFound({"--rom-sn", "ROM-T2000", "--rom-version", "V1.01R5", "--do",
                                        "set 208 03"}));
        Reader& reader = *m_reader;
        // Two firmware rules are apart here. With this serial number V1.01R5 is too old for the
        // fifth delimiter entry but new enough for the leading-zeros option.
        QCOMPARE(child<QComboBox>(w, "cboDelimiter")->count(), 4);
        QVERIFY(child<QCheckBox>(w, "chkWithoutLeadingZeros")->isEnabled());
        child<QPushButton>(w, "cmdShowTKL482")->click();
        QVERIFY(logged(w, kReadOk));
        // The stored 3 matches none of the four entries. That is reported in the log, yet the Read
        // as a whole still ends with OK.
        QVERIFY(logged(w, kDelimiterNotFound));

        // Changes the version on the running reader; the window learns of it from the scan that
        // follows.
        QVERIFY(reader.sim.ok(QStringLiteral("rom-version V1.01R7")));
        QVERIFY(scanFindsReader(w));
        QCOMPARE(child<QComboBox>(w, "cboDelimiter")->count(), 5);
        QCOMPARE(child<QComboBox>(w, "cboDelimiter")->itemText(4), QStringLiteral("None"));
        QCOMPARE(child<QComboBox>(w, "cboDelimiter")->itemData(4).toInt(), 3);
        // Read is not pressed again: the delimiter 3 met earlier is selected once an entry for it
        // exists.
        QCOMPARE(child<QComboBox>(w, "cboDelimiter")->currentText(), QStringLiteral("None"));

        // The entry stays when older firmware is met later.
        QVERIFY(reader.sim.ok(QStringLiteral("rom-version V1.00R1")));
        QVERIFY(scanFindsReader(w));
        QCOMPARE(child<QComboBox>(w, "cboDelimiter")->count(), 5);
        QVERIFY(!child<QCheckBox>(w, "chkWithoutLeadingZeros")->isEnabled());
    }

    // A value no list entry stands for is reported and written back as it is; every control
    // after it is filled all the same, so Write sends none of them stale.
    void valuesTheWindowCannotShowAreWrittenBackUnchanged() {
        TKL482_OPEN_FOUND(w, openFound({"--do", "set 210 07", // a language the window does not know
                                        "--do", "set 215 00", // Dec
                                        "--do", "set 136 00"})); // Mifare LSB first
        Reader& reader = *m_reader;
        child<QPushButton>(w, "cmdShowTKL482")->click();
        QVERIFY(logged(w, kReadOk));
        QVERIFY(logged(w, kLanguageNotFound));
        // The language comes up as unknown, and these lists are still set from the reader. Had
        // filling stopped at the language, they would show their defaults Hex and MSB First, and
        // Write would store 255 for both.
        QCOMPARE(child<QComboBox>(w, "cboCardNumericSys")->currentText(), QStringLiteral("Dec"));
        QCOMPARE(child<QComboBox>(w, "cboCardIDSequence")->currentText(),
                 QStringLiteral("LSB First"));
        // A real edit next to the unknown value, so the Write has a changed byte to store: ticked
        // becomes 00.
        child<QCheckBox>(w, "chkCardType")->click();
        child<QPushButton>(w, "cmdApply")->click();
        QCOMPARE(reader.get(210), QStringLiteral("07"));
        QCOMPARE(reader.get(215), QStringLiteral("00"));
        QCOMPARE(reader.get(136), QStringLiteral("00"));
        QCOMPARE(reader.get(212), QStringLiteral("00"));

        // Once the user picks a language, that one is written.
        child<QComboBox>(w, "cboLanguage")
            ->setCurrentIndex(
                child<QComboBox>(w, "cboLanguage")->findText(QStringLiteral("France")));
        child<QPushButton>(w, "cmdApply")->click();
        // The last message is compared because the first Write may have left the same OK line
        // further up in the log.
        QCOMPARE(messages(w).last(), QString::fromLatin1(kWriteOk));
        QCOMPARE(reader.get(210), QStringLiteral("01"));
    }

    // The first AutoScan that meets newer firmware adds "None" and shows a stored delimiter 3,
    // but does not show the record again over edits not yet written; the labels name the
    // reader found.
    void newerFirmwareKeepsUnsavedEditsAndShowsItsIdentity() {
        // V1.01R3 is too old for None with this serial number; raising it to V1.01R5 below is
        // enough.
        TKL482_OPEN_FOUND(w, openFound({"--rom-version", "V1.01R3"}));
        Reader& reader = *m_reader;
        QCOMPARE(child<QComboBox>(w, "cboDelimiter")->count(), 4);
        child<QPushButton>(w, "cmdShowTKL482")->click();
        QVERIFY(logged(w, kReadOk));
        // These two edits come after the Read, so the window then holds a record from the reader
        // as well as newer input. Showing that record again would put the old language and prefix
        // back.
        child<QComboBox>(w, "cboLanguage")
            ->setCurrentIndex(
                child<QComboBox>(w, "cboLanguage")->findText(QStringLiteral("France")));
        child<TextBoxEx>(w, "txtPrefix")->setText("P");

        QVERIFY(reader.sim.ok(QStringLiteral("rom-version V1.01R5")));
        QVERIFY(scanFindsReader(w));
        QCOMPARE(child<QComboBox>(w, "cboDelimiter")->count(), 5);
        QCOMPARE(child<QComboBox>(w, "cboLanguage")->currentText(), QStringLiteral("France"));
        QCOMPARE(child<TextBoxEx>(w, "txtPrefix")->Text(), QByteArray("P"));
        QCOMPARE(child<QLabel>(w, "labROMVersion")->text(), QStringLiteral("V1.01R5"));
        QCOMPARE(child<QLabel>(w, "labROMSN")->text(), QStringLiteral("ROM-T1253"));
    }

    // An output with the byte FF would be cut short on the reader: the Write is refused, as
    // tkl482ctl refuses it, and nothing is sent.
    void anOutputTheReaderWouldCutIsNotWritten() {
        TKL482_OPEN_FOUND(w, openFound());
        Reader& reader = *m_reader;
        child<QComboBox>(w, "cboCardType")->setCurrentIndex(0);
        child<QLineEdit>(w, "txtOutputID")->setText(QStringLiteral("1A2B3C4D"));
        // QChar(0xFF) becomes the single byte FF. The same byte ends a text in the reader's
        // memory, so of this output just the a would be left.
        child<QLineEdit>(w, "txtOutputString")
            ->setText(QStringLiteral("a") + QChar(0xFF) + QStringLiteral("b"));
        // The entry fields accept the text; the refusal comes later, when Write is pressed.
        QVERIFY(child<QPushButton>(w, "cmdAddOutput")->isEnabled());
        child<QPushButton>(w, "cmdAddOutput")->click();
        // Empties the simulator's log so that writes() below covers just what follows.
        QVERIFY(reader.sim.resetLog());
        child<QPushButton>(w, "cmdApply")->click();
        const QStringList m = messages(w);
        // The last two lines are the reason and then the failure. The message counts entries from
        // 1, so Convert(1) is the first line of the table.
        QCOMPARE(m.mid(m.size() - 2),
                 (QStringList{QStringLiteral("Convert(1) output holds the byte 00 or FF, which "
                                             "would end it early on the reader"),
                              QString::fromLatin1(kWriteNg)}));
        QCOMPARE(toStrings(reader.sim.writes()), QStringList{});
        // The busy count has to fall back to 0 on the refused path too; otherwise the window would
        // go on counting as busy.
        QCOMPARE(w.busy().depth(), 0);
    }

    void autoScanWithoutReaderSaysSo() {
        ScopedPorts ports(QStringLiteral("COM1=/nonexistent/tkl482-reader"));
        frmMain& w = open();
        // Has to exist before the click: the box is modal, so click() does not return until
        // something closes it.
        BoxDismisser boxes;
        child<QPushButton>(w, "cmdAutoScan")->click();
        QCOMPARE(boxes.texts, QStringList{QString::fromLatin1(ReaderSession::kNotFound)});
        QCOMPARE(boxes.titles, QStringList{QStringLiteral("TKL482")});
        for (QPushButton* b :
             {child<QPushButton>(w, "cmdAutoScan"), child<QPushButton>(w, "cmdOpen"),
              child<QPushButton>(w, "cmdSave"), child<QPushButton>(w, "cmdExit")})
            QVERIFY2(b->isEnabled(), qPrintable(b->objectName()));
        for (QPushButton* b :
             {child<QPushButton>(w, "cmdInitialize"), child<QPushButton>(w, "cmdShowTKL482"),
              child<QPushButton>(w, "cmdApply"), child<QPushButton>(w, "cmdReadCardInfo")})
            QVERIFY2(!b->isEnabled(), qPrintable(b->objectName()));
        // A scan that finds nothing must not leave a port open.
        QVERIFY(!w.link().PortOpen());
        // Each port that would not open and why, logged before the box.
        QCOMPARE(messages(w).last(),
                 QStringLiteral("COM1: /nonexistent/tkl482-reader: no such device"));
    }

    void autoScanWithoutAnyPortSaysSo() {
        // Braces are needed: with round brackets this line would declare a function instead of an
        // object.
        ScopedPorts ports{QString()};
        frmMain& w = open();
        BoxDismisser boxes;
        child<QPushButton>(w, "cmdAutoScan")->click();
        QCOMPARE(boxes.texts, QStringList{QString::fromLatin1(ReaderSession::kNotFound)});
        // With no port to try there are no port errors, so the log holds this one line, while the
        // box shows the same text as for a reader not found.
        QCOMPARE(messages(w), QStringList{QString::fromLatin1(ReaderSession::kNoPorts)});
    }

    void readFillsEveryControl() {
        // A reader set up by hand, register by register.
        const QStringList settings = {
            "--do", "set 160 0249443AFF",       // prefix STX "ID:"
            "--do", "set 176 0D0AFF",           // postfix CR LF
            "--do", "set 192 4142FF",           // on remove "AB"
            "--do", "set 208 01",               // delimiter LF
            "--do", "set 210 02",               // Germany
            "--do", "set 212 00000000",         // card type, string table, right keypad, Dec
            "--do", "set 217 00",               // without leading zeros
            "--do", "set 136 0000",             // LSB first, both
            "--do", "set 224 0205",             // filter 0: from 2, 5 digits
            "--do", "set 232 0304",             // filter 4
            "--do", "set 144 0203",             // filter 5
            "--do", "set 152 010A",             // filter 9
            "--do", "set 0 010A1B2C3D000000F5", // entry 0 Mifare 1K, entry 1 disabled
            "--do", "set 256 446F6F72FF",       // "Door"
            "--do", "set 272 4775657374FF"};    // "Guest"
        // The settings are arguments of the reader itself and are in place when Read is pressed,
        // so the Read has something other than the window's defaults to show.
        TKL482_OPEN_FOUND(w, openFound(settings));

        // The progress bar follows the read and goes when it ends.
        bool progressSeen = false;
        // The bar is hidden again by the time click() returns, so the test has to catch it from a
        // signal during the read.
        connect(child<QProgressBar>(w, "progressBar"), &QProgressBar::valueChanged, [&](int value) {
            progressSeen =
                progressSeen || (child<QProgressBar>(w, "progressBar")->isVisible() && value > 0);
        });
        child<QPushButton>(w, "cmdShowTKL482")->click();

        QVERIFY(logged(w, kReadBegin));
        QVERIFY(logged(w, kReadOk));
        QVERIFY(progressSeen);
        QVERIFY(!child<QProgressBar>(w, "progressBar")->isVisible());
        // Register 210 holds 02, the code of Germany in cboLanguage. The speed was not set above
        // and keeps 19200.
        QCOMPARE(child<QComboBox>(w, "cboLanguage")->currentText(), QStringLiteral("Germany"));
        QCOMPARE(child<QComboBox>(w, "cboBaudRate")->currentText(), QStringLiteral("19200"));
        QCOMPARE(child<QComboBox>(w, "cboDelimiter")->currentText(), QStringLiteral("LF"));
        QCOMPARE(child<QComboBox>(w, "cboCardNumericSys")->currentText(), QStringLiteral("Dec"));
        QCOMPARE(child<QComboBox>(w, "cboCardIDSequence")->currentText(),
                 QStringLiteral("LSB First"));
        QCOMPARE(child<QComboBox>(w, "cboEMCardIDSequence")->currentText(),
                 QStringLiteral("LSB First"));
        // These flags are stored inverted: the 00 bytes written to 212, 213, 214 and 217 mean
        // ticked.
        QVERIFY(child<QCheckBox>(w, "chkCardType")->isChecked());
        QVERIFY(child<QCheckBox>(w, "chkOutputByTable")->isChecked());
        QVERIFY(child<QCheckBox>(w, "chkUseRightKeypad")->isChecked());
        QVERIFY(child<QCheckBox>(w, "chkWithoutLeadingZeros")->isChecked());
        // FF ends a stored text: 02 49 44 3A FF gives STX and ID:, and the FF itself is not part
        // of it.
        QCOMPARE(child<TextBoxEx>(w, "txtPrefix")->Text(), QByteArray("\x02ID:"));
        QCOMPARE(child<TextBoxEx>(w, "txtPostfix")->Text(), QByteArray("\r\n"));
        QCOMPARE(child<TextBoxEx>(w, "txtOnRemove")->Text(), QByteArray("AB"));
        // A filter takes two bytes, start and length. Filters 0 to 4 begin at register 224 and 5
        // to 9 at 144, so filter 4 lies at 224 + 2*4 = 232 and filter 9 at 144 + 2*4 = 152.
        // Filters 1 and 7 were not set and keep their full 8 and 18 digits.
        const std::tuple<int, int, int> filters[] = {{0, 2, 5}, {1, 1, 8},  {4, 3, 4},
                                                     {5, 2, 3}, {7, 1, 18}, {9, 1, 10}};
        for (const auto& [i, start, length] : filters) {
            QCOMPARE(child<ucTextScroll>(w, "oCardSNLen", i)->SelStart(), start);
            QCOMPARE(child<ucTextScroll>(w, "oCardSNLen", i)->SelLength(), length);
            QCOMPARE(child<QLabel>(w, "labCardLen", i)->text(), QString::number(length));
        }
        // A table entry takes eight bytes: 01, the S/N 0A1B2C3D and three zeros fill 0 to 7, so F5
        // at 8 is the type byte of entry 1. The outputs lie apart, the second at 256 + 16 = 272.
        QCOMPARE(child<QListWidget>(w, "lstTable")->count(), 2);
        QCOMPARE(child<QListWidget>(w, "lstTable")->item(0)->text(),
                 QStringLiteral("[1K ] 0A1B2C3D       Door"));
        QCOMPARE(child<QListWidget>(w, "lstTable")->item(0)->checkState(), Qt::Checked);
        // The S/N bytes of entry 1 were not set above, so just the output at the end of the line
        // is compared.
        QVERIFY(
            child<QListWidget>(w, "lstTable")->item(1)->text().endsWith(QStringLiteral("Guest")));
        QCOMPARE(child<QListWidget>(w, "lstTable")->item(1)->checkState(), Qt::Unchecked);
        QVERIFY(child<QPushButton>(w, "cmdApply")->isEnabled());
        QCOMPARE(w.busy().depth(), 0);
    }

    void writeSendsTheEditedSettings() {
        TKL482_OPEN_FOUND(w, openFound());
        Reader& reader = *m_reader;
        child<QComboBox>(w, "cboLanguage")->setCurrentIndex(1); // France
        child<QComboBox>(w, "cboBaudRate")->setCurrentIndex(2); // 9600
        child<QCheckBox>(w, "chkCardType")->click();
        // A carriage return is an ordinary character of the prefix; with the closing FF the text
        // is stored as 58 0D FF.
        child<TextBoxEx>(w, "txtPrefix")->setText("X\r");
        // Filter 2 is moved to digit 3 with length 4, which lands at 224 + 2*2 = 228 as 03 04.
        child<ucTextScroll>(w, "oCardSNLen", 2)->setSelStart(3);
        child<ucTextScroll>(w, "oCardSNLen", 2)->setSelLength(4);
        QVERIFY(child<QPushButton>(w, "cmdApply")->isEnabled());
        child<QPushButton>(w, "cmdApply")->click();

        QCOMPARE(messages(w).last(), QString::fromLatin1(kWriteOk));
        // Lists are stored by code, not position: index 1, France, gives 01 and index 2, 9600,
        // gives 06.
        QCOMPARE(reader.get(210), QStringLiteral("01"));
        QCOMPARE(reader.get(209), QStringLiteral("06"));
        QCOMPARE(reader.get(212), QStringLiteral("00"));
        QCOMPARE(reader.get(160, 3), QStringLiteral("580DFF"));
        QCOMPARE(reader.get(228, 2), QStringLiteral("0304"));
        QCOMPARE(child<QLabel>(w, "labCardLen", 2)->text(), QStringLiteral("4"));
        for (QPushButton* b :
             {child<QPushButton>(w, "cmdAutoScan"), child<QPushButton>(w, "cmdShowTKL482"),
              child<QPushButton>(w, "cmdApply"), child<QPushButton>(w, "cmdInitialize")})
            QVERIFY(b->isEnabled());
        QCOMPARE(w.busy().depth(), 0);

        // The new speed holds from the reader's next power-up, and AutoScan finds it there.
        QVERIFY(messages(w).filter(QStringLiteral("after its next power-up")).size() == 1);
        // Until the restart the reader stays at 19200 even though 06 is in its memory. After it,
        // the scan has to find it at 9600.
        QVERIFY(reader.sim.ok(QStringLiteral("power-cycle")));
        QVERIFY(scanFindsReader(w));
        QVERIFY(w.link().Settings().startsWith("9600,"));
        QCOMPARE(child<QLabel>(w, "labPort")->text(),
                 "COM1 with " + QString::fromLatin1(w.link().Settings()));
    }

    // Both sequence lists share one message, so the list name in the row, not the message, tells
    // which was left empty.
    void writeWithAListWithoutSelectionSendsNothing_data() {
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("message");
        QTest::newRow("language") << "cboLanguage" << kLanguageNotFound;
        QTest::newRow("baud rate") << "cboBaudRate" << kBaudRateNotFound;
        QTest::newRow("delimiter") << "cboDelimiter" << kDelimiterNotFound;
        QTest::newRow("numeric system") << "cboCardNumericSys" << kNumericSystemNotFound;
        QTest::newRow("sequence") << "cboCardIDSequence" << kSequenceNotFound;
        QTest::newRow("EM sequence") << "cboEMCardIDSequence" << kSequenceNotFound;
    }
    void writeWithAListWithoutSelectionSendsNothing() {
        QFETCH(QString, list);
        QFETCH(QString, message);
        TKL482_OPEN_FOUND(w, openFound());
        Reader& reader = *m_reader;
        // Cleared before the click so that an empty writes() means this Write sent nothing.
        QVERIFY(reader.sim.resetLog());
        // Index -1 is a list with no entry selected, so there is no code to write.
        w.findChild<QComboBox*>(list)->setCurrentIndex(-1);
        child<QPushButton>(w, "cmdApply")->click();
        const QStringList m = messages(w);
        QCOMPARE(m.mid(m.size() - 2), (QStringList{message, QString::fromLatin1(kWriteNg)}));
        QCOMPARE(toStrings(reader.sim.writes()), QStringList{});
        // A refused Write leaves the button on, so the user can choose an entry and press it
        // again.
        QVERIFY(child<QPushButton>(w, "cmdApply")->isEnabled());
    }

    void defaultWritesTheFactoryFile() {
        QTemporaryDir folder;
        // The pairs name a line of the file and what to put in its place. Language, delimiter and
        // card type then differ from the window's defaults, so finding them on the reader shows
        // that they came from the file.
        QVERIFY(writeDefaults(folder.path(), {{"Language=255", "Language=1"},
                                              {"Filter_Length(1)=8", "Filter_Length(1)=-3"},
                                              {"Delimiter=255", "Delimiter=2"},
                                              {"DisplayCardType=False", "DisplayCardType=True"},
                                              {"AutoRead=1", "AutoRead=0"}}));
        frmMain::StartInfo start = startWith();
        // The first folder does not exist, so the search has to go on to the second.
        start.defaultIniFolders = {folder.filePath(QStringLiteral("missing")), folder.path()};
        TKL482_OPEN_FOUND(w, openFound({}, start));
        Reader& reader = *m_reader;
        child<QPushButton>(w, "cmdInitialize")->click();

        const QStringList m = messages(w);
        QVERIFY(m.contains(QString::fromLatin1(kDefaultOpenOk)));
        QCOMPARE(m.last(), QString::fromLatin1(kDefaultWriteOk));
        // Default sends the values to the reader in the same click; no Write is pressed.
        QCOMPARE(reader.get(210), QStringLiteral("01"));
        QCOMPARE(reader.get(208), QStringLiteral("02"));
        QCOMPARE(reader.get(212), QStringLiteral("00"));
        QCOMPARE(reader.get(224, 2), QStringLiteral("0108")); // the negative length clamped
        QCOMPARE(child<QComboBox>(w, "cboLanguage")->currentText(), QStringLiteral("France"));
        QCOMPARE(child<QComboBox>(w, "cboDelimiter")->currentText(), QStringLiteral("TAB"));
        // Filter_Length(1) in the file is filter 0 in the window, so the clamped 8 appears in the
        // first label.
        QCOMPARE(child<QLabel>(w, "labCardLen", 0)->text(), QStringLiteral("8"));
        QVERIFY(!child<QCheckBox>(w, "chkAutoRead")->isChecked());
        QVERIFY(child<QPushButton>(w, "cmdInitialize")->isEnabled());
        QCOMPARE(w.busy().depth(), 0);
    }

    // The factory settings are looked for beside the program, then in the data folder reached
    // from it, then in the data folder of the installation: the folders this build puts them
    // in and installs them to.
    void defaultIniIsLookedForBesideTheProgramThenInTheDataFolder() {
        // canonicalFilePath() resolves links and relative parts and gives an empty string for a
        // path that does not exist, which is why build is checked further down.
        const auto canonical = [](const char* path) {
            return QFileInfo(QString::fromUtf8(path)).canonicalFilePath();
        };
        const QString build = canonical(TKL482_TEST_BUILD_DIR);
        // The installed folder is used as written, because it need not exist when the tests run
        // and would then become an empty string.
        QStringList expected{canonical(TKL482_TEST_PROGRAM_DIR),
                             build + QStringLiteral("/" TKL482_TEST_DATA_SUBDIR "/tkl482"),
                             QStringLiteral(TKL482_TEST_INSTALLED_DATA_DIR "/tkl482")};
        // Two of the folders can turn out to be the same; the first mention keeps its place, so
        // the search order is unchanged.
        expected.removeDuplicates();
        QVERIFY(!build.isEmpty());
        QCOMPARE(frmMain::currentStartInfo().defaultIniFolders, expected);

        // With the program's own start, Default writes the file this build put beside the
        // program.
        QVERIFY(QFileInfo(expected[0] + QStringLiteral("/Default.ini")).isFile());
        TKL482_OPEN_FOUND(w, openFound());
        Reader& reader = *m_reader;
        // Filters the shipped file sets, away from its values.
        QVERIFY(reader.sim.ok(QStringLiteral("set 224 00000000000000000000")));
        // The ten bytes are the start and length pairs of filters 5 to 9. The shipped file has no
        // zeros there, so the values read later must have been written by Default.
        QVERIFY(reader.sim.ok(QStringLiteral("set 144 00000000000000000000")));
        child<QPushButton>(w, "cmdInitialize")->click();
        const QStringList m = messages(w);
        QVERIFY2(m.contains(QString::fromLatin1(kDefaultOpenOk)), qPrintable(m.join('\n')));
        QCOMPARE(m.last(), QString::fromLatin1(kDefaultWriteOk));
        // The shipped lengths of the ten filters (8 8 14 14 10, 10 10 18 18 14), each from the
        // first digit.
        QCOMPARE(reader.get(224, 10), QStringLiteral("01080108010E010E010A"));
        // The bytes are hex: 0A is 10, 12 is 18 and 0E is 14, each preceded by the start 01.
        QCOMPARE(reader.get(144, 10), QStringLiteral("010A010A01120112010E"));
        QCOMPARE(child<QLabel>(w, "labCardLen", 2)->text(), QStringLiteral("14"));
        QCOMPARE(child<QLabel>(w, "labCardLen", 7)->text(), QStringLiteral("18"));
    }

    void defaultWithoutTheFileChangesNothing() {
        QTemporaryDir folder;
        frmMain::StartInfo start = startWith();
        // The folder exists but is empty, so the failure comes from the missing file, not from a
        // missing folder.
        start.defaultIniFolders = {folder.path()};
        frmMain& w = open(start);
        child<QPushButton>(w, "cmdInitialize")->setEnabled(true); // as with a reader found
        child<QPushButton>(w, "cmdInitialize")->click();
        const QStringList log = messages(w);
        QCOMPARE(log.size(), 2); // the failure, then the file and the reason
        QCOMPARE(log[0], QString::fromLatin1(kDefaultOpenNg));
        QVERIFY2(log[1].contains(QStringLiteral("Default.ini: ")), qPrintable(log[1]));
        QVERIFY(child<QPushButton>(w, "cmdInitialize")->isEnabled());
        QVERIFY(child<QPushButton>(w, "cmdAutoScan")->isEnabled());
        // A failed Default leaves the controls as they were; USA is still the start value.
        QCOMPARE(child<QComboBox>(w, "cboLanguage")->currentText(), QStringLiteral("USA"));
        QCOMPARE(w.busy().depth(), 0);
    }

    void closeIsRefusedWhileReadingAndAcceptedAfter() {
        TKL482_OPEN_FOUND(w, openFound({"--pace"})); // at wire speed, so the read lasts
        // Starts as true so that the test fails if the closer does not act and no close is tried.
        bool closedDuringRead = true;
        // Acts once the link is in use and the busy count is above 0, which places the close in
        // the middle of the Read. It runs while click() below is still waiting.
        ActWhileBusy closer([&] { return w.link().Busy() && w.busy().depth() > 0; },
                            [&] { closedDuringRead = w.close(); });
        child<QPushButton>(w, "cmdShowTKL482")->click();
        closer.stop();
        QCOMPARE(closer.acted(), 1);
        QVERIFY(!closedDuringRead);
        QVERIFY(w.isVisible());
        // The count covers closes that went through, so the refused one leaves it at 0.
        QCOMPARE(w.closesAccepted(), 0);
        // The refused close stopped the Read; the reader works again for the next command.
        QVERIFY(logged(w, kReadNg));
        // Checked before the second Read, whose OK line would otherwise hide a first Read that had
        // finished.
        QVERIFY(!logged(w, kReadOk));
        QCOMPARE(w.busy().depth(), 0);
        QVERIFY(child<QPushButton>(w, "cmdShowTKL482")->isEnabled());
        child<QPushButton>(w, "cmdShowTKL482")->click();
        QVERIFY(logged(w, kReadOk));

        QVERIFY(w.close());
        QCOMPARE(w.closesAccepted(), 1);
        QVERIFY(!w.isVisible());
    }

    void exitClosesTheWindow() {
        frmMain& w = open();
        child<QPushButton>(w, "cmdExit")->click();
        QVERIFY(!w.isVisible());
        QCOMPARE(w.closesAccepted(), 1);
    }

    void selectComboOnTheWindowLists_data() {
        QTest::addColumn<QString>("list");
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("after");
        QTest::addColumn<bool>("found");
        // A speed can be given as code or as number: 6 and 9600 both select the entry 9600.
        QTest::newRow("baud by code 6") << "cboBaudRate" << 0 << 6 << "9600" << true;
        QTest::newRow("baud by number 9600") << "cboBaudRate" << 0 << 9600 << "9600" << true;
        QTest::newRow("baud 38400 keeps") << "cboBaudRate" << 3 << 38400 << "14400" << false;
        // An unknown language has a fallback: with nothing selected USA is taken, with a selection
        // that one stays. Either way the result is false.
        QTest::newRow("language 7, none selected") << "cboLanguage" << -1 << 7 << "USA" << false;
        QTest::newRow("language 7, Japan selected") << "cboLanguage" << 0 << 7 << "Japan" << false;
        QTest::newRow("delimiter LF") << "cboDelimiter" << 0 << 1 << "LF" << true;
        QTest::newRow("delimiter TAB") << "cboDelimiter" << 0 << 2 << "TAB" << true;
    }
    void selectComboOnTheWindowLists() {
        QFETCH(QString, list);
        QFETCH(int, before);
        QFETCH(int, value);
        QFETCH(QString, after);
        QFETCH(bool, found);
        frmMain& w = open();
        auto* combo = w.findChild<QComboBox*>(list);
        combo->setCurrentIndex(before);
        QCOMPARE(w.SelectCombo(combo, value), found);
        QCOMPARE(combo->currentText(), after);
    }

    void getComboItemDataOnTheWindowLists_data() {
        QTest::addColumn<QString>("list");
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("fromList");
        QTest::addColumn<bool>("result");
        QTest::addColumn<int>("value");
        // Index 3 read two ways: from the entry's text it gives 14400, from its item data the code
        // 7.
        QTest::newRow("14400 from the text") << "cboBaudRate" << 3 << true << true << 14400;
        QTest::newRow("14400 by code") << "cboBaudRate" << 3 << false << true << 7;
        QTest::newRow("USA") << "cboLanguage" << 5 << false << true << 255;
        QTest::newRow("no selection") << "cboDelimiter" << -1 << false << false << -99;
    }
    void getComboItemDataOnTheWindowLists() {
        QFETCH(QString, list);
        QFETCH(int, index);
        QFETCH(bool, fromList);
        QFETCH(bool, result);
        QFETCH(int, value);
        frmMain& w = open();
        auto* combo = w.findChild<QComboBox*>(list);
        combo->setCurrentIndex(index);
        // A value no entry has. Finding -99 afterwards shows that the call left the variable alone
        // when nothing was selected.
        qint32 data = -99;
        QCOMPARE(w.GetComboItemData(combo, data, fromList), result);
        QCOMPARE(data, value);
    }

    void clearMsgKeepsOrClearsTheSelections() {
        frmMain& w = open();
        w.ShowMsg("x");
        w.ClearMsg(true);
        QVERIFY(child<QTextEdit>(w, "txtView")->toPlainText().isEmpty());
        QCOMPARE(child<QComboBox>(w, "cboBaudRate")->currentText(), QStringLiteral("19200"));
        QCOMPARE(child<QComboBox>(w, "cboLanguage")->currentText(), QStringLiteral("USA"));
        QCOMPARE(child<QComboBox>(w, "cboDelimiter")->currentText(), QStringLiteral("CR+LF"));
        // Passing false also clears the language, speed and delimiter lists; the numeric system is
        // outside that group and keeps its entry.
        w.ClearMsg(false);
        for (QComboBox* c : {child<QComboBox>(w, "cboBaudRate"), child<QComboBox>(w, "cboLanguage"),
                             child<QComboBox>(w, "cboDelimiter")})
            QCOMPARE(c->currentIndex(), -1);
        QCOMPARE(child<QComboBox>(w, "cboCardNumericSys")->currentIndex(), 0);
    }

    void logLinesAreStampedAndColoured_data() {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("OK blue") << QByteArray("Step 8.00 - SetCardConvert OK")
                                 << QColor(0, 0, 255);
        QTest::newRow("NG red") << QByteArray("Step 8.00 - SetCardConvert NG") << QColor(255, 0, 0);
        QTest::newRow("plain black")
            << QByteArray("Step 7.50 - SetCardConvert...") << QColor(0, 0, 0);
        // Case does not matter for ok, but it has to stand as a word of its own: the OK inside
        // OKAY does not colour the line.
        QTest::newRow("lower-case ok blue") << QByteArray("Done ok") << QColor(0, 0, 255);
        QTest::newRow("OKAY black") << QByteArray("OKAY") << QColor(0, 0, 0);
    }
    void logLinesAreStampedAndColoured() {
        QFETCH(QByteArray, message);
        QFETCH(QColor, colour);
        frmMain& w = open();
        // Puts the tested message on the second line, so the checks cover a message that follows
        // another.
        w.ShowMsg("first");
        w.ShowMsg(message);
        const QStringList lines = logLines(w);
        QCOMPARE(lines.size(), 2);
        QVERIFY(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d - "))
                    .match(lines[1])
                    .hasMatch());
        // The stamp is hh:mm:ss followed by space, dash, space: 8 + 3 = 11 characters, and the
        // message begins after them.
        QCOMPARE(lines[1].mid(11), QString::fromLatin1(message));
        // The colour of each character: the stamp black, the message in its colour.
        const QTextBlock block = child<QTextEdit>(w, "txtView")->document()->findBlockByNumber(1);
        QTextCursor at(child<QTextEdit>(w, "txtView")->document());
        for (int k = 0; k < lines[1].size(); ++k) {
            // charFormat() describes the character before the cursor, so the colour of character k
            // is read from position k + 1.
            at.setPosition(block.position() + k + 1);
            const QColor expected = k < 11 ? QColor(0, 0, 0) : colour;
            QCOMPARE(at.charFormat().foreground().color(), expected);
        }
    }

    void logStartsAMessageOnANewLineAndFollowsTheEnd() {
        frmMain& w = open();
        // The reader's echo left "1234" on an open line.
        QTextCursor cursor(child<QTextEdit>(w, "txtView")->document());
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(QStringLiteral("1234"));
        // The text was inserted past the log's own functions, so the open line has to be flagged
        // by hand; ShowMsg then starts a new line and clears the flag.
        logView(w).LogLineOpen = true;
        w.ShowMsg("Write OK");
        QCOMPARE(logLines(w).size(), 2);
        QCOMPARE(logLines(w)[0], QStringLiteral("1234"));
        QVERIFY(!logView(w).LogLineOpen);
        for (int i = 0; i < 200; ++i)
            w.ShowMsg("line " + QByteArray::number(i));
        // Lets pending layout and scroll events run, so the scroll bar has its final range before
        // it is read.
        QCoreApplication::processEvents();
        QScrollBar* bar = child<QTextEdit>(w, "txtView")->verticalScrollBar();
        // With a range of 0 the next comparison would hold without any scrolling.
        QVERIFY(bar->maximum() > 0);
        QCOMPARE(bar->value(), bar->maximum());
    }

    void delimiterLfIsWrittenAndReadBackAsLf() {
        TKL482_OPEN_FOUND(w, openFound());
        Reader& reader = *m_reader;
        child<QComboBox>(w, "cboDelimiter")
            ->setCurrentIndex(child<QComboBox>(w, "cboDelimiter")->findText(QStringLiteral("LF")));
        child<QPushButton>(w, "cmdApply")->click();
        QVERIFY(logged(w, kWriteOk));
        QCOMPARE(reader.get(208), QStringLiteral("01"));
        // Moves the list off LF, so that LF can come back from the reader alone. findText()
        // matches whole entries by default, so CR does not pick CR+LF.
        child<QComboBox>(w, "cboDelimiter")
            ->setCurrentIndex(child<QComboBox>(w, "cboDelimiter")->findText(QStringLiteral("CR")));
        child<QPushButton>(w, "cmdShowTKL482")->click();
        QVERIFY(logged(w, kReadOk));
        QCOMPARE(child<QComboBox>(w, "cboDelimiter")->currentText(), QStringLiteral("LF"));
    }

    void editsEnableWriteOnlyWhereTheyShould() {
        TKL482_OPEN_FOUND(w, openFound());
        // The scan has switched Write on; it is switched off by hand to see which edits bring it
        // back.
        child<QPushButton>(w, "cmdApply")->setEnabled(false);
        child<QComboBox>(w, "cboCardNumericSys")->setCurrentIndex(1);
        child<QComboBox>(w, "cboCardIDSequence")->setCurrentIndex(1);
        child<QCheckBox>(w, "chkUseRightKeypad")->click();
        QVERIFY(!child<QPushButton>(w, "cmdApply")->isEnabled());
        // Japan differs from the selected USA, so the list reports a change; choosing the same
        // index would not.
        child<QComboBox>(w, "cboLanguage")->setCurrentIndex(0);
        QVERIFY(child<QPushButton>(w, "cmdApply")->isEnabled());
        child<QPushButton>(w, "cmdApply")->setEnabled(false);
        child<ucTextScroll>(w, "oCardSNLen", 0)->setSelLength(3);
        QVERIFY(child<QPushButton>(w, "cmdApply")->isEnabled());
        QCOMPARE(child<QLabel>(w, "labCardLen", 0)->text(), QStringLiteral("3"));
    }
};

// The class with Q_OBJECT stands in a .cpp file, so its moc output has to be included here, after
// the class; without it the build would lack the slot table the tests are found by.
TKL482_WINDOW_TEST_MAIN(frmMainTest)
#include "frmMainTest.moc"
