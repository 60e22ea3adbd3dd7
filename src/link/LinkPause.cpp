// ucCOMM: a pause between two commands that keeps the window alive.
#include "link/ucCOMM.h"

bool ucCOMM::Pause(qint32 ms) {
    if (m_stopRequested)
        return false;
    Cancel = false;
    const quint32 start = m_ticks->GetTickCount();
    ++m_waitDepth;
    bool full = true;
    for (;;) {
        const qint32 left = ms - elapsedSince(start);
        if (left <= 0)
            break;
        if (Cancel || m_stopRequested) {
            full = false;
            break;
        }
        if (!eventPass(left))
            return false;
    }
    --m_waitDepth;
    return full;
}
