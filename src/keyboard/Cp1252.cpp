#include "keyboard/Cp1252.h"

#include <array>

namespace Cp1252 {
namespace {

// Bytes 0x80..0x9F; the unassigned ones keep their own value as a C1 code point.
constexpr std::array<char16_t, 32> kHighTable = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

} // namespace

QChar toUnicode(unsigned char b) {
    if (b >= 0x80 && b <= 0x9F) {
        return QChar(kHighTable[b - 0x80]);
    }
    return QChar(static_cast<char16_t>(b));
}

bool fromUnicode(QChar c, unsigned char* out) {
    const char16_t u = c.unicode();
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
        *out = static_cast<unsigned char>(u);
        return true;
    }
    // C1 code points are looked up too, not passed through: U+0081 is in the table and gives 0x81,
    // but U+0080 is not, because byte 0x80 already stands for U+20AC.
    for (std::size_t i = 0; i < kHighTable.size(); ++i) {
        if (kHighTable[i] == u) {
            *out = static_cast<unsigned char>(0x80 + i);
            return true;
        }
    }
    return false;
}

QString decode(const QByteArray& bytes) {
    QString text;
    text.reserve(bytes.size());
    for (char b : bytes) {
        text.append(toUnicode(static_cast<unsigned char>(b)));
    }
    return text;
}

QByteArray encode(const QString& text) {
    QByteArray bytes;
    bytes.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        unsigned char b = 0;
        // A lone surrogate fails this test, then fails fromUnicode, and so also yields one '?'.
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            ++i; // one character, one replacement byte
            bytes.append('?');
        } else if (fromUnicode(c, &b)) {
            bytes.append(static_cast<char>(b));
        } else {
            bytes.append('?');
        }
    }
    return bytes;
}

} // namespace Cp1252
