#include "cli/ConnectedReader.h"

#include "cli/ParallelScan.h"
#include "cli/PrintableText.h"
#include "cli/ReaderPorts.h"
#include "config/model/IdentityAnswers.h"
#include "config/reader/CommandPort.h"

namespace {
constexpr qint32 kNamedPortSpeed = 19200;
}

ConnectedReader::ConnectedReader(const CommonOptions& options, const QByteArray& logPrefix)
    : log(options.quiet, logPrefix, options.progressInPlace && logPrefix.isEmpty()),
      session(link, &log) {
    log.follow(link);
    mod.InitTKL482(&log, &link);
    mod.KeepBackups = true;
}

bool ConnectedReader::connect(const CommonOptions& options) {
    if (options.connect.port != 0) {
        ConnectOptions at = options.connect;
        if (at.baud <= 0)
            at.baud = kNamedPortSpeed;
        QByteArray reason;
        if (!session.connect(at, reason)) {
            printError(reason);
            return false;
        }
        const QByteArray name = "COM" + QByteArray::number(at.port);
        switch (session.identifyAnswer(id, link.AutoScanReceive())) {
        case ReaderSession::Answer::Reader:
            return true;
        case ReaderSession::Answer::OtherProduct:
            printError(notTkl482(name, link.AutoScanReceive()));
            return false;
        default:
            printError(name + ": the reader did not answer at " + QByteArray::number(at.baud) +
                       " bit/s");
            return false;
        }
    }
    const QList<ReaderPort> ports = readerPorts();
    const ScanFound found = scanEveryPort(distinctPorts(ports), 0, options.quiet);
    portFailures = found.portFailures;
    if (!found.found) {
        printError(ReaderSession::kNotFound);
        for (const QByteArray& line : explainEveryPort ? found.reasons : found.portFailures)
            printError(line);
        return false;
    }
    QByteArray reason;
    if (!openCommandPort(link, found.port, found.baud, reason)) {
        printError(reason);
        return false;
    }
    const QByteArray name = "COM" + QByteArray::number(found.port);
    if (!session.identify(id, found.polled)) {
        printError(name + ": the reader did not answer at " + QByteArray::number(found.baud) +
                   " bit/s");
        return false;
    }
    return true;
}

bool ConnectedReader::readConfig(const CommonOptions& options, ReaderConfig& cfg) {
    if (session.read(mod, cfg, !options.full))
        return true;
    printError(failure(ReaderSession::kReadNg));
    return false;
}

QByteArray ConnectedReader::failure(const QByteArray& what) const {
    QByteArray text = "COM" + QByteArray::number(link.CommPort()) + ": " + what;
    if (!log.lastStep().isEmpty())
        text += " at " + log.lastStep();
    if (!link.PortOpen())
        text += " (the port closed: the reader went away)";
    return text;
}

QByteArray notTkl482(const QByteArray& portName, const QByteArray& polledAnswer) {
    const auto product = IdentityAnswers::ProductName(polledAnswer);
    return portName + ": " + readerText(product ? *product : polledAnswer) + " is not a TKL482";
}
