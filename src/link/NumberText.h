#pragma once

#include <QByteArray>
#include <QtGlobal>

// Reading numbers out of text the way the reader's tools always have: the leading
// number of a text counts, the rest is ignored, and no number reads as 0.
namespace NumberText {
// Leading blanks, an optional sign, digits with one optional decimal point and an
// optional exponent. "19200abc" gives 19200, "abc" gives 0.
double Val(const QByteArray& text);

// Rounds half to even and saturates to the 32-bit range.
qint32 RoundToLong(double value);

// The leading hexadecimal digits of text ("A8" gives 168, "7Z" gives 7, "Z" gives 0).
quint32 HexVal(const QByteArray& text);
} // namespace NumberText
