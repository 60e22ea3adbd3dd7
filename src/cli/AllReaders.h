#pragma once

#include "cli/Commands.h"
#include "config/reader/ReaderSession.h"

#include <QByteArray>
#include <functional>

struct ConnectedReader;
class RecordFile;

// What is done with each reader once it is found and has said who it is; false with a
// one-line reason.
using ReaderJob =
    std::function<bool(ConnectedReader& reader, const ReaderIdentity& id, QByteArray& reason)>;

// Every mapped port at once, each with its own link on its own thread: the reader is looked
// for on that port (at --baud, else at every speed), identified and given the job. One line per
// port on stdout, in port order: port, product, firmware version, OK or NG (tab-separated), and
// for each NG its reason on stderr. kExitFailed when any port failed or there are no ports.
//
// A job that writes readers passes writeNotice: Ctrl+C then works in two steps (Interrupt), the
// first printing the notice and letting every write in progress end, the second stopping them
// where they stand; each reader cut short is NG, its reason saying that it holds part of the
// new settings, and the exit code is the signal's. record, when open, gets a line for every
// reader the job was given.
int runOnAllReaders(const CommonOptions& options, const ReaderJob& job,
                    const char* writeNotice = nullptr, RecordFile* record = nullptr);
