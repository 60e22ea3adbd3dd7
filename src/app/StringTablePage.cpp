#include "StringTablePage.h"

#include "CardTypes.h"
#include "Cp1252.h"
#include "RegisterMap.h"
#include "ValueLimits.h"
#include "clsTextFMT.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>

namespace {

QListWidgetItem* newLine(QListWidget* list, const QString& text, bool ticked) {
    auto* item = new QListWidgetItem(text, list);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
    return item;
}

StringTableEntryLine lineOf(const QListWidgetItem* item) {
    return {Cp1252::encode(item->text()), item->checkState() == Qt::Checked};
}

// The S/N field holds as many hex digits as the card type's S/N has.
constexpr int kOutputIDMax = ValueLimits::kMaxCardSNDigits;
constexpr int kOutputTextBytes = RegisterMap::kTextRun;

} // namespace

StringTablePage::StringTablePage(const Controls& controls, int& showUpdating,
                                 std::function<void()> checkCanWrite, QObject* parent)
    : QObject(parent), m_c(controls), m_showUpdating(showUpdating),
      m_checkCanWrite(std::move(checkCanWrite)) {
    m_c.lstTable->setSelectionMode(QAbstractItemView::SingleSelection);
    connect(m_c.lstTable, &QListWidget::itemSelectionChanged, this,
            &StringTablePage::lstTable_Click);
    connect(m_c.lstTable, &QListWidget::itemChanged, this, &StringTablePage::lstTable_ItemTicked);
    connect(m_c.cmdAddOutput, &QPushButton::clicked, this, &StringTablePage::cmdAddOutput_Click);
    connect(m_c.cmdEditOutput, &QPushButton::clicked, this, &StringTablePage::cmdEditOutput_Click);
    connect(m_c.cmdRemove, &QPushButton::clicked, this, &StringTablePage::cmdRemove_Click);
    connect(m_c.chkEnabled, &QCheckBox::clicked, this, &StringTablePage::chkEnabled_Click);
    connect(m_c.cboCardType, &QComboBox::currentIndexChanged, this,
            &StringTablePage::cboCardType_Click);
    connect(m_c.txtOutputID, &QLineEdit::textChanged, this, &StringTablePage::txtOutput_Change);
    connect(m_c.txtOutputString, &QLineEdit::textChanged, this, &StringTablePage::txtOutput_Change);
    // A CR, pasted or dropped in, could be neither saved nor kept at close: it never enters.
    // A LF reads back from a settings file and stays.
    connect(m_c.txtOutputString, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (!text.contains(QLatin1Char('\r')))
            return;
        QLineEdit* box = m_c.txtOutputString;
        const int caret = box->cursorPosition();
        const int before = static_cast<int>(text.left(caret).count(QLatin1Char('\r')));
        box->setText(QString(text).remove(QLatin1Char('\r')));
        box->setCursorPosition(caret - before);
    });
}

void StringTablePage::createBinders() {
    const struct {
        QLineEdit* box;
        int type;
        int byteLen;
    } binders[] = {{m_c.txtOutputID, clsTextFMT::Hexadecimal, kOutputIDMax},
                   {m_c.txtOutputString, clsTextFMT::FreeText, kOutputTextBytes}};
    for (std::size_t i = 0; i < TextFMT.size(); ++i) {
        TextFMT[i] = new clsTextFMT(this);
        TextFMT[i]->setFMTTextBox(binders[i].box);
        TextFMT[i]->setFMTType(binders[i].type);
        TextFMT[i]->setByteLen(binders[i].byteLen);
        TextFMT[i]->setHaveToFixLen(false);
    }
}

QList<StringTableEntryLine> StringTablePage::lines() const {
    QList<StringTableEntryLine> out;
    for (int n = 0; n < m_c.lstTable->count(); ++n)
        out.append(lineOf(m_c.lstTable->item(n)));
    return out;
}

