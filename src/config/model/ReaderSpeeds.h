#pragma once

#include <QByteArray>
#include <QList>
#include <QtGlobal>

// The line speeds a TKL482 runs at, in the order AutoScan tries them: one list for the scan,
// the window's speed box, the command line's --baud and the value check.
namespace ReaderSpeeds {
// As the link's scan takes it.
inline constexpr char kList[] = "2400,4800,9600,14400,19200";
// Tried first on a port named without a speed.
inline constexpr qint32 kFirst = 19200;

// The speeds as numbers, read from the list once.
const QList<qint32>& All();
// Whether baud is one of them.
bool Contains(qint32 baud);
// The list with separator between the speeds ("2400, 4800, ...", "2400 4800 ...").
QByteArray Joined(const char* separator);
} // namespace ReaderSpeeds
