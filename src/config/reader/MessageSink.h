#pragma once

#include <QByteArray>

// Where the configuration routines report progress: the window's log and progress bar, or
// the command line's stderr. The receiver adds the time stamp and the colour.
class MessageSink {
public:
    virtual ~MessageSink() = default;
    virtual void ShowMsg(const QByteArray& szMessage) = 0;
    // How far the running read-all or write-all has come, from 0.0 to 1.0; 1.0 at its end.
    // Sinks without a progress display ignore it.
    virtual void showProgress(double fraction) { (void)fraction; }
};
