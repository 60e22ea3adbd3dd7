#include "TickSource.h"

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

SystemTickSource::SystemTickSource() : wake_(std::make_unique<QTimer>()) {
    wake_->setSingleShot(true);
    wake_->setTimerType(Qt::PreciseTimer);
}

SystemTickSource::~SystemTickSource() = default;

quint32 SystemTickSource::GetTickCount() {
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
    wake_->start(maxWaitMs);
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    wake_->stop();
}
