#pragma once

#include "config/model/StringTableLine.h"

#include <QList>
#include <QWidget>
#include <array>

class QBoxLayout;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class clsTextFMT;

// The "Convert Table" page: the string table's list of entries, the entry fields below it and
// Add, Modify and Remove. The list's lines are StringTableLine lines; the page builds and reads
// them only through that model. Tells the window of every edit of the table by edited().
class StringTablePage : public QWidget {
    Q_OBJECT

public:
    static constexpr int kTableLimit = ReaderConfig::kConvertCount;

    explicit StringTablePage(QWidget* parent = nullptr);

    // The row of Add, Modify and Remove; the window adds its card-read controls at its end.
    QBoxLayout* buttonRow() const { return m_buttons; }

    // Hook A: the entry fields take upper-case hex digits for the S/N (its length set by the
    // card type) and at most 16 bytes of text for the output.
    void createBinders();
    // Empties the S/N and output fields.
    void clearFields();

    QList<StringTableEntryLine> lines() const;
    int lineCount() const;
    // Refills the list with nothing selected.
    void fill(const QList<StringTableEntryLine>& lines);
    void selectLine(int index);
    // Makes the card type the entry fields' type, preparing the S/N field for it even when it
    // stays the same; index -1 for none.
    void chooseCardType(int index);
    // The S/N field, as a card read fills it.
    void setCardID(const QString& serial);

    qint32 GetSamdIDIndex(bool& bError);
    bool CheckSamdID(bool& bError, bool& bIsWithout, qint32 lWithoutIndex);
    void CheckCanAdd();
    void CheckCanModify();
    void cboCardType_Click();

    std::array<clsTextFMT*, 2> TextFMT{};

signals:
    // The user added, modified or removed an entry, or changed the Enabled tick of the fields:
    // Write may be worth pressing.
    void edited();
    // A line for the log: something the page changed on its own and the user should know.
    void message(const QByteArray& line);

private:
    void buildPage();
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

    // Raised while the page fills its own fields, so that their change handlers hold off.
    int m_updating = 0;

    // Controls, named as their objectName. Owned by the page through its layout.
    QListWidget* lstTable = nullptr;
    QCheckBox* chkEnabled = nullptr;
    QLineEdit* txtOutputID = nullptr;
    QComboBox* cboCardType = nullptr;
    QLineEdit* txtOutputString = nullptr;
    QPushButton* cmdAddOutput = nullptr;
    QPushButton* cmdEditOutput = nullptr;
    QPushButton* cmdRemove = nullptr;
    QBoxLayout* m_buttons = nullptr;
};
