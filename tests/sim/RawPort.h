#pragma once

#include <chrono>
#include <string>
#include <string_view>

// The program's end of a serial line, on plain POSIX calls: deliberately none of the suite's
// own link code, which is what the virtual reader exists to test.
class RawPort {
public:
    RawPort(const std::string& device, int baud);
    ~RawPort();
    RawPort(const RawPort&) = delete;
    RawPort& operator=(const RawPort&) = delete;

    bool isOpen() const { return m_fd >= 0; }
    // Any speed, 14400 included (termios2).
    bool setSpeed(int baud);
    void send(std::string_view bytes);
    // Reads until count bytes came, or a CR when count is 0, or the time is up.
    std::string receive(std::size_t count = 0,
                        std::chrono::milliseconds timeout = std::chrono::milliseconds(2000));
    // Sends a frame (STX text CR) and reads the framed answer.
    std::string ask(std::string_view text,
                    std::chrono::milliseconds timeout = std::chrono::milliseconds(2000));
    // True when the line hangs up (the reader was unplugged) within the time.
    bool hangsUp(std::chrono::milliseconds timeout);

private:
    int m_fd = -1;
};

// The protocol's framing (tests/support/Frames.h) for the plain strings of this port.
std::string framed(std::string_view text);
std::string withChecksum(std::string_view text);
