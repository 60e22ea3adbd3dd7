#include "link/ReplyShape.h"

#include <QList>
#include <cctype>

namespace {
QByteArray acceptedText(const QByteArray& reply) {
    QByteArray text = reply.mid(1);
    if (text.startsWith(','))
        text.remove(0, 1);
    return text;
}

bool isHex(char c) {
    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}
} // namespace

namespace ReplyShape {

bool IsVersion(const QByteArray& reply) {
    if (!reply.startsWith('A'))
        return false;
    const QList<QByteArray> fields = acceptedText(reply).split(',');
    return fields.size() == 2 && !fields[0].isEmpty();
}

bool IsPolling(const QByteArray& reply) {
    if (!reply.startsWith('A') || acceptedText(reply).isEmpty())
        return false;
    const QList<QByteArray> fields = acceptedText(reply).split(',');
    const bool versionLike = fields.size() == 2 && fields[1].size() >= 2 &&
                             (fields[1][0] == 'V' || fields[1][0] == 'v') &&
                             std::isdigit(static_cast<unsigned char>(fields[1][1]));
    return !versionLike;
}

bool IsRegisterRead(const QByteArray& reply) {
    if (reply.startsWith('N'))
        return true;
    return reply.size() == 5 && reply[0] == 'A' && isHex(reply[1]) && isHex(reply[2]) &&
           isHex(reply[3]) && isHex(reply[4]);
}

bool Fits(const QByteArray& command, const QByteArray& reply) {
    if (command.isEmpty() || reply.isEmpty())
        return false;
    switch (command[0]) {
    case 'V':
        return IsVersion(reply);
    case 'D':
        return IsPolling(reply) || reply.startsWith('N');
    case 'B':
        return IsRegisterRead(reply);
    case 'C':
        return reply == "A" || reply.startsWith('N');
    default:
        return reply.startsWith('A') || reply.startsWith('N');
    }
}

} // namespace ReplyShape
