// frmMain: who the reader is, and the settings record <-> controls.
#include "Cp1252.h"
#include "IdentityAnswers.h"
#include "RegisterMap.h"
#include "StringTablePage.h"
#include "TextBoxEx.h"
#include "WindowRules.h"
#include "WindowTexts.h"
#include "frmMain.h"
#include "ucTextScroll.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPointer>

using namespace WindowTexts;

namespace {
constexpr int kDelimitersWithNone = 5;

QString text(const QByteArray& bytes) {
    return Cp1252::decode(bytes);
}
} // namespace

QList<QComboBox*> frmMain::settingLists() const {
    return {cboLanguage,       cboBaudRate,       cboDelimiter,
            cboCardNumericSys, cboCardIDSequence, cboEMCardIDSequence};
}

// An entry chosen other than by filling the window replaces a value the list could not show.
void frmMain::connectSettingLists() {
    for (QComboBox* list : settingLists())
        connect(list, &QComboBox::currentIndexChanged, this, [this, list] {
            if (ShowUpdating == 0)
                m_unshownLists.removeAll(list);
        });
}

void frmMain::ShowInfo() {
    labPort->setText(text(m_session.portLabel()));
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
    if (WindowRules::NoneDelimiterOffered(version.ROMSN, number) &&
        cboDelimiter->count() < kDelimitersWithNone) {
        cboDelimiter->addItem(QString::fromLatin1(kNoneDelimiter.text), kNoneDelimiter.itemData);
        // A delimiter the list could not show until now is shown; nothing else is touched, so
        // edits not yet written stay.
        if (m_unshownLists.contains(cboDelimiter)) {
            ++ShowUpdating;
            if (SelectCombo(cboDelimiter, m_config.Delimiter))
                m_unshownLists.removeAll(cboDelimiter);
            --ShowUpdating;
        }
    }
}

bool frmMain::ShowTKL482() {
    const ReaderConfig& c = m_config;
    if (!c.ProductName.isEmpty())
        labPort->setText(text(m_session.portLabel()));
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
    // A value no entry stands for is reported and kept in the record, to be written back as it
    // is; every other control is filled all the same, so none keeps a stale value.
    m_unshownLists.clear();
    bool allShown = true;
    for (const auto& l : lists) {
        if (!SelectCombo(l.list, l.value)) {
            ShowMsg(l.notFound);
            m_unshownLists.append(l.list);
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
    CheckCanAdd();
    CheckCanModify();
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
        if (m_unshownLists.contains(l.list))
            continue; // the record's value, which the list cannot show, stays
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