// The edits that fill the list are not the user's ticks.
void StringTablePage::fill(const QList<StringTableEntryLine>& lines) {
    {
        const QSignalBlocker quiet(m_c.lstTable);
        m_c.lstTable->clear();
        for (const StringTableEntryLine& line : lines)
            newLine(m_c.lstTable, Cp1252::decode(line.Text), line.Ticked);
    }
    m_c.cmdEditOutput->setEnabled(false);
    m_c.cmdRemove->setEnabled(false);
}

int StringTablePage::selectedLine() const {
    const QList<QListWidgetItem*> selected = m_c.lstTable->selectedItems();
    return selected.isEmpty() ? -1 : m_c.lstTable->row(selected.first());
}

void StringTablePage::selectLine(int index) {
    if (index < 0) {
        m_c.lstTable->clearSelection();
        m_c.lstTable->setCurrentRow(-1);
    } else {
        m_c.lstTable->setCurrentRow(index);
    }
}

void StringTablePage::chooseCardType(int index) {
    if (m_c.cboCardType->currentIndex() != index)
        m_c.cboCardType->setCurrentIndex(index);
    else
        cboCardType_Click();
}

bool StringTablePage::outputIDComplete() const {
    return m_c.txtOutputID->text().size() == m_c.txtOutputID->maxLength();
}

// The card-type list holds the types in code order.
qint32 StringTablePage::chosenType() const {
    return m_c.cboCardType->currentIndex() + CardTypes::kFirst;
}

QByteArray StringTablePage::entryKey() const {
    return StringTable::EntryKey(chosenType(), Cp1252::encode(m_c.txtOutputID->text()));
}

qint32 StringTablePage::GetSamdIDIndex(bool& bError) {
    bError = false;
    if (!outputIDComplete() || m_c.cboCardType->currentIndex() < 0) {
        bError = true;
        return -1;
    }
    const QString search = Cp1252::decode(entryKey());
    for (int n = 0; n < m_c.lstTable->count(); ++n) {
        if (m_c.lstTable->item(n)->text().startsWith(search, Qt::CaseInsensitive))
            return n;
    }
    return -1;
}

bool StringTablePage::CheckSamdID(bool& bError, bool& bIsWithout, qint32 lWithoutIndex) {
    bIsWithout = false;
    const qint32 found = GetSamdIDIndex(bError);
    if (bError || found < 0)
        return false;
    if (found == lWithoutIndex) {
        bIsWithout = true;
        return false;
    }
    return true;
}

void StringTablePage::CheckCanAdd() {
    if (m_showUpdating != 0)
        return;
    bool bError = false;
    bool bIsWithout = false;
    const bool fieldsComplete = outputIDComplete() && m_c.cboCardType->currentIndex() >= 0 &&
                                !m_c.txtOutputString->text().isEmpty();
    m_c.cmdAddOutput->setEnabled(m_c.lstTable->count() < kTableLimit && fieldsComplete &&
                                 !CheckSamdID(bError, bIsWithout, -1) && !bError);
}

void StringTablePage::CheckCanModify() {
    if (m_showUpdating != 0)
        return;
    const int selected = selectedLine();
    bool bError = false;
    bool bIsWithout = false;
    bool can = selected >= 0 && outputIDComplete() && m_c.cboCardType->currentIndex() >= 0 &&
               !m_c.txtOutputString->text().isEmpty() && !CheckSamdID(bError, bIsWithout, selected);
    if (can && bIsWithout) {
        const QListWidgetItem* item = m_c.lstTable->item(selected);
        const CardConvert entry = StringTable::ConvertFromLine(lineOf(item));
        can = m_c.txtOutputString->text() != Cp1252::decode(entry.Output) ||
              m_c.chkEnabled->isChecked() != (item->checkState() == Qt::Checked);
    }
    m_c.cmdEditOutput->setEnabled(can);
}

