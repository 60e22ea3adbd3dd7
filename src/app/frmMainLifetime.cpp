// frmMain: start-up, shut-down, the shared routines and the small handlers.
#include "app/ConfirmBox.h"
#include "app/LogView.h"
#include "app/SettingsPages.h"
#include "app/StringTablePage.h"
#include "app/WindowRules.h"
#include "app/WindowTexts.h"
#include "app/frmMain.h"
#include "config/files/FactoryDefaults.h"
#include "config/files/ProgramFolders.h"
#include "keyboard/Cp1252.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>

#ifndef TKL482_VERSION_MAJOR
#define TKL482_VERSION_MAJOR 0
#define TKL482_VERSION_MINOR 0
#define TKL482_VERSION_PATCH 0
#endif

frmMain::StartInfo frmMain::currentStartInfo() {
    StartInfo info;
    info.arguments = QCoreApplication::arguments().mid(1);
    info.major = TKL482_VERSION_MAJOR;
    info.minor = TKL482_VERSION_MINOR;
    info.revision = TKL482_VERSION_PATCH;
    info.defaultIniFolders = FactoryDefaults::folders();
    info.programFolder = QCoreApplication::applicationDirPath();
    info.userFolder = ProgramFolders::userConfigFolder();
    info.installed = ProgramFolders::runsInstalled();
    return info;
}

