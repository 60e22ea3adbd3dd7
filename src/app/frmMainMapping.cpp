// frmMain: who the reader is, and the settings record <-> controls.
#include "app/StringTablePage.h"
#include "app/WindowRules.h"
#include "app/WindowTexts.h"
#include "app/frmMain.h"
#include "config/model/IdentityAnswers.h"
#include "config/model/RegisterMap.h"
#include "controls/ucTextScroll.h"
#include "keyboard/Cp1252.h"
#include "keyboard/TextBoxEx.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPointer>

using namespace WindowTexts;

namespace {
constexpr int kDelimitersWithNone = 5;
// Marks the entry a list adds for a value that none of its own entries stands for.
constexpr int kOutsideRole = Qt::UserRole + 1;

QString text(const QByteArray& bytes) {
    return Cp1252::decode(bytes);
}

bool isOutside(const QComboBox* list, int index) {
    return index >= 0 && list->itemData(index, kOutsideRole).toBool();
}

// The list's own entries, without one added for a value outside it.
int ownEntries(const QComboBox* list) {
    int n = 0;
    for (int i = 0; i < list->count(); ++i)
        n += isOutside(list, i) ? 0 : 1;
    return n;
}

void removeOutsideEntries(QComboBox* list) {
    for (int i = list->count() - 1; i >= 0; --i)
        if (isOutside(list, i))
            list->removeItem(i);
}
} // namespace

// A value none of the list's entries stands for gets an entry of its own that says so, selected:
// what the list shows is what Write sends, and the user can choose it again after choosing
// another. The entry goes when the list shows the next record.
bool frmMain::showListValue(QComboBox* list, qint32 value) {
    removeOutsideEntries(list);
    if (SelectCombo(list, value))
        return true;
    list->addItem(QStringLiteral("%1 (not in the list)").arg(value), value);
    list->setItemData(list->count() - 1, true, kOutsideRole);
    list->setCurrentIndex(list->count() - 1);
    return false;
}

void frmMain::ShowInfo() {
    labPort->setText(portHeader());
    const QPointer<frmMain> self(this);
    ReaderIdentity id;
    const ReaderSession::Answer answer = m_session.askIdentity(id);
    if (!self)
        return;
    chkWithoutLeadingZeros->setEnabled(false);
    if (id.productName.isEmpty())
        return;
    labProduct->setText(text(id.productName));
    if (answer != ReaderSession::Answer::Reader)
        return;
    const IdentityAnswers::Version version{id.romSN, id.romVersion};
    labROMSN->setText(text(version.ROMSN));
    labROMVersion->setText(text(version.ROMVersion));
    // The record names the reader now connected, so that showing a configuration later
    // (Open, Default) keeps these labels.
    m_config.ProductName = id.productName;
    m_config.ROMSN = version.ROMSN;
    m_config.ROMVersion = version.ROMVersion;
    const double number = WindowRules::FirmwareVersionNumber(version.ROMVersion);
    if (WindowRules::LeadingZerosOffered(number))
        chkWithoutLeadingZeros->setEnabled(true);
    const int own = ownEntries(cboDelimiter);
    if (WindowRules::NoneDelimiterOffered(version.ROMSN, number) && own < kDelimitersWithNone) {
        ++ShowUpdating;
        const bool shownOutside = isOutside(cboDelimiter, cboDelimiter->currentIndex());
        cboDelimiter->insertItem(own, QString::fromLatin1(kNoneDelimiter.text),
                                 kNoneDelimiter.itemData);
        // A delimiter 3 the list showed as a value of its own is shown by its entry now; nothing
        // else is touched, so edits not yet written stay.
        if (shownOutside && cboDelimiter->currentData().toInt() == kNoneDelimiter.itemData) {
            cboDelimiter->setCurrentIndex(own);
            removeOutsideEntries(cboDelimiter);
        }
        --ShowUpdating;
    }
}

