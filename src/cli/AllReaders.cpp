/*
 * Runs one job against the readers on all mapped ports at once and folds the results into one
 * report and one exit code. Each distinct port gets a thread running workOnPort, which makes its
 * own link, identifies the reader, hands it to the job and leaves verdict and reason in that
 * port's PortOutcome. The calling thread reads the outcomes after waiting for every thread, so
 * they need no lock, but the job and the record file are shared and may be used by several threads
 * at once. Results are then printed in port order, whichever reader ended first.
 */
#include "cli/AllReaders.h"

#include "cli/Commands.h"
#include "cli/ConnectedReader.h"
#include "cli/Interrupt.h"
#include "cli/OutputFile.h"
#include "cli/PrintableText.h"
#include "cli/ReaderPorts.h"
#include "cli/RecordFile.h"
#include "config/model/IdentityAnswers.h"
#include "keyboard/Cp1252.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>
#include <memory>
#include <vector>

namespace {
constexpr char kAtOnceLeaves[] = ", leaving the reader with part of the new settings";
// The verdict of a port where no TKL482 answered: another device, nothing, or no port to open.
constexpr char kNoReader[] = "NO READER";

// Ng is a job that failed or a port where no reader could be reached; NoReader, given for another
// product, does not fail the run by itself.
enum class Verdict { Ok, Ng, NoReader };

// One port's slot: the calling thread fills in the port before the start, the port's thread the
// rest. The verdict begins as Ng, so leaving workOnPort early counts as a failure unless it says
// otherwise.
struct PortOutcome {
    ReaderPort port;
    ReaderIdentity id;
    Verdict verdict = Verdict::Ng;
    QByteArray reason;
    bool cutShort = false; // stopped at once in the middle of the job
    bool recorded = true;  // its --record line was written (or none was asked for)
};

// Runs on the port's own thread: the link and everything on it live and die there.
void workOnPort(const CommonOptions& options, const ReaderJob& job, bool twoStepStop,
                RecordFile* record, PortOutcome& outcome) {
    const QByteArray& name = outcome.port.name;
    outcome.id.portName = name;
    ConnectedReader reader(options, name + ": ");
    if (twoStepStop)
        Interrupt::stopOnSecond(reader.link);
    const ReaderSession::Reached reached =
        reader.session.reach({outcome.port.port, options.connect.baud, {}});
    // The assignment replaces the whole identity, so the port name has to be set again.
    outcome.id = reached.id;
    outcome.id.portName = name;
    if (reached.answer != ReaderSession::Answer::Reader) {
        outcome.reason = reachFailure(reached);
        // Another device is no reader of the fleet; a port where a reader should answer and
        // none does is a failure.
        if (reached.answer == ReaderSession::Answer::OtherProduct)
            outcome.verdict = Verdict::NoReader;
        // The job has not run yet, so cutShort stays false: no reader was left half written here.
        if (twoStepStop && Interrupt::stoppedAtOnce())
            outcome.reason = name + ": stopped before anything was written";
        return;
    }
    const bool ok = job(reader, outcome.id, outcome.reason);
    outcome.verdict = ok ? Verdict::Ok : Verdict::Ng;
    if (!ok && twoStepStop && Interrupt::stoppedAtOnce()) {
        outcome.cutShort = true;
        outcome.reason += kCutShort;
    }
    if (record)
        outcome.recorded = record->append(
            {name, outcome.id, ok, ok ? QByteArray() : reader.log.lastStep(), outcome.reason});
}
} // namespace

