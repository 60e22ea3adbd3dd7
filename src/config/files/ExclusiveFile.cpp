/*
 * Writes the bytes into a temporary file first and then gives that file the first free name,
 * relying on the file system to refuse a name already in use instead of testing for it beforehand.
 * On Unix the work goes through descriptors relative to the opened folder, with a hard link or a
 * non-replacing rename as the last step; elsewhere QFile does both steps. The only shared state is
 * the atomic counter behind the temporary names.
 */
#include "config/files/ExclusiveFile.h"

#include <QDir>
#include <QFile>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <atomic>

namespace {
// Temporary names of this process, one per file whichever thread writes it.
std::atomic<unsigned> tempSerial{0};
// Names tried before giving up: far more than threads could take in one millisecond.
constexpr int kMaxNames = 10000;
} // namespace

#ifdef Q_OS_UNIX
namespace {
// Closes its descriptor on every way out; -1 means there is nothing to close.
struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0)
            ::close(fd);
    }
};

// write may take only part of the bytes or be interrupted by a signal, so it is repeated from
// where it stopped. A result of 0 counts as failure, as the loop could otherwise run forever.
bool writeAll(int fd, const QByteArray& bytes) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n =
            ::write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}
} // namespace

QString createFileExclusively(const QString& folder, const std::function<QString(int)>& nameFor,
                              const QByteArray& contents, QString* error) {
    auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        return QString();
    };
    auto reason = [] { return QString::fromLocal8Bit(std::strerror(errno)); };
    Fd dir;
    // O_NOFOLLOW guards the last part of the path only. Later calls go through this descriptor, so
    // they stay in the same folder even if the path is renamed or replaced meanwhile.
    dir.fd = ::open(QFile::encodeName(folder).constData(),
                    O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir.fd < 0)
        return fail(QStringLiteral("cannot open the folder %1: %2").arg(folder, reason()));
    // A temporary name of this process and moment; taken exclusively too.
    QByteArray temp;
    Fd file;
    // Process 4711 starts with .new-4711-0-0; if that exists, the counter and n both advance and
    // .new-4711-1-1 is next. Errors other than an existing name end the search.
    for (int n = 0; n < kMaxNames && file.fd < 0; ++n) {
        temp = ".new-" + QByteArray::number(::getpid()) + '-' +
               QByteArray::number(tempSerial.fetch_add(1)) + '-' + QByteArray::number(n);
        file.fd = ::openat(dir.fd, temp.constData(),
                           O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (file.fd < 0 && errno != EEXIST)
            return fail(QStringLiteral("cannot create a file in %1: %2").arg(folder, reason()));
    }
    if (file.fd < 0)
        return fail(QStringLiteral("cannot create a file in %1").arg(folder));
    auto dropTemp = [&] { ::unlinkat(dir.fd, temp.constData(), 0); };
    // The data reaches the disk before the file gets its final name, so a crash cannot leave that
    // name on half-written contents.
    if (!writeAll(file.fd, contents) || ::fsync(file.fd) != 0) {
        // Read before dropTemp, whose unlinkat may change errno.
        const QString why = reason();
        dropTemp();
        return fail(QStringLiteral("cannot write into %1: %2").arg(folder, why));
    }
    const int closed = ::close(file.fd);
    // Cleared even when close failed, or the destructor would close the same number again.
    file.fd = -1;
    if (closed != 0) {
        const QString why = reason();
        dropTemp();
        return fail(QStringLiteral("cannot write into %1: %2").arg(folder, why));
    }
    for (int n = 0; n < kMaxNames; ++n) {
        const QString name = nameFor(n);
        const QByteArray target = QFile::encodeName(name);
        int linked = ::linkat(dir.fd, temp.constData(), dir.fd, target.constData(), 0);
        // After this attempt errno is that of the rename, so the test further down moves on to the
        // next name when this one is taken.
        if (linked != 0 && errno != EEXIST) {
            // A file system without hard links: a rename that replaces nothing.
            linked =
                ::renameat2(dir.fd, temp.constData(), dir.fd, target.constData(), RENAME_NOREPLACE);
            // The rename used up the temporary name, so there is none to drop.
            if (linked == 0) {
                ::fsync(dir.fd);
                return QDir(folder).filePath(name);
            }
        }
        if (linked == 0) {
            // The link gave the file a second name; removing the temporary one leaves only the
            // final one.
            dropTemp();
            ::fsync(dir.fd);
            return QDir(folder).filePath(name);
        }
        if (errno != EEXIST) {
            const QString why = reason();
            dropTemp();
            return fail(QStringLiteral("cannot name the file %1: %2")
                            .arg(QDir(folder).filePath(name), why));
        }
    }
    dropTemp();
    return fail(QStringLiteral("no free name in %1").arg(folder));
}
#else
QString createFileExclusively(const QString& folder, const std::function<QString(int)>& nameFor,
                              const QByteArray& contents, QString* error) {
    auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        return QString();
    };
    const QString temp =
        QDir(folder).filePath(QStringLiteral(".new-%1").arg(tempSerial.fetch_add(1)));
    QFile file(temp);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly) ||
        file.write(contents) != contents.size() || !file.flush()) {
        const QString why = file.errorString();
        file.remove();
        return fail(QStringLiteral("cannot write into %1: %2").arg(folder, why));
    }
    // Windows can refuse to rename a file that is still open.
    file.close();
    for (int n = 0; n < kMaxNames; ++n) {
        const QString path = QDir(folder).filePath(nameFor(n));
        // A rename onto an existing name fails here rather than replacing it.
        if (QFile::rename(temp, path))
            return path;
    }
    QFile::remove(temp);
    return fail(QStringLiteral("no free name in %1").arg(folder));
}
#endif
