#include "link/UdevPortMonitor.h"

#include <QMetaObject>
#include <QPointer>
#include <QSocketNotifier>
#include <cstring>
#include <libudev.h>

std::unique_ptr<UdevPortMonitor> UdevPortMonitor::create(QObject* parent) {
    udev* context = udev_new();
    if (!context)
        return nullptr;
    udev_queue* queue = udev_queue_new(context);
    const bool running = queue && udev_queue_get_udev_is_active(queue) == 1;
    udev_queue_unref(queue);
    udev_monitor* monitor = running ? udev_monitor_new_from_netlink(context, "udev") : nullptr;
    if (!monitor || udev_monitor_filter_add_match_subsystem_devtype(monitor, "tty", nullptr) < 0 ||
        udev_monitor_enable_receiving(monitor) < 0 || udev_monitor_get_fd(monitor) < 0) {
        udev_monitor_unref(monitor);
        udev_unref(context);
        return nullptr;
    }
    return std::unique_ptr<UdevPortMonitor>(new UdevPortMonitor(context, monitor, parent));
}

UdevPortMonitor::UdevPortMonitor(udev* context, udev_monitor* monitor, QObject* parent)
    : QObject(parent), m_context(context), m_monitor(monitor),
      m_notifier(
          std::make_unique<QSocketNotifier>(udev_monitor_get_fd(monitor), QSocketNotifier::Read)) {
    connect(m_notifier.get(), &QSocketNotifier::activated, this, [this] {
        // Read from the event loop, not from inside the notifier's own report: a handler of
        // ours may destroy this object, and the notifier with it.
        m_notifier->setEnabled(false);
        QMetaObject::invokeMethod(this, &UdevPortMonitor::readAnnouncements, Qt::QueuedConnection);
    });
}

UdevPortMonitor::~UdevPortMonitor() {
    m_notifier.reset(); // before its descriptor goes with the monitor
    udev_monitor_unref(m_monitor);
    udev_unref(m_context);
}

void UdevPortMonitor::readAnnouncements() {
    const QPointer<UdevPortMonitor> self(this);
    m_notifier->setEnabled(true);
    // The socket does not block: take everything that is there, then wait for the next.
    while (udev_device* device = udev_monitor_receive_device(m_monitor)) {
        const char* action = udev_device_get_action(device);
        const char* node = udev_device_get_devnode(device);
        const QString path = node ? QString::fromLocal8Bit(node) : QString();
        const bool add = action && std::strcmp(action, "add") == 0;
        const bool remove = action && std::strcmp(action, "remove") == 0;
        udev_device_unref(device);
        if (path.isEmpty())
            continue;
        if (add)
            emit added(path);
        else if (remove)
            emit removed(path);
        if (!self)
            return;
    }
}
