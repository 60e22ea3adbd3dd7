#include "app/StartupProbe.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <cstdio>

namespace {
// Watches the window's first expose: the widgets have painted by the time it is handled.
class ExposeWatch : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Expose && !m_seen) {
            m_seen = true;
            QTimer::singleShot(0, qApp, [] {
                std::printf("%lld\n", static_cast<long long>(QDateTime::currentMSecsSinceEpoch()));
                std::fflush(stdout);
                QCoreApplication::quit();
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool m_seen = false;
};
} // namespace

void armStartupProbe(QWidget& window) {
    if (!qEnvironmentVariableIsSet("TKL482_STARTUP_PROBE"))
        return;
    window.winId(); // creates the native window to watch
    if (QWindow* handle = window.windowHandle())
        handle->installEventFilter(new ExposeWatch(&window));
}
