/*
 * Opens a serial device in raw mode and exchanges bytes with it under time limits. The descriptor
 * is non-blocking, so the waiting is done in poll() and not in read() or write(). ask() ties the
 * parts together: it frames the text, sends it and collects the answer up to the CR. The framing
 * functions at the end convert between std::string and QByteArray around the shared test helpers.
 */
#include "RawPort.h"

#include "Frames.h"

// termios2 only (no <termios.h>), as a program has to do for 14400.
#include <asm/termbits.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

using Clock = std::chrono::steady_clock;

RawPort::RawPort(const std::string& device, int baud) {
    m_fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    // A port whose speed cannot be set is closed again, so isOpen() also tells that the speed was
    // accepted.
    if (m_fd >= 0 && !setSpeed(baud)) {
        ::close(m_fd);
        m_fd = -1;
    }
}

RawPort::~RawPort() {
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

bool RawPort::setSpeed(int baud) {
    struct termios2 settings {};
    if (::ioctl(m_fd, TCGETS2, &settings) != 0) {
        return false;
    }
    // Clearing these flags turns off line editing, echo and the translation of CR and LF, so bytes
    // pass unchanged. BOTHER makes the driver take the speed as a plain number.
    settings.c_iflag = 0;
    settings.c_oflag = 0;
    settings.c_lflag = 0;
    settings.c_cflag = CS8 | CREAD | CLOCAL | BOTHER;
    settings.c_ispeed = settings.c_ospeed = static_cast<speed_t>(baud);
    return ::ioctl(m_fd, TCSETS2, &settings) == 0;
}

// Repeats until all bytes are written, as one write may take just a part. If the line accepts
// nothing for a second, the rest stays unsent and the caller is not told.
void RawPort::send(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(m_fd, bytes.data(), bytes.size());
        if (n <= 0) {
            pollfd entry{m_fd, POLLOUT, 0};
            if (::poll(&entry, 1, 1000) <= 0) {
                return;
            }
            continue;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

// On a timeout or a read error the bytes received so far are returned, so callers must check the
// length or content.
std::string RawPort::receive(std::size_t count, std::chrono::milliseconds timeout) {
    std::string received;
    const auto deadline = Clock::now() + timeout;
    const auto done = [&] {
        return count > 0 ? received.size() >= count : received.find('\r') != std::string::npos;
    };
    while (!done()) {
        // The time left is worked out anew on each pass, so the limit covers the whole answer and
        // not each piece.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            break;
        }
        pollfd entry{m_fd, POLLIN, 0};
        if (::poll(&entry, 1, static_cast<int>(left.count())) <= 0 || !(entry.revents & POLLIN)) {
            break;
        }
        char buffer[1024];
        // Without a count, bytes are read one at a time so that nothing behind the CR is taken
        // from the next answer.
        const std::size_t want = count > 0 ? std::min(sizeof buffer, count - received.size()) : 1;
        const ssize_t n = ::read(m_fd, buffer, want);
        if (n <= 0) {
            break;
        }
        received.append(buffer, static_cast<std::size_t>(n));
    }
    return received;
}

std::string RawPort::ask(std::string_view text, std::chrono::milliseconds timeout) {
    send(framed(text));
    return receive(0, timeout);
}

bool RawPort::hangsUp(std::chrono::milliseconds timeout) {
    pollfd entry{m_fd, POLLIN, 0};
    if (::poll(&entry, 1, static_cast<int>(timeout.count())) <= 0) {
        return false;
    }
    char byte;
    // POLLHUP is reported without being asked for. If data is waiting instead, one byte of it is
    // consumed and the answer is false.
    return (entry.revents & POLLHUP) || ::read(m_fd, &byte, 1) <= 0;
}

namespace {
std::string fromBytes(const QByteArray& bytes) {
    return bytes.toStdString();
}
// The length is passed along, so zero bytes within the text are kept.
QByteArray toBytes(std::string_view text) {
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}
} // namespace

std::string framed(std::string_view text) {
    return fromBytes(tkl482::test::framed(toBytes(text)));
}

std::string withChecksum(std::string_view text) {
    return fromBytes(tkl482::test::withChecksum(toBytes(text)));
}
