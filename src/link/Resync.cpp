// ucCOMM: bringing the reader's replies back in step after an owed reply was given up.
#include "link/ucCOMM.h"

#include <QPointer>

namespace {
// Longer than the reply window, so that a reply still on its way shows up; the replies to
// the version questions of a failed round come within it too.
constexpr qint32 kQuietMs = 700;
// A reader that keeps talking is given up on after this long in one round.
constexpr qint32 kQuietLimitMs = 4000;
constexpr int kRounds = 2;

bool looksLikeVersion(const QByteArray& reply) {
    // "A", an optional comma, then two fields: what a register or card answer never is.
    return reply.startsWith('A') && reply.count(',') >= 1 && reply.size() > 3;
}

QByteArray versionText(const QByteArray& reply) {
    QByteArray text = reply.mid(1);
    if (text.startsWith(','))
        text.remove(0, 1);
    return text;
}
} // namespace

bool ucCOMM::discardUntilQuiet(qint32 quietMs, qint32 limitMs, bool& arrived) {
    arrived = false;
    m_comm.setInBufferCount(0);
    TimerOnPacket.stop();
    m_rxCount = 0;
    m_inPacket = false;
    m_packetDone = false;
    m_discarding = true;
    m_dataArrived = false;
    ++m_waitDepth;
    const quint32 start = m_ticks->GetTickCount();
    quint32 quietSince = start;
    for (;;) {
        if (m_dataArrived) {
            m_dataArrived = false;
            arrived = true;
            quietSince = m_ticks->GetTickCount();
        }
        const qint32 left = quietMs - elapsedSince(quietSince);
        if (left <= 0 || elapsedSince(start) >= limitMs || Cancel || m_stopRequested ||
            !m_comm.PortOpen())
            break;
        if (!eventPass(qMin(left, limitMs - elapsedSince(start))))
            return false;
    }
    --m_waitDepth;
    m_discarding = false;
    m_dataArrived = false;
    m_comm.setInBufferCount(0);
    return true;
}

bool ucCOMM::Resync() {
    const QPointer<ucCOMM> self(this);
    m_resyncing = true;
    bool inStep = false;
    for (int round = 0; round < kRounds && !inStep; ++round) {
        bool arrived = false;
        if (!discardUntilQuiet(kQuietMs, kQuietLimitMs, arrived))
            return false;
        if (Cancel || m_stopRequested || !m_comm.PortOpen())
            break;
        // Whatever was owed came or was dropped while the line was quiet.
        m_owedReplies = 0;
        m_owedMixed = false;
        m_dumpRestLeft = 0;
        const QByteArray first = SendVexaCMD("V");
        if (!self)
            return false;
        if (!looksLikeVersion(first) ||
            (!m_knownVersion.isEmpty() && versionText(first) != m_knownVersion))
            continue;
        const QByteArray second = SendVexaCMD("V");
        if (!self)
            return false;
        if (second != first)
            continue;
        // A reply still following would be the second question's: the first answer was an old
        // one, and the line is still one behind.
        if (!discardUntilQuiet(kQuietMs, kQuietLimitMs, arrived))
            return false;
        inStep = !arrived && m_owedReplies == 0 && m_comm.PortOpen();
    }
    m_resyncing = false;
    if (inStep) {
        m_outOfStep = false;
        m_owedReplies = 0;
    }
    return inStep;
}
