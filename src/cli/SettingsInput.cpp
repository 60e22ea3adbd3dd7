/*
 * Reads a settings file or standard input whole into memory and turns it into a ReaderConfig.
 * Loading runs in two steps, bytes first and then their meaning, and stops at the first step that
 * fails. Each step prints its own errors, so a caller needs only the bool. The digest is taken
 * from the same bytes that are parsed.
 */
#include "cli/SettingsInput.h"

#include "cli/CliLog.h"
#include "cli/OutputFile.h"
#include "cli/PrintableText.h"
#include "config/files/SettingsFile.h"
#include "config/files/SettingsForReader.h"

#include <QCryptographicHash>
#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {
constexpr char kStandardInput[] = "-";

// Everything the descriptor gives, up to limit bytes; false with errno's text.
bool readAll(int fd, qint64 limit, QByteArray& bytes, QByteArray& reason) {
    char buffer[65536];
    // The limit is tested between reads, so the last chunk can carry the total past it by up to
    // 65535 bytes.
    while (bytes.size() < limit) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0)
            return true;
        if (n < 0) {
            // A signal that arrives before any byte was read is no failure: the same read is tried
            // again.
            if (errno == EINTR)
                continue;
            reason = std::strerror(errno);
            return false;
        }
        bytes.append(buffer, static_cast<qsizetype>(n));
    }
    return true;
}
} // namespace

bool readInputFile(const QByteArray& name, InputFile& input, const QByteArray& leftUndone) {
    const bool fromStdin = name == kStandardInput;
    input.shown = fromStdin ? QByteArray("standard input") : printable(name);
    int fd = STDIN_FILENO;
#ifdef _WIN32
    // The bytes as they are: the C runtime would turn CR LF into LF.
    if (fromStdin)
        ::_setmode(fd, _O_BINARY);
#endif
    if (!fromStdin) {
        // Opened by its bytes: the name need not be one Qt can spell.
        fd = ::open(name.constData(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) {
            printError("cannot read " + input.shown + ": " + std::strerror(errno) + "; " +
                       leftUndone);
            return false;
        }
    }
    QByteArray reason;
    // One byte more than the maximum is asked for: otherwise reading could stop at exactly the
    // maximum and the start of a longer file would pass for a whole one.
    const bool ok = readAll(fd, kMaxInfoFileSize + 1, input.bytes, reason);
    // Standard input was not opened here and stays open.
    if (!fromStdin)
        ::close(fd);
    if (!ok) {
        printError("cannot read " + input.shown + ": " + reason + "; " + leftUndone);
        return false;
    }
    if (input.bytes.size() > kMaxInfoFileSize) {
        printError("cannot read " + input.shown + ": larger than " +
                   QByteArray::number(kMaxInfoFileSize / 1024) +
                   " KiB, which no settings file is; " + leftUndone);
        return false;
    }
    input.sha256 = QCryptographicHash::hash(input.bytes, QCryptographicHash::Sha256).toHex();
    return true;
}

bool settingsForReader(const InputFile& input, ReaderConfig& cfg, const QByteArray& leftUndone) {
    // Needed for the call below; its value is not handed on to the caller.
    bool autoRead = true;
    const QList<QByteArray> problems =
        LoadSettingsTextForReader(input.bytes, cfg, autoRead, input.shown, leftUndone);
    // All the problems are printed, not just the first, so that a file can be corrected in one go.
    for (const QByteArray& problem : problems)
        printError(problem);
    return problems.isEmpty();
}

bool loadSettingsForReader(const QByteArray& name, ReaderConfig& cfg, const QByteArray& leftUndone,
                           QByteArray* sha256) {
    InputFile input;
    if (!readInputFile(name, input, leftUndone) || !settingsForReader(input, cfg, leftUndone))
        return false;
    // Written only on success; after a failure the caller's digest is unchanged.
    if (sha256)
        *sha256 = input.sha256;
    return true;
}

QByteArray sha256Of(const QString& path) {
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // The file is hashed as it is read, so unlike readInputFile this sets no size limit.
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file))
        return {};
    return hash.result().toHex();
}
