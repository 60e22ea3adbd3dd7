#include "app/StopSignals.h"

#include <QMetaObject>
#include <QPointer>
#include <QWidget>
#include <atomic>
#include <windows.h>

// Started from a console, the window hears Ctrl+C, Ctrl+Break and the console's closing
// through the console's control handler, on a thread of the system's: the first closes the
// window as its close button does, a second ends the program as usual.
namespace {
std::atomic<int> g_stops{0};
QWidget* g_window = nullptr; // lives until the program ends

BOOL WINAPI onControl(DWORD) {
    if (g_stops.fetch_add(1) > 0 || !g_window)
        return FALSE;
    QMetaObject::invokeMethod(g_window, &QWidget::close, Qt::QueuedConnection);
    return TRUE;
}
} // namespace

void closeOnStopSignals(QWidget& window) {
    g_window = &window;
    ::SetConsoleCtrlHandler(onControl, TRUE);
}
