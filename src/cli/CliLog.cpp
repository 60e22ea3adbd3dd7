#include "CliLog.h"

#include "ucCOMM.h"

#include <QTime>
#include <cstdio>

void CliLog::line(const QByteArray& message) const {
    if (m_quiet)
        return;
    const QByteArray stamp = QTime::currentTime().toString(QStringLiteral("hh:mm:ss")).toLatin1();
    std::fprintf(stderr, "%s - %s\n", stamp.constData(), message.constData());
    std::fflush(stderr);
}

void CliLog::follow(ucCOMM& link) const {
    QObject::connect(&link, &ucCOMM::OnError, &link, [this](const QByteArray& m) { line(m); });
    QObject::connect(&link, &ucCOMM::OnScan, &link, [this](const QByteArray& m) { line(m); });
}

void printError(const QByteArray& message) {
    std::fprintf(stderr, "tkl482ctl: %s\n", message.constData());
    std::fflush(stderr);
}
