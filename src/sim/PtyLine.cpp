#include "sim/PtyLine.h"

#include "sim/LineSpeed.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <stdlib.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace sim {

namespace {

[[noreturn]] void fail(const std::string& what) {
    throw std::runtime_error(what + ": " + std::strerror(errno));
}

} // namespace

PtyLine::PtyLine(std::string linkPath) : m_linkPath(std::move(linkPath)) {
    m_master.reset(::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (!m_master.valid()) {
        fail("posix_openpt");
    }
    if (::grantpt(m_master.get()) != 0 || ::unlockpt(m_master.get()) != 0) {
        fail("grantpt/unlockpt");
    }
    char name[128] = {};
    if (::ptsname_r(m_master.get(), name, sizeof name) != 0) {
        fail("ptsname");
    }
    m_devicePath = name;
    m_slaveKeeper.reset(::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC));
    if (!m_slaveKeeper.valid()) {
        fail("open " + m_devicePath);
    }
    // Raw from the start: with the default echo the reader would read its own replies back
    // before a program has opened the port and set it up.
    struct termios settings {};
    if (::tcgetattr(m_slaveKeeper.get(), &settings) == 0) {
        ::cfmakeraw(&settings);
        ::tcsetattr(m_slaveKeeper.get(), TCSANOW, &settings);
    }
    if (!m_linkPath.empty()) {
        makeLink();
    }
}

PtyLine::~PtyLine() {
    if (m_linkPath.empty()) {
        return;
    }
    // Only remove the link while it is still ours.
    char target[256] = {};
    const ssize_t n = ::readlink(m_linkPath.c_str(), target, sizeof target - 1);
    if (n > 0 && m_devicePath == std::string(target, static_cast<std::size_t>(n))) {
        ::unlink(m_linkPath.c_str());
    }
}

int PtyLine::speed() const {
    return lineSpeed(m_master.get());
}

void PtyLine::makeLink() {
    struct stat info {};
    if (::lstat(m_linkPath.c_str(), &info) == 0 && !S_ISLNK(info.st_mode)) {
        errno = EEXIST;
        fail("refusing to replace " + m_linkPath);
    }
    // Build the link beside its place and rename it over, so the name never dangles.
    const std::string temp = m_linkPath + ".new" + std::to_string(::getpid());
    ::unlink(temp.c_str());
    if (::symlink(m_devicePath.c_str(), temp.c_str()) != 0) {
        fail("symlink " + temp);
    }
    if (std::rename(temp.c_str(), m_linkPath.c_str()) != 0) {
        ::unlink(temp.c_str());
        fail("rename to " + m_linkPath);
    }
}

} // namespace sim
