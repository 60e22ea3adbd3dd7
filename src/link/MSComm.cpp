#include "link/MSComm.h"

#include "link/CommDeviceMap.h"
#include "link/LineFormat.h"
#include "link/LinePoll.h"
#include "link/PortName.h"

#include <QMetaObject>

namespace {
// The three reasons a user can do something about, then the system's own words.
QString openErrorText(const QSerialPort& port) {
    const QString system = port.errorString();
    const bool busy = system.contains(QLatin1String("busy"), Qt::CaseInsensitive) ||
                      system.contains(QLatin1String("in use"), Qt::CaseInsensitive) ||
                      system.contains(QLatin1String("lock"), Qt::CaseInsensitive);
    switch (port.error()) {
    case QSerialPort::DeviceNotFoundError:
        return QStringLiteral("no such device");
    case QSerialPort::PermissionError:
        return busy ? QStringLiteral("busy, in use by another program")
                    : QString::fromLatin1(MSComm::kPermissionDenied) + QStringLiteral(" (") +
                          system + QLatin1Char(')');
    case QSerialPort::OpenError:
        return QStringLiteral("busy, already open");
    default:
        return busy ? QStringLiteral("busy (") + system + QLatin1Char(')') : system;
    }
}
} // namespace

MSComm::MSComm(QObject* parent) : QObject(parent) {
    connect(&m_port, &QSerialPort::readyRead, this, &MSComm::scheduleNotification);
    connect(&m_port, &QSerialPort::errorOccurred, this, &MSComm::onPortError);
}

MSComm::~MSComm() = default;

// An open port is closed even when the number stays the same; the new one is not opened here.
void MSComm::setCommPort(short port) {
    if (m_port.isOpen())
        closePort();
    m_commPort = port;
}

QString MSComm::Device() const {
    // Looked up at each call, so without a fixed list a changed mapping takes effect at the next
    // open.
    return CommDeviceMap::deviceFor(m_commPort, DeviceList());
}

QList<CommDeviceEntry> MSComm::DeviceList() const {
    return m_deviceList ? *m_deviceList : CommDeviceMap::current();
}

void MSComm::closePort() {
    m_poll.reset();
    m_polled.clear();
    m_port.close();
    // Break is a state of the open line; it ends with it.
    m_breakOn = false;
}

bool MSComm::setPortOpen(bool open) {
    if (!open) {
        if (m_port.isOpen())
            closePort();
        return true;
    }
    if (m_port.isOpen())
        return true;
    m_openError.clear();
    const QString device = Device();
    if (device.isEmpty()) {
        m_openError =
            QStringLiteral("no device is mapped to ") + QString::fromLatin1(portName(m_commPort));
        return false;
    }
    m_port.setPortName(device);
    if (!m_port.open(QIODevice::ReadWrite)) {
        m_openError = device + QStringLiteral(": ") + openErrorText(m_port);
        return false;
    }
    if (!applySettings(m_settings)) {
        m_openError = device + QStringLiteral(": the line settings were refused");
        closePort();
        return false;
    }
    // Pseudo-terminals and some adapters have no modem lines; the port works without.
    m_port.setDataTerminalReady(m_dtr);
    m_port.setRequestToSend(m_rts);
    m_poll = LinePoll::create(
        m_port,
        [this](const QByteArray& bytes) {
            m_polled += bytes;
            scheduleNotification();
        },
        [this] {
            // Later, from the event loop: the poll that calls this goes with the port.
            QMetaObject::invokeMethod(
                this, [this] { onPortError(QSerialPort::ResourceError); }, Qt::QueuedConnection);
        });
    return true;
}

bool MSComm::applySettings(const QByteArray& settings) {
    CommState state;
    if (!LineFormat::parseControlSettings(settings, state))
        return false;
    return SetCommState(state);
}

bool MSComm::setSettings(const QByteArray& settings) {
    CommState state;
    if (!LineFormat::parseControlSettings(settings, state))
        return false;
    // An open port must accept the values before they are stored, so a refusal keeps the old
    // string for the next open. While closed, only the syntax is checked, and the port's verdict
    // comes at open.
    if (m_port.isOpen() && !SetCommState(state))
        return false;
    // Stored in normal form, not as typed: "9600, N, 8, 1" reads back as "9600,n,8,1".
    m_settings = LineFormat::controlSettingsText(state);
    return true;
}

void MSComm::setRThreshold(int threshold) {
    m_rThreshold = threshold;
    // Bytes that came while notifications were off get a notification of their own.
    if (m_rThreshold >= 1 && InBufferCount() > 0)
        scheduleNotification();
}

int MSComm::InBufferCount() const {
    return m_port.isOpen() ? static_cast<int>(m_polled.size() + m_port.bytesAvailable()) : 0;
}

void MSComm::setInBufferCount(int count) {
    if (count == 0 && m_port.isOpen()) {
        m_port.clear(QSerialPort::Input);
        m_port.readAll();
        m_polled.clear();
    }
}

int MSComm::OutBufferCount() const {
    return m_port.isOpen() ? static_cast<int>(m_port.bytesToWrite()) : 0;
}

QByteArray MSComm::Input() {
    if (!m_port.isOpen())
        return {};
    QByteArray bytes = m_polled + m_port.readAll();
    m_polled.clear();
    m_bytesIn += bytes.size();
    return bytes;
}

void MSComm::Output(const QByteArray& data) {
    if (!m_port.isOpen())
        return;
    m_bytesOut += m_port.write(data);
    // Hand the bytes to the driver now: callers pause between bytes with the event
    // loop stopped, and the pause must happen on the line.
    m_port.flush();
}

