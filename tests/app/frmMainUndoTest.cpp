// Undo Write, the backups it writes back, the question before Default and Test EEPROM, and the
// status bar line saying where the settings shown came from.
#include "WindowTestMain.h"
#include "WindowTestSupport.h"
#include "app/WindowTexts.h"
#include "app/frmMain.h"
#include "config/files/ReaderBackup.h"
#include "keyboard/TextBoxEx.h"

#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace tkl482::test::window;

namespace {
QStringList backups() {
    return QDir(ReaderBackup::folder()).entryList({QStringLiteral("*.ini")}, QDir::Files);
}

void removeBackups() {
    QDir(ReaderBackup::folder()).removeRecursively();
}
} // namespace

class frmMainUndoTest : public QObject, private WindowFixture {
    Q_OBJECT

private:
    // A window in test mode (Test EEPROM shown) with the reader found, its EEPROM holding bytes
    // no setting shows: a text's bytes behind its end, unused registers.
    frmMain* openFound() {
        return openWithReaderFound(m_reader, m_window, startWith({QStringLiteral("/diagnose")}),
                                   {"--do", "set 160 4142FF58595A", "--do", "set 138 0102030405",
                                    "--do", "set 500 DEADBEEF"});
    }
    QString eeprom() const { return m_reader->get(0, 512); }

    // Acts on the question box once it is up: keys as a reader would type them.
    static void typeIntoQuestion(const QList<int>& keys) {
        QTimer::singleShot(0, [keys] {
            QTRY_VERIFY(qobject_cast<QMessageBox*>(QApplication::activeModalWidget()));
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            for (int key : keys) {
                QWidget* target = box->focusWidget() ? box->focusWidget() : box;
                QTest::keyClick(target, static_cast<Qt::Key>(key));
                if (!box->isVisible())
                    return;
            }
            // Keys that did not answer leave the box up: a No ends it.
            box->button(QMessageBox::No)->click();
        });
    }

private slots:
    void init() { removeBackups(); }
    void cleanup() { closeAll(); }

    void writeThenUndoWriteLeavesTheEepromAsBefore() {
        TKL482_OPEN_FOUND(w, openFound());
        auto* undo = child<QPushButton>(w, "cmdUndoWrite");
        QVERIFY(!undo->isEnabled()); // nothing changed yet this session
        const QString before = eeprom();
        QCOMPARE(before.size(), 1024);

        child<TextBoxEx>(w, "txtPrefix")->setText("HELLO WORLD");
        child<QPushButton>(w, "cmdApply")->click();
        QVERIFY(logged(w, WindowTexts::kWriteOk));
        QVERIFY(eeprom() != before);
        QCOMPARE(backups().size(), 1);
        const QString backup = QDir(ReaderBackup::folder()).filePath(backups().first());
        QVERIFY(messages(w).contains(QStringLiteral("Backup of the reader's settings: ") + backup));

        QVERIFY(undo->isEnabled());
        undo->click();
        QVERIFY(logged(w, ReaderSession::kRestoreOk));
        QCOMPARE(eeprom(), before);
        // The window shows what the reader holds again.
        QCOMPARE(child<TextBoxEx>(w, "txtPrefix")->Text(), QByteArray("AB"));
        QVERIFY(child<QWidget>(w, "labSource")
                    ->property("text")
                    .toString()
                    .startsWith(QStringLiteral("written to COM1 at ")));
    }

    // A backup goes back only to the reader it was taken of.
    void undoWriteRefusesAnotherReader() {
        TKL482_OPEN_FOUND(w, openFound());
        child<TextBoxEx>(w, "txtPrefix")->setText("HELLO");
        child<QPushButton>(w, "cmdApply")->click();
        QVERIFY(logged(w, WindowTexts::kWriteOk));
        QVERIFY(m_reader->sim.ok(QStringLiteral("rom-sn ROM-T9999")).has_value());
        QVERIFY(scanFindsReader(w));
        const QString after = eeprom();
        QVERIFY(m_reader->sim.resetLog());
        child<QPushButton>(w, "cmdUndoWrite")->click();
        QVERIFY(logged(w, "Undo Write NG - the backup is of the reader ROM-T1253, not of "
                          "ROM-T9999; nothing written"));
        QVERIFY(m_reader->sim.writes().isEmpty());
        QCOMPARE(eeprom(), after);
    }

