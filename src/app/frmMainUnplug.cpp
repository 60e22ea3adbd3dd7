// frmMain: the reader's port removed under the window.
#include "app/WindowTexts.h"
#include "app/frmMain.h"

#include <QLabel>

void frmMain::noteRemovedPort(qint16 iPort) {
    // Only the port the window shows a reader on, closed by its removal.
    if (iPort != m_comm.CommPort() || m_comm.PortOpen() || labPort->text().isEmpty())
        return;
    m_readerGone = true;
    labPort->setText(portHeader());
}

QString frmMain::portHeader() const {
    if (m_readerGone)
        return QStringLiteral("COM%1 \u2014 removed").arg(m_comm.CommPort());
    return QString::fromLatin1(m_session.portLabel());
}

bool frmMain::refusedWithoutReader(const char* szCommand) {
    if (m_comm.PortOpen())
        return false;
    ShowMsg(WindowTexts::NoReader(szCommand, m_readerGone, m_comm.CommPort()));
    // The commands follow the closed port from now on.
    ButtonsEnable(true);
    return true;
}
