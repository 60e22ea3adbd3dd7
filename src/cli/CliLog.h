#pragma once

#include "config/reader/MessageSink.h"

#include <QByteArray>

class ucCOMM;

// Progress on stderr in the form the window's log uses: "hh:mm:ss - message", control bytes
// shown by name. With a prefix ("COM3: ") when several readers are worked on at once.
//
// On a terminal (inPlace) the step lines of a read or write share one line that is rewritten
// as they come, with how far the whole has come in percent; other lines stand on their own.
// In a pipe or a log file every line is kept.
class CliLog : public MessageSink {
public:
    explicit CliLog(bool quiet, const QByteArray& prefix = {}, bool inPlace = false)
        : m_quiet(quiet), m_inPlace(inPlace), m_prefix(prefix) {}
    ~CliLog() override { endProgressLine(); }
    CliLog(const CliLog&) = delete;
    CliLog& operator=(const CliLog&) = delete;

    void line(const QByteArray& message);
    void ShowMsg(const QByteArray& szMessage) override { line(szMessage); }
    void showProgress(double fraction) override;
    // Shows the link's own messages (errors, scan progress) as they happen.
    void follow(ucCOMM& link);

    // The last step line ("Step 3.00 - SetPrefix..."), also when quiet: where a failed read or
    // write stopped. Empty before the first.
    QByteArray lastStep() const { return m_lastStep; }
    // Ends the progress line of a terminal, so that what follows starts on a line of its own.
    void endProgressLine();

    // Whether stderr is a terminal and so takes a progress line.
    static bool stderrIsTerminal();

private:
    void drawProgressLine();

    bool m_quiet;
    bool m_inPlace;
    QByteArray m_prefix;
    QByteArray m_lastStep;
    int m_percent = 0;
    bool m_progressShown = false;
};

// A failure: one line on stderr, whatever --quiet says; control bytes shown by name.
void printError(const QByteArray& message);
