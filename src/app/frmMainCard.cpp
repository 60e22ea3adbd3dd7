// frmMain: the card-information read of the "Convert Table" page, by button and by itself
// after the reader has typed a card.
#include "CardInfo.h"
#include "CardTestTexts.h"
#include "CardTypes.h"
#include "Cp1252.h"
#include "OperationScope.h"
#include "StringTablePage.h"
#include "WindowTexts.h"
#include "frmMain.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>

using namespace CardTestTexts;
using WindowTexts::kCardReadCommand;

// Operations disable their buttons with ButtonsEnable(false) and enable them again with
// (true): the card-read button goes with them and then comes back as it was.
void frmMain::holdCardReadButton(bool bEnabled) {
    if (!bEnabled) {
        if (!m_cardButtonHeld)
            m_cardButtonHeld = cmdReadCardInfo->isEnabled();
        cmdReadCardInfo->setEnabled(false);
    } else if (m_cardButtonHeld) {
        cmdReadCardInfo->setEnabled(*m_cardButtonHeld && m_comm.PortOpen());
        m_cardButtonHeld.reset();
    }
}

void frmMain::cmdReadCardInfo_Click() {
    // Held disabled during other operations; a click that still arrives sends nothing.
    if (refusedWhileBusy(kCardReadCommand))
        return;
    OperationScope::run(*this, kCardReadCommand, {}, [this](OperationScope& scope) {
        const bool ok = ReadCardInfo(true);
        if (scope.alive() && !ok)
            ShowMsg(kCantGetCardInfo);
    });
}

void frmMain::TimerAutoRead_Timer() {
    TimerAutoRead.stop();
    // The line that started the timer came from an open port; once it is closed there is no
    // reader to ask.
    if (!chkAutoRead->isChecked() || !m_comm.PortOpen())
        return;
    // The card is read once the running operation has ended.
    if (readerBusy()) {
        TimerAutoRead.start();
        return;
    }
    OperationScope::run(*this, kCardReadCommand, {},
                        [this](OperationScope&) { ReadCardInfo(false); });
}

// Runs inside the card read's operation scope.
bool frmMain::ReadCardInfo(bool bManual) {
    const QPointer<frmMain> self(this);
    if (lstTable->count() > 0)
        m_table->selectLine(-1);
    const CardInfo info = CardInfo::Read(m_comm);
    if (!self)
        return false;
    switch (info.result) {
    case CardInfo::Result::NoAnswer:
        return false;
    case CardInfo::Result::Empty:
        if (bManual)
            ShowMsg(kEmpty);
        else
            txtOutputID->clear();
        break;
    case CardInfo::Result::UnknownType:
        ShowMsg(kErrorType);
        break;
    case CardInfo::Result::Card: {
        // The card ID field takes hex digits only; an answer garbled on the line is not put there.
        if (!CardInfo::SerialFits(info.type, info.serial)) {
            ShowMsg(kErrorCardNumber);
            break;
        }
        // Choosing the type prepares the S/N box for it, even when the type stays the same.
        m_table->chooseCardType(info.type - CardTypes::kFirst);
        txtOutputID->setText(Cp1252::decode(info.serial));
        break;
    }
    }
    if (lstTable->count() > 0) {
        bool bError = false;
        const qint32 line = GetSamdIDIndex(bError);
        if (!bError)
            m_table->selectLine(line);
    }
    return true;
}
