// ucCOMM: the receive engine. Block receive for dumps, raw mode, and the packet state
// machine over STX, CR, TAB and LF.
#include "link/VexaFrame.h"
#include "link/ucCOMM.h"

#include <QPointer>

using namespace VexaFrame;

namespace {
constexpr qint32 kBufferStep = 101;
} // namespace

bool ucCOMM::AppendRxByte(quint8 b) {
    // A line that streams without ever ending a packet (or a raw-mode reader that never takes
    // its bytes) must not grow the buffer without bound.
    if (m_rxCount >= kMaxHeldBytes)
        return false;
    if (m_rxCount >= m_rxBuffer.size())
        m_rxBuffer.resize(m_rxCount + kBufferStep);
    m_rxBuffer[m_rxCount] = static_cast<char>(b);
    ++m_rxCount;
    return true;
}

QByteArray ucCOMM::TakeRxText() {
    if (m_rxCount == 0)
        return {};
    QByteArray text = m_rxBuffer.left(m_rxCount);
    m_rxCount = 0;
    return text;
}

void ucCOMM::OnCommand() {
    TakeRxText();
}

void ucCOMM::packetTimeout() {
    TimerOnPacket.stop();
    const QByteArray text = TakeRxText();
    if (text.isEmpty())
        return;
    if (!m_waitingReply && owesReply()) {
        payOwedReply(); // an owed reply that lost its end
        return;
    }
    emit OnPacket(text, -1);
}

void ucCOMM::takeReply() {
    TimerOnPacket.stop();
    const QByteArray text = TakeRxText();
    m_inPacket = false;
    m_packetDone = false;
    if (owesReply() && !owedFor(m_command)) {
        payOwedReply(); // the answer to an earlier command, come late: not this command's
        return;
    }
    // An owed reply to this same command answers it; this one is owed instead.
    if (owesReply())
        m_lateReplySince = m_ticks->GetTickCount();
    m_replyText = text;
    m_replyReady = true;
}

void ucCOMM::restartPacketTimer() {
    TimerOnPacket.stop();
    TimerOnPacket.start();
}

void ucCOMM::onCommNotification() {
    if (m_comm.CommEvent() != MSComm::comEvReceive) {
        if (m_msCommMode)
            emit OnComm();
        return;
    }
    if (m_comm.RThreshold() != 1 || m_comm.InBufferCount() == 0)
        return;
    m_dataArrived = true;
    if (m_discarding) {
        m_comm.setInBufferCount(0);
        return;
    }
    // Handlers below may run the event loop; a notification arriving meanwhile must
    // leave its bytes for the next one instead of interleaving with these.
    m_comm.setRThreshold(0);
    const QByteArray bytes = m_comm.Input();
    const qint32 n = static_cast<qint32>(bytes.size());
    qint32 s = 0;

    if (m_dumpActive) {
        qint32 k = n;
        if (k > m_dumpLength - m_dumpOffset)
            k = m_dumpLength - m_dumpOffset;
        for (qint32 i = 0; i < k; ++i)
            m_dumpBuffer[m_dumpOffset + i] = bytes[i];
        m_dumpOffset += k;
        if (m_dumpOffset >= m_dumpLength) {
            m_dumpActive = false;
            m_dumpDone = true;
        }
        s = k;
    } else if (m_dumpRestLeft > 0) {
        // The rest of an image that stopped short: nobody's output.
        const qint32 k = qMin(n, m_dumpRestLeft);
        m_dumpRestLeft -= k;
        m_lateReplySince = m_ticks->GetTickCount();
        if (m_dumpRestLeft == 0) {
            payOwedReply();
            m_dumpCutShort = false;
        }
        s = k;
    }

    // A handler may destroy the link; then the rest of the bytes go with it.
    if (m_msCommMode) {
        // What does not fit is lost, as with a full port buffer, until the holder takes the text.
        for (qint32 i = s; i < n && AppendRxByte(static_cast<quint8>(bytes[i])); ++i) {
        }
        const QPointer<ucCOMM> self(this);
        emit OnComm();
        if (!self)
            return;
    } else {
        for (qint32 i = s; i < n; ++i) {
            if (!feedPacketByte(static_cast<quint8>(bytes[i])))
                return;
        }
    }
    m_comm.setRThreshold(1);
}

bool ucCOMM::feedPacketByte(quint8 c) {
    const QPointer<ucCOMM> self(this);
    switch (c) {
    case STX:
        if (m_rxCount > 0) {
            packetTimeout();
            if (!self)
                return false;
        }
        m_inPacket = true;
        m_packetDone = false;
        m_rxCount = 0;
        if (!m_waitingReply && !owesReply())
            emit OnChar(c);
        break;
    case CR:
        if (m_waitingReply && !m_replyReady && m_inPacket) {
            takeReply();
            break;
        }
        m_packetDone = true;
        if (!m_inPacket && owesReply()) {
            m_packetDone = false;
            break; // a loose byte while a reply is owed: part of it, not the reader's line
        }
        if (m_inPacket && owesReply()) {
            // A reply that came after its command gave up: nobody's line, not the reader's own.
            TimerOnPacket.stop();
            TakeRxText();
            payOwedReply();
            m_inPacket = false;
            m_packetDone = false;
            break;
        }
        emit OnPacket(TakeRxText(), CR);
        if (!self)
            return false;
        m_rxCount = 0;
        break;
    case TAB:
    case LF:
        if (m_inPacket && !m_waitingReply && owesReply()) {
            // Inside a reply that is owed these are its bytes: no line of the reader's.
            AppendRxByte(c);
        } else if (!m_inPacket && owesReply()) {
            // A loose byte while a reply is owed is no line of the reader's.
        } else if (m_inPacket) {
            emit OnPacket(TakeRxText(), c);
            if (!self)
                return false;
            m_rxCount = 0;
        } else {
            emit OnChar(c);
        }
        break;
    default:
        if (m_inPacket) {
            if (!AppendRxByte(c)) {
                // No reply or card line is anywhere near this long: hand on what is held as a
                // packet that ended without its end character, and go on collecting.
                TimerOnPacket.stop();
                emit OnPacket(TakeRxText(), -1);
                if (!self)
                    return false;
                AppendRxByte(c);
            }
            if (!m_waitingReply)
                restartPacketTimer();
        } else if (!owesReply()) {
            emit OnChar(c);
        }
        break;
    }
    return !self.isNull();
}
