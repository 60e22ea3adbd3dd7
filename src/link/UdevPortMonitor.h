#pragma once

#include <QObject>
#include <QString>
#include <memory>

class QSocketNotifier;
struct udev;
struct udev_monitor;

// The device manager's announcements of serial devices (the "tty" subsystem) on Linux, read
// from its monitor socket through the event loop. Reports the device node of every device
// added or removed; which of them are serial ports is for the caller to decide.
class UdevPortMonitor : public QObject {
    Q_OBJECT
public:
    // Null when the device manager is not running (containers, early boot): its monitor
    // would stay silent.
    static std::unique_ptr<UdevPortMonitor> create(QObject* parent = nullptr);
    ~UdevPortMonitor() override;

signals:
    void added(const QString& node);
    void removed(const QString& node);

private:
    UdevPortMonitor(udev* context, udev_monitor* monitor, QObject* parent);
    void readAnnouncements();

    udev* m_context;
    udev_monitor* m_monitor;
    std::unique_ptr<QSocketNotifier> m_notifier;
};
