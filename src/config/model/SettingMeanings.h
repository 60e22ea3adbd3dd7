#pragma once

#include <QByteArray>

// What the reader's code of a coded setting means, by the setting's settings-file key:
// "Germany" for Language 2, "LF" for Delimiter 1, "Dec" for CardIDNumericSystem 0. Empty for
// a code without a meaning and for settings that are not coded (numbers, texts).
QByteArray SettingMeaning(const QByteArray& key, qint32 code);

// Whether the setting is a number (a code, a speed, a filter digit) rather than a text or a
// switch.
bool IsNumericSetting(const QByteArray& key);
