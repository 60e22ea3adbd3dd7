#pragma once

#include "cli/CliLog.h"
#include "cli/Commands.h"
#include "config/reader/ReaderSession.h"
#include "config/reader/modTKL482.h"
#include "link/ucCOMM.h"

// The link with the register module on top, set up by the shared reader session, and the
// progress log following the link's messages (its lines behind logPrefix).
struct ConnectedReader {
    explicit ConnectedReader(const CommonOptions& options, const QByteArray& logPrefix = {});

    // Finds the reader (every port at once) or opens --port, and learns who it is (id) before
    // anything else is sent: a silent reader or a wrong --baud fails at once, a device that is
    // not a TKL482 is named and left alone. False after a one-line message on stderr (a scan
    // that found nothing adds a line for each port that could not be opened).
    bool connect(const CommonOptions& options);
    // The reader's whole configuration (Quick unless options.full), its begin and end in the log;
    // false after a one-line message on stderr.
    bool readConfig(const CommonOptions& options, ReaderConfig& cfg);
    // "COM3: Write NG at Step 4.00 - SetPostfix...": what failed, on which port and in which
    // step.
    QByteArray failure(const QByteArray& what) const;

    ucCOMM link;
    CliLog log;
    ReaderSession session;
    modTKL482 mod;
    ReaderIdentity id;
    // A scan that found nothing names every port and why (nothing answered there as well),
    // not only the ports that could not be opened or where another device answered.
    bool explainEveryPort = false;
    // After a scan: the ports that could not be opened, and why, or where another device
    // answered (one line each).
    QList<QByteArray> portFailures;
};

// "COM1: ABC-100 is not a TKL482", the product read as the reader's Windows-1252 like every
// other byte it sends.
QByteArray notTkl482(const QByteArray& portName, const QByteArray& polledAnswer);
