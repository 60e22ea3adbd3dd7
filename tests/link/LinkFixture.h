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
        : clock_(std::move(clock)), map_("COM1=" + peer_.slavePath().toLocal8Bit()),
          link_(nullptr, true, clock_) {}

    void open(qint32 baud = 19200) {
        link_.setCommPort(1);
        link_.setBaudRate(baud);
        link_.setPortOpen(true);
        ASSERT_TRUE(link_.PortOpen());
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

    PtyPeer peer_;
    std::shared_ptr<TickSource> clock_;
    ScopedPorts map_;
    ucCOMM link_;
};
