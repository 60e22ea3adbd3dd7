/*
 * Writes time-stamped log lines to stderr and keeps one rewritable progress line on a terminal.
 * Step messages and the percentage meet in drawProgressLine, which leaves the cursor on the line;
 * m_progressShown remembers that, so other log lines first close it through endProgressLine.
 */
#include "cli/CliLog.h"

#include "cli/PrintableText.h"
#include "link/ucCOMM.h"

#include <QTime>
#include <cmath>
#include <cstdio>
#include <unistd.h>

namespace {
constexpr char kStep[] = "Step ";
// Back to the start of the line and clear it.
constexpr char kRewrite[] = "\r\x1b[K";

QByteArray stamp() {
    return QTime::currentTime().toString(QStringLiteral("hh:mm:ss")).toLatin1();
}
} // namespace

bool CliLog::stderrIsTerminal() {
    return ::isatty(STDERR_FILENO) == 1;
}

void CliLog::line(const QByteArray& message) {
    // Kept before the quiet test, since failure reports name the last step even when nothing is
    // logged.
    const bool step = message.startsWith(kStep);
    if (step)
        m_lastStep = message;
    if (m_quiet)
        return;
    if (step && m_inPlace) {
        drawProgressLine();
        return;
    }
    endProgressLine();
    // One call per line: lines of readers worked on at once do not mix.
    std::fprintf(stderr, "%s - %s%s\n", stamp().constData(), m_prefix.constData(),
                 printable(message).constData());
    std::fflush(stderr);
}

void CliLog::showProgress(double fraction) {
    // Rounded to the nearest whole: 0.125 gives 12.5 and so 13. Calls that leave the number
    // unchanged redraw nothing.
    const int percent = static_cast<int>(std::lround(fraction * 100));
    if (percent == m_percent)
        return;
    m_percent = percent;
    if (!m_quiet && m_inPlace && m_progressShown)
        drawProgressLine();
}

void CliLog::drawProgressLine() {
    std::fprintf(stderr, "%s%s - %s%s (%d%%)", kRewrite, stamp().constData(), m_prefix.constData(),
                 printable(m_lastStep).constData(), m_percent);
    std::fflush(stderr);
    m_progressShown = true;
}

void CliLog::endProgressLine() {
    if (!m_progressShown)
        return;
    std::fputs("\n", stderr);
    std::fflush(stderr);
    m_progressShown = false;
}

void CliLog::follow(ucCOMM& link) {
    // The link is the context object, so the connections end with it and not with this log, which
    // must outlive the link's last signal.
    QObject::connect(&link, &ucCOMM::OnError, &link, [this](const QByteArray& m) { line(m); });
    QObject::connect(&link, &ucCOMM::OnScan, &link, [this](const QByteArray& m) { line(m); });
}

void printError(const QByteArray& message) {
    std::fprintf(stderr, "tkl482ctl: %s\n", printable(message).constData());
    std::fflush(stderr);
}
