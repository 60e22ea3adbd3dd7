/*
 * Keeps the EEPROM image in memory and, when a path is set, the same bytes in a file. Creating a
 * new file and every write() go through save(), which builds a temporary file and renames it over
 * the old one. The default constructor leaves the path empty, and save() then succeeds without
 * touching the disk.
 */
#include "sim/EepromStore.h"

#include "sim/UniqueFd.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>

namespace sim {

namespace {

// Call it straight after the failing call, before another one can overwrite errno.
std::string errnoText(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

bool writeAll(int fd, const std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

EepromStore::EepromStore() {
    m_image.fill(0xFF);
}

EepromStore::EepromStore(std::string path, bool syncToDisk)
    : m_path(std::move(path)), m_syncToDisk(syncToDisk) {
    m_image.fill(0xFF);
    UniqueFd fd(::open(m_path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.valid()) {
        // Only a missing file is created; one that exists but cannot be opened, say for lack of
        // permission, is reported and not replaced.
        if (errno != ENOENT) {
            throw std::runtime_error(errnoText("cannot open " + m_path));
        }
        std::string error;
        if (!save(m_image, error)) {
            throw std::runtime_error(error);
        }
        return;
    }
    std::size_t got = 0;
    while (got < kSize) {
        const ssize_t n = ::read(fd.get(), m_image.data() + got, kSize - got);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        got += static_cast<std::size_t>(n);
    }
    std::uint8_t extra = 0;
    // The extra read catches files that are too long: 513 bytes fill the image but leave one byte
    // to read, while 511 bytes stop the loop with got at 511.
    if (got != kSize || ::read(fd.get(), &extra, 1) != 0) {
        throw std::runtime_error(m_path + " is not a 512-byte EEPROM image");
    }
}

bool EepromStore::write(std::size_t address, const std::uint8_t* bytes, std::size_t count,
                        std::string& error) {
    // Subtracting avoids the overflow that address + count could have. Address 510 with count 3
    // fails as 3 > 2; address 512 passes only with count 0.
    if (address > kSize || count > kSize - address) {
        error = "address out of range";
        return false;
    }
    // The image in memory changes only once the file holds the change: a write that could not
    // be saved leaves both as they were.
    Image changed = m_image;
    std::copy_n(bytes, count, changed.begin() + static_cast<std::ptrdiff_t>(address));
    if (!save(changed, error)) {
        return false;
    }
    m_image = changed;
    return true;
}

bool EepromStore::save(const Image& image, std::string& error) const {
    if (m_path.empty()) {
        return true;
    }
    // The temporary file sits beside the target because rename() cannot cross file systems, and
    // the process id keeps two processes from sharing one.
    const std::string temp = m_path + ".tmp" + std::to_string(::getpid());
    {
        UniqueFd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
        if (!fd.valid()) {
            error = errnoText("cannot create " + temp);
            return false;
        }
        // fsync() comes before the rename, so the new name does not point at data still waiting to
        // be written.
        if (!writeAll(fd.get(), image.data(), kSize) || (m_syncToDisk && ::fsync(fd.get()) != 0)) {
            error = errnoText("cannot write " + temp);
            ::unlink(temp.c_str());
            return false;
        }
    }
    if (std::rename(temp.c_str(), m_path.c_str()) != 0) {
        error = errnoText("cannot replace " + m_path);
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

} // namespace sim
