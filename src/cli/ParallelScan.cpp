#include "cli/ParallelScan.h"

#include "cli/CliLog.h"
#include "cli/ConnectedReader.h"
#include "config/reader/ReaderSession.h"
#include "link/ucCOMM.h"

#include <QThread>
#include <QTimer>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

namespace {
// How soon a probe that is no longer needed notices it, while it waits for an answer.
constexpr int kStopCheckMs = 20;

struct Shared {
    std::mutex mutex;
    std::condition_variable changed;
    std::atomic<bool> stop{false};
};

struct PortProbe {
    ReaderPort port;
    bool running = true;
    ReaderSearch::PortResult result;
};

// On the probe's own thread: the link lives and dies there, and the port closes with it.
void probePort(PortProbe& probe, const QList<QByteArray>& speeds, bool quiet, Shared& shared) {
    ucCOMM link;
    ReaderSession session(link);
    CliLog log(quiet);
    log.follow(link);
    QTimer stopCheck;
    QObject::connect(&stopCheck, &QTimer::timeout, &link, [&] {
        if (shared.stop.load())
            link.requestStop();
    });
    stopCheck.start(kStopCheckMs);

    link.setMSCommMode(false);
    ReaderSearch::Hooks hooks;
    hooks.ask = ReaderSession::AskIdentity;
    hooks.stopped = [&shared] { return shared.stop.load(); };
    ReaderSearch::PortResult result = ReaderSearch::probe(link, probe.port.port, speeds, hooks);
    result.device = probe.port.device;
    {
        const std::lock_guard lock(shared.mutex);
        probe.result = result;
        probe.running = false;
    }
    shared.changed.notify_all();
}

// Why no reader was on the port; empty when one was, or the probe was cut short. What another
// device calls itself is shown as the command line shows every text a device sends.
QByteArray reasonFor(const PortProbe& probe) {
    if (probe.result.outcome == ReaderSearch::Outcome::OtherProduct)
        return notTkl482(probe.port.name, probe.result.polled);
    return ReaderSession::ReasonLine(probe.result);
}
} // namespace

ScanFound scanEveryPort(const QList<ReaderPort>& ports, qint32 speed, bool quiet) {
    const QByteArray section = QByteArray(ReaderSession::kPattern).toUpper();
    const ReaderSearch::Remembered last = ReaderSearch::remembered(section);
    const QList<QByteArray> speeds =
        speed > 0 ? QList<QByteArray>{QByteArray::number(speed)}
                  : ReaderSearch::speedOrder(ReaderSession::kSpeeds, last.speed);

    // The order a scan port by port would take: the remembered port, then the map's.
    std::vector<PortProbe> probes;
    for (const ReaderPort& p : ports) {
        PortProbe probe;
        probe.port = p;
        if (p.port == last.port)
            probes.insert(probes.begin(), probe);
        else
            probes.push_back(probe);
    }
    Shared shared;
    std::vector<std::unique_ptr<QThread>> threads;
    for (PortProbe& probe : probes) {
        threads.emplace_back(QThread::create(
            [&probe, &speeds, quiet, &shared] { probePort(probe, speeds, quiet, shared); }));
        threads.back()->start();
    }

    // The first port in order that answered, once every port before it has stayed silent.
    ScanFound found;
    {
        std::unique_lock lock(shared.mutex);
        shared.changed.wait(lock, [&] {
            for (const PortProbe& probe : probes) {
                if (probe.running)
                    return false;
                if (probe.result.outcome == ReaderSearch::Outcome::Found) {
                    found.found = true;
                    found.port = probe.port.port;
                    found.baud = probe.result.speed;
                    found.polled = probe.result.polled;
                    return true;
                }
            }
            return true;
        });
    }
    shared.stop = true;
    for (const auto& thread : threads)
        thread->wait();
    for (const ReaderPort& p : ports) {
        for (const PortProbe& probe : probes) {
            if (probe.port.port != p.port)
                continue;
            const QByteArray reason = reasonFor(probe);
            if (reason.isEmpty())
                continue;
            found.reasons.append(reason);
            if (probe.result.outcome != ReaderSearch::Outcome::Silent)
                found.portFailures.append(reason);
        }
    }

    if (found.found) {
        ReaderSearch::remember(section, found.port, found.baud);
        CliLog(quiet).line(ReaderSearch::kFound);
    }
    return found;
}
