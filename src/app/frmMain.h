#pragma once

#include "app/BusyState.h"
#include "config/files/ReaderBackup.h"
#include "config/model/ReaderConfig.h"
#include "config/reader/MessageSink.h"
#include "config/reader/ReaderSession.h"
#include "config/reader/modTKL482.h"
#include "link/ucCOMM.h"

#include <QMainWindow>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <array>
#include <functional>
#include <optional>

class LogView;
class SettingsPages;
class StringTablePage;
class QCheckBox;
class QComboBox;
class QLabel;
class QMessageBox;
class QProgressBar;
class QPushButton;
class QTabWidget;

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
    // From the running application and the build (frmMainLifetime.cpp).
    static StartInfo currentStartInfo();

    static constexpr char kDesignCaption[] = "TKL-482";
    static constexpr char kApplicationTitle[] = "TKL482";
    // Set on the window by a stop signal's close: that close asks nothing.
    static constexpr char kStopSignalProperty[] = "tkl482StopSignal";
    static constexpr int kFilterCount = ReaderConfig::kFilterCount;

    // Built and started as the program starts (frmMainLifetime.cpp).
    explicit frmMain(StartInfo start = currentStartInfo(), QWidget* parent = nullptr);
    ~frmMain() override;

    // Shared routines of the window (frmMainLifetime.cpp).
    void ButtonsEnable(bool bEnabled);
    bool SelectCombo(QComboBox* oCombo, qint32 lItemData);
    bool GetComboItemData(QComboBox* oCombo, qint32& lItemData, bool bFromList);
    void ClearMsg(bool bNameOnly);

    // The log (LogView) and the status bar's progress bar (frmMainLog.cpp).
    void ShowMsg(const QByteArray& szMsg) override;
    void showProgress(double fraction) override;
    // The bar around Read, Write and Default.
    void progressBegin();
    void progressEnd();

    // The settings <-> controls mapping (frmMainMapping.cpp).
    bool ShowTKL482();
    bool SaveTKL482();

    // Settings files: asks for a file name; the window's own file dialog unless replaced (tests
    // replace it so that no modal dialog opens). Returns false when cancelled.
    using FileDialog =
        std::function<bool(QString& szFileName, bool bShowSave, const QString& szFilter)>;
    FileDialog fileDialog;
    // The list of backups: the one chosen for Restore, or empty; the window's own list unless
    // replaced (tests).
    std::function<QString(const QList<ReaderBackup::Listed>&)> backupChooser;

    // The operation in progress (frmMainLifetime.cpp).
    // True while a reader operation runs (AutoScan, Read, Write, Default, the card read, the
    // self-test) or the link waits for the reader: nothing else may talk to the reader or
    // change the record meanwhile. Every entry asks it first.
    bool readerBusy() const;
    // During an operation the settings pages and the table editor take no edits (the operation
    // would replace them unseen); the log and its echo stay live. Nested holds count.
    void holdSettings(bool bHold);
    // Kept by OperationScope.
    BusyState& busy() { return m_busy; }
    const BusyState& busy() const { return m_busy; }

    ReaderConfig& config() { return m_config; }
    ucCOMM& link() { return m_comm; }
    bool testMode() const { return m_testMode; }
    // How often the close was accepted and hook D ran.
    int closesAccepted() const { return m_closesAccepted; }

