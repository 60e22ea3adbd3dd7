// frmMain: the EEPROM self-test of the test mode. Writes a pattern over the whole EEPROM in
// blocks, reads it back with a verified dump and compares, first 0xA5, then 0xFF.
#include "CardTestTexts.h"
#include "LampWidget.h"
#include "OperationScope.h"
#include "VexaFrame.h"
#include "WindowTexts.h"
#include "frmMain.h"

#include <QPointer>
#include <QPushButton>

using namespace CardTestTexts;

namespace {
constexpr int kEepromSize = 512;
constexpr int kBlockSize = 16;
constexpr quint8 kPatterns[] = {0xA5, 0xFF};
const QColor kLampRunning(128, 128, 128);
const QColor kLampPassed(0, 255, 0);
const QColor kLampFailed(255, 0, 0);

QByteArray blockLine(quint8 bPattern, int start, bool ok) {
    return "Write 0x" + VexaFrame::Hex(bPattern) + " to EEPROM " + QByteArray::number(start) + "~" +
           QByteArray::number(start + kBlockSize - 1) + (ok ? " byte OK" : " byte NG");
}
} // namespace

namespace {
void setLamp(QWidget* shape, const QColor& colour) {
    if (auto* lamp = qobject_cast<LampWidget*>(shape))
        lamp->setColor(colour);
}
} // namespace

void frmMain::cmdTest_Click() {
    if (m_busy.testRunning()) {
        // The running test notices it after the block in progress.
        m_comm.Cancel = true;
        m_busy.cancelTest();
        return;
    }
    if (refusedWhileBusy(WindowTexts::kTestCommand))
        return;
    // Whatever ends the test, the window comes back as after any operation; the lamp stays red
    // unless the test passed.
    bool passed = false;
    OperationScope::run(*this, WindowTexts::kTestCommand, {}, [&](OperationScope& scope) {
        scope.onEnd = [this, &passed, caption = cmdTest->text()] {
            setLamp(Shape1, passed ? kLampPassed : kLampFailed);
            m_busy.endTest();
            cmdTest->setText(caption);
        };
        m_busy.startTest();
        cmdTest->setEnabled(true);
        cmdTest->setText(QString::fromLatin1(kCancelCaption));
        setLamp(Shape1, kLampRunning);
        if (m_comm.PortOpen())
            passed = runSelfTest();
    });
}

bool frmMain::runSelfTest() {
    const QPointer<frmMain> self(this);
    ShowMsg(kTestBegin);
    bool passed = true;
    bool cancelled = false;
    for (const quint8 pattern : kPatterns) {
        passed = testPattern(pattern, cancelled);
        if (!self)
            return false;
        if (!passed || cancelled)
            break;
    }
    passed = passed && !cancelled && !m_busy.testCancelled();
    ShowMsg(passed ? kTestOk : kTestNg);
    return passed;
}

// One pattern: write it block by block, dump, compare. False when the test failed; sets
// bCancelled when it was asked to stop.
bool frmMain::testPattern(quint8 bPattern, bool& bCancelled) {
    const QPointer<frmMain> self(this);
    QByteArray buffer(kEepromSize, static_cast<char>(bPattern));
    int failedBlock = -1;
    for (int start = 0; start < kEepromSize; start += kBlockSize) {
        if (!m_comm.SetRegisterEx(start, buffer, kBlockSize, start, false)) {
            if (!self)
                return false;
            failedBlock = start;
            break;
        }
        if (!self)
            return false;
        if (m_busy.testCancelled()) {
            ShowMsg(kCancel);
            bCancelled = true;
            return false;
        }
        ShowMsg(blockLine(bPattern, start, true));
    }
    if (m_busy.testCancelled()) {
        ShowMsg(kCancel);
        bCancelled = true;
        return false;
    }
    if (failedBlock >= 0) {
        ShowMsg(blockLine(bPattern, failedBlock, false));
        return false;
    }
    buffer.fill('\0');
    const bool dumped = m_comm.Dump(buffer);
    if (!self)
        return false;
    if (!dumped) {
        ShowMsg(kReadEepromNg);
        return false;
    }
    ShowMsg(kReadEepromOk);
    if (buffer != QByteArray(kEepromSize, static_cast<char>(bPattern))) {
        ShowMsg(kCheckEepromNg);
        return false;
    }
    ShowMsg(kCheckEepromOk);
    return true;
}
