// What the window tells at a glance: which reader it shows and where its settings came from, how
// many edits are not written and a question before they are left behind; a file value the
// window would cut is refused, not cut; key sequences keep their colours; the not-found box
// goes with the window; Save Log proposes a name and asks before replacing; the command line
// answers without a display.
#include "WindowTestMain.h"
#include "WindowTestSupport.h"
#include "app/WindowTexts.h"
#include "keyboard/TextBoxEx.h"

#include <QComboBox>
#include <QLabel>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextFragment>

using namespace tkl482::test::window;

namespace {
QString unwritten(const frmMain& w) {
    return child<QLabel>(w, "labUnwritten")->text();
}

// The colours of the box's fragments, tags and characters.
QList<QColor> colours(TextBoxEx* box) {
    QList<QColor> out;
    QTextDocument* doc = child<QTextEdit>(*box, "txtView")->document();
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            out << it.fragment().charFormat().foreground().color();
    return out;
}

double contrast(const QColor& a, const QColor& b) {
    const auto lum = [](const QColor& c) {
        const auto lin = [](double v) {
            return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * lin(c.redF()) + 0.7152 * lin(c.greenF()) + 0.0722 * lin(c.blueF());
    };
    const double la = lum(a), lb = lum(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}
} // namespace

class frmMainStateTest : public QObject, private WindowFixture {
    Q_OBJECT

private slots:
    void cleanup() { closeAll(); }

    // 1. The reader and its serial number, the source, and the unwritten changes follow every
    // edit; Write, Read and Open clear them.
    void theReaderAndTheUnwrittenChangesAreInView() {
        TKL482_OPEN_FOUND(w, openFound());
        QVERIFY2(w.windowTitle().contains(QStringLiteral("COM1 ROM-")),
                 qPrintable(w.windowTitle()));
        QVERIFY(child<QLabel>(w, "labReader")->text().startsWith(QStringLiteral("COM1 ROM-")));
        QVERIFY(unwritten(w).isEmpty());
        QVERIFY(!w.windowTitle().startsWith(QLatin1Char('*')));

        auto* language = child<QComboBox>(w, "cboLanguage");
        const int before = language->currentIndex();
        language->setCurrentIndex(before == 0 ? 1 : 0);
        QCOMPARE(unwritten(w), QStringLiteral("1 unwritten change"));
        QVERIFY(w.windowTitle().startsWith(QLatin1Char('*')));
        // A change the Write button does not follow counts too.
        child<QComboBox>(w, "cboCardIDSequence")->setCurrentIndex(1);
        QCOMPARE(unwritten(w), QStringLiteral("2 unwritten changes"));
        // Undone by hand: no longer a change.
        language->setCurrentIndex(before);
        QCOMPARE(unwritten(w), QStringLiteral("1 unwritten change"));

        child<QPushButton>(w, "cmdApply")->click();
        QVERIFY(logged(w, "Write OK"));
        QVERIFY(unwritten(w).isEmpty());
        QVERIFY(!w.windowTitle().startsWith(QLatin1Char('*')));
        QVERIFY2(w.windowTitle().contains(QStringLiteral("written to COM1 at ")),
                 qPrintable(w.windowTitle()));

        child<TextBoxEx>(w, "txtPrefix")->setText("AB");
        QCOMPARE(unwritten(w), QStringLiteral("1 unwritten change"));
        {
            // Read asks first; No leaves the edit in place and reads nothing.
            ScopedConfirmAnswer no(false);
            const int asked = ConfirmAnswerer::current()->asked;
            const int lines = static_cast<int>(messages(w).size());
            child<QPushButton>(w, "cmdShowTKL482")->click();
            QCOMPARE(ConfirmAnswerer::current()->asked, asked + 1);
            QCOMPARE(messages(w).size(), lines);
            QCOMPARE(child<TextBoxEx>(w, "txtPrefix")->Text(), QByteArray("AB"));
        }
        child<QPushButton>(w, "cmdShowTKL482")->click();
        QVERIFY(logged(w, "Get TKL482 Information OK"));
        QVERIFY(unwritten(w).isEmpty());
        QVERIFY(child<TextBoxEx>(w, "txtPrefix")->Text().isEmpty());
    }

    // 1. Right after AutoScan the window shows no settings of this reader: Write says so.
    void writeAfterAutoScanSaysWhatItSends() {
        TKL482_OPEN_FOUND(w, openFound());
        child<QPushButton>(w, "cmdApply")->click();
        const QStringList log = messages(w);
        const qsizetype at =
            log.indexOf(QRegularExpression(QStringLiteral("^Write sends the settings.*")));
        QVERIFY2(at >= 0, qPrintable(log.join(QLatin1Char('\n'))));
        QVERIFY(log.indexOf(QStringLiteral("Write OK")) > at);
        // Once read, a Write says nothing of the kind.
        child<QPushButton>(w, "cmdShowTKL482")->click();
        const qsizetype count = log.filter(QStringLiteral("Write sends the settings")).size();
        child<QPushButton>(w, "cmdApply")->click();
        QCOMPARE(messages(w).filter(QStringLiteral("Write sends the settings")).size(), count);
    }

    // 1. AutoScan, Open, Default and close ask before they leave unwritten changes behind.
    void theOtherCommandsAskToo() {
        TKL482_OPEN_FOUND(w, openFound());
        child<TextBoxEx>(w, "txtPostfix")->setText("Z");
        ScopedConfirmAnswer no(false);
        int asked = ConfirmAnswerer::current()->asked;
        child<QPushButton>(w, "cmdAutoScan")->click();
        QCOMPARE(ConfirmAnswerer::current()->asked, ++asked);
        QVERIFY(w.link().PortOpen()); // no new scan
        bool dialog = false;
        w.fileDialog = [&](QString& name, bool, const QString&) {
            dialog = true;
            name = QStringLiteral(TKL482_TEST_DATA_DIR "/worked_example.txt");
            return true;
        };
        child<QPushButton>(w, "cmdOpen")->click();
        QVERIFY(dialog);
        QCOMPARE(ConfirmAnswerer::current()->asked, ++asked);
        QVERIFY(!logged(w, WindowTexts::kOpenFileOk));
        QCOMPARE(child<TextBoxEx>(w, "txtPostfix")->Text(), QByteArray("Z"));
        QVERIFY(!w.close());
        QCOMPARE(ConfirmAnswerer::current()->asked, ++asked);
        QVERIFY(w.isVisible());
        QCOMPARE(w.closesAccepted(), 0);
    }

    // 2. A Postfix of 20 bytes is refused as tkl482ctl refuses it, not shown cut to 16.
    void aValueTheWindowWouldCutIsRefused() {
        frmMain& w = open();
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("long.txt"));
        QByteArray text = readAll(QStringLiteral(TKL482_TEST_DATA_DIR "/worked_example.txt"));
        text.replace("PostfixHex=0D", "PostfixHex=" + QByteArray(20, 'A').toHex().toUpper());
        QVERIFY(writeAll(file, text));
        child<TextBoxEx>(w, "txtPostfix")->setText("Q");
        w.fileDialog = [&](QString& name, bool, const QString&) {
            name = file;
            return true;
        };
        const int asked = ConfirmAnswerer::current()->asked;
        child<QPushButton>(w, "cmdOpen")->click();
        QCOMPARE(ConfirmAnswerer::current()->asked, asked + 1); // the edit would be replaced
        QVERIFY(logged(w, WindowTexts::kOpenFileNg));
        QVERIFY2(!messages(w)
                      .filter(QStringLiteral("Postfix is 20 bytes long, more than the 16 the "
                                             "reader holds"))
                      .isEmpty(),
                 qPrintable(messages(w).join(QLatin1Char('\n'))));
        QCOMPARE(child<TextBoxEx>(w, "txtPostfix")->Text(), QByteArray("Q"));
    }

    // 1. Another reader found on the same port: the settings shown are named as the earlier
    // reader's, and the title names the new one.
    void aSwappedReaderIsToldApartFromTheSettingsShown() {
        TKL482_OPEN_FOUND(w, openFound());
        child<QPushButton>(w, "cmdShowTKL482")->click();
        const QString first = child<QLabel>(w, "labReader")->text().section(QLatin1Char(' '), 1);
        QVERIFY(first.startsWith(QStringLiteral("ROM-")));
        QVERIFY(!child<QLabel>(w, "labSource")->text().contains(first));
        SimProcess other({QStringLiteral("--rom-sn"), QStringLiteral("ROM-T9999")});
        QVERIFY2(other.isRunning(), qPrintable(other.errorText()));
        ScopedPorts swapped(QStringLiteral("COM1=") + other.linkPath());
        QVERIFY(scanFindsReader(w));
        QVERIFY2(w.windowTitle().contains(QStringLiteral("COM1 ROM-T9999")),
                 qPrintable(w.windowTitle()));
        const QString source = child<QLabel>(w, "labSource")->text();
        QVERIFY2(source.startsWith(QStringLiteral("read from COM1 at ")) &&
                     source.endsWith(QStringLiteral(", of ") + first),
                 qPrintable(source));
    }

    // 2. The kept session is judged as Open judges a file: a value the window would cut is not
    // restored, and the log says why.
    void aKeptSessionTheWindowWouldCutIsNotRestored() {
        QTemporaryDir folder;
        QByteArray text = readAll(QStringLiteral(TKL482_TEST_DATA_DIR "/worked_example.txt"));
        text.replace("PostfixHex=0D", "PostfixHex=" + QByteArray(20, 'A').toHex().toUpper());
        QVERIFY(writeAll(folder.filePath(QStringLiteral("TKL482.ini")), text));
        frmMain::StartInfo start = startWith();
        start.programFolder = folder.path();
        frmMain& w = open(start);
        const QStringList log = messages(w);
        QVERIFY2(log.size() == 1 &&
                     log.first().contains(QStringLiteral("Postfix is 20 bytes long")) &&
                     log.first().endsWith(QStringLiteral("not restored")),
                 qPrintable(log.join(QLatin1Char('\n'))));
        QVERIFY(child<TextBoxEx>(w, "txtPostfix")->Text().isEmpty());
        QVERIFY(child<QLabel>(w, "labSource")->text().isEmpty());
    }

    // 3. Text put into a key-sequence box while its page is held disabled takes the enabled
    // colours when the page comes back; a dark palette with its link colour unset keeps the
    // tags readable.
    void keySequenceColoursHold() {
        frmMain& w = open();
        auto* box = child<TextBoxEx>(w, "txtPrefix");
        w.holdSettings(true);
        box->setText(QByteArray("A\rB"));
        w.holdSettings(false);
        const QPalette p = box->palette();
        const QList<QColor> shown = colours(box);
        QVERIFY(!shown.isEmpty());
        for (const QColor& c : shown) {
            QVERIFY2(c != p.color(QPalette::Disabled, QPalette::Text), qPrintable(c.name()));
        }
        QVERIFY(shown.contains(p.color(QPalette::Active, QPalette::Text)));

        QPalette dark = p;
        for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            dark.setColor(group, QPalette::Base, QColor(0x1E, 0x1E, 0x1E));
            dark.setColor(group, QPalette::Text, QColor(0xE0, 0xE0, 0xE0));
            dark.setColor(group, QPalette::Link, QColor(0x00, 0x00, 0xDF));
        }
        box->setPalette(dark);
        for (const QColor& c : colours(box))
            QVERIFY2(contrast(c, QColor(0x1E, 0x1E, 0x1E)) >= 3.0, qPrintable(c.name()));
    }

