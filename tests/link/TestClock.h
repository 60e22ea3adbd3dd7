#pragma once

#include "TickSource.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <vector>

// A clock the test sets by hand. Pauses are recorded and move the clock on; event
// passes run what is pending without blocking.
class TestClock final : public TickSource {
public:
    quint32 now = 1000;
    std::vector<quint32> sleeps;
    int passes = 0;

    quint32 GetTickCount() override { return now; }
    void Sleep(quint32 ms) override {
        sleeps.push_back(ms);
        now += ms;
    }
    void DoEvents(int maxWaitMs) override {
        ++passes;
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        now += static_cast<quint32>(qMax(1, maxWaitMs));
    }
};

// The real clock, counting what the link asks of it.
class CountingClock final : public TickSource {
public:
    int passes = 0;
    std::vector<quint32> sleeps;

    quint32 GetTickCount() override { return real.GetTickCount(); }
    void Sleep(quint32 ms) override {
        sleeps.push_back(ms);
        real.Sleep(ms);
    }
    void DoEvents(int maxWaitMs) override {
        ++passes;
        real.DoEvents(maxWaitMs);
    }

private:
    SystemTickSource real;
};
