#include "ConnectedReader.h"

#include "IdentityAnswers.h"
#include "ParallelScan.h"
#include "PrintableText.h"
#include "ReaderPorts.h"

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
    ReaderSession::ReachRequest request;
    request.probe = false;
    if (options.connect.port != 0) {
        request.port = options.connect.port;
        request.baud = options.connect.baud > 0 ? options.connect.baud : kNamedPortSpeed;
    } else {
        const QList<ReaderPort> ports = readerPorts();
        const ScanFound found = scanEveryPort(distinctPorts(ports), 0, options.quiet);
        portFailures = found.portFailures;
        if (!found.found) {
            printError(ReaderSession::kNotFound);
            for (const QByteArray& line : explainEveryPort ? found.reasons : found.portFailures)
                printError(line);
            return false;
        }
        request.port = found.port;
        request.baud = found.baud;
    }
    const ReaderSession::Reached reached = session.reach(request);
    id = reached.id;
    const QByteArray name = "COM" + QByteArray::number(request.port);
    switch (reached.answer) {
    case ReaderSession::Answer::Reader:
        return true;
    case ReaderSession::Answer::CannotOpen:
        printError("cannot open " + ReaderSession::OpenFailureLine(name, {}, reached.openError));
        return false;
    case ReaderSession::Answer::OtherProduct:
        if (options.connect.port != 0) {
            printError(notTkl482(name, link.AutoScanReceive()));
            return false;
        }
        break;
    case ReaderSession::Answer::Silent:
        break;
    }
    printError(name + ": the reader did not answer at " + QByteArray::number(request.baud) +
               " bit/s");
    return false;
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
