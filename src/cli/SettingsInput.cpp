#include "cli/SettingsInput.h"

#include "cli/CliLog.h"
#include "cli/OutputFile.h"
#include "cli/PrintableText.h"
#include "config/files/SettingsFile.h"
#include "config/files/SettingsForReader.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {
constexpr char kStandardInput[] = "-";

// Standard input, whole (up to one byte beyond the largest settings file, so that the size
// check still refuses a larger one), kept in a temporary file that is read like any other.
bool takeStandardInput(QTemporaryFile& copy, QByteArray& reason) {
    QFile in;
    if (!in.open(stdin, QIODevice::ReadOnly)) {
        reason = in.errorString().toLocal8Bit();
        return false;
    }
    const QByteArray bytes = in.read(kMaxInfoFileSize + 1);
    if (in.error() != QFileDevice::NoError) {
        reason = in.errorString().toLocal8Bit();
        return false;
    }
    if (!copy.open() || copy.write(bytes) != bytes.size() || !copy.flush()) {
        reason = copy.errorString().toLocal8Bit();
        return false;
    }
    return true;
}

} // namespace

QByteArray sha256Of(const QString& path) {
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file))
        return {};
    return hash.result().toHex();
}

bool loadSettingsForReader(const QByteArray& name, ReaderConfig& cfg, const QByteArray& leftUndone,
                           QByteArray* sha256) {
    const bool fromStdin = name == kStandardInput;
    const QByteArray shown = fromStdin ? QByteArray("standard input") : printable(name);
    QString path = QFile::decodeName(name);
    int fd = -1;
    QTemporaryFile copy;
    if (fromStdin) {
        QByteArray reason;
        if (!takeStandardInput(copy, reason)) {
            printError("cannot read " + shown + ": " + reason + "; " + leftUndone);
            return false;
        }
        path = copy.fileName();
    } else if (!plainFileName(name)) {
        // A name Qt cannot spell is opened here and read through its descriptor.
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
    if (problems.isEmpty() && sha256)
        *sha256 = sha256Of(path);
    if (fd >= 0)
        ::close(fd);
    for (const QByteArray& problem : problems)
        printError(problem);
    return problems.isEmpty();
}
