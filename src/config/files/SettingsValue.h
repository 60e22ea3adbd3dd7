#pragma once

#include <QByteArray>
#include <QString>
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

// Why a value is no well-formed number for a setting, or empty when it is one: the whole text
// must be a number as ReadLong reads it (blanks and tabs anywhere) that fits 32 bits.
// "4800abc", "" and "1e10" are refused rather than read as 4800, 0 and 0.
QString NumberProblem(const QByteArray& text);

// Why a value is no well-formed truth value, or empty: "True" or "False" in any letter case
// (blanks around them allowed) or a number as a whole.
QString TruthProblem(const QByteArray& text);

} // namespace SettingsValue
