#pragma once

#include "BusyState.h"
#include "MessageSink.h"
#include "ReaderConfig.h"
#include "ReaderSession.h"
#include "modTKL482.h"
#include "ucCOMM.h"

#include <QMainWindow>
#include <QRgb>
#include <QStringList>
#include <QTimer>
#include <array>
#include <functional>
#include <optional>

class KeyPreview;
class LogView;
class StringTablePage;
class QCheckBox;
class QComboBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTextEdit;
class TextBoxEx;
class clsTextFMT;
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
    void ShowChar(const QString& szMsg, QRgb lColor);
    void ShowCharEx(qint16 iChar);
    LogView& logView() const { return *m_log; }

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
    // The status bar's bar around Read, Write and Default.
    void progressBegin();
    void progressEnd();

    // String-table editing (StringTablePage).
    qint32 GetSamdIDIndex(bool& bError);
    bool CheckSamdID(bool& bError, bool& bIsWithout, qint32 lWithoutIndex);
    void CheckCanAdd();
    void CheckCanModify();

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

    // The control-character lists (frmMainEcho.cpp).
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
    void hookControlCharLists();    // B
    void hookRestoreLastSettings(); // C
    void hookKeepLastSettings();    // D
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

    // The EEPROM self-test's button and lamp (frmMainEepromCheck.cpp; its protocol is EepromCheck).
    void cmdTest_Click();
    bool runSelfTest();

    // The echo of typed and received characters (frmMainEcho.cpp).
    void connectEchoHandlers();
    bool previewKey(QKeyEvent* event, QWidget* focused);
    void echoTyped(const QString& szText);
    void InsertControlChar(QComboBox* oCombo, TextBoxEx* box);
    void ucCOMM_OnPacket(const QByteArray& szData, qint16 iEndChar);

    // Mapping (frmMainMapping.cpp).
    void connectSettingLists();
    QList<QComboBox*> settingLists() const;

    // A failed file command: its line, then the reason.
    void showFileFailure(const char* szNg, const QString& szFileName, const QString& reason);

    StartInfo m_start;
    bool m_testMode = false;
    // Set while a key typed into an open drop-down list is echoed: the focus stays in the list.
    bool m_echoKeepsFocus = false;
    // Setting lists that could not show the record's value: until the user picks an entry, the
    // record keeps its value for them and SaveTKL482 leaves it as it is.
    QList<QComboBox*> m_unshownLists;
    // Why the last configuration kept at close could not be restored at start, if it could not.
    QString m_restoreProblem;
    int m_closesAccepted = 0;
    QString m_lastDialogFolder;

    BusyState m_busy;

    QProgressBar* m_progress = nullptr;
    QLabel* m_source = nullptr;
    // The card-read button's state while an operation holds it disabled.
    std::optional<bool> m_cardButtonHeld;
    KeyPreview* m_keyPreview = nullptr;
    LogView* m_log = nullptr;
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

    QTextEdit* txtView = nullptr;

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

    QListWidget* lstTable = nullptr;
    QCheckBox* chkEnabled = nullptr;
    QLineEdit* txtOutputID = nullptr;
    QComboBox* cboCardType = nullptr;
    QLineEdit* txtOutputString = nullptr;
    QPushButton* cmdAddOutput = nullptr;
    QPushButton* cmdEditOutput = nullptr;
    QPushButton* cmdRemove = nullptr;
    QPushButton* cmdReadCardInfo = nullptr;
    QCheckBox* chkAutoRead = nullptr;
    // A child of the window, so that it is found by its name as the controls are.
    QTimer TimerAutoRead{this};
};
