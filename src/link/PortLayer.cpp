// ucCOMM: construction, port selection, the open sequence and the line format.
#include "CommDeviceMap.h"
#include "LineFormat.h"
#include "NumberText.h"
#include "ucCOMM.h"

#include <cmath>

namespace {
constexpr qint32 kMinVexaTimeout = 150; // a set at or below this is ignored
constexpr char kOpenSpeed[] = "19200,";
constexpr int kReopenPauseMs = 50;
} // namespace

ucCOMM::ucCOMM(QObject* parent, bool active, std::shared_ptr<TickSource> ticks)
    : QObject(parent), ticks_(ticks ? std::move(ticks) : std::make_shared<SystemTickSource>()),
      active_(active) {
    TimerOnPacket.setInterval(100);
    TimerOnPacket.setSingleShot(false);
    TimerOnPacket.setTimerType(Qt::PreciseTimer); // silence is measured, not estimated
    connect(&TimerOnPacket, &QTimer::timeout, this, &ucCOMM::packetTimeout);
    connect(&comm_, &MSComm::OnComm, this, &ucCOMM::onCommNotification);

    msCommMode_ = true;
    setSettings(comm_.Settings());
    vexaTimeout_ = 500;
    ByteInterval = 0;
}

ucCOMM::~ucCOMM() {
    // A wait loop still running further up the stack ends at its next check.
    Cancel = true;
}

QByteArray ucCOMM::EnumCommPort(short iInx) const {
    const auto entries = CommDeviceMap::current();
    if (iInx < 0 || iInx >= entries.size())
        return {};
    const QByteArray& name = entries[iInx].name;
    // The system map holds short names only; anything longer reads as unreadable.
    if (name.size() > 7)
        return {};
    return name;
}

void ucCOMM::setVexaTimeout(qint32 ms) {
    if (ms > kMinVexaTimeout)
        vexaTimeout_ = ms;
}

void ucCOMM::setDTREnable(bool on) {
    if (comm_.PortOpen())
        comm_.setDTREnable(on);
}

void ucCOMM::setRTSEnable(bool on) {
    if (comm_.PortOpen())
        comm_.setRTSEnable(on);
}

void ucCOMM::setCommPort(short port) {
    if (comm_.PortOpen())
        comm_.setPortOpen(false);
    comm_.setCommPort(port);
}

void ucCOMM::setPortOpen(bool b) {
    if (!active_)
        return;
    // Any refusal of the serial control ends the sequence where it stands; callers
    // learn the outcome from PortOpen.
    if (comm_.PortOpen() == b)
        return;
    if (comm_.PortOpen()) {
        comm_.setPortOpen(false);
        ticks_->Sleep(kReopenPauseMs);
    }
    if (!comm_.setSettings(kOpenSpeed + lineParams_))
        return;
    comm_.setInputMode(MSComm::comInputModeBinary);
    comm_.setRThreshold(1);
    comm_.setDTREnable(true);
    comm_.setRTSEnable(true);
    if (comm_.PortOpen() != b && !comm_.setPortOpen(b))
        return;
    // The line runs at the stored speed, not at the 19200 of the control's string;
    // a speed the port does not accept leaves BaudRate at 0.
    if (comm_.PortOpen())
        SetBaudRate(baudRate_);
}

void ucCOMM::setBaudRate(qint32 n) {
    if (comm_.PortOpen()) {
        qint32 speed = n;
        if (SetBaudRate(speed))
            baudRate_ = GetPortBaudRate();
        return;
    }
    const QByteArray old = comm_.Settings();
    const auto comma = old.indexOf(',');
    const QByteArray rest = comma >= 0 ? old.mid(comma) : QByteArray();
    comm_.setSettings(QByteArray::number(n) + rest);
    baudRate_ = n;
}

QByteArray ucCOMM::Settings() const {
    return QByteArray::number(baudRate_) + ',' + lineParams_;
}

void ucCOMM::setSettings(const QByteArray& s) {
    QByteArray r;
    if (comm_.PortOpen()) {
        if (!SetCOMMSettings(s))
            return;
        r = GetCOMMSettings();
    } else {
        comm_.setSettings(s);
        r = comm_.Settings();
    }
    applySettingsResult(r);
}

void ucCOMM::applySettingsResult(const QByteArray& r) {
    const auto comma = r.indexOf(',');
    if (comma < 0)
        return;
    baudRate_ = NumberText::RoundToLong(NumberText::Val(r.left(comma)));
    lineParams_ = r.mid(comma + 1);
}

qint32 ucCOMM::RxCount() const {
    if (rxCount_ == 0 && msCommMode_)
        return comm_.InBufferCount();
    return rxCount_;
}

QByteArray ucCOMM::Text() {
    if (rxCount_ != 0)
        return TakeRxText();
    if (!msCommMode_)
        return {};
    if (comm_.PortOpen()) {
        comm_.setInputMode(MSComm::comInputModeText);
        QByteArray waiting = comm_.Input();
        comm_.setInputMode(MSComm::comInputModeBinary);
        return waiting;
    }
    return {};
}

void ucCOMM::setText(const QByteArray& s) {
    if (comm_.PortOpen())
        comm_.Output(s);
}

bool ucCOMM::SetBaudRate(qint32& lBaud) {
    CommState state;
    if (!comm_.GetCommState(state))
        return false;
    const bool accepted = (lBaud >= 75 && lBaud <= 256000) || lBaud % 300 == 0;
    if (!accepted)
        lBaud = 0;
    if (lBaud == 0)
        return false;
    state.BaudRate = lBaud;
    return comm_.SetCommState(state);
}

qint32 ucCOMM::GetPortBaudRate() const {
    CommState state;
    if (!comm_.GetCommState(state))
        return 0;
    return state.BaudRate;
}

QByteArray ucCOMM::GetCOMMSettings() const {
    CommState state;
    if (!comm_.GetCommState(state))
        return {};
    return LineFormat::portSettingsText(state);
}

bool ucCOMM::SetCOMMSettings(const QByteArray& s) {
    CommState state;
    if (!comm_.GetCommState(state))
        return false;
    bool taken = false;
    for (const QByteArray& raw : s.split(',')) {
        const QByteArray field = raw.trimmed();
        bool numeric = false;
        const double v = field.toDouble(&numeric);
        if (numeric) {
            if (v >= 75 && v <= 256000) {
                state.BaudRate = NumberText::RoundToLong(v);
                taken = true;
            } else if (v >= 4 && v <= 8) {
                state.ByteSize = static_cast<int>(v);
                taken = true;
            } else if (v == 1 || v == 1.5 || v == 2) {
                state.StopBits = v == 1 ? 0 : (v == 1.5 ? 1 : 2);
                taken = true;
            }
            continue;
        }
        if (field.isEmpty())
            continue;
        const int parity = LineFormat::parityCode(field[0]);
        if (parity >= 0) {
            state.Parity = parity;
            taken = true;
        }
    }
    if (!taken)
        return false;
    return comm_.SetCommState(state);
}
