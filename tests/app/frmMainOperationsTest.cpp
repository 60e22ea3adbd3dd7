// One operation at a time: while AutoScan, Read, Write, Default or the self-test runs, Open,
// Save, a dropped file and the card button are refused without a dialog and change neither the
// record nor a file; a close never cuts a Write; Default takes only a whole configuration.
#include "DroppedKeys.h"
#include "WindowTestMain.h"
#include "WindowTestSupport.h"
#include "app/LogView.h"
#include "app/WindowTexts.h"
#include "app/frmMain.h"
#include "keyboard/TextBoxEx.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>
#include <QUrl>
#include <memory>

using namespace WindowTexts;
using namespace tkl482::test::window;

namespace {
constexpr int kEventWaitMs = 15000; // generous: machines are loaded while the tests run

enum class Operation { AutoScan, Read, Write, Default, SelfTest };

// A settings file whose language the window does not show before (France).
constexpr char kOpenedFile[] = "[General]\r\nLanguage=1\r\nPrefix=OPENED\r\n";
constexpr char kSavedBefore[] = "kept as it was\r\n";

// A settings file dropped on the window.
void drop(frmMain& w, const QString& path) {
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(path)});
    const QPoint at(w.width() / 2, w.height() / 2);
    // The drag enters first: it makes the window the drop's target.
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&w, &enter);
    QDropEvent event(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&w, &event);
}

QByteArray eeprom(const Reader& reader) {
    return reader.get(0, 512).toLatin1();
}
} // namespace

Q_DECLARE_METATYPE(Operation)

class frmMainOperationsTest : public QObject, private WindowFixture {
    Q_OBJECT

private:
    QTemporaryDir m_folder;

    frmMain::StartInfo start(QStringList arguments) const {
        frmMain::StartInfo start = startWith(std::move(arguments));
        start.defaultIniFolders = {m_folder.path()};
        return start;
    }
    // A virtual reader started with readerArguments, found by AutoScan of a window started with
    // these arguments.
    frmMain* openFound(QStringList readerArguments = {}, QStringList arguments = {}) {
        return openWithReaderFound(m_reader, m_window, start(std::move(arguments)),
                                   std::move(readerArguments));
    }

private slots:
    void init() { QVERIFY(writeDefaults(m_folder.path())); }
    void cleanup() { closeAll(); }

