#pragma once

#include "cli/CliLog.h"
#include "config/reader/ReaderSession.h"

#include <QByteArray>

// What every command gets from the command line.
struct CommonOptions {
    ConnectOptions connect;
    bool json = false;
    bool quiet = false;
    QByteArray output; // -o FILE, where the command takes one (the command line's bytes)
    QByteArray input;  // the file a command reads (the command line's bytes; - standard input)
    QByteArray record; // --record FILE: a JSON line for every reader written
    bool full = false; // every register, no Quick mode
    bool all = false;  // every reader on every mapped port, at once
    // Step lines of one reader share one line that is rewritten (stderr is a terminal).
    bool progressInPlace = false;
    // write and station: further tries of a write that ended NG (--retries).
    int retries = 2;
};
constexpr int kMaxRetries = 10;

// Each command returns the process exit code.
int runScan(const CommonOptions& options);
int runDump(const CommonOptions& options);
int runRead(const CommonOptions& options);
int runWrite(const CommonOptions& options);
int runDefault(const CommonOptions& options);
int runRestore(const CommonOptions& options);
int runCard(const CommonOptions& options);
int runDiff(const CommonOptions& options);
int runStation(const CommonOptions& options);

// Exit codes.
constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
// diff: the settings differ (kExitFailed); anything that kept it from comparing is trouble.
constexpr int kExitTrouble = 2;
