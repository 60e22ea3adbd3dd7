#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <array>

// The card types the reader knows, how a string-table entry codes one, and how its serial
// number is stored: the one rule every reader of a card-type code follows.
namespace CardTypes {

inline constexpr int kFirst = 1; // Mifare 1K
inline constexpr int kLast = 5;  // 125 kHz EM
inline constexpr int kCount = kLast - kFirst + 1;

// Names as the window's card-type list and tkl482ctl show them, in code order.
inline constexpr std::array<const char*, kCount> kNames = {"Mifare 1K", "Mifare 4K", "UltraLight",
                                                           "DESFire", "EM125K"};
// Serial-number bytes of each type, in code order; two hex digits a byte when written.
inline constexpr std::array<int, kCount> kSerialBytes = {4, 4, 7, 7, 5};

inline constexpr bool IsKnown(int card) {
    return card >= kFirst && card <= kLast;
}

// A disabled entry is its card type with all four high bits set (241..245); 255 is the empty
// entry, which has them set too.
inline constexpr bool IsDisabled(qint32 type) {
    return (type & 0xF0) == 0xF0;
}

// The card type (1..5) a stored code stands for, enabled or disabled; 0 for any other code.
inline constexpr int CardOf(qint32 type) {
    const qint32 card = IsDisabled(type) ? (type & 0x0F) : type;
    return IsKnown(card) ? card : 0;
}

// "Mifare 1K" .. "EM125K" for the codes 1 to 5; "" for any other.
inline const char* Name(int card) {
    return IsKnown(card) ? kNames[static_cast<std::size_t>(card - kFirst)] : "";
}

// Bytes of a known type's serial number; 0 for any other code.
inline constexpr int SerialBytes(int card) {
    return IsKnown(card) ? kSerialBytes[static_cast<std::size_t>(card - kFirst)] : 0;
}

// Hex digits of a known type's serial number as the string table shows it (8, 8, 14, 14, 10).
inline constexpr int SerialDigits(int card) {
    return 2 * SerialBytes(card);
}

// The serial number's hex digits as the reader stores them: two digits a byte, a last lone
// digit a byte of its own, cut or padded with zero bytes to count.
QByteArray SerialToBytes(const QByteArray& digits, int count);

} // namespace CardTypes
