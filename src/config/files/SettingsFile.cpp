/*
 * Moves a settings file between disk and memory and leaves the text format itself to InfoFileText
 * and ReadInfoText. Saving checks the list lines, builds the whole text and hands it to
 * writeFileAtomically in one piece. Loading goes through OpenForReading and ReadWhole, which check
 * the file's kind and size before its bytes are parsed. A failure comes back as false, with the
 * reason in *error if the caller passed one.
 */
#include "config/files/SettingsFile.h"

#include "config/files/AtomicFile.h"

#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// Returns false so that a caller can store the reason and fail in one statement. To the right of
// || it runs only when the open before it failed.
bool Fail(QString* error, const QString& message) {
    if (error) {
        *error = message;
    }
    return false;
}

} // namespace

bool SaveInfoFile(const QString& szFileName, const ReaderConfig& cfg,
                  const QList<StringTableEntryLine>& lines, bool bAutoRead, QString* error,
                  InfoFileKind kind) {
    QString message = InfoFileTextProblem(lines);
    if (!message.isEmpty()) {
        return Fail(error, message);
    }
    if (!writeFileAtomically(szFileName, InfoFileText(cfg, lines, bAutoRead), &message,
                             kind == InfoFileKind::RegularOnly)) {
        return Fail(error, message);
    }
    return true;
}

namespace {

// Opens a file for reading. For RegularOnly the kind is asked of the opened file, and the open
// itself does not wait: a FIFO without a writer would block it.
bool OpenForReading(QFile& file, InfoFileKind kind, QString* error) {
    if (kind == InfoFileKind::Any) {
        return file.open(QIODevice::ReadOnly) || Fail(error, file.errorString());
    }
#ifdef Q_OS_UNIX
    const QByteArray name = QFile::encodeName(file.fileName());
    // O_NOCTTY keeps a terminal opened by name from becoming the controlling terminal, and
    // O_CLOEXEC keeps the descriptor out of programs started later.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return Fail(error, QString::fromLocal8Bit(std::strerror(errno)));
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return Fail(error, QString::fromLatin1(kNotARegularFile));
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // AutoCloseHandle passes fd to file, so it is closed when the QFile in ReadWhole goes out of
    // scope.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return Fail(error, file.errorString());
    }
    return true;
#else
    if (!QFileInfo(file.fileName()).isFile()) {
        return Fail(error, QString::fromLatin1(kNotARegularFile));
    }
    return file.open(QIODevice::ReadOnly) || Fail(error, file.errorString());
#endif
}

// The whole file, or false when it cannot be read or is larger than a settings file can be.
// A FIFO or device reports no size, so at most one byte beyond the limit is read to tell.
bool ReadWhole(const QString& szFileName, InfoFileKind kind, QByteArray& text, QString* error) {
    QFile file(szFileName);
    if (!OpenForReading(file, kind, error)) {
        return false;
    }
    const QString tooLarge = QStringLiteral("larger than %1 KiB, which no settings file is")
                                 .arg(kMaxInfoFileSize / 1024);
    if (file.size() > kMaxInfoFileSize) {
        return Fail(error, tooLarge);
    }
    text = file.read(kMaxInfoFileSize + 1);
    // A failed read can also return an empty array, so only error() tells it from an empty file.
    if (file.error() != QFileDevice::NoError) {
        return Fail(error, file.errorString());
    }
    // Exactly 1048576 bytes pass; a stream that yields 1048577 is refused here, even if size()
    // reported 0.
    if (text.size() > kMaxInfoFileSize) {
        return Fail(error, tooLarge);
    }
    return true;
}

} // namespace

bool OpenInfoFile(const QString& szFileName, ReaderConfig& cfg, bool& bAutoRead, QString* error,
                  InfoFileKind kind) {
    QByteArray text;
    if (!ReadWhole(szFileName, kind, text, error)) {
        return false;
    }
    return ReadInfoText(text, cfg, bAutoRead, nullptr, error);
}

bool OpenCompleteInfoFile(const QString& szFileName, ReaderConfig& cfg, bool& bAutoRead,
                          QString* error, InfoFileKind kind) {
    QByteArray text;
    if (!ReadWhole(szFileName, kind, text, error)) {
        return false;
    }
    // ReadInfoText accepts a file that lacks settings and would already have changed its
    // arguments, so it works on copies until the missing keys have been checked.
    ReaderConfig read = cfg;
    bool autoRead = bAutoRead;
    InfoFileKeys keys;
    if (!ReadInfoText(text, read, autoRead, &keys, error)) {
        return false;
    }
    const QStringList missing = MissingInfoFileKeys(keys);
    if (!missing.isEmpty()) {
        return Fail(error,
                    QStringLiteral("settings missing: ") + missing.join(QStringLiteral(", ")));
    }
    cfg = read;
    bAutoRead = autoRead;
    return true;
}
