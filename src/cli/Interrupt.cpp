#include "cli/Interrupt.h"

#include "link/ucCOMM.h"

#include <QTimer>
#include <atomic>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {
// Shared with the signal handler: only lock-free atomics and plain descriptors.
std::atomic<int> g_count{0};
std::atomic<int> g_last{0};
const char* g_notice = nullptr;
std::size_t g_noticeLength = 0;
int g_wake[2] = {-1, -1};
// How soon a link being written notices the second signal.
constexpr int kStopCheckMs = 20;

extern "C" void onSignal(int signal) {
    const int n = g_count.fetch_add(1) + 1;
    g_last.store(signal);
    if (n == 1 && g_notice) {
        [[maybe_unused]] const auto w = ::write(STDERR_FILENO, g_notice, g_noticeLength);
    }
    if (n >= 2) {
        // A third signal ends the program at once.
        struct sigaction plain {};
        plain.sa_handler = SIG_DFL;
        sigemptyset(&plain.sa_mask);
        ::sigaction(SIGINT, &plain, nullptr);
        ::sigaction(SIGTERM, &plain, nullptr);
    }
    const char byte = 1;
    [[maybe_unused]] const auto w = ::write(g_wake[1], &byte, 1);
}
} // namespace

namespace Interrupt {

void install(const char* notice) {
    if (g_wake[0] < 0 && ::pipe2(g_wake, O_CLOEXEC | O_NONBLOCK) != 0)
        g_wake[0] = g_wake[1] = -1;
    g_notice = notice;
    g_noticeLength = notice ? std::strlen(notice) : 0;
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
}

int count() {
    return g_count.load();
}

int lastSignal() {
    return g_last.load();
}

int exitCode() {
    return 128 + lastSignal();
}

int wakeDescriptor() {
    return g_wake[0];
}

void stopOnSecond(ucCOMM& link) {
    // Parented to the link: it runs on the link's thread and goes with it.
    auto* check = new QTimer(&link);
    QObject::connect(check, &QTimer::timeout, &link, [&link] {
        if (stoppedAtOnce())
            link.requestStop();
    });
    check->start(kStopCheckMs);
}

} // namespace Interrupt
