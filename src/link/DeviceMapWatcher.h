#pragma once

#include <QByteArray>
#include <QFileSystemWatcher>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <optional>

// Watches the ports listed in TKL482_PORTS: an entry whose path appears is a port that came,
// one whose path vanishes (or stops leading anywhere) a port that went. A path that stays but
// leads to another device meanwhile (a virtual reader unplugged and plugged again) counts as
// going and coming. Works wherever files do, also in containers without a device manager.
//
// Event-driven: the folders holding the entries (and the folders of the devices they lead to)
// are watched; a change of what a folder holds makes the watcher resolve its entries' paths
// again, once per change (a file's times changing in a watched folder, as a terminal's do at
// every write, is no such change). Without the variable it watches nothing.
class DeviceMapWatcher : public QObject {
    Q_OBJECT
public:
    explicit DeviceMapWatcher(QObject* parent = nullptr);
    ~DeviceMapWatcher() override;

    // Looks at the variable again. A changed list is taken as it stands now, without reports:
    // a new list is no device coming or going.
    void refresh();

    // True while the variable is set (the list is the variable's, not the system's).
    bool active() const { return m_value.has_value(); }

    // The COM name of the entry whose device is path, either as listed or as the file the
    // entry led to when last seen; "" when none.
    QByteArray nameFor(const QString& path) const;

    // Diagnostics: how often an entry's path was resolved, by every watcher of the process.
    static int resolutions();

signals:
    void appeared(const QByteArray& name);
    void vanished(const QByteArray& name);

private:
    struct Entry {
        QByteArray name;
        QString path;
        QString target; // the file the path led to when last seen, "" when absent
    };

    // What a folder looked like: a change of its entries changes its modification time.
    struct FolderStamp {
        bool exists = false;
        quint64 inode = 0;
        qint64 modified = 0; // ns since the epoch (ms where the system gives no more)
        bool operator==(const FolderStamp&) const = default;
    };
    // How long a folder's modification time counts as recent (see folderChanged).
    static constexpr qint64 kRecentMs = 1000;

    void folderChanged(const QString& folder);
    void rescan();
    void watchFolders();
    static QString targetOf(const QString& path);
    static FolderStamp stampOf(const QString& folder);

    QFileSystemWatcher m_watcher;
    std::optional<QString> m_value; // the variable as last read
    QList<Entry> m_entries;
    QHash<QString, FolderStamp> m_folderStamps; // as each watched folder was last seen
};
