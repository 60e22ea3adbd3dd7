/*
 * Answers text commands from a Unix-domain socket and from standard input through one handler,
 * inside the caller's own poll loop. appendPollFds() lists the descriptors, the caller polls, and
 * serve() acts on the results: readInto() gathers bytes in a buffer per source, runLines() cuts
 * them into lines, and writeAll() sends back what the handler returns. The two calls are tied by
 * position: entry 0 is the listener, entry 1 standard input, and entry i belongs to client i - 2.
 */
#include "sim/ControlServer.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace sim {

namespace {

// Bounds the unfinished text plus the chunk just read, not the line alone: 4000 bytes pending and
// 97 new ones are refused even if a newline is among them.
constexpr std::size_t kMaxLine = 4096;

// A failed write drops the rest of the answer without a report. MSG_NOSIGNAL turns a vanished
// client into an error instead of a SIGPIPE, but send() works on sockets only, hence write() for
// standard output.
void writeAll(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t n = fd == STDOUT_FILENO ? ::write(fd, text.data(), text.size())
                                              : ::send(fd, text.data(), text.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return;
        }
        text.remove_prefix(static_cast<std::size_t>(n));
    }
}

} // namespace

ControlServer::ControlServer(std::string socketPath, bool useStdin, Handler handler)
    : m_socketPath(std::move(socketPath)), m_useStdin(useStdin), m_handler(std::move(handler)) {
    if (m_socketPath.empty()) {
        return;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Equality is refused too, because the terminating NUL must fit and is copied along below.
    if (m_socketPath.size() >= sizeof address.sun_path) {
        throw std::runtime_error("control socket path too long: " + m_socketPath);
    }
    std::memcpy(address.sun_path, m_socketPath.c_str(), m_socketPath.size() + 1);
    // Non-blocking, so that the loop in accept() ends when no connection is waiting.
    m_listener.reset(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!m_listener.valid()) {
        throw std::runtime_error(std::string("socket: ") + std::strerror(errno));
    }
    // Anyone who can reach the socket can rewrite the reader, so it is the owner's alone;
    // the umask makes that true from the moment the socket file exists.
    const mode_t oldMask = ::umask(077);
    const int bound =
        ::bind(m_listener.get(), reinterpret_cast<sockaddr*>(&address), sizeof address);
    const int bindErrno = errno;
    ::umask(oldMask);
    if (bound != 0 || ::listen(m_listener.get(), 8) != 0) {
        throw std::runtime_error("cannot listen on " + m_socketPath + ": " +
                                 std::strerror(bound != 0 ? bindErrno : errno));
    }
}

ControlServer::~ControlServer() {
    if (m_listener.valid()) {
        ::unlink(m_socketPath.c_str());
    }
}

std::size_t ControlServer::appendPollFds(std::vector<pollfd>& fds) const {
    const std::size_t before = fds.size();
    fds.push_back({m_listener.get(), POLLIN, 0}); // a negative fd is skipped by poll()
    // The placeholder -1 keeps the first client at index 2 when standard input is off.
    fds.push_back({m_useStdin ? STDIN_FILENO : -1, POLLIN, 0});
    for (const Client& client : m_clients) {
        fds.push_back({client.fd.get(), POLLIN, 0});
    }
    return fds.size() - before;
}

// Expects exactly the entries appendPollFds() added, listener first, with the client list
// unchanged since then.
void ControlServer::serve(std::span<const pollfd> fds) {
    // Clients first: accept() below may grow the list the entries were made from.
    for (std::size_t i = 2; i < fds.size(); ++i) {
        Client& client = m_clients[i - 2];
        // Any event counts, not just POLLIN, so a hang-up or error also reaches read() and ends
        // the client.
        if (fds[i].revents == 0) {
            continue;
        }
        if (readInto(client.fd.get(), client.pending)) {
            runLines(client.pending, client.fd.get());
        } else {
            // Only closed here; erasing it now would shift the clients that later entries refer
            // to.
            client.fd.reset();
        }
    }
    std::erase_if(m_clients, [](const Client& client) { return !client.fd.valid(); });
    if (fds[1].revents != 0) {
        if (readInto(STDIN_FILENO, m_stdinPending)) {
            runLines(m_stdinPending, STDOUT_FILENO);
        } else {
            m_useStdin = false; // end of input: keep serving the line
        }
    }
    if (fds[0].revents & POLLIN) {
        accept();
    }
}

void ControlServer::accept() {
    for (;;) {
        UniqueFd fd(::accept4(m_listener.get(), nullptr, nullptr, SOCK_CLOEXEC));
        if (!fd.valid()) {
            return;
        }
        m_clients.push_back({std::move(fd), {}});
    }
}

// False tells serve() to give the source up: end of input, a real read error or too much text. It
// reads once per poll because client sockets are blocking and a second read could stall the loop.
bool ControlServer::readInto(int fd, std::string& pending) {
    char buffer[1024];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
        return errno == EINTR || errno == EAGAIN;
    }
    if (n == 0 || pending.size() + static_cast<std::size_t>(n) > kMaxLine) {
        return false;
    }
    pending.append(buffer, static_cast<std::size_t>(n));
    return true;
}

// With "a\r\nb\nc" pending, the handler gets "a" and then "b", while "c" waits for its newline.
// Empty lines are handed over too.
void ControlServer::runLines(std::string& pending, int answerFd) {
    std::size_t end;
    while ((end = pending.find('\n')) != std::string::npos) {
        std::string line = pending.substr(0, end);
        pending.erase(0, end + 1);
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        writeAll(answerFd, m_handler(line) + "\n");
    }
}

} // namespace sim
