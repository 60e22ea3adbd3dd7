/*
 * Builds outgoing frames and their hex and checksum parts, and recovers frame texts from incoming
 * bytes one at a time. FrameParser carries its state between push() calls, so a frame may arrive
 * in pieces.
 */
#include "sim/Frames.h"

#include <utility>

namespace sim {

std::uint8_t checksum(std::string_view text) {
    std::uint8_t sum = 0;
    for (const char c : text) {
        // Wraps at 256: "AB" gives 0x41 + 0x42 = 0x83.
        sum = static_cast<std::uint8_t>(sum + static_cast<std::uint8_t>(c));
    }
    return sum;
}

std::string hex2(std::uint8_t value) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    return {kDigits[value >> 4], kDigits[value & 0x0F]};
}

std::string frame(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    out += kStx;
    out += text;
    out += kCr;
    return out;
}

std::optional<std::string> FrameParser::push(char byte) {
    if (byte == kStx) {
        m_inFrame = true;
        m_overflow = false;
        m_text.clear();
        return std::nullopt;
    }
    if (!m_inFrame) {
        return std::nullopt;
    }
    if (byte == kCr) {
        m_inFrame = false;
        if (m_overflow) {
            return std::nullopt;
        }
        return std::exchange(m_text, {});
    }
    if (m_text.size() >= kMaxText) {
        // The 65th character condemns the whole frame: the rest is swallowed and CR returns
        // nothing, so a cut-off text is not taken for a command.
        m_overflow = true;
    } else {
        m_text += byte;
    }
    return std::nullopt;
}

void FrameParser::reset() {
    m_inFrame = false;
    m_overflow = false;
    m_text.clear();
}

} // namespace sim
