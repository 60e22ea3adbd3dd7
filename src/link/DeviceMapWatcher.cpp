#include "link/DeviceMapWatcher.h"

#include "link/CommDeviceMap.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QSet>

DeviceMapWatcher::DeviceMapWatcher(QObject* parent) : QObject(parent) {
    // From the event loop, not from inside the watcher's own report: a handler of ours may
    // destroy this object, and the watcher with it.
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, &DeviceMapWatcher::rescan,
            Qt::QueuedConnection);
    refresh();
}

DeviceMapWatcher::~DeviceMapWatcher() = default;

QString DeviceMapWatcher::targetOf(const QString& path) {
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
