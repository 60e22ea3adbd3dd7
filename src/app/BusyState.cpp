/*
 * Decides what a close request does during an operation, and keeps the outer operation's state
 * across nested ones through the value that enter returns and the matching leave needs back.
 */
#include "app/BusyState.h"

BusyState::CloseStep BusyState::decideClose(bool busy, bool finishes, bool closePutOff,
                                            bool stopAsked, bool waitedForFailed) {
    if (!busy)
        return waitedForFailed ? CloseStep{Close::Refuse, true} : CloseStep{Close::Accept, false};
    if (finishes)
        return {Close::Wait, !closePutOff};
    return {Close::Stop, !stopAsked};
}

BusyState::Saved BusyState::enter(const char* operation, bool finishes) {
    const Saved outer{m_operation, m_finishes};
    ++m_depth;
    m_operation = operation;
    m_finishes = finishes;
    return outer;
}

void BusyState::leave(Saved outer) {
    --m_depth;
    m_operation = outer.operation;
    m_finishes = outer.finishes;
}

bool BusyState::takeDueClose(bool linkBusy) {
    // The request stays stored while something still runs, so a later call can deliver it.
    if (!m_closeWhenDone || running() || linkBusy)
        return false;
    m_closeWhenDone = false;
    return true;
}
