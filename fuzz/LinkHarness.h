#pragma once

#include "PtyPeer.h"
#include "link/TickSource.h"
#include "link/ucCOMM.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <memory>

// Time for a fuzzed link: every pause moves a counter on at once, and so does an event pass in
// which nothing came: it blocks (briefly) for what the line delivers and is then taken to have
// waited all of its time. A pass that something ended takes a millisecond, as on a real line,
// so answers the fuzz input gives land inside their reply windows; a line that keeps talking
// cannot stop the clock for more than a few passes in a row. A silent reply costs a few
// milliseconds instead of its whole window.
class FuzzClock final : public TickSource {
public:
    FuzzClock() {
        m_wake.setSingleShot(true);
        m_wake.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_wake, &QTimer::timeout, [this] { m_woken = true; });
    }
    quint32 GetTickCount() override { return m_now; }
    void Sleep(quint32 ms) override { m_now += ms; }
    void DoEvents(int maxWaitMs) override {
        m_woken = false;
        m_wake.start(qBound(0, maxWaitMs, kRealWaitMs));
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        m_wake.stop();
        const bool eventful = !m_woken && ++m_eventfulPasses <= kEventfulPassLimit;
        if (!eventful)
            m_eventfulPasses = 0;
        m_now += eventful ? 1u : static_cast<quint32>(qMax(1, maxWaitMs));
    }

private:
    static constexpr int kRealWaitMs = 3;
    static constexpr int kEventfulPassLimit = 16;
    quint32 m_now = 1000;
    QTimer m_wake;
    bool m_woken = false;
    int m_eventfulPasses = 0;
};

// A link on COM1 whose far end is a pseudo-terminal the fuzz input plays.
struct LinkHarness {
    LinkHarness() : clock(std::make_shared<FuzzClock>()) {
        qputenv("TKL482_PORTS", "COM1=" + peer.slavePath().toLocal8Bit());
        link = std::make_unique<ucCOMM>(nullptr, true, clock);
        link->setCommPort(1);
        link->setBaudRate(19200);
        link->setPortOpen(true);
    }

    // Lets the line deliver what is on its way.
    void settle(int passes = 4) {
        for (int i = 0; i < passes; ++i)
            clock->DoEvents(1);
    }

    PtyPeer peer;
    std::shared_ptr<FuzzClock> clock;
    std::unique_ptr<ucCOMM> link;
};

// The application object the link's event passes need, made once per process.
inline void ensureApplication() {
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
}
