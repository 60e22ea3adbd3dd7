// frmMain: progress and stop of the long operations (AutoScan and the EEPROM self-test).
#include "app/frmMain.h"

#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>

void frmMain::buildStopButton() {
    cmdStop = new QPushButton(QStringLiteral("Stop"), this);
    cmdStop->setObjectName(QStringLiteral("cmdStop"));
    // Pressed with the mouse only: a key the reader types must never reach it (no focus, no
    // mnemonic), as for every other button.
    cmdStop->setFocusPolicy(Qt::NoFocus);
    cmdStop->setAutoDefault(false);
    cmdStop->setToolTip(QStringLiteral("Stop AutoScan or the EEPROM test"));
    cmdStop->hide();
    statusBar()->addPermanentWidget(cmdStop);
    connect(cmdStop, &QPushButton::clicked, this, &frmMain::cmdStop_Click);
}

void frmMain::offerStop(bool bOffered) {
    cmdStop->setEnabled(bOffered);
    cmdStop->setVisible(bOffered);
}

void frmMain::cmdStop_Click() {
    if (m_busy.testRunning()) {
        // As the test's own Cancel: it ends after the block in progress.
        m_comm.Cancel = true;
        m_busy.cancelTest();
        return;
    }
    // Ends the wait in progress too; the operation logs that it was stopped.
    if (m_busy.running())
        m_comm.requestStop();
}

void frmMain::showStepProgress(const QString& szText, double fraction) {
    m_progress->setFormat(szText);
    showProgress(fraction);
}
