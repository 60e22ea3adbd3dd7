/*
 * Delivers a command's results to a file or to standard output and turns each failure into one
 * printable message. File names that survive Qt's decoding and encoding go straight to the atomic
 * writer; the others take a detour through an open folder descriptor, so that Qt only ever sees an
 * ASCII path. Separately, the standard descriptors can be filled at startup, which only helps
 * before other files are opened.
 */
#include "cli/OutputFile.h"

#include "cli/CliLog.h"
#include "cli/PrintableText.h"
#include "config/files/AtomicFile.h"

#include <QFile>
#include <QString>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
QByteArray systemError(int code) {
    return QByteArray(std::strerror(code));
}

QByteArray cannotWrite(const QByteArray& name, const QByteArray& why) {
    return "cannot write " + printable(name) + ": " + why;
}

// Closes a descriptor when it goes.
struct Descriptor {
    int fd = -1;
    ~Descriptor() {
        if (fd >= 0)
            ::close(fd);
    }
};

// A name Qt cannot spell: its folder is opened and reached as /proc/self/fd/N, the file is
// written there under a temporary name and renamed onto the real name by the folder's
// descriptor; an existing special file is opened and written in place.
bool writeUnspelledFile(const QByteArray& name, const QByteArray& contents, QByteArray& reason) {
    const qsizetype slash = name.lastIndexOf('/');
    // At least one character is kept, so "/x" gives the folder "/" and not an empty name; "a/b"
    // gives "a", and a name without a slash the current folder.
    const QByteArray folder =
        slash < 0 ? QByteArray(".") : name.left(std::max<qsizetype>(slash, 1));
    const QByteArray base = slash < 0 ? name : name.mid(slash + 1);
    Descriptor dir{::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    if (dir.fd < 0) {
        reason = cannotWrite(name, systemError(errno));
        return false;
    }
    const QString dirPath = QStringLiteral("/proc/self/fd/%1").arg(dir.fd);
    struct stat st {};
    // With flags 0 links are followed, so a link to a device counts as a special file too.
    // Renaming onto such a file would replace it instead of writing to it.
    if (::fstatat(dir.fd, base.constData(), &st, 0) == 0 && !S_ISREG(st.st_mode)) {
        Descriptor target{::openat(dir.fd, base.constData(), O_WRONLY | O_CLOEXEC)};
        if (target.fd < 0) {
            reason = cannotWrite(name, systemError(errno));
            return false;
        }
        QString error;
        if (!writeFileAtomically(QStringLiteral("/proc/self/fd/%1").arg(target.fd), contents,
                                 &error)) {
            reason = cannotWrite(name, error.toLocal8Bit());
            return false;
        }
        return true;
    }
    // Plain ASCII, so Qt can spell it, and in the target's own folder, so the rename stays within
    // one file system. The process number keeps two running programs apart.
    const QByteArray temporary = ".tkl482ctl-" + QByteArray::number(::getpid()) + ".part";
    QString error;
    if (!writeFileAtomically(dirPath + '/' + QString::fromLatin1(temporary), contents, &error)) {
        reason = cannotWrite(name, error.toLocal8Bit());
        return false;
    }
    if (::renameat(dir.fd, temporary.constData(), dir.fd, base.constData()) != 0) {
        // The reason is taken before unlinkat, which may change errno.
        reason = cannotWrite(name, systemError(errno));
        ::unlinkat(dir.fd, temporary.constData(), 0);
        return false;
    }
    return true;
}
} // namespace

bool plainFileName(const QByteArray& name) {
    // A byte that is not valid UTF-8 decodes to the replacement character, which encodes as EF BF
    // BD: a name holding a lone E9 comes back different.
    return QFile::encodeName(QFile::decodeName(name)) == name;
}

bool writeOutputFile(const QByteArray& name, const QByteArray& contents, QByteArray& reason) {
    if (!plainFileName(name))
        return writeUnspelledFile(name, contents, reason);
    QString error;
    if (!writeFileAtomically(QFile::decodeName(name), contents, &error)) {
        reason = cannotWrite(name, error.toLocal8Bit());
        return false;
    }
    return true;
}

bool writeStdout(const QByteArray& bytes) {
    // Cleared so that a code found after a failure does not stem from an earlier call.
    errno = 0;
    const size_t size = static_cast<size_t>(bytes.size());
    const bool written = std::fwrite(bytes.constData(), 1, size, stdout) == size;
    // Output still in the buffer may meet a full disk only here, so fwrite's count alone proves
    // nothing.
    const bool flushed = std::fflush(stdout) == 0;
    if (written && flushed && !std::ferror(stdout))
        return true;
    const int code = errno;
    printError("cannot write to standard output: " +
               (code != 0 ? systemError(code) : QByteArray("write error")));
    return false;
}

void guardStandardDescriptors() {
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        const int flags = fd == STDERR_FILENO ? O_WRONLY : O_RDONLY;
        const int opened = ::open("/dev/null", flags);
        // open() returns the lowest free number, so normally opened is already fd and must stay
        // open; only a different number is copied over and closed.
        if (opened >= 0 && opened != fd) {
            ::dup2(opened, fd);
            ::close(opened);
        }
    }
}
