// ucCOMM: one Vexa command transaction (frame, send, wait for the reply, verify).
#include "base/NumberText.h"
#include "link/VexaFrame.h"
#include "link/ucCOMM.h"

#include <QPointer>
#include <cstdlib>
#include <utility>

namespace {
constexpr qint32 kArrivalGraceMs = 500; // any arrival leaves the reader this long again
// Arrivals re-arm the window so that a reply that starts late can still finish; they must
// not hold a command for as long as a device keeps talking. One wait therefore ends at the
// latest this long after its own time has run out, arrivals or not. The longest reply (a
// few dozen bytes) takes under 0.2 s even at 2400 bit/s.
constexpr qint32 kReplyStretchMs = 1000;
// A reply owed by the reader is given up once it has sent nothing for this long. A busy reader
// answers in turn, each reply after the one before, so the time counts from the last sign of
// life: the missed wait's end, or the last owed reply that did come.
constexpr qint32 kLateReplyLimitMs = 3000;
constexpr qint32 kSpacingPauseLimit = 10;
constexpr char kPortClosed[] = "SendVexaCMD - Port is Close!";
constexpr char kOutOfStep[] =
    "SendVexaCMD - the reader's replies are out of step, command not sent";
} // namespace

quint8 ucCOMM::CalcChkSum(const QByteArray& szData, qint32 lngLen) const {
    const qint32 count = lngLen <= 0 ? static_cast<qint32>(szData.size())
                                     : qMin(lngLen, static_cast<qint32>(szData.size()));
    quint32 sum = 0;
    for (qint32 i = 0; i < count; ++i)
        sum += static_cast<quint8>(szData[i]);
    return static_cast<quint8>(sum & 0xFF);
}

int ucCOMM::elapsedSince(quint32 t0) const {
    const auto diff = static_cast<qint32>(m_ticks->GetTickCount() - t0);
    return std::abs(diff);
}

bool ucCOMM::eventPass(int maxWaitMs) {
    const QPointer<ucCOMM> self(this);
    // The clock must outlive this pass even when the link (its other owner) does not.
    const std::shared_ptr<TickSource> ticks = m_ticks;
    ticks->DoEvents(maxWaitMs);
    return !self.isNull();
}

void ucCOMM::noteMissedReply() {
    if (!owesReply()) {
        m_owedReplies = 0;
        m_owedMixed = false;
    } else if (m_command != m_owedCommand) {
        m_owedMixed = true; // a wait on the owed replies was cancelled before they came
    }
    ++m_owedReplies;
    m_owedCommand = m_command;
    m_lateReplySince = m_ticks->GetTickCount();
}

bool ucCOMM::owedFor(const QByteArray& command) const {
    return !m_owedMixed && command == m_owedCommand;
}

bool ucCOMM::owesReply() {
    if (m_owedReplies > 0 && elapsedSince(m_lateReplySince) >= kLateReplyLimitMs) {
        // The reply may still come, after any pause, ahead of the next command's: nothing is
        // believed until the replies are found in step again.
        m_owedReplies = 0;
        m_outOfStep = true;
    }
    return m_owedReplies > 0;
}

void ucCOMM::payOwedReply() {
    if (m_owedReplies > 0)
        --m_owedReplies;
    m_lateReplySince = m_ticks->GetTickCount();
}

bool ucCOMM::drainInput() {
    if (!m_comm.PortOpen() || m_comm.InBufferCount() == 0)
        return true;
    const QByteArray bytes = m_comm.Input();
    for (const char c : bytes) {
        if (!feedPacketByte(static_cast<quint8>(c)))
            return false;
    }
    return true;
}

bool ucCOMM::settleLateReply() {
    // Whatever comes now is no command's answer: the receive engine discards the owed replies
    // as they come and hands anything else on as data outside a command.
    ++m_waitDepth;
    for (;;) {
        if (!owesReply() || Cancel || m_stopRequested || !m_comm.PortOpen())
            break;
        const qint32 left = kLateReplyLimitMs - elapsedSince(m_lateReplySince);
        if (!eventPass(qMax(left, 1)))
            return false;
    }
    --m_waitDepth;
    return true;
}

