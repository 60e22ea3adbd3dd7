// Settings files in the window: Open and Save, and the last configuration kept from one run
// to the next.
#include "FileSizeLimit.h"
#include "WindowTestMain.h"
#include "WindowTestSupport.h"
#include "app/StopSignals.h"
#include "app/WindowRules.h"
#include "app/WindowTexts.h"
#include "app/frmMain.h"
#include "keyboard/TextBoxEx.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <linux/capability.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

using namespace tkl482::test::window;
using namespace WindowTexts;

namespace {

// The settings-file tests' worked example, byte for byte.
const QByteArray kWorkedExample = [] {
    const QByteArray text = readAll(QStringLiteral(TKL482_TEST_DATA_DIR "/worked_example.txt"));
    if (text.isEmpty())
        qFatal("cannot read %s/worked_example.txt", TKL482_TEST_DATA_DIR);
    return text;
}();

// The file dialog as a test drives it: every request is recorded and answered with the next
// prepared name; an empty name is a cancelled dialog.
struct ScriptedDialog {
    struct Request {
        bool save;
        QString filter;
    };
    QStringList answers;
    QList<Request> requests;

    frmMain::FileDialog hook() {
        return [this](QString& szFileName, bool bShowSave, const QString& szFilter) {
            requests.append({bShowSave, szFilter});
            const QString answer = answers.isEmpty() ? QString() : answers.takeFirst();
            if (answer.isEmpty())
                return false;
            szFileName = answer;
            return true;
        };
    }
};

// Without the right to pass over permissions, as an ordinary user is: a folder without write
// permission is then read-only even when the tests run as an administrator. Effective
// capabilities are per thread; the window's file work runs on this one.
class WithoutPermissionOverride {
public:
    WithoutPermissionOverride() {
        m_header.version = _LINUX_CAPABILITY_VERSION_3;
        if (syscall(SYS_capget, &m_header, m_saved) != 0)
            return;
        __user_cap_data_struct reduced[2] = {m_saved[0], m_saved[1]};
        reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        m_active = syscall(SYS_capset, &m_header, reduced) == 0;
    }
    ~WithoutPermissionOverride() {
        if (m_active)
            syscall(SYS_capset, &m_header, m_saved);
    }
    bool active() const { return m_active; }

private:
    __user_cap_header_struct m_header{};
    __user_cap_data_struct m_saved[2]{};
    bool m_active = false;
};

// Opens the other end of a FIFO after a delay and reads what arrives, so that whoever waits
// on the FIFO comes back.
class FifoOtherEnd {
public:
    static constexpr int kDelayMs = 4000;
    explicit FifoOtherEnd(const QString& path)
        : m_thread([name = QFile::encodeName(path)] {
              std::this_thread::sleep_for(std::chrono::milliseconds(kDelayMs));
              const int fd = ::open(name.constData(), O_RDWR | O_NONBLOCK);
              if (fd >= 0) {
                  char buffer[4096];
                  std::this_thread::sleep_for(std::chrono::milliseconds(200));
                  while (::read(fd, buffer, sizeof buffer) > 0) {
                  }
                  ::close(fd);
              }
          }) {}
    ~FifoOtherEnd() { m_thread.join(); }

private:
    std::thread m_thread;
};

// Whether anything was created in a folder since the watch began (inotify).
class CreationWatch {
public:
    explicit CreationWatch(const QString& folder)
        : m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        if (m_fd >= 0 &&
            ::inotify_add_watch(m_fd, QFile::encodeName(folder).constData(), IN_CREATE) < 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~CreationWatch() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    CreationWatch(const CreationWatch&) = delete;
    CreationWatch& operator=(const CreationWatch&) = delete;
    bool active() const { return m_fd >= 0; }
    bool anything() const {
        alignas(inotify_event) char buffer[4096];
        return ::read(m_fd, buffer, sizeof buffer) > 0;
    }

private:
    int m_fd;
};

} // namespace

class frmMainFilesTest : public QObject, private WindowFixture {
    Q_OBJECT

private:
    ScriptedDialog m_dialog;

