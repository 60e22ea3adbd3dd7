// Starts a program (setup.exe) in the current directory, reports every message box it shows and
// answers it with OK, then prints the program's exit code as a signed 32-bit number:
//   box.caption=<caption> / box.text=<text> / box.buttons=<ids> / box.owner=<0|1> ... exit=<code>
// A program still running after 60 s is ended and "timeout=1" is printed.
#include <cstdio>
#include <set>
#include <string>
#include <windows.h>

namespace {

// Handed to AnswerBox through its LPARAM. The set belongs to main and outlives the single polls,
// which is how a box already answered is recognised.
struct BoxSearch {
    DWORD lProcessId;
    std::set<HWND>* pAnswered;
};

// Text beyond 1023 characters is cut off, as the buffer also holds the closing zero.
std::string WindowText(HWND hWnd) {
    char szBuffer[1024] = {};
    GetWindowTextA(hWnd, szBuffer, sizeof(szBuffer));
    return szBuffer;
}

std::string ClassName(HWND hWnd) {
    char szBuffer[256] = {};
    GetClassNameA(hWnd, szBuffer, sizeof(szBuffer));
    return szBuffer;
}

struct BoxContents {
    std::string szText;
    std::string szButtons;
};

// Joins the texts of the static controls and lists the IDs of the visible buttons with commas, so
// a box with just an OK button gives "1". Returning TRUE keeps the enumeration going.
BOOL CALLBACK CollectChild(HWND hChild, LPARAM lParam) {
    auto* pContents = reinterpret_cast<BoxContents*>(lParam);
    const std::string szClass = ClassName(hChild);
    if (lstrcmpiA(szClass.c_str(), "Static") == 0) {
        const std::string szText = WindowText(hChild);
        if (!szText.empty()) {
            pContents->szText += szText;
        }
    } else if (lstrcmpiA(szClass.c_str(), "Button") == 0 && IsWindowVisible(hChild)) {
        if (!pContents->szButtons.empty()) {
            pContents->szButtons += ',';
        }
        pContents->szButtons += std::to_string(GetDlgCtrlID(hChild));
    }
    return TRUE;
}

// Called for each top-level window on every poll. It passes over windows of other processes,
// windows that are not dialogs ("#32770" is the system's dialog class), hidden ones and those
// already answered.
BOOL CALLBACK AnswerBox(HWND hWnd, LPARAM lParam) {
    auto* pSearch = reinterpret_cast<BoxSearch*>(lParam);
    DWORD lOwnerProcess = 0;
    GetWindowThreadProcessId(hWnd, &lOwnerProcess);
    // A box becomes visible only once its text and buttons are in place.
    if (lOwnerProcess != pSearch->lProcessId || ClassName(hWnd) != "#32770" ||
        !IsWindowVisible(hWnd) || pSearch->pAnswered->count(hWnd) != 0) {
        return TRUE;
    }
    BoxContents oContents;
    EnumChildWindows(hWnd, CollectChild, reinterpret_cast<LPARAM>(&oContents));
    std::printf("box.caption=%s\nbox.text=%s\nbox.buttons=%s\nbox.owner=%d\n",
                WindowText(hWnd).c_str(), oContents.szText.c_str(), oContents.szButtons.c_str(),
                GetWindow(hWnd, GW_OWNER) != nullptr ? 1 : 0);
    // What was reported so far gets out even if the runner itself is ended later.
    std::fflush(stdout);
    // The posted click is handled later by the other process, so the next poll may still find this
    // box and would otherwise report it twice.
    pSearch->pAnswered->insert(hWnd);
    PostMessageA(hWnd, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(hWnd, IDOK)));
    return TRUE;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: setup_test_runner <program>\n");
        return 2;
    }
    // The quotes keep a path with blanks together as one argument.
    std::string szCommandLine = std::string("\"") + argv[1] + "\"";
    STARTUPINFOA oStartup{};
    oStartup.cb = sizeof(oStartup);
    PROCESS_INFORMATION oProcess{};
    if (!CreateProcessA(argv[1], szCommandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &oStartup, &oProcess)) {
        std::printf("start_error=%lu\n", GetLastError());
        return 2;
    }
    CloseHandle(oProcess.hThread);
    std::set<HWND> aAnswered;
    BoxSearch oSearch{oProcess.dwProcessId, &aAnswered};
    const DWORD lStart = GetTickCount();
    // The wait is also the polling interval: windows are looked at about every 50 ms, and the loop
    // ends as soon as the program does.
    while (WaitForSingleObject(oProcess.hProcess, 50) == WAIT_TIMEOUT) {
        EnumWindows(AnswerBox, reinterpret_cast<LPARAM>(&oSearch));
        // The unsigned subtraction stays right when the tick count wraps around to 0.
        if (GetTickCount() - lStart > 60000) {
            std::printf("timeout=1\n");
            TerminateProcess(oProcess.hProcess, 1);
            // TerminateProcess returns before the process is gone; without this wait the exit code
            // read below might not be final.
            WaitForSingleObject(oProcess.hProcess, INFINITE);
            break;
        }
    }
    DWORD lExitCode = 0;
    GetExitCodeProcess(oProcess.hProcess, &lExitCode);
    CloseHandle(oProcess.hProcess);
    // 0xFFFFFFFF is printed as -1.
    std::printf("exit=%ld\n", static_cast<long>(static_cast<LONG>(lExitCode)));
    return 0;
}
