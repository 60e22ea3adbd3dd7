#pragma once

#include "config/model/ReaderConfig.h"

#include <QByteArray>
#include <QObject>
#include <array>

class QCheckBox;
class QComboBox;
class QLabel;
class QTabWidget;
class QWidget;
class TextBoxEx;
class ucTextScroll;

// The "MISC", "ID Filter" and "Format" pages: the reader's settings apart from the string table.
// The part builds the pages and their controls, shows a record in them and takes it back, and
// offers the entries that only newer firmware has. The window puts the pages on its tab control
// and hears of edits by signal.
class SettingsPages : public QObject {
    Q_OBJECT

public:
    static constexpr int kFilterCount = ReaderConfig::kFilterCount;

    explicit SettingsPages(QObject* parent = nullptr);

    // The pages, parentless until the window's tab control takes them.
    QWidget* miscPage() const { return m_misc; }
    QWidget* filterPage() const { return m_filter; }
    QWidget* formatPage() const { return m_format; }

    // Start-up: the inner tab page "Hex Filter", empty key sequences, and the lists' default
    // choices (19200, USA, CR+LF, Hex, MSB First for both orders).
    void showFirstPages();
    void clearKeySequences();
    void selectDefaults();
    // No selection in the speed, language and delimiter lists.
    void clearSelections();
    // Hook B: the control-character pick lists, nothing selected.
    void fillControlCharLists();

    // The record into the controls. A list value no entry stands for is reported by message()
    // and shown as an entry of its own; false then. Every control is filled all the same.
    bool show(const ReaderConfig& config);
    // The controls into the record; false with the list's message when a list has no selection
    // (the fields taken so far stay changed).
    // bReport false takes them without a word, for a look at what the window shows.
    bool save(ReaderConfig& config, bool bReport = true);
    // The entries that depend on the firmware of the reader found: the leading-zeros box and the
    // delimiter "None". Empty texts (no reader, or no version answer) disable the box; "None"
    // stays once offered.
    void setFirmware(const QByteArray& romSN, const QByteArray& romVersion);

    // Quick mode of the commands: ticked at start, its box shown in test mode only.
    bool quickMode() const;
    void startQuickMode(bool bShown);

    // The window's list routines, for any list of the window.
    static bool SelectCombo(QComboBox* oCombo, qint32 lItemData);
    static bool GetComboItemData(QComboBox* oCombo, qint32& lItemData, bool bFromList);
    static void InitASCIIChars(QComboBox* oComboBox, qint16 iChar);

signals:
    // An edit that may make Write worth pressing (speed, delimiter, language, card type,
    // output by table, a key sequence, a filter); number system, byte orders and the right
    // keypad are left out on purpose.
    void edited();
    // Any edit of a setting by the user, those above and all others.
    void changed();
    // A line for the log.
    void message(const QByteArray& line);

private:
    QWidget* buildMiscPage();
    QWidget* buildFilterPage();
    QWidget* buildFilterRows(int first);
    QWidget* buildFormatPage();
    void connectEdits();
    bool showListValue(QComboBox* list, qint32 value);
    void InsertControlChar(QComboBox* oCombo, TextBoxEx* box);

    // Raised while a record is shown, so that the controls' change handlers hold off.
    int m_updating = 0;

    QWidget* m_misc = nullptr;
    QWidget* m_filter = nullptr;
    QWidget* m_format = nullptr;

    // Controls, named as their objectName. Owned by their pages.
    QComboBox* cboBaudRate = nullptr;
    QComboBox* cboLanguage = nullptr;
    QCheckBox* chkUseRightKeypad = nullptr;
    QCheckBox* chkQuickMode = nullptr;

    QTabWidget* SSTab2 = nullptr;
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
};
