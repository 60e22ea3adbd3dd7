/*
 * Finds the parent's process ID in a snapshot of the running processes, opens that process and
 * subtracts its creation time from the current system time. If the parent cannot be found, opened
 * or queried, the result is -1.
 */
#include "LauncherAge.h"

// windows.h must come first: tlhelp32.h builds on it.
// clang-format off
#include <windows.h>
#include <tlhelp32.h>
// clang-format on

namespace {

DWORD ParentProcessId() {
    const HANDLE hSnapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (hSnapshot == INVALID_HANDLE_VALUE) {
        return 0;
    }
    DWORD lParent = 0;
    PROCESSENTRY32 oEntry{};
    // Process32First fails unless the size is filled in beforehand.
    oEntry.dwSize = sizeof(oEntry);
    for (BOOL bMore = Process32First(hSnapshot, &oEntry); bMore;
         bMore = Process32Next(hSnapshot, &oEntry)) {
        if (oEntry.th32ProcessID == GetCurrentProcessId()) {
            lParent = oEntry.th32ParentProcessID;
            break;
        }
    }
    CloseHandle(hSnapshot);
    return lParent;
}

// Joins the two 32-bit halves; the high one is widened before the shift so that its bits are kept.
long long Ticks(const FILETIME& oTime) {
    return (static_cast<long long>(oTime.dwHighDateTime) << 32) | oTime.dwLowDateTime;
}

} // namespace

long long MillisecondsSinceParentStart() {
    const DWORD lParent = ParentProcessId();
    const HANDLE hParent =
        lParent != 0 ? OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, lParent) : nullptr;
    if (hParent == nullptr) {
        return -1;
    }
    FILETIME oCreated{}, oExited{}, oKernel{}, oUser{};
    const BOOL bOk = GetProcessTimes(hParent, &oCreated, &oExited, &oKernel, &oUser);
    CloseHandle(hParent);
    if (!bOk) {
        return -1;
    }
    FILETIME oNow{};
    GetSystemTimeAsFileTime(&oNow);
    // A difference of 25,000,000 units gives 2500 ms.
    return (Ticks(oNow) - Ticks(oCreated)) / 10000; // 100 ns units
}
