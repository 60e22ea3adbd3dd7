#include "app/StringTablePage.h"

#include "app/Captions.h"
#include "app/WindowRules.h"
#include "app/WindowTexts.h"
#include "config/files/SettingsFile.h"
#include "config/model/CardTypes.h"
#include "config/model/RegisterMap.h"
#include "config/model/ValueLimits.h"
#include "controls/clsTextFMT.h"
#include "keyboard/Cp1252.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QVBoxLayout>

namespace {

// Giving the item its list at construction appends it and makes the list its owner. Setting the
// tick afterwards raises itemChanged, so callers block the list's signals first; otherwise
// lstTable_ItemTicked would select the new line.
QListWidgetItem* newLine(QListWidget* list, const QString& text, bool ticked) {
    auto* item = new QListWidgetItem(text, list);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
    return item;
}

StringTableEntryLine lineOf(const QListWidgetItem* item) {
    return {Cp1252::encode(item->text()), item->checkState() == Qt::Checked};
}

template <typename T> T* named(T* widget, const char* name) {
    widget->setObjectName(QLatin1String(name));
    return widget;
}

QFont fixedFont(int points) {
    QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    f.setPointSize(points);
    return f;
}

// The S/N field holds as many hex digits as the card type's S/N has.
constexpr int kOutputIDMax = ValueLimits::kMaxCardSNDigits;
constexpr int kOutputTextBytes = RegisterMap::kTextRun;

} // namespace

StringTablePage::StringTablePage(QWidget* parent) : QWidget(parent) {
    // Comes before the connections because they need the widgets, and because filling the
    // card-type list moves its index from -1 to 0, which must not run cboCardType_Click yet.
    buildPage();
    lstTable->setSelectionMode(QAbstractItemView::SingleSelection);
    connect(lstTable, &QListWidget::itemSelectionChanged, this, &StringTablePage::lstTable_Click);
    connect(lstTable, &QListWidget::itemChanged, this, &StringTablePage::lstTable_ItemTicked);
    connect(cmdAddOutput, &QPushButton::clicked, this, &StringTablePage::cmdAddOutput_Click);
    connect(cmdEditOutput, &QPushButton::clicked, this, &StringTablePage::cmdEditOutput_Click);
    connect(cmdRemove, &QPushButton::clicked, this, &StringTablePage::cmdRemove_Click);
    connect(chkEnabled, &QCheckBox::clicked, this, &StringTablePage::chkEnabled_Click);
    connect(cboCardType, &QComboBox::currentIndexChanged, this,
            &StringTablePage::cboCardType_Click);
    connect(txtOutputID, &QLineEdit::textChanged, this, &StringTablePage::txtOutput_Change);
    connect(txtOutputString, &QLineEdit::textChanged, this, &StringTablePage::txtOutput_Change);
    // A CR, pasted or dropped in, could be neither saved nor kept at close: it never enters.
    // Nor does a LF a settings file would read as a line end (a pasted "A<LF>Prefix="): it is
    // taken out as it arrives and the log says so. Any other LF reads back and stays.
    connect(txtOutputString, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (!text.contains(QLatin1Char('\r')) && !text.contains(QLatin1Char('\n')))
            return;
        QString mended = text;
        const int caret = txtOutputString->cursorPosition();
        int before = 0;
        bool lineFeedLeftOut = false;
        // Walks from the end so that a removal does not shift the characters still to be visited,
        // and each line feed is judged by the text that will really follow it. With A, CR, B and
        // the caret at 3, the CR at index 1 goes, before becomes 1 and the caret lands at 2, still
        // behind the B.
        for (qsizetype i = mended.size() - 1; i >= 0; --i) {
            const QChar c = mended.at(i);
            const bool drop =
                c == QLatin1Char('\r') ||
                (c == QLatin1Char('\n') && LineFeedBeforeKey(Cp1252::encode(mended.mid(i))) == 0);
            if (!drop)
                continue;
            lineFeedLeftOut = lineFeedLeftOut || c == QLatin1Char('\n');
            mended.remove(i, 1);
            before += i < caret ? 1 : 0;
        }
        if (mended == text)
            return;
        // Raises textChanged again and so reruns this handler; the line feeds kept were already
        // judged against the mended text, so the second pass finds nothing more to drop.
        txtOutputString->setText(mended);
        txtOutputString->setCursorPosition(caret - before);
        if (lineFeedLeftOut)
            emit message(QByteArray(WindowRules::kOutputLineFeedLeftOut));
    });
}

