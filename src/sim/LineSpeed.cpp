#include "sim/LineSpeed.h"

// Kept apart: <asm/termbits.h> (termios2) clashes with the <termios.h> used elsewhere.
#include <asm/termbits.h>
#include <sys/ioctl.h>

namespace sim {

int lineSpeed(int fd) {
    struct termios2 settings {};
    if (::ioctl(fd, TCGETS2, &settings) != 0) {
        return -1;
    }
    return static_cast<int>(settings.c_ospeed);
}

} // namespace sim
