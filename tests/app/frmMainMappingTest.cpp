// The settings record and the window's lists: every value the record holds is shown and can be
// chosen, and Write's verdict is the reader's, the same as tkl482ctl gives for the same file.
#include "WindowTestMain.h"
#include "WindowTestSupport.h"
#include "app/WindowTexts.h"
#include "app/frmMain.h"

#include <QComboBox>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>

using namespace tkl482::test::window;
using namespace WindowTexts;

namespace {

// The shipped factory file, a whole configuration, with one line replaced.
QByteArray settingsWith(const QByteArray& from, const QByteArray& to) {
    QByteArray text = readAll(FactoryDefaults::path());
    if (!text.contains(from + "\r\n"))
        return {};
    return text.replace(from + "\r\n", to + "\r\n");
}

} // namespace

class frmMainMappingTest : public QObject, private WindowFixture {
    Q_OBJECT

private:
    QTemporaryDir m_files;

    frmMain* openFound() { return openWithReaderFound(m_reader, m_window, startWith()); }

    // Opens the file through the window's Open, as the user does.
    bool openFile(frmMain& w, const QByteArray& text) {
        const QString path = m_files.filePath(QStringLiteral("settings.txt"));
        if (text.isEmpty() || !writeAll(path, text))
            return false;
        w.fileDialog = [path](QString& szFileName, bool, const QString&) {
            szFileName = path;
            return true;
        };
        child<QPushButton>(w, "cmdOpen")->click();
        return logged(w, kOpenFileOk);
    }

    static void choose(QComboBox* list, const QString& text) {
        const int index = list->findText(text);
        QVERIFY2(index >= 0, qPrintable(text));
        list->setCurrentIndex(index);
    }

private slots:
    void cleanup() { closeAll(); }

    // A value no entry stands for is an entry of its own, selected; Write sends it, and the
    // read-back that agrees makes it OK. Choosing a standard entry writes that one, and the
    // value's own entry can be chosen again.
    void aValueOutsideTheListIsShownAndWritten() {
        TKL482_OPEN_FOUND(w, openFound());
        Reader& reader = *m_reader;
        QComboBox* language = child<QComboBox>(w, "cboLanguage");
        QVERIFY(openFile(w, settingsWith("Language=255", "Language=99")));
        QVERIFY(logged(w, kLanguageNotFound));
        QCOMPARE(language->currentText(), QStringLiteral("99 (not in the list)"));
        QCOMPARE(language->count(), 7);

        child<QPushButton>(w, "cmdApply")->click();
        QCOMPARE(reader.get(210), QStringLiteral("63"));
        QCOMPARE(messages(w).last(), QString::fromLatin1(kWriteOk));
        QVERIFY(!logged(w, kWriteNg));
        // Shown again as written, message and all.
        QCOMPARE(count(w, kLanguageNotFound), 2);
        QCOMPARE(language->currentText(), QStringLiteral("99 (not in the list)"));

        // The entry the list showed before the file: chosen, it is what Write sends.
        choose(language, QStringLiteral("USA"));
        child<QPushButton>(w, "cmdApply")->click();
        QCOMPARE(reader.get(210), QStringLiteral("FF"));
        QCOMPARE(messages(w).last(), QString::fromLatin1(kWriteOk));
        // Shown as written: the value's own entry has gone with it.
        QCOMPARE(language->count(), 6);
        QCOMPARE(language->currentText(), QStringLiteral("USA"));

        // Opened again, chosen away and back: the shown value is written.
        QVERIFY(openFile(w, settingsWith("Language=255", "Language=99")));
        choose(language, QStringLiteral("France"));
        choose(language, QStringLiteral("99 (not in the list)"));
        child<QPushButton>(w, "cmdApply")->click();
        QCOMPARE(reader.get(210), QStringLiteral("63"));
        QCOMPARE(messages(w).last(), QString::fromLatin1(kWriteOk));
    }

    // A speed the reader has no code for is shown as it is; Write refuses it with the reason
    // tkl482ctl gives and sends nothing, rather than write a code the reader would read back as
    // another speed.
    void aSpeedOutsideTheListIsShownAndRefusedByWrite() {
        TKL482_OPEN_FOUND(w, openFound());
        Reader& reader = *m_reader;
        QComboBox* speed = child<QComboBox>(w, "cboBaudRate");
        QVERIFY(openFile(w, settingsWith("Baudrate=19200", "Baudrate=115200")));
        QVERIFY(logged(w, kBaudRateNotFound));
        QCOMPARE(speed->currentText(), QStringLiteral("115200 (not in the list)"));
        QVERIFY(w.SaveTKL482());
        QCOMPARE(w.config().BaudRate, 115200);

        QVERIFY(reader.sim.resetLog());
        child<QPushButton>(w, "cmdApply")->click();
        const QStringList m = messages(w);
        QCOMPARE(m.last(), QString::fromLatin1(kWriteNg));
        QVERIFY2(m[m.size() - 2].startsWith(QStringLiteral("Baudrate=115200 is no speed")),
                 qPrintable(m.join('\n')));
        QCOMPARE(toStrings(reader.sim.writes()), QStringList{});

        // Chosen away, the list's speed is written.
        choose(speed, QStringLiteral("9600"));
        child<QPushButton>(w, "cmdApply")->click();
        QCOMPARE(messages(w).last(), QString::fromLatin1(kWriteOk));
        QCOMPARE(reader.get(209), QStringLiteral("06"));
    }

    // The other client's file with Language=5: the window and tkl482ctl both write it, and both
    // say OK.
    void windowAndCommandLineAgreeOnTheVerdict() {
        const QByteArray text = settingsWith("Language=255", "Language=5");
        QVERIFY(!text.isEmpty());
        TKL482_OPEN_FOUND(w, openFound());
        Reader& reader = *m_reader;
        QVERIFY(openFile(w, text));
        QCOMPARE(child<QComboBox>(w, "cboLanguage")->currentText(),
                 QStringLiteral("5 (not in the list)"));
        child<QPushButton>(w, "cmdApply")->click();
        QCOMPARE(messages(w).last(), QString::fromLatin1(kWriteOk));
        QCOMPARE(reader.get(210), QStringLiteral("05"));
        m_window.reset(); // the port is free for tkl482ctl

        QVERIFY(reader.sim.ok(QStringLiteral("set 210 FF")));
        QTemporaryDir home;
        QProcess ctl;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment(); // COM1 mapped
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path());
        ctl.setProcessEnvironment(env);
        ctl.start(QStringLiteral(TKL482CTL_PROGRAM),
                  {QStringLiteral("write"), m_files.filePath(QStringLiteral("settings.txt")),
                   QStringLiteral("--port"), QStringLiteral("COM1")});
        QVERIFY(ctl.waitForFinished(120000));
        const QByteArray said = ctl.readAllStandardOutput() + ctl.readAllStandardError();
        QVERIFY2(ctl.exitStatus() == QProcess::NormalExit && ctl.exitCode() == 0, said.constData());
        QVERIFY2(said.contains(kWriteOk), said.constData());
        QCOMPARE(reader.get(210), QStringLiteral("05"));
    }
};

TKL482_WINDOW_TEST_MAIN(frmMainMappingTest)
#include "frmMainMappingTest.moc"
