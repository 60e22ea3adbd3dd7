#pragma once

#include <QByteArray>

namespace tkl482::test {

// The framing of the reader's protocol, written out once for the tests: STX, the text, CR.
inline QByteArray framed(const QByteArray& text) {
    return '\x02' + text + '\r';
}

// The text followed by its checksum: the low byte of the sum of its bytes, as two upper-case
// hex digits.
inline QByteArray withChecksum(const QByteArray& text) {
    unsigned sum = 0;
    for (const char c : text)
        sum += static_cast<unsigned char>(c);
    return text + QByteArray::number(sum & 0xFF, 16).toUpper().rightJustified(2, '0');
}

} // namespace tkl482::test
