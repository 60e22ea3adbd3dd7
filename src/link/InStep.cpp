// ucCOMM: knowing that the reader's replies are in step with this holder's commands: the port
// record a holder leaves, the proof of the first exchange, a line that never falls quiet, and
// an image framed by silence.
#include "link/PortRecord.h"
#include "link/ReplyShape.h"
#include "link/ucCOMM.h"

#include <QPointer>
#include <algorithm>

namespace {
// Long enough for the reply to a command sent by an earlier holder and answered in turn behind
// the one just taken to start arriving.
constexpr qint32 kProofQuietMs = 150;
// A device that never falls quiet for that long is given up on after this long.
constexpr qint32 kProofLimitMs = 1500;
// One more chance for a line that kept sending, before each command.
constexpr qint32 kFloodQuietMs = 100;
constexpr qint32 kFloodLimitMs = 600;
// After an image: a few byte times at the line's speed (10 bits a byte), and a little for the
// system to deliver them.
constexpr qint32 kFrameBytes = 3;
constexpr qint32 kFrameSlackMs = 3;
constexpr qint32 kFrameLimitMs = 1000;
} // namespace

void ucCOMM::holdPortRecord() {
    m_recordKey = PortRecord::DeviceKey(m_comm.Device());
    m_recordInStep = PortRecord::LeftInStep(m_recordKey);
    m_mayOweUnseen = false;
    m_keepsSending = false;
    m_proofPending = false;
    PortRecord::Hold(m_recordKey);
}

bool ucCOMM::leavesInStep() {
    return m_owedReplies == 0 && m_dumpRestLeft == 0 && !m_dumpCutShort && !m_outOfStep &&
           !m_mayOweUnseen && !m_keepsSending && !m_proofPending && !m_waitingReply;
}

void ucCOMM::leavePortRecord() {
    PortRecord::Leave(m_recordKey, leavesInStep());
    m_recordKey.clear();
    m_recordInStep = false;
}

bool ucCOMM::proveInStep(const QByteArray& command, const QByteArray& reply, bool& alive) {
    const QPointer<ucCOMM> self(this);
    bool arrived = false;
    bool quiet = false;
    alive = discardUntilQuiet(kProofQuietMs, kProofLimitMs, arrived, &quiet) && self;
    if (!alive)
        return false;
    if (!quiet && !Cancel && !m_stopRequested && m_comm.PortOpen()) {
        m_keepsSending = true;
        return false;
    }
    if (arrived || !quiet || !ReplyShape::Fits(command, reply))
        return false;
    m_proofPending = false;
    m_mayOweUnseen = false;
    return true;
}

bool ucCOMM::quietAfterFlood(bool& alive) {
    const QPointer<ucCOMM> self(this);
    bool arrived = false;
    bool quiet = false;
    alive = discardUntilQuiet(kFloodQuietMs, kFloodLimitMs, arrived, &quiet) && self;
    if (!alive)
        return false;
    if (!quiet)
        return false;
    m_keepsSending = false;
    // What came before the quiet may have held replies: the next exchange proves the line.
    m_proofPending = true;
    return true;
}

bool ucCOMM::imageFramed(bool& alive) {
    alive = true;
    // Bytes beyond the image came with its end; they went on as the reader's own.
    if (std::exchange(m_imageOverrun, false))
        return false;
    const qint32 baud = std::max<qint32>(m_baudRate, 300);
    const qint32 quietMs = kFrameSlackMs + (kFrameBytes * 10 * 1000 + baud - 1) / baud;
    bool arrived = false;
    bool quiet = false;
    const QPointer<ucCOMM> self(this);
    alive = discardUntilQuiet(quietMs, kFrameLimitMs, arrived, &quiet) && self;
    if (!alive)
        return false;
    if (!quiet && !Cancel && !m_stopRequested && m_comm.PortOpen())
        m_keepsSending = true;
    if (arrived || !quiet)
        return false;
    m_proofPending = false;
    return true;
}
