// frmMain: start-up, shut-down, the shared routines and the small handlers.
#include "app/LogView.h"
#include "app/StringTablePage.h"
#include "app/WindowRules.h"
#include "app/WindowTexts.h"
#include "app/frmMain.h"
#include "config/files/FactoryDefaults.h"
#include "config/files/ProgramFolders.h"
#include "controls/ucTextScroll.h"
#include "keyboard/Cp1252.h"
#include "keyboard/TextBoxEx.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>

#ifndef TKL482_VERSION_MAJOR
#define TKL482_VERSION_MAJOR 0
#define TKL482_VERSION_MINOR 0
#define TKL482_VERSION_PATCH 0
#endif

namespace {
QList<WindowRules::ComboEntry> entriesOf(const QComboBox* combo) {
    QList<WindowRules::ComboEntry> entries;
    entries.reserve(combo->count());
    for (int i = 0; i < combo->count(); ++i)
        entries.append({combo->itemText(i), combo->itemData(i).toInt()});
    return entries;
}
} // namespace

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
    connectControlCharLists();

    connect(cmdAutoScan, &QPushButton::clicked, this, &frmMain::cmdAutoScan_Click);
    connect(cmdShowTKL482, &QPushButton::clicked, this, &frmMain::cmdShowTKL482_Click);
    connect(cmdApply, &QPushButton::clicked, this, &frmMain::cmdApply_Click);
    connect(cmdInitialize, &QPushButton::clicked, this, &frmMain::cmdInitialize_Click);
    connect(cmdUndoWrite, &QPushButton::clicked, this, &frmMain::cmdUndoWrite_Click);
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

    // Edits that may make Write worth pressing. Number system, byte orders, the right keypad
    // and AutoRead are left out on purpose.
    for (QComboBox* c : {cboBaudRate, cboDelimiter, cboLanguage})
        connect(c, &QComboBox::currentIndexChanged, this, [this] { CheckCanWrite(); });
    for (QCheckBox* c : {chkCardType, chkOutputByTable})
        connect(c, &QCheckBox::clicked, this, [this] { CheckCanWrite(); });
    for (TextBoxEx* t : {txtPrefix, txtPostfix, txtOnRemove})
        connect(t, &TextBoxEx::Change, this, [this] { CheckCanWrite(); });
    // Scroll of a filter: its length label follows the picker.
    for (int i = 0; i < kFilterCount; ++i)
        connect(oCardSNLen[i], &ucTextScroll::Scroll, this, [this, i] {
            labCardLen[i]->setText(QString::number(oCardSNLen[i]->SelLength()));
            CheckCanWrite();
        });
}

void frmMain::Form_Load() {
    SSTab1->setCurrentIndex(0);
    SSTab2->setCurrentIndex(0);
    setWindowTitle(WindowRules::Caption(QString::fromLatin1(kDesignCaption), m_start.major,
                                        m_start.minor, m_start.revision));
    ClearMsg(false);
    // The reader session has set the link's intervals (CommandInterval 8, ByteInterval 0).
    for (TextBoxEx* t : {txtPrefix, txtPostfix, txtOnRemove})
        t->setText({});
    m_table->clearFields();
    m_module.InitTKL482(this, &m_comm);
    m_module.KeepBackups = true;
    m_table->createBinders(); // hook A
    m_table->chooseCardType(0);
    cboBaudRate->setCurrentIndex(4);
    cboLanguage->setCurrentIndex(5);
    cboDelimiter->setCurrentIndex(0);
    cboCardNumericSys->setCurrentIndex(0);
    cboCardIDSequence->setCurrentIndex(0);
    cboEMCardIDSequence->setCurrentIndex(0);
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
    chkQuickMode->setChecked(true);
    m_testMode = WindowRules::IsTestMode(m_start.arguments);
    if (m_testMode) {
        chkQuickMode->show();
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
        QByteArray problem;
        if (!hookKeepLastSettings(problem)) {
            // Said once, in a window that stays open to show it; the next close leaves.
            if (!m_unkeptCloseRefused) {
                m_unkeptCloseRefused = true;
                ShowMsg(problem + WindowTexts::kNotKeptCloseAgain);
                event->ignore();
                return;
            }
        }
        ++m_closesAccepted;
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
    // A backup kept this session is what Undo Write writes back.
    cmdUndoWrite->setEnabled(bEnabled && !m_module.LastBackup.isEmpty());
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
    const auto choice =
        WindowRules::SelectComboIndex(entriesOf(oCombo), oCombo->currentIndex(), lItemData);
    oCombo->setCurrentIndex(choice.index);
    return choice.found;
}

bool frmMain::GetComboItemData(QComboBox* oCombo, qint32& lItemData, bool bFromList) {
    const auto value =
        WindowRules::ComboItemValue(entriesOf(oCombo), oCombo->currentIndex(), bFromList);
    if (!value)
        return false;
    lItemData = *value;
    return true;
}

void frmMain::CheckCanWrite() {
    if (ShowUpdating == 0 && cmdAutoScan->isEnabled())
        cmdApply->setEnabled(m_comm.PortOpen());
}

void frmMain::ClearMsg(bool bNameOnly) {
    if (!bNameOnly) {
        cboBaudRate->setCurrentIndex(-1);
        cboLanguage->setCurrentIndex(-1);
        cboDelimiter->setCurrentIndex(-1);
    }
    for (QLabel* l : {labPort, labROMSN, labROMVersion, labProduct})
        l->clear();
    txtView->clear();
}
