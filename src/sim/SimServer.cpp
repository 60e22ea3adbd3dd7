/*
 * Moves bytes between a pseudo-terminal and the reader's protocol in one poll loop, adding the
 * delays, pacing, stalls and noise of a serial line. Received bytes wait in m_input until the
 * parser and handleFrame() take them; answers reach m_output directly, or through m_delayedReply
 * while the reader is busy and m_lateReplies while a reply time runs. Delays are stored as time
 * points, and nextWakeUp() must consider a new one too, or the loop may sleep past it.
 */
#include "sim/SimServer.h"

#include "sim/BaudCodes.h"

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
    // Ten bits in microseconds, rounded down: 19200 bit/s gives 520. The lower bound of 1 avoids
    // dividing by zero.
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

// Start-up commands run before powerUp(), so an EEPROM change they make can still decide the
// power-up speed. The control callback captures this, so the object must stay at its address.
SimServer::SimServer(const SimSettings& settings)
    : m_settings(settings),
      m_eeprom(settings.eepromPath.empty() ? EepromStore()
                                           : EepromStore(settings.eepromPath, settings.syncToDisk)),
      m_reader(m_eeprom, m_faults) {
    m_line.emplace(m_settings.linkPath);
    for (const std::string& startup : m_settings.startupCommands) {
        const std::string answer = command(startup);
        if (answer.starts_with("err")) {
            throw std::runtime_error("'" + startup + "': " + answer);
        }
    }
    powerUp();
    m_control.emplace(m_settings.controlPath, m_settings.useStdin,
                      [this](std::string_view text) { return command(text); });
}

// Latches the speed from the EEPROM; a later write to that register changes nothing until the next
// power-up. Traffic in flight is dropped, but noise, pacing and delay settings survive.
void SimServer::powerUp() {
    m_powerUpBaud = baudForCode(m_eeprom.at(kBaudRegister));
    m_parser.reset();
    m_input.clear();
    m_delayedReply.clear();
    m_delayedIsDump = false;
    m_lateReplies.clear();
    m_output.clear();
    m_stallAt = std::string::npos;
    m_busyUntil = m_stallUntil = m_nextByteAt = {};
    m_faults.dumpDifferSecond = false;
    log("power-up at " + std::to_string(m_powerUpBaud) + " bit/s");
}

