#include "sim/BaudCodes.h"

namespace sim {

int baudForCode(std::uint8_t code) {
    switch (code) {
    case 4:
        return 2400;
    case 5:
        return 4800;
    case 6:
        return 9600;
    case 7:
        return 14400;
    default:
        return 19200;
    }
}

std::optional<std::uint8_t> codeForBaud(int baud) {
    switch (baud) {
    case 2400:
        return 4;
    case 4800:
        return 5;
    case 9600:
        return 6;
    case 14400:
        return 7;
    case 19200:
        return 0xFF;
    default:
        return std::nullopt;
    }
}

} // namespace sim
