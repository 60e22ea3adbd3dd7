#pragma once

#include "CliLog.h"
#include "ucCOMM.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

// Where and how to reach the reader: found by AutoScan, or named on the command line.
struct ConnectOptions {
    int port = 0; // 0: scan
    qint32 baud = 0;
};

// Who answered on the line.
struct ReaderIdentity {
    QByteArray portName; // COM3
    QString device;      // /dev/ttyUSB0
    qint32 baud = 0;
    QByteArray productName;
    QByteArray romSN;
    QByteArray romVersion;

    QJsonObject toJson() const;
};

// Connects the link to the reader. The product name is taken from the polling answer,
// the firmware serial number and version from the version answer.
class ReaderSession {
public:
    static constexpr char kPattern[] = "TKL*482*";
    static constexpr char kSpeeds[] = "2400,4800,9600,14400,19200";
    static constexpr char kNotFound[] = "not found TKL-482";

    ReaderSession(ucCOMM& link, const CliLog& log) : link_(link), log_(log) {}

    // False with a one-line reason when no reader could be reached.
    bool connect(const ConnectOptions& options, QByteArray& reason);
    ReaderIdentity identify();

private:
    ucCOMM& link_;
    const CliLog& log_;
};
