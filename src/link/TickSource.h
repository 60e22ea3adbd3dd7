#pragma once

#include <QtGlobal>
#include <memory>

class QTimer;

// Millisecond clock, pause and event pump of the link. The waits of the link are
// written against this seam so that tests can drive time themselves.
class TickSource {
public:
    virtual ~TickSource() = default;

    // Milliseconds since some fixed point; wraps like a 32-bit counter.
    virtual quint32 GetTickCount() = 0;

    // Blocks the calling thread; no events run meanwhile.
    virtual void Sleep(quint32 ms) = 0;

    // Runs pending events of the thread's event loop. Blocks until at least one event
    // arrives or maxWaitMs has passed, so a waiting loop costs no CPU.
    virtual void DoEvents(int maxWaitMs) = 0;
};

// The real clock: a monotonic timer and Qt's event loop.
class SystemTickSource final : public TickSource {
public:
    SystemTickSource();
    ~SystemTickSource() override;

    quint32 GetTickCount() override;
    void Sleep(quint32 ms) override;
    void DoEvents(int maxWaitMs) override;

private:
    std::unique_ptr<QTimer> m_wake; // ends a blocking pass at the caller's deadline
};
