#include "ConnectedReader.h"

ConnectedReader::ConnectedReader(const CommonOptions& options, const QByteArray& logPrefix)
    : log(options.quiet, logPrefix), session(link, &log) {
    log.follow(link);
    mod.InitTKL482(&log, &link);
}

bool ConnectedReader::connect(const CommonOptions& options) {
    QByteArray reason;
    if (session.connect(options.connect, reason))
        return true;
    printError(reason);
    return false;
}

bool ConnectedReader::readConfig(const CommonOptions& options, ReaderConfig& cfg) {
    if (session.read(mod, cfg, !options.full))
        return true;
    printError(ReaderSession::kReadNg);
    return false;
}
