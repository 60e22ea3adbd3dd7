// station: a roll-out station. Every reader plugged in on any port is written once with the
// same settings file, one line per reader, until the station is told to stop.
#include "cli/Commands.h"
#include "cli/ConnectedReader.h"
#include "cli/Interrupt.h"
#include "cli/OutputFile.h"
#include "cli/PrintableText.h"
#include "cli/ReaderPorts.h"
#include "cli/RecordFile.h"
#include "cli/SettingsInput.h"
#include "config/files/SettingsForReader.h"
#include "config/model/IdentityAnswers.h"
#include "keyboard/Cp1252.h"
#include "link/PortName.h"
#include "link/PortPresence.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QThread>
#include <map>
#include <memory>
#include <vector>

namespace {
// The verdict of a port where no TKL482 was found.
constexpr char kNoReader[] = "NO READER";
constexpr char kStopNotice[] = "the station stops once the write in progress has ended";

enum class Outcome {
    Ok,
    Ng,
    NoReader, // nothing answered, another device answered, or the port would not open
};

// What one thread learned about one port. The writing thread fills it and the station reads it
// only after that thread has ended, so it needs no lock.
struct StationResult {
    QDateTime when;
    QByteArray port;
    ReaderIdentity id;
    Outcome outcome = Outcome::NoReader;
    QByteArray reason;
    QByteArray failedStep;
    bool cutShort = false; // stopped at once in the middle of its write
};

// Runs on the reader's own thread: finds the reader on its port, learns who it is and writes
// the settings (the write checks itself by reading back). A port with no TKL482 on it is no
// reader: it counts neither OK nor NG.
void writeReader(const CommonOptions& options, const ReaderConfig& cfg, int port,
                 StationResult& result) {
    const QByteArray name = portName(port);
    result.port = name;
    result.id.portName = name;
    ConnectedReader reader(options, name + ": ");
    Interrupt::stopOnSecond(reader.link);
    const ReaderSession::Reached reached = reader.session.reach({port, options.connect.baud, {}});
    result.id = reached.id;
    result.id.portName = name;
    switch (reached.answer) {
    case ReaderSession::Answer::Reader: {
        ReaderConfig mine = cfg;
        const bool ok =
            reader.session.writeRetrying(reader.mod, mine, !options.full, options.retries);
        result.outcome = ok ? Outcome::Ok : Outcome::Ng;
        if (!ok) {
            result.reason = reader.failure(ReaderSession::kWriteNg);
            // A backup that could not be kept ended the write before anything was written.
            if (!reader.mod.BackupError.isEmpty())
                result.reason = name + ": " + ReaderSession::kWriteNg + ": " +
                                reader.mod.BackupError.toLocal8Bit();
            result.failedStep = reader.log.lastStep();
            result.cutShort = Interrupt::stoppedAtOnce();
            if (result.cutShort)
                result.reason += ": stopped at once, the reader holds part of the new settings";
        }
        break;
    }
    case ReaderSession::Answer::CannotOpen:
    case ReaderSession::Answer::OtherProduct:
    case ReaderSession::Answer::Silent:
        result.reason = reachFailure(reached);
        // A TKL482 that answered the probe but not what followed is a reader that failed.
        if (reached.answer == ReaderSession::Answer::Silent &&
            reached.stage == ReaderSession::ReachStage::Identify)
            result.outcome = Outcome::Ng;
        break;
    }
    if (result.outcome == Outcome::NoReader && Interrupt::stoppedAtOnce())
        result.reason = name + ": stopped before anything was written";
    result.when = QDateTime::currentDateTime();
}

class Station : public QObject {
public:
    Station(const CommonOptions& options, const ReaderConfig& cfg, RecordFile& record)
        : m_options(options), m_cfg(cfg), m_log(options.quiet), m_record(record) {
        // Connected before start() looks at the ports. A port that both report is still taken
        // once, because the second portCame() finds it Busy or Done.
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
            if (CommDeviceMap::present(p.device))
                portCame(p.name);
        }
        m_log.line("Waiting for readers on " +
                   (names.isEmpty() ? QByteArray("the ports that come") : names.join(", ")));
    }

    // No new reader is taken; the readers being written are finished first.
    void stop() {
        // With no thread running there is no finished() to come, so the station has to be ended
        // from here.
        m_stopping = true;
        finishIfIdle();
    }