frmMain::frmMain(StartInfo start, QWidget* parent)
    : QMainWindow(parent), m_start(std::move(start)), m_session(m_comm, this) {
    setObjectName(QStringLiteral("frmMain"));
    m_comm.setObjectName(QStringLiteral("ucCOMM"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    buildWindow();
    buildStopButton();
    buildStateLine();
    connectHandlers();
    Form_Load();
    // Resizable down to what every page needs; the log takes any extra height.
    adjustSize();
}

frmMain::~frmMain() {
    // An operation still running further up the stack ends at its next check.
    m_comm.requestStop();
}

void frmMain::connectHandlers() {
    // A command ended by a stop fails without a reason of the reader's; the operation's own
    // line says it was stopped.
    connect(&m_comm, &ucCOMM::OnError, this, [this](const QByteArray& m) {
        if (!m_comm.stopRequested())
            ShowMsg(m);
    });
    connect(&m_comm, &ucCOMM::OnScan, this, [this](const QByteArray& m) { ShowMsg(m); });
    // Ports that come and go; the buttons follow the port when they are next recomputed.
    connect(&m_comm, &ucCOMM::OnPort, this, [this](qint16 iPort, QByteArray& m) {
        ShowMsg(m);
        noteRemovedPort(iPort);
    });
    connect(&m_comm, &ucCOMM::OnChar, txtView,
            [this](quint8 bChar) { txtView->ShowCharEx(bChar); });
    connect(&m_comm, &ucCOMM::OnPacket, this, &frmMain::ucCOMM_OnPacket);
    txtView->echoKeysOf(this);
    txtView->askSaveFileName = [this](QString& szFileName) {
        return GetFileName(szFileName, true, QString::fromLatin1(LogView::kLogFilter));
    };
    txtView->askReplace = [this](const QString& szFileName) {
        return ConfirmBox::ask(this, QStringLiteral("msgConfirmReplaceLog"),
                               QString::fromLatin1(kApplicationTitle),
                               QStringLiteral("%1 exists. Replace it with the log?")
                                   .arg(QDir::toNativeSeparators(szFileName)),
                               QStringLiteral("No keeps the file as it is."));
    };

    connect(cmdAutoScan, &QPushButton::clicked, this, &frmMain::cmdAutoScan_Click);
    connect(cmdShowTKL482, &QPushButton::clicked, this, &frmMain::cmdShowTKL482_Click);
    connect(cmdApply, &QPushButton::clicked, this, &frmMain::cmdApply_Click);
    connect(cmdInitialize, &QPushButton::clicked, this, &frmMain::cmdInitialize_Click);
    connect(cmdUndoWrite, &QPushButton::clicked, this, &frmMain::cmdUndoWrite_Click);
    connect(cmdBackups, &QPushButton::clicked, this, &frmMain::cmdBackups_Click);
    connect(cmdExit, &QPushButton::clicked, this, &frmMain::cmdExit_Click);
    connect(cmdOpen, &QPushButton::clicked, this, &frmMain::cmdOpen_Click);
    connect(cmdSave, &QPushButton::clicked, this, &frmMain::cmdSave_Click);
    setAcceptDrops(true);
    connect(cmdReadCardInfo, &QPushButton::clicked, this, &frmMain::cmdReadCardInfo_Click);
    connect(&TimerAutoRead, &QTimer::timeout, this, &frmMain::TimerAutoRead_Timer);
    connect(cmdTest, &QPushButton::clicked, this, &frmMain::cmdTest_Click);
    connect(m_table, &StringTablePage::edited, this, [this] { CheckCanWrite(); });
    connect(m_table, &StringTablePage::message, this,
            [this](const QByteArray& line) { ShowMsg(line); });
    connect(m_pages, &SettingsPages::edited, this, [this] { CheckCanWrite(); });
    connect(m_pages, &SettingsPages::message, this,
            [this](const QByteArray& line) { ShowMsg(line); });
}

void frmMain::Form_Load() {
    SSTab1->setCurrentIndex(0);
    m_pages->showFirstPages();
    m_caption = WindowRules::Caption(QString::fromLatin1(kDesignCaption), m_start.major,
                                     m_start.minor, m_start.revision);
    setWindowTitle(m_caption);
    ClearMsg(false);
    // The reader session has set the link's intervals (CommandInterval 8, ByteInterval 0).
    m_pages->clearKeySequences();
    m_table->clearFields();
    m_module.InitTKL482(this, &m_comm);
    m_module.KeepBackups = true;
    m_table->createBinders(); // hook A
    m_table->chooseCardType(0);
    m_pages->selectDefaults();
    // The record starts as the window shows it, so that showing it again before any Read
    // (ShowInfo does) changes nothing.
    SaveTKL482();
    hookControlCharLists();
    hookRestoreLastSettings();
    ClearMsg(true);
    // A kept configuration that could not be restored is no silent loss: the close will
    // replace it with what the window shows.
    if (!m_restoreProblem.isEmpty())
        ShowMsg(Cp1252::encode(m_restoreProblem));
    // Beside the program is where a user looks first; anywhere else is said.
    const QString kept = lastSettingsWritePath();
    if (!kept.isEmpty() &&
        QFileInfo(kept).absolutePath() != QFileInfo(m_start.programFolder).absoluteFilePath())
        ShowMsg(WindowTexts::kLastSettingsKeptIn + Cp1252::encode(QDir::toNativeSeparators(kept)));
    // What the window shows now is what it started with: nothing unwritten yet.
    settingsShownAsKept();
    m_testMode = WindowRules::IsTestMode(m_start.arguments);
    m_pages->startQuickMode(m_testMode);
    if (m_testMode) {
        cmdTest->show();
        Shape1->show();
    }
}

// A close in the middle of an operation never cuts a write: Write and Default run to their end
// and the window closes then, unless they ended NG; the self-test stops after the block in
// progress; AutoScan, Read and the card read stop at once. Those three and the self-test leave
// the window open.
void frmMain::closeEvent(QCloseEvent* event) {
    const bool stopAsked = m_busy.testRunning() ? m_busy.testCancelled() : m_comm.stopRequested();
    const BusyState::CloseStep step =
        BusyState::decideClose(readerBusy(), m_busy.finishes(), m_busy.closePutOff(), stopAsked,
                               m_busy.waitedForFailed() != nullptr);
    if (step.action == BusyState::Close::Accept) {
        // A stop signal is no user to ask; the changes are kept in TKL482.ini all the same.
        const bool bySignal = property(kStopSignalProperty).toBool();
        setProperty(kStopSignalProperty, false);
        if (!bySignal && !goOnDespiteEdits(WindowTexts::kDiscardByClose)) {
            event->ignore();
            return;
        }
        QByteArray problem;
        const bool kept = hookKeepLastSettings(problem);
        if (m_busy.afterKeeping(kept).action == BusyState::Close::Refuse) {
            ShowMsg(problem + WindowTexts::kNotKeptCloseAgain);
            event->ignore();
            return;
        }
        ++m_closesAccepted;
        // The "not found TKL-482" box goes with the window.
        if (m_notFoundBox)
            m_notFoundBox->done(QMessageBox::Ok);
        event->accept();
        return;
    }
    event->ignore();
    if (step.action == BusyState::Close::Refuse) {
        // The reader may hold a part of the new settings: the close keeps only what it was last
        // read or written to hold.
        ShowMsg(WindowTexts::StaysOpenAfterNg(m_busy.waitedForFailed()));
        m_busy.clearWaitedForFailed();
        m_keepReaderHolds = true;
        return;
    }
    const char* operation = m_busy.running() ? m_busy.operation() : WindowTexts::kReaderCommand;
    if (step.announce)
        ShowMsg(step.action == BusyState::Close::Wait ? WindowTexts::ClosesAfter(operation)
                                                      : WindowTexts::CloseStops(operation));
    if (step.action == BusyState::Close::Wait) {
        m_busy.putOffClose();
    } else if (m_busy.testRunning()) {
        m_busy.cancelTest();
    } else {
        // Cancel alone would end only the wait in progress and the Read would go on.
        m_comm.requestStop();
    }
}

// Hook B: the control-character pick lists, nothing selected.
void frmMain::hookControlCharLists() {
    m_pages->fillControlCharLists();
}

void frmMain::cmdExit_Click() {
    m_comm.Cancel = true;
    close();
}

bool frmMain::readerBusy() const {
    return m_busy.running() || m_comm.Busy();
}

bool frmMain::refusedWhileBusy(const char* szEntry) {
    if (!readerBusy())
        return false;
    ShowMsg(WindowTexts::Refused(szEntry, m_busy.running() ? m_busy.operation()
                                                           : WindowTexts::kReaderCommand));
    return true;
}

void frmMain::ButtonsEnable(bool bEnabled) {
    cmdAutoScan->setEnabled(bEnabled);
    cmdExit->setEnabled(bEnabled);
    if (!m_comm.PortOpen())
        bEnabled = false;
    cmdInitialize->setEnabled(bEnabled);
    cmdShowTKL482->setEnabled(bEnabled);
    cmdApply->setEnabled(bEnabled);
    // A change of this session not yet taken back is what Undo Write takes back.
    cmdUndoWrite->setEnabled(bEnabled && !m_module.Changes.isEmpty());
    cmdBackups->setEnabled(bEnabled);
    cmdTest->setEnabled(bEnabled);
    holdCardReadButton(bEnabled);
}

void frmMain::holdSettings(bool bHold) {
    m_settingsHeld += bHold ? 1 : -1;
    const bool editable = m_settingsHeld == 0;
    if (editable == SSTab1->widget(0)->isEnabled())
        return;
    // A key typed meanwhile goes to the log's echo, never to a button.
    if (!editable && SSTab1->isAncestorOf(focusWidget()))
        txtView->setFocus();
    // The pages, not the tab bar: the user may still look at every page.
    for (int i = 0; i < SSTab1->count(); ++i)
        SSTab1->widget(i)->setEnabled(editable);
}

bool frmMain::SelectCombo(QComboBox* oCombo, qint32 lItemData) {
    return SettingsPages::SelectCombo(oCombo, lItemData);
}

bool frmMain::GetComboItemData(QComboBox* oCombo, qint32& lItemData, bool bFromList) {
    return SettingsPages::GetComboItemData(oCombo, lItemData, bFromList);
}

void frmMain::CheckCanWrite() {
    if (ShowUpdating == 0 && cmdAutoScan->isEnabled())
        cmdApply->setEnabled(m_comm.PortOpen());
}

void frmMain::ClearMsg(bool bNameOnly) {
    if (!bNameOnly)
        m_pages->clearSelections();
    for (QLabel* l : {labPort, labROMSN, labROMVersion, labProduct})
        l->clear();
    txtView->clear();
}
