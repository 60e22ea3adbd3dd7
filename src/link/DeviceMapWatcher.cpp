#include "link/DeviceMapWatcher.h"

#include "link/CommDeviceMap.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSet>
#include <atomic>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

DeviceMapWatcher::DeviceMapWatcher(QObject* parent) : QObject(parent) {
    // From the event loop, not from inside the watcher's own report: a handler of ours may
    // destroy this object, and the watcher with it.
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this,
            &DeviceMapWatcher::folderChanged, Qt::QueuedConnection);
    refresh();
}

DeviceMapWatcher::~DeviceMapWatcher() = default;

namespace {
std::atomic<int> resolveCount = 0;
}

int DeviceMapWatcher::resolutions() {
    return resolveCount;
}

QString DeviceMapWatcher::targetOf(const QString& path) {
    ++resolveCount;
    if (!path.isEmpty() && CommDeviceMap::present(path) && !QFileInfo::exists(path))
        return path; // a Windows device name: there while it is listed
    // Empty for a missing file and for a link that leads nowhere.
    return QFileInfo(path).canonicalFilePath();
}

void DeviceMapWatcher::refresh() {
    const std::optional<QString> value = CommDeviceMap::configuredValue();
    if (value == m_value)
        return;
    m_value = value;
    m_entries.clear();
    if (m_value) {
        for (const auto& entry : CommDeviceMap::parse(*m_value))
            m_entries.append({entry.name, entry.device, targetOf(entry.device)});
    }
    watchFolders();
}

QByteArray DeviceMapWatcher::nameFor(const QString& path) const {
    if (path.isEmpty())
        return {};
    for (const auto& entry : m_entries) {
        // As seen last, or as it stands now (a link the device manager has just made).
        if (entry.path == path || entry.target == path || targetOf(entry.path) == path)
            return entry.name;
    }
    return {};
}

DeviceMapWatcher::FolderStamp DeviceMapWatcher::stampOf(const QString& folder) {
    FolderStamp stamp;
#ifdef Q_OS_UNIX
    struct stat st {};
    if (::stat(QFile::encodeName(folder).constData(), &st) == 0) {
        stamp.exists = true;
        stamp.inode = st.st_ino;
        stamp.modified = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    }
#else
    const QFileInfo info(folder);
    stamp.exists = info.exists();
    stamp.modified = info.lastModified().toMSecsSinceEpoch() * 1000000;
#endif
    return stamp;
}

void DeviceMapWatcher::folderChanged(const QString& folder) {
    // A folder is also reported when a file in it only changed its times (a terminal written
    // to): nothing came or went then, and the folder's own modification time says so. One look
    // at the folder instead of resolving every entry's path again. A time that is still recent
    // may hide a second change within the clock's step, so then the entries are looked at.
    const FolderStamp now = stampOf(folder);
    const auto before = m_folderStamps.constFind(folder);
    const qint64 recentNs = qint64(QDateTime::currentMSecsSinceEpoch() - kRecentMs) * 1000000;
    if (CommDeviceMap::configuredValue() == m_value && before != m_folderStamps.cend() &&
        *before == now && now.modified < recentNs)
        return;
    rescan();
}

void DeviceMapWatcher::rescan() {
    // The list may have changed since (tests change it at will); a new list reports nothing.
    refresh();
    const QPointer<DeviceMapWatcher> self(this);
    // Reports go out after the whole list is up to date: a handler may look at it again.
    struct Change {
        QByteArray name;
        bool came;
    };
    QList<Change> changes;
    for (auto& entry : m_entries) {
        const QString now = targetOf(entry.path);
        if (now == entry.target)
            continue;
        if (!entry.target.isEmpty())
            changes.append({entry.name, false});
        if (!now.isEmpty())
            changes.append({entry.name, true});
        entry.target = now;
    }
    watchFolders();
    for (const auto& change : changes) {
        if (change.came)
            emit appeared(change.name);
        else
            emit vanished(change.name);
        if (!self)
            return;
    }
}

void DeviceMapWatcher::watchFolders() {
    QSet<QString> folders;
    for (const auto& entry : m_entries) {
        // The nearest folder that exists: one that is made later shows up as a change there.
        QString folder = QFileInfo(entry.path).absolutePath();
        while (!QFileInfo(folder).isDir() && !QDir(folder).isRoot())
            folder = QFileInfo(folder).absolutePath();
        folders.insert(folder);
        if (!entry.target.isEmpty())
            folders.insert(QFileInfo(entry.target).absolutePath());
    }
    m_folderStamps.clear();
    for (const auto& folder : folders)
        m_folderStamps.insert(folder, stampOf(folder));
    const QStringList watched = m_watcher.directories();
    for (const auto& folder : watched) {
        if (!folders.contains(folder))
            m_watcher.removePath(folder);
    }
    for (const auto& folder : folders) {
        if (!watched.contains(folder))
            m_watcher.addPath(folder);
    }
}
