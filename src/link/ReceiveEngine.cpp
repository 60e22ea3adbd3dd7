// ucCOMM: the receive engine. Block receive for dumps, raw mode, and the packet state
// machine over STX, CR, TAB and LF.
#include "VexaFrame.h"
#include "ucCOMM.h"

using namespace VexaFrame;

namespace {
constexpr qint32 kBufferStep = 101;
} // namespace

void ucCOMM::AppendRxByte(quint8 b) {
    if (rxCount_ >= rxBuffer_.size())
        rxBuffer_.resize(rxCount_ + kBufferStep);
    rxBuffer_[rxCount_] = static_cast<char>(b);
    ++rxCount_;
}

QByteArray ucCOMM::TakeRxText() {
    if (rxCount_ == 0)
        return {};
    QByteArray text = rxBuffer_.left(rxCount_);
    rxCount_ = 0;
    return text;
}

void ucCOMM::OnCommand() {
    TakeRxText();
}

void ucCOMM::packetTimeout() {
    TimerOnPacket.stop();
    const QByteArray text = TakeRxText();
    if (!text.isEmpty())
        emit OnPacket(text, -1);
}

void ucCOMM::restartPacketTimer() {
    TimerOnPacket.stop();
    TimerOnPacket.start();
}

void ucCOMM::onCommNotification() {
    if (comm_.CommEvent() != MSComm::comEvReceive) {
        if (msCommMode_)
            emit OnComm();
        return;
    }
    if (comm_.RThreshold() != 1 || comm_.InBufferCount() == 0)
        return;
    dataArrived_ = true;
    // Handlers below may run the event loop; a notification arriving meanwhile must
    // leave its bytes for the next one instead of interleaving with these.
    comm_.setRThreshold(0);
    const QByteArray bytes = comm_.Input();
    const qint32 n = static_cast<qint32>(bytes.size());
    qint32 s = 0;

    if (dumpActive_) {
        qint32 k = n;
        if (k > dumpLength_ - dumpOffset_)
            k = dumpLength_ - dumpOffset_;
        for (qint32 i = 0; i < k; ++i)
            dumpBuffer_[dumpOffset_ + i] = bytes[i];
        dumpOffset_ += k;
        if (dumpOffset_ >= dumpLength_) {
            dumpActive_ = false;
            dumpDone_ = true;
        }
        s = k;
    }

    if (msCommMode_) {
        for (qint32 i = s; i < n; ++i)
            AppendRxByte(static_cast<quint8>(bytes[i]));
        emit OnComm();
    } else {
        for (qint32 i = s; i < n; ++i)
            feedPacketByte(static_cast<quint8>(bytes[i]));
    }
    comm_.setRThreshold(1);
}

void ucCOMM::feedPacketByte(quint8 c) {
    switch (c) {
    case STX:
        if (rxCount_ > 0)
            packetTimeout();
        inPacket_ = true;
        packetDone_ = false;
        rxCount_ = 0;
        if (!waitingReply_)
            emit OnChar(c);
        break;
    case CR:
        packetDone_ = true;
        if (waitingReply_ && inPacket_)
            break; // the waiting command takes the reply from the buffer
        emit OnPacket(TakeRxText(), CR);
        rxCount_ = 0;
        break;
    case TAB:
    case LF:
        if (inPacket_) {
            emit OnPacket(TakeRxText(), c);
            rxCount_ = 0;
        } else {
            emit OnChar(c);
        }
        break;
    default:
        if (inPacket_) {
            AppendRxByte(c);
            if (!waitingReply_)
                restartPacketTimer();
        } else {
            emit OnChar(c);
        }
        break;
    }
}
