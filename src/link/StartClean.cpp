// ucCOMM: a port just opened starts with nothing left over from an earlier holder.
#include "ucCOMM.h"

#include <QPointer>

namespace {
// Long enough for a reply already on its way when the port opened to arrive; short beside a
// scan's own time. A device that never falls quiet is given up on after kCleanLimitMs.
constexpr qint32 kQuietMs = 150;
constexpr qint32 kCleanLimitMs = 500;
} // namespace

bool ucCOMM::StartClean() {
    if (!m_comm.PortOpen())
        return false;
    const QPointer<ucCOMM> self(this);
    m_comm.setInBufferCount(0);
    TimerOnPacket.stop();
    m_rxCount = 0;
    m_inPacket = false;
    m_packetDone = false;
    forgetMissedReply();
    m_discarding = true;
    m_dataArrived = false;
    Cancel = false; // as every wait: only a cancel asked for while it runs ends it
    ++m_waitDepth;
    const quint32 start = m_ticks->GetTickCount();
    quint32 quietSince = start;
    for (;;) {
        if (m_dataArrived) {
            m_dataArrived = false;
            quietSince = m_ticks->GetTickCount();
        }
        const qint32 left = kQuietMs - elapsedSince(quietSince);
        if (left <= 0 || elapsedSince(start) >= kCleanLimitMs || Cancel || m_stopRequested ||
            !m_comm.PortOpen())
            break;
        if (!eventPass(qMin(left, kCleanLimitMs - elapsedSince(start))))
            return false;
    }
    --m_waitDepth;
    m_discarding = false;
    m_dataArrived = false;
    m_comm.setInBufferCount(0);
    return m_comm.PortOpen();
}
