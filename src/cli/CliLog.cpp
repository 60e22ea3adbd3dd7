#include "CliLog.h"

#include "PrintableText.h"
#include "ucCOMM.h"

#include <QTime>
#include <cstdio>

void CliLog::line(const QByteArray& message) const {
    if (m_quiet)
        return;
    const QByteArray stamp = QTime::currentTime().toString(QStringLiteral("hh:mm:ss")).toLatin1();
    // One call per line: lines of readers worked on at once do not mix.
    std::fprintf(stderr, "%s - %s%s\n", stamp.constData(), m_prefix.constData(),
                 printable(message).constData());
    std::fflush(stderr);
}

void CliLog::follow(ucCOMM& link) const {
    QObject::connect(&link, &ucCOMM::OnError, &link, [this](const QByteArray& m) { line(m); });
    QObject::connect(&link, &ucCOMM::OnScan, &link, [this](const QByteArray& m) { line(m); });
}

void printError(const QByteArray& message) {
    std::fprintf(stderr, "tkl482ctl: %s\n", printable(message).constData());
    std::fflush(stderr);
}