void SimServer::unplug() {
    m_line.reset();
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
    // waitMask receives the caller's mask; both signals are then taken out of it, so ppoll() lets
    // them in even if the caller had them blocked.
    sigprocmask(SIG_BLOCK, &blocked, &waitMask);
    sigdelset(&waitMask, SIGTERM);
    sigdelset(&waitMask, SIGINT);

    std::vector<pollfd> fds;
    while (!stop) {
        auto now = Clock::now();
        processInput(now);
        writeOutput(now);

        fds.clear();
        // Asking for POLLOUT while output is held back would make ppoll() return at once, again
        // and again, until the pause ends.
        const bool wantOutput = m_line && !m_output.empty() && !outputBlocked(now);
        // Slot 0 belongs to the line even when unplugged: poll ignores a negative descriptor, and
        // the control entries still start at index 1.
        fds.push_back({m_line ? m_line->fd() : -1,
                       static_cast<short>(POLLIN | (wantOutput ? POLLOUT : 0)), 0});
        m_control->appendPollFds(fds);

        timespec timeout{};
        timespec* timeoutPtr = nullptr;
        if (const auto wake = nextWakeUp(now)) {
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
        if (m_line && (fds[0].revents & POLLIN)) {
            readLine();
        }
        m_control->serve(std::span<const pollfd>(fds).subspan(1));
    }
    sigprocmask(SIG_SETMASK, &waitMask, nullptr);
}

void SimServer::readLine() {
    char buffer[4096];
    const ssize_t n = ::read(m_line->fd(), buffer, sizeof buffer);
    if (n <= 0) {
        return;
    }
    // A real reader sees only garbage at another speed; the bytes are gone either way.
    const int speed = m_line->speed();
    // The half-received frame goes too, so bytes from before and after the mismatch cannot join
    // into one command.
    if (speed != m_powerUpBaud) {
        m_parser.reset();
        log("ignored " + std::to_string(n) + " byte(s) at " + std::to_string(speed) + " bit/s");
        return;
    }
    std::string bytes(buffer, static_cast<std::size_t>(n));
    addNoise(bytes);
    m_input += bytes;
}

void SimServer::addNoise(std::string& bytes) {
    if (m_noise <= 0.0) {
        return;
    }
    // The generator has a fixed default seed, so the same traffic meets the same flips. m_noise
    // must not exceed 1.
    std::bernoulli_distribution hit(m_noise);
    std::uniform_int_distribution<int> bit(0, 7);
    for (char& c : bytes) {
        if (hit(m_noiseRandom)) {
            c = static_cast<char>(c ^ (1 << bit(m_noiseRandom)));
            ++m_flips;
        }
    }
}

void SimServer::processInput(Clock::time_point now) {
    // Late answers leave even while the reader is busy. Only the front is checked, which keeps
    // answers in command order.
    while (!m_lateReplies.empty() && m_lateReplies.front().first <= now) {
        sendToLine(std::move(m_lateReplies.front().second));
        m_lateReplies.pop_front();
    }
    if (now < m_busyUntil) {
        return;
    }
    if (!m_delayedReply.empty()) {
        sendDelayed(std::exchange(m_delayedReply, {}), m_delayedIsDump);
    }
    std::size_t used = 0;
    // handleFrame() may set m_busyUntil and end this loop early. With two commands in one read and
    // a 50 ms command time, the second stays in m_input until the first is answered.
    while (used < m_input.size() && m_busyUntil <= now) {
        if (auto text = m_parser.push(m_input[used++])) {
            handleFrame(*text, now);
        }
    }
    m_input.erase(0, used);
}

void SimServer::handleFrame(const std::string& text, Clock::time_point now) {
    const auto reply = m_reader.handle(text);
    if (!reply) {
        log("<- " + printable(text) + " (silent)");
        return;
    }
    log("<- " + printable(text) + "  -> " +
        (reply->isDump ? std::to_string(reply->bytes.size()) + " raw bytes"
                       : printable(reply->bytes)));
    auto busy = m_commandTime;
    if (reply->isWrite) {
        busy += m_writeTime;
    }
    // The countdown reaches 0 on the slow answer itself: starting from 2, two answers pass
    // normally, the third is slow, and the decrement below leaves -1, disarmed.
    if (m_slowAfter == 0) {
        busy += m_slowTime;
        log("slow answer: " + std::to_string(m_slowTime.count()) + " ms");
        if (m_slowThen.count() > 0) {
            // A pause behind the slow answer: the next answer is the slow one now.
            m_slowTime = std::exchange(m_slowThen, {});
            // Set to 1 because the decrement below runs in this same call and makes it 0 for the
            // next answer.
            m_slowAfter = 1;
        }
    }
    if (m_slowAfter >= 0) {
        --m_slowAfter;
    }
    if (busy.count() > 0) {
        // The reader takes no bytes from its buffer until it is done with this command.
        m_busyUntil = now + busy;
        // One slot is enough, since processInput() handles no further frame before this reply has
        // been sent.
        m_delayedReply = reply->bytes;
        m_delayedIsDump = reply->isDump;
        return;
    }
    sendDelayed(reply->bytes, reply->isDump);
}

void SimServer::sendDelayed(std::string bytes, bool isDump) {
    if (isDump && m_faults.dumpStall.fire()) {
        // The index counts bytes already queued: with 10 waiting and a stall at 100, it is 110. A
        // stall beyond the dump moves to its end.
        m_stallAt = m_output.size() + std::min(m_faults.dumpStallAt, bytes.size());
    }
    sendReply(std::move(bytes), Clock::now());
}

void SimServer::sendReply(std::string bytes, Clock::time_point now) {
    // Unlike the busy time, this delay leaves the reader free to handle further commands
    // meanwhile.
    if (m_replyTime.count() > 0) {
        m_lateReplies.emplace_back(now + m_replyTime, std::move(bytes));
        return;
    }
    sendToLine(std::move(bytes));
}

void SimServer::sendToLine(std::string bytes) {
    if (m_line) {
        addNoise(bytes);
        m_output += bytes;
    }
}

bool SimServer::outputBlocked(Clock::time_point now) const {
    if (now < m_stallUntil) {
        return true;
    }
    return m_pace && now < m_nextByteAt;
}

void SimServer::writeOutput(Clock::time_point now) {
    if (!m_line || m_output.empty() || outputBlocked(now)) {
        return;
    }
    std::size_t count = m_output.size();
    if (m_pace) {
        const auto step = byteTime(m_powerUpBaud);
        if (m_nextByteAt + step < now) {
            m_nextByteAt = now; // the line was idle: no credit for the quiet time
        }
        // At 19200 bit/s, 300 µs late gives 300 / 520 + 1 = 1 byte. The reset above limits the lag
        // to one step, so the result never exceeds 2.
        count = static_cast<std::size_t>((now - m_nextByteAt) / step) + 1;
    }
    if (m_stallAt != std::string::npos) {
        count = std::min(count, m_stallAt);
    }
    count = std::min(count, m_output.size());
    ssize_t written = 0;
    // A stall at index 0 makes count 0; skipping the write lets the code below start the pause.
    if (count > 0) {
        written = ::write(m_line->fd(), m_output.data(), count);
        if (written <= 0) {
            return; // the program is not reading; poll() says when there is room
        }
    }
    m_output.erase(0, static_cast<std::size_t>(written));
    if (m_pace) {
        // Advances by the bytes actually written and from the old due time, so small delays do not
        // add up.
        m_nextByteAt += byteTime(m_powerUpBaud) * written;
    }
    if (m_stallAt != std::string::npos) {
        m_stallAt -= static_cast<std::size_t>(written);
        if (m_stallAt == 0) {
            m_stallAt = std::string::npos;
            m_stallUntil = now + std::chrono::milliseconds(m_faults.dumpStallMs);
            log("dump stalls for " + std::to_string(m_faults.dumpStallMs) + " ms");
        }
    }
}

// Returns the earliest pending time, or nullopt to sleep until a descriptor or signal wakes the
// loop. Output that may go now needs no entry, as POLLOUT covers it.
std::optional<SimServer::Clock::time_point> SimServer::nextWakeUp(Clock::time_point now) const {
    std::optional<Clock::time_point> wake;
    const auto consider = [&wake](Clock::time_point t) {
        if (!wake || t < *wake) {
            wake = t;
        }
    };
    if (m_busyUntil > now) {
        consider(m_busyUntil);
    }
    if (!m_lateReplies.empty()) {
        consider(m_lateReplies.front().first);
    }
    if (m_line && !m_output.empty()) {
        if (m_stallUntil > now) {
            consider(m_stallUntil);
        } else if (m_pace && m_nextByteAt > now) {
            consider(m_nextByteAt);
        }
    }
    return wake;
}

void SimServer::log(const std::string& text) const {
    if (m_settings.verbose) {
        // Goes to stderr because stdout carries the device path for the starter.
        std::fprintf(stderr, "tkl482-sim: %s\n", text.c_str());
    }
}

} // namespace sim
