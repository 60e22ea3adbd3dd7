#include "cli/CliLog.h"
#include "cli/OutputFile.h"
#include "cli/PrintableText.h"
#include "config/files/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <io.h>
#include <windows.h>

// Windows: the command line's names come in the system's code page, which Qt reads as it is,
// so every name is reached by its own spelling.
bool plainFileName(const QByteArray&) {
    return true;
}

bool writeOutputFile(const QByteArray& name, const QByteArray& contents, QByteArray& reason) {
    QString error;
    if (!writeFileAtomically(QFile::decodeName(name), contents, &error)) {
        reason = "cannot write " + printable(name) + ": " + error.toLocal8Bit();
        return false;
    }
    return true;
}

bool writeStdout(const QByteArray& bytes) {
    errno = 0;
    const size_t size = static_cast<size_t>(bytes.size());
    const bool written = std::fwrite(bytes.constData(), 1, size, stdout) == size;
    const bool flushed = std::fflush(stdout) == 0;
    if (written && flushed && !std::ferror(stdout))
        return true;
    const int code = errno;
    printError("cannot write to standard output: " +
               (code != 0 ? QByteArray(std::strerror(code)) : QByteArray("write error")));
    return false;
}

void guardStandardDescriptors() {
    // A missing standard handle is held by NUL, so that no file opened later takes its place.
    for (const int fd : {0, 1, 2}) {
        if (::_get_osfhandle(fd) != -1)
            continue;
        const int opened = ::_open("NUL", fd == 0 ? _O_RDONLY : _O_WRONLY);
        if (opened >= 0 && opened != fd) {
            ::_dup2(opened, fd);
            ::_close(opened);
        }
    }
    // Results and settings files are bytes (their CR LF line ends included): no translation of
    // line ends on their way in or out.
    ::_setmode(0, _O_BINARY);
    ::_setmode(1, _O_BINARY);
}