bool frmMain::ShowTKL482() {
    const ReaderConfig& c = m_config;
    if (!c.ProductName.isEmpty())
        labPort->setText(portHeader());
    ++ShowUpdating;
    if (!c.ProductName.isEmpty()) {
        labProduct->setText(text(c.ProductName));
        labROMSN->setText(text(c.ROMSN));
        labROMVersion->setText(text(c.ROMVersion));
    }
    const struct {
        QComboBox* list;
        qint32 value;
        const char* notFound;
    } lists[] = {
        {cboLanguage, c.Language, kLanguageNotFound},
        {cboBaudRate, c.BaudRate, kBaudRateNotFound},
        {cboDelimiter, c.Delimiter, kDelimiterNotFound},
        {cboCardNumericSys, c.CardIDNumericSystem, kNumericSystemNotFound},
        {cboCardIDSequence, c.CardIDNumericSequence, kSequenceNotFound},
        {cboEMCardIDSequence, c.EMCardIDNumericSequence, kSequenceNotFound},
    };
    // A value no entry stands for is reported and shown as an entry of its own, to be written
    // back as it is; every other control is filled all the same, so none keeps a stale value.
    bool allShown = true;
    for (const auto& l : lists) {
        if (!showListValue(l.list, l.value)) {
            ShowMsg(l.notFound);
            allShown = false;
        }
    }
    chkCardType->setChecked(c.DisplayCardType);
    chkOutputByTable->setChecked(c.CardSNConvert);
    chkUseRightKeypad->setChecked(c.UseRightKeypad);
    for (int i = 0; i < kFilterCount; ++i) {
        const CardFilter f = WindowRules::PickerFilter(c.Filter[i], RegisterMap::kFilterMax[i]);
        oCardSNLen[i]->setSelStart(f.Start);
        oCardSNLen[i]->setSelLength(f.Length);
    }
    txtPrefix->setText(c.Prefix);
    txtPostfix->setText(c.Postfix);
    txtOnRemove->setText(c.OnRemove);
    m_table->fill(StringTable::LinesFromConfig(c));
    chkWithoutLeadingZeros->setChecked(c.IDWithoutLeadingZeros);
    --ShowUpdating;
    m_table->CheckCanAdd();
    m_table->CheckCanModify();
    return allShown;
}

bool frmMain::SaveTKL482() {
    ReaderConfig& c = m_config;
    const struct {
        QComboBox* list;
        qint32* field;
        bool fromList;
        const char* notFound;
    } lists[] = {
        {cboLanguage, &c.Language, false, kLanguageNotFound},
        {cboBaudRate, &c.BaudRate, true, kBaudRateNotFound},
        {cboDelimiter, &c.Delimiter, false, kDelimiterNotFound},
        {cboCardNumericSys, &c.CardIDNumericSystem, false, kNumericSystemNotFound},
        {cboCardIDSequence, &c.CardIDNumericSequence, false, kSequenceNotFound},
        {cboEMCardIDSequence, &c.EMCardIDNumericSequence, false, kSequenceNotFound},
    };
    for (const auto& l : lists) {
        if (!GetComboItemData(l.list, *l.field, l.fromList)) {
            ShowMsg(l.notFound);
            return false;
        }
    }
    c.DisplayCardType = chkCardType->isChecked();
    c.CardSNConvert = chkOutputByTable->isChecked();
    c.UseRightKeypad = chkUseRightKeypad->isChecked();
    for (int i = 0; i < kFilterCount; ++i)
        c.Filter[i] = {oCardSNLen[i]->SelStart(), oCardSNLen[i]->SelLength()};
    c.Prefix = txtPrefix->Text();
    c.Postfix = txtPostfix->Text();
    c.OnRemove = txtOnRemove->Text();
    StringTable::ConvertFromLines(m_table->lines(), c);
    c.IDWithoutLeadingZeros = chkWithoutLeadingZeros->isChecked();
    return true;
}
