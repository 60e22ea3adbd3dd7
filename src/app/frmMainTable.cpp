// frmMain: the string-table editor - the list of entries, the entry fields below it and
// Add, Modify and Remove.
#include "Cp1252.h"
#include "StringTableLine.h"
#include "WindowTexts.h"
#include "clsTextFMT.h"
#include "frmMain.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>

using namespace WindowTexts;

namespace {

QListWidgetItem* newLine(QListWidget* list, const QString& text, bool ticked) {
    auto* item = new QListWidgetItem(text, list);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
    return item;
}

QString tagOfIndex(int index) {
    if (index < 0 || index >= static_cast<int>(StringTable::kTags.size()))
        return {};
    return QString::fromLatin1(StringTable::kTags[static_cast<std::size_t>(index)]);
}

} // namespace

void frmMain::connectTableHandlers() {
    lstTable->setSelectionMode(QAbstractItemView::SingleSelection);
    connect(lstTable, &QListWidget::itemSelectionChanged, this, &frmMain::lstTable_Click);
    connect(lstTable, &QListWidget::itemChanged, this, &frmMain::lstTable_ItemTicked);
    connect(cmdAddOutput, &QPushButton::clicked, this, &frmMain::cmdAddOutput_Click);
    connect(cmdEditOutput, &QPushButton::clicked, this, &frmMain::cmdEditOutput_Click);
    connect(cmdRemove, &QPushButton::clicked, this, &frmMain::cmdRemove_Click);
    connect(chkEnabled, &QCheckBox::clicked, this, &frmMain::chkEnabled_Click);
    connect(cboCardType, &QComboBox::currentIndexChanged, this, &frmMain::cboCardType_Click);
    connect(txtOutputID, &QLineEdit::textChanged, this, &frmMain::txtOutput_Change);
    connect(txtOutputString, &QLineEdit::textChanged, this, &frmMain::txtOutput_Change);
    // A CR, pasted or dropped in, could be neither saved nor kept at close: it never enters.
    // A LF reads back from a settings file and stays.
    connect(txtOutputString, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (!text.contains(QLatin1Char('\r')))
            return;
        const int caret = txtOutputString->cursorPosition();
        const int before = static_cast<int>(text.left(caret).count(QLatin1Char('\r')));
        txtOutputString->setText(QString(text).remove(QLatin1Char('\r')));
        txtOutputString->setCursorPosition(caret - before);
    });
}

// Refills the list with nothing selected; the edits that fill it are not the user's ticks.
void frmMain::fillTable(const QList<StringTableEntryLine>& lines) {
    {
        const QSignalBlocker quiet(lstTable);
        lstTable->clear();
        for (const StringTableEntryLine& line : lines)
            newLine(lstTable, Cp1252::decode(line.Text), line.Ticked);
    }
    cmdEditOutput->setEnabled(false);
    cmdRemove->setEnabled(false);
}

int frmMain::selectedLine() const {
    const QList<QListWidgetItem*> selected = lstTable->selectedItems();
    return selected.isEmpty() ? -1 : lstTable->row(selected.first());
}

void frmMain::selectLine(int index) {
    if (index < 0) {
        lstTable->clearSelection();
        lstTable->setCurrentRow(-1);
    } else {
        lstTable->setCurrentRow(index);
    }
}

bool frmMain::outputIDComplete() const {
    return txtOutputID->text().size() == txtOutputID->maxLength();
}

// Tag, blank and the S/N filled to 14: the part of a line that names the entry.
QString frmMain::searchText() const {
    return tagOfIndex(cboCardType->currentIndex()) + QLatin1Char(' ') +
           txtOutputID->text()
               .left(StringTable::kCardSNWidth)
               .leftJustified(StringTable::kCardSNWidth, QLatin1Char(' '));
}

QString frmMain::composedLine() const {
    return searchText() + QLatin1Char(' ') + txtOutputString->text();
}

qint32 frmMain::GetSamdIDIndex(bool& bError) {
    bError = false;
    if (!outputIDComplete() || cboCardType->currentIndex() < 0) {
        bError = true;
        return -1;
    }
    const QString search = searchText();
    for (int n = 0; n < lstTable->count(); ++n) {
        if (lstTable->item(n)->text().startsWith(search, Qt::CaseInsensitive))
            return n;
    }
    return -1;
}

