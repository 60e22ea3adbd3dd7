// ucCOMM: the reader's command set (identity, registers, EEPROM dump).
#include "base/NumberText.h"
#include "link/DumpVote.h"
#include "link/VexaFrame.h"
#include "link/ucCOMM.h"

#include <QPointer>
#include <cctype>

namespace {
constexpr quint32 kRetryPauseMs = 50;
constexpr int kAttempts = 3;
constexpr qint32 kDumpWaitMs = 10000;
constexpr qint32 kDumpGraceMs = 500;
constexpr qint32 kDumpReportStep = 127;
// Arrivals re-arm the dump's wait as well; a line that trickles must still not hold it for
// ever. Beyond its own time a dump wait runs at most twice the image's wire time at the
// slowest speed, 2400 bit/s (10 bits a byte), plus one arrival window.
qint32 dumpStretchMs(qint32 bytes) {
    return 2 * bytes * 10 * 1000 / 2400 + kDumpGraceMs;
}
const QByteArray kDumpRequest("\x02\x59\x0D", 3);

// Registers below 256 are addressed with two hex digits, the rest with four.
QByteArray addressText(qint32 lAddr) {
    const auto digits = lAddr < 256 ? 2 : 4;
    return VexaFrame::Hex(static_cast<quint32>(lAddr), digits);
}

// "A" and exactly two hex digits. Anything else that begins with "A" (a truncated answer, one
// meant for another command) would otherwise be read as a value it does not carry; it is tried
// again like silence.
bool isRegisterValue(const QByteArray& reply) {
    auto hex = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
    return reply.size() == 3 && reply[0] == 'A' && hex(reply[1]) && hex(reply[2]);
}

// "A", an optional comma, then the text; anything else is "".
QByteArray acceptedText(const QByteArray& reply) {
    if (!reply.startsWith('A'))
        return {};
    QByteArray text = reply.mid(1);
    if (text.startsWith(','))
        text.remove(0, 1);
    return text;
}
} // namespace

QByteArray ucCOMM::GetVersion() {
    const QByteArray reply = SendVexaCMD("V");
    return acceptedText(reply);
}

QByteArray ucCOMM::Polling(quint8 bID, bool bNoID) {
    const QByteArray command = bNoID ? QByteArray("D") : "D" + VexaFrame::Hex(bID);
    const QPointer<ucCOMM> self(this);
    const QByteArray reply = SendVexaCMD(command);
    if (!self || !reply.startsWith('A'))
        return {};
    m_autoScanReceive = acceptedText(reply);
    return m_autoScanReceive;
}

bool ucCOMM::GetRegister(qint32 lAddr, quint8& bValue) {
    const QPointer<ucCOMM> self(this);
    const QByteArray command = "B" + addressText(lAddr);
    for (int attempt = 1; attempt <= kAttempts; ++attempt) {
        const QByteArray reply = SendVexaCMD(command, false, true);
        if (!self)
            return false;
        if (isRegisterValue(reply)) {
            bValue = static_cast<quint8>(NumberText::HexVal(reply.mid(1, 2)));
            return true;
        }
        emit OnError("GetRegister - Reg=" + QByteArray::number(lAddr) + ", Err=" + reply);
        // Out of step after a failed resynchronisation: asking again cannot help.
        if (!self || reply.startsWith('N') || m_stopRequested || m_outOfStep)
            return false;
        m_ticks->Sleep(kRetryPauseMs);
    }
    return false;
}

bool ucCOMM::SetRegister(qint32 lAddr, quint8 bValue) {
    const QByteArray command = "C" + addressText(lAddr) + "," + VexaFrame::Hex(bValue);
    const QByteArray prefix = "SetRegister - Reg=" + QByteArray::number(lAddr) + ", Err=";
    const QPointer<ucCOMM> self(this);
    for (int attempt = 1; attempt <= kAttempts; ++attempt) {
        const QByteArray reply = SendVexaCMD(command, true, false);
        if (!self)
            return false;
        if (reply == "A")
            return true;
        // Whatever the reader refused (a frame spoiled on the line is refused with one code or
        // another) or an answer spoiled on its way back: writing the same value again is
        // harmless, so the write is sent again, a bounded number of times.
        if (reply.startsWith('N')) {
            emit OnError(prefix + reply);
            if (!self || m_stopRequested || m_outOfStep)
                return false;
        } else {
            emit OnError(prefix + "Timeout");
            if (!self || m_stopRequested || m_outOfStep)
                return false;
        }
        m_ticks->Sleep(kRetryPauseMs);
    }
    return false;
}

