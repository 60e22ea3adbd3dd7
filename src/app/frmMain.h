#pragma once

#include "app/BusyState.h"
#include "config/model/ReaderConfig.h"
#include "config/reader/MessageSink.h"
#include "config/reader/ReaderSession.h"
#include "config/reader/modTKL482.h"
#include "link/ucCOMM.h"

#include <QMainWindow>
#include <QStringList>
#include <QTimer>
#include <array>
#include <functional>
#include <optional>

class LogView;
class StringTablePage;
class QCheckBox;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTabWidget;
class TextBoxEx;
class ucTextScroll;

// The configuration window: identity of the connected reader along the top, the settings on
// four tab pages, the commands in a column on the right and the log along the bottom.
// A thin client: the reader session finds the reader, modTKL482 moves the settings, and the
// window maps them to its controls and reports every step in its log.
class frmMain : public QMainWindow, public MessageSink {
    Q_OBJECT

public:
    // What the program learns from its surroundings at start.
    struct StartInfo {
        QStringList arguments; // the command line after the program
        int major = 0;
        int minor = 0;
        int revision = 0;
        QStringList defaultIniFolders; // where Default.ini is looked for, first found wins
        // The program's own settings file TKL482.ini is kept in programFolder; when the program
        // runs installed, or that folder cannot be written, in userFolder instead. An installed
        // program never writes its own folder.
        QString programFolder;
        QString userFolder;
        bool installed = false;
    };
    // From the running application and the build.
    static StartInfo currentStartInfo();

    static constexpr char kDesignCaption[] = "TKL-482";
    static constexpr char kApplicationTitle[] = "TKL482";
    static constexpr int kFilterCount = ReaderConfig::kFilterCount;

    explicit frmMain(StartInfo start = currentStartInfo(), QWidget* parent = nullptr);
    ~frmMain() override;

    // Shared routines of the window.
    void ButtonsEnable(bool bEnabled);
    bool SelectCombo(QComboBox* oCombo, qint32 lItemData);
    bool GetComboItemData(QComboBox* oCombo, qint32& lItemData, bool bFromList);
    void ClearMsg(bool bNameOnly);

    // The log (LogView).
    void ShowMsg(const QByteArray& szMsg) override;
    void showProgress(double fraction) override;

    // The settings <-> controls mapping.
    bool ShowTKL482();
    bool SaveTKL482();

    // Settings files: asks for a file name; the window's own file dialog unless replaced (tests
    // replace it so that no modal dialog opens). Returns false when cancelled.
    using FileDialog =
        std::function<bool(QString& szFileName, bool bShowSave, const QString& szFilter)>;
    FileDialog fileDialog;

    // True while a reader operation runs (AutoScan, Read, Write, Default, the card read, the
    // self-test) or the link waits for the reader: nothing else may talk to the reader or
    // change the record meanwhile. Every entry asks it first.
    bool readerBusy() const;
    // The operation in progress, kept by OperationScope.
    BusyState& busy() { return m_busy; }
    const BusyState& busy() const { return m_busy; }
    // During an operation the settings pages and the table editor take no edits (the operation
    // would replace them unseen); the log and its echo stay live. Nested holds count.
    void holdSettings(bool bHold);
    // The status bar's bar around Read, Write and Default.
    void progressBegin();
    void progressEnd();

