#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <optional>

// How a settings file's values read, forgiving as the files have always been read: hand-edited
// files with stray blanks or trailing text still load.
namespace SettingsValue {

// Leading number of a text, read as NumberText::ScanNumber reads it (blanks and tabs skipped
// wherever they stand, reading stops at the first character that cannot continue it).
// Rounded to the nearest integer, halves to the even neighbour.
// nullopt when there are no digits or the result does not fit 32 bits.
std::optional<qint32> ReadLong(const QByteArray& text);

// ReadLong, with 0 for no number.
qint32 Number(const QByteArray& text);

// "True"/"False" in any letter case, or a number (non-zero is true); anything else is false.
bool Truth(const QByteArray& text);

} // namespace SettingsValue
