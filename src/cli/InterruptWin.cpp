#include "cli/Interrupt.h"
#include "link/ucCOMM.h"

#include <QByteArray>
#include <QMetaObject>
#include <QObject>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>
#include <windows.h>

// Ctrl+C, Ctrl+Break and the console window's close button reach a console program through the
// console's control handler, which the system runs on a thread of its own: the same two steps
// as the signals elsewhere, counted the same way.
namespace {
std::atomic<int> g_count{0};
std::atomic<int> g_last{0};
// The notices, made before the handler is installed: one for Ctrl+C, one for the others.
QByteArray g_intNotice;
QByteArray g_otherNotice;
// How soon a link being written notices the second stop.
constexpr int kStopCheckMs = 20;

// The objects waiting for news of a stop; the handler's thread posts to them under the lock, so
// none goes while it is posted to.
std::mutex g_relaysMutex;
std::vector<QObject*> g_relays;

class Relay final : public QObject {
public:
    Relay(QObject& context, std::function<void()> handler)
        : QObject(&context), m_handler(std::move(handler)) {
        const std::lock_guard lock(g_relaysMutex);
        g_relays.push_back(this);
    }
    ~Relay() override {
        const std::lock_guard lock(g_relaysMutex);
        g_relays.erase(std::remove(g_relays.begin(), g_relays.end(), this), g_relays.end());
    }
    void run() { m_handler(); }

private:
    std::function<void()> m_handler;
};

int signalFor(DWORD event) {
    switch (event) {
    case CTRL_C_EVENT:
        return SIGINT;
    case CTRL_BREAK_EVENT:
        return SIGBREAK;
    default:
        return SIGTERM; // the console closes, the user logs off, the system shuts down
    }
}

BOOL WINAPI onControl(DWORD event) {
    const int n = g_count.fetch_add(1) + 1;
    g_last.store(signalFor(event));
    if (n >= 3)
        return FALSE; // a third one ends the program as usual
    if (n == 1) {
        const QByteArray& notice = event == CTRL_C_EVENT ? g_intNotice : g_otherNotice;
        DWORD written = 0;
        ::WriteFile(::GetStdHandle(STD_ERROR_HANDLE), notice.constData(),
                    static_cast<DWORD>(notice.size()), &written, nullptr);
    }
    const std::lock_guard lock(g_relaysMutex);
    for (QObject* relay : g_relays) {
        QMetaObject::invokeMethod(
            relay, [relay] { static_cast<Relay*>(relay)->run(); }, Qt::QueuedConnection);
    }
    return TRUE;
}
} // namespace

namespace Interrupt {

void install(const char* whatNow, const char* atOnceLeaves, bool belowProgress) {
    const QByteArray start = belowProgress ? "\ntkl482ctl: " : "tkl482ctl: ";
    g_intNotice =
        start + "Ctrl+C: " + whatNow + " (Ctrl+C again stops at once" + atOnceLeaves + ")\n";
    g_otherNotice =
        start + "Ctrl+Break: " + whatNow + " (a second one stops at once" + atOnceLeaves + ")\n";
    ::SetConsoleCtrlHandler(onControl, TRUE);
}

int count() {
    return g_count.load();
}

int lastSignal() {
    return g_last.load();
}

int endBySignal(int exitCode) {
    if (lastSignal() == 0)
        return exitCode;
    // Windows has no signal to end by: the status the system gives a program Ctrl+C ended,
    // which a calling script sees the same way.
    std::fflush(stdout);
    std::fflush(stderr);
    ::ExitProcess(static_cast<UINT>(STATUS_CONTROL_C_EXIT));
}

int wakeDescriptor() {
    return -1; // no descriptor here: whenSignalled carries the news
}

void whenSignalled(QObject& context, std::function<void()> handler) {
    new Relay(context, std::move(handler)); // owned by context
}

void stopOnSecond(ucCOMM& link) {
    auto* check = new QTimer(&link);
    QObject::connect(check, &QTimer::timeout, &link, [&link] {
        if (stoppedAtOnce())
            link.requestStop();
    });
    check->start(kStopCheckMs);
}

} // namespace Interrupt
