#pragma once

#include "app/BusyState.h"

#include <QByteArray>
#include <QPointer>
#include <exception>
#include <functional>

class frmMain;

// One reader operation of the window (AutoScan, Read, Write, Default, the card read, the
// self-test), from its start to its end on every way out: it raises the window's busy state,
// clears a stop left from before, disables the commands, shows the progress bar when asked to,
// and at the end puts all of it back, logs a stop as a stop, and closes the window when a close
// was put off until the operation's end. A failure escaping the operation becomes its
// "<command> NG - <reason>" line.
class OperationScope {
public:
    struct Options {
        // The status bar's bar follows the operation.
        bool progress = false;
        // Writes to the reader that must not be cut: a close waits for the end.
        bool finishes = false;
        // The settings stay editable: the card read, which only fills the table editor's
        // fields.
        bool settingsLive = false;
    };

    OperationScope(frmMain& window, const char* command, Options options);
    ~OperationScope();
    OperationScope(const OperationScope&) = delete;
    OperationScope& operator=(const OperationScope&) = delete;

    // False once the window has gone (closed by the system in the middle of a wait).
    bool alive() const { return !m_window.isNull(); }
    // The commands back before the end, for an operation that then sets a button of its own.
    void buttonsBack();
    // The operation ended NG: a close put off until its end is refused once, so that the NG
    // stays in view. A failure escaping the operation counts as NG too.
    void markFailed() { m_failed = true; }
    // Run at the end, before the commands come back, while the window still exists.
    std::function<void()> onEnd;
    // Run when a failure escapes the operation, before its NG line, while the window exists.
    std::function<void()> onFailure;

    // Runs body(scope) inside a scope of its own.
    template <typename Body>
    static void run(frmMain& window, const char* command, Options options, Body body) {
        OperationScope scope(window, command, options);
        try {
            body(scope);
        } catch (const std::exception& e) {
            scope.fail(e.what());
        } catch (...) {
            scope.fail("unexpected failure");
        }
    }

private:
    void fail(const QByteArray& reason);

    QPointer<frmMain> m_window;
    const char* m_command;
    Options m_options;
    BusyState::Saved m_outer;
    bool m_buttonsBack = false;
    bool m_failed = false;
};