void StringTablePage::buildPage() {
    auto* layout = new QVBoxLayout(this);
    const QFont listFont = fixedFont(font().pointSize());

    auto* heading = new QLabel(QStringLiteral("Type  Card S/N       Output"));
    heading->setFont(listFont);
    layout->addWidget(heading);
    lstTable = named(new QListWidget, "lstTable");
    lstTable->setAccessibleName(QStringLiteral("String table"));
    lstTable->setAccessibleDescription(heading->text().simplified());
    // The heading's columns stand over the lines' text, past each line's check box.
    heading->setIndent(lstTable->frameWidth() +
                       lstTable->style()->pixelMetric(QStyle::PM_IndicatorWidth) +
                       2 * lstTable->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 2);
    lstTable->setFont(listFont);
    lstTable->setMinimumHeight(QFontMetrics(listFont).lineSpacing() * 6);
    layout->addWidget(lstTable, 1);

    auto* grid = new QGridLayout;
    chkEnabled = named(new QCheckBox(QStringLiteral("  Card ID")), "chkEnabled");
    txtOutputID = named(new QLineEdit, "txtOutputID");
    txtOutputID->setMaxLength(kOutputIDMax);
    txtOutputID->setFont(listFont);
    cboCardType = named(new QComboBox, "cboCardType");
    for (const WindowTexts::ListEntry& e : WindowTexts::kCardTypes)
        cboCardType->addItem(QString::fromLatin1(e.text), e.itemData);
    txtOutputString = named(new QLineEdit, "txtOutputString");
    txtOutputID->setAccessibleName(QStringLiteral("Card ID"));
    grid->addWidget(chkEnabled, 0, 0);
    grid->addWidget(txtOutputID, 0, 1);
    grid->addWidget(captionFor("Card Type", cboCardType), 0, 2);
    grid->addWidget(cboCardType, 0, 3);
    grid->addWidget(captionFor("Output", txtOutputString), 1, 0);
    grid->addWidget(txtOutputString, 1, 1, 1, 3);
    grid->setColumnStretch(1, 1);
    layout->addLayout(grid);

    m_buttons = new QHBoxLayout;
    cmdAddOutput = named(new QPushButton(QStringLiteral("Add")), "cmdAddOutput");
    cmdEditOutput = named(new QPushButton(QStringLiteral("Modify")), "cmdEditOutput");
    cmdRemove = named(new QPushButton(QStringLiteral("Remove")), "cmdRemove");
    for (QPushButton* b : {cmdAddOutput, cmdEditOutput, cmdRemove}) {
        b->setEnabled(false);
        m_buttons->addWidget(b);
    }
    m_buttons->addStretch(1);
    layout->addLayout(m_buttons);
}

// The order of the rows matters: cboCardType_Click reaches the S/N binder as TextFMT[0]. The loop
// runs to TextFMT's size, so both arrays must stay equally long.
void StringTablePage::createBinders() {
    const struct {
        QLineEdit* box;
        int type;
        int byteLen;
    } binders[] = {{txtOutputID, clsTextFMT::Hexadecimal, kOutputIDMax},
                   {txtOutputString, clsTextFMT::FreeText, kOutputTextBytes}};
    for (std::size_t i = 0; i < TextFMT.size(); ++i) {
        TextFMT[i] = new clsTextFMT(this);
        TextFMT[i]->setFMTTextBox(binders[i].box);
        TextFMT[i]->setFMTType(binders[i].type);
        TextFMT[i]->setByteLen(binders[i].byteLen);
        TextFMT[i]->setHaveToFixLen(false);
    }
}

void StringTablePage::clearFields() {
    txtOutputID->clear();
    txtOutputString->clear();
}

int StringTablePage::lineCount() const {
    return lstTable->count();
}

void StringTablePage::setCardID(const QString& serial) {
    txtOutputID->setText(serial);
}

QList<StringTableEntryLine> StringTablePage::lines() const {
    QList<StringTableEntryLine> out;
    for (int n = 0; n < lstTable->count(); ++n)
        out.append(lineOf(lstTable->item(n)));
    return out;
}

// The edits that fill the list are not the user's ticks.
void StringTablePage::fill(const QList<StringTableEntryLine>& lines) {
    {
        const QSignalBlocker quiet(lstTable);
        lstTable->clear();
        for (const StringTableEntryLine& line : lines)
            newLine(lstTable, Cp1252::decode(line.Text), line.Ticked);
    }
    // The muted clear() dropped the selection without running lstTable_Click, so the buttons that
    // need a selected line are switched off here.
    cmdEditOutput->setEnabled(false);
    cmdRemove->setEnabled(false);
}

