// tkl482-sim: a virtual TKL482 reader on a pseudo-terminal.
#include "sim/Options.h"
#include "sim/SimServer.h"

#include <csignal>
#include <cstdio>
#include <exception>
#include <signal.h>

namespace {

volatile std::sig_atomic_t stopRequested = 0;

void requestStop(int) {
    stopRequested = 1;
}

} // namespace

int main(int argc, char** argv) {
    int exitCode = 0;
    const auto settings = sim::parseOptions(argc, argv, exitCode);
    if (!settings) {
        return exitCode;
    }
    struct sigaction action {};
    action.sa_handler = requestStop;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
    try {
        sim::SimServer server(*settings);
        // Whoever started us waits for this line, so it must not sit in a buffer.
        std::printf("%s\n", server.devicePath().c_str());
        std::fflush(stdout);
        server.run(stopRequested);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "tkl482-sim: %s\n", error.what());
        return 1;
    }
    return 0;
}
