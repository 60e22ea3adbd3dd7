// ucCOMM: a port just opened starts with nothing left over from an earlier holder.
#include "link/ucCOMM.h"

namespace {
// A port its last holder left in step: only what the reader typed meanwhile can be there.
constexpr qint32 kInStepQuietMs = 5;
// Otherwise long enough for a reply already on its way when the port opened to show; short
// beside a scan's own time. A device that never falls quiet is given up on after
// kCleanLimitMs.
constexpr qint32 kQuietMs = 150;
constexpr qint32 kCleanLimitMs = 2000;
} // namespace

bool ucCOMM::StartClean() {
    if (!m_comm.PortOpen())
        return false;
    forgetMissedReply();
    m_keepsSending = false;
    Cancel = false; // as every wait: only a cancel asked for while it runs ends it
    bool arrived = false;
    bool quiet = false;
    if (!m_proofPending && m_recordInStep) {
        if (!discardUntilQuiet(kInStepQuietMs, kInStepQuietMs, arrived, &quiet))
            return false;
        if (!arrived)
            return m_comm.PortOpen();
    }
    // Replies owed to an earlier holder may still come, after any pause: the first exchange
    // must show that the line is in step.
    m_proofPending = true;
    if (!discardUntilQuiet(kQuietMs, kCleanLimitMs, arrived, &quiet))
        return false;
    if (!quiet && !Cancel && !m_stopRequested && m_comm.PortOpen()) {
        m_keepsSending = true;
        return false;
    }
    return m_comm.PortOpen();
}
