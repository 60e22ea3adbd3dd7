#pragma once

class QWidget;

// SIGTERM and SIGINT (a logout, Ctrl+C in the terminal that started the program) close the
// window as its close button does, so the configuration it shows is kept; an operation that
// runs is stopped or finished first, as for any close. A second signal ends the program at once.
void closeOnStopSignals(QWidget& window);
