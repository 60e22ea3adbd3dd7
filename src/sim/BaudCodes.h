#pragma once

#include <cstdint>
#include <optional>

namespace sim {

// Register 209 holds the reader's line speed as a code; anything unknown (erased 0xFF
// included) runs the line at 19200.
constexpr int kBaudRegister = 209;

int baudForCode(std::uint8_t code);
std::optional<std::uint8_t> codeForBaud(int baud);

} // namespace sim
