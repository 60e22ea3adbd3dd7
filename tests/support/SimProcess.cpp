/*
 * Runs one simulator process at a time in a private temporary directory and passes control
 * commands to it over a Unix socket. start() launches the process and waits for the first line of
 * its output, the device path, which isRunning() and so command(), ok() and writes() depend on.
 * stop() ends the process and then removes the port locks on its two paths. ScopedPorts swaps an
 * environment variable for its lifetime, and removeStaleReaderLocks() sweeps up locks by the
 * program's name.
 */
#include "SimProcess.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace tkl482::test {

namespace {

constexpr int kStartTimeoutMs = 10000;
constexpr int kAnswerTimeoutMs = 10000;

// One connection per command keeps the client free of state.
QString askOverSocket(const QString& path, const QString& line) {
    const QByteArray socketPath = path.toLocal8Bit();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path must leave room for its closing zero, which the zeroed address supplies: with a
    // sun_path of 108 bytes, 107 is the longest path accepted.
    if (static_cast<std::size_t>(socketPath.size()) >= sizeof address.sun_path) {
        return {};
    }
    std::memcpy(address.sun_path, socketPath.constData(), socketPath.size());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return {};
    }
    QByteArray answer;
    const QByteArray request = line.toUtf8() + '\n';
    // MSG_NOSIGNAL turns a peer that has hung up into a failed send instead of a SIGPIPE that
    // would end the test program. A partial send counts as a failure too.
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::send(fd, request.constData(), request.size(), MSG_NOSIGNAL) == request.size()) {
        // One deadline spans all the reads, so an answer arriving in small pieces cannot stretch
        // the wait.
        QDeadlineTimer deadline(kAnswerTimeoutMs);
        while (!answer.contains('\n') && !deadline.hasExpired()) {
            pollfd entry{fd, POLLIN, 0};
            if (::poll(&entry, 1, static_cast<int>(deadline.remainingTime())) <= 0) {
                break;
            }
            char buffer[4096];
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n <= 0) {
                break;
            }
            answer.append(buffer, n);
        }
    }
    ::close(fd);
    // An answer cut off before its newline is dropped, so a caller never takes part of a line for
    // the whole.
    if (!answer.contains('\n')) {
        return {};
    }
    return QString::fromUtf8(answer.left(answer.indexOf('\n')));
}

constexpr const char* kLockFolders[] = {"/var/lock", "/run/lock", "/tmp", "/var/tmp"};

// The serial port layer locks a device it opens with LCK..<device> in the system's lock
// folder. A program a test killed leaves its lock behind; the test that made the device takes
// such a lock away with it (a lock a live process holds stays).
void removeStaleLocks(const QString& device) {
    if (device.isEmpty())
        return;
    // /dev/pts/3 becomes LCK..pts_3, while a link outside /dev keeps its full path: /tmp/x/reader
    // becomes LCK.._tmp_x_reader.
    QString name = device.startsWith(QLatin1String("/dev/")) ? device.mid(5) : device;
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    for (const char* folder : kLockFolders) {
        const QString path = QString::fromLatin1(folder) + QStringLiteral("/LCK..") + name;
        if (!QFileInfo::exists(path))
            continue;
        QLockFile lock(path);
        // Taken only when its holder has gone (not for its age); then unlock removes the file.
        lock.setStaleLockTime(0);
        if (lock.tryLock(0))
            lock.unlock();
    }
}

} // namespace

SimProcess::SimProcess() = default;

SimProcess::SimProcess(const QStringList& arguments) {
    start(arguments);
}

SimProcess::~SimProcess() {
    stop();
}

bool SimProcess::start(const QStringList& arguments) {
    // Must come before m_devicePath is cleared, because stop() still needs the old path to find
    // its lock.
    stop();
    m_devicePath.clear();
    m_error.clear();
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("no temporary directory");
        return false;
    }
    m_process = std::make_unique<QProcess>();
    m_process->setProgram(QStringLiteral(TKL482_SIM_PROGRAM));
    m_process->setArguments(QStringList{"--link", linkPath(), "--control", controlPath()} +
                            arguments);
    // A file, not a pipe: nobody drains a pipe while a test runs, and a --verbose sim would
    // block once it is full.
    m_process->setStandardErrorFile(logPath());
    m_process->start(QIODevice::ReadOnly);
    QDeadlineTimer deadline(kStartTimeoutMs);
    // waitForReadyRead() may return with only part of a line, hence the loop until a full line,
    // the end of the process or the deadline.
    while (!m_process->canReadLine() && m_process->state() != QProcess::NotRunning &&
           !deadline.hasExpired()) {
        m_process->waitForReadyRead(static_cast<int>(deadline.remainingTime()));
    }
    if (!m_process->canReadLine()) {
        // Gives a process that is just failing up to a second to end, so that its last messages
        // are in the log read next.
        m_process->waitForFinished(1000);
        // Put together before stop(), which discards the process object that holds the error
        // string.
        m_error = m_process->errorString() + ": " + log();
        stop();
        return false;
    }
    m_devicePath = QString::fromLocal8Bit(m_process->readLine()).trimmed();
    return true;
}

