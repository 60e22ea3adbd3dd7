#pragma once

#include "StringTableLine.h"

#include <QList>
#include <QObject>
#include <array>
#include <functional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class clsTextFMT;

// The string-table editor of the "Convert Table" page: the list of entries, the entry fields
// below it and Add, Modify and Remove. The list's lines are StringTableLine lines; the page
// builds and reads them only through that model.
class StringTablePage : public QObject {
    Q_OBJECT

public:
    // The page's controls, owned by the window's layout.
    struct Controls {
        QListWidget* lstTable;
        QCheckBox* chkEnabled;
        QLineEdit* txtOutputID;
        QComboBox* cboCardType;
        QLineEdit* txtOutputString;
        QPushButton* cmdAddOutput;
        QPushButton* cmdEditOutput;
        QPushButton* cmdRemove;
    };
    static constexpr int kTableLimit = ReaderConfig::kConvertCount;

    // showUpdating is the window's counter of code filling controls; checkCanWrite re-evaluates
    // the window's Write button after an edit of the table.
    StringTablePage(const Controls& controls, int& showUpdating,
                    std::function<void()> checkCanWrite, QObject* parent);

    // Hook A: the entry fields take upper-case hex digits for the S/N (its length set by the
    // card type) and at most 16 bytes of text for the output.
    void createBinders();

    QList<StringTableEntryLine> lines() const;
    // Refills the list with nothing selected.
    void fill(const QList<StringTableEntryLine>& lines);
    void selectLine(int index);
    // Makes the card type the entry fields' type, preparing the S/N field for it even when it
    // stays the same; index -1 for none.
    void chooseCardType(int index);

    qint32 GetSamdIDIndex(bool& bError);
    bool CheckSamdID(bool& bError, bool& bIsWithout, qint32 lWithoutIndex);
    void CheckCanAdd();
    void CheckCanModify();
    void cboCardType_Click();

    std::array<clsTextFMT*, 2> TextFMT{};

private:
    int selectedLine() const;
    bool outputIDComplete() const;
    qint32 chosenType() const;
    QByteArray entryKey() const;
    void cmdAddOutput_Click();
    void cmdEditOutput_Click();
    void cmdRemove_Click();
    void lstTable_Click();
    void lstTable_ItemTicked(QListWidgetItem* item);
    void chkEnabled_Click();
    void txtOutput_Change();

    Controls m_c;
    int& m_showUpdating;
    std::function<void()> m_checkCanWrite;
};
