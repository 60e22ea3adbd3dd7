// A stand-in installer: records where it ran and how long after the launcher's start, then exits
// with the code in SETUP_TEST_EXIT_CODE (0 when unset).
#include "LauncherAge.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

std::string OwnPath() {
#ifdef _WIN32
    char szBuffer[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, szBuffer, MAX_PATH);
    return szBuffer;
#else
    return std::filesystem::read_symlink("/proc/self/exe").string();
#endif
}

std::string CurrentDirectory() {
#ifdef _WIN32
    char szBuffer[MAX_PATH] = {};
    GetCurrentDirectoryA(MAX_PATH, szBuffer);
    return szBuffer;
#else
    return std::filesystem::current_path().string();
#endif
}

} // namespace

int main() {
    const long long lAge = MillisecondsSinceParentStart();
    std::ofstream oRecord(OwnPath() + ".record", std::ios::binary);
    oRecord << "cwd=" << CurrentDirectory() << '\n' << "launcher_ms=" << lAge << '\n';
    const char* szCode = std::getenv("SETUP_TEST_EXIT_CODE");
    return szCode != nullptr ? std::atoi(szCode) : 0;
}
