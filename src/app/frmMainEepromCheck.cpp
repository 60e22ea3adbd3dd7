// frmMain: the button of the EEPROM self-test of the test mode, its caption and its lamp.
#include "app/CardTestTexts.h"
#include "app/LampWidget.h"
#include "app/OperationScope.h"
#include "app/WindowTexts.h"
#include "app/frmMain.h"
#include "config/reader/EepromCheck.h"
#include "keyboard/Cp1252.h"

#include <QDir>
#include <QPointer>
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
// A test that stopped or failed after its backup leaves the reader neither as it was nor erased:
// the log says so and names the backup Undo Write puts back.
bool frmMain::runSelfTest() {
    EepromCheck check(m_comm, *this, [this] { return m_busy.testCancelled(); });
    int written = 0;
    int total = 0;
    check.onBlock = [this, &written, &total](int block, int blocks) {
        written = block;
        total = blocks;
        showStepProgress(QStringLiteral("Block %1 of %2").arg(block).arg(blocks),
                         static_cast<double>(block) / blocks);
    };
    bool kept = false;
    check.beforeChange = [this, &kept] {
        m_module.ChangeName = ReaderSession::kSelfTestChange;
        if (!m_module.TakeBackup([this] { return m_busy.testCancelled(); }))
            return false;
        kept = true;
        // What an undo may find: the test's patterns anywhere, or the erased reader it leaves.
        for (const quint8 pattern : EepromCheck::kPatterns)
            m_module.Changes.noteEverywhere(pattern);
        return true;
    };
    const QPointer<frmMain> self(this);
    const bool passed = check.run();
    if (!self)
        return passed;
    if (passed)
        m_module.Changes.noteAfter(QByteArray(RegisterMap::kEepromSize, '\xFF'));
    m_module.Changes.close();
    if (!passed && kept)
        ShowMsg(WindowTexts::SelfTestLeft(
            written, total, Cp1252::encode(QDir::toNativeSeparators(m_module.LastBackup))));
    return passed;
}