    int exitCode() const { return m_ng == 0 && m_unrecorded.isEmpty() ? kExitOk : kExitFailed; }

private:
    // Idle takes the next arrival and Busy has a thread at work. Done has had its attempt,
    // whatever the verdict, and takes nothing more until the device has gone.
    enum class State { Idle, Busy, Done };
    struct Port {
        State state = State::Idle;
        // Both flags matter only while the port is Busy; finished() reads them and clears them.
        bool wentDuringWrite = false;
        bool cameAgain = false;
    };

    void portCame(const QByteArray& name) {
        if (m_stopping || !name.toUpper().startsWith("COM"))
            return;
        const int number = name.mid(3).toInt();
        // The map is read anew for each arrival, since the devices it leads to may have changed
        // since the last one.
        for (const ReaderPort& p : readerPorts()) {
            if (p.port == number && !p.aliasOf.isEmpty())
                return; // the device is worked on under its first name
        }
        Port& port = m_ports[number];
        if (port.state == State::Busy) {
            // An arrival with no departure before it is a repeated report and starts nothing.
            // After a departure it means a reader is waiting for its turn, which finished() gives
            // it.
            port.cameAgain = port.wentDuringWrite;
            return;
        }
        if (port.state == State::Done)
            return;
        port = {State::Busy, false, false};
        // Shared by the thread's function and the handler below, so it lives until the later of
        // the two is done. Options and settings go to the thread as copies.
        auto result = std::make_shared<StationResult>();
        const CommonOptions options = m_options;
        const ReaderConfig cfg = m_cfg;
        std::unique_ptr<QThread> thread(QThread::create(
            [options, cfg, number, result] { writeReader(options, cfg, number, *result); }));
        QThread* raw = thread.get();
        // Connected before start(), so a thread that ends quickly is not missed. With the station
        // as context, the handler runs in the station's thread and not in the one that ended.
        connect(raw, &QThread::finished, this, [this, number, result, raw] {
            // Kept until the station goes: the thread object sent the signal being handled.
            raw->wait();
            // Taken out of m_threads before finished() runs, because finishIfIdle() reads an empty
            // map as no work left.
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
        // find() rather than the index operator, so that the departure of a port never worked on
        // adds no entry.
        const auto it = m_ports.find(name.mid(3).toInt());
        if (it == m_ports.end())
            return;
        // A Busy port keeps its state, so that no second thread is started on it; finished() turns
        // the note into Idle later.
        if (it->state == State::Busy)
            it->wentDuringWrite = true;
        else
            it->state = State::Idle;
    }

    void finished(int number, StationResult result) {
        Port& port = m_ports[number];
        if (result.outcome == Outcome::Ng && port.wentDuringWrite &&
            !result.reason.contains("went away"))
            result.reason += " (the reader went away)";
        report(result);
        const bool again = port.cameAgain;
        port = {port.wentDuringWrite ? State::Idle : State::Done, false, false};
        if (again)
            portCame(portName(number));
        finishIfIdle();
    }

    void report(const StationResult& r) {
        switch (r.outcome) {
        case Outcome::Ok:
            ++m_ok;
            break;
        case Outcome::Ng:
            ++m_ng;
            if (r.cutShort)
                m_cutShort.append(r.port);
            break;
        case Outcome::NoReader:
            ++m_noReader;
            break;
        }
        if (r.outcome != Outcome::NoReader)
            m_writtenPorts.insert(r.port);
        // A reader whose record could not be kept is named in the summary: the roll-out log
        // lacks it.
        if (r.outcome != Outcome::NoReader &&
            !m_record.append({r.port, r.id, r.outcome == Outcome::Ok, r.failedStep, r.reason}))
            m_unrecorded.append(
                r.id.romSN.isEmpty() ? r.port : r.port + " (" + readerText(r.id.romSN) + ")");
        // Local time with its offset from UTC, so that lines of stations in other zones compare.
        const QByteArray time =
            r.when.toOffsetFromUtc(r.when.offsetFromUtc()).toString(Qt::ISODate).toLatin1();
        QByteArray line;
        if (m_options.json) {
            QJsonObject o{{"time", QString::fromLatin1(time)},
                          {"port", QString::fromLatin1(r.port)},
                          {"product", Cp1252::decode(r.id.productName)},
                          {"romVersion", Cp1252::decode(r.id.romVersion)},
                          {"romSN", Cp1252::decode(r.id.romSN)},
                          {"reason", QString::fromUtf8(printable(r.reason))}};
            // A port without a reader has no OK or NG: scripts that count readers skip it.
            if (r.outcome == Outcome::NoReader)
                o.insert("noReader", true);
            else
                o.insert("ok", r.outcome == Outcome::Ok);
            line = QJsonDocument(o).toJson(QJsonDocument::Compact) + '\n';
        } else {
            auto field = [](const QByteArray& text) {
                return text.isEmpty() ? QByteArray("-") : readerText(text);
            };
            const QByteArray verdict = r.outcome == Outcome::Ok   ? "OK"
                                       : r.outcome == Outcome::Ng ? "NG"
                                                                  : kNoReader;
            line = time + '\t' + r.port + '\t' + field(r.id.productName) + '\t' +
                   field(r.id.romVersion) + '\t' + field(r.id.romSN) + '\t' + verdict +
                   (r.outcome == Outcome::Ok ? QByteArray() : '\t' + printable(r.reason)) + '\n';
        }
        if (!writeStdout(line))
            m_outputFailed = true;
    }

    void finishIfIdle() {
        if (!m_stopping || !m_threads.empty())
            return;
        // A reader plugged in twice is written twice: writes and the ports they were on are
        // counted apart.
        const int writes = m_ok + m_ng;
        const int ports = static_cast<int>(m_writtenPorts.size());
        QByteArray summary;
        if (m_options.json) {
            QJsonObject counts{{"writes", writes}, {"ports", ports}, {"ok", m_ok}, {"ng", m_ng}};
            if (m_noReader > 0)
                counts.insert("noReader", m_noReader);
            if (!m_cutShort.isEmpty()) {
                QJsonArray ports;
                for (const QByteArray& port : m_cutShort)
                    ports.append(QString::fromLatin1(port));
                counts.insert("partlyWritten", ports);
            }
            if (!m_unrecorded.isEmpty()) {
                QJsonArray readers;
                for (const QByteArray& reader : m_unrecorded)
                    readers.append(QString::fromUtf8(reader));
                counts.insert("notRecorded", readers);
            }
            summary =
                QJsonDocument(QJsonObject{{"summary", counts}}).toJson(QJsonDocument::Compact) +
                '\n';
        } else {
            summary = QByteArray::number(writes) + (writes == 1 ? " write" : " writes") + " on " +
                      QByteArray::number(ports) + (ports == 1 ? " port" : " ports") + ": " +
                      QByteArray::number(m_ok) + " OK, " + QByteArray::number(m_ng) + " NG";
            if (!m_cutShort.isEmpty())
                summary += "; " + m_cutShort.join(", ") +
                           (m_cutShort.size() == 1 ? " holds" : " hold") +
                           " part of the new settings (NG)";
            if (m_noReader > 0)
                summary += "; " + QByteArray::number(m_noReader) +
                           (m_noReader == 1 ? " port" : " ports") + " without a TKL482";
            if (!m_unrecorded.isEmpty())
                summary += "; no record of " + m_unrecorded.join(", ") + " in " +
                           printable(m_options.record);
            summary += '\n';
        }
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
    RecordFile& m_record;
    int m_ok = 0;
    int m_ng = 0;
    int m_noReader = 0;
    QSet<QByteArray> m_writtenPorts;
    QByteArrayList m_cutShort;
    QByteArrayList m_unrecorded; // readers whose record line could not be written
    bool m_stopping = false;
    bool m_outputFailed = false;
};
} // namespace

int runStation(const CommonOptions& options) {
    ReaderConfig cfg;
    QByteArray sha256;
    if (!loadSettingsForReader(options.input, cfg, kNothingWritten, &sha256))
        return kExitFailed;
    RecordFile record;
    if (!options.record.isEmpty()) {
        QByteArray reason;
        if (!record.open(options.record, reason)) {
            printError(reason);
            return kExitFailed;
        }
        record.setSettings(options.input, sha256);
        record.setStation(options.station);
    }

    Interrupt::install(kStopNotice);
    Station station(options, cfg, record);
    Interrupt::whenSignalled(station, [&] {
        // The first signal takes no new reader; the second has each write in progress stopped
        // where it stands (on the writers' threads) and the summary follows as they end.
        station.stop();
    });
    station.start();
    return QCoreApplication::exec();
}
