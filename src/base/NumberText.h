#pragma once

#include <QByteArray>
#include <QtGlobal>

// Reading numbers out of text the way the reader's tools always have: the leading number of
// a text counts, the rest is ignored, and no number reads as 0.
namespace NumberText {
// The leading number of a text: blanks and tabs are skipped wherever they stand, then an
// optional sign, digits, an optional decimal point with digits and an optional exponent;
// reading stops at the first other character.
struct Scan {
    bool found = false; // digits were read
    double value = 0.0;
    qsizetype end = 0; // index of the first character not read
    // The number is beyond what a double holds (1e400): value is then 0, yet the number is
    // not zero.
    bool tooLarge = false;
};
Scan ScanNumber(const QByteArray& text);

// The leading number, 0 when there is none. "19200abc" gives 19200, "abc" gives 0.
double Val(const QByteArray& text);

// Halves go to the even neighbour, whatever the floating-point rounding mode is.
double RoundHalfEven(double value);

// Rounds half to even and saturates to the 32-bit range.
qint32 RoundToLong(double value);

// The leading hexadecimal digits of text ("A8" gives 168, "7Z" gives 7, "Z" gives 0).
quint32 HexVal(const QByteArray& text);
} // namespace NumberText
