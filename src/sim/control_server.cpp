/*
 * Takes text commands from a Unix stream socket and, if asked, standard input, and answers each
 * line with the handler's result plus a newline. It has no loop of its own: the caller appends the
 * descriptors with appendPollFds(), polls, and passes those same entries to serve(), which relies
 * on their order. Input gathers per source in a pending buffer until a newline completes a
 * command, so a command may arrive in pieces and one read may bring several. The handler runs
 * synchronously inside serve().
 */
#include "control_server.h"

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

// Bounds the unfinished line plus the newest read; a source that exceeds it is no longer served.
constexpr std::size_t kMaxLine = 4096;

void writeAll(int fd, std::string_view text) {
    while (!text.empty()) {
        // MSG_NOSIGNAL turns a vanished client into an error return instead of SIGPIPE. send()
        // works on sockets only, so standard output needs write().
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
    : socketPath_(std::move(socketPath)), useStdin_(useStdin), handler_(std::move(handler)) {
    if (socketPath_.empty()) {
        return;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Equality is refused too, because the copy below includes the terminating zero.
    if (socketPath_.size() >= sizeof address.sun_path) {
        throw std::runtime_error("control socket path too long: " + socketPath_);
    }
    std::memcpy(address.sun_path, socketPath_.c_str(), socketPath_.size() + 1);
    listener_.reset(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!listener_.valid()) {
        throw std::runtime_error(std::string("socket: ") + std::strerror(errno));
    }
    // Anyone who can reach the socket can rewrite the reader, so it is the owner's alone;
    // the umask makes that true from the moment the socket file exists.
    const mode_t oldMask = ::umask(077);
    const int bound =
        ::bind(listener_.get(), reinterpret_cast<sockaddr*>(&address), sizeof address);
    // Saved before later calls can overwrite errno; the message uses it only when bind() was the
    // step that failed.
    const int bindErrno = errno;
    ::umask(oldMask);
    if (bound != 0 || ::listen(listener_.get(), 8) != 0) {
        throw std::runtime_error("cannot listen on " + socketPath_ + ": " +
                                 std::strerror(bound != 0 ? bindErrno : errno));
    }
}

ControlServer::~ControlServer() {
    if (listener_.valid()) {
        ::unlink(socketPath_.c_str());
    }
}

// The positions are a contract with serve(): listener at 0, stdin at 1, client i at i + 2. Unused
// slots are filled with -1 rather than left out, so the numbering holds.
std::size_t ControlServer::appendPollFds(std::vector<pollfd>& fds) const {
    const std::size_t before = fds.size();
    fds.push_back({listener_.get(), POLLIN, 0}); // a negative fd is skipped by poll()
    fds.push_back({useStdin_ ? STDIN_FILENO : -1, POLLIN, 0});
    for (const Client& client : clients_) {
        fds.push_back({client.fd.get(), POLLIN, 0});
    }
    return fds.size() - before;
}

void ControlServer::serve(std::span<const pollfd> fds) {
    // Clients first: accept() below may grow the list the entries were made from.
    for (std::size_t i = 2; i < fds.size(); ++i) {
        Client& client = clients_[i - 2];
        if (fds[i].revents == 0) {
            continue;
        }
        if (readInto(client.fd.get(), client.pending)) {
            runLines(client.pending, client.fd.get());
        } else {
            // Only closed here: erasing the entry inside the loop would shift clients_ and break
            // the i - 2 mapping.
            client.fd.reset();
        }
    }
    std::erase_if(clients_, [](const Client& client) { return !client.fd.valid(); });
    if (fds[1].revents != 0) {
        if (readInto(STDIN_FILENO, stdinPending_)) {
            runLines(stdinPending_, STDOUT_FILENO);
        } else {
            useStdin_ = false; // end of input: keep serving the line
        }
    }
    if (fds[0].revents & POLLIN) {
        accept();
    }
}

void ControlServer::accept() {
    // The listener is non-blocking, so the loop empties the queue and ends when accept4() has
    // nothing more to give.
    for (;;) {
        UniqueFd fd(::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC));
        if (!fd.valid()) {
            return;
        }
        clients_.push_back({std::move(fd), {}});
    }
}

bool ControlServer::readInto(int fd, std::string& pending) {
    char buffer[1024];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
        // An interrupted or empty read keeps the source open with nothing added; other errors end
        // it.
        return errno == EINTR || errno == EAGAIN;
    }
    if (n == 0 || pending.size() + static_cast<std::size_t>(n) > kMaxLine) {
        return false;
    }
    pending.append(buffer, static_cast<std::size_t>(n));
    return true;
}

void ControlServer::runLines(std::string& pending, int answerFd) {
    std::size_t end;
    while ((end = pending.find('\n')) != std::string::npos) {
        std::string line = pending.substr(0, end);
        pending.erase(0, end + 1);
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        writeAll(answerFd, handler_(line) + "\n");
    }
}

} // namespace sim
