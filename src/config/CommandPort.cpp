#include "CommandPort.h"

#include "ReaderSession.h"
#include "ucCOMM.h"

bool openCommandPort(ucCOMM& link, int port, qint32 baud, QByteArray& reason) {
    const QByteArray name = "COM" + QByteArray::number(port);
    // The reader is spoken to in packet mode; raw mode is only for terminal-like use.
    link.setMSCommMode(false);
    link.setCommPort(static_cast<short>(port));
    link.setBaudRate(baud);
    link.setPortOpen(true);
    if (!link.PortOpen()) {
        reason = "cannot open " + ReaderSession::OpenFailureLine(name, {}, link.PortOpenError());
        return false;
    }
    if (!link.StartClean()) {
        reason = link.KeepsSending() ? name + ": " + ucCOMM::kKeepsSending
                                     : "cannot open " + name + ": the port closed at once";
        return false;
    }
    return true;
}
