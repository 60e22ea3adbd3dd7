#include "AllReaders.h"

#include "ConnectedReader.h"
#include "Cp1252.h"
#include "OutputFile.h"
#include "PrintableText.h"
#include "ReaderPorts.h"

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
};

// Runs on the port's own thread: the link and everything on it live and die there.
void workOnPort(const CommonOptions& options, const ReaderJob& job, PortOutcome& outcome) {
    const QByteArray& name = outcome.port.name;
    outcome.id.portName = name;
    ConnectedReader reader(options, name + ": ");
    if (!reader.session.connectPort(outcome.port.port, options.connect.baud, outcome.reason))
        return;
    if (!reader.session.identify(outcome.id)) {
        outcome.reason = "the reader on " + name + " did not answer";
        return;
    }
    outcome.ok = job(reader, outcome.id, outcome.reason);
    reader.log.line(outcome.ok ? "OK" : "NG");
}
} // namespace

int runOnAllReaders(const CommonOptions& options, const ReaderJob& job) {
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
    std::vector<PortOutcome> outcomes(static_cast<std::size_t>(ports.size()));
    std::vector<std::unique_ptr<QThread>> threads;
    for (std::size_t i = 0; i < outcomes.size(); ++i) {
        outcomes[i].port = ports[static_cast<qsizetype>(i)];
        PortOutcome& outcome = outcomes[i];
        threads.emplace_back(
            QThread::create([&options, &job, &outcome] { workOnPort(options, job, outcome); }));
        threads.back()->start();
    }
    for (const auto& thread : threads)
        thread->wait();

    bool allOk = true;
    QJsonArray json;
    QByteArray summary;
    for (const PortOutcome& o : outcomes) {
        allOk = allOk && o.ok;
        if (!o.ok)
            printError(o.reason);
        const QByteArray& port = o.port.name;
        if (options.json) {
            json.append(QJsonObject{{"port", QString::fromLatin1(port)},
                                    {"product", Cp1252::decode(o.id.productName)},
                                    {"romSN", Cp1252::decode(o.id.romSN)},
                                    {"romVersion", Cp1252::decode(o.id.romVersion)},
                                    {"ok", o.ok},
                                    {"reason", QString::fromLocal8Bit(printable(o.reason))}});
        } else {
            auto field = [](const QByteArray& text) {
                return text.isEmpty() ? QByteArray("-") : printable(text);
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
    return allOk ? kExitOk : kExitFailed;
}
