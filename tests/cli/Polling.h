#pragma once

// Waiting in the command-line tests for what another process does: its output, the registers a
// virtual reader took. Each check is polled with a short sleep up to a generous limit, so a
// loaded machine only makes a test slower, never wrong.
#include "SimProcess.h"

#include <QDeadlineTimer>
#include <QThread>

namespace tkl482::test {

inline constexpr int kGenerousMs = 60000;

// Polls done() every stepMs until it holds (true) or ms have passed (false).
template <typename Done> bool pollUntil(Done done, int ms = kGenerousMs, int stepMs = 20) {
    const QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(static_cast<unsigned long>(stepMs));
    }
    return true;
}

// Until the reader has taken n register writes since its start or its last reset-log.
inline bool waitForWrites(const SimProcess& reader, qsizetype n) {
    return pollUntil([&] { return reader.writes().size() >= n; });
}

} // namespace tkl482::test