    frmMain& open(frmMain::StartInfo start = startWith()) {
        m_window = std::make_unique<frmMain>(std::move(start));
        m_window->fileDialog = m_dialog.hook();
        m_window->show();
        return *m_window;
    }

    static frmMain::StartInfo keptIn(const QString& programFolder, const QString& userFolder) {
        frmMain::StartInfo start = startWith();
        start.programFolder = programFolder;
        start.userFolder = userFolder;
        return start;
    }

private slots:
    void init() { m_dialog = {}; }
    void cleanup() { closeAll(); }

    // Save Log from the log's menu asks through the window's file dialog and writes the log.
    void saveLogWritesTheLogThroughTheWindowsDialog() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("log.txt"));
        frmMain& w = open();
        w.ShowMsg("Write TKL482 OK");
        const QString shown = child<QTextEdit>(w, "txtView")->toPlainText();
        m_dialog.answers = {path};
        const std::unique_ptr<QMenu> menu = logView(w).makeContextMenu({});
        QAction* save = menu->findChild<QAction*>(QStringLiteral("mnuSaveLog"));
        QVERIFY(save && save->isEnabled());
        save->trigger();
        QCOMPARE(m_dialog.requests.size(), 1);
        QVERIFY(m_dialog.requests[0].save);
        QCOMPARE(m_dialog.requests[0].filter, QStringLiteral("Text|*.txt"));
        QCOMPARE(readAll(path), shown.toUtf8());
        QCOMPARE(messages(w).last(), QString::fromLatin1(LogView::kSaveLogOk));
    }

    void openThenSaveGivesTheFileBackByteForByte() {
        QTemporaryDir dir;
        const QString source = dir.filePath(QStringLiteral("example.txt"));
        const QString copy = dir.filePath(QStringLiteral("copy.txt"));
        QVERIFY(writeAll(source, kWorkedExample));
        frmMain& w = open();
        child<QCheckBox>(w, "chkAutoRead")->setChecked(false);
        m_dialog.answers = {source, copy};

        child<QPushButton>(w, "cmdOpen")->click();
        QCOMPARE(messages(w).first(), QString::fromLatin1(kOpenFileOk));
        QCOMPARE(child<QComboBox>(w, "cboBaudRate")->currentText(), QStringLiteral("9600"));
        QCOMPARE(child<TextBoxEx>(w, "txtPostfix")->Text(), QByteArray("\r"));
        QVERIFY(child<QCheckBox>(w, "chkAutoRead")->isChecked());
        QCOMPARE(child<QListWidget>(w, "lstTable")->count(), 2);
        QCOMPARE(child<QListWidget>(w, "lstTable")->item(0)->text(),
                 QStringLiteral("[1K ] 1A2B3C4D       Door 1"));
        QCOMPARE(child<QListWidget>(w, "lstTable")->item(0)->checkState(), Qt::Checked);
        QCOMPARE(child<QListWidget>(w, "lstTable")->item(1)->text(),
                 QStringLiteral("[EM ] 0011223344     Guest"));
        QCOMPARE(child<QListWidget>(w, "lstTable")->item(1)->checkState(), Qt::Unchecked);

        child<QPushButton>(w, "cmdSave")->click();
        QCOMPARE(messages(w).last(), QString::fromLatin1(kSaveFileOk));
        QCOMPARE(readAll(copy), kWorkedExample);

        QCOMPARE(m_dialog.requests.size(), 2);
        QVERIFY(!m_dialog.requests[0].save);
        QVERIFY(m_dialog.requests[1].save);
        // Open also offers every file; Save keeps to text files.
        QCOMPARE(m_dialog.requests[0].filter, QStringLiteral("Text|*.txt|All files|*"));
        QCOMPARE(m_dialog.requests[1].filter, QStringLiteral("Text|*.txt"));
    }

    void saveWithAListWithoutSelectionAsksForNoFile() {
        frmMain& w = open();
        child<QComboBox>(w, "cboLanguage")->setCurrentIndex(-1);
        m_dialog.answers = {QStringLiteral("/nonexistent/never.txt")};
        child<QPushButton>(w, "cmdSave")->click();
        QCOMPARE(messages(w), (QStringList{QString::fromLatin1(kLanguageNotFound),
                                           QString::fromLatin1(kSaveNg)}));
        QVERIFY(m_dialog.requests.isEmpty());
    }

    // A file-size limit below the file's size makes the write fail part way, as a full disk
    // does.
    void aFailedSaveKeepsThePreviousFile() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("kept.txt"));
        QVERIFY(writeAll(path, kWorkedExample));
        frmMain& w = open();
        m_dialog.answers = {path};

        const tkl482::test::LimitedRun run = tkl482::test::runWithFileSizeLimit(64, [&] {
            child<QPushButton>(w, "cmdSave")->click();
            return messages(w).join(QLatin1Char('\n')).toUtf8();
        });
        QVERIFY(run.finished);

        // The failure and its reason.
        const QStringList log = QString::fromUtf8(run.report).split(QLatin1Char('\n'));
        QCOMPARE(log.size(), 2);
        QCOMPARE(log[0], QString::fromLatin1(kSaveFileNg));
        QVERIFY2(log[1].startsWith(path + QStringLiteral(": ")) && log[1].size() > path.size() + 2,
                 qPrintable(log[1]));
        QCOMPARE(readAll(path), kWorkedExample);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("kept.txt")});
    }

    // Files a user may pick by mistake or have edited on Linux: LF line ends are read; text that
    // is no settings file, a line that lost its CR and malformed values are refused with the
    // reason, and the window keeps what it showed.
    void openTakesLineFeedFilesAndRefusesWhatItCannotTake_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("reason"); // empty: opened
        QByteArray lf = QByteArray(kWorkedExample).replace("\r\n", "\n");
        QTest::newRow("LF line ends") << lf << QString();
        QTest::newRow("plain text") << QByteArray("hello world\n")
                                    << QStringLiteral("no [General] section, so no settings");
        QTest::newRow("sed-edited line")
            << QByteArray(kWorkedExample)
                   .replace("UseRightKeypad=False\r\n", "UseRightKeypad=True\n")
            << QStringLiteral("line 37 (UseRightKeypad=True) ends in LF alone where the file's "
                              "lines end in CR LF; the next line would be read into it");
        QTest::newRow("line feed in a number")
            << QByteArray(kWorkedExample).replace("Language=255\r\n", "Language=ab\nc\r\n")
            << QStringLiteral("line 4: Language=ab<LF>c is not a number");
        QTest::newRow("empty number")
            << QByteArray(kWorkedExample).replace("Language=255\r\n", "Language=\r\n")
            << QStringLiteral("line 4: Language= is not a number");
        QTest::newRow("beyond 32 bits")
            << QByteArray(kWorkedExample).replace("Language=255\r\n", "Language=4294967296\r\n")
            << QStringLiteral("line 4: Language=4294967296 is out of range (-2147483648 to "
                              "2147483647)");
        QTest::newRow("exponent")
            << QByteArray(kWorkedExample).replace("Language=255\r\n", "Language=1e10\r\n")
            << QStringLiteral("line 4: Language=1e10 is out of range (-2147483648 to 2147483647)");
        QTest::newRow("truth word")
            << QByteArray(kWorkedExample)
                   .replace("DisplayCardType=False\r\n", "DisplayCardType=yes\r\n")
            << QStringLiteral("line 35: DisplayCardType=yes is not True, False or a number");
    }
    void openTakesLineFeedFilesAndRefusesWhatItCannotTake() {
        QFETCH(QByteArray, text);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("picked.txt"));
        QVERIFY(writeAll(path, text));
        frmMain& w = open();
        const ReaderConfig before = w.config();
        m_dialog.answers = {path};
        child<QPushButton>(w, "cmdOpen")->click();
        if (reason.isEmpty()) {
            QCOMPARE(messages(w).first(), QString::fromLatin1(kOpenFileOk));
            QCOMPARE(child<QComboBox>(w, "cboBaudRate")->currentText(), QStringLiteral("9600"));
            QCOMPARE(child<QListWidget>(w, "lstTable")->count(), 2);
            QCOMPARE(child<QListWidget>(w, "lstTable")->item(1)->text(),
                     QStringLiteral("[EM ] 0011223344     Guest"));
            return;
        }
        QCOMPARE(messages(w), (QStringList{QString::fromLatin1(kOpenFileNg),
                                           path + QStringLiteral(": ") + reason}));
        QVERIFY(w.config() == before);
        QCOMPARE(child<QComboBox>(w, "cboBaudRate")->currentText(), QStringLiteral("19200"));
    }

    // A FIFO waits for its other end when opened. Open, Save and the start-up restore refuse it
    // at once; a helper opens the other end after a while, so that a window that does wait
    // comes back and fails the test instead of hanging it.
    void fifosAreRefusedWithoutWaiting() {
        QTemporaryDir dir;
        const QString fifo = dir.filePath(QStringLiteral("TKL482.ini"));
        QCOMPARE(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        FifoOtherEnd otherEnd(fifo);
        QElapsedTimer clock;
        clock.start();
        frmMain& w = open(keptIn(dir.path(), QString()));
        QCOMPARE(messages(w),
                 QStringList{fifo + QStringLiteral(": not a regular file; not restored")});
        child<QTextEdit>(w, "txtView")->clear();
        m_dialog.answers = {fifo, fifo};
        child<QPushButton>(w, "cmdOpen")->click();
        child<QPushButton>(w, "cmdSave")->click();
        QVERIFY2(clock.elapsed() < FifoOtherEnd::kDelayMs, "the window waited for the FIFO");
        QCOMPARE(messages(w), (QStringList{QString::fromLatin1(kOpenFileNg),
                                           fifo + QStringLiteral(": not a regular file"),
                                           QString::fromLatin1(kSaveFileNg),
                                           fifo + QStringLiteral(": not a regular file")}));
    }

    // A line break pasted into the output text, or opened with a file, must not cost the
    // window's configuration at close: CR never enters, LF is kept by the file.
    void aLineBreakInTheTableIsKeptAtClose() {
        QTemporaryDir program;
        const QString kept = program.filePath(QStringLiteral("TKL482.ini"));
        {
            frmMain& w = open(keptIn(program.path(), QString()));
            child<QComboBox>(w, "cboCardType")->setCurrentIndex(0);
            child<QLineEdit>(w, "txtOutputID")->setText(QStringLiteral("1A2B3C4D"));
            QApplication::clipboard()->setText(QStringLiteral("Do\r\nor"));
            child<QLineEdit>(w, "txtOutputString")->setFocus();
            child<QLineEdit>(w, "txtOutputString")->paste();
            QVERIFY(!child<QLineEdit>(w, "txtOutputString")->text().contains(QLatin1Char('\r')));
            QVERIFY(child<QPushButton>(w, "cmdAddOutput")->isEnabled());
            child<QPushButton>(w, "cmdAddOutput")->click();
            QCOMPARE(child<QListWidget>(w, "lstTable")->count(), 1);
            QVERIFY(w.close());
            m_window.reset();
        }
        QVERIFY(readAll(kept).contains(
            "\r\nConvertCount=1\r\nConvert(1)=-[1K ],1A2B3C4D      ,Do\nor\r\nAutoRead="));
        frmMain& w = open(keptIn(program.path(), QString()));
        QCOMPARE(child<QListWidget>(w, "lstTable")->count(), 1);
        QVERIFY(child<QListWidget>(w, "lstTable")
                    ->item(0)
                    ->text()
                    .startsWith(QStringLiteral("[1K ] 1A2B3C4D       Do")));

        // A file whose entry holds a bare LF opens, saves and is kept again.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("lf.txt"));
        QVERIFY(writeAll(path, QByteArray(kWorkedExample).replace(",Guest\r\n", ",Gu\nest\r\n")));
        m_dialog.answers = {path, dir.filePath(QStringLiteral("copy.txt"))};
        child<QPushButton>(w, "cmdOpen")->click();
        child<QPushButton>(w, "cmdSave")->click();
        QCOMPARE(messages(w),
                 (QStringList{QString::fromLatin1(kOpenFileOk), QString::fromLatin1(kSaveFileOk)}));
        QCOMPARE(readAll(dir.filePath(QStringLiteral("copy.txt"))), readAll(path));
        QVERIFY(w.close());
        QCOMPARE(readAll(kept), readAll(path));
    }

    // A list the file cannot carry (an output whose LF would read as a line end before a
    // setting) keeps the previous file, and the close says why.
    void anUnsaveableListKeepsThePreviousFileAndSaysWhy() {
        QTemporaryDir program;
        const QString kept = program.filePath(QStringLiteral("TKL482.ini"));
        QVERIFY(writeAll(kept, kWorkedExample));
        frmMain& w = open(keptIn(program.path(), QString()));
        QCOMPARE(child<QListWidget>(w, "lstTable")->count(), 2);
        child<QListWidget>(w, "lstTable")
            ->item(0)
            ->setText(QStringLiteral("[1K ] 1A2B3C4D       A\nDelimiter=1"));
        child<QTextEdit>(w, "txtView")->clear();
        // The first close is refused, naming the value; the second leaves.
        QVERIFY(!w.close());
        QCOMPARE(readAll(kept), kWorkedExample);
        const QStringList log = messages(w);
        QCOMPARE(log.size(), 1);
        QVERIFY2(
            log[0].startsWith(kept + QStringLiteral(" not kept: Convert(1) holds a line break")),
            qPrintable(log[0]));
        QVERIFY2(log[0].endsWith(QString::fromLatin1(kNotKeptCloseAgain)), qPrintable(log[0]));
        QVERIFY(w.isVisible());
        QVERIFY(w.close());
        QCOMPARE(readAll(kept), kWorkedExample);
    }

    // When the kept configuration cannot be written, the reason is logged.
    void aFailedKeepAtCloseSaysWhy() {
        QTemporaryDir program;
        QVERIFY(QDir(program.path()).mkdir(QStringLiteral("TKL482.ini")));
        frmMain& w = open(keptIn(program.path(), QString()));
        child<QTextEdit>(w, "txtView")->clear();
        QVERIFY(!w.close());
        const QStringList log = messages(w);
        QCOMPARE(log.size(), 1);
        QVERIFY2(log[0].startsWith(program.filePath(QStringLiteral("TKL482.ini")) +
                                   QStringLiteral(" not kept: ")),
                 qPrintable(log[0]));
        QVERIFY(w.close());
    }

    // A LF before a setting's name could not be kept at close: pasted into the output text it
    // is taken out as it arrives, and the log says so; what Add takes is kept at close.
    void aLineFeedBeforeASettingIsTakenOutOfThePastedOutput() {
        QTemporaryDir program;
        const QString kept = program.filePath(QStringLiteral("TKL482.ini"));
        {
            frmMain& w = open(keptIn(program.path(), QString()));
            child<QComboBox>(w, "cboCardType")->setCurrentIndex(0);
            child<QLineEdit>(w, "txtOutputID")->setText(QStringLiteral("1A2B3C4D"));
            QLineEdit* output = child<QLineEdit>(w, "txtOutputString");
            QApplication::clipboard()->setText(QStringLiteral("A\nPrefix=\nB"));
            output->setFocus();
            output->paste();
            // Only the LF a file would split at goes; the other stays.
            QCOMPARE(output->text(), QStringLiteral("APrefix=\nB"));
            QCOMPARE(messages(w).last(), QString::fromLatin1(WindowRules::kOutputLineFeedLeftOut));
            QCOMPARE(count(w, WindowRules::kOutputLineFeedLeftOut), 1);
            QVERIFY(child<QPushButton>(w, "cmdAddOutput")->isEnabled());
            child<QPushButton>(w, "cmdAddOutput")->click();
            QCOMPARE(child<QListWidget>(w, "lstTable")->count(), 1);
            QVERIFY(w.close());
            m_window.reset();
        }
        QVERIFY2(readAll(kept).contains("\r\nConvert(1)=-[1K ],1A2B3C4D      ,APrefix=\nB\r\n"),
                 readAll(kept).constData());
    }

    // A reader whose output text holds a LF before a setting's name: Read takes it out, one
    // line says so, and the configuration is kept at close.
    void aLineFeedBeforeASettingIsTakenOutOfAReadOutput() {
        QTemporaryDir program;
        const QString kept = program.filePath(QStringLiteral("TKL482.ini"));
        // Card 1: Mifare 1K 1A2B3C4D, output "Gu<LF>Language=1".
        TKL482_OPEN_FOUND(w, openWithReaderFound(m_reader, m_window, keptIn(program.path(), {}),
                                                 {"--do", "set 0 011A2B3C4D000000", "--do",
                                                  "set 256 47750A4C616E67756167653D3100"}));
        child<QPushButton>(w, "cmdShowTKL482")->click();
        QVERIFY(logged(w, "Get TKL482 Information OK"));
        QVERIFY(logged(w, "Convert(1) output: a LF before a setting's name, which a settings "
                          "file cannot hold, is left out (Write stores the output without it)"));
        QCOMPARE(child<QListWidget>(w, "lstTable")->item(0)->text(),
                 QStringLiteral("[1K ] 1A2B3C4D       GuLanguage=1"));
        QVERIFY(w.close());
        const QByteArray file = readAll(kept);
        QVERIFY2(file.contains("\r\nConvert(1)=+[1K ],1A2B3C4D      ,GuLanguage=1\r\n"),
                 file.constData());
        QVERIFY(file.contains("\r\nLanguage=255\r\n"));
    }

    // Values the window cannot show are kept as they are and written back at close; every
    // other setting is shown, so nothing stale is kept in their place.
    void aDelimiterTheListCannotShowIsKeptAtClose() {
        QTemporaryDir program;
        const QString kept = program.filePath(QStringLiteral("TKL482.ini"));
        QByteArray text =
            QByteArray(kWorkedExample)
                .replace("Delimiter=255\r\n", "Delimiter=3\r\n")
                .replace("CardIDNumericSystem=255\r\n", "CardIDNumericSystem=0\r\n")
                .replace("Prefix=\r\nPrefixHex=\r\n", "Prefix=ab\r\nPrefixHex=6162\r\n");
        QVERIFY(writeAll(kept, text));
        {
            frmMain& w = open(keptIn(program.path(), QString()));
            // No "None" before a newer reader is met: the value shows as itself.
            QCOMPARE(child<QComboBox>(w, "cboDelimiter")->findText(QStringLiteral("None")), -1);
            QCOMPARE(child<QComboBox>(w, "cboDelimiter")->currentText(),
                     QStringLiteral("3 (not in the list)"));
            QCOMPARE(child<QComboBox>(w, "cboCardNumericSys")->currentText(),
                     QStringLiteral("Dec"));
            QCOMPARE(child<TextBoxEx>(w, "txtPrefix")->Text(), QByteArray("ab"));
            QCOMPARE(child<QListWidget>(w, "lstTable")->count(), 2);
            QVERIFY(w.SaveTKL482());
            QCOMPARE(w.config().Delimiter, 3);
            QVERIFY(w.close());
            m_window.reset();
        }
        QCOMPARE(readAll(kept), text);
    }

    void lastSettingsKeptAtCloseAndRestoredAtStart() {
        QTemporaryDir program;
        QTemporaryDir user;
        {
            frmMain& w = open(keptIn(program.path(), user.path()));
            w.config().Convert[0] = {5, "0011223344", "Guest"};
            w.config().Convert[1] = {241, "1A2B3C4D", "Door 1"};
            QVERIFY(w.ShowTKL482());
            child<QComboBox>(w, "cboLanguage")
                ->setCurrentIndex(
                    child<QComboBox>(w, "cboLanguage")->findText(QStringLiteral("France")));
            child<QCheckBox>(w, "chkAutoRead")->setChecked(false);
            QVERIFY(w.close());
            m_window.reset();
        }
        QVERIFY(QFile::exists(program.filePath(QStringLiteral("TKL482.ini"))));
        QVERIFY(QDir(user.path()).isEmpty());

        frmMain& w = open(keptIn(program.path(), user.path()));
        QCOMPARE(child<QComboBox>(w, "cboLanguage")->currentText(), QStringLiteral("France"));
        QVERIFY(!child<QCheckBox>(w, "chkAutoRead")->isChecked());
        QCOMPARE(child<QListWidget>(w, "lstTable")->count(), 2);
        QCOMPARE(child<QListWidget>(w, "lstTable")->item(0)->checkState(), Qt::Checked);
        QCOMPARE(child<QListWidget>(w, "lstTable")->item(1)->text(),
                 QStringLiteral("[1K ] 1A2B3C4D       Door 1"));
        QCOMPARE(child<QListWidget>(w, "lstTable")->item(1)->checkState(), Qt::Unchecked);
        QVERIFY(child<QTextEdit>(w, "txtView")
                    ->toPlainText()
                    .isEmpty()); // the start-up log stays clean
    }

    // An installed program cannot write its folder: the per-user folder keeps the
    // configuration, and until it has one the program folder's file is read.
    void readOnlyProgramFolderKeepsTheSettingsPerUser() {
        QTemporaryDir program;
        QTemporaryDir user;
        const QString programFile = program.filePath(QStringLiteral("TKL482.ini"));
        const QString userFile = user.filePath(QStringLiteral("TKL482/TKL482.ini"));
        QVERIFY(writeAll(programFile, kWorkedExample));
        const QByteArray folder = QFile::encodeName(program.path());
        QCOMPARE(chmod(folder.constData(), 0555), 0);
        struct Restore {
            QByteArray folder;
            ~Restore() { chmod(folder.constData(), 0700); }
        } restore{folder};
        WithoutPermissionOverride ordinaryUser;
        if (!ordinaryUser.active() && geteuid() == 0)
            QSKIP("cannot make a folder read-only for this process");

        const frmMain::StartInfo start =
            keptIn(program.path(), user.filePath(QStringLiteral("TKL482")));
        {
            frmMain& w = open(start);
            QCOMPARE(child<QComboBox>(w, "cboBaudRate")->currentText(), QStringLiteral("9600"));
            QCOMPARE(child<QListWidget>(w, "lstTable")->count(), 2);
            child<QComboBox>(w, "cboLanguage")
                ->setCurrentIndex(
                    child<QComboBox>(w, "cboLanguage")->findText(QStringLiteral("Germany")));
            QVERIFY(w.close());
            m_window.reset();
        }
        QCOMPARE(readAll(programFile), kWorkedExample);
        QVERIFY(QFile::exists(userFile));

        frmMain& w = open(start);
        QCOMPARE(child<QComboBox>(w, "cboLanguage")->currentText(), QStringLiteral("Germany"));
        QCOMPARE(child<QComboBox>(w, "cboBaudRate")->currentText(), QStringLiteral("9600"));
        QCOMPARE(child<QListWidget>(w, "lstTable")->count(), 2);
    }

    // An installed program writes nothing into its own folder, not even to find out whether it
    // could: the last configuration lives in the per-user folder, and the log says where.
    void installedProgramKeepsTheSettingsPerUserAndLeavesItsFolderAlone() {
        QTemporaryDir program;
        QTemporaryDir user;
        const QString userFile = user.filePath(QStringLiteral("TKL482/TKL482.ini"));
        // A file made and removed again (a probe) leaves nothing to see but its creation.
        const CreationWatch created(program.path());
        QVERIFY(created.active());
        frmMain::StartInfo start = keptIn(program.path(), user.filePath(QStringLiteral("TKL482")));
        start.installed = true;
        {
            frmMain& w = open(start);
            QCOMPARE(messages(w), QStringList{QString::fromLatin1(kLastSettingsKeptIn) + userFile});
            child<QComboBox>(w, "cboLanguage")
                ->setCurrentIndex(
                    child<QComboBox>(w, "cboLanguage")->findText(QStringLiteral("Germany")));
            QVERIFY(w.close());
            m_window.reset();
        }
        QVERIFY(QFile::exists(userFile));
        QVERIFY(!created.anything());

        frmMain& w = open(start);
        QCOMPARE(child<QComboBox>(w, "cboLanguage")->currentText(), QStringLiteral("Germany"));
        QVERIFY(!created.anything());
    }

    // A logout or Ctrl+C in the terminal closes the window as its close button does: the
    // configuration it shows is kept.
    void aStopSignalClosesTheWindowAndKeepsTheSettings() {
        QTemporaryDir program;
        frmMain& w = open(keptIn(program.path(), QString()));
        closeOnStopSignals(w);
        child<QComboBox>(w, "cboLanguage")
            ->setCurrentIndex(
                child<QComboBox>(w, "cboLanguage")->findText(QStringLiteral("France")));
        QCOMPARE(::raise(SIGTERM), 0);
        QTRY_VERIFY(!w.isVisible());
        QCOMPARE(w.closesAccepted(), 1);
        QVERIFY(readAll(program.filePath(QStringLiteral("TKL482.ini"))).contains("Language=1\r\n"));
        // One signal was taken; the next one would end the program as usual.
        struct sigaction now {};
        QCOMPARE(::sigaction(SIGTERM, nullptr, &now), 0);
        QVERIFY(now.sa_handler == SIG_DFL);
    }

    void openEnablesWriteOnlyWithAReaderConnected_data() {
        QTest::addColumn<bool>("connected");
        QTest::newRow("no reader") << false;
        QTest::newRow("reader found") << true;
    }
    void openEnablesWriteOnlyWithAReaderConnected() {
        QFETCH(bool, connected);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("example.txt"));
        QVERIFY(writeAll(path, kWorkedExample));
        Reader reader;
        QVERIFY2(reader.started, qPrintable(reader.sim.errorText()));
        frmMain& w = open();
        if (connected)
            QVERIFY(scanFindsReader(w));
        child<QPushButton>(w, "cmdApply")->setEnabled(false);
        child<QPushButton>(w, "cmdShowTKL482")->setEnabled(false);
        m_dialog.answers = {path};
        child<QPushButton>(w, "cmdOpen")->click();
        QVERIFY(logged(w, kOpenFileOk));
        QCOMPARE(child<QPushButton>(w, "cmdApply")->isEnabled(), connected);
        QCOMPARE(child<QPushButton>(w, "cmdShowTKL482")->isEnabled(), connected);
    }
};

TKL482_WINDOW_TEST_MAIN(frmMainFilesTest)
#include "frmMainFilesTest.moc"
