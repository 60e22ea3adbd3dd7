/*
 * Fixes the spelling of the sections, keys, value words and marks that make up a settings file.
 * The texts are compile-time constants; Indexed alone builds its result at run time, for settings
 * that exist once per number. A changed spelling changes the file format, so files saved with the
 * old one would no longer match.
 */
#pragma once

#include <QByteArray>

// Texts of the settings file (Save/Open, Default.ini, TKL482.ini). Keys are written as spelled
// here and matched in upper case when read.
namespace SettingsFileKeys {

inline constexpr char kLineEnd[] = "\r\n";
inline constexpr char kGeneralSection[] = "[General]";
inline constexpr char kGeneralName[] = "GENERAL";
inline constexpr char kFileVersionKey[] = "FileVersion";
// Spells the key out again instead of building on kFileVersionKey, so the two have to be changed
// together.
inline constexpr char kFileVersionLine[] = "FileVersion=1.1";

inline constexpr char kBaudrate[] = "Baudrate";
inline constexpr char kLanguage[] = "Language";
inline constexpr char kCardIDNumericSystem[] = "CardIDNumericSystem";
inline constexpr char kCardIDNumericSequence[] = "CardIDNumericSequence";
inline constexpr char kEMCardIDNumericSequence[] = "EMCardIDNumericSequence";
inline constexpr char kFilterStart[] = "Filter_Start";
inline constexpr char kFilterLength[] = "Filter_Length";
inline constexpr char kPrefix[] = "Prefix";
inline constexpr char kPrefixHex[] = "PrefixHex";
inline constexpr char kPostfix[] = "Postfix";
inline constexpr char kPostfixHex[] = "PostfixHex";
inline constexpr char kOnRemove[] = "OnRemove";
inline constexpr char kOnRemoveHex[] = "OnRemoveHex";
inline constexpr char kDelimiter[] = "Delimiter";
inline constexpr char kDisplayCardType[] = "DisplayCardType";
inline constexpr char kCardSNConvert[] = "CardSNConvert";
inline constexpr char kUseRightKeypad[] = "UseRightKeypad";
inline constexpr char kConvertCount[] = "ConvertCount";
inline constexpr char kConvert[] = "Convert";
inline constexpr char kAutoRead[] = "AutoRead";
inline constexpr char kIDWithoutLeadingZeros[] = "IDWithoutLeadingZeros";

inline constexpr char kTrue[] = "True";
inline constexpr char kFalse[] = "False";
inline constexpr char kEnabledMark = '+';
// A record has no mark of its own for this state: it holds a disabled entry as the card type plus
// 240.
inline constexpr char kDisabledMark = '-';
inline constexpr char kConvertSeparator = ',';

// A key with its index as the file spells it: "Filter_Start(3)".
inline QByteArray Indexed(const char* key, int n) {
    // The outer parentheses make the index text a QByteArray first. Without them, key + '(' would
    // move the char pointer by 40 instead of joining text.
    return key + ('(' + QByteArray::number(n) + ')');
}

} // namespace SettingsFileKeys
