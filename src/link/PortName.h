#pragma once

#include <QByteArray>

// The name a port number goes by everywhere, in the device map, the log and every message:
// port 3 is "COM3".
inline QByteArray portName(int port) {
    return "COM" + QByteArray::number(port);
}
