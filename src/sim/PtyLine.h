#pragma once

#include "sim/UniqueFd.h"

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

    int fd() const { return m_master.get(); }
    const std::string& devicePath() const { return m_devicePath; }
    // Speed the program side runs the line at (bit/s), -1 when unknown.
    int speed() const;

private:
    void makeLink();

    UniqueFd m_master;
    // Held open so the master never sees a hang-up while no program has the port open.
    UniqueFd m_slaveKeeper;
    std::string m_devicePath;
    std::string m_linkPath;
};

} // namespace sim
