// station: a roll-out station. Every reader plugged in on any port is written once with the
// same settings file, one line per reader, until the station is told to stop.
#include "Commands.h"
#include "ConnectedReader.h"
#include "Cp1252.h"
#include "OutputFile.h"
#include "PortPresence.h"
#include "PrintableText.h"
#include "ReaderPorts.h"
#include "SettingsInput.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSocketNotifier>
#include <QThread>
#include <csignal>
#include <fcntl.h>
#include <map>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {
// The end of the self-pipe a signal handler may write to (only async-signal-safe calls there).
int g_signalPipe = -1;

extern "C" void onStopSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const auto n = ::write(g_signalPipe, &byte, 1);
}

struct StationResult {
    QDateTime when;
    QByteArray port;
    ReaderIdentity id;
    bool ok = false;
    QByteArray reason;
};

// Runs on the reader's own thread: finds the reader on its port, learns who it is and writes
// the settings (the write checks itself by reading back).
void writeReader(const CommonOptions& options, const ReaderConfig& cfg, int port,
                 StationResult& result) {
    const QByteArray name = "COM" + QByteArray::number(port);
    result.port = name;
    result.id.portName = name;
    ConnectedReader reader(options, name + ": ");
    QByteArray reason;
    if (!reader.session.connectPort(port, options.connect.baud, reason)) {
        result.reason = reason;
    } else if (!reader.session.identify(result.id)) {
        result.reason = "the reader on " + name + " did not answer";
    } else {
        ReaderConfig mine = cfg;
        result.ok = reader.session.write(reader.mod, mine, !options.full);
        if (!result.ok)
            result.reason = reader.failure(ReaderSession::kWriteNg);
    }
    result.when = QDateTime::currentDateTime();
}

class Station : public QObject {
public:
    Station(const CommonOptions& options, const ReaderConfig& cfg)
        : m_options(options), m_cfg(cfg), m_log(options.quiet) {
        connect(&m_presence, &PortPresence::DeviceArrival, this,
                [this](qint32, const QByteArray& name) { portCame(name); });
        connect(&m_presence, &PortPresence::DeviceRemoveComplete, this,
                [this](qint32, const QByteArray& name) { portWent(name); });
    }

    // The readers present now count as plugged in.
    void start() {
        QByteArrayList names;
        for (const ReaderPort& p : distinctPorts(readerPorts())) {
            names.append(p.name);
            if (QFileInfo::exists(p.device))
                portCame(p.name);
        }
        m_log.line("Waiting for readers on " +
                   (names.isEmpty() ? QByteArray("the ports that come") : names.join(", ")));
    }

    // No new reader is taken; the readers being written are finished first.
    void stop() {
        m_stopping = true;
        finishIfIdle();
    }

    int exitCode() const { return m_ng == 0 ? kExitOk : kExitFailed; }

private:
    enum class State { Idle, Busy, Done };
    struct Port {
        State state = State::Idle;
        bool wentDuringWrite = false;
        bool cameAgain = false;
    };

    void portCame(const QByteArray& name) {
        if (m_stopping || !name.toUpper().startsWith("COM"))
            return;
        const int number = name.mid(3).toInt();
        for (const ReaderPort& p : readerPorts()) {
            if (p.port == number && !p.aliasOf.isEmpty())
                return; // the device is worked on under its first name
        }
        Port& port = m_ports[number];
        if (port.state == State::Busy) {
            port.cameAgain = port.wentDuringWrite;
            return;
        }
        if (port.state == State::Done)
            return;
        port = {State::Busy, false, false};
        auto result = std::make_shared<StationResult>();
        const CommonOptions options = m_options;
        const ReaderConfig cfg = m_cfg;
        std::unique_ptr<QThread> thread(QThread::create(
            [options, cfg, number, result] { writeReader(options, cfg, number, *result); }));
        QThread* raw = thread.get();
        connect(raw, &QThread::finished, this, [this, number, result, raw] {
            // Kept until the station goes: the thread object sent the signal being handled.
            raw->wait();
            m_finishedThreads.push_back(std::move(m_threads[raw]));
            m_threads.erase(raw);
            finished(number, *result);
        });
        m_threads.emplace(raw, std::move(thread));
        raw->start();
    }

