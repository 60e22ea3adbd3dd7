#pragma once

#include "config/model/RegisterMap.h"

#include <QByteArray>
#include <QtGlobal>

// What the reader's registers can hold, and how a value beyond it is named: the register
// module refuses such a value at its step, the record check before a write begins.
namespace ValueLimits {

inline constexpr char kByteRange[] = "does not fit in one byte (0-255)";
// A card record is the type byte and up to seven serial-number bytes.
inline constexpr qsizetype kMaxCardSNDigits = 2 * (RegisterMap::kCardRecordSize - 1);

inline constexpr bool FitsByte(qint32 value) {
    return value >= 0 && value <= 255;
}

inline bool CardSNFits(const QByteArray& digits) {
    return digits.size() <= kMaxCardSNDigits;
}

// "longer than 14 hex digits"
inline QByteArray CardSNTooLong() {
    return "longer than " + QByteArray::number(kMaxCardSNDigits) + " hex digits";
}

} // namespace ValueLimits
