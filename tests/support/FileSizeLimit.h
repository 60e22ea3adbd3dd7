#pragma once

// A disk that fills up in the middle of a save, made by a file-size limit: writes past it fail
// as they fail on a full disk. The limit is set in a child process only, so that it can never
// reach the test process, the files it writes later or the runner that started it.
#include <QByteArray>
#include <cerrno>
#include <csignal>
#include <functional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tkl482::test {

struct LimitedRun {
    bool finished = false; // the work ran to its end in the child and reported
    QByteArray report;     // what the work returned
};

// Runs work in a forked child whose files may not grow beyond maxBytes (a write past the limit
// fails instead of raising SIGXFSZ) and returns what work returned, for the test to check.
// A child that has not finished after timeoutSeconds is ended.
inline LimitedRun runWithFileSizeLimit(rlim_t maxBytes, const std::function<QByteArray()>& work,
                                       unsigned timeoutSeconds = 120) {
    int report[2] = {-1, -1};
    if (pipe(report) != 0)
        return {};
    const pid_t pid = fork();
    if (pid == 0) {
        ::close(report[0]);
        alarm(timeoutSeconds);
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{};
        if (getrlimit(RLIMIT_FSIZE, &limit) != 0)
            _exit(2);
        limit.rlim_cur = maxBytes;
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
            _exit(3);
        // A pipe is no file: the limit does not hold the report back.
        const QByteArray bytes = work();
        for (qsizetype sent = 0; sent < bytes.size();) {
            const ssize_t n = ::write(report[1], bytes.constData() + sent,
                                      static_cast<size_t>(bytes.size() - sent));
            if (n <= 0)
                _exit(4);
            sent += n;
        }
        _exit(0);
    }
    ::close(report[1]);
    LimitedRun run;
    if (pid < 0) {
        ::close(report[0]);
        return run;
    }
    char buffer[4096];
    ssize_t n = 0;
    // A test program may catch signals of its own (a child process of Qt's ending): a read or
    // wait they interrupt is taken up again.
    while ((n = ::read(report[0], buffer, sizeof buffer)) != 0) {
        if (n > 0)
            run.report.append(buffer, n);
        else if (errno != EINTR)
            break;
    }
    ::close(report[0]);
    int status = 0;
    pid_t waited = 0;
    while ((waited = waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
    }
    run.finished = waited == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

} // namespace tkl482::test
