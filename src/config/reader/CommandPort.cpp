#include "config/reader/CommandPort.h"

#include "config/reader/PortAccess.h"
#include "link/CommDeviceMap.h"
#include "link/MSComm.h"
#include "link/PortName.h"
#include "link/ucCOMM.h"

#include <QString>

QByteArray OpenFailureLine(const QByteArray& portName, const QString& device,
                           const QString& reason) {
    const QString path =
        device.isEmpty() ? CommDeviceMap::deviceFor(portName.mid(3).toInt()) : device;
    QByteArray text = reason.toLocal8Bit();
    if (reason.contains(QLatin1String(MSComm::kPermissionDenied)))
        text += PortAccess::GroupHint(path);
    if (reason.contains(QLatin1String("busy"))) {
        const QByteArray holder = PortAccess::Holder(path);
        if (!holder.isEmpty())
            text += " (held by " + holder + ")";
    }
    const QByteArray where = device.isEmpty() || reason.contains(device)
                                 ? portName
                                 : portName + " (" + device.toLocal8Bit() + ")";
    return where + ": " + text;
}

bool openCommandPort(ucCOMM& link, int port, qint32 baud, QByteArray& reason) {
    const QByteArray name = portName(port);
    // The reader is spoken to in packet mode; raw mode is only for terminal-like use.
    link.setMSCommMode(false);
    link.setCommPort(static_cast<short>(port));
    link.setBaudRate(baud);
    link.setPortOpen(true);
    if (!link.PortOpen()) {
        reason = "cannot open " + OpenFailureLine(name, {}, link.PortOpenError());
        return false;
    }
    if (!link.StartClean()) {
        reason = link.KeepsSending() ? name + ": " + ucCOMM::kKeepsSending
                                     : "cannot open " + name + ": the port closed at once";
        return false;
    }
    return true;
}
