// Settings files in the window: Open and Save, and the last configuration kept from one run
// to the next.
#include "TextBoxEx.h"
#include "WindowTestMain.h"
#include "WindowTestSupport.h"
#include "WindowTexts.h"
#include "frmMain.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <csignal>
#include <linux/capability.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

using namespace tkl482::test::window;
using namespace WindowTexts;

namespace {

const QByteArray kWorkedExample = "[General]\r\n"
                                  "FileVersion=1.1\r\n"
                                  "Baudrate=9600\r\n"
                                  "Language=255\r\n"
                                  "CardIDNumericSystem=255\r\n"
                                  "CardIDNumericSequence=255\r\n"
                                  "EMCardIDNumericSequence=255\r\n"
                                  "Filter_Start(1)=1\r\n"
                                  "Filter_Length(1)=8\r\n"
                                  "Filter_Start(2)=1\r\n"
                                  "Filter_Length(2)=8\r\n"
                                  "Filter_Start(3)=1\r\n"
                                  "Filter_Length(3)=14\r\n"
                                  "Filter_Start(4)=1\r\n"
                                  "Filter_Length(4)=14\r\n"
                                  "Filter_Start(5)=1\r\n"
                                  "Filter_Length(5)=10\r\n"
                                  "Filter_Start(6)=1\r\n"
                                  "Filter_Length(6)=10\r\n"
                                  "Filter_Start(7)=1\r\n"
                                  "Filter_Length(7)=10\r\n"
                                  "Filter_Start(8)=1\r\n"
                                  "Filter_Length(8)=18\r\n"
                                  "Filter_Start(9)=1\r\n"
                                  "Filter_Length(9)=18\r\n"
                                  "Filter_Start(10)=1\r\n"
                                  "Filter_Length(10)=14\r\n"
                                  "Prefix=\r\n"
                                  "PrefixHex=\r\n"
                                  "Postfix=\r\n"
                                  "PostfixHex=0D\r\n"
                                  "OnRemove=\r\n"
                                  "OnRemoveHex=\r\n"
                                  "Delimiter=255\r\n"
                                  "DisplayCardType=False\r\n"
                                  "CardSNConvert=True\r\n"
                                  "UseRightKeypad=False\r\n"
                                  "ConvertCount=2\r\n"
                                  "Convert(1)=+[1K ],1A2B3C4D      ,Door 1\r\n"
                                  "Convert(2)=-[EM ],0011223344    ,Guest\r\n"
                                  "AutoRead=1\r\n"
                                  "IDWithoutLeadingZeros=0\r\n";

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

} // namespace

class frmMainFilesTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<frmMain> m_window;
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
    void cleanup() { m_window.reset(); }

    void openThenSaveGivesTheFileBackByteForByte() {
        QTemporaryDir dir;
        const QString source = dir.filePath(QStringLiteral("example.txt"));
        const QString copy = dir.filePath(QStringLiteral("copy.txt"));
        QVERIFY(writeAll(source, kWorkedExample));
        frmMain& w = open();
        w.chkAutoRead->setChecked(false);
        m_dialog.answers = {source, copy};

        w.cmdOpen->click();
        QCOMPARE(messages(w).first(), QString::fromLatin1(kOpenFileOk));
        QCOMPARE(w.cboBaudRate->currentText(), QStringLiteral("9600"));
        QCOMPARE(w.txtPostfix->Text(), QByteArray("\r"));
        QVERIFY(w.chkAutoRead->isChecked());
        QCOMPARE(w.lstTable->count(), 2);
        QCOMPARE(w.lstTable->item(0)->text(), QStringLiteral("[1K ] 1A2B3C4D       Door 1"));
        QCOMPARE(w.lstTable->item(0)->checkState(), Qt::Checked);
        QCOMPARE(w.lstTable->item(1)->text(), QStringLiteral("[EM ] 0011223344     Guest"));
        QCOMPARE(w.lstTable->item(1)->checkState(), Qt::Unchecked);

        w.cmdSave->click();
        QCOMPARE(messages(w).last(), QString::fromLatin1(kSaveFileOk));
        QCOMPARE(readAll(copy), kWorkedExample);

        QCOMPARE(m_dialog.requests.size(), 2);
        QVERIFY(!m_dialog.requests[0].save);
        QVERIFY(m_dialog.requests[1].save);
        for (const auto& r : m_dialog.requests)
            QCOMPARE(r.filter, QStringLiteral("Text|*.txt"));
    }

    void saveWithAListWithoutSelectionAsksForNoFile() {
        frmMain& w = open();
        w.cboLanguage->setCurrentIndex(-1);
        m_dialog.answers = {QStringLiteral("/nonexistent/never.txt")};
        w.cmdSave->click();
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

        rlimit saved{};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = saved;
        small.rlim_cur = 64;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        w.cmdSave->click();
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, oldHandler);

        QCOMPARE(messages(w).last(), QString::fromLatin1(kSaveFileNg));
        QCOMPARE(readAll(path), kWorkedExample);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("kept.txt")});
    }

    void lastSettingsKeptAtCloseAndRestoredAtStart() {
        QTemporaryDir program;
        QTemporaryDir user;
        {
            frmMain& w = open(keptIn(program.path(), user.path()));
            w.config().Convert[0] = {5, "0011223344", "Guest"};
            w.config().Convert[1] = {241, "1A2B3C4D", "Door 1"};
            QVERIFY(w.ShowTKL482());
            w.cboLanguage->setCurrentIndex(w.cboLanguage->findText(QStringLiteral("France")));
            w.chkAutoRead->setChecked(false);
            QVERIFY(w.close());
            m_window.reset();
        }
        QVERIFY(QFile::exists(program.filePath(QStringLiteral("TKL482.ini"))));
        QVERIFY(QDir(user.path()).isEmpty());

        frmMain& w = open(keptIn(program.path(), user.path()));
        QCOMPARE(w.cboLanguage->currentText(), QStringLiteral("France"));
        QVERIFY(!w.chkAutoRead->isChecked());
        QCOMPARE(w.lstTable->count(), 2);
        QCOMPARE(w.lstTable->item(0)->checkState(), Qt::Checked);
        QCOMPARE(w.lstTable->item(1)->text(), QStringLiteral("[1K ] 1A2B3C4D       Door 1"));
        QCOMPARE(w.lstTable->item(1)->checkState(), Qt::Unchecked);
        QVERIFY(w.txtView->toPlainText().isEmpty()); // the start-up log stays clean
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
            QCOMPARE(w.cboBaudRate->currentText(), QStringLiteral("9600"));
            QCOMPARE(w.lstTable->count(), 2);
            w.cboLanguage->setCurrentIndex(w.cboLanguage->findText(QStringLiteral("Germany")));
            QVERIFY(w.close());
            m_window.reset();
        }
        QCOMPARE(readAll(programFile), kWorkedExample);
        QVERIFY(QFile::exists(userFile));

        frmMain& w = open(start);
        QCOMPARE(w.cboLanguage->currentText(), QStringLiteral("Germany"));
        QCOMPARE(w.cboBaudRate->currentText(), QStringLiteral("9600"));
        QCOMPARE(w.lstTable->count(), 2);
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
        w.cmdApply->setEnabled(false);
        w.cmdShowTKL482->setEnabled(false);
        m_dialog.answers = {path};
        w.cmdOpen->click();
        QVERIFY(logged(w, kOpenFileOk));
        QCOMPARE(w.cmdApply->isEnabled(), connected);
        QCOMPARE(w.cmdShowTKL482->isEnabled(), connected);
    }
};

TKL482_WINDOW_TEST_MAIN(frmMainFilesTest)
#include "frmMainFilesTest.moc"
