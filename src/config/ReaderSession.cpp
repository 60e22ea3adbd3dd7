#include "ReaderSession.h"

#include "CommDeviceMap.h"

ReaderSession::ReaderSession(ucCOMM& link, MessageSink* sink) : m_link(link), m_sink(sink) {
    m_link.CommandInterval = kCommandInterval;
    m_link.ByteInterval = kByteInterval;
}

bool ReaderSession::scan() {
    // The reader is spoken to in packet mode; raw mode is only for terminal-like use.
    m_link.setMSCommMode(false);
    return m_link.AutoScan(kPattern, true, kSpeeds);
}

bool ReaderSession::connect(const ConnectOptions& options, QByteArray& reason) {
    if (options.port == 0) {
        if (!scan()) {
            reason = kNotFound;
            return false;
        }
        return true;
    }
    m_link.setMSCommMode(false);
    m_link.setCommPort(static_cast<short>(options.port));
    m_link.setBaudRate(options.baud > 0 ? options.baud : 19200);
    m_link.setPortOpen(true);
    if (!m_link.PortOpen()) {
        const QString device = CommDeviceMap::deviceFor(options.port);
        reason =
            "cannot open COM" + QByteArray::number(options.port) +
            (device.isEmpty() ? QByteArray(" (no such port)") : " (" + device.toLocal8Bit() + ")");
        return false;
    }
    return true;
}

QByteArray ReaderSession::portLabel() const {
    return "COM" + QByteArray::number(m_link.CommPort()) + " with " + m_link.Settings();
}

ReaderIdentity ReaderSession::identify() {
    ReaderIdentity id;
    id.portName = "COM" + QByteArray::number(m_link.CommPort());
    id.device = CommDeviceMap::deviceFor(m_link.CommPort());
    id.baud = m_link.BaudRate();
    const QByteArray polled = m_link.Polling(0, true);
    const auto fields = polled.split(',');
    if (!polled.isEmpty())
        id.productName = fields.first();
    const QByteArray version = m_link.GetVersion();
    const auto parts = version.split(',');
    if (!m_link.IsTimeout() && parts.size() == 2) {
        id.romSN = parts[0];
        id.romVersion = parts[1];
    }
    if (m_sink)
        m_sink->ShowMsg("COM Port: " + portLabel());
    return id;
}
