#include "link/PortPresence.h"

#include "link/SystemPortWatch.h"

#include <QPointer>

#ifdef TKL482_HAVE_LIBUDEV
#include "link/UdevPortMonitor.h"
#endif

PortPresence::PortPresence(QObject* parent) : QObject(parent) {
    connect(&m_mapWatcher, &DeviceMapWatcher::appeared, this, &PortPresence::portCame);
    connect(&m_mapWatcher, &DeviceMapWatcher::vanished, this, &PortPresence::portWent);
#ifdef TKL482_HAVE_LIBUDEV
    if (auto monitor = UdevPortMonitor::create()) {
        connect(monitor.get(), &UdevPortMonitor::added, this,
                [this](const QString& node) { deviceManagerChanged(node, true); });
        connect(monitor.get(), &UdevPortMonitor::removed, this,
                [this](const QString& node) { deviceManagerChanged(node, false); });
        m_deviceManager = std::move(monitor);
        // A removed port is named from the list as it was before; so the list is read once
        // now (only where the device manager runs, since each read takes a while).
        if (!m_mapWatcher.active()) {
            m_systemPorts = CommDeviceMap::current();
            m_systemPortsKnown = true;
        }
    }
#endif
    if (auto watch = SystemPortWatch::create()) {
        // The system says only that ports changed; the device map tells which.
        connect(watch.get(), &SystemPortWatch::changed, this,
                [this] { deviceManagerChanged(QString(), true); });
        m_deviceManager = std::move(watch);
        if (!m_mapWatcher.active()) {
            m_systemPorts = CommDeviceMap::current();
            m_systemPortsKnown = true;
        }
    }
}

PortPresence::~PortPresence() = default;

// Entries are matched by device, not name: with COM1=a, COM2=b before and COM1=b after, the one
// change is that COM1 went. Departures come first, so a name passed from an old device to a new
// one is announced as gone, then as come.
QList<PortPresence::Change> PortPresence::changes(const QList<CommDeviceEntry>& before,
                                                  const QList<CommDeviceEntry>& after) {
    auto holds = [](const QList<CommDeviceEntry>& list, const QString& device) {
        for (const auto& entry : list) {
            if (entry.device == device)
                return true;
        }
        return false;
    };
    QList<Change> result;
    for (const auto& entry : before) {
        if (!holds(after, entry.device))
            result.append({entry.name, false});
    }
    for (const auto& entry : after) {
        if (!holds(before, entry.device))
            result.append({entry.name, true});
    }
    return result;
}

void PortPresence::portCame(const QByteArray& name) {
    const QByteArray key = name.toUpper();
    if (m_announced.value(key, false))
        return;
    m_announced.insert(key, true);
    emit DeviceArrival(kDeviceTypePort, name);
}

void PortPresence::portWent(const QByteArray& name) {
    const QByteArray key = name.toUpper();
    // A port never announced may still go: one present from the start has no entry here, and its
    // removal must be told.
    const auto known = m_announced.constFind(key);
    if (known != m_announced.constEnd() && !known.value())
        return;
    m_announced.insert(key, false);
    emit DeviceRemoveComplete(kDeviceTypePort, name);
}

void PortPresence::deviceManagerChanged(const QString& node, bool added) {
    m_mapWatcher.refresh();
    if (m_mapWatcher.active()) {
        // The list is the variable's: the node counts when an entry leads to it.
        const QByteArray name = m_mapWatcher.nameFor(node);
        if (name.isEmpty())
            return;
        if (added)
            portCame(name);
        else
            portWent(name);
        return;
    }
    const QList<CommDeviceEntry> after = CommDeviceMap::current();
    QList<Change> found;
    if (m_systemPortsKnown) {
        found = changes(m_systemPorts, after);
    } else if (added) {
        // No earlier list to compare with: only the new device can be named.
        for (const auto& entry : after) {
            if (entry.device == node)
                found.append({entry.name, true});
        }
    }
    // Stored before any signal goes out, so a slot that leads back here compares with the new
    // list.
    m_systemPorts = after;
    m_systemPortsKnown = true;
    // A slot may delete this object; the loop then stops before touching a member again.
    const QPointer<PortPresence> self(this);
    for (const auto& change : found) {
        if (change.came)
            portCame(change.name);
        else
            portWent(change.name);
        if (!self)
            return;
    }
}
