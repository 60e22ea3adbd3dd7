#include "cli/AllReaders.h"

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
struct PortOutcome {
    ReaderPort port;
    ReaderIdentity id;
    bool ok = false;
    QByteArray reason;
    bool cutShort = false; // stopped at once in the middle of the job
};

// Runs on the port's own thread: the link and everything on it live and die there.
void workOnPort(const CommonOptions& options, const ReaderJob& job, bool twoStepStop,
                RecordFile* record, PortOutcome& outcome) {
    const QByteArray& name = outcome.port.name;
    outcome.id.portName = name;
    ConnectedReader reader(options, name + ": ");
    if (twoStepStop)
        Interrupt::stopOnSecond(reader.link);
    auto stoppedBefore = [&] {
        if (twoStepStop && Interrupt::stoppedAtOnce())
            outcome.reason = name + ": stopped before anything was written";
    };
    const ReaderSession::Answer answer =
        reader.session.connectPort(outcome.port.port, options.connect.baud, outcome.reason);
    if (answer == ReaderSession::Answer::OtherProduct) {
        outcome.id.productName =
            IdentityAnswers::ProductName(reader.link.AutoScanReceive()).value_or(QByteArray());
        outcome.reason = notTkl482(name, reader.link.AutoScanReceive());
    }
    if (answer != ReaderSession::Answer::Reader) {
        stoppedBefore();
        return;
    }
    switch (reader.session.identifyAnswer(outcome.id, reader.link.AutoScanReceive())) {
    case ReaderSession::Answer::Reader:
        break;
    case ReaderSession::Answer::OtherProduct:
        outcome.reason = notTkl482(name, reader.link.AutoScanReceive());
        return;
    default:
        outcome.reason = "the reader on " + name + " did not answer";
        stoppedBefore();
        return;
    }
    outcome.ok = job(reader, outcome.id, outcome.reason);
    if (!outcome.ok && twoStepStop && Interrupt::stoppedAtOnce()) {
        outcome.cutShort = true;
        outcome.reason += ": stopped at once, the reader holds part of the new settings";
    }
    reader.log.line(outcome.ok ? "OK" : "NG");
    if (record)
        record->append({name, outcome.id, outcome.ok,
                        outcome.ok ? QByteArray() : reader.log.lastStep(), outcome.reason});
}
} // namespace

int runOnAllReaders(const CommonOptions& options, const ReaderJob& job, const char* writeNotice,
                    RecordFile* record) {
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
        Interrupt::install(writeNotice);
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
    for (const auto& thread : threads)
        thread->wait();

    bool allOk = true;
    bool cutShort = false;
    QJsonArray json;
    QByteArray summary;
    for (const PortOutcome& o : outcomes) {
        allOk = allOk && o.ok;
        cutShort = cutShort || o.cutShort;
        if (!o.ok)
            printError(o.reason);
        const QByteArray& port = o.port.name;
        if (options.json) {
            json.append(QJsonObject{{"port", QString::fromLatin1(port)},
                                    {"product", Cp1252::decode(o.id.productName)},
                                    {"romSN", Cp1252::decode(o.id.romSN)},
                                    {"romVersion", Cp1252::decode(o.id.romVersion)},
                                    {"ok", o.ok},
                                    {"reason", QString::fromUtf8(printable(o.reason))}});
        } else {
            auto field = [](const QByteArray& text) {
                return text.isEmpty() ? QByteArray("-") : readerText(text);
            };
            summary += port + '\t' + field(o.id.productName) + '\t' + field(o.id.romVersion) +
                       '\t' + (o.ok ? "OK" : "NG") + '\n';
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
        return Interrupt::exitCode();
    return allOk ? kExitOk : kExitFailed;
}
