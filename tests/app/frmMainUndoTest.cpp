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
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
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
    frmMain* openInTestMode() {
        return openFound({"--do", "set 160 4142FF58595A", "--do", "set 138 0102030405", "--do",
                          "set 500 DEADBEEF"},
                         startWith({QStringLiteral("/diagnose")}));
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
        TKL482_OPEN_FOUND(w, openInTestMode());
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
        TKL482_OPEN_FOUND(w, openInTestMode());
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

    // Undo goes back, not forth: two Writes are taken back one after the other, and the
    // backups the undos take are kept but undo nothing.
    void undoWalksBackOneChangeAtATime() {
        TKL482_OPEN_FOUND(w, openInTestMode());
        auto* undo = child<QPushButton>(w, "cmdUndoWrite");
        const QString first = eeprom();
        child<TextBoxEx>(w, "txtPrefix")->setText("ONE");
        child<QPushButton>(w, "cmdApply")->click();
        QVERIFY(logged(w, WindowTexts::kWriteOk));
        const QString second = eeprom();
        child<TextBoxEx>(w, "txtPrefix")->setText("TWO");
        child<QPushButton>(w, "cmdApply")->click();
        QTRY_COMPARE(backups().size(), 2);
        QVERIFY(eeprom() != second);
        const QStringList kept = backups();

        undo->click();
        QTRY_COMPARE(eeprom(), second);
        QCOMPARE(backups().size(), 3);
        // The log names the backup written back: the one taken before the second Write.
        const QStringList log = messages(w);
        QVERIFY(std::any_of(log.begin(), log.end(), [](const QString& line) {
            return line.contains(QStringLiteral("Undo Write - writing back the backup ")) &&
                   line.contains(QStringLiteral("ROM-T1253_"));
        }));
        undo->click();
        QTRY_COMPARE(eeprom(), first);
        QCOMPARE(backups().size(), 4);
        QVERIFY(!undo->isEnabled());
        QCOMPARE(child<TextBoxEx>(w, "txtPrefix")->Text(), QByteArray("AB"));
    }

    // A reader of the same firmware (same serial number) that does not hold what the Write
    // left is another reader: nothing is written to it.
    void undoWriteRefusesAReaderThatDoesNotHoldWhatTheWriteLeft() {
        TKL482_OPEN_FOUND(w, openInTestMode());
        child<TextBoxEx>(w, "txtPrefix")->setText("HELLO");
        child<QPushButton>(w, "cmdApply")->click();
        QVERIFY(logged(w, WindowTexts::kWriteOk));
        QVERIFY(m_reader->sim.ok(QStringLiteral("set 500 00")).has_value());
        const QString other = eeprom();
        QVERIFY(m_reader->sim.resetLog());
        child<QPushButton>(w, "cmdUndoWrite")->click();
        QTRY_VERIFY(logged(w, "Undo Write NG - COM1 does not hold what the Write left (Reg=500 "
                              "holds 00, the Write left DE); nothing written"));
        QVERIFY(m_reader->sim.writes().isEmpty());
        QCOMPARE(eeprom(), other);
        QCOMPARE(backups().size(), 1);
    }

    // The list of backups restores one kept by another program (here written as tkl482ctl
    // writes it) after asking, byte for byte; a damaged one is refused whole.
    void theListRestoresABackupOfAnotherProgram() {
        TKL482_OPEN_FOUND(w, openInTestMode());
        const QString before = eeprom();
        QByteArray image = QByteArray::fromHex(before.toLatin1());
        image[300] = 0x41;
        ReaderBackup::Header h;
        h.productName = "TKL-482";
        h.romSN = "ROM-T1253";
        h.port = "COM1";
        h.change = "Write";
        QString error;
        const QString path = ReaderBackup::save({}, h, ReaderConfig{}, image, &error);
        QVERIFY2(!path.isEmpty(), qPrintable(error));
        QByteArray damagedText;
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadOnly));
            damagedText = f.readAll();
        }
        damagedText.replace("\r\n016=", "\r\n032=");
        const QString damaged = QDir(ReaderBackup::folder()).filePath(QStringLiteral("bad.ini"));
        {
            QFile f(damaged);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(damagedText);
        }
        QVERIFY(m_reader->sim.resetLog());
        w.backupChooser = [&](const QList<ReaderBackup::Listed>& listed) {
            return listed.isEmpty() ? QString() : damaged;
        };
        child<QPushButton>(w, "cmdBackups")->click();
        const QStringList log = messages(w);
        QVERIFY(std::any_of(log.begin(), log.end(), [](const QString& line) {
            return line.startsWith(QStringLiteral("Undo Write NG - the backup ")) &&
                   line.endsWith(QStringLiteral(" is not whole: row 016 is missing; nothing "
                                                "written"));
        }));
        QVERIFY(m_reader->sim.writes().isEmpty());

        w.backupChooser = [&](const QList<ReaderBackup::Listed>& listed) {
            // Both are listed, the damaged one too: its header is a backup's.
            return listed.size() == 2 ? path : QString();
        };
        const ScopedConfirmAnswer yes(true);
        child<QPushButton>(w, "cmdBackups")->click();
        QTRY_VERIFY(logged(w, ReaderSession::kRestoreOk));
        QCOMPARE(eeprom(), QString::fromLatin1(image.toHex().toUpper()));
    }

    // One folder of backups for both programs: the window's list restores a backup tkl482ctl
    // took, and tkl482ctl restores one the window took, byte for byte.
    void backupsGoBothWaysBetweenTheWindowAndTkl482ctl() {
        if (!openInTestMode())
            return;
        const QString before = eeprom();
        m_window.reset(); // the port is free for tkl482ctl
        auto ctl = [](const QStringList& args) {
            QProcess p;
            QTemporaryDir home;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment(); // COM1, state
            env.insert(QStringLiteral("HOME"), home.path());
            p.setProcessEnvironment(env);
            p.start(QStringLiteral(TKL482CTL_PROGRAM),
                    args + QStringList{QStringLiteral("--port"), QStringLiteral("COM1"),
                                       QStringLiteral("-q")});
            p.waitForFinished(120000);
            return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
        };
        QVERIFY(ctl({QStringLiteral("default")}));
        const QString defaulted = eeprom();
        QVERIFY(defaulted != before);
        QCOMPARE(backups().size(), 1);
        const QString ctlBackup = QDir(ReaderBackup::folder()).filePath(backups().first());

        m_window = std::make_unique<frmMain>(startWith());
        m_window->show();
        QVERIFY(scanFindsReader(*m_window));
        frmMain& w = *m_window;
        w.backupChooser = [&](const QList<ReaderBackup::Listed>& listed) {
            return listed.size() == 1 && listed.first().header.change == "Default" ? ctlBackup
                                                                                   : QString();
        };
        {
            const ScopedConfirmAnswer yes(true);
            child<QPushButton>(w, "cmdBackups")->click();
            QTRY_VERIFY(logged(w, ReaderSession::kRestoreOk));
        }
        QCOMPARE(eeprom(), before);
        QCOMPARE(backups().size(), 2);
        QString windowBackup;
        for (const QString& name : backups()) {
            const QString path = QDir(ReaderBackup::folder()).filePath(name);
            if (path != ctlBackup)
                windowBackup = path;
        }
        m_window.reset();
        QVERIFY(ctl({QStringLiteral("restore"), windowBackup}));
        QCOMPARE(eeprom(), defaulted);
    }

    void defaultAndTestDoNothingWhenAnsweredNo() {
        TKL482_OPEN_FOUND(w, openInTestMode());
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

    // A backup folder that cannot be made: Write, Default and Test EEPROM change no register
    // and say why, each once.
    void aReaderWhoseBackupCannotBeKeptIsNotWritten() {
        TKL482_OPEN_FOUND(w, openFound());
        QTemporaryDir state;
        QVERIFY(writeAll(state.filePath(QStringLiteral("tkl482")), "a file, not a folder"));
        const QByteArray saved = qgetenv("XDG_STATE_HOME");
        qputenv("XDG_STATE_HOME", state.path().toLocal8Bit());
        const auto restoreState = qScopeGuard([&] { qputenv("XDG_STATE_HOME", saved); });
        const QString before = eeprom();
        child<TextBoxEx>(w, "txtPrefix")->setText("HELLO");
        const BoxDismisser boxes;
        for (const char* name : {"cmdApply", "cmdInitialize", "cmdTest"}) {
            QVERIFY(m_reader->sim.resetLog());
            const qsizetype logBefore = messages(w).size();
            child<QPushButton>(w, name)->click();
            const QStringList added = messages(w).mid(logBefore);
            const QStringList refused =
                added.filter(QStringLiteral("No backup of the reader's settings ("));
            QVERIFY2(refused.size() == 1, qPrintable(name + (": " + added.join('|'))));
            QVERIFY2(refused.first().contains(QStringLiteral("nothing written")),
                     qPrintable(refused.first()));
            QVERIFY2(m_reader->sim.writes().isEmpty(),
                     qPrintable(name + (": " + toStrings(m_reader->sim.writes()).join(','))));
            QVERIFY2(eeprom() == before, name);
            QVERIFY(!logged(w, WindowTexts::kWriteOk));
        }
        QVERIFY(!child<QPushButton>(w, "cmdUndoWrite")->isEnabled());
    }

    // Keys a reader types never confirm: Enter, Tab then Enter or Space, letters.
    void keysTypedIntoTheQuestionAnswerNo() {
        TKL482_OPEN_FOUND(w, openInTestMode());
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
        TKL482_OPEN_FOUND(w, openInTestMode());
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
