#include "cli/RecordFile.h"

#include "cli/CliLog.h"
#include "cli/PrintableText.h"
#include "keyboard/Cp1252.h"

#include <QDateTime>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStorageInfo>
#include <QSysInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Room a roll-out's lines need at the least; a disk with less is refused before any reader is
// touched.
constexpr unsigned long long kRoomNeeded = 64 * 1024;
constexpr char kCannotRecord[] = "cannot record into ";
} // namespace

RecordFile::~RecordFile() {
    if (m_fd >= 0)
        ::close(m_fd);
}

bool RecordFile::open(const QByteArray& name, QByteArray& reason) {
    m_name = name;
    m_fd = ::open(name.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (m_fd < 0) {
        reason = kCannotRecord + printable(name) + ": " + std::strerror(errno);
        return false;
    }
    struct stat st {};
    const bool regular = ::fstat(m_fd, &st) == 0 && S_ISREG(st.st_mode);
    const QStorageInfo disk(QFile::decodeName(name));
    if (regular && disk.isValid() && disk.bytesAvailable() >= 0 &&
        static_cast<unsigned long long>(disk.bytesAvailable()) < kRoomNeeded) {
        reason = kCannotRecord + printable(name) + ": no space left on its disk";
        ::close(m_fd);
        m_fd = -1;
        return false;
    }
    return true;
}

bool RecordFile::append(const Entry& entry) {
    if (m_fd < 0)
        return true;
    QJsonObject o{
        {"time", QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs)},
        {"host", QSysInfo::machineHostName()},
        // Two stations on one host tell their lines apart by this name.
        {"station", m_station.isEmpty() ? QSysInfo::machineHostName()
                                        : QString::fromUtf8(printable(m_station))},
        {"port", QString::fromLatin1(entry.port)},
        {"product", Cp1252::decode(entry.id.productName)},
        {"romSN", Cp1252::decode(entry.id.romSN)},
        {"romVersion", Cp1252::decode(entry.id.romVersion)},
        {"file", QString::fromUtf8(printable(m_settingsName))},
        {"sha256", QString::fromLatin1(m_sha256)},
        {"ok", entry.ok},
    };
    if (!entry.ok) {
        o.insert("step", QString::fromUtf8(printable(entry.failedStep)));
        o.insert("reason", QString::fromUtf8(printable(entry.reason)));
    }
    const QByteArray line = QJsonDocument(o).toJson(QJsonDocument::Compact) + '\n';
    const std::lock_guard lock(m_mutex);
    const ssize_t written = ::write(m_fd, line.constData(), static_cast<size_t>(line.size()));
    QByteArray error;
    if (written < 0)
        error = std::strerror(errno);
    else if (written != line.size())
        error = "the line was cut short";
    // On the disk before the next reader is taken: a station switched off loses no record (a
    // pipe or terminal cannot be synced and need not be).
    else if (::fdatasync(m_fd) != 0 && errno != EINVAL)
        error = std::strerror(errno);
    if (error.isEmpty())
        return true;
    printError(kCannotRecord + printable(m_name) + ": " + error);
    return false;
}
