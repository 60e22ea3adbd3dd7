// frmMain: the log's messages (LogView) and the progress bar.
#include "app/LogView.h"
#include "app/frmMain.h"

#include <QProgressBar>

void frmMain::ShowMsg(const QByteArray& szMsg) {
    txtView->ShowMsg(szMsg);
}

// Reports that arrive while the bar is hidden are dropped, so only progressBegin brings it up.
void frmMain::showProgress(double fraction) {
    if (m_progress->isHidden())
        return;
    // Rounds down: with a maximum of 100, 0.429 shows 42.
    m_progress->setValue(static_cast<int>(qBound(0.0, fraction, 1.0) * m_progress->maximum()));
}

void frmMain::progressBegin() {
    m_progress->setFormat(QStringLiteral("%p%"));
    m_progress->setValue(0);
    m_progress->show();
}

void frmMain::progressEnd() {
    m_progress->hide();
}
