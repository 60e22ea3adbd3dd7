#pragma once

#include "sim/ControlServer.h"
#include "sim/EepromStore.h"
#include "sim/Faults.h"
#include "sim/Frames.h"
#include "sim/PtyLine.h"
#include "sim/Reader.h"

#include <chrono>
#include <csignal>
#include <deque>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

struct SimSettings {
    std::string linkPath;
    std::string eepromPath;
    std::string controlPath;
    bool useStdin = false;
    bool syncToDisk = false;
    bool verbose = false;
    // Control commands run before the reader powers up.
    std::vector<std::string> startupCommands;
};

// The virtual reader: its line, its EEPROM, its protocol and its timing, driven by one poll loop.
class SimServer {
public:
    using Clock = std::chrono::steady_clock;

    // Throws std::runtime_error when the line, the EEPROM file or a start-up command fails.
    explicit SimServer(const SimSettings& settings);

    // Empty while unplugged.
    std::string devicePath() const { return m_line ? m_line->devicePath() : std::string(); }
    // One control command; the answer starts with "ok" or "err".
    std::string command(std::string_view line);
    // Serves until stop becomes non-zero (set by a signal handler).
    void run(const volatile std::sig_atomic_t& stop);

private:
    void powerUp();
    void unplug();
    void readLine();
    void processInput(Clock::time_point now);
    void handleFrame(const std::string& text, Clock::time_point now);
    void writeOutput(Clock::time_point now);
    bool outputBlocked(Clock::time_point now) const;
    std::optional<Clock::time_point> nextWakeUp(Clock::time_point now) const;
    void sendToLine(std::string bytes);
    void sendDelayed(std::string bytes, bool isDump);
    // Flips a random bit of each byte with the noise probability.
    void addNoise(std::string& bytes);
    std::string noiseCommand(const std::vector<std::string>& words);
    std::string slowCommand(const std::vector<std::string>& words);
    void sendReply(std::string bytes, Clock::time_point now);
    void log(const std::string& text) const;

    // ControlCommands.cpp
    std::string faultCommand(FaultCount& fault, const std::vector<std::string>& words);
    std::string cardCommand(const std::vector<std::string>& words);
    std::string memoryCommand(const std::vector<std::string>& words);
    std::string statusText() const;

    SimSettings m_settings;
    EepromStore m_eeprom;
    Faults m_faults;
    Reader m_reader;
    std::optional<PtyLine> m_line;
    FrameParser m_parser;
    // Listening before the device path is printed, so a starter can talk to it at once.
    std::optional<ControlServer> m_control;

    int m_powerUpBaud = 19200;
    bool m_pace = false;
    std::chrono::milliseconds m_writeTime{0};
    std::chrono::milliseconds m_replyTime{0}; // every answer leaves this long after its command
    // A busy reader: it works on one command at a time, taking this long before it answers
    // and reads the next one.
    std::chrono::milliseconds m_commandTime{0};
    // One slow answer: after m_slowAfter more answers, the next one takes m_slowTime (in turn).
    std::chrono::milliseconds m_slowTime{0};
    int m_slowAfter = -1; // -1: none armed
    // Then the answer right after the slow one takes this much more (0: none).
    std::chrono::milliseconds m_slowThen{0};
    // Line noise: each byte in either direction gets one random bit flipped with this
    // probability.
    double m_noise = 0.0;
    std::mt19937 m_noiseRandom{1};
    unsigned long m_flips = 0;
    std::string m_cardLineEnd = "\r\n";

    std::string m_input;             // received at the right speed, not yet handled
    Clock::time_point m_busyUntil{}; // EEPROM write in progress
    std::string m_delayedReply;      // sent when the write (or the busy reader) is done
    bool m_delayedIsDump = false;
    std::deque<std::pair<Clock::time_point, std::string>> m_lateReplies; // reply-ms answers
    std::string m_output;                                                // waiting for the line
    std::size_t m_stallAt = std::string::npos; // index in m_output where a dump pauses
    Clock::time_point m_stallUntil{};
    Clock::time_point m_nextByteAt{}; // pacing
};

} // namespace sim
