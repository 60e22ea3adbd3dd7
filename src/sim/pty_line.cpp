#include "pty_line.h"

#include "line_speed.h"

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

PtyLine::PtyLine(std::string linkPath) : linkPath_(std::move(linkPath)) {
    master_.reset(::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (!master_.valid()) {
        fail("posix_openpt");
    }
    if (::grantpt(master_.get()) != 0 || ::unlockpt(master_.get()) != 0) {
        fail("grantpt/unlockpt");
    }
    char name[128] = {};
    if (::ptsname_r(master_.get(), name, sizeof name) != 0) {
        fail("ptsname");
    }
    devicePath_ = name;
    slaveKeeper_.reset(::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC));
    if (!slaveKeeper_.valid()) {
        fail("open " + devicePath_);
    }
    // Raw from the start: with the default echo the reader would read its own replies back
    // before a program has opened the port and set it up.
    struct termios settings {};
    if (::tcgetattr(slaveKeeper_.get(), &settings) == 0) {
        ::cfmakeraw(&settings);
        ::tcsetattr(slaveKeeper_.get(), TCSANOW, &settings);
    }
    if (!linkPath_.empty()) {
        makeLink();
    }
}

PtyLine::~PtyLine() {
    if (linkPath_.empty()) {
        return;
    }
    // Only remove the link while it is still ours.
    char target[256] = {};
    const ssize_t n = ::readlink(linkPath_.c_str(), target, sizeof target - 1);
    if (n > 0 && devicePath_ == std::string(target, static_cast<std::size_t>(n))) {
        ::unlink(linkPath_.c_str());
    }
}

int PtyLine::speed() const {
    return lineSpeed(master_.get());
}

void PtyLine::makeLink() {
    struct stat info {};
    if (::lstat(linkPath_.c_str(), &info) == 0 && !S_ISLNK(info.st_mode)) {
        errno = EEXIST;
        fail("refusing to replace " + linkPath_);
    }
    // Build the link beside its place and rename it over, so the name never dangles.
    const std::string temp = linkPath_ + ".new" + std::to_string(::getpid());
    ::unlink(temp.c_str());
    if (::symlink(devicePath_.c_str(), temp.c_str()) != 0) {
        fail("symlink " + temp);
    }
    if (std::rename(temp.c_str(), linkPath_.c_str()) != 0) {
        ::unlink(temp.c_str());
        fail("rename to " + linkPath_);
    }
}

} // namespace sim
