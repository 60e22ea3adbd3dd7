/*
 * Brings the link up, by scanning or on a named port, and asks the reader who it is. identify()
 * takes port and speed from the link and not from the options, so a scanned reader is described
 * like a named one; it belongs after a connect() that returned true.
 */
#include "ReaderSession.h"

#include "CommDeviceMap.h"

#include <QJsonValue>

QJsonObject ReaderIdentity::toJson() const {
    return {{"port", QString::fromLatin1(portName)},
            {"device", device},
            {"baud", baud},
            {"product", QString::fromLatin1(productName)},
            {"romSN", QString::fromLatin1(romSN)},
            {"romVersion", QString::fromLatin1(romVersion)}};
}

bool ReaderSession::connect(const ConnectOptions& options, QByteArray& reason) {
    // Packet mode, as the window runs the link.
    link_.setMSCommMode(false);
    if (options.port == 0) {
        if (!link_.AutoScan(kPattern, true, kSpeeds)) {
            reason = kNotFound;
            return false;
        }
        return true;
    }
    link_.setCommPort(static_cast<short>(options.port));
    link_.setBaudRate(options.baud > 0 ? options.baud : 19200);
    link_.setPortOpen(true);
    // This branch checks only that the port opened; whether a reader is on it shows in the answers
    // identify() gets.
    if (!link_.PortOpen()) {
        const QString device = CommDeviceMap::deviceFor(options.port);
        reason =
            "cannot open COM" + QByteArray::number(options.port) +
            (device.isEmpty() ? QByteArray(" (no such port)") : " (" + device.toLocal8Bit() + ")");
        return false;
    }
    return true;
}

ReaderIdentity ReaderSession::identify() {
    ReaderIdentity id;
    id.portName = "COM" + QByteArray::number(link_.CommPort());
    id.device = CommDeviceMap::deviceFor(link_.CommPort());
    id.baud = link_.BaudRate();
    const QByteArray polled = link_.Polling(0, true);
    const auto fields = polled.split(',');
    if (!polled.isEmpty())
        id.productName = fields.first();
    const QByteArray version = link_.GetVersion();
    const auto parts = version.split(',');
    // The answer counts only when it came in time and has exactly two fields: "123,1.0" gives
    // romSN 123 and romVersion 1.0, anything else leaves both empty.
    if (!link_.IsTimeout() && parts.size() == 2) {
        id.romSN = parts[0];
        id.romVersion = parts[1];
    }
    log_.line("COM Port: " + id.portName + " with " + link_.Settings());
    return id;
}
