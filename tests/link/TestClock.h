#pragma once

#include "link/TickSource.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <functional>
#include <map>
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

// A hand-set clock on which a test schedules what happens when. An event pass ends at the
// pass's deadline or at the next scheduled moment, whichever comes first, as a real pass ends
// at the next event; a pass that finds a moment reached runs its action and takes no time. An
// action can take as long as the machine needs (say, until the program has read what it
// wrote): the link sees it happen at its moment all the same.
class ScriptedClock final : public TickSource {
public:
    quint32 now = 1000;

    void at(quint32 when, std::function<void()> action) {
        m_script.emplace(when, std::move(action));
    }

    quint32 GetTickCount() override { return now; }
    void Sleep(quint32 ms) override { now += ms; }
    void DoEvents(int maxWaitMs) override {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (!m_script.empty() && m_script.begin()->first <= now) {
            auto action = std::move(m_script.begin()->second);
            m_script.erase(m_script.begin());
            action();
            return;
        }
        quint32 next = now + static_cast<quint32>(qMax(1, maxWaitMs));
        if (!m_script.empty())
            next = qMin(next, m_script.begin()->first);
        now = next;
    }

private:
    std::multimap<quint32, std::function<void()>> m_script;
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
