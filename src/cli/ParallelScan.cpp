#include "ParallelScan.h"

#include "CliLog.h"
#include "ConnectedReader.h"
#include "IdentityAnswers.h"
#include "NumberText.h"
#include "ReaderSession.h"
#include "SettingsStore.h"
#include "ucCOMM.h"

#include <QThread>
#include <QTimer>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

namespace {
constexpr char kLastPort[] = "LastPort";
constexpr char kLastBaudRate[] = "LastBaudRate";
constexpr char kFound[] = "Found a reader";
// How soon a probe that is no longer needed notices it, while it waits for an answer.
constexpr int kStopCheckMs = 20;

enum class Probe { Running, Answered, Silent };

struct Shared {
    std::mutex mutex;
    std::condition_variable changed;
    std::atomic<bool> stop{false};
};

struct PortProbe {
    ReaderPort port;
    Probe state = Probe::Running;
    qint32 baud = 0;
    QByteArray polled;
    QByteArray failure; // why the port gave no reader, when it is more than silence
};

qint32 leadingLong(const QByteArray& text) {
    return NumberText::RoundToLong(NumberText::Val(text));
}

// The remembered speed first, then the reader's list without it.
QList<qint32> candidateSpeeds(qint32 speed, qint32 lastSpeed) {
    if (speed > 0)
        return {speed};
    QList<qint32> speeds{lastSpeed};
    for (const QByteArray& entry : QByteArray(ReaderSession::kSpeeds).split(',')) {
        if (entry.toInt() != lastSpeed)
            speeds.append(entry.toInt());
    }
    return speeds;
}

// On the probe's own thread: the link lives and dies there.
void probePort(PortProbe& probe, const QList<qint32>& speeds, bool quiet, Shared& shared) {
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

    Probe result = Probe::Silent;
    link.setMSCommMode(false);
    link.setCommPort(static_cast<short>(probe.port.port));
    link.setBaudRate(speeds.first());
    link.setPortOpen(true);
    QByteArray failure;
    if (!link.PortOpen()) {
        failure = ReaderSession::OpenFailureLine(probe.port.name, probe.port.device,
                                                 link.PortOpenError());
    } else if (link.StartClean()) {
        for (const qint32 speed : speeds) {
            if (shared.stop.load())
                break;
            link.setBaudRate(speed);
            log.line("Scan " + probe.port.name + ", BaudRate=" + QByteArray::number(speed));
            const QByteArray reply = link.Polling(0, true);
            if (ReaderSession::IsTkl482(reply)) {
                probe.baud = speed;
                probe.polled = reply;
                result = Probe::Answered;
                break;
            }
            // A device that names itself is no reader at another speed either.
            if (IdentityAnswers::ProductName(reply)) {
                failure = notTkl482(probe.port.name, reply);
                break;
            }
        }
    }
    // The port closes with the link, without the pause a reopening needs.
    {
        const std::lock_guard lock(shared.mutex);
        probe.state = result;
        probe.failure = failure;
    }
    shared.changed.notify_all();
}
} // namespace

ScanFound scanEveryPort(const QList<ReaderPort>& ports, qint32 speed, bool quiet) {
    const QByteArray pattern = QByteArray(ReaderSession::kPattern).toUpper();
    const qint32 lastPort = leadingLong(SettingsStore::GetSetting(pattern, kLastPort, "1"));
    const qint32 lastSpeed =
        leadingLong(SettingsStore::GetSetting(pattern, kLastBaudRate, "19200"));
    const QList<qint32> speeds = candidateSpeeds(speed, lastSpeed);

    // The order a scan port by port would take: the remembered port, then the map's.
    std::vector<PortProbe> probes;
    for (const ReaderPort& p : ports) {
        PortProbe probe;
        probe.port = p;
        if (p.port == lastPort)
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
                if (probe.state == Probe::Running)
                    return false;
                if (probe.state == Probe::Answered) {
                    found = {true, probe.port.port, probe.baud, probe.polled, {}};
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
            if (probe.port.port == p.port && !probe.failure.isEmpty())
                found.portFailures.append(probe.failure);
        }
    }

    if (found.found) {
        SettingsStore::SaveSetting(pattern, kLastPort, QByteArray::number(found.port));
        SettingsStore::SaveSetting(pattern, kLastBaudRate, QByteArray::number(found.baud));
        CliLog(quiet).line(kFound);
    }
    return found;
}
