/*
 * Runs the virtual reader in one poll loop that also serves the control commands. Bytes from the
 * line collect in input_, processInput() feeds them to the parser, and handleFrame() passes each
 * complete frame to the reader and queues the answer in output_, which writeOutput() drains.
 * Delays are never slept through: they are kept as points in time (busyUntil_, stallUntil_,
 * nextByteAt_), and nextWakeUp() turns the earliest one that matters into the poll timeout.
 */
#include "sim_server.h"

#include "baud_codes.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <poll.h>
#include <signal.h>
#include <stdexcept>
#include <unistd.h>

namespace sim {

namespace {

using std::chrono::duration_cast;
using std::chrono::microseconds;

// A UART byte is a start bit, 8 data bits and a stop bit.
microseconds byteTime(int baud) {
    // Ten bits per byte in whole microseconds: 19200 bit/s gives 10,000,000 / 19200 = 520. The
    // max() keeps a baud of zero from dividing by zero.
    return microseconds(10'000'000 / std::max(baud, 1));
}

std::string printable(std::string_view bytes) {
    std::string out;
    for (const char c : bytes) {
        if (c >= 0x20 && c < 0x7F) {
            out += c;
        } else {
            out += "<" + hex2(static_cast<std::uint8_t>(c)) + ">";
        }
    }
    return out;
}

} // namespace

SimServer::SimServer(const SimSettings& settings)
    : settings_(settings),
      eeprom_(settings.eepromPath.empty() ? EepromStore()
                                          : EepromStore(settings.eepromPath, settings.syncToDisk)),
      reader_(eeprom_, faults_) {
    line_.emplace(settings_.linkPath);
    for (const std::string& startup : settings_.startupCommands) {
        const std::string answer = command(startup);
        if (answer.starts_with("err")) {
            throw std::runtime_error("'" + startup + "': " + answer);
        }
    }
    // Comes after the start-up commands, so a baud register they change already counts for this
    // power-up.
    powerUp();
    control_.emplace(settings_.controlPath, settings_.useStdin,
                     [this](std::string_view text) { return command(text); });
}

void SimServer::powerUp() {
    // Latched here: a frame that rewrites the register leaves the line speed alone until powerUp()
    // runs again.
    powerUpBaud_ = baudForCode(eeprom_.at(kBaudRegister));
    parser_.reset();
    input_.clear();
    delayedReply_.clear();
    output_.clear();
    stallAt_ = std::string::npos;
    busyUntil_ = stallUntil_ = nextByteAt_ = {};
    faults_.dumpDifferSecond = false;
    log("power-up at " + std::to_string(powerUpBaud_) + " bit/s");
}

void SimServer::unplug() {
    // With line_ empty, sendToLine() discards answers and the poll entry becomes -1, so the loop
    // keeps serving control commands.
    line_.reset();
    powerUp();
}

void SimServer::run(const volatile std::sig_atomic_t& stop) {
    // Signals stay blocked except inside ppoll(), so a stop request cannot slip in between
    // checking the flag and going to sleep.
    sigset_t blocked;
    sigset_t waitMask;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGTERM);
    sigaddset(&blocked, SIGINT);
    sigprocmask(SIG_BLOCK, &blocked, &waitMask);
    sigdelset(&waitMask, SIGTERM);
    sigdelset(&waitMask, SIGINT);

    std::vector<pollfd> fds;
    while (!stop) {
        auto now = Clock::now();
        processInput(now);
        writeOutput(now);

        fds.clear();
        const bool wantOutput = line_ && !output_.empty() && !outputBlocked(now);
        // The line keeps entry 0 even while unplugged, so the control entries start at 1. POLLOUT
        // is requested only when bytes may go now; during a stall or a pacing gap a writable line
        // would wake the loop over and over.
        fds.push_back(
            {line_ ? line_->fd() : -1, static_cast<short>(POLLIN | (wantOutput ? POLLOUT : 0)), 0});
        control_->appendPollFds(fds);

        timespec timeout{};
        timespec* timeoutPtr = nullptr;
        if (const auto wake = nextWakeUp(now)) {
            // A deadline already passed becomes a zero wait, as a negative timeout is invalid.
            // 1,500,000 microseconds splits into 1 s and 500,000,000 ns.
            const auto wait = std::max(microseconds(0), duration_cast<microseconds>(*wake - now));
            timeout.tv_sec = wait.count() / 1'000'000;
            timeout.tv_nsec = (wait.count() % 1'000'000) * 1000;
            timeoutPtr = &timeout;
        }
        const int ready = ::ppoll(fds.data(), fds.size(), timeoutPtr, &waitMask);
        if (ready < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw std::runtime_error("poll failed");
        }
        if (line_ && (fds[0].revents & POLLIN)) {
            readLine();
        }
        control_->serve(std::span<const pollfd>(fds).subspan(1));
    }
    sigprocmask(SIG_SETMASK, &waitMask, nullptr);
}

