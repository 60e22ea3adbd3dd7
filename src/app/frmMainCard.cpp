// frmMain: the card-information read of the "Convert Table" page, by button and by itself
// after the reader has typed a card; the lines the reader types.
#include "app/CardTestTexts.h"
#include "app/LogView.h"
#include "app/OperationScope.h"
#include "app/StringTablePage.h"
#include "app/WindowTexts.h"
#include "app/frmMain.h"
#include "config/model/CardTypes.h"
#include "config/reader/CardInfo.h"
#include "keyboard/Cp1252.h"

#include <QCheckBox>
#include <QPointer>
#include <QPushButton>

using namespace CardTestTexts;
using WindowTexts::kCardReadCommand;

// Operations disable their buttons with ButtonsEnable(false) and enable them again with
// (true): the card-read button goes with them and then comes back as it was.
void frmMain::holdCardReadButton(bool bEnabled) {
    if (!bEnabled) {
        if (!m_cardButtonHeld)
            // Its own state: its page may be held disabled too.
            m_cardButtonHeld = !cmdReadCardInfo->testAttribute(Qt::WA_ForceDisabled);
        cmdReadCardInfo->setEnabled(false);
    } else if (m_cardButtonHeld) {
        cmdReadCardInfo->setEnabled(*m_cardButtonHeld && m_comm.PortOpen());
        m_cardButtonHeld.reset();
    }
}

void frmMain::ucCOMM_OnPacket(const QByteArray& szData, qint16 iEndChar) {
    txtView->ShowPacket(szData, iEndChar);
    if ((iEndChar == 9 || iEndChar == 10 || iEndChar == 13) && !TimerAutoRead.isActive())
        TimerAutoRead.start();
}

void frmMain::cmdReadCardInfo_Click() {
    // Held disabled during other operations; a click that still arrives sends nothing.
    if (refusedWhileBusy(kCardReadCommand))
        return;
    OperationScope::run(*this, kCardReadCommand, {.settingsLive = true},
                        [this](OperationScope& scope) {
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
    OperationScope::run(*this, kCardReadCommand, {.settingsLive = true},
                        [this](OperationScope&) { ReadCardInfo(false); });
}

// Runs inside the card read's operation scope.
bool frmMain::ReadCardInfo(bool bManual) {
    const QPointer<frmMain> self(this);
    if (m_table->lineCount() > 0)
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
            m_table->setCardID({});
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
        m_table->setCardID(Cp1252::decode(info.serial));
        break;
    }
    }
    if (m_table->lineCount() > 0) {
        bool bError = false;
        const qint32 line = m_table->GetSamdIDIndex(bError);
        if (!bError)
            m_table->selectLine(line);
    }
    return true;
}
