#pragma once

#include <QByteArray>
#include <QtGlobal>

// The bytes that frame and end the reader's packets, and the hex digits of its texts.
namespace VexaFrame {
constexpr quint8 STX = 2;
constexpr quint8 TAB = 9;
constexpr quint8 LF = 10;
constexpr quint8 CR = 13;

// value as upper-case hex digits, at least `digits` of them (leading zeros).
inline QByteArray Hex(quint32 value, int digits = 2) {
    return QByteArray::number(value, 16).toUpper().rightJustified(digits, '0');
}
} // namespace VexaFrame