    void entriesAreRefusedWhileAnOperationRuns_data() {
        QTest::addColumn<Operation>("operation");
        QTest::addColumn<QString>("name");
        QTest::newRow("AutoScan") << Operation::AutoScan << kAutoScanCommand;
        QTest::newRow("Read") << Operation::Read << kReadCommand;
        QTest::newRow("Write") << Operation::Write << kWriteCommand;
        QTest::newRow("Default") << Operation::Default << kDefaultCommand;
        QTest::newRow("self-test") << Operation::SelfTest << kTestCommand;
    }
    void entriesAreRefusedWhileAnOperationRuns() {
        QFETCH(Operation, operation);
        QFETCH(QString, name);
        // At wire speed, so that each operation waits for the reader a while.
        TKL482_OPEN_FOUND(w, openFound({"--pace"}, {QStringLiteral("DIAGNOSE")}));
        Reader& reader = *m_reader;
        const QString opened = m_folder.filePath(QStringLiteral("opened.txt"));
        const QString saved = m_folder.filePath(QStringLiteral("saved.txt"));
        QVERIFY(writeAll(opened, kOpenedFile));
        QVERIFY(writeAll(saved, kSavedBefore));
        int dialogs = 0;
        w.fileDialog = [&](QString& szFileName, bool bShowSave, const QString&) {
            ++dialogs;
            szFileName = bShowSave ? saved : opened;
            return true;
        };

        // Every entry at once, from the event loop of the operation's first wait.
        bool busyThen = false;
        ActWhileBusy entries([&] { return w.readerBusy(); },
                             [&] {
                                 busyThen = w.readerBusy() && w.link().Busy();
                                 child<QPushButton>(w, "cmdOpen")->click();
                                 child<QPushButton>(w, "cmdSave")->click();
                                 drop(w, opened);
                                 // The button is disabled; a click that arrives all the same.
                                 emit child<QPushButton>(w, "cmdReadCardInfo")->clicked(false);
                             });
        QPushButton* button =
            operation == Operation::AutoScan  ? child<QPushButton>(w, "cmdAutoScan")
            : operation == Operation::Read    ? child<QPushButton>(w, "cmdShowTKL482")
            : operation == Operation::Write   ? child<QPushButton>(w, "cmdApply")
            : operation == Operation::Default ? child<QPushButton>(w, "cmdInitialize")
                                              : child<QPushButton>(w, "cmdTest");
        BoxDismisser boxes;
        button->click();
        entries.stop();
        QCOMPARE(entries.acted(), 1);
        QVERIFY(busyThen);

        const QStringList m = messages(w);
        const QByteArray op = name.toLatin1();
        for (const char* entry : {kOpenEntry, kSaveEntry, kDropEntry, kCardReadCommand})
            QVERIFY2(m.contains(QString::fromLatin1(Refused(entry, op.constData()))),
                     qPrintable(m.join('\n')));
        QCOMPARE(dialogs, 0);
        QVERIFY(!m.contains(QString::fromLatin1(kOpenFileOk)));
        QVERIFY(!m.contains(QString::fromLatin1(kSaveFileOk)));
        QCOMPARE(readAll(saved), QByteArray(kSavedBefore));
        QVERIFY(w.config().Language != 1);
        QVERIFY(w.config().Prefix != "OPENED");
        QVERIFY(child<QComboBox>(w, "cboLanguage")->currentText() != QStringLiteral("France"));
        QVERIFY(child<TextBoxEx>(w, "txtPrefix")->Text() != "OPENED");
        QCOMPARE(w.busy().depth(), 0);
        QVERIFY(!w.readerBusy());
        if (operation == Operation::Write)
            QCOMPARE(reader.get(210), QStringLiteral("FF")); // the window's USA, not France

        // Once the operation has ended, the same entries work again.
        child<QPushButton>(w, "cmdOpen")->click();
        QCOMPARE(dialogs, 1);
        QVERIFY(logged(w, kOpenFileOk));
        QCOMPARE(child<QComboBox>(w, "cboLanguage")->currentText(), QStringLiteral("France"));
    }

    // A close during a Write lets it finish: the reader then holds the whole new configuration,
    // byte for byte as after a Write that nobody disturbed, and the window closes.
    void aCloseDuringAWriteWaitsForItsEndThenCloses() {
        const auto edit = [](frmMain& w) {
            child<QComboBox>(w, "cboLanguage")->setCurrentIndex(1); // France
            child<QComboBox>(w, "cboDelimiter")->setCurrentIndex(3);
            child<QCheckBox>(w, "chkCardType")->click();
            child<TextBoxEx>(w, "txtPrefix")->setText("NEWPREFIX\r");
            child<TextBoxEx>(w, "txtPostfix")->setText("POST");
        };
        QByteArray expected;
        {
            TKL482_OPEN_FOUND(w, openFound());
            Reader& reference = *m_reader;
            edit(w);
            child<QPushButton>(w, "cmdApply")->click();
            QVERIFY(logged(w, kWriteOk));
            expected = eeprom(reference);
            m_window.reset();
        }
        QCOMPARE(expected.size(), 1024);

        // Slow writes, and the close in the middle of the text runs.
        TKL482_OPEN_FOUND(w, openFound({"--pace", "--write-ms", "20"}));
        Reader& reader = *m_reader;
        const QByteArray before = eeprom(reader);
        QVERIFY(before != expected);
        edit(w);
        bool closed = true;
        ActWhileBusy closer([&] { return w.link().Busy() && !reader.sim.writes().isEmpty(); },
                            [&] { closed = w.close(); });
        child<QPushButton>(w, "cmdApply")->click();
        closer.stop();
        QCOMPARE(closer.acted(), 1);
        QVERIFY(!closed);
        const QStringList m = messages(w);
        QVERIFY2(m.contains(QString::fromLatin1(ClosesAfter(kWriteCommand))),
                 qPrintable(m.join('\n')));
        QCOMPARE(m.last(), QString::fromLatin1(kWriteOk));
        QVERIFY(!m.join('\n').contains(QStringLiteral("Timeout")));
        QTRY_COMPARE_WITH_TIMEOUT(w.closesAccepted(), 1, kEventWaitMs);
        QVERIFY(!w.isVisible());
        QCOMPARE(eeprom(reader), expected);
    }