    // 6. A close while the "not found TKL-482" box is open closes the window and the box; the
    // scan that had ended is not said to be stopped.
    void aCloseWhileTheNotFoundBoxIsOpenCloses() {
        ScopedPorts ports(QStringLiteral("COM1=/nonexistent/tkl482-reader"));
        frmMain& w = open();
        bool boxSeen = false;
        QTimer watch;
        watch.setInterval(10);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box && box->objectName() == QLatin1String("msgNotFound") && !boxSeen) {
                boxSeen = true;
                w.close();
            }
        });
        watch.start();
        child<QPushButton>(w, "cmdAutoScan")->click();
        watch.stop();
        QVERIFY(boxSeen);
        QCOMPARE(w.closesAccepted(), 1);
        QVERIFY(!w.isVisible());
        QVERIFY(!QApplication::activeModalWidget());
        for (const QString& line : messages(w))
            QVERIFY2(!line.startsWith(QStringLiteral("Closing stops")) &&
                         line != QStringLiteral("AutoScan stopped"),
                     qPrintable(line));
    }

    // 6. Save Log proposes a name of its own and asks before it replaces a file.
    void saveLogProposesANameAndAsksBeforeReplacing() {
        frmMain& w = open();
        w.ShowMsg("something to keep");
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("kept.txt"));
        QVERIFY(writeAll(path, "the earlier log\n"));
        QString proposed;
        w.fileDialog = [&](QString& name, bool save, const QString&) {
            proposed = name;
            name = path;
            return save;
        };
        {
            ScopedConfirmAnswer no(false);
            const int asked = ConfirmAnswerer::current()->asked;
            logView(w).saveLogAs();
            QCOMPARE(ConfirmAnswerer::current()->asked, asked + 1);
            QCOMPARE(readAll(path), QByteArray("the earlier log\n"));
        }
        QVERIFY2(QRegularExpression(QStringLiteral("^TKL482-log-\\d{8}-\\d{6}\\.txt$"))
                     .match(proposed)
                     .hasMatch(),
                 qPrintable(proposed));
        logView(w).saveLogAs();
        QVERIFY(readAll(path).contains("something to keep"));
    }

    // 6. The command line answers without a display.
    void helpVersionAndUnknownOptionsNeedNoDisplay_data() {
        QTest::addColumn<QString>("option");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        QTest::newRow("--help") << "--help" << 0 << "Usage: TKL482"
                                << "";
        QTest::newRow("--version") << "--version" << 0 << "TKL482 "
                                   << "";
        QTest::newRow("unknown") << "--colour" << 2 << ""
                                 << "TKL482: unknown option --colour\nUsage: TKL482";
    }
    void helpVersionAndUnknownOptionsNeedNoDisplay() {
        QFETCH(QString, option);
        QFETCH(int, exitCode);
        QFETCH(QString, out);
        QFETCH(QString, err);
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(QString::fromLatin1(name));
        program.setProcessEnvironment(env);
        program.start(QStringLiteral(TKL482_PROGRAM), {option});
        QVERIFY(program.waitForFinished(30000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), exitCode);
        const QString stdOut = QString::fromLocal8Bit(program.readAllStandardOutput());
        const QString stdErr = QString::fromLocal8Bit(program.readAllStandardError());
        QVERIFY2(out.isEmpty() ? stdOut.isEmpty() : stdOut.startsWith(out), qPrintable(stdOut));
        QVERIFY2(err.isEmpty() ? stdErr.isEmpty() : stdErr.startsWith(err), qPrintable(stdErr));
    }
};

TKL482_WINDOW_TEST_MAIN(frmMainStateTest)
#include "frmMainStateTest.moc"
