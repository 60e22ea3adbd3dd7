#include "config/files/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <optional>

namespace {

// The descriptor a path names, for the names that stand for an open descriptor of this process:
// replacing what such a name leads to would not reach the descriptor (a pipe has no folder entry
// at all, and a redirected standard output must keep its own file and position).
std::optional<int> descriptorOf(const QString& path) {
#ifdef Q_OS_UNIX
    const QString name = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    if (name == QLatin1String("/dev/stdout")) {
        return 1;
    }
    if (name == QLatin1String("/dev/stderr")) {
        return 2;
    }
    static const QRegularExpression kDescriptorName(
        QStringLiteral("^/(?:dev|proc/self)/fd/([0-9]{1,9})$"));
    const QRegularExpressionMatch match = kDescriptorName.match(name);
    if (match.hasMatch()) {
        return match.captured(1).toInt();
    }
#else
    Q_UNUSED(path);
#endif
    return std::nullopt;
}

// A FIFO, device or terminal: there is nothing to put in its place.
bool isSpecialFile(const QString& path) {
    const QFileInfo info(path);
    return info.exists() && !info.isFile() && !info.isDir();
}

} // namespace

AtomicFile::AtomicFile(const QString& path, bool regularOnly)
    : m_path(path), m_regularOnly(regularOnly) {}

// QSaveFile drops its temporary file when it is destroyed uncommitted.
AtomicFile::~AtomicFile() = default;

bool AtomicFile::fail(const QString& reason) {
    m_error = reason;
    return false;
}

bool AtomicFile::open() {
    if (m_regularOnly && (descriptorOf(m_path) || isSpecialFile(m_path))) {
        return fail(QStringLiteral("not a regular file"));
    }
    if (const std::optional<int> fd = descriptorOf(m_path)) {
        m_inPlace = true;
        auto file = std::make_unique<QFile>();
        if (!file->open(*fd, QIODevice::WriteOnly, QFileDevice::DontCloseHandle)) {
            return fail(file->errorString());
        }
        m_file = std::move(file);
        return true;
    }
    if (isSpecialFile(m_path)) {
        m_inPlace = true;
        auto file = std::make_unique<QFile>(m_path);
        if (!file->open(QIODevice::WriteOnly)) {
            return fail(file->errorString());
        }
        m_file = std::move(file);
        return true;
    }
    m_inPlace = false;
    auto file = std::make_unique<QSaveFile>(m_path);
    // Never fall back to writing over the target when no temporary file can be made.
    file->setDirectWriteFallback(false);
    if (!file->open(QIODevice::WriteOnly)) {
        return fail(file->errorString());
    }
    m_file = std::move(file);
    return true;
}

bool AtomicFile::write(const QByteArray& bytes) {
    if (!m_file || !m_file->isOpen()) {
        return fail(QStringLiteral("file not open"));
    }
    if (m_file->write(bytes) != bytes.size()) {
        return fail(m_file->errorString());
    }
    return true;
}

bool AtomicFile::commit() {
    if (!m_file || !m_file->isOpen()) {
        return fail(m_error.isEmpty() ? QStringLiteral("file not open") : m_error);
    }
    // Buffered bytes reach the file only here, and a full disk shows only here: QSaveFile's
    // commit() does not look at a flush that fails inside it and would then replace the old
    // file with a short one.
    if (!m_file->flush()) {
        const QString reason = m_file->errorString();
        m_file.reset(); // drops the temporary file
        return fail(reason);
    }
    if (auto* save = qobject_cast<QSaveFile*>(m_file.get())) {
        if (!save->commit()) {
            return fail(save->errorString());
        }
        return true;
    }
    m_file->close();
    if (m_file->error() != QFileDevice::NoError) {
        return fail(m_file->errorString());
    }
    return true;
}

bool writeFileAtomically(const QString& path, const QByteArray& contents, QString* error,
                         bool regularOnly) {
    AtomicFile file(path, regularOnly);
    if (file.open() && file.write(contents) && file.commit()) {
        return true;
    }
    if (error) {
        *error = file.errorString();
    }
    return false;
}
