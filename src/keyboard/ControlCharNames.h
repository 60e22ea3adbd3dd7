#pragma once

#include <QByteArray>
#include <QString>

// Names of the control characters 0..31 as the reader's users know them; code 9 is "TAB", not HT.
namespace ControlCharNames {

inline constexpr int kCount = 32;

// "NUL".."US" for 0..31, empty otherwise.
QString name(int code);

// "<CR>" and so on, upper case; empty outside 0..31.
QString tag(int code);

// Code of a tag such as "<cr>", letter case ignored; -1 when it is no known tag.
int codeOfTag(const QString& tag);

} // namespace ControlCharNames
