// CPU cost of waiting for a reader that never answers: one command with the default
// 500 ms reply wait, repeated, measured in process CPU time against wall time.
#include "link/ucCOMM.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {
double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
        std::fprintf(stderr, "no pseudo-terminal\n");
        return 1;
    }
    qputenv("TKL482_PORTS", QByteArray("COM1=") + ptsname(master));
    ucCOMM link;
    link.setCommPort(1);
    link.setPortOpen(true);
    if (!link.PortOpen()) {
        std::fprintf(stderr, "cannot open the port\n");
        return 1;
    }
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 6;
    QElapsedTimer wall;
    wall.start();
    const double cpu0 = cpuSeconds();
    for (int i = 0; i < rounds; ++i)
        link.SendVexaCMD("V");
    const double cpu = cpuSeconds() - cpu0;
    const double seconds = wall.elapsed() / 1000.0;
    std::printf("%d silent waits: wall %.3f s, CPU %.4f s, %.2f%% of one core\n", rounds, seconds,
                cpu, 100.0 * cpu / seconds);
    ::close(master);
    return 0;
}
