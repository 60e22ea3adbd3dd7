#pragma once

#include <cstddef>
#include <optional>

namespace sim {

// How many more times a fault fires: 0 off, kAlways on until switched off.
class FaultCount {
public:
    static constexpr int kAlways = -1;

    void set(int count) { m_count = count; }
    int remaining() const { return m_count; }
    bool armed() const { return m_count != 0; }
    // True when the fault fires this time; uses up one shot.
    bool fire() {
        if (m_count == 0) {
            return false;
        }
        if (m_count > 0) {
            --m_count;
        }
        return true;
    }

private:
    int m_count = 0;
};

// The hostile behaviours the reader can be told to show.
struct Faults {
    FaultCount silent;      // frames are ignored as if never received
    FaultCount nakWrite;    // C answers N07 without writing
    FaultCount badChecksum; // B replies carry a wrong checksum
    FaultCount dumpDiffer;  // pairs of dumps whose second one differs at dumpDifferOffset
    std::size_t dumpDifferOffset = 10;
    bool dumpDifferSecond = false; // the next dump is the second of its pair
    FaultCount dumpStall;          // dumps pause after dumpStallAt bytes for dumpStallMs
    std::size_t dumpStallAt = 256;
    int dumpStallMs = 1000;
    // A worn cell: register writes to this address are acknowledged but change nothing.
    std::optional<std::size_t> stuckAddress;
};

} // namespace sim
