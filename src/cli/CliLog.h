#pragma once

#include "MessageSink.h"

#include <QByteArray>

class ucCOMM;

// Progress lines on stderr in the form the window's log uses: "hh:mm:ss - message", control
// bytes shown by name. With a prefix ("COM3: ") when several readers are worked on at once.
class CliLog : public MessageSink {
public:
    explicit CliLog(bool quiet, const QByteArray& prefix = {}) : m_quiet(quiet), m_prefix(prefix) {}

    void line(const QByteArray& message) const;
    void ShowMsg(const QByteArray& szMessage) override { line(szMessage); }
    // Shows the link's own messages (errors, scan progress) as they happen.
    void follow(ucCOMM& link) const;

private:
    bool m_quiet;
    QByteArray m_prefix;
};

// A failure: one line on stderr, whatever --quiet says; control bytes shown by name.
void printError(const QByteArray& message);
