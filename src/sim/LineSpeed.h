#pragma once

namespace sim {

// The output speed in bit/s that the program side has set on the terminal behind fd, or -1.
//
// On a pseudo-terminal the pair shares one set of line settings, and a termios call on the
// master reads the slave's. QSerialPort (Qt 6.4) sets 2400, 4800, 9600 and 19200 as the
// classic B-constants and 14400, which has none, through termios2 with BOTHER; in both cases
// the kernel fills c_ospeed, so reading termios2 (TCGETS2) gives the speed either way, where
// the classic cfgetospeed() cannot express 14400.
int lineSpeed(int fd);

} // namespace sim
