#pragma once

// What the window knows about the reader operation in progress: its name and depth, whether its
// writes must not be cut, a close put off until its end, and the self-test's run and stop. The
// operation scope fills it; the window asks it before anything else may talk to the reader.
class BusyState {
public:
    // What a close does while an operation may be running.
    enum class Close {
        Accept, // nothing runs: the window closes
        Wait,   // writes that must not be cut: the window closes at the operation's end
        Stop,   // the operation is stopped and the window stays open
        Refuse, // the operation a close waited for ended NG: the window stays open, once
    };
    struct CloseStep {
        Close action = Close::Accept;
        // Whether the log says so: once per put-off close or stop, not on every repeat.
        bool announce = false;
    };
    // The close decision from the facts alone: whether an operation or a wait of the link runs,
    // whether its writes must finish, whether a close or a stop was asked for already, and
    // whether the operation a put-off close waited for ended NG.
    static CloseStep decideClose(bool busy, bool finishes, bool closePutOff, bool stopAsked,
                                 bool waitedForFailed = false);
    // An accepted close keeps the last configuration first. One that could not be kept refuses
    // that close once, saying why, in a window that stays open to show it; the next close
    // leaves all the same.
    static CloseStep decideUnkept(bool kept, bool refusedBefore);
    // The same for this window, which remembers the refusal.
    CloseStep afterKeeping(bool kept);

    // Entering and leaving an operation; nested ones restore the outer one's name and finishes.
    struct Saved {
        const char* operation;
        bool finishes;
    };
    Saved enter(const char* operation, bool finishes);
    void leave(Saved outer);

    // The running operation's name, null when none runs.
    const char* operation() const { return m_operation; }
    bool running() const { return m_operation != nullptr; }
    bool finishes() const { return m_finishes; }
    // How many operations are open, outer ones included.
    int depth() const { return m_depth; }

    // A close put off until the running operation has ended.
    bool closePutOff() const { return m_closeWhenDone; }
    void putOffClose() { m_closeWhenDone = true; }
    // True once, when a put-off close is due: nothing runs any more.
    bool takeDueClose(bool linkBusy);
    // The operation a put-off close waited for ended NG: the close it asked for is refused once,
    // so that the failure is seen. Null when there is none.
    void noteWaitedForFailed(const char* operation) { m_waitedForFailed = operation; }
    const char* waitedForFailed() const { return m_waitedForFailed; }
    void clearWaitedForFailed() { m_waitedForFailed = nullptr; }

    // The self-test runs until a stop is asked and the block in progress has ended.
    bool testRunning() const { return m_testRunning; }
    bool testCancelled() const { return m_testCancel; }
    void startTest() {
        m_testRunning = true;
        m_testCancel = false;
    }
    void cancelTest() { m_testCancel = true; }
    void endTest() { m_testRunning = false; }

private:
    const char* m_operation = nullptr;
    bool m_finishes = false;
    int m_depth = 0;
    bool m_closeWhenDone = false;
    const char* m_waitedForFailed = nullptr;
    bool m_testRunning = false;
    bool m_testCancel = false;
    bool m_unkeptCloseRefused = false;
};
