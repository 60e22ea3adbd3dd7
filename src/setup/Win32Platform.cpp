#include "setup/Win32Platform.h"

#include "setup/OsSection.h"
#include "setup/SetupTexts.h"

// windows.h must come first: the other Windows headers build on it.
// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on

namespace setup {

namespace {

// The version structure's size as the launcher has always passed it (OSVERSIONINFOA).
constexpr DWORD kVersionInfoSize = 148;
static_assert(sizeof(OSVERSIONINFOA) == kVersionInfoSize);

class Win32Process final : public StartedProgram {
public:
    explicit Win32Process(HANDLE hProcess) : m_Process(hProcess) {}
    ~Win32Process() override { CloseHandle(m_Process); }
    Win32Process(const Win32Process&) = delete;
    Win32Process& operator=(const Win32Process&) = delete;

    std::optional<std::int32_t> WaitForExitCode() override {
        if (WaitForSingleObject(m_Process, INFINITE) != WAIT_OBJECT_0) {
            return std::nullopt;
        }
        DWORD lExitCode = 0;
        if (!GetExitCodeProcess(m_Process, &lExitCode)) {
            return std::nullopt;
        }
        return static_cast<std::int32_t>(lExitCode);
    }

private:
    HANDLE m_Process;
};

} // namespace

bool Win32Platform::IsWow64() {
    // Looked up at run time: kernel32 of old Windows versions has no IsWow64Process.
    using IsWow64ProcessFn = BOOL(WINAPI*)(HANDLE, PBOOL);
    const HMODULE hKernel = GetModuleHandleA("kernel32");
    if (hKernel == nullptr) {
        return false;
    }
    const auto pAddress = reinterpret_cast<void*>(GetProcAddress(hKernel, "IsWow64Process"));
    if (pAddress == nullptr) {
        return false;
    }
    const auto pIsWow64Process = reinterpret_cast<IsWow64ProcessFn>(pAddress);
    BOOL bWow64 = FALSE;
    if (!pIsWow64Process(GetCurrentProcess(), &bWow64)) {
        return false;
    }
    return bWow64 != FALSE;
}

std::string Win32Platform::OsSectionName() {
    OSVERSIONINFOA oInfo{};
    oInfo.dwOSVersionInfoSize = kVersionInfoSize;
    GetVersionExA(&oInfo);
    return WindowsSectionName(oInfo.dwPlatformId, oInfo.dwMajorVersion, oInfo.dwMinorVersion);
}

std::string Win32Platform::ModuleFileName() {
    char szBuffer[kPathBufferSize] = {};
    const DWORD nLength = GetModuleFileNameA(nullptr, szBuffer, kPathBufferSize);
    return std::string(szBuffer, nLength < kPathBufferSize ? nLength : kPathBufferSize - 1);
}

std::string Win32Platform::CurrentDirectory() {
    char szBuffer[kPathBufferSize] = {};
    const DWORD nLength = GetCurrentDirectoryA(kPathBufferSize, szBuffer);
    // A longer directory does not fit the buffer and reads as empty.
    return nLength < kPathBufferSize ? std::string(szBuffer, nLength) : std::string();
}

bool Win32Platform::ChangeDirectory(const std::string& szPath) {
    return SetCurrentDirectoryA(szPath.c_str()) != FALSE;
}

std::string Win32Platform::ProfileString(const std::string& szFileName,
                                         const std::string& szSection, const std::string& szKey) {
    char szBuffer[kValueBufferSize] = {};
    const DWORD nLength = GetPrivateProfileStringA(szSection.c_str(), szKey.c_str(), "", szBuffer,
                                                   kValueBufferSize, szFileName.c_str());
    return std::string(szBuffer, nLength);
}

void Win32Platform::Pause(std::uint32_t lMilliseconds) {
    Sleep(lMilliseconds);
}

ShellOpenResult Win32Platform::ShellOpen(const std::string& szFile,
                                         const std::string& szDirectory) {
    // ShellExecuteExA rather than ShellExecuteA: the same launch and the same result value in
    // hInstApp, plus a handle to the started process, which ShellExecuteA's result is not.
    SHELLEXECUTEINFOA oInfo{};
    oInfo.cbSize = sizeof(oInfo);
    oInfo.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
    oInfo.lpVerb = kShellVerb;
    oInfo.lpFile = szFile.c_str();
    oInfo.lpParameters = nullptr;
    oInfo.lpDirectory = szDirectory.c_str();
    oInfo.nShow = SW_SHOWNORMAL;
    const BOOL bStarted = ShellExecuteExA(&oInfo);

    ShellOpenResult oResult;
    oResult.lResult = reinterpret_cast<std::intptr_t>(oInfo.hInstApp);
    if (bStarted && oInfo.hProcess != nullptr) {
        oResult.oProgram = std::make_unique<Win32Process>(oInfo.hProcess);
    }
    return oResult;
}

void Win32Platform::ShowError(const std::string& szMessage) {
    MessageBoxA(nullptr, szMessage.c_str(), kMessageCaption, MB_ICONERROR | MB_OK);
}

} // namespace setup
