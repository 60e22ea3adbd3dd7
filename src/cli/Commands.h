#pragma once

#include "CliLog.h"
#include "ReaderSession.h"

#include <QString>

// What every command gets from the command line.
struct CommonOptions {
    ConnectOptions connect;
    bool json = false;
    bool quiet = false;
    QString output;    // -o FILE, where the command takes one
    QString input;     // the file a command reads
    bool full = false; // every register, no Quick mode
    bool all = false;  // every reader on every mapped port, at once
};

// Each command returns the process exit code.
int runScan(const CommonOptions& options);
int runDump(const CommonOptions& options);
int runRead(const CommonOptions& options);
int runWrite(const CommonOptions& options);
int runDefault(const CommonOptions& options);
int runCard(const CommonOptions& options);
int runDiff(const CommonOptions& options);

// Exit codes.
constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
