#pragma once

#include <QByteArray>
#include <QtGlobal>

class QString;

class ucCOMM;

// "COM3 (/dev/ttyS2): permission denied - serial ports belong to the group dialout": a port
// that would not open and why, with what the user can do about a permission problem.
QByteArray OpenFailureLine(const QByteArray& portName, const QString& device,
                           const QString& reason);

// Opens COM<port> at baud for the reader's commands: packet mode, the port open, and whatever
// the line held before dropped. False with the reason, naming the port ("cannot open COM3:
// ..."), when the port cannot be opened or closes at once. The one way both the window's session
// and tkl482ctl take a port for commands.
bool openCommandPort(ucCOMM& link, int port, qint32 baud, QByteArray& reason);