bool ucCOMM::GetRegisterEx(qint32 lAddr, QByteArray& bValue, qint32 lCount, qint32 lStart,
                           bool bTerminalChar) {
    if (lCount == -1)
        lCount = static_cast<qint32>(bValue.size());
    if (lCount <= 0)
        return false;
    bool terminated = false;
    for (qint32 i = 0; i < lCount; ++i) {
        const qint32 index = lStart + i;
        if (index < 0 || index >= bValue.size())
            return false;
        if (terminated) {
            bValue[index] = 0;
            continue;
        }
        quint8 value = 0;
        if (!GetRegister(lAddr + i, value))
            return false;
        bValue[index] = static_cast<char>(value);
        if (bTerminalChar && (value == 0x00 || value == 0xFF))
            terminated = true;
    }
    return true;
}

bool ucCOMM::SetRegisterEx(qint32 lAddr, const QByteArray& bValue, qint32 lCount, qint32 lStart,
                           bool bTerminalChar) {
    if (lCount == -1)
        lCount = static_cast<qint32>(bValue.size());
    if (lCount <= 0)
        return false;
    for (qint32 i = 0; i < lCount; ++i) {
        const qint32 index = lStart + i;
        if (index < 0 || index >= bValue.size())
            return false;
        const auto value = static_cast<quint8>(bValue[index]);
        if (!SetRegister(lAddr + i, value))
            return false;
        if (bTerminalChar && (value == 0x00 || value == 0xFF))
            return true;
    }
    return true;
}

bool ucCOMM::GotoISP() {
    // The reader answers with a number; "" and text that is not a number read as false.
    const QByteArray reply = SendVexaCMD("X");
    const QByteArray word = reply.trimmed().toLower();
    if (word == "true")
        return true;
    return NumberText::Val(reply) != 0.0;
}

