#pragma once

#include "cli/ReaderPorts.h"
#include "link/ReaderSearch.h"

#include <QByteArray>
#include <QList>

// The command line's scan: every port probed at once, each on its own link and thread, every
// speed in turn (the remembered speed first), so that the whole scan takes about as long as
// one port's. The answer is the one a scan port by port would give: the remembered port when
// the reader is there, else the first port of the map's order that answered. Lines
// "Scan COMn, BaudRate=N" and "Found a reader" go to the log as the window's AutoScan gives
// them; the port and speed found are remembered for the next scan.
struct ScanFound {
    bool found = false;
    int port = 0;
    qint32 baud = 0;
    QByteArray polled; // the polling answer, which names the product
    // In the map's order, a line for each port that could not be opened (and why) or where a
    // device that is not a TKL482 answered.
    QList<QByteArray> portFailures;
    // In the map's order, a line for every port where no reader was: portFailures and the
    // ports where nothing answered.
    QList<QByteArray> reasons;
};

// speed: only this speed when not 0. quiet: no log lines.
ScanFound scanEveryPort(const QList<ReaderPort>& ports, qint32 speed, bool quiet);
