#include "reader.h"

#include "frames.h"

#include <charconv>
#include <utility>

namespace sim {

namespace {

bool isUpperHex(std::string_view text) {
    for (const char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) {
            return false;
        }
    }
    return !text.empty();
}

unsigned parseHex(std::string_view text) {
    unsigned value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value, 16);
    return value;
}

// Addresses are two hex digits below 256 and four from 256 on.
std::optional<unsigned> parseAddress(std::string_view text) {
    if ((text.size() != 2 && text.size() != 4) || !isUpperHex(text)) {
        return std::nullopt;
    }
    return parseHex(text);
}

} // namespace

std::optional<Reply> Reader::handle(std::string_view text) {
    if (faults_.silent.fire()) {
        return std::nullopt;
    }
    ++counters_.frames;
    if (text.empty()) {
        return error(ReaderError::UnknownCommand);
    }
    const std::string_view args = text.substr(1);
    switch (text.front()) {
    case 'V':
        return Reply{frame("A," + identity_.romSn + "," + identity_.romVersion)};
    case 'D':
        // "D" alone or with a two-digit device id; every id reaches this reader.
        if (!args.empty() && (args.size() != 2 || !isUpperHex(args))) {
            return error(ReaderError::BadFormat);
        }
        return Reply{frame("A," + identity_.product)};
    case 'B':
        return readRegister(args);
    case 'C':
        return writeRegister(text);
    case 'Y':
        if (!args.empty()) {
            return error(ReaderError::BadFormat);
        }
        return dump();
    case 'J':
        return cardInfo();
    case 'X':
        // The loader is not modelled: the reader acknowledges with a true value and carries on.
        return Reply{frame("1")};
    default:
        return error(ReaderError::UnknownCommand);
    }
}

Reply Reader::error(ReaderError code) {
    return Reply{frame(errorText(code))};
}

std::string Reader::errorText(ReaderError code) {
    ++counters_.rejected;
    return "N" + hex2(static_cast<std::uint8_t>(code));
}

Reply Reader::readRegister(std::string_view args) {
    // Every B answer carries a checksum, N answers too: the program checks it before it looks
    // at the text, so an N without one would pass for a garbled reply.
    const auto address = parseAddress(args);
    if (!address) {
        return checksummed(errorText(ReaderError::BadFormat));
    }
    if (*address >= EepromStore::kSize) {
        return checksummed(errorText(ReaderError::BadAddress));
    }
    return checksummed("A" + hex2(eeprom_.at(*address)));
}

Reply Reader::checksummed(std::string text) {
    std::uint8_t sum = checksum(text);
    if (faults_.badChecksum.fire()) {
        sum = static_cast<std::uint8_t>(sum + 1);
    }
    return Reply{frame(text + hex2(sum))};
}

Reply Reader::writeRegister(std::string_view text) {
    // C, address, ",", value, then two checksum digits over everything before them.
    if (text.size() < 6 || !isUpperHex(text.substr(text.size() - 2))) {
        return error(ReaderError::BadFormat);
    }
    const std::string_view covered = text.substr(0, text.size() - 2);
    if (checksum(covered) != parseHex(text.substr(text.size() - 2))) {
        return error(ReaderError::BadChecksum);
    }
    const std::string_view body = covered.substr(1);
    const auto comma = body.find(',');
    if (comma == std::string_view::npos) {
        return error(ReaderError::BadFormat);
    }
    const auto address = parseAddress(body.substr(0, comma));
    const std::string_view value = body.substr(comma + 1);
    if (!address || value.size() != 2 || !isUpperHex(value)) {
        return error(ReaderError::BadFormat);
    }
    if (*address >= EepromStore::kSize) {
        return error(ReaderError::BadAddress);
    }
    if (faults_.nakWrite.fire()) {
        return error(ReaderError::WriteBusy);
    }
    const auto byte = static_cast<std::uint8_t>(parseHex(value));
    std::string reason;
    if (!eeprom_.write(*address, &byte, 1, reason)) {
        return error(ReaderError::StoreFailed);
    }
    ++counters_.writes;
    writeLog_.push_back(static_cast<int>(*address));
    return Reply{frame("A"), false, true};
}

Reply Reader::dump() {
    ++counters_.dumps;
    const auto& image = eeprom_.image();
    Reply reply{std::string(image.begin(), image.end()), true, false};
    // The second dump of an armed pair differs, so the first read stays the true image.
    if (!faults_.dumpDiffer.armed()) {
        faults_.dumpDifferSecond = false;
        return reply;
    }
    const bool second = std::exchange(faults_.dumpDifferSecond, !faults_.dumpDifferSecond);
    if (second && faults_.dumpDiffer.fire() && faults_.dumpDifferOffset < reply.bytes.size()) {
        reply.bytes[faults_.dumpDifferOffset] =
            static_cast<char>(~static_cast<unsigned char>(reply.bytes[faults_.dumpDifferOffset]));
    }
    return reply;
}

Reply Reader::cardInfo() {
    ++counters_.cardReads;
    if (!card_) {
        return Reply{frame("AFF")};
    }
    return Reply{frame("A" + hex2(card_->type) + "," + card_->serial)};
}

} // namespace sim
