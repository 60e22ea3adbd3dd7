#pragma once

class QWidget;

// For the start-up benchmark: with TKL482_STARTUP_PROBE set in the environment, the program
// prints the wall-clock time (ms since the epoch) at which its window was first shown on the
// screen and quits. Does nothing otherwise.
void armStartupProbe(QWidget& window);