bool frmMain::CheckSamdID(bool& bError, bool& bIsWithout, qint32 lWithoutIndex) {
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

void frmMain::CheckCanAdd() {
    if (ShowUpdating != 0)
        return;
    bool bError = false;
    bool bIsWithout = false;
    const bool fieldsComplete = outputIDComplete() && cboCardType->currentIndex() >= 0 &&
                                !txtOutputString->text().isEmpty();
    cmdAddOutput->setEnabled(lstTable->count() < kTableLimit && fieldsComplete &&
                             !CheckSamdID(bError, bIsWithout, -1) && !bError);
}

void frmMain::CheckCanModify() {
    if (ShowUpdating != 0)
        return;
    const int selected = selectedLine();
    bool bError = false;
    bool bIsWithout = false;
    bool can = selected >= 0 && outputIDComplete() && cboCardType->currentIndex() >= 0 &&
               !txtOutputString->text().isEmpty() && !CheckSamdID(bError, bIsWithout, selected);
    if (can && bIsWithout) {
        const QListWidgetItem* item = lstTable->item(selected);
        can = txtOutputString->text() != item->text().mid(StringTable::kOutputColumn) ||
              chkEnabled->isChecked() != (item->checkState() == Qt::Checked);
    }
    cmdEditOutput->setEnabled(can);
}

void frmMain::cmdAddOutput_Click() {
    cmdAddOutput->setEnabled(false);
    if (lstTable->count() >= kTableLimit || cboCardType->currentIndex() < 0)
        return;
    {
        const QSignalBlocker quiet(lstTable);
        newLine(lstTable, composedLine(), chkEnabled->isChecked());
    }
    CheckCanWrite();
}

void frmMain::cmdEditOutput_Click() {
    const int selected = selectedLine();
    if (selected < 0 || cboCardType->currentIndex() < 0)
        return;
    {
        const QSignalBlocker quiet(lstTable);
        QListWidgetItem* item = lstTable->item(selected);
        item->setText(composedLine());
        item->setCheckState(chkEnabled->isChecked() ? Qt::Checked : Qt::Unchecked);
    }
    CheckCanWrite();
    // The fields now equal the line.
    CheckCanAdd();
    CheckCanModify();
}

void frmMain::cmdRemove_Click() {
    cmdRemove->setEnabled(false);
    const int selected = selectedLine();
    if (selected >= 0) {
        {
            const QSignalBlocker quiet(lstTable);
            delete lstTable->takeItem(selected);
            selectLine(selected < lstTable->count() ? selected : -1);
        }
        CheckCanWrite();
        lstTable_Click();
    }
    if (lstTable->count() == 0)
        cmdEditOutput->setEnabled(false);
    CheckCanAdd();
}

void frmMain::lstTable_Click() {
    const int selected = selectedLine();
    if (selected < 0) {
        cmdEditOutput->setEnabled(false);
        cmdRemove->setEnabled(false);
    } else {
        ++ShowUpdating;
        const QListWidgetItem* item = lstTable->item(selected);
        const QString line = item->text();
        chkEnabled->setChecked(item->checkState() == Qt::Checked);
        cmdEditOutput->setEnabled(true);
        cmdRemove->setEnabled(true);
        const QString tag = line.left(StringTable::kTagWidth);
        int type = -1;
        for (int i = 0; i < static_cast<int>(StringTable::kTags.size()); ++i) {
            if (tag == tagOfIndex(i))
                type = i;
        }
        cboCardType->setCurrentIndex(type);
        cboCardType_Click();
        // The S/N box keeps as many characters as the card type's S/N has, so the filler
        // blanks fall away.
        txtOutputID->setText(line.mid(StringTable::kCardSNColumn, StringTable::kCardSNWidth)
                                 .trimmed()
                                 .left(txtOutputID->maxLength()));
        txtOutputString->setText(line.mid(StringTable::kOutputColumn));
        --ShowUpdating;
    }
    CheckCanAdd();
    CheckCanModify();
}

// Ticking a line is a click on that line: the fields follow it; Write is left alone.
void frmMain::lstTable_ItemTicked(QListWidgetItem* item) {
    if (ShowUpdating != 0 || !item)
        return;
    const int row = lstTable->row(item);
    if (row != selectedLine()) {
        selectLine(row); // the selection change runs the click
    } else {
        lstTable_Click();
    }
}

void frmMain::chkEnabled_Click() {
    CheckCanAdd();
    CheckCanModify();
    CheckCanWrite();
}

void frmMain::cboCardType_Click() {
    const int index = cboCardType->currentIndex();
    const int length = index >= 0 && index < static_cast<int>(std::size(kCardSNLengths))
                           ? kCardSNLengths[index]
                           : 0;
    if (TextFMT[0])
        TextFMT[0]->setByteLen(length);
    txtOutputID->setMaxLength(length);
    CheckCanAdd();
    CheckCanModify();
}

void frmMain::txtOutput_Change() {
    CheckCanAdd();
    CheckCanModify();
}
