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
    log.line("Begin Get TKL482 Information...");
    if (!mod.GetTKL482Info(cfg, !options.full)) {
        log.line("Get TKL482 Information NG");
        printError("Get TKL482 Information NG");
        return false;
    }
    log.line("Get TKL482 Information OK");
    return true;
}
