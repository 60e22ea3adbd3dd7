#pragma once

#include "sim/UniqueFd.h"

#include <functional>
#include <poll.h>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

// Line-based control channel: a Unix-domain stream socket (any number of clients, one answer
// line per command line) and, optionally, standard input with answers on standard output.
class ControlServer {
public:
    using Handler = std::function<std::string(std::string_view line)>;

    // socketPath may be empty. Throws std::runtime_error.
    ControlServer(std::string socketPath, bool useStdin, Handler handler);
    ~ControlServer();
    ControlServer(const ControlServer&) = delete;
    ControlServer& operator=(const ControlServer&) = delete;

    // Appends the descriptors to wait on; serve() gets the same entries back after poll().
    std::size_t appendPollFds(std::vector<pollfd>& fds) const;
    void serve(std::span<const pollfd> fds);

private:
    struct Client {
        UniqueFd fd;
        std::string pending;
    };

    void accept();
    // Runs every complete line of pending; false when the peer is gone.
    void runLines(std::string& pending, int answerFd);
    bool readInto(int fd, std::string& pending);

    std::string m_socketPath;
    UniqueFd m_listener;
    bool m_useStdin;
    std::string m_stdinPending;
    std::vector<Client> m_clients;
    Handler m_handler;
};

} // namespace sim
