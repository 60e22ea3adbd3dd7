#pragma once

#include "link/CommDeviceMap.h"

#include <QList>

// Windows' serial-port device map, HKEY_LOCAL_MACHINE\HARDWARE\DEVICEMAP\SERIALCOMM: one value
// per port, whose data is the port's name ("COM3"). In the order the system enumerates the
// values (not sorted); a value that cannot be read, or whose data is no name of at most seven
// characters, is left out. Empty when the key is not there (no serial port at all).
namespace SerialCommMap {
QList<CommDeviceEntry> read();

// The key's path below HKEY_LOCAL_MACHINE.
inline constexpr wchar_t kKeyPath[] = L"HARDWARE\\DEVICEMAP\\SERIALCOMM";
} // namespace SerialCommMap
