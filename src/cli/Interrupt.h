#pragma once

#include <functional>

class QObject;
class ucCOMM;

// Ctrl+C (SIGINT) and SIGTERM in two steps, for the commands that write readers. The first
// signal prints its notice on stderr and asks for a stop once the write in progress has ended
// (the command looks at count()); the second stops at once: every link watched with
// stopOnSecond is asked to stop, so that the write in progress fails where it stands and the
// command can still say so. A third signal ends the program as usual.
namespace Interrupt {

// Takes the signals from now on. notice (a static string) is written to stderr, whole, at the
// first signal.
void install(const char* notice);

// Signals taken since install().
int count();
// The last signal taken, 0 before the first.
int lastSignal();
// Whether the second signal came: the write in progress was cut short.
inline bool stoppedAtOnce() {
    return count() >= 2;
}
// 128 + the last signal, as a shell gives for a program a signal ended.
int exitCode();

// A descriptor that becomes readable at every signal, for an event loop to watch; read()
// empties it.
int wakeDescriptor();

// After every signal taken, handler runs on context's thread from its event loop (as long as
// context lives).
void whenSignalled(QObject& context, std::function<void()> handler);

// From the second signal on, the link (on its own thread) is asked to stop. Lives as long as
// the link.
void stopOnSecond(ucCOMM& link);

} // namespace Interrupt
