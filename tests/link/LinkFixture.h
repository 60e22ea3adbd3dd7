#pragma once

#include "PtyPeer.h"
#include "SimProcess.h"
#include "TestClock.h"
#include "link/ucCOMM.h"

#include <QSignalSpy>
#include <gtest/gtest.h>
#include <memory>

using tkl482::test::ScopedPorts;

namespace tkl482::test {
// Lets the event loop run until pred() holds or ms have passed.
template <typename Pred> bool waitFor(Pred pred, int ms) {
    SystemTickSource real;
    const quint32 start = real.GetTickCount();
    while (!pred()) {
        if (real.GetTickCount() - start > static_cast<quint32>(ms))
            return false;
        real.DoEvents(10);
    }
    return true;
}
} // namespace tkl482::test

// A link on COM1, which is a pseudo-terminal whose other end the test plays.
class LinkFixture : public ::testing::Test {
protected:
    explicit LinkFixture(std::shared_ptr<TickSource> clock = std::make_shared<CountingClock>())
        : m_clock(std::move(clock)), m_map("COM1=" + m_peer.slavePath().toLocal8Bit()),
          m_link(nullptr, true, m_clock) {}

    void open(qint32 baud = 19200) {
        m_link.setCommPort(1);
        m_link.setBaudRate(baud);
        m_link.setPortOpen(true);
        ASSERT_TRUE(m_link.PortOpen());
    }

    template <typename Pred> bool waitFor(Pred pred, int ms = 2000) {
        return tkl482::test::waitFor(pred, ms);
    }

    // Writes bytes as the reader and returns once the link has read them and been told, on
    // whatever clock it runs.
    void deliver(const QByteArray& bytes) {
        const qsizetype before = m_peer.unreadByProgram();
        ASSERT_GE(before, 0) << "cannot look at the program's end of the line";
        m_peer.write(bytes);
        // No event runs meanwhile, so nobody reads: the bytes pile up at the program's end.
        SystemTickSource real;
        const quint32 start = real.GetTickCount();
        while (m_peer.unreadByProgram() < before + bytes.size()) {
            ASSERT_LT(real.GetTickCount() - start, 10000u) << "the bytes never reached the link";
            real.Sleep(1);
        }
        ASSERT_TRUE(waitFor([&] { return m_peer.unreadByProgram() == 0; }, 10000))
            << "the link never read the bytes";
        // The link hears of them from a queued call.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
    }

    PtyPeer m_peer;
    std::shared_ptr<TickSource> m_clock;
    ScopedPorts m_map;
    ucCOMM m_link;
};

// A link opened on a hand-set clock: the reader's bytes come at set moments of it, however busy
// the machine is.
class ScriptedLinkFixture : public LinkFixture {
protected:
    ScriptedLinkFixture() : LinkFixture(std::make_shared<ScriptedClock>()) {}
    void SetUp() override {
        m_peer.unreadByProgram(); // looks at the line from before the link opens it
        open();
    }
    ScriptedClock& clock() { return static_cast<ScriptedClock&>(*m_clock); }
};
