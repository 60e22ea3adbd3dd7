/*
 * Turns raw bytes into UTF-8 text in which control characters appear as visible tags. The two
 * entry points differ only in decoding: one takes UTF-8 and tags each byte that does not fit, the
 * other takes Windows-1252. Both then pass the decoded text through the same replacement of
 * control characters.
 */
#include "cli/PrintableText.h"

#include "keyboard/ControlCharNames.h"
#include "keyboard/Cp1252.h"

#include <QString>
#include <QStringDecoder>

namespace {
// "<81>": a byte shown by its value, as DEL and the C1 controls are.
QString hexTag(unsigned value) {
    return QLatin1Char('<') +
           QString::number(value, 16).toUpper().rightJustified(2, QLatin1Char('0')) +
           QLatin1Char('>');
}

// Control characters by name, the rest as it is.
QString named(const QString& text) {
    QString out;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < ControlCharNames::kCount)
            out += ControlCharNames::tag(u);
        else if (u == 0x7F || (u >= 0x80 && u <= 0x9F))
            out += hexTag(u);
        else
            out += c;
    }
    return out;
}

// Length of the valid UTF-8 sequence at bytes[i], 0 when there is none.
qsizetype utf8Length(const QByteArray& bytes, qsizetype i) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    // The lead byte's top bits give the length: C3 >> 5 is 6, so 2 bytes. A continuation byte such
    // as 80 matches no pattern and gives 0.
    const qsizetype n = b < 0x80           ? 1
                        : (b >> 5) == 0x6  ? 2
                        : (b >> 4) == 0xE  ? 3
                        : (b >> 3) == 0x1E ? 4
                                           : 0;
    if (n == 0 || i + n > bytes.size())
        return 0;
    // The lead byte proves little, so the decoder checks the rest; being stateless, it keeps
    // nothing for a later call.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    [[maybe_unused]] const QString one = utf8.decode(bytes.mid(i, n));
    return utf8.hasError() ? 0 : n;
}
} // namespace

QByteArray printable(const QByteArray& bytes) {
    QString out;
    for (qsizetype i = 0; i < bytes.size();) {
        const qsizetype n = utf8Length(bytes, i);
        if (n == 0) {
            out += hexTag(static_cast<unsigned char>(bytes[i]));
            // Only one byte is skipped, so valid text right after it survives: 61 E9 62 becomes
            // "a<E9>b".
            ++i;
            continue;
        }
        out += named(QString::fromUtf8(bytes.mid(i, n)));
        i += n;
    }
    return out.toUtf8();
}

QByteArray readerText(const QByteArray& bytes) {
    return named(Cp1252::decode(bytes)).toUtf8();
}
