#include "AllReaders.h"

#include "CommDeviceMap.h"
#include "ConnectedReader.h"
#include "OutputFile.h"
#include "PrintableText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>
#include <memory>
#include <vector>

namespace {
struct PortOutcome {
    int port = 0;
    ReaderIdentity id;
    bool ok = false;
    QByteArray reason;
};

// The COM numbers of the map, each once, in the map's order.
QList<int> mappedPorts() {
    QList<int> ports;
    for (const CommDeviceEntry& entry : CommDeviceMap::current()) {
        if (!entry.name.toUpper().startsWith("COM"))
            continue;
        bool ok = false;
        const int port = entry.name.mid(3).toInt(&ok);
        if (ok && port >= 1 && port <= CommDeviceMap::kHighestPort && !ports.contains(port))
            ports.append(port);
    }
    return ports;
}

// Runs on the port's own thread: the link and everything on it live and die there.
void workOnPort(const CommonOptions& options, const ReaderJob& job, PortOutcome& outcome) {
    const QByteArray name = "COM" + QByteArray::number(outcome.port);
    outcome.id.portName = name;
    ConnectedReader reader(options, name + ": ");
    if (!reader.session.connectPort(outcome.port, options.connect.baud, outcome.reason))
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
    const QList<int> ports = mappedPorts();
    if (ports.isEmpty()) {
        printError("no serial ports to look at");
        return kExitFailed;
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
        const QByteArray port = "COM" + QByteArray::number(o.port);
        if (options.json) {
            json.append(QJsonObject{{"port", QString::fromLatin1(port)},
                                    {"product", QString::fromLatin1(o.id.productName)},
                                    {"romSN", QString::fromLatin1(o.id.romSN)},
                                    {"romVersion", QString::fromLatin1(o.id.romVersion)},
                                    {"ok", o.ok},
                                    {"reason", QString::fromLocal8Bit(o.reason)}});
        } else {
            auto field = [](const QByteArray& text) {
                return text.isEmpty() ? QByteArray("-") : printable(text);
            };
            summary += port + '\t' + field(o.id.productName) + '\t' + field(o.id.romVersion) +
                       '\t' + (o.ok ? "OK" : "NG") + '\n';
        }
    }
    writeStdout(options.json ? QJsonDocument(json).toJson(QJsonDocument::Compact) + '\n' : summary);
    return allOk ? kExitOk : kExitFailed;
}
