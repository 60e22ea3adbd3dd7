/*
 * Wraps text between kStx and kCr for sending, and takes such frames apart one byte at a time,
 * keeping its state between calls so that a frame may arrive split over several reads.
 */
#include "frames.h"

#include <utility>

namespace sim {

std::uint8_t checksum(std::string_view text) {
    std::uint8_t sum = 0;
    for (const char c : text) {
        // The sum wraps modulo 256: "A1" gives 0x41 + 0x31 = 0x72.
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
    // A start byte inside an unfinished frame drops what was gathered and begins anew.
    if (byte == kStx) {
        inFrame_ = true;
        overflow_ = false;
        text_.clear();
        return std::nullopt;
    }
    if (!inFrame_) {
        return std::nullopt;
    }
    if (byte == kCr) {
        inFrame_ = false;
        if (overflow_) {
            return std::nullopt;
        }
        return std::exchange(text_, {});
    }
    if (text_.size() >= kMaxText) {
        // An overlong frame is swallowed up to its kCr and dropped whole, not cut short.
        overflow_ = true;
    } else {
        text_ += byte;
    }
    return std::nullopt;
}

void FrameParser::reset() {
    inFrame_ = false;
    overflow_ = false;
    text_.clear();
}

} // namespace sim
