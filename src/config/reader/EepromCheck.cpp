/*
 * Tests the reader's EEPROM by writing a pattern, dumping it and comparing, and reports each step
 * to the sink. run gives beforeChange the chance to keep the contents, then takes the patterns in
 * turn until one fails or a stop is asked. The link is looked at again after calls that may wait,
 * because it can vanish meanwhile.
 */
#include "config/reader/EepromCheck.h"

#include "config/reader/MessageSink.h"
#include "link/VexaFrame.h"
#include "link/ucCOMM.h"

using namespace EepromCheckTexts;

namespace {
// The order decides what stays behind: after a passed test the whole EEPROM holds 0xFF, as the old
// contents are not put back here.
constexpr quint8 kPatterns[] = {0xA5, 0xFF};
} // namespace

EepromCheck::EepromCheck(ucCOMM& link, MessageSink& sink, std::function<bool()> cancelled)
    : m_link(&link), m_sink(sink), m_cancelled(std::move(cancelled)) {}

QByteArray EepromCheck::blockLine(quint8 bPattern, int start, bool ok) {
    return "Write 0x" + VexaFrame::Hex(bPattern) + " to EEPROM " + QByteArray::number(start) + "~" +
           QByteArray::number(start + kBlockSize - 1) + (ok ? " byte OK" : " byte NG");
}

bool EepromCheck::run() {
    m_sink.ShowMsg(kTestBegin);
    // What the test overwrites is kept first; without that nothing is overwritten.
    if (beforeChange) {
        const bool kept = beforeChange();
        if (!m_link)
            return false;
        if (!kept) {
            m_sink.ShowMsg(kTestNg);
            return false;
        }
    }
    bool passed = true;
    bool cancelled = false;
    for (const quint8 pattern : kPatterns) {
        passed = testPattern(pattern, cancelled);
        if (!m_link)
            return false;
        if (!passed || cancelled)
            break;
    }
    // Asks once more, because a stop may have come during the last dump, after the final question
    // in testPattern.
    passed = passed && !cancelled && !m_cancelled();
    m_sink.ShowMsg(passed ? kTestOk : kTestNg);
    return passed;
}

bool EepromCheck::cancelledNow(bool& bCancelled) {
    if (!m_cancelled())
        return false;
    m_sink.ShowMsg(kCancel);
    bCancelled = true;
    return true;
}

bool EepromCheck::testPattern(quint8 bPattern, bool& bCancelled) {
    QByteArray buffer(kEepromSize, static_cast<char>(bPattern));
    int failedBlock = -1;
    for (int start = 0; start < kEepromSize; start += kBlockSize) {
        if (!m_link->SetRegisterEx(start, buffer, kBlockSize, start, false)) {
            if (!m_link)
                return false;
            failedBlock = start;
            break;
        }
        if (!m_link)
            return false;
        if (cancelledNow(bCancelled))
            return false;
        m_sink.ShowMsg(blockLine(bPattern, start, true));
        // The count runs on across the patterns: 32 blocks each, so the second one reports 33 to
        // 64.
        if (onBlock)
            onBlock(++m_blocksDone, kBlocks);
    }
    // Also reached after a failed write, where a stop asked meanwhile is logged as a cancel and
    // not as a bad block.
    if (cancelledNow(bCancelled))
        return false;
    if (failedBlock >= 0) {
        m_sink.ShowMsg(blockLine(bPattern, failedBlock, false));
        return false;
    }
    // The buffer still holds the pattern just written. Clearing it keeps that from passing for
    // data read back.
    buffer.fill('\0');
    const bool dumped = m_link->Dump(buffer);
    if (!m_link)
        return false;
    if (!dumped) {
        m_sink.ShowMsg(kReadEepromNg);
        return false;
    }
    m_sink.ShowMsg(kReadEepromOk);
    if (buffer != QByteArray(kEepromSize, static_cast<char>(bPattern))) {
        m_sink.ShowMsg(kCheckEepromNg);
        return false;
    }
    m_sink.ShowMsg(kCheckEepromOk);
    return true;
}
