#include "sim/Reader.h"

#include "sim/Frames.h"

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
    if (m_faults.silent.fire()) {
        return std::nullopt;
    }
    ++m_counters.frames;
    if (text.empty()) {
        return error(ReaderError::UnknownCommand);
    }
    const std::string_view args = text.substr(1);
    switch (text.front()) {
    case 'V':
        // Commands without arguments take none: anything after the letter makes another,
        // unknown command, as on the reader.
        if (!args.empty()) {
            return error(ReaderError::UnknownCommand);
        }
        return Reply{frame("A," + m_identity.romSn + "," + m_identity.romVersion)};
    case 'D':
        // "D" alone or with a two-digit device id; every id reaches this reader.
        if (!args.empty() && (args.size() != 2 || !isUpperHex(args))) {
            return error(ReaderError::BadFormat);
        }
        return Reply{frame("A," + m_identity.product)};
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
        if (!args.empty()) {
            return error(ReaderError::UnknownCommand);
        }
        return cardInfo();
    case 'X':
        // The loader is not modelled, so the reader refuses to go there like any command it
        // does not know, rather than claim a switch it cannot make.
        return error(ReaderError::UnknownCommand);
    default:
        return error(ReaderError::UnknownCommand);
    }
}

Reply Reader::error(ReaderError code) {
    return Reply{frame(errorText(code))};
}

std::string Reader::errorText(ReaderError code) {
    ++m_counters.rejected;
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
    return checksummed("A" + hex2(m_eeprom.at(*address)));
}

Reply Reader::checksummed(std::string text) {
    std::uint8_t sum = checksum(text);
    if (m_faults.badChecksum.fire()) {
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
    if (m_faults.nakWrite.fire()) {
        return error(ReaderError::WriteBusy);
    }
    const auto byte = static_cast<std::uint8_t>(parseHex(value));
    std::string reason;
    const bool stuck = m_faults.stuckAddress == *address;
    if (!stuck && !m_eeprom.write(*address, &byte, 1, reason)) {
        return error(ReaderError::StoreFailed);
    }
    ++m_counters.writes;
    m_writeLog.push_back(static_cast<int>(*address));
    return Reply{frame("A"), false, true};
}

Reply Reader::dump() {
    ++m_counters.dumps;
    const auto& image = m_eeprom.image();
    Reply reply{std::string(image.begin(), image.end()), true, false};
    // The second dump of an armed pair differs, so the first read stays the true image.
    if (!m_faults.dumpDiffer.armed()) {
        m_faults.dumpDifferSecond = false;
        return reply;
    }
    const bool second = std::exchange(m_faults.dumpDifferSecond, !m_faults.dumpDifferSecond);
    if (second && m_faults.dumpDiffer.fire() && m_faults.dumpDifferOffset < reply.bytes.size()) {
        reply.bytes[m_faults.dumpDifferOffset] =
            static_cast<char>(~static_cast<unsigned char>(reply.bytes[m_faults.dumpDifferOffset]));
    }
    return reply;
}

Reply Reader::cardInfo() {
    ++m_counters.cardReads;
    if (!m_card) {
        return Reply{frame("AFF")};
    }
    return Reply{frame("A" + hex2(m_card->type) + "," + m_card->serial)};
}

} // namespace sim
