// Times the reader exchanges against virtual readers that send at wire speed and take a set time
// for each EEPROM write, compared with the least time the exchange can take: every byte on the
// line (both directions, 10 bits per byte), the modelled EEPROM writes, and the reply windows
// that AutoScan must wait out on ports and speeds where no reader answers.
//
//   bench_link SIM_PROGRAM [WRITE_MS]
//
// One line per exchange and speed; a last line with the program's CPU time during a full
// read-all at 2400 bit/s as a share of its wall time. Columns are separated by '|' so that
// bench/run can put them in a table.
#include "config/reader/ReaderSession.h"
#include "config/reader/modTKL482.h"
#include "link/ucCOMM.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>
#include <memory>
#include <sys/resource.h>
#include <vector>

namespace {
constexpr int kReplyWindowMs = 500; // AutoScan's wait on a port where nothing answers

class NoProgress : public MessageSink {
public:
    void ShowMsg(const QByteArray&) override {}
};

double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// A configuration that differs from an erased reader in every setting and fills every entry.
ReaderConfig busyConfig(qint32 speed) {
    ReaderConfig c;
    c.Prefix = c.Postfix = c.OnRemove = "0123456789ABCDEF";
    c.BaudRate = speed;
    c.Language = 3;
    c.Delimiter = 2;
    c.CardIDNumericSystem = 0;
    c.CardIDNumericSequence = c.EMCardIDNumericSequence = 0;
    c.DisplayCardType = c.CardSNConvert = c.UseRightKeypad = c.IDWithoutLeadingZeros = true;
    for (auto& f : c.Filter)
        f = {2, 6};
    for (auto& e : c.Convert)
        e = {3, "01020304050607", "0123456789ABCDEF"};
    return c;
}

// A virtual reader on a link path, answering control commands on its standard input.
class Sim {
public:
    Sim(const QString& program, const QString& linkPath, qint32 speed, int writeMs,
        const QStringList& extra = {}) {
        m_process.start(program, QStringList{"--link", linkPath, "--baud", QString::number(speed),
                                             "--product", "TKL-482,00", "--pace", "--write-ms",
                                             QString::number(writeMs), "--stdin"} +
                                     extra);
        if (!m_process.waitForReadyRead(5000))
            throw std::runtime_error("the virtual reader did not start");
        m_process.readLine(); // its terminal's path
    }
    ~Sim() {
        m_process.terminate();
        m_process.waitForFinished(5000);
    }
    QByteArray control(const QByteArray& command) {
        m_process.write(command + "\n");
        while (!m_process.canReadLine())
            if (!m_process.waitForReadyRead(5000))
                return {};
        return m_process.readLine().trimmed();
    }
    // Register writes and commands (frames other than dump requests) since the last call.
    struct Counts {
        int writes = 0;
        int commands = 0;
    };
    Counts takeCounts() {
        const QByteArray answer = control("counters");
        control("reset-log");
        auto field = [&](const QByteArray& name) {
            const int at = answer.indexOf(name + "=");
            return at < 0 ? 0 : answer.mid(at + name.size() + 1).split(' ').front().toInt();
        };
        return {field("writes"), field("frames") - field("dumps")};
    }

private:
    QProcess m_process;
};

struct Row {
    QByteArray exchange;
    qint32 speed;
    qint64 bytes;
    int writes;
    int commands;
    int silentWindows;
    qint64 ms;
    bool ok;
};

// The limit as bytes, writes and silent windows give it; then the same with the pause the reader
// needs between the end of one command and the start of the next (the link's command spacing).
void print(const Row& r, int writeMs) {
    const double limitMs =
        r.bytes * 10.0 * 1000.0 / r.speed + r.writes * writeMs + r.silentWindows * kReplyWindowMs;
    const double spacedMs = limitMs + qMax(0, r.commands - 1) * ReaderSession::kCommandInterval;
    std::printf("%s|%d|%lld|%d|%d|%lld|%.0f|%.2f|%.0f|%.2f%s\n", r.exchange.constData(), r.speed,
                static_cast<long long>(r.bytes), r.writes, r.commands, static_cast<long long>(r.ms),
                limitMs, r.ms / limitMs, spacedMs, r.ms / spacedMs, r.ok ? "" : " (failed)");
    std::fflush(stdout);
}

// Runs one exchange on the link, counting its bytes and time.
Row measure(const QByteArray& name, qint32 speed, ucCOMM& link, Sim& sim,
            const std::function<bool()>& exchange) {
    sim.takeCounts();
    const qint64 before = link.BytesOnLine();
    QElapsedTimer t;
    t.start();
    const bool ok = exchange();
    const qint64 ms = t.elapsed();
    const Sim::Counts counts = sim.takeCounts();
    return {name, speed, link.BytesOnLine() - before, counts.writes, counts.commands, 0, ms, ok};
}

void benchOneReader(const QString& program, qint32 speed, int writeMs, double* cpuShare) {
    QTemporaryDir dir;
    const QString path = dir.filePath("reader");
    Sim sim(program, path, speed, writeMs);
    qputenv("TKL482_PORTS", "COM1=" + path.toLocal8Bit());

    ucCOMM link;
    ReaderSession session(link);
    link.setCommPort(1);
    link.setBaudRate(speed);
    link.setMSCommMode(false);
    link.setPortOpen(true);
    NoProgress sink;
    modTKL482 mod;
    mod.InitTKL482(&sink, &link);
    ReaderConfig got;
    ReaderConfig changed = busyConfig(speed);
    QByteArray image(512, '\0');

    print(measure("Quick read-all, erased reader", speed, link, sim,
                  [&] { return mod.GetTKL482Info(got, true); }),
          writeMs);
    print(measure("Full read-all, erased reader", speed, link, sim,
                  [&] { return mod.GetTKL482Info(got, false); }),
          writeMs);
    print(measure("Quick write, every setting changed", speed, link, sim,
                  [&] { return mod.SetTKL482Info(changed, true); }),
          writeMs);
    print(measure("Quick write, nothing changed", speed, link, sim,
                  [&] { return mod.SetTKL482Info(changed, true); }),
          writeMs);
    print(measure("Verified dump", speed, link, sim, [&] { return link.Dump(image); }), writeMs);
    print(measure("Quick read-all, full reader", speed, link, sim,
                  [&] { return mod.GetTKL482Info(got, true); }),
          writeMs);
    const double cpuBefore = cpuSeconds();
    const Row full = measure("Full read-all, full reader", speed, link, sim,
                             [&] { return mod.GetTKL482Info(got, false); });
    if (cpuShare != nullptr)
        *cpuShare = (cpuSeconds() - cpuBefore) * 1000.0 / full.ms;
    print(full, writeMs);

    // The reader found again on the port and speed of the last scan (one scan first, so that
    // they are this reader's).
    link.setPortOpen(false);
    link.AutoScan(ReaderSession::kPattern, true, ReaderSession::kSpeeds);
    link.setPortOpen(false);
    print(measure(
              "AutoScan, reader on the remembered port", speed, link, sim,
              [&] { return link.AutoScan(ReaderSession::kPattern, true, ReaderSession::kSpeeds); }),
          writeMs);
}

// Four ports where nothing answers come first in the map; the reader waits on the fifth at
// 2400 bit/s. Every speed of every silent port costs one reply window, and so does the
// remembered speed on the fifth.
void benchFifthPort(const QString& program, int writeMs) {
    QTemporaryDir dir;
    std::vector<std::unique_ptr<Sim>> sims;
    QByteArray map;
    for (int port = 1; port <= 5; ++port) {
        const QString path = dir.filePath(QStringLiteral("reader%1").arg(port));
        const QStringList extra = port < 5 ? QStringList{"--silent"} : QStringList{};
        sims.push_back(std::make_unique<Sim>(program, path, 2400, writeMs, extra));
        map += (map.isEmpty() ? "" : ";") + QByteArray("COM") + QByteArray::number(port) + "=" +
               path.toLocal8Bit();
    }
    qputenv("TKL482_PORTS", map);
    ucCOMM link;
    ReaderSession session(link);
    const int speeds = static_cast<int>(QByteArray(ReaderSession::kSpeeds).count(',')) + 1;
    Row r = measure("AutoScan, reader on the fifth port", 2400, link, *sims.back(), [&] {
        return link.AutoScan(ReaderSession::kPattern, true, ReaderSession::kSpeeds);
    });
    r.silentWindows = 4 * speeds + 1;
    print(r, writeMs);
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s SIM_PROGRAM [WRITE_MS]\n", argv[0]);
        return 2;
    }
    const QString program = QString::fromLocal8Bit(argv[1]);
    const int writeMs = argc > 2 ? QByteArray(argv[2]).toInt() : 5;
    // AutoScan remembers the last port and speed per user: keep this run's apart.
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    try {
        std::printf(
            "exchange|speed|bytes|writes|commands|ms|limit ms|ratio|with spacing ms|ratio\n");
        double cpuShare = 0.0;
        benchOneReader(program, 19200, writeMs, nullptr);
        benchOneReader(program, 2400, writeMs, &cpuShare);
        benchFifthPort(program, writeMs);
        std::printf("CPU share, full read-all at 2400|%.2f%%\n", cpuShare * 100.0);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
