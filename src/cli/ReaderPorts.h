#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// The ports a reader may be on: every entry of the device map (TKL482_PORTS, else the
// system's serial ports), whatever its number, each device once. Two entries that lead to
// one device (a symlink and its target, the same device mapped twice) would put two links
// on one reader at once: the first entry takes it and the others are aliases of it.
struct ReaderPort {
    int port = 0;       // 3 for COM3
    QByteArray name;    // "COM3"
    QString device;     // as mapped
    QByteArray aliasOf; // "COM1" when an earlier entry leads to the same device
};

QList<ReaderPort> readerPorts();

// The ports without their aliases.
QList<ReaderPort> distinctPorts(const QList<ReaderPort>& ports);

// "COM2 (/dev/serial/by-id/x) is the same device as COM1 (/dev/ttyUSB0): worked on once, as
// COM1".
QByteArray aliasNote(const ReaderPort& alias, const QList<ReaderPort>& ports);