protected:
    // The close decision (frmMainLifetime.cpp).
    void closeEvent(QCloseEvent* event) override;
    // Settings files dropped on the window (frmMainFiles.cpp).
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // Raised while the record is being shown, so that the controls' change handlers hold off.
    int ShowUpdating = 0;

    // Construction and layout (frmMainLayout.cpp).
    void buildWindow();
    QWidget* buildIdentity();
    QWidget* buildConvertPage();
    QLayout* buildCommandColumn();
    void buildLog();
    void setTabOrder();

    // Start-up, shut-down and the small handlers (frmMainLifetime.cpp).
    void connectHandlers();
    void Form_Load();
    void hookControlCharLists(); // B
    void CheckCanWrite();
    void cmdExit_Click();
    // Logs the refusal and returns true while an operation runs.
    bool refusedWhileBusy(const char* szEntry);

    // Identity of the connected reader (frmMainMapping.cpp).
    void ShowInfo();

    // Settings files: Open, Save, and the program's own file (frmMainFiles.cpp).
    bool GetFileName(QString& szFileName, bool bShowSave, const QString& szFilter);
    // Where the program's own settings file is read at start and written at close.
    QString lastSettingsReadPath() const;
    QString lastSettingsWritePath() const;
    void hookRestoreLastSettings();                 // C
    bool hookKeepLastSettings(QByteArray& problem); // D; false with the line saying why
    // The reader holds the window's record now (a Read, Write or Default ended OK).
    void readerNowHolds();
    void cmdOpen_Click();
    void cmdSave_Click();
    void openSettingsFile(const QString& szFileName);
    // Takes a loaded record unless the controls would cut it; reason says why not.
    bool takeLoaded(const ReaderConfig& loaded, QString& reason);
    // A failed file command: its line, then the reason.
    void showFileFailure(const char* szNg, const QString& szFileName, const QString& reason);

    // Reader commands (frmMainCommands.cpp).
    void cmdAutoScan_Click();
    void showNotFound(const QList<QByteArray>& reasons);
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
    void cmdBackups_Click();
    // A backup written back under the rules of Undo Write.
    void restoreBackup(const QString& path);
    // The status bar line saying where the settings shown came from.
    void showSource(const QString& szSource);
    QString portNow() const;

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

    // Progress and stop of AutoScan and the self-test (frmMainStop.cpp).
    void buildStopButton();
    void offerStop(bool bOffered);
    // The connected reader is named: product, firmware serial number and version.
    bool identityShown() const {
        return !m_config.ProductName.isEmpty() && !m_config.ROMSN.isEmpty() &&
               !m_config.ROMVersion.isEmpty();
    }
    void cmdStop_Click();
    void showStepProgress(const QString& szText, double fraction);

    // The reader and the state in view: title, status line, unwritten changes (frmMainState.cpp).
    void buildStateLine();
    // What the controls hold now, as a record, without a word in the log.
    ReaderConfig shownSettings();
    // The settings shown are what the reader, the file or the kept session holds.
    void settingsShownAsKept();
    // Counts the unwritten changes again after an edit.
    void noteEdit();
    void showState();
    // Asks before a command leaves unwritten changes behind; true to go on.
    bool goOnDespiteEdits(const char* szConsequence);
    int unwrittenChanges() const { return m_unwritten; }

    // The reader's port removed (frmMainUnplug.cpp).
    void noteRemovedPort(qint16 iPort);
    // "COM1 with 19200,N,8,1", or "COM1 — removed" once the reader's port has gone.
    QString portHeader() const;
    // Logs why and returns true when no port is open for szCommand.
    bool refusedWithoutReader(const char* szCommand);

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
    QString m_lastDialogFolder;

    BusyState m_busy;
    // The reader's port was removed since the last AutoScan.
    bool m_readerGone = false;

    QProgressBar* m_progress = nullptr;
    // The caption with the version; the title adds the reader and the source to it.
    QString m_caption;
    QString m_sourceText;
    // The reader the shown source was read from or written to.
    QByteArray m_sourceSerial;
    std::optional<ReaderConfig> m_shownBaseline;
    int m_unwritten = 0;
    QLabel* m_readerLabel = nullptr;
    QLabel* m_unwrittenLabel = nullptr;
    // The "not found TKL-482" box while it is open.
    QPointer<QMessageBox> m_notFoundBox;
    int m_settingsHeld = 0;
    QLabel* m_source = nullptr;
    // The card-read button's state while an operation holds it disabled.
    std::optional<bool> m_cardButtonHeld;
    StringTablePage* m_table = nullptr;
    // The MISC, ID Filter and Format pages.
    SettingsPages* m_pages = nullptr;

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
    QPushButton* cmdBackups = nullptr;
    QPushButton* cmdTest = nullptr;
    QPushButton* cmdExit = nullptr;
    QPushButton* cmdStop = nullptr;

    // The log, which owns the echo of typed and received characters.
    LogView* txtView = nullptr;

    QTabWidget* SSTab1 = nullptr;

    QPushButton* cmdReadCardInfo = nullptr;
    QCheckBox* chkAutoRead = nullptr;
    // A child of the window, so that it is found by its name as the controls are.
    QTimer TimerAutoRead{this};
};