    ReaderConfig& config() { return m_config; }
    ucCOMM& link() { return m_comm; }
    bool testMode() const { return m_testMode; }
    // How often the close was accepted and hook D ran.
    int closesAccepted() const { return m_closesAccepted; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // Shared routines of the window (frmMainLifetime.cpp).
    void CheckCanWrite();
    // Raised while the record is being shown, so that the controls' change handlers hold off.
    int ShowUpdating = 0;

    // The control-character lists (frmMainControlChars.cpp).
    void InitASCIIChars(QComboBox* oComboBox, qint16 iChar);

    // Identity of the connected reader (frmMainMapping.cpp).
    void ShowInfo();

    // Settings files (frmMainFiles.cpp).
    bool GetFileName(QString& szFileName, bool bShowSave, const QString& szFilter);
    // Where the program's own settings file is read at start and written at close.
    QString lastSettingsReadPath() const;
    QString lastSettingsWritePath() const;

    // Construction and layout (frmMainLayout.cpp).
    void buildWindow();
    QWidget* buildIdentity();
    QWidget* buildMiscPage();
    QWidget* buildFilterPage();
    QWidget* buildFilterRows(int first);
    QWidget* buildFormatPage();
    QWidget* buildConvertPage();
    QLayout* buildCommandColumn();
    void buildLog();
    void setTabOrder();

    // Start-up and shut-down (frmMainLifetime.cpp).
    void connectHandlers();
    void Form_Load();
    void hookControlCharLists();                    // B
    void hookRestoreLastSettings();                 // C
    bool hookKeepLastSettings(QByteArray& problem); // D; false with the line saying why
    // The reader holds the window's record now (a Read, Write or Default ended OK).
    void readerNowHolds();
    void cmdExit_Click();
    // Logs the refusal and returns true while an operation runs.
    bool refusedWhileBusy(const char* szEntry);

    // Reader commands (frmMainCommands.cpp).
    void cmdAutoScan_Click();
    void cmdShowTKL482_Click();
    void cmdApply_Click();
    void cmdInitialize_Click();
    bool writable();
    void noteSpeedChange();
    // Default and Test EEPROM ask first (ConfirmBox); false when the answer is No.
    bool confirmDestroying(const char* szObjectName, const QString& szWhat);

    // Undo Write: the backup kept before the last change of this session written back
    // (frmMainUndo.cpp).
    void cmdUndoWrite_Click();
    // The status bar line saying where the settings shown came from.
    void showSource(const QString& szSource);
    QString portNow() const;

    // Open and Save (frmMainFiles.cpp).
    void cmdOpen_Click();
    void cmdSave_Click();
    void openSettingsFile(const QString& szFileName);

    // Card information (frmMainCard.cpp).
    void cmdReadCardInfo_Click();
    void TimerAutoRead_Timer();
    bool ReadCardInfo(bool bManual);
    void holdCardReadButton(bool bEnabled);
    // A line from the reader: echoed in the log, and the card read a moment later.
    void ucCOMM_OnPacket(const QByteArray& szData, qint16 iEndChar);

    // The EEPROM self-test's button and lamp (frmMainEepromCheck.cpp; its protocol is EepromCheck).
    void cmdTest_Click();
    bool runSelfTest();

    // The control-character lists beside the key-sequence boxes (frmMainControlChars.cpp).
    void connectControlCharLists();
    void InsertControlChar(QComboBox* oCombo, TextBoxEx* box);

    // Mapping (frmMainMapping.cpp).
    bool showListValue(QComboBox* list, qint32 value);

    // Progress and stop of AutoScan and the self-test (frmMainStop.cpp).
    void buildStopButton();
    void offerStop(bool bOffered);
    void cmdStop_Click();
    void showStepProgress(const QString& szText, double fraction);

    // The reader's port removed (frmMainUnplug.cpp).
    void noteRemovedPort(qint16 iPort);
    // "COM1 with 19200,N,8,1", or "COM1 — removed" once the reader's port has gone.
    QString portHeader() const;
    // Logs why and returns true when no port is open for szCommand.
    bool refusedWithoutReader(const char* szCommand);

    // A failed file command: its line, then the reason.
    void showFileFailure(const char* szNg, const QString& szFileName, const QString& reason);

    StartInfo m_start;
    bool m_testMode = false;
    // Why the last configuration kept at close could not be restored at start, if it could not.
    QString m_restoreProblem;
    int m_closesAccepted = 0;
    // What the reader was last read or written to hold, while the window knows it; and whether
    // the close keeps that instead of the window's settings (a Write or Default the close
    // waited for ended NG, so the reader may hold neither).
    std::optional<ReaderConfig> m_readerHolds;
    bool m_keepReaderHolds = false;
    // A close was refused because the last configuration could not be kept; the next one closes.
    bool m_unkeptCloseRefused = false;
    QString m_lastDialogFolder;

    BusyState m_busy;
    // The reader's port was removed since the last AutoScan.
    bool m_readerGone = false;

    QProgressBar* m_progress = nullptr;
    int m_settingsHeld = 0;
    QLabel* m_source = nullptr;
    // The card-read button's state while an operation holds it disabled.
    std::optional<bool> m_cardButtonHeld;
    StringTablePage* m_table = nullptr;

    ucCOMM m_comm;
    ReaderSession m_session;
    modTKL482 m_module;
    ReaderConfig m_config;

    // Controls, named as their objectName. Owned by the window through their parents.
    QLabel* labProduct = nullptr;
    QLabel* labROMSN = nullptr;
    QLabel* labROMVersion = nullptr;
    QLabel* labPort = nullptr;
    QWidget* Shape1 = nullptr;

    QPushButton* cmdAutoScan = nullptr;
    QPushButton* cmdOpen = nullptr;
    QPushButton* cmdSave = nullptr;
    QPushButton* cmdInitialize = nullptr;
    QPushButton* cmdShowTKL482 = nullptr;
    QPushButton* cmdApply = nullptr;
    QPushButton* cmdUndoWrite = nullptr;
    QPushButton* cmdTest = nullptr;
    QPushButton* cmdExit = nullptr;
    QPushButton* cmdStop = nullptr;

    // The log, which owns the echo of typed and received characters.
    LogView* txtView = nullptr;

    QTabWidget* SSTab1 = nullptr;
    QTabWidget* SSTab2 = nullptr;

    QComboBox* cboBaudRate = nullptr;
    QComboBox* cboLanguage = nullptr;
    QCheckBox* chkUseRightKeypad = nullptr;
    QCheckBox* chkQuickMode = nullptr;

    QCheckBox* chkWithoutLeadingZeros = nullptr;
    std::array<ucTextScroll*, kFilterCount> oCardSNLen{};
    std::array<QLabel*, kFilterCount> labCardLen{};

    TextBoxEx* txtPrefix = nullptr;
    TextBoxEx* txtPostfix = nullptr;
    TextBoxEx* txtOnRemove = nullptr;
    QComboBox* cboPrefix = nullptr;
    QComboBox* cboPostfix = nullptr;
    QComboBox* cboOnRemove = nullptr;
    QComboBox* cboDelimiter = nullptr;
    QComboBox* cboCardNumericSys = nullptr;
    QComboBox* cboCardIDSequence = nullptr;
    QComboBox* cboEMCardIDSequence = nullptr;
    QCheckBox* chkCardType = nullptr;
    QCheckBox* chkOutputByTable = nullptr;

    QPushButton* cmdReadCardInfo = nullptr;
    QCheckBox* chkAutoRead = nullptr;
    // A child of the window, so that it is found by its name as the controls are.
    QTimer TimerAutoRead{this};
};
