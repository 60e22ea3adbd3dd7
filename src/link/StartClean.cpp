// ucCOMM: a port just opened starts with nothing left over from an earlier holder.
#include "link/ucCOMM.h"

namespace {
// Long enough for a reply already on its way when the port opened to arrive; short beside a
// scan's own time. A device that never falls quiet is given up on after kCleanLimitMs.
constexpr qint32 kQuietMs = 150;
constexpr qint32 kCleanLimitMs = 500;
} // namespace

bool ucCOMM::StartClean() {
    if (!m_comm.PortOpen())
        return false;
    forgetMissedReply();
    Cancel = false; // as every wait: only a cancel asked for while it runs ends it
    bool arrived = false;
    if (!discardUntilQuiet(kQuietMs, kCleanLimitMs, arrived))
        return false;
    return m_comm.PortOpen();
}
