// ucCOMM: construction, port selection, the open sequence and the line format.
#include "base/NumberText.h"
#include "link/CommDeviceMap.h"
#include "link/LineFormat.h"
#include "link/PortPresence.h"
#include "link/ucCOMM.h"

#include <cmath>

namespace {
constexpr qint32 kMinVexaTimeout = 150; // a set at or below this is ignored
constexpr char kOpenSpeed[] = "19200,";
constexpr int kReopenPauseMs = 50;
} // namespace

ucCOMM::ucCOMM(QObject* parent, bool active, std::shared_ptr<TickSource> ticks)
    : QObject(parent), m_ticks(ticks ? std::move(ticks) : std::make_shared<SystemTickSource>()),
      m_active(active) {
    TimerOnPacket.setInterval(100);
    TimerOnPacket.setSingleShot(false);
    TimerOnPacket.setTimerType(Qt::PreciseTimer); // silence is measured, not estimated
    connect(&TimerOnPacket, &QTimer::timeout, this, &ucCOMM::packetTimeout);
    connect(&m_comm, &MSComm::OnComm, this, &ucCOMM::onCommNotification);
    connect(&m_comm, &MSComm::DeviceLost, this, &ucCOMM::deviceLost);
    if (m_active) {
        m_presence = std::make_unique<PortPresence>();
        connect(m_presence.get(), &PortPresence::DeviceArrival, this, &ucCOMM::onDeviceArrival);
        connect(m_presence.get(), &PortPresence::DeviceRemoveComplete, this,
                &ucCOMM::onDeviceRemoveComplete);
    }

    m_msCommMode = true;
    setSettings(m_comm.Settings());
    m_vexaTimeout = 500;
    ByteInterval = 0;
}

ucCOMM::~ucCOMM() {
    // A wait still running further up the stack notices the destruction after its event
    // pass and unwinds without touching the link.
    Cancel = true;
}

QByteArray ucCOMM::EnumCommPort(short iInx) const {
    const auto entries = m_comm.DeviceList();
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
        m_vexaTimeout = ms;
}

void ucCOMM::setDTREnable(bool on) {
    if (m_comm.PortOpen())
        m_comm.setDTREnable(on);
}

void ucCOMM::setRTSEnable(bool on) {
    if (m_comm.PortOpen())
        m_comm.setRTSEnable(on);
}

void ucCOMM::setBreak(bool on) {
    // A line signal of the open port, like DTR and RTS: nothing to keep while closed.
    if (m_comm.PortOpen())
        m_comm.setBreak(on);
}

void ucCOMM::setCommPort(short port) {
    forgetMissedReply(); // a reply on another line is not this line's
    if (m_comm.PortOpen())
        m_comm.setPortOpen(false);
    m_comm.setCommPort(port);
}

void ucCOMM::setPortOpen(bool b) {
    if (!m_active)
        return;
    // Any refusal of the serial control ends the sequence where it stands; callers
    // learn the outcome from PortOpen.
    if (m_comm.PortOpen() == b)
        return;
    forgetMissedReply(); // what the line owed goes with it
    if (m_comm.PortOpen()) {
        m_comm.setPortOpen(false);
        m_ticks->Sleep(kReopenPauseMs);
    }
    if (!m_comm.setSettings(kOpenSpeed + m_lineParams))
        return;
    m_comm.setInputMode(MSComm::comInputModeBinary);
    m_comm.setRThreshold(1);
    m_comm.setDTREnable(true);
    m_comm.setRTSEnable(true);
    if (m_comm.PortOpen() != b && !m_comm.setPortOpen(b))
        return;
    if (m_comm.PortOpen()) {
        // The lost device opens again: a removal owed for it is no longer owed.
        if (m_lostPortReported && m_comm.CommPort() == m_lostPort)
            m_lostPort = 0;
        // The port list may be another since the watching began (the variable changed).
        if (m_presence)
            m_presence->refresh();
    }
    // The line runs at the stored speed, not at the 19200 of the control's string;
    // a speed the port does not accept leaves BaudRate at 0.
    if (m_comm.PortOpen())
        SetBaudRate(m_baudRate);
}

void ucCOMM::setBaudRate(qint32 n) {
    if (m_comm.PortOpen()) {
        qint32 speed = n;
        const qint32 before = GetPortBaudRate();
        if (SetBaudRate(speed))
            m_baudRate = GetPortBaudRate();
        // A reply owed at the old speed reads as noise at the new one: no reason to wait for
        // it (AutoScan changes speed after every candidate that stayed silent).
        if (GetPortBaudRate() != before)
            forgetMissedReply();
        return;
    }
    const QByteArray old = m_comm.Settings();
    const auto comma = old.indexOf(',');
    const QByteArray rest = comma >= 0 ? old.mid(comma) : QByteArray();
    m_comm.setSettings(QByteArray::number(n) + rest);
    m_baudRate = n;
}

QByteArray ucCOMM::Settings() const {
    return QByteArray::number(m_baudRate) + ',' + m_lineParams;
}

void ucCOMM::setSettings(const QByteArray& s) {
    QByteArray r;
    if (m_comm.PortOpen()) {
        if (!SetCOMMSettings(s))
            return;
        r = GetCOMMSettings();
    } else {
        // A string the control refuses changes nothing, not even by re-reading the
        // control's own string, whose speed may differ from ours.
        if (!m_comm.setSettings(s))
            return;
        r = m_comm.Settings();
    }
    applySettingsResult(r);
}

void ucCOMM::applySettingsResult(const QByteArray& r) {
    const auto comma = r.indexOf(',');
    if (comma < 0)
        return;
    m_baudRate = NumberText::RoundToLong(NumberText::Val(r.left(comma)));
    m_lineParams = r.mid(comma + 1);
}

qint32 ucCOMM::RxCount() const {
    if (m_rxCount == 0 && m_msCommMode)
        return m_comm.InBufferCount();
    return m_rxCount;
}

QByteArray ucCOMM::Text() {
    if (m_rxCount != 0)
        return TakeRxText();
    if (!m_msCommMode)
        return {};
    if (m_comm.PortOpen()) {
        m_comm.setInputMode(MSComm::comInputModeText);
        QByteArray waiting = m_comm.Input();
        m_comm.setInputMode(MSComm::comInputModeBinary);
        return waiting;
    }
    return {};
}

void ucCOMM::setText(const QByteArray& s) {
    if (m_comm.PortOpen())
        m_comm.Output(s);
}

bool ucCOMM::SetBaudRate(qint32& lBaud) {
    CommState state;
    if (!m_comm.GetCommState(state))
        return false;
    const bool accepted = (lBaud >= 75 && lBaud <= 256000) || lBaud % 300 == 0;
    if (!accepted)
        lBaud = 0;
    if (lBaud == 0)
        return false;
    state.BaudRate = lBaud;
    return m_comm.SetCommState(state);
}

qint32 ucCOMM::GetPortBaudRate() const {
    CommState state;
    if (!m_comm.GetCommState(state))
        return 0;
    return state.BaudRate;
}

QByteArray ucCOMM::GetCOMMSettings() const {
    CommState state;
    if (!m_comm.GetCommState(state))
        return {};
    return LineFormat::portSettingsText(state);
}

bool ucCOMM::SetCOMMSettings(const QByteArray& s) {
    CommState state;
    if (!m_comm.GetCommState(state))
        return false;
    if (!LineFormat::applySettingsFields(s, state))
        return false;
    return m_comm.SetCommState(state);
}