    void portWent(const QByteArray& name) {
        if (!name.toUpper().startsWith("COM"))
            return;
        const auto it = m_ports.find(name.mid(3).toInt());
        if (it == m_ports.end())
            return;
        if (it->state == State::Busy)
            it->wentDuringWrite = true;
        else
            it->state = State::Idle;
    }

    void finished(int number, StationResult result) {
        Port& port = m_ports[number];
        if (!result.ok && port.wentDuringWrite && !result.reason.contains("went away"))
            result.reason += " (the reader went away)";
        report(result);
        const bool again = port.cameAgain;
        port = {port.wentDuringWrite ? State::Idle : State::Done, false, false};
        if (again)
            portCame("COM" + QByteArray::number(number));
        finishIfIdle();
    }

    void report(const StationResult& r) {
        ++(r.ok ? m_ok : m_ng);
        const QByteArray time = r.when.toString(Qt::ISODate).toLatin1();
        QByteArray line;
        if (m_options.json) {
            line =
                QJsonDocument(QJsonObject{{"time", QString::fromLatin1(time)},
                                          {"port", QString::fromLatin1(r.port)},
                                          {"product", Cp1252::decode(r.id.productName)},
                                          {"romVersion", Cp1252::decode(r.id.romVersion)},
                                          {"romSN", Cp1252::decode(r.id.romSN)},
                                          {"ok", r.ok},
                                          {"reason", QString::fromLocal8Bit(printable(r.reason))}})
                    .toJson(QJsonDocument::Compact) +
                '\n';
        } else {
            auto field = [](const QByteArray& text) {
                return text.isEmpty() ? QByteArray("-") : printable(text);
            };
            line = time + '\t' + r.port + '\t' + field(r.id.productName) + '\t' +
                   field(r.id.romVersion) + '\t' + field(r.id.romSN) + '\t' + (r.ok ? "OK" : "NG") +
                   (r.ok ? QByteArray() : '\t' + printable(r.reason)) + '\n';
        }
        if (!writeStdout(line))
            m_outputFailed = true;
    }

    void finishIfIdle() {
        if (!m_stopping || !m_threads.empty())
            return;
        const int readers = m_ok + m_ng;
        const QByteArray summary =
            m_options.json
                ? QJsonDocument(
                      QJsonObject{{"summary",
                                   QJsonObject{{"readers", readers}, {"ok", m_ok}, {"ng", m_ng}}}})
                          .toJson(QJsonDocument::Compact) +
                      '\n'
                : QByteArray::number(readers) + (readers == 1 ? " reader" : " readers") + ": " +
                      QByteArray::number(m_ok) + " OK, " + QByteArray::number(m_ng) + " NG\n";
        if (!writeStdout(summary))
            m_outputFailed = true;
        QCoreApplication::exit(m_outputFailed ? kExitFailed : exitCode());
    }

    CommonOptions m_options;
    ReaderConfig m_cfg;
    CliLog m_log;
    PortPresence m_presence;
    QHash<int, Port> m_ports;
    std::map<QThread*, std::unique_ptr<QThread>> m_threads;
    std::vector<std::unique_ptr<QThread>> m_finishedThreads;
    int m_ok = 0;
    int m_ng = 0;
    bool m_stopping = false;
    bool m_outputFailed = false;
};
} // namespace

int runStation(const CommonOptions& options) {
    ReaderConfig cfg;
    if (!loadSettingsForReader(options.input, cfg))
        return kExitFailed;

    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        printError("cannot watch for signals");
        return kExitFailed;
    }
    g_signalPipe = fds[1];
    Station station(options, cfg);
    QSocketNotifier notifier(fds[0], QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, &station, [&] {
        char byte = 0;
        while (::read(fds[0], &byte, 1) > 0) {
        }
        // A second signal ends the program at once, as usual.
        std::signal(SIGINT, SIG_DFL);
        std::signal(SIGTERM, SIG_DFL);
        station.stop();
    });
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);

    station.start();
    const int code = QCoreApplication::exec();
    ::close(fds[0]);
    ::close(fds[1]);
    return code;
}
