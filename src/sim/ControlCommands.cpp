// The control commands of the virtual reader (listed in HelpText.cpp).
#include "sim/BaudCodes.h"
#include "sim/SimServer.h"

#include <charconv>
#include <cstdlib>
#include <sstream>

namespace sim {

namespace {

// Runs of whitespace separate words and none is ever empty, so a blank line gives an empty list.
std::vector<std::string> splitWords(std::string_view line) {
    std::vector<std::string> words;
    std::istringstream stream{std::string(line)};
    for (std::string word; stream >> word;) {
        words.push_back(word);
    }
    return words;
}

// The whole text must be a number in range: "12x", an empty text, a leading blank and an
// overflowing value all give nullopt. Unsigned types also refuse a minus sign.
template <typename T> std::optional<T> number(std::string_view text, int base = 10) {
    T value{};
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (ec != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

// Two digits make one byte, so "0D0A" gives the bytes 13 and 10. An empty text is valid and gives
// no bytes, while an odd length is refused.
std::optional<std::string> bytesFromHex(std::string_view hex) {
    if (hex.size() % 2 != 0) {
        return std::nullopt;
    }
    std::string bytes;
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const auto value = number<unsigned>(hex.substr(i, 2), 16);
        if (!value) {
            return std::nullopt;
        }
        bytes += static_cast<char>(*value);
    }
    return bytes;
}

// Without data the answer is a bare "ok", with no trailing blank.
std::string ok(const std::string& data = {}) {
    return data.empty() ? "ok" : "ok " + data;
}
std::string err(const std::string& why) {
    return "err " + why;
}

// Text after the first word, blanks kept.
std::string restOfLine(std::string_view line) {
    const auto start = line.find_first_not_of(' ');
    const auto gap = line.find(' ', start);
    if (gap == std::string_view::npos) {
        return {};
    }
    const auto rest = line.find_first_not_of(' ', gap);
    return rest == std::string_view::npos ? std::string() : std::string(line.substr(rest));
}

} // namespace

// Runs one control line and returns its answer, "ok" with optional data or "err" with a reason.
// The first word picks the branch and each branch returns. Groups of related commands pass the
// word list to a helper, which looks at words[0] again where it serves several names.
std::string SimServer::command(std::string_view line) {
    const auto words = splitWords(line);
    if (words.empty()) {
        return err("empty command");
    }
    const std::string& name = words[0];
    if (name == "path") {
        // m_line is empty while the reader is unplugged, so it must be tested before use.
        return m_line ? ok(m_line->devicePath()) : err("unplugged");
    }
    if (name == "status") {
        return ok(statusText());
    }
    if (name == "power-cycle") {
        powerUp();
        // Read after powerUp(), so the answer carries the speed that holds once it has run.
        return ok(std::to_string(m_powerUpBaud));
    }
    if (name == "unplug") {
        if (!m_line) {
            return err("already unplugged");
        }
        unplug();
        return ok();
    }
    if (name == "plug") {
        if (m_line) {
            return err("already plugged");
        }
        // The line is created anew from the link path, and must exist before devicePath() can be
        // asked for the answer.
        m_line.emplace(m_settings.linkPath);
        powerUp();
        return ok(m_line->devicePath());
    }
    if (name == "silent") {
        // The fault commands share one syntax; faultCommand() gets the counter to change by
        // reference.
        return faultCommand(m_faults.silent, words);
    }
    if (name == "nak-write") {
        return faultCommand(m_faults.nakWrite, words);
    }
    if (name == "bad-checksum") {
        return faultCommand(m_faults.badChecksum, words);
    }
    if (name == "dump-differ") {
        // The offset is optional; without it the one set earlier stays in force.
        if (words.size() > 2) {
            const auto offset = number<std::size_t>(words[2]);
            if (!offset || *offset >= EepromStore::kSize) {
                return err("offset must be 0..511");
            }
            m_faults.dumpDifferOffset = *offset;
        }
        // Cleared by every accepted dump-differ command, with or without an offset, and also by
        // one that only asks for the count.
        m_faults.dumpDifferSecond = false;
        return faultCommand(m_faults.dumpDiffer, words);
    }
    if (name == "dump-stall") {
        if (words.size() > 2) {
            const auto ms = number<int>(words[2]);
            // Without AT the position is 256: "dump-stall 2 500" sets a count of 2, 500 ms and
            // position 256.
            const auto at = words.size() > 3 ? number<std::size_t>(words[3]) : 256;
            if (!ms || *ms < 0 || !at) {
                return err("usage: dump-stall on|off|N [MS [AT]]");
            }
            m_faults.dumpStallMs = *ms;
            m_faults.dumpStallAt = *at;
        }
        return faultCommand(m_faults.dumpStall, words);
    }
    if (name == "stuck-byte") {
        // Only the address is forgotten; the byte written when it was set stays in the store.
        if (words.size() == 2 && words[1] == "off") {
            m_faults.stuckAddress.reset();
            return ok();
        }
        // A wrong number of words leaves both values empty, so one test below covers a bad count,
        // a bad number and a bad range.
        const auto address = words.size() == 3 ? number<std::size_t>(words[1]) : std::nullopt;
        const auto value = words.size() == 3 ? bytesFromHex(words[2]) : std::nullopt;
        if (!address || *address >= EepromStore::kSize || !value || value->size() != 1) {
            return err("usage: stuck-byte ADDR HEX | stuck-byte off");
        }
        std::string reason;
        // The value is stored before the address is marked, so a failed write leaves the previous
        // stuck address as it was.
        if (!m_eeprom.write(*address, reinterpret_cast<const std::uint8_t*>(value->data()), 1,
                            reason)) {
            return err(reason);
        }
        m_faults.stuckAddress = *address;
        return ok();
    }
    if (name == "pace") {
        if (words.size() != 2 || (words[1] != "on" && words[1] != "off")) {
            return err("usage: pace on|off");
        }
        m_pace = words[1] == "on";
        return ok();
    }
    if (name == "write-ms") {
        // A missing or surplus word gives nullopt and so the same usage answer as a bad number; 0
        // is accepted. The two commands below follow the same pattern.
        const auto ms = words.size() == 2 ? number<int>(words[1]) : std::nullopt;
        if (!ms || *ms < 0) {
            return err("usage: write-ms N");
        }
        m_writeTime = std::chrono::milliseconds(*ms);
        return ok();
    }
    if (name == "reply-ms") {
        const auto ms = words.size() == 2 ? number<int>(words[1]) : std::nullopt;
        if (!ms || *ms < 0) {
            return err("usage: reply-ms N");
        }
        m_replyTime = std::chrono::milliseconds(*ms);
        return ok();
    }
    if (name == "busy-ms") {
        const auto ms = words.size() == 2 ? number<int>(words[1]) : std::nullopt;
        if (!ms || *ms < 0) {
            return err("usage: busy-ms N");
        }
        m_commandTime = std::chrono::milliseconds(*ms);
        return ok();
    }
    if (name == "slow-reply") {
        return slowCommand(words);
    }
    if (name == "noise") {
        return noiseCommand(words);
    }
    if (name == "rom-sn" || name == "rom-version" || name == "product") {
        // Taken from the raw line, not from words, so that blanks inside the text are kept:
        // "product A  B" stores both blanks.
        const std::string text = restOfLine(line);
        if (text.empty()) {
            return err("usage: " + name + " TEXT");
        }
        // A reference into the reader, so the assignment below changes the reader's own identity;
        // the nested choice picks the one field to replace.
        Identity& identity = m_reader.identity();
        (name == "rom-sn"        ? identity.romSn
         : name == "rom-version" ? identity.romVersion
                                 : identity.product) = text;
        return ok();
    }
    if (name == "card" || name == "remove" || name == "card-end" || name == "send") {
        return cardCommand(words);
    }
    if (name == "get" || name == "set" || name == "baud") {
        return memoryCommand(words);
    }
    if (name == "writes") {
        std::string list;
        // Addresses are listed in log order with one blank between them; an empty log answers a
        // bare "ok".
        for (const int address : m_reader.writeLog()) {
            list += (list.empty() ? "" : " ") + std::to_string(address);
        }
        return ok(list);
    }
    if (name == "counters") {
        const Counters& c = m_reader.counters();
        return ok("frames=" + std::to_string(c.frames) + " writes=" + std::to_string(c.writes) +
                  " rejected=" + std::to_string(c.rejected) + " dumps=" + std::to_string(c.dumps) +
                  " card-reads=" + std::to_string(c.cardReads));
    }
    if (name == "flips") {
        // The count restarts with each accepted noise setting; "noise off" leaves it readable.
        return ok(std::to_string(m_flips));
    }
    if (name == "reset-log") {
        m_reader.resetLog();
        return ok();
    }
    return err("unknown command '" + name + "' (see tkl482-sim --help)");
}

// Sets the three values of the slow reply together, or turns it off. Omitted AFTER and THEN count
// as 0, so "slow-reply 500" means 500 ms, 0 and 0.
std::string SimServer::slowCommand(const std::vector<std::string>& words) {
    if (words.size() == 2 && words[1] == "off") {
        // Accepted AFTER values are never negative, which leaves -1 free to mean off.
        m_slowAfter = -1;
        return ok();
    }
    const auto ms = words.size() >= 2 && words.size() <= 4 ? number<int>(words[1]) : std::nullopt;
    // An omitted word gives 0 but a malformed one gives nullopt, so the check below can still
    // refuse it.
    const auto after = words.size() >= 3 ? number<int>(words[2]) : 0;
    const auto then = words.size() == 4 ? number<int>(words[3]) : 0;
    if (!ms || *ms < 0 || !after || *after < 0 || !then || *then < 0) {
        return err("usage: slow-reply MS [AFTER [THEN]] | slow-reply off");
    }
    // Reached only when all three values are valid, so a refused command changes nothing.
    m_slowTime = std::chrono::milliseconds(*ms);
    m_slowAfter = *after;
    m_slowThen = std::chrono::milliseconds(*then);
    return ok();
}

// Sets the noise probability and restarts its random sequence. Both spellings end up in p, which
// stays empty when the text cannot be read.
std::string SimServer::noiseCommand(const std::vector<std::string>& words) {
    if (words.size() == 2 && words[1] == "off") {
        m_noise = 0.0;
        return ok();
    }
    std::optional<double> p;
    if (words.size() >= 2 && words.size() <= 3) {
        // "1/400" or a plain probability such as 0.0025.
        const std::string& text = words[1];
        const auto slash = text.find('/');
        if (slash == std::string::npos) {
            char* end = nullptr;
            const double value = std::strtod(text.c_str(), &end);
            // The number must have at least one character and reach the end of the word, so "0.5x"
            // is refused.
            if (end != text.c_str() && *end == '\0') {
                p = value;
            }
        } else {
            const auto num = number<unsigned>(std::string_view(text).substr(0, slash));
            const auto den = number<unsigned>(std::string_view(text).substr(slash + 1));
            // A zero denominator is refused before the division. The cast makes it a
            // floating-point one: 1/400 gives 0.0025, not 0.
            if (num && den && *den != 0) {
                p = static_cast<double>(*num) / *den;
            }
        }
    }
    const auto seed = words.size() == 3 ? number<unsigned>(words[2]) : 1u;
    // Written as a negated range test so that NaN, which strtod() accepts, is refused too. It also
    // catches fractions above one, such as 3/2.
    if (!p || !(*p >= 0.0 && *p <= 1.0) || !seed) {
        return err("usage: noise P [SEED] | noise off (P a probability, 0.0025 or 1/400)");
    }
    m_noise = *p;
    // The same seed, 1 unless given, repeats the same random sequence, and the flip count starts
    // again with it.
    m_noiseRandom.seed(*seed);
    m_flips = 0;
    return ok();
}

// With no argument this only reports the fault: "on" for kAlways, otherwise the count left. With
// one it sets the counter, so "silent 3" stores 3 and "silent 0" equals "silent off".
std::string SimServer::faultCommand(FaultCount& fault, const std::vector<std::string>& words) {
    if (words.size() < 2) {
        return ok(fault.remaining() == FaultCount::kAlways ? "on"
                                                           : std::to_string(fault.remaining()));
    }
    if (words[1] == "on") {
        fault.set(FaultCount::kAlways);
    } else if (words[1] == "off") {
        fault.set(0);
    } else if (const auto count = number<int>(words[1]); count && *count >= 0) {
        fault.set(*count);
    } else {
        return err("usage: " + words[0] + " on|off|COUNT");
    }
    return ok();
}

// Handles the card commands and raw sends. m_cardLineEnd links them: card-end stores it, and each
// later card command appends it to the serial.
std::string SimServer::cardCommand(const std::vector<std::string>& words) {
    const std::string& name = words[0];
    if (name == "remove") {
        m_reader.removeCard();
        return ok();
    }
    if (name == "card-end" || name == "send") {
        const auto bytes = words.size() == 2 ? bytesFromHex(words[1]) : std::nullopt;
        if (!bytes) {
            return err("usage: " + name + " HEXBYTES");
        }
        if (name == "card-end") {
            m_cardLineEnd = *bytes;
        } else {
            // Sent as given, without the card line end.
            sendToLine(*bytes);
        }
        return ok();
    }
    // card TYPE SERIAL: the type as the J answer carries it (1..5, or any byte in hex).
    const auto type = words.size() == 3 ? number<unsigned>(words[1], 16) : std::nullopt;
    // type is set only when there are three words, so words[2] is not touched otherwise. The type
    // is read as hex: "10" is 16.
    if (!type || *type > 0xFF || words[2].empty()) {
        return err("usage: card TYPE SERIAL");
    }
    // "-": a card whose number the reader leaves out (a faulty reader, for the tests).
    const std::string serial = words[2] == "-" ? std::string() : words[2];
    m_reader.presentCard({static_cast<std::uint8_t>(*type), serial});
    // The reader holds the card before its number goes out on the line. For "-" the serial is
    // empty and only the line end is sent.
    sendToLine(serial + m_cardLineEnd);
    return ok();
}

// Reads and writes the register store directly. The address is checked before either length check,
// because kSize - *address would wrap for an address beyond the end.
std::string SimServer::memoryCommand(const std::vector<std::string>& words) {
    const std::string& name = words[0];
    std::string reason;
    if (name == "baud") {
        const auto baud = words.size() == 2 ? number<int>(words[1]) : std::nullopt;
        // Only the five listed speeds have a code; 19200 is stored as 0xFF.
        const auto code = baud ? codeForBaud(*baud) : std::nullopt;
        if (!code) {
            return err("usage: baud 2400|4800|9600|14400|19200");
        }
        // Like any register write it counts from the next power-up.
        if (!m_eeprom.write(kBaudRegister, &*code, 1, reason)) {
            return err(reason);
        }
        return ok();
    }
    const auto address = words.size() >= 2 ? number<std::size_t>(words[1]) : std::nullopt;
    if (!address || *address >= EepromStore::kSize) {
        return err("address must be 0..511");
    }
    if (name == "get") {
        const auto count = words.size() >= 3 ? number<std::size_t>(words[2]) : 1;
        // Compared with the room left instead of adding, since address plus count could overflow.
        // At address 510 two bytes remain, so a count of 3 is refused.
        if (!count || *count > EepromStore::kSize - *address) {
            return err("usage: get ADDRESS [COUNT]");
        }
        std::string hex;
        for (std::size_t i = 0; i < *count; ++i) {
            hex += hex2(m_eeprom.at(*address + i));
        }
        return ok(hex);
    }
    const auto bytes = words.size() == 3 ? bytesFromHex(words[2]) : std::nullopt;
    // The bytes must fit between the address and the end of the store; a longer list is refused
    // whole, not cut.
    if (!bytes || bytes->size() > EepromStore::kSize - *address) {
        return err("usage: set ADDRESS HEXBYTES");
    }
    if (!m_eeprom.write(*address, reinterpret_cast<const std::uint8_t*>(bytes->data()),
                        bytes->size(), reason)) {
        return err(reason);
    }
    return ok();
}

// Builds one line of name=value pairs. The conditionals need their parentheses because + binds
// tighter than ?:. Noise is printed with six decimals, so 1/400 shows as 0.002500.
std::string SimServer::statusText() const {
    const auto& card = m_reader.card();
    return "path=" + (m_line ? m_line->devicePath() : std::string("unplugged")) +
           " baud=" + std::to_string(m_powerUpBaud) +
           " line=" + (m_line ? std::to_string(m_line->speed()) : std::string("-")) +
           " card=" + (card ? hex2(card->type) + "," + card->serial : std::string("none")) +
           " pace=" + (m_pace ? "on" : "off") + " write-ms=" + std::to_string(m_writeTime.count()) +
           " reply-ms=" + std::to_string(m_replyTime.count()) +
           " busy-ms=" + std::to_string(m_commandTime.count()) +
           " noise=" + std::to_string(m_noise);
}

} // namespace sim
