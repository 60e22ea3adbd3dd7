#pragma once

#include "sim/EepromStore.h"
#include "sim/Faults.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

struct Identity {
    std::string romSn = "ROM-T1253";
    std::string romVersion = "V1.01R5";
    // Everything after "A," in the D answer; the program wants the product name and at least
    // one more field.
    std::string product = "TKL-482,00";
};

struct Card {
    std::uint8_t type = 1;
    std::string serial; // hex digits as the reader prints them
};

// Error codes of an N reply.
enum class ReaderError : std::uint8_t {
    UnknownCommand = 0x01,
    BadFormat = 0x02,
    BadAddress = 0x03,
    BadChecksum = 0x04,
    StoreFailed = 0x05,
    WriteBusy = 0x07,
};

// What the reader sends back for one frame.
struct Reply {
    std::string bytes;
    bool isDump = false;
    bool isWrite = false; // an EEPROM write happened (the write time applies)
};

struct Counters {
    unsigned frames = 0;
    unsigned writes = 0;
    unsigned rejected = 0; // N replies
    unsigned dumps = 0;
    unsigned cardReads = 0;
};

// The reader's side of the command protocol, without any line or timing.
class Reader {
public:
    Reader(EepromStore& eeprom, Faults& faults) : m_eeprom(eeprom), m_faults(faults) {}

    // Answer to one frame text; nullopt when the reader stays silent.
    std::optional<Reply> handle(std::string_view text);

    Identity& identity() { return m_identity; }
    void presentCard(Card card) { m_card = std::move(card); }
    void removeCard() { m_card.reset(); }
    const std::optional<Card>& card() const { return m_card; }

    // Addresses written by C since the last reset, in order.
    const std::vector<int>& writeLog() const { return m_writeLog; }
    const Counters& counters() const { return m_counters; }
    void resetLog() {
        m_writeLog.clear();
        m_counters = {};
    }

private:
    Reply error(ReaderError code);
    std::string errorText(ReaderError code);
    Reply checksummed(std::string text);
    Reply readRegister(std::string_view args);
    Reply writeRegister(std::string_view text);
    Reply dump();
    Reply cardInfo();

    EepromStore& m_eeprom;
    Faults& m_faults;
    Identity m_identity;
    std::optional<Card> m_card;
    std::vector<int> m_writeLog;
    Counters m_counters;
};

} // namespace sim
