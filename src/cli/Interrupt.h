#pragma once

#include <functional>

class QObject;
class ucCOMM;

// Ctrl+C (SIGINT) and SIGTERM in two steps, for the commands that write readers. The first
// signal prints its notice on stderr and asks for a stop once the write in progress has ended
// (the command looks at count()); the second stops at once: every link watched with
// stopOnSecond is asked to stop, so that the write in progress fails where it stands and the
// command can still say so. A third signal ends the program as usual.
//
// As other Unix tools do, a program that took a signal ends by it once its clean stop is done
// (endBySignal), so that a calling shell or script stops too; and a signal that was ignored
// when the program started (a background job's SIGINT) stays ignored.
namespace Interrupt {

// Takes the signals from now on. The notice at the first signal names the signal and says
// what happens now ("stopping once the write in progress has ended") and what a second one
// does ("stops at once" + atOnceLeaves); belowProgress starts it on a line of its own. The
// texts are copied.
void install(const char* whatNow, const char* atOnceLeaves = "", bool belowProgress = false);

// Signals taken since install().
int count();
// The last signal taken, 0 before the first.
int lastSignal();
// Whether the second signal came: the write in progress was cut short.
inline bool stoppedAtOnce() {
    return count() >= 2;
}

// After the clean stop: when a signal was taken, the standard streams are flushed and the
// program ends by that signal. Returns exitCode otherwise.
int endBySignal(int exitCode);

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
