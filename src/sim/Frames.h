#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sim {

constexpr char kStx = 0x02;
constexpr char kCr = 0x0D;

// 8-bit sum of the character codes.
std::uint8_t checksum(std::string_view text);
// Two upper-case hex digits.
std::string hex2(std::uint8_t value);
// STX text CR.
std::string frame(std::string_view text);

// Cuts the incoming byte stream into frame texts: STX starts a frame (dropping any unfinished
// one), CR ends it, bytes outside a frame are line noise and ignored.
class FrameParser {
public:
    // Returns the text of a frame completed by this byte.
    std::optional<std::string> push(char byte);
    void reset();

private:
    static constexpr std::size_t kMaxText = 64;
    bool m_inFrame = false;
    bool m_overflow = false;
    std::string m_text;
};

} // namespace sim