    void defaultAndTestDoNothingWhenAnsweredNo() {
        TKL482_OPEN_FOUND(w, openFound());
        const QString before = eeprom();
        const QStringList logBefore = messages(w);
        const ScopedConfirmAnswer no(false);
        for (const char* name : {"cmdInitialize", "cmdTest"}) {
            QVERIFY(m_reader->sim.resetLog());
            const int asked = ConfirmAnswerer::current()->asked;
            child<QPushButton>(w, name)->click();
            QCOMPARE(ConfirmAnswerer::current()->asked, asked + 1);
            QVERIFY2(m_reader->sim.writes().isEmpty(), name);
            QCOMPARE(eeprom(), before);
            QCOMPARE(messages(w), logBefore);
            QVERIFY(backups().isEmpty());
            QVERIFY(!child<QPushButton>(w, "cmdUndoWrite")->isEnabled());
        }
    }

    // Keys a reader types never confirm: Enter, Tab then Enter or Space, letters.
    void keysTypedIntoTheQuestionAnswerNo() {
        TKL482_OPEN_FOUND(w, openFound());
        const QString before = eeprom();
        const ScopedConfirmAnswer leftToTheTest(std::nullopt);
        const QList<QList<int>> typed = {
            {Qt::Key_Return},
            {Qt::Key_Enter},
            {Qt::Key_Tab, Qt::Key_Return},
            {Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Space},
            {Qt::Key_Backtab, Qt::Key_Space},
            {Qt::Key_Y},
        };
        for (const QList<int>& keys : typed) {
            QVERIFY(m_reader->sim.resetLog());
            typeIntoQuestion(keys);
            child<QPushButton>(w, "cmdInitialize")->click();
            QVERIFY(m_reader->sim.writes().isEmpty());
            QCOMPARE(eeprom(), before);
            QVERIFY(!logged(w, WindowTexts::kDefaultOpenOk));
        }
        // Yes by the mouse goes on, after a backup.
        QTimer::singleShot(0, [] {
            QTRY_VERIFY(qobject_cast<QMessageBox*>(QApplication::activeModalWidget()));
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QCOMPARE(box->objectName(), QStringLiteral("msgConfirmDefault"));
            QVERIFY(box->informativeText().contains(ReaderBackup::folder()));
            QTest::mouseClick(box->button(QMessageBox::Yes), Qt::LeftButton);
        });
        child<QPushButton>(w, "cmdInitialize")->click();
        QVERIFY(logged(w, WindowTexts::kDefaultWriteOk));
        QCOMPARE(backups().size(), 1);
    }

    void theStatusBarSaysWhereTheSettingsCameFrom() {
        QTemporaryDir folder;
        frmMain::StartInfo start = startWith();
        start.programFolder = folder.path();
        // The last session's configuration: a settings file of the window's own.
        {
            frmMain first(start);
            first.show();
            QVERIFY(first.close());
        }
        QVERIFY(QFileInfo::exists(folder.filePath(QStringLiteral("TKL482.ini"))));
        TKL482_OPEN_FOUND(w, openWithReaderFound(m_reader, m_window, start));
        auto source = [&w] { return child<QLabel>(w, "labSource")->text(); };
        QCOMPARE(source(), QStringLiteral("settings from TKL482.ini"));

        child<QPushButton>(w, "cmdShowTKL482")->click();
        QVERIFY(QRegularExpression(QStringLiteral("^read from COM1 at \\d\\d:\\d\\d$"))
                    .match(source())
                    .hasMatch());

        const QString file = folder.filePath(QStringLiteral("rich.txt"));
        QVERIFY(QFile::copy(folder.filePath(QStringLiteral("TKL482.ini")), file));
        w.fileDialog = [&](QString& szFileName, bool, const QString&) {
            szFileName = file;
            return true;
        };
        child<QPushButton>(w, "cmdOpen")->click();
        QCOMPARE(source(), QStringLiteral("from file rich.txt"));
    }

    // The self-test erases the reader; Undo Write brings every byte back.
    void undoWriteAfterTheSelfTest() {
        TKL482_OPEN_FOUND(w, openFound());
        const QString before = eeprom();
        child<QPushButton>(w, "cmdTest")->click();
        QTRY_VERIFY_WITH_TIMEOUT(!w.busy().testRunning(), 120000);
        QVERIFY(logged(w, "Test EEPROM OK"));
        QCOMPARE(eeprom(), QString(1024, QLatin1Char('F')));
        child<QPushButton>(w, "cmdUndoWrite")->click();
        QVERIFY(logged(w, ReaderSession::kRestoreOk));
        QCOMPARE(eeprom(), before);
    }
};

TKL482_WINDOW_TEST_MAIN(frmMainUndoTest)
#include "frmMainUndoTest.moc"
