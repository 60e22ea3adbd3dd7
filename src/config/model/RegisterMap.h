#pragma once

#include <QtGlobal>

// Where each setting lives in the reader's 512-byte EEPROM, and how values are coded.
namespace RegisterMap {
constexpr qint32 kEepromSize = 512;

constexpr qint32 kCardRecords = 0; // 16 records of 8 bytes
constexpr qint32 kCardRecordSize = 8;
constexpr qint32 kCardNumericSeq = 136;
constexpr qint32 kEMCardNumericSeq = 137;
constexpr qint32 kDecFilters = 144; // filters 5..9, two bytes each
constexpr qint32 kPrefix = 160;
constexpr qint32 kPostfix = 176;
constexpr qint32 kOnRemove = 192;
constexpr qint32 kTextRun = 16;
constexpr qint32 kDelimiter = 208;
constexpr qint32 kBaudRate = 209;
constexpr qint32 kLanguage = 210;
constexpr qint32 kDisplayCardType = 212; // truth kind A
constexpr qint32 kCardConvert = 213;     // truth kind A
constexpr qint32 kUseRightKeypad = 214;  // truth kind B
constexpr qint32 kCardNumericSys = 215;
constexpr qint32 kIDWithoutLeadingZeros = 217; // truth kind B
constexpr qint32 kHexFilters = 224;            // filters 0..4, two bytes each
constexpr qint32 kOutputTexts = 256;           // 16 texts of 16 bytes

constexpr quint8 kErased = 0xFF;
constexpr quint8 kTrue = 0x00;
constexpr quint8 kFalse = 0xFF;

// Digits of the longest ID of each filter's card type and number system.
constexpr qint32 kFilterMax[10] = {8, 8, 14, 14, 10, 10, 10, 18, 18, 14};

// The filter's digit window must lie inside the ID: a start outside begins at the first digit,
// a window running past either end runs to the end.
inline void clampFilterRange(qint32& start, qint32& length, qint32 max) {
    if (start < 0 || start > max)
        start = 1;
    const qint64 last = static_cast<qint64>(start) + length - 1;
    if (last < 0 || last > max)
        length = max - start + 1;
}

inline qint32 filterAddress(int i) {
    return i < 5 ? kHexFilters + 2 * i : kDecFilters + 2 * (i - 5);
}

// Register 209: 4..7 code 2400..14400; everything else means 19200.
inline qint32 baudFromCode(quint8 code) {
    switch (code) {
    case 4:
        return 2400;
    case 5:
        return 4800;
    case 6:
        return 9600;
    case 7:
        return 14400;
    default:
        return 19200;
    }
}

inline quint8 codeFromBaud(qint32 baud) {
    switch (baud) {
    case 2400:
        return 4;
    case 4800:
        return 5;
    case 9600:
        return 6;
    case 14400:
        return 7;
    default:
        return 0xFF;
    }
}
} // namespace RegisterMap
