// What the suite's programs leave behind about a serial device they held: whether every reply
// the reader owed had come when the port was closed. A reader answers its commands in turn,
// also after the program that asked is gone, so a holder that ended with replies owed (or was
// killed before it could say) leaves the next holder a line that may still deliver them.
#pragma once

#include <QString>

namespace PortRecord {

// The device a port name leads to, as the record names it (symlinks resolved); empty when it
// cannot be resolved.
QString DeviceKey(const QString& device);

// True only when the last holder of the device closed it with nothing owed.
bool LeftInStep(const QString& key);
// The device is held from now on: until Leave, anything may be owed (a holder that dies
// leaves it so).
void Hold(const QString& key);
// The holder closes the device; inStep when every reply owed had come.
void Leave(const QString& key, bool inStep);

} // namespace PortRecord