QByteArray ucCOMM::SendVexaCMD(const QByteArray& szCMD, bool bTxChkSum, bool bRxChkSum,
                               qint32 lngCMDTimeout) {
    const QPointer<ucCOMM> self(this);
    const bool savedMode = m_msCommMode;
    m_inPacket = false;
    m_packetDone = false;
    m_replyReady = false;
    m_timedOut = false;
    Cancel = false;
    m_msCommMode = false;
    QByteArray result;

    if (m_active) {
        if (CommandInterval > 0) {
            const qint32 e = static_cast<qint32>(m_ticks->GetTickCount() - m_lastCommandTick);
            if (e < CommandInterval && CommandInterval - e < kSpacingPauseLimit)
                m_ticks->Sleep(static_cast<quint32>(CommandInterval - e));
        }
        // A retry of the command whose reply is owed need not wait: that reply answers it too.
        const QByteArray key = QByteArray(bRxChkSum ? "1" : "0") + szCMD;
        if (m_comm.PortOpen() && !m_stopRequested && owesReply() && !owedFor(key) &&
            !settleLateReply())
            return {};
        if (m_outOfStep && !m_resyncing && m_comm.PortOpen() && !Cancel && !m_stopRequested) {
            const bool inStep = Resync();
            if (!self)
                return {};
            if (!inStep) {
                // Any reply taken now could be another command's: the command is not sent.
                emit OnError(kOutOfStep);
                if (!self)
                    return {};
                m_timedOut = true;
                m_msCommMode = savedMode;
                return {};
            }
        }
        if (!drainInput())
            return {};
        m_command = key;
        // Cancelled during the quiet period, or the operation stopped: the command is not sent.
        const bool cancelled = Cancel || m_stopRequested;
        m_inPacket = false;
        m_packetDone = false;
        m_replyReady = false;
        m_replyText.clear();
        m_rxCount = 0;
        // A packet timer armed by data before this command would cut its reply.
        TimerOnPacket.stop();
        if (!m_comm.PortOpen()) {
            emit OnError(kPortClosed);
            if (!self)
                return {};
        } else if (cancelled) {
            m_timedOut = true;
        } else {
            m_dumpCutShort = false;
            QByteArray frame;
            frame.reserve(szCMD.size() + 4);
            frame.append(char(VexaFrame::STX)).append(szCMD);
            if (bTxChkSum)
                frame.append(VexaFrame::Hex(CalcChkSum(szCMD, 0)));
            frame.append(char(VexaFrame::CR));

            m_waitingReply = true;
            m_dataArrived = false;
            if (ByteInterval < 1) {
                m_comm.Output(frame);
            } else {
                for (qsizetype i = 0; i < frame.size(); ++i) {
                    m_comm.Output(frame.mid(i, 1));
                    if (i + 1 < frame.size())
                        m_ticks->Sleep(static_cast<quint32>(ByteInterval));
                }
            }

            const qint32 t =
                lngCMDTimeout == -1 || lngCMDTimeout < 0 ? m_vexaTimeout : lngCMDTimeout;
            if (t != 0) {
                const QByteArray reply = WaitPacket(t);
                if (!self)
                    return {};
                if (m_timedOut)
                    noteMissedReply();
                if (!bRxChkSum) {
                    result = reply;
                } else if (reply.size() >= 3) {
                    const qint32 body = static_cast<qint32>(reply.size()) - 2;
                    const quint32 sent = NumberText::HexVal(reply.right(2));
                    if (sent == CalcChkSum(reply, body))
                        result = reply.left(body);
                }
            }
            m_waitingReply = false;
        }
        m_lastCommandTick = m_ticks->GetTickCount();
    }

    m_inPacket = false;
    m_packetDone = false;
    m_msCommMode = savedMode;
    return result;
}

QByteArray ucCOMM::WaitPacket(qint32 t) {
    quint32 t0 = m_ticks->GetTickCount();
    const quint32 start = t0;
    Cancel = false;
    if (t <= 0)
        t = m_vexaTimeout;
    const qint32 bound = t + kReplyStretchMs;
    ++m_waitDepth;
    QByteArray result;
    for (;;) {
        if (!eventPass(qMin(t, bound - elapsedSince(start))))
            return {};
        // The receive engine sets the reply aside at its frame's end (takeReply).
        if (m_replyReady) {
            result = std::exchange(m_replyText, {});
            break;
        }
        t -= elapsedSince(t0);
        if (m_dataArrived) {
            m_dataArrived = false;
            t = kArrivalGraceMs;
        }
        t0 = m_ticks->GetTickCount();
        // A port closed under the wait (its device went) brings no reply any more.
        if (t <= 0 || Cancel || elapsedSince(start) >= bound || !m_comm.PortOpen())
            break;
    }
    --m_waitDepth;
    m_timedOut = !m_replyReady;
    return result;
}
