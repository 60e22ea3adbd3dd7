#include "PrintableText.h"

#include "ControlCharNames.h"
#include "Cp1252.h"

#include <QString>
#include <QStringDecoder>

namespace {
QString decoded(const QByteArray& bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (utf8.hasError())
        text = Cp1252::decode(bytes);
    return text;
}
} // namespace

QByteArray printable(const QByteArray& bytes) {
    QString out;
    for (const QChar c : decoded(bytes)) {
        const char16_t u = c.unicode();
        if (u < ControlCharNames::kCount)
            out += ControlCharNames::tag(u);
        else if (u == 0x7F || (u >= 0x80 && u <= 0x9F))
            out += QStringLiteral("<%1>").arg(u, 2, 16, QLatin1Char('0')).toUpper();
        else
            out += c;
    }
    return out.toLocal8Bit();
}
