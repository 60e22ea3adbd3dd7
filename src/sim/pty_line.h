#pragma once

#include "unique_fd.h"

#include <string>

namespace sim {

// The reader's serial line: the master side of a new pseudo-terminal, with an optional
// symlink that gives the slave a stable name. Destroying it "unplugs" the reader: the
// program's open slave sees a hang-up and the symlink disappears.
class PtyLine {
public:
    // Throws std::runtime_error.
    explicit PtyLine(std::string linkPath);
    ~PtyLine();
    PtyLine(const PtyLine&) = delete;
    PtyLine& operator=(const PtyLine&) = delete;

    int fd() const { return master_.get(); }
    const std::string& devicePath() const { return devicePath_; }
    // Speed the program side runs the line at (bit/s), -1 when unknown.
    int speed() const;

private:
    void makeLink();

    UniqueFd master_;
    // Held open so the master never sees a hang-up while no program has the port open.
    UniqueFd slaveKeeper_;
    std::string devicePath_;
    std::string linkPath_;
};

} // namespace sim
