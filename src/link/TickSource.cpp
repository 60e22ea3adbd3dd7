#include "link/TickSource.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

namespace {
QElapsedTimer& monotonicClock() {
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock;
}
} // namespace

SystemTickSource::SystemTickSource() : m_wake(std::make_unique<QTimer>()) {
    m_wake->setSingleShot(true);
    m_wake->setTimerType(Qt::PreciseTimer);
}

SystemTickSource::~SystemTickSource() = default;

quint32 SystemTickSource::GetTickCount() {
    // The cast keeps the low 32 bits, so the count wraps after about 49.7 days; compare ticks by
    // unsigned subtraction, not by size.
    return static_cast<quint32>(monotonicClock().elapsed());
}

void SystemTickSource::Sleep(quint32 ms) {
    QThread::msleep(ms);
}

void SystemTickSource::DoEvents(int maxWaitMs) {
    if (maxWaitMs <= 0) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        return;
    }
    // The timer's own event is what wakes the blocking pass when nothing else happens.
    m_wake->start(maxWaitMs);
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    m_wake->stop();
}
