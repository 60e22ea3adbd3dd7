// The log on its own: saving it, its context menu, its name and its colours in a dark palette.
#include "app/LogView.h"

#include "FileSizeLimit.h"
#include "app/WindowRules.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QPalette>
#include <QRegularExpression>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <memory>

namespace {

QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

QAction* actionNamed(const QMenu& menu, const char* name) {
    for (QAction* action : menu.actions()) {
        if (action->objectName() == QLatin1String(name))
            return action;
    }
    return nullptr;
}

// What a saved log holds: its text, each line ended, an open echo line too.
QByteArray asSaved(const QString& shown) {
    return (shown.endsWith(QLatin1Char('\n')) ? shown : shown + QLatin1Char('\n')).toUtf8();
}

// The colour of the character at position of the log.
QColor colourAt(const LogView& log, int position) {
    QTextCursor at(log.document());
    at.setPosition(position + 1);
    return at.charFormat().foreground().color();
}

} // namespace

class LogViewTest : public QObject {
    Q_OBJECT

private:
    // A log with messages of each kind, the reader's echo and characters outside Latin-1.
    static void fill(LogView& log) {
        log.ShowMsg("Write TKL482 OK");
        log.ShowMsg("Read TKL482 NG");
        log.ShowPacket("12AB\x80", 13);
        log.ShowMsg("after the card");
    }

private slots:
    void saveWritesTheTextWithItsStamps() {
        QTemporaryDir dir;
        LogView log;
        fill(log);
        const QString path = dir.filePath(QStringLiteral("log.txt"));
        QString error;
        QVERIFY2(log.saveTo(path, &error), qPrintable(error));
        const QByteArray saved = readAll(path);
        QCOMPARE(saved, asSaved(log.toPlainText()));
        QVERIFY(saved.endsWith("after the card\n"));
        // UTF-8, the stamps and the echo's tags as shown.
        QVERIFY(saved.contains("12AB\xE2\x82\xAC<CR>"));
        QVERIFY(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d - Write TKL482 OK\\n"))
                    .match(QString::fromUtf8(saved))
                    .hasMatch());
        // A line the reader's echo left open ends in the file as well.
        LogView open;
        open.ShowMsg("card");
        open.ShowPacket("0A1B", -1);
        QVERIFY(open.saveTo(path, &error));
        QVERIFY(readAll(path).endsWith(" - card\n0A1B\n"));
    }

    void saveLogAsAsksAndReports() {
        QTemporaryDir dir;
        LogView log;
        fill(log);
        const QString path = dir.filePath(QStringLiteral("asked.txt"));
        int asked = 0;
        log.askSaveFileName = [&](QString& name) {
            ++asked;
            name = path;
            return true;
        };
        const QString before = log.toPlainText();
        log.saveLogAs();
        QCOMPARE(asked, 1);
        QCOMPARE(readAll(path), asSaved(before));
        QVERIFY(log.toPlainText().endsWith(QString::fromLatin1(LogView::kSaveLogOk) + '\n'));

        // Cancelled: nothing written, nothing said.
        QFile::remove(path);
        log.askSaveFileName = [](QString&) { return false; };
        const QString unchanged = log.toPlainText();
        log.saveLogAs();
        QVERIFY(!QFile::exists(path));
        QCOMPARE(log.toPlainText(), unchanged);
    }

    // A disk that fills up in the middle of the save: the previous file stays, the log names the
    // failure, the file and the reason.
    void failedSaveKeepsThePreviousFile() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("kept.txt"));
        const QByteArray previous = "the previous log\n";
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(previous);
        }
        LogView log;
        for (int i = 0; i < 20; ++i)
            fill(log);
        log.askSaveFileName = [&](QString& name) {
            name = path;
            return true;
        };
        const tkl482::test::LimitedRun run = tkl482::test::runWithFileSizeLimit(64, [&] {
            log.saveLogAs();
            return log.toPlainText().toUtf8();
        });
        QVERIFY(run.finished);
        QStringList lines = QString::fromUtf8(run.report).split(QLatin1Char('\n'));
        lines.removeAll(QString());
        QVERIFY(lines.size() >= 2);
        QCOMPARE(lines[lines.size() - 2].mid(11), QString::fromLatin1(LogView::kSaveLogNg));
        const QString reason = lines.last().mid(11);
        QVERIFY2(reason.startsWith(path + QStringLiteral(": ")) && reason.size() > path.size() + 2,
                 qPrintable(reason));
        QCOMPARE(readAll(path), previous);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("kept.txt")});
    }

    void refusesWhatIsNoRegularFile() {
        LogView log;
        fill(log);
        QString error;
        QVERIFY(!log.saveTo(QStringLiteral("/dev/null"), &error));
        QVERIFY(!error.isEmpty());
    }

    void contextMenuOffersCopySelectAllSaveAndClear() {
        QTemporaryDir dir;
        LogView log;
        fill(log);
        const QString path = dir.filePath(QStringLiteral("menu.txt"));
        log.askSaveFileName = [&](QString& name) {
            name = path;
            return true;
        };
        const std::unique_ptr<QMenu> menu = log.makeContextMenu({});
        QVERIFY(actionNamed(*menu, "edit-copy"));
        QVERIFY(actionNamed(*menu, "select-all"));
        QAction* save = actionNamed(*menu, "mnuSaveLog");
        QAction* clear = actionNamed(*menu, "mnuClearLog");
        QVERIFY(save && clear);
        QCOMPARE(save->text(), QString::fromUtf8("Save Log\u2026"));
        QCOMPARE(clear->text(), QStringLiteral("Clear"));
        // Nothing a reader types can reach them.
        QVERIFY(save->shortcut().isEmpty() && clear->shortcut().isEmpty());
        const QString before = log.toPlainText();
        save->trigger();
        QCOMPARE(readAll(path), asSaved(before));
        clear->trigger();
        QVERIFY(log.toPlainText().isEmpty());
    }

    void theLogIsNamedAndReadOnly() {
        LogView log;
        QCOMPARE(log.objectName(), QStringLiteral("txtView"));
        QCOMPARE(log.accessibleName(), QStringLiteral("Log"));
        QVERIFY(log.isReadOnly());
    }

    // In a dark palette plain text takes the palette's text colour and OK and NG lines a shade
    // that stands out from the dark background.
    void darkPaletteKeepsTheLinesReadable() {
        LogView log;
        QPalette dark = log.palette();
        dark.setColor(QPalette::Base, QColor(0x2A, 0x2A, 0x2A));
        dark.setColor(QPalette::Text, QColor(0xF0, 0xF0, 0xF0));
        log.setPalette(dark);
        log.ShowMsg("plain");
        log.ShowMsg("Write TKL482 OK");
        log.ShowMsg("Read TKL482 NG");
        log.ShowPacket("\x02", -1);
        const QRgb base = dark.color(QPalette::Base).rgb();
        QTextBlock block = log.document()->begin();
        QCOMPARE(colourAt(log, block.position()), dark.color(QPalette::Text));      // stamp
        QCOMPARE(colourAt(log, block.position() + 11), dark.color(QPalette::Text)); // "plain"
        for (int line = 1; line <= 3; ++line) {
            block = block.next();
            const QColor shown = colourAt(log, block.position() + (line == 3 ? 0 : 11));
            QVERIFY2(WindowRules::ContrastRatio(shown.rgb(), base) >= 3.0,
                     qPrintable(shown.name()));
        }
    }
};

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    LogViewTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "LogViewTest.moc"
