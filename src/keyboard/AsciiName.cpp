#include "keyboard/AsciiName.h"

#include "keyboard/ControlCharNames.h"

QString GetASCIIName(quint8 bChar) {
    if (bChar < ControlCharNames::kCount)
        return ControlCharNames::name(bChar);
    if (bChar == ' ')
        return QStringLiteral("(SP)");
    if (bChar < 128)
        return QString(QChar(bChar));
    return {};
}
