#include "cli/Interrupt.h"

#include "link/ucCOMM.h"

#include <QByteArray>
#include <QTimer>
#include <array>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {
// Shared with the signal handler: only lock-free atomics, plain descriptors and texts made
// before the handler is installed.
std::atomic<int> g_count{0};
std::atomic<int> g_last{0};
constexpr std::size_t kNoticeSize = 512;
std::array<char, kNoticeSize> g_intNotice{};
std::array<char, kNoticeSize> g_termNotice{};
std::size_t g_intLength = 0;
std::size_t g_termLength = 0;
int g_wake[2] = {-1, -1};
// How soon a link being written notices the second signal.
constexpr int kStopCheckMs = 20;
constexpr int kSignals[] = {SIGINT, SIGTERM};

std::size_t keep(std::array<char, kNoticeSize>& into, const QByteArray& text) {
    const std::size_t n = std::min(static_cast<std::size_t>(text.size()), kNoticeSize);
    std::memcpy(into.data(), text.constData(), n);
    return n;
}

extern "C" void onSignal(int signal) {
    const int n = g_count.fetch_add(1) + 1;
    g_last.store(signal);
    if (n == 1) {
        const bool term = signal == SIGTERM;
        [[maybe_unused]] const auto w =
            ::write(STDERR_FILENO, term ? g_termNotice.data() : g_intNotice.data(),
                    term ? g_termLength : g_intLength);
    }
    if (n >= 2) {
        // A third signal ends the program at once (one ignored at start stays so).
        for (const int s : kSignals) {
            struct sigaction now {};
            ::sigaction(s, nullptr, &now);
            if (now.sa_handler == onSignal) {
                struct sigaction plain {};
                plain.sa_handler = SIG_DFL;
                sigemptyset(&plain.sa_mask);
                ::sigaction(s, &plain, nullptr);
            }
        }
    }
    const char byte = 1;
    [[maybe_unused]] const auto w = ::write(g_wake[1], &byte, 1);
}
} // namespace

namespace Interrupt {

void install(const char* whatNow, const char* atOnceLeaves, bool belowProgress) {
    if (g_wake[0] < 0 && ::pipe2(g_wake, O_CLOEXEC | O_NONBLOCK) != 0)
        g_wake[0] = g_wake[1] = -1;
    const QByteArray start = belowProgress ? "\ntkl482ctl: " : "tkl482ctl: ";
    g_intLength = keep(g_intNotice, start + "Ctrl+C (SIGINT): " + whatNow +
                                        " (Ctrl+C again stops at once" + atOnceLeaves + ")\n");
    g_termLength =
        keep(g_termNotice, start + "SIGTERM: " + whatNow + " (a second SIGTERM stops at once" +
                               atOnceLeaves + ")\n");
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    for (const int s : kSignals) {
        struct sigaction before {};
        ::sigaction(s, nullptr, &before);
        // Ignored by whoever started the program (a job started with &): not ours to take.
        if (before.sa_handler == SIG_IGN)
            continue;
        ::sigaction(s, &action, nullptr);
    }
}

int count() {
    return g_count.load();
}

int lastSignal() {
    return g_last.load();
}

int endBySignal(int exitCode) {
    const int signal = lastSignal();
    if (signal == 0)
        return exitCode;
    std::fflush(stdout);
    std::fflush(stderr);
    struct sigaction plain {};
    plain.sa_handler = SIG_DFL;
    sigemptyset(&plain.sa_mask);
    ::sigaction(signal, &plain, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal);
    ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
    ::raise(signal);
    return exitCode; // the signal did not end the program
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
