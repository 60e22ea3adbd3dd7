#pragma once

#include <QByteArray>
#include <functional>
#include <memory>

class QSerialPort;

// Some Windows serial layers (Wine's) do not always complete the port's wait for a receive
// event, so an open port would hear nothing although its bytes arrive. Where that can be so,
// the driver's input queue is looked at every few milliseconds, and bytes that wait there while
// the port's own reading takes none of them are read directly. Elsewhere there is no poll and
// the port's own receive notification serves.
class LinePoll {
public:
    virtual ~LinePoll() = default;

    // Starts polling the open port; received gets every read's bytes, lost is called once when
    // the port stopped answering (the device went). Null where the port's own notification
    // works.
    static std::unique_ptr<LinePoll>
    create(QSerialPort& port, std::function<void(QByteArray)> received, std::function<void()> lost);

    // Whether this system needs the poll (decided once, at run time).
    static bool needed();
};