    // A close during a Read stops it at once; the log says so, and names no reason of the
    // reader's.
    void aCloseDuringAReadStopsItAndSaysSo() {
        TKL482_OPEN_FOUND(w, openFound({"--pace"}));
        Reader& reader = *m_reader;
        QVERIFY(reader.sim.ok(QStringLiteral("dump-differ on"))); // register reads follow
        ActWhileBusy closer(
            [&] {
                return w.link().Busy() &&
                       messages(w).contains(QStringLiteral("Step 1.50 - GetVersion OK"));
            },
            [&] { QVERIFY(!w.close()); });
        child<QPushButton>(w, "cmdShowTKL482")->click();
        closer.stop();
        QVERIFY2(closer.acted() == 1, qPrintable(messages(w).join('\n')));
        const QStringList m = messages(w);
        QVERIFY2(m.contains(QString::fromLatin1(CloseStops(kReadCommand))),
                 qPrintable(m.join('\n')));
        QCOMPARE(m.last(), QString::fromLatin1(Stopped(kReadCommand)));
        for (const QString& line : m)
            QVERIFY2(!line.endsWith(QStringLiteral("Err=")), qPrintable(m.join('\n')));
        QVERIFY(w.isVisible());
        QVERIFY(w.close());
    }

    // Default writes only a whole configuration: an empty or incomplete Default.ini is refused
    // with what it lacks named, and the reader is not touched.
    void defaultRefusesAnIncompleteFile_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("named");
        QTest::newRow("empty") << QByteArray() << "no [General] section";
        QTest::newRow("incomplete")
            << QByteArray("[General]\r\nBaudrate=19200\r\nLanguage=2\r\nPrefix=AB\r\n")
            << "settings missing: CardIDNumericSystem, CardIDNumericSequence";
    }
    void defaultRefusesAnIncompleteFile() {
        QFETCH(QByteArray, text);
        QFETCH(QString, named);
        QVERIFY(writeAll(m_folder.filePath(QString::fromLatin1(kDefaultFile)), text));
        TKL482_OPEN_FOUND(w, openFound());
        Reader& reader = *m_reader;
        const QByteArray before = eeprom(reader);
        QVERIFY(reader.sim.resetLog());
        const ReaderConfig record = w.config();
        const int logBefore = static_cast<int>(messages(w).size());
        child<QPushButton>(w, "cmdInitialize")->click();
        const QStringList m = messages(w).mid(logBefore);
        QVERIFY2(m.size() == 2, qPrintable(m.join('\n')));
        QCOMPARE(m[0], QString::fromLatin1(kDefaultOpenNg));
        QVERIFY2(m[1].contains(named), qPrintable(m[1]));
        QVERIFY2(m[1].endsWith(QStringLiteral("nothing written")), qPrintable(m[1]));
        QCOMPARE(toStrings(reader.sim.writes()), QStringList{});
        QCOMPARE(eeprom(reader), before);
        QVERIFY(w.config() == record);
        QCOMPARE(child<QComboBox>(w, "cboLanguage")->currentText(), QStringLiteral("USA"));
        QVERIFY(child<QPushButton>(w, "cmdInitialize")->isEnabled());
        QCOMPARE(w.busy().depth(), 0);
    }

    // Each required setting dropped in turn: Default names exactly that setting and neither the
    // reader nor the record is touched.
    void defaultRefusesAFileMissingAnySetting() {
        const QByteArray factory = readAll(FactoryDefaults::path());
        QVERIFY(!factory.isEmpty());
        TKL482_OPEN_FOUND(w, openFound());
        Reader& reader = *m_reader;
        const QByteArray before = eeprom(reader);
        QVERIFY(reader.sim.resetLog());
        const ReaderConfig record = w.config();
        for (const tkl482::test::DroppedKey& c : tkl482::test::droppedKeyFiles(factory)) {
            QVERIFY(writeAll(m_folder.filePath(QString::fromLatin1(kDefaultFile)), c.text));
            const int logBefore = static_cast<int>(messages(w).size());
            child<QPushButton>(w, "cmdInitialize")->click();
            const QStringList m = messages(w).mid(logBefore);
            const QString label = QString::fromLatin1(c.label);
            QVERIFY2(m.size() == 2, qPrintable(label + QLatin1Char('\n') + m.join('\n')));
            QCOMPARE(m[0], QString::fromLatin1(kDefaultOpenNg));
            QVERIFY2(m[1].contains(QStringLiteral("settings missing: ") +
                                   QString::fromLatin1(c.named) + QLatin1Char(';')),
                     qPrintable(label + QLatin1Char('\n') + m[1]));
            QVERIFY2(m[1].endsWith(QStringLiteral("nothing written")), qPrintable(m[1]));
            QVERIFY(w.config() == record);
            QCOMPARE(w.busy().depth(), 0);
        }
        QCOMPARE(toStrings(reader.sim.writes()), QStringList{});
        QCOMPARE(eeprom(reader), before);
    }

    // A close put off until a Write or Default that then ends NG (the reader unplugged part
    // way) is refused once: the window stays open and says so. The configuration kept at the
    // next close is what the reader was last read to hold, not what the failed write meant it
    // to hold.
    void aCloseDuringAWriteThatEndsNgLeavesTheWindowOpen_data() {
        QTest::addColumn<Operation>("operation");
        QTest::addColumn<QString>("line");
        QTest::newRow("write") << Operation::Write
                               << QStringLiteral("Write NG - the window stays open; close it "
                                                 "again to leave");
        QTest::newRow("default") << Operation::Default
                                 << QStringLiteral("Default NG - the window stays open; close it "
                                                   "again to leave");
    }
    void aCloseDuringAWriteThatEndsNgLeavesTheWindowOpen() {
        QFETCH(Operation, operation);
        QFETCH(QString, line);
        QTemporaryDir program;
        frmMain::StartInfo kept = start({});
        kept.programFolder = program.path();
        // Germany on the reader; the Write means France, Default the factory's USA.
        TKL482_OPEN_FOUND(
            w, openWithReaderFound(m_reader, m_window, kept,
                                   {"--pace", "--write-ms", "20", "--do", "set 210 02"}));
        Reader& reader = *m_reader;
        child<QPushButton>(w, "cmdShowTKL482")->click();
        QVERIFY(logged(w, kReadOk));
        QCOMPARE(child<QComboBox>(w, "cboLanguage")->currentText(), QStringLiteral("Germany"));
        child<QComboBox>(w, "cboLanguage")->setCurrentIndex(1); // France
        child<TextBoxEx>(w, "txtPrefix")->setText("NEWPREFIX\r");
        child<TextBoxEx>(w, "txtPostfix")->setText("POST");

        bool closed = true;
        bool unplugged = false;
        ActWhileBusy closer([&] { return w.link().Busy() && !reader.sim.writes().isEmpty(); },
                            [&] {
                                closed = w.close();
                                unplugged = reader.sim.ok(QStringLiteral("unplug")).has_value();
                            });
        child<QPushButton>(w, operation == Operation::Write ? "cmdApply" : "cmdInitialize")
            ->click();
        closer.stop();
        QCOMPARE(closer.acted(), 1);
        QVERIFY(!closed);
        QVERIFY(unplugged);
        const char* command = operation == Operation::Write ? kWriteCommand : kDefaultCommand;
        QVERIFY(logged(w, ClosesAfter(command)));
        QVERIFY(logged(w, operation == Operation::Write ? kWriteNg : kDefaultWriteNg));

        // The close that waited comes, and is refused with its line.
        QTRY_VERIFY_WITH_TIMEOUT(messages(w).contains(line), kEventWaitMs);
        QCOMPARE(messages(w).count(line), 1);
        QVERIFY(w.isVisible());
        QCOMPARE(w.closesAccepted(), 0);

        // The next close leaves, keeping what the reader was read to hold.
        QVERIFY(w.close());
        QCOMPARE(w.closesAccepted(), 1);
        const QByteArray file = readAll(program.filePath(QStringLiteral("TKL482.ini")));
        QVERIFY2(file.contains("\r\nLanguage=2\r\n"), file.constData());
        QVERIFY(!file.contains("NEWPREFIX"));
    }

    // During an operation the settings and the table editor take no edit (the end of the
    // operation would replace it unseen), and the focus leaves them for the log; afterwards
    // they are all editable again.
    void anEditDuringAReadIsImpossible() {
        TKL482_OPEN_FOUND(w, openFound({"--pace", "--do", "set 160 414200"}));
        const QList<QWidget*> editors{
            child<QWidget>(w, "cboLanguage"),   child<QWidget>(w, "cboBaudRate"),
            child<QWidget>(w, "cboDelimiter"),  child<QWidget>(w, "cboCardNumericSys"),
            child<QWidget>(w, "txtPrefix"),     child<QWidget>(w, "cboPrefix"),
            child<QWidget>(w, "chkCardType"),   child<QWidget>(w, "chkUseRightKeypad"),
            child<QWidget>(w, "oCardSNLen", 0), child<QWidget>(w, "oCardSNLen", 9),
            child<QWidget>(w, "lstTable"),      child<QWidget>(w, "cboCardType"),
            child<QWidget>(w, "txtOutputID"),   child<QWidget>(w, "txtOutputString"),
            child<QWidget>(w, "chkAutoRead")};
        TextBoxEx* prefix = child<TextBoxEx>(w, "txtPrefix");
        QCheckBox* cardType = child<QCheckBox>(w, "chkCardType");
        prefix->setFocus();
        QStringList editableDuring;
        bool focusInSettings = true;
        ActWhileBusy during(
            [&] { return w.busy().depth() > 0 && w.link().Busy(); },
            [&] {
                for (QWidget* e : editors)
                    if (e->isEnabled())
                        editableDuring << e->objectName();
                focusInSettings =
                    child<QWidget>(w, "SSTab1")->isAncestorOf(QApplication::focusWidget());
                // What a user does meanwhile reaches nothing.
                QTest::keyClicks(prefix, QStringLiteral("ZZ"));
                QTest::mouseClick(cardType, Qt::LeftButton);
            });
        child<QPushButton>(w, "cmdShowTKL482")->click();
        during.stop();
        QCOMPARE(during.acted(), 1);
        QVERIFY(logged(w, kReadOk));
        QCOMPARE(editableDuring, QStringList{});
        QVERIFY(!focusInSettings);
        QCOMPARE(prefix->Text(), QByteArray("AB"));
        QCOMPARE(cardType->isChecked(), w.config().DisplayCardType);
        for (QWidget* e : editors)
            QVERIFY2(e->isEnabled(), qPrintable(e->objectName()));
    }
};

TKL482_WINDOW_TEST_MAIN(frmMainOperationsTest)
#include "frmMainOperationsTest.moc"