int StringTablePage::selectedLine() const {
    const QList<QListWidgetItem*> selected = lstTable->selectedItems();
    return selected.isEmpty() ? -1 : lstTable->row(selected.first());
}

void StringTablePage::selectLine(int index) {
    if (index < 0) {
        lstTable->clearSelection();
        lstTable->setCurrentRow(-1);
    } else {
        lstTable->setCurrentRow(index);
    }
}

// Choosing the index already shown raises no signal, so the handler is then called directly. After
// construction the list already stands at 0, for example, and choosing 0 still sets the S/N
// length.
void StringTablePage::chooseCardType(int index) {
    if (cboCardType->currentIndex() != index)
        cboCardType->setCurrentIndex(index);
    else
        cboCardType_Click();
}

bool StringTablePage::outputIDComplete() const {
    return txtOutputID->text().size() == txtOutputID->maxLength();
}

// The card-type list holds the types in code order.
qint32 StringTablePage::chosenType() const {
    // With nothing chosen the index is -1 and the result lies just below kFirst, so code that
    // builds a key or a line tests the index first.
    return cboCardType->currentIndex() + CardTypes::kFirst;
}

QByteArray StringTablePage::entryKey() const {
    return StringTable::EntryKey(chosenType(), Cp1252::encode(txtOutputID->text()));
}

// Searches by prefix: a line starts with its type and S/N, so the output text plays no part, and
// hex digits match in either case. A result of -1 has two meanings, and bError tells incomplete
// fields from a card that is not in the list.
qint32 StringTablePage::GetSamdIDIndex(bool& bError) {
    bError = false;
    if (!outputIDComplete() || cboCardType->currentIndex() < 0) {
        bError = true;
        return -1;
    }
    const QString search = Cp1252::decode(entryKey());
    for (int n = 0; n < lstTable->count(); ++n) {
        if (lstTable->item(n)->text().startsWith(search, Qt::CaseInsensitive))
            return n;
    }
    return -1;
}

// True only when the first line found for this card is not lWithoutIndex. A match on that very
// line gives false with bIsWithout set, which lets Modify tell an unchanged card from a new one.
// Passing -1 excludes no line.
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
    if (m_updating != 0)
        return;
    bool bError = false;
    bool bIsWithout = false;
    const bool fieldsComplete = outputIDComplete() && cboCardType->currentIndex() >= 0 &&
                                !txtOutputString->text().isEmpty();
    // CheckSamdID fills bError, so it has to stand to the left of !bError; && evaluates in that
    // order.
    cmdAddOutput->setEnabled(lstTable->count() < kTableLimit && fieldsComplete &&
                             !CheckSamdID(bError, bIsWithout, -1) && !bError);
}

void StringTablePage::CheckCanModify() {
    if (m_updating != 0)
        return;
    const int selected = selectedLine();
    bool bError = false;
    bool bIsWithout = false;
    // With complete fields and row 2 selected there are three outcomes: the card found on row 5 is
    // a duplicate and refused; found nowhere, it is a new card for row 2 and allowed; found on row
    // 2, the output text or the tick must differ, which the next block checks.
    bool can = selected >= 0 && outputIDComplete() && cboCardType->currentIndex() >= 0 &&
               !txtOutputString->text().isEmpty() && !CheckSamdID(bError, bIsWithout, selected);
    if (can && bIsWithout) {
        const QListWidgetItem* item = lstTable->item(selected);
        const CardConvert entry = StringTable::ConvertFromLine(lineOf(item));
        can = txtOutputString->text() != Cp1252::decode(entry.Output) ||
              chkEnabled->isChecked() != (item->checkState() == Qt::Checked);
    }
    cmdEditOutput->setEnabled(can);
}

void StringTablePage::cmdAddOutput_Click() {
    // After a successful add the button is left off: the list now holds this card, so CheckCanAdd
    // would refuse it too.
    cmdAddOutput->setEnabled(false);
    if (lstTable->count() >= kTableLimit || cboCardType->currentIndex() < 0)
        return;
    {
        const QSignalBlocker quiet(lstTable);
        const StringTableEntryLine line =
            StringTable::LineFromConvert({chosenType(), Cp1252::encode(txtOutputID->text()),
                                          Cp1252::encode(txtOutputString->text())});
        newLine(lstTable, Cp1252::decode(line.Text), chkEnabled->isChecked());
    }
    emit edited();
}

