#pragma once

#include "PtyPeer.h"
#include "SimProcess.h"
#include "TestClock.h"
#include "ucCOMM.h"

#include <QSignalSpy>
#include <gtest/gtest.h>
#include <memory>

using tkl482::test::ScopedPorts;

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

    // Lets the event loop run until pred() holds or ms have passed.
    template <typename Pred> bool waitFor(Pred pred, int ms = 2000) {
        SystemTickSource real;
        const quint32 start = real.GetTickCount();
        while (!pred()) {
            if (real.GetTickCount() - start > static_cast<quint32>(ms))
                return false;
            real.DoEvents(10);
        }
        return true;
    }

    PtyPeer m_peer;
    std::shared_ptr<TickSource> m_clock;
    ScopedPorts m_map;
    ucCOMM m_link;
};
