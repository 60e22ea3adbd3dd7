// frmMain: the card-information read of the "Convert Table" page, by button and by itself
// after the reader has typed a card.
#include "CardInfo.h"
#include "CardTestTexts.h"
#include "Cp1252.h"
#include "frmMain.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <exception>

using namespace CardTestTexts;

void frmMain::connectCardHandlers() {
    connect(cmdReadCardInfo, &QPushButton::clicked, this, &frmMain::cmdReadCardInfo_Click);
    connect(&TimerAutoRead, &QTimer::timeout, this, &frmMain::TimerAutoRead_Timer);
}

bool frmMain::readerBusy() const {
    // The link's waits are where other handlers run in the middle of an operation; the
    // counters and the held buttons cover the moments between them (AutoScan's message box).
    return CommandBusy != 0 || TestRunning || m_cardReading || m_comm.Busy() ||
           m_cardButtonHeld.has_value();
}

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

namespace {
// A failure that escapes the read (out of memory, a broken invariant) must not end the program
// from a click or a timer: the read's own guard has put the window back; the log says why.
template <typename Body> void reportingFailures(frmMain& window, Body body) {
    const QPointer<frmMain> self(&window);
    try {
        body();
    } catch (const std::exception& e) {
        if (self)
            window.ShowMsg(QByteArray(kCantGetCardInfo) + " - " + e.what());
    } catch (...) {
        if (self)
            window.ShowMsg(QByteArray(kCantGetCardInfo) + " - unexpected failure");
    }
}
} // namespace

void frmMain::cmdReadCardInfo_Click() {
    // Held disabled during other operations; a click that still arrives sends nothing.
    if (readerBusy())
        return;
    reportingFailures(*this, [this] {
        const QPointer<frmMain> self(this);
        const bool ok = ReadCardInfo(true);
        if (self && !ok)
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
        if (m_comm.PortOpen())
            TimerAutoRead.start();
        return;
    }
    reportingFailures(*this, [this] { ReadCardInfo(false); });
}

bool frmMain::ReadCardInfo(bool bManual) {
    const QPointer<frmMain> self(this);
    // A card read is a reader operation like the others: nothing else may start meanwhile.
    m_cardReading = true;
    m_comm.clearStop();
    ButtonsEnable(false);
    struct Restore {
        frmMain* window;
        const QPointer<frmMain>& alive;
        ~Restore() {
            if (!alive)
                return;
            window->m_comm.clearStop();
            window->ButtonsEnable(true);
            window->m_cardReading = false;
        }
    } restore{this, self};

    if (lstTable->count() > 0)
        selectLine(-1);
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
        if (!CardInfo::SerialIsHex(info.serial)) {
            ShowMsg(kErrorCardNumber);
            break;
        }
        // Choosing the type prepares the S/N box for it, even when the type stays the same.
        const int index = info.type - CardInfo::kFirstType;
        if (cboCardType->currentIndex() != index)
            cboCardType->setCurrentIndex(index);
        else
            cboCardType_Click();
        txtOutputID->setText(Cp1252::decode(info.serial));
        break;
    }
    }
    if (lstTable->count() > 0) {
        bool bError = false;
        const qint32 line = GetSamdIDIndex(bError);
        if (!bError)
            selectLine(line);
    }
    return true;
}
