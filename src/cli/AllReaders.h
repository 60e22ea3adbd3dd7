#pragma once

#include "Commands.h"
#include "ReaderSession.h"

#include <QByteArray>
#include <functional>

struct ConnectedReader;

// What is done with each reader once it is found and has said who it is; false with a
// one-line reason.
using ReaderJob =
    std::function<bool(ConnectedReader& reader, const ReaderIdentity& id, QByteArray& reason)>;

// Every mapped port at once, each with its own link on its own thread: the reader is looked
// for on that port (at --baud, else at every speed), identified and given the job. One line per
// port on stdout, in port order: port, product, firmware version, OK or NG (tab-separated), and
// for each NG its reason on stderr. kExitFailed when any port failed or there are no ports.
int runOnAllReaders(const CommonOptions& options, const ReaderJob& job);