// True needs a normal exit with code 0, also when the process had ended before the call; one that
// dies of the signal or has to be killed gives false. Without a process there is nothing to judge
// and the result is true.
bool SimProcess::stop() {
    if (!m_process) {
        return true;
    }
    bool clean = true;
    if (m_process->state() != QProcess::NotRunning) {
        m_process->terminate();
        clean = m_process->waitForFinished(5000);
        if (!clean) {
            m_process->kill();
            m_process->waitForFinished(5000);
        }
    }
    clean = clean && m_process->exitStatus() == QProcess::NormalExit && m_process->exitCode() == 0;
    m_process.reset();
    // Only now that the process is gone can its locks be taken over, as a live holder's lock is
    // left alone.
    removeStaleLocks(linkPath());
    removeStaleLocks(m_devicePath);
    return clean;
}

bool SimProcess::isRunning() const {
    return m_process && m_process->state() == QProcess::Running && !m_devicePath.isEmpty();
}

QString SimProcess::dir() const {
    return m_dir.path();
}

QString SimProcess::linkPath() const {
    return m_dir.filePath(QStringLiteral("reader"));
}

QString SimProcess::controlPath() const {
    return m_dir.filePath(QStringLiteral("control"));
}

QString SimProcess::logPath() const {
    return m_dir.filePath(QStringLiteral("sim.log"));
}

QString SimProcess::log() const {
    QFile file(logPath());
    return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll()) : QString();
}

QString SimProcess::errorText() const {
    return m_error.isEmpty() ? log() : m_error;
}

QString SimProcess::command(const QString& line) const {
    if (!isRunning()) {
        return {};
    }
    return askOverSocket(controlPath(), line);
}

// "ok" gives an empty string and "ok 217" gives "217"; the space in the second test keeps a word
// such as "okay" from passing.
std::optional<QString> SimProcess::ok(const QString& line) const {
    const QString answer = command(line);
    if (answer == QLatin1String("ok")) {
        return QString();
    }
    if (answer.startsWith(QLatin1String("ok "))) {
        return answer.mid(3);
    }
    return std::nullopt;
}

// A failed command also gives an empty list, so an empty result alone does not prove that nothing
// was written.
QList<int> SimProcess::writes() const {
    QList<int> addresses;
    const auto list = ok(QStringLiteral("writes"));
    if (list) {
        for (const QString& word : list->split(' ', Qt::SkipEmptyParts)) {
            addresses.append(word.toInt());
        }
    }
    return addresses;
}

// m_previous stays unset when the variable did not exist, which keeps that case apart from a
// variable set to an empty value. Nested objects must end in reverse order for the first value to
// return.
ScopedPorts::ScopedPorts(const QString& value) {
    if (qEnvironmentVariableIsSet("TKL482_PORTS")) {
        m_previous = qgetenv("TKL482_PORTS");
    }
    qputenv("TKL482_PORTS", value.toLocal8Bit());
}

ScopedPorts::ScopedPorts(Unset) {
    if (qEnvironmentVariableIsSet("TKL482_PORTS")) {
        m_previous = qgetenv("TKL482_PORTS");
    }
    qunsetenv("TKL482_PORTS");
}

ScopedPorts::~ScopedPorts() {
    if (m_previous) {
        qputenv("TKL482_PORTS", *m_previous);
    } else {
        qunsetenv("TKL482_PORTS");
    }
}

// Needs the application object's name: with /tmp and cli_tests the prefix is LCK.._tmp_cli_tests-.
// The closing dash keeps a program named cli from matching the locks of cli_tests.
void removeStaleReaderLocks() {
    // QTemporaryDir names its folders after the program: /tmp/cli_tests-XXXXXX/reader.
    const QString mine = QStringLiteral("LCK..") +
                         QDir::tempPath().replace(QLatin1Char('/'), QLatin1Char('_')) +
                         QLatin1Char('_') + QCoreApplication::applicationName() + QLatin1Char('-');
    for (const char* folder : kLockFolders) {
        const QDir dir(QString::fromLatin1(folder));
        for (const QString& name : dir.entryList({mine + QLatin1Char('*')}, QDir::Files)) {
            QLockFile lock(dir.filePath(name));
            lock.setStaleLockTime(0);
            if (lock.tryLock(0))
                lock.unlock();
        }
    }
}

} // namespace tkl482::test
