#include "link/SerialCommMap.h"

#include <windows.h>

namespace SerialCommMap {

namespace {
// Value names up to 63 characters, port names up to seven ("COM9999").
constexpr DWORD kNameRoom = 64;
constexpr DWORD kDataRoom = 8;
} // namespace

QList<CommDeviceEntry> read() {
    QList<CommDeviceEntry> entries;
    HKEY key = nullptr;
    // Opened for reading only: the map is the system's, and a user may not create it.
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, kKeyPath, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return entries;
    for (DWORD index = 0;; ++index) {
        wchar_t name[kNameRoom];
        DWORD nameLength = kNameRoom;
        wchar_t data[kDataRoom + 1] = {};
        DWORD dataBytes = kDataRoom * sizeof(wchar_t);
        DWORD type = 0;
        const LONG status = ::RegEnumValueW(key, index, name, &nameLength, nullptr, &type,
                                            reinterpret_cast<BYTE*>(data), &dataBytes);
        if (status == ERROR_NO_MORE_ITEMS)
            break;
        if (status != ERROR_SUCCESS || type != REG_SZ)
            continue; // too long a name or data, or not a text: not a port this map can name
        const QString port = QString::fromWCharArray(data).trimmed();
        if (port.isEmpty() || port.size() > 7)
            continue;
        entries.append({port.toLatin1(), port});
    }
    ::RegCloseKey(key);
    return entries;
}

} // namespace SerialCommMap