// ngCount, when given, is added to and not reset, so the caller sets its start value. failedExit
// covers NG ports, no reader at all and lost record lines; having no ports, a failing stdout or a
// cut-short write gives kExitFailed instead.
int runOnAllReaders(const CommonOptions& options, const ReaderJob& job, const char* writeNotice,
                    RecordFile* record, int failedExit, int* ngCount) {
    const QList<ReaderPort> mapped = readerPorts();
    const QList<ReaderPort> ports = distinctPorts(mapped);
    if (ports.isEmpty()) {
        printError("no serial ports to look at");
        return kExitFailed;
    }
    for (const ReaderPort& p : mapped) {
        if (!p.aliasOf.isEmpty())
            printError(aliasNote(p, mapped));
    }
    const bool twoStepStop = writeNotice != nullptr;
    if (twoStepStop)
        Interrupt::install(writeNotice, kAtOnceLeaves);
    // Sized once, before any thread starts: each thread holds a reference to its element, which
    // growing the vector would leave dangling.
    std::vector<PortOutcome> outcomes(static_cast<std::size_t>(ports.size()));
    std::vector<std::unique_ptr<QThread>> threads;
    for (std::size_t i = 0; i < outcomes.size(); ++i) {
        outcomes[i].port = ports[static_cast<qsizetype>(i)];
        PortOutcome& outcome = outcomes[i];
        threads.emplace_back(QThread::create([&options, &job, twoStepStop, record, &outcome] {
            workOnPort(options, job, twoStepStop, record, outcome);
        }));
        threads.back()->start();
    }
    // The threads use options, job and outcomes by reference, and a QThread must not be destroyed
    // while running, so nothing returns before all have ended.
    for (const auto& thread : threads)
        thread->wait();

    bool allOk = true;
    bool anyReader = false;
    bool cutShort = false;
    bool recorded = true;
    QJsonArray json;
    QByteArray summary;
    for (const PortOutcome& o : outcomes) {
        allOk = allOk && o.verdict != Verdict::Ng;
        if (ngCount && o.verdict == Verdict::Ng)
            ++*ngCount;
        // One OK port beside one NO READER leaves allOk and anyReader true, so kExitOk; NO READER
        // alone leaves anyReader false and gives failedExit.
        anyReader = anyReader || o.verdict != Verdict::NoReader;
        cutShort = cutShort || o.cutShort;
        recorded = recorded && o.recorded;
        if (o.verdict != Verdict::Ok)
            printError(o.reason);
        const QByteArray& port = o.port.name;
        if (options.json) {
            QJsonObject line{{"port", QString::fromLatin1(port)},
                             {"product", Cp1252::decode(o.id.productName)},
                             {"romSN", Cp1252::decode(o.id.romSN)},
                             {"romVersion", Cp1252::decode(o.id.romVersion)},
                             {"ok", o.verdict == Verdict::Ok},
                             {"reason", QString::fromUtf8(printable(o.reason))}};
            if (o.verdict == Verdict::NoReader)
                line.insert("noReader", true);
            json.append(line);
        } else {
            // An empty field becomes "-", so a line keeps its five columns.
            auto field = [](const QByteArray& text) {
                return text.isEmpty() ? QByteArray("-") : readerText(text);
            };
            const QByteArray verdict = o.verdict == Verdict::Ok   ? "OK"
                                       : o.verdict == Verdict::Ng ? "NG"
                                                                  : kNoReader;
            summary += port + '\t' + field(o.id.productName) + '\t' + field(o.id.romVersion) +
                       '\t' + field(o.id.romSN) + '\t' + verdict + '\n';
        }
    }
    for (const ReaderPort& p : mapped) {
        if (!p.aliasOf.isEmpty() && options.json)
            json.append(QJsonObject{{"port", QString::fromLatin1(p.name)},
                                    {"aliasOf", QString::fromLatin1(p.aliasOf)}});
    }
    if (!writeStdout(options.json ? QJsonDocument(json).toJson(QJsonDocument::Compact) + '\n'
                                  : summary))
        return kExitFailed;
    if (cutShort)
        return kExitFailed; // and the program ends by the signal (Interrupt::endBySignal)
    if (!anyReader)
        printError(ReaderSession::kNotFound);
    return allOk && anyReader && recorded ? kExitOk : failedExit;
}
