/*
 * Runs one child process and gathers its exit status and both output streams. The streams go to
 * files named after the working directory, the child is started with the merged environment, and a
 * polling loop waits until it ends or its time is up. The files are read back only after the child
 * has been reaped. Two runs with the same working directory use the same files, so they must not
 * overlap.
 */
#include "ProcessRun.h"

#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace setup_test {

namespace {

// A file that cannot be opened gives an empty text.
std::string ReadAll(const std::filesystem::path& szFile) {
    std::ifstream oFile(szFile, std::ios::binary);
    return {std::istreambuf_iterator<char>(oFile), std::istreambuf_iterator<char>()};
}

// Inherited entries that oExtra sets again are dropped first, because with two entries of one name
// it is not certain which one the child sees. The comparison includes the equals sign, so setting
// PATH leaves PATHEXT alone.
std::vector<std::string> MergedEnvironment(const Environment& oExtra) {
    std::vector<std::string> aResult;
    for (char** p = environ; *p != nullptr; ++p) {
        const std::string szEntry = *p;
        bool bReplaced = false;
        for (const auto& [szName, szValue] : oExtra) {
            bReplaced = bReplaced || szEntry.rfind(szName + "=", 0) == 0;
        }
        if (!bReplaced) {
            aResult.push_back(szEntry);
        }
    }
    for (const auto& [szName, szValue] : oExtra) {
        aResult.push_back(szName + "=" + szValue);
    }
    return aResult;
}

// The pointers lead into the strings of aStrings, which must stay alive and unchanged until the
// spawn is done. The closing null marks the end, as argument and environment arrays require.
std::vector<char*> Pointers(std::vector<std::string>& aStrings) {
    std::vector<char*> aPointers;
    for (auto& szText : aStrings) {
        aPointers.push_back(szText.data());
    }
    aPointers.push_back(nullptr);
    return aPointers;
}

} // namespace

ProcessOutput RunProcess(const std::vector<std::string>& aArguments,
                         const std::filesystem::path& szDirectory,
                         const Environment& oExtraEnvironment, std::chrono::seconds oLimit) {
    ProcessOutput oOutput;
    // Output goes to files beside the working directory, so nothing can block on a full pipe.
    const auto szOutFile = szDirectory.parent_path() / (szDirectory.filename().string() + ".out");
    const auto szErrFile = szDirectory.parent_path() / (szDirectory.filename().string() + ".err");

    posix_spawn_file_actions_t oActions;
    posix_spawn_file_actions_init(&oActions);
    // A child that reads its input meets the end of file at once and does not wait for a terminal.
    posix_spawn_file_actions_addopen(&oActions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&oActions, 1, szOutFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&oActions, 2, szErrFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    // The actions take place in the order they were added. Changing the directory last lets
    // relative output paths be opened from the caller's directory.
    posix_spawn_file_actions_addchdir_np(&oActions, szDirectory.c_str());

    std::vector<std::string> aArgs = aArguments;
    std::vector<std::string> aEnv = MergedEnvironment(oExtraEnvironment);
    auto aArgPointers = Pointers(aArgs);
    auto aEnvPointers = Pointers(aEnv);
    pid_t lPid = -1;
    const int lError = posix_spawnp(&lPid, aArgs[0].c_str(), &oActions, nullptr,
                                    aArgPointers.data(), aEnvPointers.data());
    posix_spawn_file_actions_destroy(&oActions);
    // posix_spawnp returns the error number itself and does not report it through errno. The exit
    // status keeps its -1.
    if (lError != 0) {
        oOutput.szStderr = "cannot start " + aArgs[0] + ": errno " + std::to_string(lError);
        return oOutput;
    }

    const auto oDeadline = std::chrono::steady_clock::now() + oLimit;
    int lStatus = 0;
    while (true) {
        // WNOHANG returns 0 while the child still runs, so the loop can look at the deadline every
        // 20 ms.
        const pid_t lDone = waitpid(lPid, &lStatus, WNOHANG);
        if (lDone == lPid) {
            break;
        }
        if (lDone < 0 && errno != EINTR) {
            return oOutput;
        }
        if (std::chrono::steady_clock::now() > oDeadline) {
            oOutput.bTimedOut = true;
            kill(lPid, SIGKILL);
            // This wait may block, as the killed child ends soon; it collects the status so that
            // no zombie remains.
            waitpid(lPid, &lStatus, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // A child ended by a signal or by the time limit leaves the status at -1.
    if (!oOutput.bTimedOut && WIFEXITED(lStatus)) {
        oOutput.lExitStatus = WEXITSTATUS(lStatus);
    }
    oOutput.szStdout = ReadAll(szOutFile);
    oOutput.szStderr = ReadAll(szErrFile);
    return oOutput;
}

} // namespace setup_test
