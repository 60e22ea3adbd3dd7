#include "MSComm.h"

#include "CommDeviceMap.h"
#include "LineFormat.h"

#include <QMetaObject>

MSComm::MSComm(QObject* parent) : QObject(parent) {
    connect(&port_, &QSerialPort::readyRead, this, &MSComm::scheduleNotification);
    connect(&port_, &QSerialPort::errorOccurred, this, &MSComm::onPortError);
}

MSComm::~MSComm() = default;

void MSComm::setCommPort(short port) {
    if (port_.isOpen())
        port_.close();
    commPort_ = port;
}

QString MSComm::Device() const {
    return CommDeviceMap::deviceFor(commPort_);
}

bool MSComm::setPortOpen(bool open) {
    if (!open) {
        if (port_.isOpen())
            port_.close();
        return true;
    }
    if (port_.isOpen())
        return true;
    const QString device = Device();
    if (device.isEmpty())
        return false;
    port_.setPortName(device);
    if (!port_.open(QIODevice::ReadWrite))
        return false;
    if (!applySettings(settings_)) {
        port_.close();
        return false;
    }
    // Pseudo-terminals and some adapters have no modem lines; the port works without.
    port_.setDataTerminalReady(dtr_);
    port_.setRequestToSend(rts_);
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
    if (port_.isOpen() && !SetCommState(state))
        return false;
    settings_ = LineFormat::controlSettingsText(state);
    return true;
}

void MSComm::setRThreshold(int threshold) {
    rThreshold_ = threshold;
    // Bytes that came while notifications were off get a notification of their own.
    if (rThreshold_ >= 1 && InBufferCount() > 0)
        scheduleNotification();
}

int MSComm::InBufferCount() const {
    return port_.isOpen() ? static_cast<int>(port_.bytesAvailable()) : 0;
}

void MSComm::setInBufferCount(int count) {
    if (count == 0 && port_.isOpen()) {
        port_.clear(QSerialPort::Input);
        port_.readAll();
    }
}

int MSComm::OutBufferCount() const {
    return port_.isOpen() ? static_cast<int>(port_.bytesToWrite()) : 0;
}

QByteArray MSComm::Input() {
    if (!port_.isOpen())
        return {};
    QByteArray bytes = port_.readAll();
    bytesIn_ += bytes.size();
    return bytes;
}

void MSComm::Output(const QByteArray& data) {
    if (!port_.isOpen())
        return;
    bytesOut_ += port_.write(data);
    // Hand the bytes to the driver now: callers pause between bytes with the event
    // loop stopped, and the pause must happen on the line.
    port_.flush();
}

void MSComm::setDTREnable(bool on) {
    dtr_ = on;
    if (port_.isOpen())
        port_.setDataTerminalReady(on);
}

void MSComm::setRTSEnable(bool on) {
    rts_ = on;
    if (port_.isOpen())
        port_.setRequestToSend(on);
}

void MSComm::setBreak(bool on) {
    breakOn_ = on;
    if (port_.isOpen())
        port_.setBreakEnabled(on);
}

bool MSComm::CDHolding() const {
    return port_.isOpen() && (port_.pinoutSignals() & QSerialPort::DataCarrierDetectSignal);
}

bool MSComm::CTSHolding() const {
    return port_.isOpen() && (port_.pinoutSignals() & QSerialPort::ClearToSendSignal);
}

bool MSComm::DSRHolding() const {
    return port_.isOpen() && (port_.pinoutSignals() & QSerialPort::DataSetReadySignal);
}

bool MSComm::GetCommState(CommState& state) const {
    if (!port_.isOpen())
        return false;
    state.BaudRate = port_.baudRate();
    state.ByteSize = static_cast<int>(port_.dataBits());
    switch (port_.parity()) {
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
        state.Parity = -1;
        break;
    }
    switch (port_.stopBits()) {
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
    if (!port_.isOpen())
        return false;
    static constexpr QSerialPort::Parity parities[] = {
        QSerialPort::NoParity, QSerialPort::OddParity, QSerialPort::EvenParity,
        QSerialPort::MarkParity, QSerialPort::SpaceParity};
    static constexpr QSerialPort::StopBits stops[] = {
        QSerialPort::OneStop, QSerialPort::OneAndHalfStop, QSerialPort::TwoStop};
    if (state.BaudRate <= 0 || state.ByteSize < 5 || state.ByteSize > 8 || state.Parity < 0 ||
        state.Parity > 4 || state.StopBits < 0 || state.StopBits > 2)
        return false;
    const CommState before = [this] {
        CommState s;
        GetCommState(s);
        return s;
    }();
    const bool ok = port_.setBaudRate(state.BaudRate) &&
                    port_.setDataBits(static_cast<QSerialPort::DataBits>(state.ByteSize)) &&
                    port_.setParity(parities[state.Parity]) &&
                    port_.setStopBits(stops[state.StopBits]);
    if (!ok) {
        // All or nothing, like the system call it stands for.
        port_.setBaudRate(before.BaudRate);
        port_.setDataBits(static_cast<QSerialPort::DataBits>(before.ByteSize));
        if (before.Parity >= 0)
            port_.setParity(parities[before.Parity]);
        if (before.StopBits >= 0)
            port_.setStopBits(stops[before.StopBits]);
        port_.clearError();
    }
    return ok;
}

void MSComm::scheduleNotification() {
    // Notifications run from the event loop, never inside the port's own signal, so a
    // handler that waits for more data still sees it arrive.
    if (notificationPending_)
        return;
    notificationPending_ = true;
    QMetaObject::invokeMethod(this, &MSComm::deliverNotification, Qt::QueuedConnection);
}

void MSComm::deliverNotification() {
    notificationPending_ = false;
    if (rThreshold_ < 1 || InBufferCount() == 0)
        return;
    commEvent_ = comEvReceive;
    emit OnComm();
}

void MSComm::onPortError(QSerialPort::SerialPortError error) {
    // The device went away (unplugged, or the other end of a pseudo-terminal closed,
    // which reads as a read error): close it, or the dead descriptor would keep the
    // event loop busy with one error after another.
    if ((error == QSerialPort::ResourceError || error == QSerialPort::ReadError) && port_.isOpen())
        port_.close();
}