void StringTablePage::cmdEditOutput_Click() {
    const int selected = selectedLine();
    if (selected < 0 || cboCardType->currentIndex() < 0)
        return;
    {
        // Unblocked, setText would run lstTable_Click, which resets chkEnabled from the line's old
        // tick before the statement after it reads the box.
        const QSignalBlocker quiet(lstTable);
        QListWidgetItem* item = lstTable->item(selected);
        const StringTableEntryLine line =
            StringTable::LineFromConvert({chosenType(), Cp1252::encode(txtOutputID->text()),
                                          Cp1252::encode(txtOutputString->text())});
        item->setText(Cp1252::decode(line.Text));
        item->setCheckState(chkEnabled->isChecked() ? Qt::Checked : Qt::Unchecked);
    }
    emit edited();
    // The fields now equal the line.
    CheckCanAdd();
    CheckCanModify();
}

void StringTablePage::cmdRemove_Click() {
    cmdRemove->setEnabled(false);
    const int selected = selectedLine();
    if (selected >= 0) {
        {
            const QSignalBlocker quiet(lstTable);
            // takeItem ends the list's ownership, so the item is deleted here. The following line
            // slides into the freed row: with 5 lines, removing row 1 selects the former row 2,
            // while removing row 4 selects nothing.
            delete lstTable->takeItem(selected);
            selectLine(selected < lstTable->count() ? selected : -1);
        }
        emit edited();
        lstTable_Click();
    }
    if (lstTable->count() == 0)
        cmdEditOutput->setEnabled(false);
    CheckCanAdd();
}

void StringTablePage::lstTable_Click() {
    const int selected = selectedLine();
    if (selected < 0) {
        cmdEditOutput->setEnabled(false);
        cmdRemove->setEnabled(false);
    } else {
        // While the count is above zero the CheckCan methods return at once, so the signals raised
        // by filling the fields do not judge a half-loaded entry; both checks run at the end
        // instead.
        ++m_updating;
        const QListWidgetItem* item = lstTable->item(selected);
        // Read as the line shows it: a known tag gives its type whether ticked or not.
        const CardConvert entry = StringTable::ConvertFromLine({lineOf(item).Text, true});
        chkEnabled->setChecked(item->checkState() == Qt::Checked);
        cmdEditOutput->setEnabled(true);
        cmdRemove->setEnabled(true);
        cboCardType->setCurrentIndex(CardTypes::IsKnown(entry.Type) ? entry.Type - CardTypes::kFirst
                                                                    : -1);
        // Needed when the index did not change and so raised no signal. It must come before the
        // S/N is set: going from a Mifare 1K line to an UltraLight one, the old limit of 8 would
        // cut the 14 digits.
        cboCardType_Click();
        // The S/N field keeps as many characters as the card type's S/N has, so the filler
        // blanks fall away.
        txtOutputID->setText(Cp1252::decode(entry.CardSN).left(txtOutputID->maxLength()));
        txtOutputString->setText(Cp1252::decode(entry.Output));
        --m_updating;
    }
    CheckCanAdd();
    CheckCanModify();
}

// Ticking a line is a click on that line: the fields follow it; Write is left alone.
void StringTablePage::lstTable_ItemTicked(QListWidgetItem* item) {
    if (m_updating != 0 || !item)
        return;
    const int row = lstTable->row(item);
    if (row != selectedLine()) {
        selectLine(row); // the selection change runs the click
    } else {
        lstTable_Click();
    }
}

// Bound to clicked, which setChecked does not raise, so loading a line into the fields does not
// count as an edit.
void StringTablePage::chkEnabled_Click() {
    CheckCanAdd();
    CheckCanModify();
    emit edited();
}

// The binder may not exist yet, hence the test. A shorter maximum cuts what is already in the box,
// say 14 digits to 8, and the checks come last because outputIDComplete() measures against the new
// length.
void StringTablePage::cboCardType_Click() {
    const int length = CardTypes::SerialDigits(chosenType());
    if (TextFMT[0])
        TextFMT[0]->setByteLen(length);
    txtOutputID->setMaxLength(length);
    CheckCanAdd();
    CheckCanModify();
}

void StringTablePage::txtOutput_Change() {
    CheckCanAdd();
    CheckCanModify();
}