bool ucCOMM::Dump(QByteArray& bBuffer) {
    const QPointer<ucCOMM> self(this);
    const auto n = static_cast<qint32>(bBuffer.size());
    m_dumpLength = n;
    m_dumpImages.clear();
    if (n <= 0 || m_stopRequested)
        return false;
    // A reply that missed its command's window must not land in the image.
    if (m_comm.PortOpen() && owesReply()) {
        // A wait cut short (a cancel, a stop, the port gone) leaves the reply owed: no request.
        if (!settleLateReply() || !self || owesReply())
            return false;
        m_dumpLength = n;
    }
    // Replies that may be out of step would land in the image.
    if (m_outOfStep && m_comm.PortOpen()) {
        if (!Resync())
            return false;
        m_dumpLength = n;
    }
    // The rest of an image that stopped short can come after any quiet period. Taken for the
    // start of the next image it shifts that image, and the one after it the same way, so the
    // two compare equal: no image is taken until a command has gone out in between.
    if (m_dumpCutShort && m_comm.PortOpen() && m_dumpRestLeft > 0)
        return false;
    if (m_keepsSending && m_comm.PortOpen()) {
        bool alive = true;
        const bool quiet = quietAfterFlood(alive);
        if (!alive || !self || !quiet)
            return false;
        m_dumpLength = n;
    }
    // What the reader typed before the request is its own; it goes on as such.
    if (!drainInput())
        return false;
    m_dumpLength = n;
    m_command = "Y";
    m_dumpBuffer = QByteArray(n, '\0');
    m_dumpActive = true;
    m_dumpDone = false;
    m_dumpOffset = 0;

    m_dataArrived = false;
    m_comm.Output(kDumpRequest);
    m_dumpElapsed = 0;

    bool result = false;
    m_imageOverrun = false;
    bool completed = WaitDump(kDumpWaitMs);
    if (!self)
        return false;
    // An image is framed by silence: a byte right after its last one means that bytes ahead of
    // it shifted it. Such an image is not believed, nor offered for a vote.
    auto framed = [&](bool& alive) {
        const bool ok = imageFramed(alive);
        alive = alive && self;
        return ok;
    };
    if (completed) {
        bool alive = true;
        const bool ok = framed(alive);
        if (!alive)
            return false;
        if (!ok) {
            m_dumpActive = false;
            return false;
        }
    }
    if (completed && m_stopRequested) {
        // The operation ends before the second request; the first image is kept.
        bBuffer = m_dumpBuffer;
        m_dumpActive = false;
        return false;
    }
    if (completed) {
        bBuffer = m_dumpBuffer;
        m_dumpImages.push_back(m_dumpBuffer);
        m_dumpBuffer.fill('\0');
        m_dumpOffset = 0;
        m_dumpDone = false;
        m_dumpActive = true;
        m_comm.setInBufferCount(0);
        m_dataArrived = false;
        m_imageOverrun = false;
        m_comm.Output(kDumpRequest);
        completed = WaitDump(kDumpWaitMs);
        if (!self)
            return false;
        bool secondFramed = false;
        if (completed) {
            bool alive = true;
            secondFramed = framed(alive);
            if (!alive)
                return false;
        }
        if (completed && secondFramed) {
            m_dumpImages.push_back(m_dumpBuffer);
            result = true;
            for (qint32 i = 0; i < n; ++i) {
                if (m_dumpBuffer[i] == bBuffer[i])
                    continue;
                bool bAllow = false;
                emit OnDumpDifference(i, bAllow);
                if (!self)
                    return false;
                if (!bAllow) {
                    result = false;
                    break;
                }
            }
        }
        // A line the reader typed just before each request would start both images alike: an
        // image that starts like such a line is believed only when a third one agrees.
        if (completed && result && DumpVote::StartsLikeReaderLine(bBuffer) && !m_stopRequested) {
            m_dumpBuffer.fill('\0');
            m_dumpOffset = 0;
            m_dumpDone = false;
            m_dumpActive = true;
            m_dataArrived = false;
            m_imageOverrun = false;
            m_comm.Output(kDumpRequest);
            completed = WaitDump(kDumpWaitMs);
            if (!self)
                return false;
            bool thirdFramed = false;
            if (completed) {
                bool alive = true;
                thirdFramed = framed(alive);
                if (!alive)
                    return false;
            }
            if (completed && thirdFramed)
                m_dumpImages.push_back(m_dumpBuffer);
            result = completed && thirdFramed && m_dumpBuffer == bBuffer;
        }
    }
    // The rest of an image that stopped short may still come.
    if (!completed) {
        noteMissedReply();
        m_dumpCutShort = true;
        m_dumpRestLeft = m_dumpLength - m_dumpOffset;
    }
    m_dumpActive = false;
    return result;
}

bool ucCOMM::WaitDump(qint32 t) {
    const QPointer<ucCOMM> self(this);
    quint32 t0 = m_ticks->GetTickCount();
    const quint32 start = t0;
    Cancel = false;
    if (t < 1)
        t = m_vexaTimeout;
    const qint32 bound = t + dumpStretchMs(m_dumpLength);
    ++m_waitDepth;
    qint32 lastReport = 0;
    bool result = false;
    for (;;) {
        // Wake for the next progress report too, not only for data or the deadline.
        if (!eventPass(qMin(qMin(t, kDumpReportStep + 1), bound - elapsedSince(start))))
            return false;
        if (m_dumpDone) {
            result = true;
            break;
        }
        const int diff = elapsedSince(t0);
        m_dumpElapsed += diff;
        if (m_dumpElapsed - lastReport > kDumpReportStep) {
            emit OnDumpWait(m_dumpElapsed);
            if (!self)
                return false;
            lastReport = m_dumpElapsed;
        }
        t -= diff;
        if (m_dataArrived) {
            m_dataArrived = false;
            t = kDumpGraceMs;
        }
        t0 = m_ticks->GetTickCount();
        // A port closed under the wait (its device went) brings no more bytes.
        if (t < 1 || Cancel || elapsedSince(start) >= bound || !m_comm.PortOpen())
            break;
    }
    --m_waitDepth;
    return result;
}