void StringTablePage::cmdAddOutput_Click() {
    m_c.cmdAddOutput->setEnabled(false);
    if (m_c.lstTable->count() >= kTableLimit || m_c.cboCardType->currentIndex() < 0)
        return;
    {
        const QSignalBlocker quiet(m_c.lstTable);
        const StringTableEntryLine line =
            StringTable::LineFromConvert({chosenType(), Cp1252::encode(m_c.txtOutputID->text()),
                                          Cp1252::encode(m_c.txtOutputString->text())});
        newLine(m_c.lstTable, Cp1252::decode(line.Text), m_c.chkEnabled->isChecked());
    }
    m_checkCanWrite();
}

void StringTablePage::cmdEditOutput_Click() {
    const int selected = selectedLine();
    if (selected < 0 || m_c.cboCardType->currentIndex() < 0)
        return;
    {
        const QSignalBlocker quiet(m_c.lstTable);
        QListWidgetItem* item = m_c.lstTable->item(selected);
        const StringTableEntryLine line =
            StringTable::LineFromConvert({chosenType(), Cp1252::encode(m_c.txtOutputID->text()),
                                          Cp1252::encode(m_c.txtOutputString->text())});
        item->setText(Cp1252::decode(line.Text));
        item->setCheckState(m_c.chkEnabled->isChecked() ? Qt::Checked : Qt::Unchecked);
    }
    m_checkCanWrite();
    // The fields now equal the line.
    CheckCanAdd();
    CheckCanModify();
}

void StringTablePage::cmdRemove_Click() {
    m_c.cmdRemove->setEnabled(false);
    const int selected = selectedLine();
    if (selected >= 0) {
        {
            const QSignalBlocker quiet(m_c.lstTable);
            delete m_c.lstTable->takeItem(selected);
            selectLine(selected < m_c.lstTable->count() ? selected : -1);
        }
        m_checkCanWrite();
        lstTable_Click();
    }
    if (m_c.lstTable->count() == 0)
        m_c.cmdEditOutput->setEnabled(false);
    CheckCanAdd();
}

void StringTablePage::lstTable_Click() {
    const int selected = selectedLine();
    if (selected < 0) {
        m_c.cmdEditOutput->setEnabled(false);
        m_c.cmdRemove->setEnabled(false);
    } else {
        ++m_showUpdating;
        const QListWidgetItem* item = m_c.lstTable->item(selected);
        // Read as the line shows it: a known tag gives its type whether ticked or not.
        const CardConvert entry = StringTable::ConvertFromLine({lineOf(item).Text, true});
        m_c.chkEnabled->setChecked(item->checkState() == Qt::Checked);
        m_c.cmdEditOutput->setEnabled(true);
        m_c.cmdRemove->setEnabled(true);
        m_c.cboCardType->setCurrentIndex(
            CardTypes::IsKnown(entry.Type) ? entry.Type - CardTypes::kFirst : -1);
        cboCardType_Click();
        // The S/N field keeps as many characters as the card type's S/N has, so the filler
        // blanks fall away.
        m_c.txtOutputID->setText(Cp1252::decode(entry.CardSN).left(m_c.txtOutputID->maxLength()));
        m_c.txtOutputString->setText(Cp1252::decode(entry.Output));
        --m_showUpdating;
    }
    CheckCanAdd();
    CheckCanModify();
}

// Ticking a line is a click on that line: the fields follow it; Write is left alone.
void StringTablePage::lstTable_ItemTicked(QListWidgetItem* item) {
    if (m_showUpdating != 0 || !item)
        return;
    const int row = m_c.lstTable->row(item);
    if (row != selectedLine()) {
        selectLine(row); // the selection change runs the click
    } else {
        lstTable_Click();
    }
}

void StringTablePage::chkEnabled_Click() {
    CheckCanAdd();
    CheckCanModify();
    m_checkCanWrite();
}

void StringTablePage::cboCardType_Click() {
    const int length = CardTypes::SerialDigits(chosenType());
    if (TextFMT[0])
        TextFMT[0]->setByteLen(length);
    m_c.txtOutputID->setMaxLength(length);
    CheckCanAdd();
    CheckCanModify();
}

void StringTablePage::txtOutput_Change() {
    CheckCanAdd();
    CheckCanModify();
}