void SimServer::readLine() {
    char buffer[4096];
    const ssize_t n = ::read(line_->fd(), buffer, sizeof buffer);
    if (n <= 0) {
        return;
    }
    // A real reader sees only garbage at another speed; the bytes are gone either way.
    const int speed = line_->speed();
    if (speed != powerUpBaud_) {
        // Drops a half-received frame, so that later bytes at the right speed cannot complete it.
        parser_.reset();
        log("ignored " + std::to_string(n) + " byte(s) at " + std::to_string(speed) + " bit/s");
        return;
    }
    input_.append(buffer, static_cast<std::size_t>(n));
}

void SimServer::processInput(Clock::time_point now) {
    if (now < busyUntil_) {
        return;
    }
    if (!delayedReply_.empty()) {
        // Goes out before any further input is handled, which keeps answers in the order of their
        // commands.
        sendToLine(std::exchange(delayedReply_, {}));
    }
    std::size_t used = 0;
    // handleFrame() may set busyUntil_, which ends the loop in mid-buffer; the bytes not yet used
    // stay in input_ for a later pass.
    while (used < input_.size() && busyUntil_ <= now) {
        if (auto text = parser_.push(input_[used++])) {
            handleFrame(*text, now);
        }
    }
    input_.erase(0, used);
}

void SimServer::handleFrame(const std::string& text, Clock::time_point now) {
    const auto reply = reader_.handle(text);
    if (!reply) {
        log("<- " + printable(text) + " (silent)");
        return;
    }
    log("<- " + printable(text) + "  -> " +
        (reply->isDump ? std::to_string(reply->bytes.size()) + " raw bytes"
                       : printable(reply->bytes)));
    if (reply->isDump && faults_.dumpStall.fire()) {
        // Counted from the front of output_, so it must be set before the dump is queued: with 10
        // bytes waiting and a stall at 100, the index is 110. The min() keeps it within the dump.
        stallAt_ = output_.size() + std::min(faults_.dumpStallAt, reply->bytes.size());
    }
    if (reply->isWrite && writeTime_.count() > 0) {
        // The reader takes no bytes from its buffer until the EEPROM cell is programmed.
        busyUntil_ = now + writeTime_;
        // Held back until busyUntil_ has passed; processInput() then sends it.
        delayedReply_ = reply->bytes;
        return;
    }
    sendToLine(reply->bytes);
}

void SimServer::sendToLine(std::string bytes) {
    if (line_) {
        output_ += bytes;
    }
}

bool SimServer::outputBlocked(Clock::time_point now) const {
    if (now < stallUntil_) {
        return true;
    }
    return pace_ && now < nextByteAt_;
}

void SimServer::writeOutput(Clock::time_point now) {
    if (!line_ || output_.empty() || outputBlocked(now)) {
        return;
    }
    std::size_t count = output_.size();
    if (pace_) {
        const auto step = byteTime(powerUpBaud_);
        if (nextByteAt_ + step < now) {
            nextByteAt_ = now; // the line was idle: no credit for the quiet time
        }
        // At 520 microseconds a byte, being 300 late gives 0 + 1 = 1 byte.
        count = static_cast<std::size_t>((now - nextByteAt_) / step) + 1;
    }
    if (stallAt_ != std::string::npos) {
        count = std::min(count, stallAt_);
    }
    count = std::min(count, output_.size());
    ssize_t written = 0;
    // A stall index of 0 leaves count at 0; skipping the write still reaches the code below, which
    // starts the pause.
    if (count > 0) {
        written = ::write(line_->fd(), output_.data(), count);
        if (written <= 0) {
            return; // the program is not reading; poll() says when there is room
        }
    }
    output_.erase(0, static_cast<std::size_t>(written));
    if (pace_) {
        // Advances from the planned time, not from now, so small wake-up delays do not add up.
        nextByteAt_ += byteTime(powerUpBaud_) * written;
    }
    if (stallAt_ != std::string::npos) {
        // The index follows the erased front: 110 with 40 bytes written becomes 70. At 0 the bytes
        // before the pause are all out.
        stallAt_ -= static_cast<std::size_t>(written);
        if (stallAt_ == 0) {
            stallAt_ = std::string::npos;
            stallUntil_ = now + std::chrono::milliseconds(faults_.dumpStallMs);
            log("dump stalls for " + std::to_string(faults_.dumpStallMs) + " ms");
        }
    }
}

// An empty result lets ppoll() sleep until a descriptor or signal wakes it. Output that is free to
// go needs no timer, since POLLOUT covers it.
std::optional<SimServer::Clock::time_point> SimServer::nextWakeUp(Clock::time_point now) const {
    std::optional<Clock::time_point> wake;
    const auto consider = [&wake](Clock::time_point t) {
        if (!wake || t < *wake) {
            wake = t;
        }
    };
    if (busyUntil_ > now) {
        consider(busyUntil_);
    }
    if (line_ && !output_.empty()) {
        // The stall is considered before pacing because outputBlocked() holds everything back
        // until it ends, whatever nextByteAt_ says.
        if (stallUntil_ > now) {
            consider(stallUntil_);
        } else if (pace_ && nextByteAt_ > now) {
            consider(nextByteAt_);
        }
    }
    return wake;
}

void SimServer::log(const std::string& text) const {
    if (settings_.verbose) {
        std::fprintf(stderr, "tkl482-sim: %s\n", text.c_str());
    }
}

} // namespace sim