void MSComm::setDTREnable(bool on) {
    // Remembered even while closed: setPortOpen raises or drops the line from this value.
    m_dtr = on;
    if (m_port.isOpen())
        m_port.setDataTerminalReady(on);
}

void MSComm::setRTSEnable(bool on) {
    m_rts = on;
    if (m_port.isOpen())
        m_port.setRequestToSend(on);
}

void MSComm::setBreak(bool on) {
    m_breakOn = on;
    if (m_port.isOpen())
        m_port.setBreakEnabled(on);
}

bool MSComm::CDHolding() const {
    // The open check comes first because the lines can be read only from an open port; a closed
    // one reports false.
    return m_port.isOpen() && (m_port.pinoutSignals() & QSerialPort::DataCarrierDetectSignal);
}

bool MSComm::CTSHolding() const {
    return m_port.isOpen() && (m_port.pinoutSignals() & QSerialPort::ClearToSendSignal);
}

bool MSComm::DSRHolding() const {
    return m_port.isOpen() && (m_port.pinoutSignals() & QSerialPort::DataSetReadySignal);
}

bool MSComm::GetCommState(CommState& state) const {
    if (!m_port.isOpen())
        return false;
    state.BaudRate = m_port.baudRate();
    state.ByteSize = static_cast<int>(m_port.dataBits());
    switch (m_port.parity()) {
    case QSerialPort::NoParity:
        state.Parity = 0;
        break;
    case QSerialPort::OddParity:
        state.Parity = 1;
        break;
    case QSerialPort::EvenParity:
        state.Parity = 2;
        break;
    case QSerialPort::MarkParity:
        state.Parity = 3;
        break;
    case QSerialPort::SpaceParity:
        state.Parity = 4;
        break;
    default:
        // A value without a code becomes -1, which portSettingsText turns into "" and SetCommState
        // refuses.
        state.Parity = -1;
        break;
    }
    switch (m_port.stopBits()) {
    case QSerialPort::OneStop:
        state.StopBits = 0;
        break;
    case QSerialPort::OneAndHalfStop:
        state.StopBits = 1;
        break;
    case QSerialPort::TwoStop:
        state.StopBits = 2;
        break;
    default:
        state.StopBits = -1;
        break;
    }
    return true;
}

bool MSComm::SetCommState(const CommState& state) {
    if (!m_port.isOpen())
        return false;
    static constexpr QSerialPort::Parity parities[] = {
        QSerialPort::NoParity, QSerialPort::OddParity, QSerialPort::EvenParity,
        QSerialPort::MarkParity, QSerialPort::SpaceParity};
    static constexpr QSerialPort::StopBits stops[] = {
        QSerialPort::OneStop, QSerialPort::OneAndHalfStop, QSerialPort::TwoStop};
    // Checked before the tables are indexed. Data bits start at 5 here, while the settings parser
    // also lets 4 through, so "9600,n,4,1" can be stored on a closed port but makes the next open
    // fail.
    if (state.BaudRate <= 0 || state.ByteSize < 5 || state.ByteSize > 8 || state.Parity < 0 ||
        state.Parity > 4 || state.StopBits < 0 || state.StopBits > 2)
        return false;
    // Must be read before the first setter runs, or there would be nothing to go back to.
    const CommState before = [this] {
        CommState s;
        GetCommState(s);
        return s;
    }();
    // The chain stops at the first refusal, with the earlier parameters already changed: if parity
    // is refused, speed and data bits are new and stop bits still old.
    const bool ok = m_port.setBaudRate(state.BaudRate) &&
                    m_port.setDataBits(static_cast<QSerialPort::DataBits>(state.ByteSize)) &&
                    m_port.setParity(parities[state.Parity]) &&
                    m_port.setStopBits(stops[state.StopBits]);
    if (!ok) {
        // All or nothing, like the system call it stands for.
        m_port.setBaudRate(before.BaudRate);
        m_port.setDataBits(static_cast<QSerialPort::DataBits>(before.ByteSize));
        // A code of -1 has no table entry, so that parameter is left alone.
        if (before.Parity >= 0)
            m_port.setParity(parities[before.Parity]);
        if (before.StopBits >= 0)
            m_port.setStopBits(stops[before.StopBits]);
        // Clears the error the refused setter left, so it isn't taken for a later one.
        m_port.clearError();
    }
    return ok;
}

void MSComm::scheduleNotification() {
    // Notifications run from the event loop, never inside the port's own signal, so a
    // handler that waits for more data still sees it arrive.
    if (m_notificationPending)
        return;
    // One queued call covers every arrival until it runs: three readyRead signals in a row give
    // one OnComm, with all their bytes waiting.
    m_notificationPending = true;
    QMetaObject::invokeMethod(this, &MSComm::deliverNotification, Qt::QueuedConnection);
}

void MSComm::deliverNotification() {
    // Cleared before the handler runs, so bytes arriving while it waits can queue the next
    // notification.
    m_notificationPending = false;
    // Things may have changed since queuing: the bytes read or discarded, the port closed, or the
    // threshold set to 0.
    if (m_rThreshold < 1 || InBufferCount() == 0)
        return;
    m_commEvent = comEvReceive;
    emit OnComm();
}

void MSComm::onPortError(QSerialPort::SerialPortError error) {
    // The device went away (unplugged, or the other end of a pseudo-terminal closed,
    // which reads as a read error): close it, or the dead descriptor would keep the
    // event loop busy with one error after another.
    if ((error == QSerialPort::ResourceError || error == QSerialPort::ReadError) &&
        m_port.isOpen()) {
        // Closed first, so a handler of DeviceLost already sees PortOpen as false. The open check
        // above keeps errors on a closed port from reporting a loss.
        closePort();
        emit DeviceLost();
    }
}
