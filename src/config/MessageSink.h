#pragma once

#include <QByteArray>

// Where the configuration routines report progress: the window's log, or the command
// line's stderr. The receiver adds the time stamp and the colour.
class MessageSink {
public:
    virtual ~MessageSink() = default;
    virtual void ShowMsg(const QByteArray& szMessage) = 0;
};
