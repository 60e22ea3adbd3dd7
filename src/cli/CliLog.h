#pragma once

#include "MessageSink.h"

#include <QByteArray>

class ucCOMM;

// Progress lines on stderr in the form the window's log uses: "hh:mm:ss - message".
class CliLog : public MessageSink {
public:
    explicit CliLog(bool quiet) : m_quiet(quiet) {}

    void line(const QByteArray& message) const;
    void ShowMsg(const QByteArray& szMessage) override { line(szMessage); }
    // Shows the link's own messages (errors, scan progress) as they happen.
    void follow(ucCOMM& link) const;

private:
    bool m_quiet;
};

// A failure: one line on stderr, whatever --quiet says.
void printError(const QByteArray& message);
