// ucCOMM: serial ports that come and go, and the link's own port among them.
#include "base/NumberText.h"
#include "link/PortPresence.h"
#include "link/ucCOMM.h"

#include <QMetaObject>
#include <QPointer>
#include <limits>

namespace {
constexpr char kPlugIn[] = " is plug-in";
constexpr char kRemoved[] = " is removed";
constexpr char kRemovedAndClosed[] = " is removed and closed";

// The port number of a notification: a port whose name holds "COM" (any case), numbered by
// the number right after it (none reads as 0). False for anything else.
bool portNumberOf(qint32 lDeviceType, const QByteArray& szDeviceName, short& n) {
    if (lDeviceType != PortPresence::kDeviceTypePort)
        return false;
    const auto at = szDeviceName.toUpper().indexOf("COM");
    if (at < 0)
        return false;
    const qint32 value = NumberText::RoundToLong(NumberText::Val(szDeviceName.mid(at + 3)));
    // No port carries a number beyond the 16-bit range; such a name is no port's.
    if (value < std::numeric_limits<short>::min() || value > std::numeric_limits<short>::max())
        return false;
    n = static_cast<short>(value);
    return true;
}
} // namespace

void ucCOMM::raisePortEvent(short n, const char* text) {
    QByteArray szMessage = "COM" + QByteArray::number(n) + text;
    emit OnPort(n, szMessage);
}

void ucCOMM::onDeviceArrival(qint32 lDeviceType, const QByteArray& szDeviceName) {
    short n = 0;
    if (!portNumberOf(lDeviceType, szDeviceName, n))
        return;
    // The device the link lost is back: its removal is no longer owed.
    if (n == m_lostPort && m_lostPortReported)
        m_lostPort = 0;
    raisePortEvent(n, kPlugIn);
}

void ucCOMM::onDeviceRemoveComplete(qint32 lDeviceType, const QByteArray& szDeviceName) {
    short n = 0;
    if (!portNumberOf(lDeviceType, szDeviceName, n))
        return;
    const char* text = kRemoved;
    if (n == m_comm.CommPort() && m_comm.PortOpen()) {
        // Straight on the serial control: no pause, nothing else of the open sequence.
        forgetMissedReply();
        m_comm.setPortOpen(false);
        text = kRemovedAndClosed;
    } else if (m_lostPort != 0 && n == m_lostPort) {
        // The link closed this port itself when the device failed; one line tells of both.
        const bool reported = m_lostPortReported;
        m_lostPort = 0;
        if (reported)
            return;
        text = kRemovedAndClosed;
    }
    raisePortEvent(n, text);
}

void ucCOMM::deviceLost() {
    // Called from inside the port's error report: note it now (a removal notification that
    // comes first must know the port was open), tell of it from the event loop.
    forgetMissedReply();
    const short n = m_comm.CommPort();
    m_lostPort = n;
    m_lostPortReported = false;
    QMetaObject::invokeMethod(
        this, [this, n] { reportLostPort(n); }, Qt::QueuedConnection);
}

void ucCOMM::reportLostPort(short n) {
    if (m_lostPort != n || m_lostPortReported)
        return; // the system's removal notification came first and told of it
    m_lostPortReported = true;
    raisePortEvent(n, kRemovedAndClosed);
}
