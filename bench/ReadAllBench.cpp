// Time of a whole-configuration read against a virtual reader that sends at wire speed,
// compared with the least time the bytes need on the line (10 bits per byte).
//
//   bench_read_all SIM_PROGRAM SPEED [--populated]
#include "RegisterMap.h"
#include "modTKL482.h"
#include "ucCOMM.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>

namespace {
class NoProgress : public MessageSink {
public:
    void ShowMsg(const QByteArray&) override {}
};

// A configuration that makes a full read ask for as many registers as it can.
ReaderConfig busyConfig() {
    ReaderConfig c;
    c.Prefix = c.Postfix = c.OnRemove = "0123456789ABCDEF";
    c.BaudRate = 19200;
    c.Language = c.Delimiter = c.CardIDNumericSystem = 255;
    c.CardIDNumericSequence = c.EMCardIDNumericSequence = 255;
    for (auto& e : c.Convert)
        e = {3, "01020304050607", "0123456789ABCDEF"};
    return c;
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s SIM_PROGRAM SPEED [--populated]\n", argv[0]);
        return 2;
    }
    const QString speed = QString::fromLatin1(argv[2]);
    const bool populated = argc > 3 && QByteArray(argv[3]) == "--populated";
    // Made before the process and so destroyed after it: the directory that holds the link path
    // stays until the simulator is gone, on the early returns too.
    QTemporaryDir dir;
    QProcess sim;
    sim.start(QString::fromLocal8Bit(argv[1]), {"--link", dir.filePath("reader"), "--baud", speed,
                                                "--product", "TKL-482,00", "--pace"});
    // The first output is taken as the sign that the simulator is up; its text is not needed,
    // because the link path was chosen here.
    if (!sim.waitForReadyRead(5000)) {
        std::fprintf(stderr, "the virtual reader did not start\n");
        return 1;
    }
    // Must be set before the link opens its port: it makes port 1 below lead to the simulator's
    // path.
    qputenv("TKL482_PORTS", "COM1=" + dir.filePath("reader").toLocal8Bit());

    ucCOMM link;
    link.CommandInterval = 8;
    link.setCommPort(1);
    link.setBaudRate(speed.toInt());
    link.setMSCommMode(false);
    link.setPortOpen(true);
    NoProgress sink;
    modTKL482 mod;
    mod.InitTKL482(&sink, &link);
    if (populated) {
        ReaderConfig c = busyConfig();
        // busyConfig asks for 19200; writing that in a run at another speed would give the reader
        // a speed the link is not using.
        c.BaudRate = speed.toInt();
        if (!mod.SetTKL482Info(c, false)) {
            std::fprintf(stderr, "could not fill the reader\n");
            return 1;
        }
    }

    std::printf("%-6s %-9s %-6s %8s %8s %10s %7s\n", "speed", "content", "mode", "bytes", "time ms",
                "wire ms", "ratio");
    // The fill, if there was one, is over by now, so its bytes and time stay out of both rows.
    for (const bool quick : {true, false}) {
        ReaderConfig c;
        // The link keeps a running total, so this read's bytes are the difference between two
        // readings of it.
        const qint64 before = link.BytesOnLine();
        QElapsedTimer t;
        t.start();
        const bool ok = mod.GetTKL482Info(c, quick);
        const qint64 ms = t.elapsed();
        const qint64 bytes = link.BytesOnLine() - before;
        // For example, 960 bytes at 19200 need 960 * 10 * 1000 / 19200 = 500 ms, and a read that
        // took 550 ms gets the ratio 1.10.
        const double wireMs = bytes * 10.0 * 1000.0 / speed.toDouble();
        std::printf("%-6s %-9s %-6s %8lld %8lld %10.0f %7.2f%s\n", argv[2],
                    populated ? "populated" : "erased", quick ? "quick" : "full",
                    static_cast<long long>(bytes), static_cast<long long>(ms), wireMs, ms / wireMs,
                    ok ? "" : "  (read failed)");
    }
    sim.terminate();
    sim.waitForFinished(5000);
    return 0;
}
