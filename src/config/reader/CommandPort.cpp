/*
 * Opens a serial port for reader commands and words the reason when that fails. Mode, port number
 * and speed are set before the port is opened; after that the port must be open and StartClean
 * must succeed. The reason is written on failure only.
 */
#include "config/reader/CommandPort.h"

#include "link/ucCOMM.h"

#include <QString>

QByteArray OpenFailureLine(const QByteArray& portName, const QString& device,
                           const QString& reason) {
    QString text = reason;
    if (text.contains(QLatin1String("permission denied")))
        text += QStringLiteral(" - serial ports belong to the group dialout");
    // The device is added only when it is known and the reason does not name it already.
    const QByteArray where = device.isEmpty() || text.contains(device)
                                 ? portName
                                 : portName + " (" + device.toLocal8Bit() + ")";
    return where + ": " + text.toLocal8Bit();
}

bool openCommandPort(ucCOMM& link, int port, qint32 baud, QByteArray& reason) {
    const QByteArray name = "COM" + QByteArray::number(port);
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
        reason = "cannot open " + name + ": the port closed at once";
        return false;
    }
    return true;
}
