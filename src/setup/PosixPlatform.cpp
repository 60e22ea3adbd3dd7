#include "setup/PosixPlatform.h"

#include "setup/OsSection.h"
#include "setup/ProfileReader.h"
#include "setup/SetupTexts.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <spawn.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Handed to posix_spawn so that the child inherits the launcher's environment; POSIX leaves this
// declaration to the program.
extern char** environ;

namespace setup {

namespace {

// Shell result codes, as the Windows shell reports them.
constexpr std::intptr_t kOutOfMemory = 0;
constexpr std::intptr_t kFileNotFound = 2;
constexpr std::intptr_t kPathNotFound = 3;
constexpr std::intptr_t kAccessDenied = 5;
constexpr std::intptr_t kBadFormat = 11;
// Only needs to lie above 32, the limit over which a result counts as success.
constexpr std::intptr_t kStarted = 42;

// Sole owner of one child process id. Copies are deleted because a child can be reaped only once.
class PosixChild final : public StartedProgram {
public:
    explicit PosixChild(pid_t lPid) : m_Pid(lPid) {}
    ~PosixChild() override {
        // Reap the child if nobody waited, so no zombie outlives the launcher's own exit.
        if (m_Pid > 0) {
            WaitForExitCode();
        }
    }
    PosixChild(const PosixChild&) = delete;
    PosixChild& operator=(const PosixChild&) = delete;

    std::optional<std::int32_t> WaitForExitCode() override {
        int lStatus = 0;
        pid_t lDone = -1;
        // A signal can interrupt waitpid while the child still runs, so EINTR means wait again.
        do {
            lDone = waitpid(m_Pid, &lStatus, 0);
        } while (lDone < 0 && errno == EINTR);
        // Marks the child as dealt with, which keeps the destructor from waiting a second time.
        m_Pid = -1;
        if (lDone < 0) {
            return std::nullopt;
        }
        // Only the low eight bits of an exit value arrive here: 3 stays 3, 256 becomes 0.
        if (WIFEXITED(lStatus)) {
            return WEXITSTATUS(lStatus);
        }
        // A program ended by SIGKILL, signal 9, yields 137.
        if (WIFSIGNALED(lStatus)) {
            return 128 + WTERMSIG(lStatus); // the shells' convention for a killed program
        }
        return std::nullopt;
    }

private:
    pid_t m_Pid;
};

// Ties the spawn actions to a scope, so each return path of ShellOpen releases them. They are
// destroyed only if their initialisation succeeded.
class SpawnActions {
public:
    SpawnActions() { m_Ok = posix_spawn_file_actions_init(&m_Actions) == 0; }
    ~SpawnActions() {
        if (m_Ok) {
            posix_spawn_file_actions_destroy(&m_Actions);
        }
    }
    SpawnActions(const SpawnActions&) = delete;
    SpawnActions& operator=(const SpawnActions&) = delete;
    bool Ok() const { return m_Ok; }
    posix_spawn_file_actions_t* Get() { return &m_Actions; }

private:
    posix_spawn_file_actions_t m_Actions{};
    bool m_Ok = false;
};

bool IsDirectory(const std::string& szPath) {
    // The error_code overload makes a missing or unreadable path count as no directory instead of
    // throwing.
    std::error_code oError;
    return std::filesystem::is_directory(szPath, oError);
}

} // namespace

// Each code returned here is at most 32, so no errno value can pass for a successful start.
// Unlisted ones, EACCES among them, read as access denied.
std::intptr_t ShellResultForErrno(int lError) {
    switch (lError) {
    case ENOMEM:
    case EAGAIN:
        return kOutOfMemory;
    case ENOENT:
        // Also for a missing folder on the way to the file, as the Windows shell reports it.
        return kFileNotFound;
    case ENOTDIR:
    case ELOOP:
    case ENAMETOOLONG:
        return kPathNotFound;
    case ENOEXEC:
        return kBadFormat;
    default:
        return kAccessDenied;
    }
}

bool PosixPlatform::IsWow64() {
    utsname oName{};
    if (uname(&oName) != 0) {
        return false;
    }
    // The pointer size gives the width of this build, while uname gives that of the kernel.
    return IsCompat32(sizeof(void*) * 8, oName.machine);
}

std::string PosixPlatform::OsSectionName() {
    utsname oName{};
    if (uname(&oName) != 0) {
        return LinuxSectionName("");
    }
    return LinuxSectionName(oName.release);
}

std::string PosixPlatform::ModuleFileName() {
    std::error_code oError;
    // The kernel keeps this link to the running executable, so the answer depends on neither argv
    // nor the current directory.
    const auto oPath = std::filesystem::read_symlink("/proc/self/exe", oError);
    return oError ? std::string() : oPath.string();
}

std::string PosixPlatform::CurrentDirectory() {
    std::error_code oError;
    const auto oPath = std::filesystem::current_path(oError);
    return oError ? std::string() : oPath.string();
}

bool PosixPlatform::ChangeDirectory(const std::string& szPath) {
    return chdir(szPath.c_str()) == 0;
}

std::string PosixPlatform::ProfileString(const std::string& szFileName,
                                         const std::string& szSection, const std::string& szKey) {
    return ReadProfileString(szFileName, szSection, szKey, kValueBufferSize);
}

void PosixPlatform::Pause(std::uint32_t lMilliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(lMilliseconds));
}

ShellOpenResult PosixPlatform::ShellOpen(const std::string& szFile,
                                         const std::string& szDirectory) {
    ShellOpenResult oResult;
    // Checked first to tell the two failures apart: a missing folder would otherwise fail the
    // child's chdir with ENOENT and be reported as a missing file.
    if (!IsDirectory(szDirectory)) {
        oResult.lResult = kPathNotFound;
        return oResult;
    }
    // The directory change happens in the child alone and before the program is loaded, so a
    // relative szFile would be resolved against szDirectory.
    SpawnActions oActions;
    if (!oActions.Ok() ||
        posix_spawn_file_actions_addchdir_np(oActions.Get(), szDirectory.c_str()) != 0) {
        oResult.lResult = kOutOfMemory;
        return oResult;
    }
    // The program is started by its path as given; no shell and no PATH search are involved.
    std::string szArgument0 = szFile;
    // The argument array needs non-const characters, hence the copy of szFile, and a null pointer
    // at its end.
    char* aArguments[] = {szArgument0.data(), nullptr};
    pid_t lPid = -1;
    const int lError =
        posix_spawn(&lPid, szFile.c_str(), oActions.Get(), nullptr, aArguments, environ);
    // posix_spawn returns its error number directly, so errno is not consulted.
    if (lError != 0) {
        oResult.lResult = ShellResultForErrno(lError);
        return oResult;
    }
    oResult.lResult = kStarted;
    // From here the PosixChild owns the process; dropping the result without waiting still blocks
    // until the program ends.
    oResult.oProgram = std::make_unique<PosixChild>(lPid);
    return oResult;
}

void PosixPlatform::ShowError(const std::string& szMessage) {
    std::fprintf(stderr, "%s: %s\n", kMessageCaption, szMessage.c_str());
}

} // namespace setup
