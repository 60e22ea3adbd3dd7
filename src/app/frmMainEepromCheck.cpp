// frmMain: the button of the EEPROM self-test of the test mode, its caption and its lamp.
#include "app/CardTestTexts.h"
#include "app/LampWidget.h"
#include "app/OperationScope.h"
#include "app/WindowTexts.h"
#include "app/frmMain.h"
#include "config/reader/EepromCheck.h"

#include <QPushButton>

using namespace CardTestTexts;

namespace {
const QColor kLampRunning(128, 128, 128);
const QColor kLampPassed(0, 255, 0);
const QColor kLampFailed(255, 0, 0);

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
    if (refusedWhileBusy(WindowTexts::kTestCommand) ||
        !confirmDestroying("msgConfirmTest", QString::fromLatin1(WindowTexts::kConfirmTest)) ||
        refusedWhileBusy(WindowTexts::kTestCommand))
        return;
    // Whatever ends the test, the window comes back as after any operation; the lamp stays red
    // unless the test passed.
    bool passed = false;
    const OperationScope::Options options{.progress = true};
    OperationScope::run(*this, WindowTexts::kTestCommand, options, [&](OperationScope& scope) {
        scope.onEnd = [this, &passed, caption = cmdTest->text()] {
            offerStop(false);
            setLamp(Shape1, passed ? kLampPassed : kLampFailed);
            m_busy.endTest();
            cmdTest->setText(caption);
        };
        m_busy.startTest();
        cmdTest->setEnabled(true);
        cmdTest->setText(QString::fromLatin1(kCancelCaption));
        setLamp(Shape1, kLampRunning);
        offerStop(true);
        if (m_comm.PortOpen())
            passed = runSelfTest();
    });
}

// The protocol lives below the window; the window lends it the link, the log and the stop.
bool frmMain::runSelfTest() {
    EepromCheck check(m_comm, *this, [this] { return m_busy.testCancelled(); });
    check.onBlock = [this](int block, int blocks) {
        showStepProgress(QStringLiteral("Block %1 of %2").arg(block).arg(blocks),
                         static_cast<double>(block) / blocks);
    };
    check.beforeChange = [this] { return m_module.TakeBackup(); };
    return check.run();
}
