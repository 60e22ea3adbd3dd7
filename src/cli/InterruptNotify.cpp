#include "cli/Interrupt.h"

#include <QObject>
#include <QSocketNotifier>
#include <unistd.h>

namespace Interrupt {

void whenSignalled(QObject& context, std::function<void()> handler) {
    // The handler's wake-up pipe, watched by the event loop; emptied at every wake-up.
    auto* notifier = new QSocketNotifier(wakeDescriptor(), QSocketNotifier::Read, &context);
    QObject::connect(notifier, &QSocketNotifier::activated, &context,
                     [handler = std::move(handler)] {
                         char byte = 0;
                         while (::read(wakeDescriptor(), &byte, 1) > 0) {
                         }
                         handler();
                     });
}

} // namespace Interrupt
