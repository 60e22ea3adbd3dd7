#include "link/LinePoll.h"

// The port's own receive notification works on this system.
std::unique_ptr<LinePoll> LinePoll::create(QSerialPort&, std::function<void(QByteArray)>,
                                           std::function<void()>) {
    return nullptr;
}

bool LinePoll::needed() {
    return false;
}
