#pragma once

#include <QObject>
#include <memory>

// The system's own news of serial ports that come and go, where the system has any: on
// Windows the device notifications of a window (port arrival and removal) and changes of the
// serial-port device map (which a program without a window, such as the roll-out station, also
// sees). Says only that something changed: the device map tells what.
class SystemPortWatch : public QObject {
    Q_OBJECT
public:
    // Null where there is no such source (Linux has its own, the device manager's monitor).
    static std::unique_ptr<SystemPortWatch> create(QObject* parent = nullptr);

signals:
    void changed();

protected:
    using QObject::QObject;
};
