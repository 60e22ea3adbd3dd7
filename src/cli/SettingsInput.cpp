#include "SettingsInput.h"

#include "CliLog.h"
#include "OutputFile.h"
#include "PrintableText.h"
#include "SettingsForReader.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

bool loadSettingsForReader(const QByteArray& name, ReaderConfig& cfg,
                           const QByteArray& leftUndone) {
    const QByteArray shown = printable(name);
    // A name Qt cannot spell is opened here and read through its descriptor.
    QString path = QFile::decodeName(name);
    int fd = -1;
    if (!plainFileName(name)) {
        fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            printError("cannot read " + shown + ": " + std::strerror(errno) + "; " + leftUndone);
            return false;
        }
        path = QStringLiteral("/proc/self/fd/%1").arg(fd);
    }
    bool autoRead = true;
    const QList<QByteArray> problems =
        LoadSettingsForReader(path, cfg, autoRead, shown, leftUndone);
    if (fd >= 0)
        ::close(fd);
    for (const QByteArray& problem : problems)
        printError(problem);
    return problems.isEmpty();
}
