#pragma once

#include "link/CommDeviceMap.h"
#include "link/DeviceMapWatcher.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <memory>

// The system's announcements of serial ports that come and go, as device notifications: a
// device type (kDeviceTypePort for a port) and the device's name, which for a port is its
// COM name ("COM3"). Delivered on the owner's thread through its event loop.
//
// Sources: the device manager on Linux (libudev, when built with it and running), mapped to
// COM names through the device map; and the entries of TKL482_PORTS appearing or vanishing.
// Where both see the same change there is still one notification: a port is announced as
// come only when it was not last announced as come, and as gone likewise.
class PortPresence : public QObject {
    Q_OBJECT
public:
    static constexpr qint32 kDeviceTypePort = 3;

    explicit PortPresence(QObject* parent = nullptr);
    ~PortPresence() override;

    // Looks at TKL482_PORTS again (cheap); the system's list is not read.
    void refresh() { m_mapWatcher.refresh(); }

    // How the system's list changed from before to after: ports whose device is new came,
    // those whose device is no longer there went. A port that only changed its number
    // (the list is numbered in order) neither came nor went.
    struct Change {
        QByteArray name;
        bool came;
        bool operator==(const Change&) const = default;
    };
    static QList<Change> changes(const QList<CommDeviceEntry>& before,
                                 const QList<CommDeviceEntry>& after);

    // The device manager announced that the tty device node came (added) or went. The
    // libudev monitor calls it; public so that other sources (and tests) can feed it too.
    void deviceManagerChanged(const QString& node, bool added);

signals:
    void DeviceArrival(qint32 lDeviceType, const QByteArray& szDeviceName);
    void DeviceRemoveComplete(qint32 lDeviceType, const QByteArray& szDeviceName);

private:
    void portCame(const QByteArray& name);
    void portWent(const QByteArray& name);

    DeviceMapWatcher m_mapWatcher;
    std::unique_ptr<QObject> m_deviceManager; // the libudev monitor, when there is one
    QList<CommDeviceEntry> m_systemPorts;     // the system's list as last read
    bool m_systemPortsKnown = false;
    QHash<QByteArray, bool> m_announced; // upper-case COM name: last announced as come
};
