/*
 * Ties a link, a session, a log and the reader's command object together for one command, and
 * words its failures. connect must succeed before readConfig; both print their own error, so
 * callers just return. failure describes the state at the moment it is called, from the last
 * logged step and the link.
 */
#include "cli/ConnectedReader.h"

#include "cli/ParallelScan.h"
#include "cli/PrintableText.h"
#include "cli/ReaderPorts.h"
#include "config/model/IdentityAnswers.h"
#include "config/reader/CommandPort.h"
#include "link/PortName.h"

// The progress line is rewritten in place only without a prefix: several readers at once would
// overwrite each other's line.
ConnectedReader::ConnectedReader(const CommonOptions& options, const QByteArray& logPrefix)
    : log(options.quiet, logPrefix, options.progressInPlace && logPrefix.isEmpty()),
      session(link, &log) {
    log.follow(link);
    mod.InitTKL482(&log, &link);
    mod.KeepBackups = true;
}

bool ConnectedReader::connect(const CommonOptions& options) {
    ReaderSession::ReachRequest request = {options.connect.port, options.connect.baud, {}};
    // Port 0 means none was named, so every distinct port is scanned; the port, speed and answer
    // found then go into the same request as a named port.
    if (request.port == 0) {
        const QList<ReaderPort> ports = readerPorts();
        const ScanFound found = scanEveryPort(distinctPorts(ports), 0, options.quiet);
        portFailures = found.portFailures;
        if (!found.found) {
            printError(ReaderSession::kNotFound);
            for (const QByteArray& line : explainEveryPort ? found.reasons : found.portFailures)
                printError(line);
            return false;
        }
        request = {found.port, found.baud, found.polled};
    }
    const ReaderSession::Reached reached = session.reach(request);
    id = reached.id;
    if (reached.answer == ReaderSession::Answer::Reader)
        return true;
    printError(reachFailure(reached));
    return false;
}

bool ConnectedReader::readConfig(const CommonOptions& options, ReaderConfig& cfg) {
    if (session.read(mod, cfg, !options.full))
        return true;
    printError(failure(ReaderSession::kReadNg));
    return false;
}

// Builds, for example, "COM3: no answer at Step 3.00 - SetPrefix"; the last part is added when the
// port has closed by now, so call this before closing the link.
QByteArray ConnectedReader::failure(const QByteArray& what) const {
    QByteArray text = portName(link.CommPort()) + ": " + what;
    if (!log.lastStep().isEmpty())
        text += " at " + log.lastStep();
    if (!link.PortOpen())
        text += " (the port closed: the reader went away)";
    return text;
}

QByteArray notTkl482(const QByteArray& portName, const QByteArray& polledAnswer) {
    return IdentityAnswers::NotTkl482Line(
        portName, readerText(IdentityAnswers::AnsweredProduct(polledAnswer)));
}

QByteArray reachFailure(const ReaderSession::Reached& reached) {
    // Another product that gave no name falls through to the session's own reason.
    if (reached.answer == ReaderSession::Answer::OtherProduct && !reached.id.productName.isEmpty())
        return reached.id.portName + ": " + readerText(reached.id.productName) + " is not a TKL482";
    return reached.reason;
}
