#pragma once

#include "control_server.h"
#include "eeprom_store.h"
#include "faults.h"
#include "frames.h"
#include "pty_line.h"
#include "reader.h"

#include <chrono>
#include <csignal>
#include <optional>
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
    std::string devicePath() const { return line_ ? line_->devicePath() : std::string(); }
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
    void log(const std::string& text) const;

    // control_commands.cpp
    std::string faultCommand(FaultCount& fault, const std::vector<std::string>& words);
    std::string cardCommand(const std::vector<std::string>& words);
    std::string memoryCommand(const std::vector<std::string>& words);
    std::string statusText() const;

    SimSettings settings_;
    EepromStore eeprom_;
    Faults faults_;
    Reader reader_;
    std::optional<PtyLine> line_;
    FrameParser parser_;
    // Listening before the device path is printed, so a starter can talk to it at once.
    std::optional<ControlServer> control_;

    int powerUpBaud_ = 19200;
    bool pace_ = false;
    std::chrono::milliseconds writeTime_{0};
    std::string cardLineEnd_ = "\r\n";

    std::string input_;                       // received at the right speed, not yet handled
    Clock::time_point busyUntil_{};           // EEPROM write in progress
    std::string delayedReply_;                // sent when the write is done
    std::string output_;                      // waiting for the line
    std::size_t stallAt_ = std::string::npos; // index in output_ where a dump pauses
    Clock::time_point stallUntil_{};
    Clock::time_point nextByteAt_{}; // pacing
};

} // namespace sim
