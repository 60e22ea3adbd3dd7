#include "keyboard/modByte.h"

#include "keyboard/Cp1252.h"

namespace modByte {
namespace {

int HexDigitValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

// One pair of hex text: leading hex digits only, tabs and line feeds ignored.
char ReadPair(QByteArrayView pair) {
    int value = 0;
    for (char c : pair) {
        if (c == '\t' || c == '\n') {
            continue;
        }
        const int digit = HexDigitValue(c);
        if (digit < 0) {
            break;
        }
        // A pair holds at most two digits, so value stays within 255: "4F" gives 4 * 16 + 15 = 79.
        value = value * 16 + digit;
    }
    return static_cast<char>(value);
}

} // namespace

qint32 AnsiLen(const QByteArray& text) {
    return static_cast<qint32>(text.size());
}

qint32 AnsiLen(const QString& text) {
    return AnsiLen(Cp1252::encode(text));
}

QByteArray StrToBytes(const QByteArray& text) {
    return text;
}

QByteArray StrToBytes(const QString& text) {
    return Cp1252::encode(text);
}

qint32 ByteCount(const QByteArray& bytes) {
    return static_cast<qint32>(bytes.size());
}

QByteArray BytesToHex(const QByteArray& bytes, const QByteArray& szSeparator) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    QByteArray hex;
    hex.reserve(bytes.size() * (2 + szSeparator.size()));
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (i > 0) {
            hex.append(szSeparator);
        }
        // Plain char may be signed; without the cast 0xE9 could shift to a negative index.
        const auto b = static_cast<unsigned char>(bytes.at(i));
        hex.append(kDigits[b >> 4]);
        hex.append(kDigits[b & 0x0F]);
    }
    return hex;
}

QByteArray StrToHex(const QByteArray& text, const QByteArray& szSeparator) {
    return BytesToHex(StrToBytes(text), szSeparator);
}

QByteArray HexToStr(const QByteArray& text) {
    QByteArray t = text;
    t.replace(' ', QByteArray());
    QByteArray bytes;
    bytes.reserve((t.size() + 1) / 2);
    // Separators other than spaces shift the pairs: "41-42" splits into "41", "-4" and "2", giving
    // 0x41, 0x00, 0x02.
    for (qsizetype i = 0; i < t.size(); i += 2) {
        bytes.append(ReadPair(QByteArrayView(t).sliced(i, qMin<qsizetype>(2, t.size() - i))));
    }
    return bytes;
}

} // namespace modByte
