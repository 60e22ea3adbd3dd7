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
    const auto diff = static_cast<qint32>(ticks_->GetTickCount() - t0);
    return std::abs(diff);
}

QByteArray ucCOMM::SendVexaCMD(const QByteArray& szCMD, bool bTxChkSum, bool bRxChkSum,
                               qint32 lngCMDTimeout) {
    const bool savedMode = msCommMode_;
    inPacket_ = false;
    packetDone_ = false;
    timedOut_ = false;
    Cancel = false;
    msCommMode_ = false;
    QByteArray result;

    if (active_) {
        if (CommandInterval > 0) {
            const qint32 e = static_cast<qint32>(ticks_->GetTickCount() - lastCommandTick_);
            if (e < CommandInterval && CommandInterval - e < kSpacingPauseLimit)
                ticks_->Sleep(static_cast<quint32>(CommandInterval - e));
        }
        rxCount_ = 0;
        if (!comm_.PortOpen()) {
            emit OnError(kPortClosed);
        } else {
            QByteArray frame;
            frame.reserve(szCMD.size() + 4);
            frame.append(char(VexaFrame::STX)).append(szCMD);
            if (bTxChkSum)
                frame.append(VexaFrame::Hex(CalcChkSum(szCMD, 0)));
            frame.append(char(VexaFrame::CR));

            waitingReply_ = true;
            dataArrived_ = false;
            if (ByteInterval < 1) {
                comm_.Output(frame);
            } else {
                for (qsizetype i = 0; i < frame.size(); ++i) {
                    comm_.Output(frame.mid(i, 1));
                    if (i + 1 < frame.size())
                        ticks_->Sleep(static_cast<quint32>(ByteInterval));
                }
            }

            const qint32 t =
                lngCMDTimeout == -1 || lngCMDTimeout < 0 ? vexaTimeout_ : lngCMDTimeout;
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
            waitingReply_ = false;
        }
        lastCommandTick_ = ticks_->GetTickCount();
    }

    inPacket_ = false;
    packetDone_ = false;
    msCommMode_ = savedMode;
    return result;
}

QByteArray ucCOMM::WaitPacket(qint32 t) {
    quint32 t0 = ticks_->GetTickCount();
    Cancel = false;
    if (t <= 0)
        t = vexaTimeout_;
    ++waitDepth_;
    QByteArray result;
    for (;;) {
        ticks_->DoEvents(t);
        if (inPacket_ && packetDone_) {
            result = TakeRxText();
            break;
        }
        t -= elapsedSince(t0);
        if (dataArrived_) {
            dataArrived_ = false;
            t = kArrivalGraceMs;
        }
        t0 = ticks_->GetTickCount();
        if (t <= 0 || Cancel)
            break;
    }
    --waitDepth_;
    timedOut_ = !packetDone_;
    return result;
}
