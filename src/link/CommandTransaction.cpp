// ucCOMM: one Vexa command transaction (frame, send, wait for the reply, verify).
#include "NumberText.h"
#include "VexaFrame.h"
#include "ucCOMM.h"

#include <cstdlib>

namespace {
constexpr qint32 kArrivalGraceMs = 500; // any arrival leaves the reader this long again
constexpr qint32 kSpacingPauseLimit = 10;
constexpr char kPortClosed[] = "SendVexaCMD - Port is Close!";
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

QByteArray ucCOMM::SendVexaCMD(const QByteArray& szCMD, bool bTxChkSum, bool bRxChkSum,
                               qint32 lngCMDTimeout) {
    const bool savedMode = m_msCommMode;
    m_inPacket = false;
    m_packetDone = false;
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
        m_rxCount = 0;
        if (!m_comm.PortOpen()) {
            emit OnError(kPortClosed);
        } else {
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
    Cancel = false;
    if (t <= 0)
        t = m_vexaTimeout;
    ++m_waitDepth;
    QByteArray result;
    for (;;) {
        m_ticks->DoEvents(t);
        if (m_inPacket && m_packetDone) {
            result = TakeRxText();
            break;
        }
        t -= elapsedSince(t0);
        if (m_dataArrived) {
            m_dataArrived = false;
            t = kArrivalGraceMs;
        }
        t0 = m_ticks->GetTickCount();
        if (t <= 0 || Cancel)
            break;
    }
    --m_waitDepth;
    m_timedOut = !m_packetDone;
    return result;
}
