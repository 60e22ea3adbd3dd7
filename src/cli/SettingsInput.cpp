#include "SettingsInput.h"

#include "Blanks.h"
#include "CliLog.h"
#include "OutputFile.h"
#include "PrintableText.h"
#include "ReaderConfigCheck.h"
#include "SettingsFile.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

bool loadSettingsForReader(const QByteArray& name, ReaderConfig& cfg,
                           const QByteArray& leftUndone) {
    const QByteArray shown = printable(name);
    auto refuse = [&](const QByteArray& why) {
        printError("cannot read " + shown + ": " + why + "; " + leftUndone);
        return false;
    };
    // A name Qt cannot spell is opened here and read through its descriptor.
    QString path = QFile::decodeName(name);
    int fd = -1;
    if (!plainFileName(name)) {
        fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return refuse(std::strerror(errno));
        path = QStringLiteral("/proc/self/fd/%1").arg(fd);
    }
    ReaderConfig loaded;
    bool autoRead = true;
    QString error;
    const bool opened = OpenCompleteInfoFile(path, loaded, autoRead, &error);
    if (fd >= 0)
        ::close(fd);
    if (!opened)
        return refuse(error.toLocal8Bit());
    // The blanks that fill a file's S/N column are no part of the S/N (the window trims them
    // too).
    for (CardConvert& entry : loaded.Convert)
        entry.CardSN = Blanks::Trim(entry.CardSN);
    const QList<QByteArray> problems = ReaderConfigProblems(loaded);
    if (!problems.isEmpty()) {
        for (const QByteArray& problem : problems)
            printError(shown + ": " + problem);
        printError("refusing " + shown + ": " + QByteArray::number(problems.size()) +
                   (problems.size() == 1 ? " value" : " values") + " the reader cannot take; " +
                   leftUndone);
        return false;
    }
    cfg = loaded;
    return true;
}
