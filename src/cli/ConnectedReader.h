#pragma once

#include "CliLog.h"
#include "Commands.h"
#include "ReaderSession.h"
#include "modTKL482.h"
#include "ucCOMM.h"

// The link with the register module on top, set up by the shared reader session, and the
// progress log following the link's messages (its lines behind logPrefix).
struct ConnectedReader {
    explicit ConnectedReader(const CommonOptions& options, const QByteArray& logPrefix = {});

    // Finds or opens the reader; false after a one-line message on stderr.
    bool connect(const CommonOptions& options);
    // The reader's whole configuration (Quick unless options.full), its begin and end in the log;
    // false after a one-line message on stderr.
    bool readConfig(const CommonOptions& options, ReaderConfig& cfg);

    ucCOMM link;
    CliLog log;
    ReaderSession session;
    modTKL482 mod;
};
